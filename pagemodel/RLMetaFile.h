// The device-independent page model: geometry records and the pen, brush and
// font of graphic objects; the eleven graphic objects; the page surface with its
// page stream; the page storage with its five-page cache over a temporary file;
// and the native page files of versions 1 to 3. Every byte width is stored.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pagemodel/RLUtils.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/StringList.h"

class TStream;
class TFileStream;
class TMemoryStream;
class TRLGraphicSurface;
class TRLGraphicStorage;

struct TRLMetaRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRLMetaRect &, const TRLMetaRect &) = default;
};

struct TRLMetaPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TRLMetaPoint &, const TRLMetaPoint &) = default;
};

struct TRLMetaColor {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  friend bool operator==(const TRLMetaColor &, const TRLMetaColor &) = default;
};

using TRLMetaPointArray = std::vector<TRLMetaPoint>;

using TRLMetaOrientation = uint8_t;
using TRLMetaTextAlignment = uint8_t;
using TRLMetaTextLayout = uint8_t;
using TRLMetaTextFlags = uint16_t;
using TRLMetaBrushStyle = uint8_t;
using TRLMetaFontPitch = uint8_t;
using TRLMetaFontStyles = uint8_t;
using TRLMetaPenMode = uint8_t;
using TRLMetaPenStyle = uint8_t;

namespace RLMetaFile {

constexpr TRLMetaOrientation MetaOrientationPortrait = 1;
constexpr TRLMetaOrientation MetaOrientationLandscape = 2;

constexpr TRLMetaTextAlignment MetaTextAlignmentLeft = 1;
constexpr TRLMetaTextAlignment MetaTextAlignmentRight = 2;
constexpr TRLMetaTextAlignment MetaTextAlignmentCenter = 3;
constexpr TRLMetaTextAlignment MetaTextAlignmentJustify = 4;

// Bottom comes before centre here, unlike the engine's own layout order.
constexpr TRLMetaTextLayout MetaTextLayoutTop = 1;
constexpr TRLMetaTextLayout MetaTextLayoutBottom = 2;
constexpr TRLMetaTextLayout MetaTextLayoutCenter = 3;
constexpr TRLMetaTextLayout MetaTextLayoutJustify = 4;

constexpr TRLMetaTextFlags MetaTextFlagAutoSize = 1;
constexpr TRLMetaTextFlags MetaTextFlagWordWrap = 2;
constexpr TRLMetaTextFlags MetaTextFlagIntegralHeight = 4;

constexpr TRLMetaBrushStyle MetaBrushStyleSolid = 1;
constexpr TRLMetaBrushStyle MetaBrushStyleClear = 2;
constexpr TRLMetaBrushStyle MetaBrushStyleHorizontal = 3;
constexpr TRLMetaBrushStyle MetaBrushStyleVertical = 4;
constexpr TRLMetaBrushStyle MetaBrushStyleFDiagonal = 5;
constexpr TRLMetaBrushStyle MetaBrushStyleBDiagonal = 6;
constexpr TRLMetaBrushStyle MetaBrushStyleCross = 7;
constexpr TRLMetaBrushStyle MetaBrushStyleDiagCross = 8;

constexpr TRLMetaFontPitch MetaFontPitchDefault = 1;
constexpr TRLMetaFontPitch MetaFontPitchVariable = 2;
constexpr TRLMetaFontPitch MetaFontPitchFixed = 3;

constexpr TRLMetaFontStyles MetaFontStyleBold = 1;
constexpr TRLMetaFontStyles MetaFontStyleItalic = 2;
constexpr TRLMetaFontStyles MetaFontStyleUnderline = 4;
constexpr TRLMetaFontStyles MetaFontStyleStrikeOut = 8;

constexpr TRLMetaPenMode MetaPenModeBlack = 1;
constexpr TRLMetaPenMode MetaPenModeWhite = 2;
constexpr TRLMetaPenMode MetaPenModeNop = 3;
constexpr TRLMetaPenMode MetaPenModeNot = 4;
constexpr TRLMetaPenMode MetaPenModeCopy = 5;
constexpr TRLMetaPenMode MetaPenModeNotCopy = 6;
constexpr TRLMetaPenMode MetaPenModeMergePenNot = 7;
constexpr TRLMetaPenMode MetaPenModeMaskPenNot = 8;
constexpr TRLMetaPenMode MetaPenModeMergeNotPen = 9;
constexpr TRLMetaPenMode MetaPenModeMaskNotPen = 10;
constexpr TRLMetaPenMode MetaPenModeMerge = 11;
constexpr TRLMetaPenMode MetaPenModeNotMerge = 12;
constexpr TRLMetaPenMode MetaPenModeMask = 13;
constexpr TRLMetaPenMode MetaPenModeNotMask = 14;
constexpr TRLMetaPenMode MetaPenModeXor = 15;
constexpr TRLMetaPenMode MetaPenModeNotXor = 16;

constexpr TRLMetaPenStyle MetaPenStyleSolid = 1;
constexpr TRLMetaPenStyle MetaPenStyleDash = 2;
constexpr TRLMetaPenStyle MetaPenStyleDot = 3;
constexpr TRLMetaPenStyle MetaPenStyleDashDot = 4;
constexpr TRLMetaPenStyle MetaPenStyleDashDotDot = 5;
constexpr TRLMetaPenStyle MetaPenStyleClear = 6;
constexpr TRLMetaPenStyle MetaPenStyleInsideFrame = 7;

constexpr int MAXPAGECACHE = 5;

TRLMetaPoint MetaPoint(int32_t x, int32_t y);
TRLMetaRect MetaRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
TRLMetaColor MetaColor(uint8_t red, uint8_t green, uint8_t blue);

// Millimetre values in the macro lists are text with "." and four decimals,
// whatever the format settings say.
std::string FloatToPtStr(double value);
// Default when text is not wholly a number (an empty text included).
double PtStrToFloat(const std::string &text, double defaultValue);

// Nearest integer, halves to the even neighbour, as the page model rounds;
// values beyond the 32-bit range give its nearest end.
int32_t Round(double value);

// Page pixels are 96 to the inch, whatever device the page is for.
constexpr int32_t PagePixelsPerInch = 96;
constexpr double MillimetresPerInch = 25.4;
// Millimetres to page pixels, rounded as Round does.
int32_t MMToPixels(double mm);

} // namespace RLMetaFile

class TRLMetaPen {
public:
  TRLMetaPen() = default;
  void SaveToStream(TStream &stream) const;
  // The StreamSize bytes that SaveToStream writes, put at at.
  void Put(uint8_t *at) const;
  void LoadFromStream(TStream &stream);
  void Assign(const TRLMetaPen &source);
  // Width 0 is a hairline and stays so; any other width scales to at least 1.
  void Inflate(double factor);

  TRLMetaColor Color;
  TRLMetaPenMode Mode = RLMetaFile::MetaPenModeCopy;
  TRLMetaPenStyle Style = RLMetaFile::MetaPenStyleSolid;
  int32_t Width = 0;

  static constexpr int StreamSize = 9;
};

class TRLMetaBrush {
public:
  TRLMetaBrush() = default;
  void SaveToStream(TStream &stream) const;
  // The StreamSize bytes that SaveToStream writes, put at at.
  void Put(uint8_t *at) const;
  void LoadFromStream(TStream &stream);
  void Assign(const TRLMetaBrush &source);

  TRLMetaColor Color;
  TRLMetaBrushStyle Style = RLMetaFile::MetaBrushStyleSolid;

  static constexpr int StreamSize = 4;
};

// The face names of one page, which the fonts of its text objects address by
// index so that each name is stored once per page. The page surface is the list.
class TRLFaceNameList {
public:
  virtual int FaceNameCount() const = 0;
  // Raises the list's index error for an index outside the list.
  virtual std::string FaceName(int index) const = 0;
  // The index of name, compared without regard to case; a new name is appended.
  virtual int FaceNameIndex(const std::string &name) = 0;
  // FaceNameIndex of the name that index stands for in source; raises as
  // source.FaceName does.
  virtual int FaceNameIndexOf(const TRLFaceNameList &source, int index) {
    return FaceNameIndex(source.FaceName(index));
  }

protected:
  ~TRLFaceNameList() = default;
};

class TRLMetaFont {
public:
  // faceNames is the page of the font's owner; without one, Name cannot be used.
  explicit TRLMetaFont(TRLFaceNameList *faceNames) : faceNames_(faceNames) {}
  TRLMetaFont(const TRLMetaFont &) = delete;
  TRLMetaFont &operator=(const TRLMetaFont &) = delete;

  void SaveToStream(TStream &stream) const;
  // The StreamSize bytes that SaveToStream writes, put at at.
  void Put(uint8_t *at) const;
  void LoadFromStream(TStream &stream);
  // Copies every property; the face name goes across as text, so the index is
  // valid in this font's own page. A source whose page holds no face names yet
  // leaves the name alone.
  void Assign(const TRLMetaFont &source);

  std::string Name() const;
  void SetName(const std::string &name);
  int32_t NameIndex() const { return nameIndex_; }

  int32_t PixelsPerInch = 72;
  uint8_t Charset = 0;
  TRLMetaColor Color;
  int32_t Height = 0;
  TRLMetaFontPitch Pitch = RLMetaFile::MetaFontPitchDefault;
  int32_t Size = 0;
  TRLMetaFontStyles Style = 0;

  static constexpr int StreamSize = 22;

private:
  TRLFaceNameList &FaceNames() const;

  TRLFaceNameList *faceNames_;
  int32_t nameIndex_ = 0;
};

// ---------------------------------------------------------------- graphic objects

namespace RLMetaFile {

// Adds one to the process-wide group counter and answers it; objects take the
// counter as it stands when they are created.
int32_t NewGroupId();

} // namespace RLMetaFile

class TRLGraphicObject {
public:
  // Appends the object to surface's objects; the surface owns it from then on.
  explicit TRLGraphicObject(TRLGraphicSurface *surface);
  // Takes the object off its surface's list.
  virtual ~TRLGraphicObject();
  TRLGraphicObject(const TRLGraphicObject &) = delete;
  TRLGraphicObject &operator=(const TRLGraphicObject &) = delete;
  static void *operator new(size_t size);
  static void operator delete(void *block, size_t size);

  // A new object of this one's class, with its defaults, on surface.
  virtual TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const = 0;
  // The kind code the page stream stores for the object (1 pixel ... 11 clip
  // end); 0 for an object of none of these kinds, which pages skip.
  virtual uint8_t Kind() const { return 0; }

  virtual void SaveToStream(TStream &stream) const;
  // The StreamSize bytes of the base part that SaveToStream writes, put at at.
  void PutBase(uint8_t *at) const;
  virtual void LoadFromStream(TStream &stream);
  // Source is of the same class as this object.
  virtual void Assign(const TRLGraphicObject &source);
  virtual void Offset(int32_t dx, int32_t dy);
  virtual void Inflate(double scaleX, double scaleY);
  // Draws the object with every x at offsetX + round(x * scaleX), every y likewise.
  virtual void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) = 0;

  // An object of the same class on surface, with this one's properties.
  TRLGraphicObject *Clone(TRLGraphicSurface *surface) const;

  TRLGraphicSurface *Surface() const { return surface_; }

  TRLMetaRect BoundsRect;
  int32_t GroupId;
  int32_t GeneratorId = 0;
  int32_t Tag = 0;

  // Size of the base part of the object data.
  static constexpr int StreamSize = 24;

private:
  TRLGraphicSurface *surface_;
};

class TRLPixelObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 1;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;

  TRLMetaColor Color;
};

class TRLLineObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 2;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;
  void Offset(int32_t dx, int32_t dy) override;
  void Inflate(double scaleX, double scaleY) override;

  TRLMetaPoint FromPoint;
  TRLMetaPoint ToPoint;
  TRLMetaPen Pen;
  TRLMetaBrush Brush;
};

class TRLRectangleObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 3;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;
  void Inflate(double scaleX, double scaleY) override;

  TRLMetaPen Pen;
  TRLMetaBrush Brush;
};

class TRLTextObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 4;
  uint8_t Kind() const override { return KindCode; }
  explicit TRLTextObject(TRLGraphicSurface *surface);
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;
  void Offset(int32_t dx, int32_t dy) override;
  void Inflate(double scaleX, double scaleY) override;

  // Text with its {Name} references replaced by the page's macros, else the
  // storage's; unknown names and inserted values stay as they are.
  std::string DisplayText() const;

  TRLMetaTextAlignment Alignment = RLMetaFile::MetaTextAlignmentLeft;
  TRLMetaTextLayout Layout = RLMetaFile::MetaTextLayoutTop;
  TRLMetaPoint Origin;
  std::string Text;
  TRLMetaTextFlags TextFlags =
      RLMetaFile::MetaTextFlagAutoSize | RLMetaFile::MetaTextFlagIntegralHeight;
  TRLMetaBrush Brush;
  TRLMetaFont Font;
};

class TRLFillRectObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 5;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;

  TRLMetaBrush Brush;
};

class TRLEllipseObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 6;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;
  void Inflate(double scaleX, double scaleY) override;

  TRLMetaPen Pen;
  TRLMetaBrush Brush;
};

class TRLPolygonObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 7;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;
  void Offset(int32_t dx, int32_t dy) override;
  void Inflate(double scaleX, double scaleY) override;

  TRLMetaPen Pen;
  TRLMetaBrush Brush;
  TRLMetaPointArray Points;
};

class TRLPolylineObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 8;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;
  void Offset(int32_t dx, int32_t dy) override;
  void Inflate(double scaleX, double scaleY) override;

  TRLMetaPen Pen;
  TRLMetaPointArray Points;
};

class TRLImageObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 9;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void SaveToStream(TStream &stream) const override;
  void LoadFromStream(TStream &stream) override;
  void Assign(const TRLGraphicObject &source) override;

  // A three-letter tag ("NIL", "BMP", "ICO") and the picture's own stream.
  std::string Data;
  bool Parity = false;
};

class TRLSetClipRectObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 10;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
};

class TRLResetClipRectObject : public TRLGraphicObject {
public:
  static constexpr uint8_t KindCode = 11;
  uint8_t Kind() const override { return KindCode; }
  using TRLGraphicObject::TRLGraphicObject;
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override;
  void PaintTo(TCanvas &canvas, double scaleX, double scaleY, int offsetX, int offsetY) override;
};

namespace RLMetaFile {

// The kind number that the page stream writes before an object: 1 pixel to
// 11 reset clip by class (a derived class counts as its kind), 0 for others.
uint8_t ObjectKind(const TRLGraphicObject &object);
// The object as its kind's class, or none when it is of another kind.
template <class T> T *ObjectAs(TRLGraphicObject *object) {
  return object && object->Kind() == T::KindCode ? static_cast<T *>(object) : nullptr;
}
template <class T> const T *ObjectAs(const TRLGraphicObject *object) {
  return object && object->Kind() == T::KindCode ? static_cast<const T *>(object) : nullptr;
}
// A new object of kind 1 to 11 on surface; none for any other kind.
TRLGraphicObject *CreateObjectOfKind(uint8_t kind, TRLGraphicSurface *surface);
// A set of object kinds, one bit per kind number, for readers that use only
// some of a page's objects.
using TRLObjectKinds = uint32_t;
constexpr TRLObjectKinds AllObjectKinds = ~TRLObjectKinds(0);
constexpr TRLObjectKinds ObjectKindBit(uint8_t kind) {
  return kind < 32 ? TRLObjectKinds(1) << kind : 0;
}

} // namespace RLMetaFile

// ---------------------------------------------------------------- page surface

// A persistent object with class information, so that report code can reach
// its operations through the class registry.
class TRLGraphicSurface : public TPersistent, public TRLFaceNameList {
  VLX_CLASS(TRLGraphicSurface, TPersistent)
public:
  TRLGraphicSurface();
  // Leaves its storage's cache, then frees its objects.
  ~TRLGraphicSurface() override;
  TRLGraphicSurface(const TRLGraphicSurface &) = delete;
  TRLGraphicSurface &operator=(const TRLGraphicSurface &) = delete;

  TRLGraphicStorage *Storage() const { return storage_; }
  int32_t PageIndex() const { return pageIndex_; }
  int ObjectCount() const { return static_cast<int>(objects_.size()); }
  TRLGraphicObject *Objects(int index) const { return objects_.at(index); }
  bool Opened() const { return opened_; }
  const TRect &ClipRect() const { return clipRect_; }
  TStringList &Fonts() { return fonts_; }
  const TStringList &Fonts() const { return fonts_; }
  TStringList &Macros() { return macros_; }
  const TStringList &Macros() const { return macros_; }

  TPoint PenPos;
  int32_t Width = 0;
  int32_t Height = 0;
  // Left and Top are where the pen starts after Open; WriteLn returns to Left.
  TRect Margins;
  bool Modified = false;
  int32_t Tag = 0;
  // The engine keeps here the control that is drawing.
  intptr_t GeneratorId = 0;

  // Current attributes, converted into each new object.
  TBrush Brush;
  TFont Font;
  TPen Pen;

  // Paper properties, held as the macros "Orientation", "PaperWidth" and
  // "PaperHeight" so that they travel with the page.
  int32_t Orientation() const;
  void SetOrientation(int32_t value);
  double PaperWidth() const;
  void SetPaperWidth(double value);
  double PaperHeight() const;
  void SetPaperHeight(double value);
  double OrientedPaperWidth() const;
  double OrientedPaperHeight() const;
  int32_t OrientedWidth() const;
  int32_t OrientedHeight() const;

  void Open();
  void Close() { opened_ = false; }
  // Frees the objects and empties face names and macros; the page counts as modified.
  void Clear();

  // Drawing: each call opens the surface, marks it modified and appends one object.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  // A rectangle for each of count rectangles, in the same pen and brush.
  void Rectangles(const TRect *rects, int count);
  void FillRect(const TRect &rect);
  // No points draw nothing and append nothing.
  void Polygon(const std::vector<TPoint> &points);
  void SetPixel(int x, int y, TColor color);
  // A surface keeps no raster: a pixel reads as the brush colour.
  TColor GetPixel(int x, int y) const;
  void TextOut(int x, int y, const std::string &text);
  void TextOutEx(int x, int y, const std::string &text, TRLMetaTextFlags textFlags);
  void TextRectEx(const TRect &rect, int x, int y, const std::string &text,
                  TRLMetaTextAlignment alignment, TRLMetaTextLayout layout,
                  TRLMetaTextFlags textFlags);
  // TextOut at the pen position, which then moves right past the text.
  void Write(const std::string &text);
  // TextOut at the pen position, which then goes to the left margin of the next line.
  void WriteLn(const std::string &text);
  void Draw(int x, int y, const TGraphic *graphic, bool parity = false);
  void StretchDraw(const TRect &rect, const TGraphic *graphic, bool parity = false);
  void DrawProportional(const TRect &rect, const TGraphic *graphic, bool center);
  // The part of the graphic inside rect, as a bitmap; nothing when none is.
  void DrawCropped(const TRect &rect, const TGraphic *graphic, bool center);
  void SetClipRect(const TRect &rect);
  // Raises, appending nothing, when no clip rectangle was set.
  void ResetClipRect();
  void PushClipRect(const TRect &rect);
  void PopClipRect(TRect &rect);

  // The size of text in Font, measured on the shared scratch bitmap.
  int TextWidth(const std::string &text) const;
  int TextHeight(const std::string &text) const;

  // Clones every object of surface moved by (x, y) and appends its macro lines.
  void DrawSurface(int x, int y, const TRLGraphicSurface &surface);
  // Copies the objects of surface that meet sourceRect, scaled into destRect
  // and clipped to it. An empty source raises before anything is added.
  void CopyRect(const TRect &destRect, const TRLGraphicSurface &surface, const TRect &sourceRect);
  // The row nearest above nearRow that cuts no text kept whole; false when
  // none is left above the top.
  bool FindFreeRow(int nearRow, int &row) const;

  // Paints every object scaled into rect; the clip state is restored after,
  // also when an object fails.
  void PaintTo(TCanvas &canvas, const TRect &rect);

  void SaveToStream(TStream &stream) const;
  // Reads a page stream; a damaged one raises and leaves the surface cleared.
  void LoadFromStream(TStream &stream);
  // Reads only the objects of the given kinds, skipping the others' records.
  // A page read so is partial: its storage never caches, stores or hands it
  // out as the page.
  void LoadFromStream(TStream &stream, RLMetaFile::TRLObjectKinds kinds);
  bool Partial() const { return partial_; }
  void SaveToFile(const std::string &fileName) const;
  void LoadFromFile(const std::string &fileName);

  // Attaches the surface to storage, leaving the cache of the one before.
  void SetStorage(TRLGraphicStorage *storage);

  // The face names of the page's fonts.
  int FaceNameCount() const override { return fonts_.Count(); }
  std::string FaceName(int index) const override { return fonts_[index]; }
  int FaceNameIndex(const std::string &name) override;
  int FaceNameIndexOf(const TRLFaceNameList &source, int index) override;

private:
  friend class TRLGraphicObject;
  friend class TRLGraphicStorage;
  friend class TRLSetClipRectObject;
  friend class TRLResetClipRectObject;
  void Modify();
  // Room for count more objects.
  void ReserveObjects(int count);
  TRLTextObject *NewText(const TRect &bounds, int x, int y, const std::string &text);

  TRLGraphicStorage *storage_ = nullptr;
  int32_t pageIndex_ = -1;
  bool partial_ = false;
  std::vector<TRLGraphicObject *> objects_;
  bool opened_ = false;
  TStringList fonts_;
  TStringList macros_;
  std::vector<TRect> clipStack_;
  TRect clipRect_;
  // While objects of faceMapSource_ are copied here: the index here of each
  // of its face indexes, -1 until a copied font first asks.
  const TRLFaceNameList *faceMapSource_ = nullptr;
  std::vector<int> faceMap_;
  class TFaceMapScope;
};

// The part of graphic that falls inside rect when it is placed at rect's
// top-left corner (centred when center): a new bitmap of that part, with rect
// narrowed to it; none, and rect emptied, when nothing falls inside.
std::unique_ptr<TRLBitmap> ClipGraphic(const TGraphic &graphic, TRect &rect, bool center);
// The same for a page: a new surface of rect's final size holding every
// object of surface, moved as the cropping places it, and its macros.
std::unique_ptr<TRLGraphicSurface> ClipSurface(const TRLGraphicSurface &surface, TRect &rect,
                                               bool center);

// ---------------------------------------------------------------- page storage

VLX_DECLARE_EXCEPTION(ERLPageFileError, Exception)

class TRLGraphicStorage : public TComponent {
  VLX_CLASS(TRLGraphicStorage, TComponent)
public:
  // Created without an owner; a given owner is linked and keeps it alive.
  explicit TRLGraphicStorage(TComponent *owner = nullptr);
  ~TRLGraphicStorage() override;

  void Link(TComponent *component);
  // Frees the storage when no link is left; the caller must not use it after.
  void Unlink(TComponent *component);
  void Notification(TComponent *component, TOperation operation) override;

  // The surface belongs to the storage's cache from then on; when it cannot
  // be stored, it is freed with the error.
  void Add(TRLGraphicSurface *surface);
  void Update(TRLGraphicSurface *surface);
  void Clear();

  int PageCount() const { return static_cast<int>(pageDirectory_.size()); }
  // The page of index 0 to PageCount - 1, valid until five further pages have
  // entered the cache; none outside that range. A page that cannot be read
  // back raises.
  TRLGraphicSurface *Pages(int index);
  // The page of index for a reader that uses only objects of the given kinds:
  // the cached page when it is in memory, else a partial page read with those
  // kinds alone, which partial then holds and the cache never sees. All kinds
  // give Pages(index).
  TRLGraphicSurface *PageOfKinds(int index, RLMetaFile::TRLObjectKinds kinds,
                                 std::unique_ptr<TRLGraphicSurface> &partial);
  // Writes the modified pages of the cache, and every record still gathered
  // in memory, to the temporary file.
  void FlushPages();

  TStringList &Macros() { return macros_; }
  const TStringList &Macros() const { return macros_; }
  int32_t FirstPageNumber() const;
  void SetFirstPageNumber(int32_t value);
  int32_t LastPageNumber() const;
  void SetLastPageNumber(int32_t value);
  std::string Title() const { return macros_.Values("Title"); }
  void SetTitle(const std::string &value) { macros_.SetValues("Title", value); }
  std::string JobTitle() const { return macros_.Values("JobTitle"); }
  void SetJobTitle(const std::string &value) { macros_.SetValues("JobTitle", value); }
  int32_t Orientation() const;
  void SetOrientation(uint8_t value);
  double PaperWidth() const;
  void SetPaperWidth(double value);
  double PaperHeight() const;
  void SetPaperHeight(double value);
  double OrientedPaperWidth() const;
  double OrientedPaperHeight() const;
  int32_t Width() const;
  int32_t Height() const;
  int32_t OrientedWidth() const;
  int32_t OrientedHeight() const;

  // Page files: version 3 holds page streams, versions 1 and 2 old pages.
  int32_t FileVersion() const { return fileVersion_; }
  void SetFileVersion(int32_t version);
  void SaveToStream(TStream &stream);
  // A failing load leaves the storage cleared.
  void LoadFromStream(TStream &stream);
  void SaveToFile(const std::string &fileName);
  void LoadFromFile(const std::string &fileName);
  // Old page of source to page stream into target, and back.
  void ReadLegacyPage(TStream &source, TStream &target);
  void WriteLegacyPage(TStream &source, TStream &target);

  // The temporary page file's name; empty until the first page is stored.
  const std::string &TempFileName() const { return tempFileName_; }
  // The pages now in memory, oldest first.
  int CachedPageCount() const { return static_cast<int>(pageCache_.size()); }
  TRLGraphicSurface *CachedPage(int index) const { return pageCache_.at(index); }

private:
  friend class TRLGraphicSurface;
  void NeedTempStream();
  void StorePage(TRLGraphicSurface *surface);
  void RetrievePage(TRLGraphicSurface *surface,
                    RLMetaFile::TRLObjectKinds kinds = RLMetaFile::AllObjectKinds);
  TRLGraphicSurface *LoadPage(int index,
                              RLMetaFile::TRLObjectKinds kinds = RLMetaFile::AllObjectKinds);
  TRLGraphicSurface *FindCachedPage(int index) const;
  void CachePage(TRLGraphicSurface *surface);
  // Takes surface out of the cache without freeing it.
  void Uncache(TRLGraphicSurface *surface);
  // Frees every page of the cache, without writing them back.
  void DropCache();
  // Reads the record of page index whole: its 4-byte size, then its page
  // stream bytes; one read, checked against the directory.
  void ReadPageRecord(int index, std::string &record);
  // Writes a record at the end of the temporary file; answers where.
  int64_t AppendRecord(const void *record, int64_t size);
  // Where the next record is gathered, once a full gathering is written.
  TMemoryStream &Gathering();
  // Writes the gathered records to the file, where they follow its records.
  void WriteGathered();

  std::vector<TRLGraphicSurface *> pageCache_;
  // A deque grows without copying itself, so the directory never needs twice its size.
  struct TPageRecord {
    int64_t Position;
    int32_t Size; // of the page stream, without the size before it
  };
  std::deque<TPageRecord> pageDirectory_;
  std::unique_ptr<TFileStream> tempStream_;
  // Where the next record goes: the temporary file is written only here.
  int64_t tempEnd_ = 0;
  // Records go to the file together, about a megabyte at a time: page-sized
  // writes cost the file system several times what the same bytes do in
  // large ones. They start at gatheredAt_ in the file, which holds every
  // record before any is read back.
  std::unique_ptr<TMemoryStream> gathered_;
  int64_t gatheredAt_ = 0;
  // The record read last, kept for its room.
  std::string recordBuffer_;
  std::string tempFileName_;
  int32_t fileVersion_ = 3;
  TStringList macros_;
  std::vector<TComponent *> references_;
};
