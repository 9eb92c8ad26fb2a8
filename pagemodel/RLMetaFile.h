// The device-independent page model: geometry records, the pen, brush and font
// that graphic objects own, the numeric codes stored in pages, and the text
// form of millimetre values. Every byte width here is part of the page format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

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

// Nearest integer, halves to the even neighbour, as the page model rounds.
int32_t Round(double value);

} // namespace RLMetaFile

class TRLMetaPen {
public:
  TRLMetaPen() = default;
  void SaveToStream(TStream &stream) const;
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
