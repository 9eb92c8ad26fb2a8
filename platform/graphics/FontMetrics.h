// The one text-metrics service of the system: faces found through fixed
// substitutes and fontconfig, loaded once with FreeType, and measured per
// face, pixel em and style with every width cached, so that layout, writers
// and canvases never disagree.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"

typedef struct FT_FaceRec_ *FT_Face;
typedef struct FT_SizeRec_ *FT_Size;

VLX_DECLARE_EXCEPTION(EFontError, Exception)

// Style bits of a font, the same bits the page model stores.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

namespace FontMetrics {

// The platform's MulDiv: a * b / c in 64 bits, rounded half away from zero;
// -1 when c is 0.
int MulDiv(int a, int b, int c);

// Bits of TTextMetric::PitchAndFamily.
constexpr int tmpfVariablePitch = 1; // set when the font is NOT fixed-pitch
constexpr int tmpfVector = 2;
constexpr int tmpfTrueType = 4;

// Text metrics of a sized face, in pixels.
struct TTextMetric {
  int Height = 0;
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;
  int ExternalLeading = 0;
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
  int FirstChar = 0;
  int LastChar = 0;
  int PitchAndFamily = 0;
};

// Outline metrics of a sized face, in pixels; ItalicAngle in degrees.
struct TOutlineMetric {
  int FontBoxLeft = 0;
  int FontBoxTop = 0;
  int FontBoxRight = 0;
  int FontBoxBottom = 0;
  int ItalicAngle = 0;
  int CapEmHeight = 0;
  int XHeight = 0;
  int UnderlinePosition = 0; // below the baseline, positive downwards
  int UnderlineThickness = 0;
  int StrikeoutPosition = 0; // above the baseline
  int StrikeoutThickness = 0;
};

class TFontFace;

// One face at one pixel em: widths of all 256 bytes and the metrics, computed
// once when it is first asked for.
class TSizedFont {
public:
  TSizedFont(TFontFace &face, int pixelEm);
  ~TSizedFont();
  TSizedFont(const TSizedFont &) = delete;
  TSizedFont &operator=(const TSizedFont &) = delete;

  int PixelEm() const { return em_; }
  int CharWidth(unsigned char c) const { return known_[c] ? advance_[c] : LoadAdvance(c); }
  // Sum of the characters' advances, no kerning.
  int TextWidth(std::string_view text) const;
  int CellHeight() const { return metric_.Height; }
  const TTextMetric &TextMetric() const { return metric_; }
  // Whether the face has outline metrics (a scalable face with the tables
  // they come from).
  bool HasOutline() const { return hasOutline_; }
  const TOutlineMetric &OutlineMetric() const { return outline_; }
  const std::string &FamilyName() const;
  const std::string &FileName() const;

  // For drawing: the face made current at this size, and a byte's glyph.
  FT_Face ActivateFace() const;
  unsigned GlyphIndex(unsigned char c) const;

private:
  int LoadAdvance(unsigned char c) const;

  TFontFace &face_;
  FT_Size size_ = nullptr;
  int em_;
  mutable int advance_[256] = {};
  mutable std::bitset<256> known_;
  TTextMetric metric_;
  TOutlineMetric outline_;
  bool hasOutline_ = false;
};

// The sized font for a face name and style bits (bold and italic choose the
// face) at a pixel em of at least 1. Cached for the life of the process. A
// classic name takes its fixed substitute; Arial, Times New Roman and Courier
// New take the Liberation files (fonts-liberation2's own, or what fontconfig
// finds of those families where the package's folder lacks them); any other
// name fontconfig's best TrueType or OpenType face.
const TSizedFont &Get(const std::string &faceName, TFontStyles style, int pixelEm);

// The folder the Liberation files are taken from first, ending in a slash;
// tests point it elsewhere to stand for a machine without the package. Faces
// already found keep their files.
void SetMetricFaceFolder(const std::string &folder);

// The pixel em of a font height: a negative height is the em itself, a
// positive one the cell height (ascent + descent) of the face, 0 the
// platform's default of 8 points.
int PixelEmForHeight(const std::string &faceName, TFontStyles style, int height, int pixelsPerInch);

// The family of the face that a face name and style resolve to.
std::string ResolvedFamily(const std::string &faceName, TFontStyles style);

} // namespace FontMetrics
