// Graphics of the class library: colours, fonts, pens, brushes, the canvas
// over a cairo image surface, bitmaps, icons, metafiles kept undrawn, and the
// picture that holds one graphic. JPEG pictures live in Jpeg.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/FontMetrics.h"
#include "platform/graphics/Geometry.h"

// Rectangles and points in script cells: an array of their fields.
template <> struct TCellTraits<TRect> {
  static constexpr TScriptKind Kind = skRect;
  static TRect Load(const TScriptCell &cell) {
    const Variant &v = cell.Value;
    return TRect{v[0].AsInteger(), v[1].AsInteger(), v[2].AsInteger(), v[3].AsInteger()};
  }
  static TScriptCell Store(const TRect &r) {
    return TScriptCell{Variant::Array({r.Left, r.Top, r.Right, r.Bottom}), nullptr};
  }
};
template <> struct TCellTraits<TPoint> {
  static constexpr TScriptKind Kind = skPoint;
  static TPoint Load(const TScriptCell &cell) {
    return TPoint{cell.Value[0].AsInteger(), cell.Value[1].AsInteger()};
  }
  static TScriptCell Store(const TPoint &p) {
    return TScriptCell{Variant::Array({p.X, p.Y}), nullptr};
  }
};

class TStream;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

// A colour: 0x00BBGGRR, or a system colour 0x80000000 + index.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The colour names that colour properties accept and store in place of
// numbers ("clRed", "clBtnFace"); built on first use.
const TIntIdentMap &ColorIdents();

// The plain RGB value of a colour: system colours come from a fixed table
// (there is no desktop theme here), other values keep their low three bytes.
TColor ColorToRGB(TColor color);

// Bitmap pixels are 0x00RRGGBB words (blue first in memory); colours keep red
// in their lowest byte.
inline uint32_t ColorToPixel(TColor color) {
  uint32_t c = static_cast<uint32_t>(ColorToRGB(color));
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline TColor PixelToColor(uint32_t pixel) {
  return static_cast<TColor>(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
}

enum TPenStyle {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
  psUserStyle,
  psAlternate
};
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset SYMBOL_CHARSET = 2;

class TPen {
public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  void Assign(const TPen &other) { *this = other; }
};

class TBrush {
public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  void Assign(const TBrush &other) { *this = other; }
};

// A font as the class library keeps it: the height in pixels is what is
// stored; the size in points follows from it and the pixels per inch.
class TFont {
public:
  const std::string &Name() const { return name_; }
  void SetName(const std::string &name) {
    name_ = name;
    metrics_ = nullptr;
  }
  // Size in points: -MulDiv(Height, 72, PixelsPerInch).
  int Size() const;
  // Sets Height to -MulDiv(size, PixelsPerInch, 72).
  void SetSize(int size);
  // Negative: the em height; positive: the cell height; in pixels.
  int Height() const { return height_; }
  void SetHeight(int height) {
    height_ = height;
    metrics_ = nullptr;
  }
  int PixelsPerInch() const { return ppi_; }
  // Keeps the height, as the class library does; the size then reads anew.
  void SetPixelsPerInch(int ppi) {
    ppi_ = ppi > 0 ? ppi : 96;
    metrics_ = nullptr;
  }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) {
    style_ = style & 15;
    metrics_ = nullptr;
  }
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch) { pitch_ = pitch; }
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset) { charset_ = charset; }
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  // Copies everything; across different resolutions the size is kept.
  void Assign(const TFont &other);

  // The measured face at this font's pixel em (cached by the service).
  const FontMetrics::TSizedFont &Metrics() const;

private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  int ppi_ = 96;
  TFontStyles style_ = 0;
  TFontPitch pitch_ = fpDefault;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  // The measured face of the current name, style and height, looked up once.
  mutable const FontMetrics::TSizedFont *metrics_ = nullptr;
};

class TCanvas;

// Base of the pictures: size, loading and saving in the graphic's own file
// format, and drawing stretched into a rectangle of a canvas. Persistent, so
// that scripts hold pictures as they hold other objects.
class TGraphic : public TPersistent {
  VLX_CLASS(TGraphic, TPersistent)
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  virtual void LoadFromStream(TStream &stream) = 0;
  virtual void SaveToStream(TStream &stream) const = 0;
  virtual void Draw(TCanvas &canvas, const TRect &rect) const = 0;
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value) { transparent_ = value; }
  void LoadFromFile(const std::string &fileName);
  void SaveToFile(const std::string &fileName) const;

protected:
  bool transparent_ = false;
};

enum TTransparentMode { tmAuto, tmFixed };

// A 32-bit bitmap: rows top to bottom, each pixel blue, green, red, unused.
class TBitmap : public TGraphic {
  VLX_CLASS(TBitmap, TGraphic)
public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  TBitmap(const TBitmap &) = delete;
  TBitmap &operator=(const TBitmap &) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Keeps the overlapping pixels; new ones are white.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  // The row's pixels, as 0x00RRGGBB words; raises EInvalidGraphic outside.
  uint32_t *ScanLine(int row);
  const uint32_t *ScanLine(int row) const;
  TCanvas &Canvas();

  // Reads a bitmap file ("BM" ...); raises EInvalidGraphic on a damaged one.
  void LoadFromStream(TStream &stream) override;
  // Writes a 32-bit bitmap file.
  void SaveToStream(TStream &stream) const override;
  // The form-file property layout: a 32-bit length, then the bitmap file.
  void ReadData(TStream &stream);
  void Draw(TCanvas &canvas, const TRect &rect) const override;
  using TPersistent::Assign;
  void Assign(const TBitmap &other);

  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode) { transparentMode_ = mode; }

  // The cairo image surface over the pixels, made on the first call: only
  // what paints the bitmap elsewhere needs it, and only then is cairo loaded.
  cairo_surface_t *Surface() const;

private:
  void Rebuild(int width, int height, std::vector<uint32_t> pixels);
  // Makes pending drawing on the surface, if there is one, reach the pixels.
  void Flush() const;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  mutable cairo_surface_t *surface_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
};

// An icon: keeps the file it was read from and draws its first image with the
// image's mask.
class TIcon : public TGraphic {
  VLX_CLASS(TIcon, TGraphic)
public:
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Reads an icon file; raises EInvalidGraphic on a damaged one.
  void LoadFromStream(TStream &stream) override;
  // Writes the icon file it was read from, or one made of its image.
  void SaveToStream(TStream &stream) const override;
  void Draw(TCanvas &canvas, const TRect &rect) const override;
  // Makes the icon of a picture (0x00RRGGBB words, rows top down) with a mask
  // that marks the transparent pixels.
  void SetImage(int width, int height, std::vector<uint32_t> pixels, std::vector<bool> transparent);
  const std::vector<uint32_t> &Pixels() const { return pixels_; }
  const std::vector<bool> &Mask() const { return mask_; }

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<bool> mask_; // true where the icon is transparent
  std::string file_;
};

// A metafile picture: it cannot be replayed here, so it keeps its bytes,
// reports the size its header gives and draws nothing.
class TMetafile : public TGraphic {
  VLX_CLASS(TMetafile, TGraphic)
public:
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void LoadFromStream(TStream &stream) override;
  void SaveToStream(TStream &stream) const override;
  void Draw(TCanvas &, const TRect &) const override {}
  bool Enhanced() const { return enhanced_; }

private:
  int width_ = 0;
  int height_ = 0;
  bool enhanced_ = true;
  std::string bytes_;
};

// Holds one graphic of any kind and owns it. As a published sub-object it
// streams its graphic as the defined property "Data" (the layout of ReadData).
class TPicture : public TPersistent {
  VLX_CLASS(TPicture, TPersistent)
public:
  TPicture() = default;
  TPicture(const TPicture &) = delete;
  TPicture &operator=(const TPicture &) = delete;
  // Copies another picture's graphic (through its own stream format); none
  // clears this one.
  void Assign(const TPersistent &source) override;

  TGraphic *Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // Chooses the graphic by the file's extension (.bmp, .ico, .jpg, .jpeg,
  // .wmf, .emf); raises EInvalidGraphic for any other.
  void LoadFromFile(const std::string &fileName);
  // The form-file layout: a short string with the graphic's class name, then
  // the graphic's own stream; an empty name is no graphic.
  void ReadData(TStream &stream);
  void WriteData(TStream &stream) const;

  // A new empty graphic of a registered class name, or none.
  static std::unique_ptr<TGraphic> CreateGraphic(const std::string &className);

private:
  std::unique_ptr<TGraphic> graphic_;
};

// A canvas over a cairo image surface with anti-aliasing off. Pen modes other
// than copy combine each covered pixel with the mode's bitwise rule.
class TCanvas {
public:
  explicit TCanvas(TBitmap &target);
  ~TCanvas();
  TCanvas(const TCanvas &) = delete;
  TCanvas &operator=(const TCanvas &) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  TPoint PenPos() const { return penPos_; }
  void MoveTo(int x, int y) { penPos_ = Point(x, y); }
  // A line from the pen position, leaving out its last pixel.
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect &r);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect &r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void Polygon(const std::vector<TPoint> &points);
  void Polyline(const std::vector<TPoint> &points);
  TColor Pixel(int x, int y) const; // -1 outside the canvas or the clip
  void SetPixel(int x, int y, TColor color);

  int TextWidth(const std::string &text) const;
  int TextHeight(const std::string &text) const;
  // Text whose cell's top-left corner is (x, y); with a brush that is not
  // clear, the cell is filled with the brush colour first.
  void TextOut(int x, int y, const std::string &text);
  // Fills rect with the brush (unless clear) and draws the text at (x, y)
  // clipped to rect.
  void TextRect(const TRect &rect, int x, int y, const std::string &text);

  void Draw(int x, int y, const TGraphic &graphic);
  void StretchDraw(const TRect &rect, const TGraphic &graphic);

  // Clipping is one rectangle; an empty one hides everything.
  bool HasClip() const { return hasClip_; }
  TRect ClipRect() const;
  void SetClipRect(const TRect &rect);
  void ResetClip() { hasClip_ = false; }

  int Width() const;
  int Height() const;
  // The visible part of the canvas: its bounds cut by the clip.
  TRect VisibleRect() const;

  // For pictures that draw themselves: a destination pixel inside the
  // visible part set with the pen-independent copy rule.
  void PutPixel(int x, int y, uint32_t rgb);
  // The pixels of row y, for pictures that copy a whole visible row at once;
  // y must lie inside VisibleRect, and only its columns may be written.
  uint32_t *PixelRow(int y);

private:
  void Shape(const TRect &extent, const std::function<void(cairo_t *)> &fillPath,
             const std::function<void(cairo_t *)> &strokePath,
             const std::vector<std::pair<TPoint, TPoint>> &thinSegments);
  void DrawText(int x, int y, const std::string &text, const TRect &clip);

  TBitmap &target_;
  TPoint penPos_;
  bool hasClip_ = false;
  TRect clip_;
};
