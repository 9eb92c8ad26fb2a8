// Face look-up (fixed substitutes, the classic faces bound to their
// metric-compatible files, then fontconfig for outline faces; a name is only
// ever a family value), faces loaded once with FreeType, and the per-size
// metrics tables.
#include "platform/graphics/FontMetrics.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

namespace FontMetrics {

int MulDiv(int a, int b, int c) {
  if (c == 0)
    return -1;
  int64_t n = static_cast<int64_t>(a) * b;
  int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  bool negative = (n < 0) != (c < 0);
  int64_t an = n < 0 ? -n : n;
  int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
  int64_t q = (an + half) / ac;
  return static_cast<int>(negative ? -q : q);
}

namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
      throw EFontError("FreeType could not be started");
    return lib;
  }();
  return library;
}

FcConfig *Config() {
  static FcConfig *config = [] {
    FcConfig *c = FcInitLoadConfigAndFonts();
    if (!c)
      throw EFontError("fontconfig could not be started");
    // fontconfig keeps caches of its own (default languages and the like)
    // that only its finalizer releases.
    std::atexit([] {
      FcConfigDestroy(config);
      FcFini();
    });
    return c;
  }();
  return config;
}

} // namespace

// One face file, loaded once; knows each byte's glyph.
class TFontFace {
public:
  TFontFace(const std::string &file, int index) : file_(file) {
    if (FT_New_Face(Library(), file.c_str(), index, &face_) != 0)
      throw EFontError("Cannot load font file " + file);
    family_ = face_->family_name ? face_->family_name : "";
    // A symbol face is addressed as U+F000 + byte; every other face through
    // code page 1252.
    bool symbol = false;
    for (int i = 0; i < face_->num_charmaps; ++i)
      if (face_->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
        FT_Set_Charmap(face_, face_->charmaps[i]);
        symbol = true;
        break;
      }
    if (!symbol)
      FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    symbol_ = symbol;
    for (int b = 0; b < 256; ++b) {
      char32_t ch =
          symbol ? char32_t(0xF000 + b) : Text1252::ToUnicode(static_cast<unsigned char>(b));
      glyph_[b] = FT_Get_Char_Index(face_, ch);
      // Symbol faces often map their characters at the bytes themselves too.
      if (symbol && glyph_[b] == 0)
        glyph_[b] = FT_Get_Char_Index(face_, static_cast<FT_ULong>(b));
    }
  }
  ~TFontFace() {
    // The sizes belong to the face: release them before it.
    sizes_.clear();
    FT_Done_Face(face_);
  }
  TFontFace(const TFontFace &) = delete;
  TFontFace &operator=(const TFontFace &) = delete;

  FT_Face Face() const { return face_; }
  bool Symbol() const { return symbol_; }
  unsigned Glyph(unsigned char b) const { return glyph_[b]; }
  const std::string &Family() const { return family_; }
  const std::string &File() const { return file_; }

  // Sum of usWinAscent and usWinDescent in font units (the cell in units).
  int CellUnits() const {
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
      return os2->usWinAscent + os2->usWinDescent;
    return face_->ascender - face_->descender;
  }

  const TSizedFont &Sized(int em) {
    auto it = sizes_.find(em);
    if (it == sizes_.end())
      it = sizes_.emplace(em, std::make_unique<TSizedFont>(*this, em)).first;
    return *it->second;
  }

private:
  std::string file_;
  std::string family_;
  FT_Face face_ = nullptr;
  bool symbol_ = false;
  unsigned glyph_[256] = {};
  std::map<int, std::unique_ptr<TSizedFont>> sizes_;
};

namespace {

// Faces by file and index, and the look-ups by name and style that lead to them.
std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>> &FaceFiles() {
  static std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>> files;
  return files;
}

std::map<std::tuple<std::string, bool, bool>, TFontFace *> &FaceNames() {
  static std::map<std::tuple<std::string, bool, bool>, TFontFace *> names;
  return names;
}

// Classic face names and the faces they stand for, applied before any
// look-up, so that such a name means the same face whatever font packages a
// machine has. Courier, a bitmap face where these reports were designed,
// takes Courier New.
struct TFaceSubstitute {
  const char *Name;
  const char *Face;
};
constexpr TFaceSubstitute Substitutes[] = {
    {"Helv", "MS Sans Serif"},
    {"Helvetica", "Arial"},
    {"Tms Rmn", "MS Serif"},
    {"Times", "Times New Roman"},
    {"Courier", "Courier New"},
    {"Arial CE", "Arial"},
    {"Arial CYR", "Arial"},
    {"Arial Greek", "Arial"},
    {"Arial TUR", "Arial"},
    {"Arial Baltic", "Arial"},
    {"Times New Roman CE", "Times New Roman"},
    {"Times New Roman CYR", "Times New Roman"},
    {"Times New Roman Greek", "Times New Roman"},
    {"Times New Roman TUR", "Times New Roman"},
    {"Times New Roman Baltic", "Times New Roman"},
    {"Courier New CE", "Courier New"},
    {"Courier New CYR", "Courier New"},
    {"Courier New Greek", "Courier New"},
    {"Courier New TUR", "Courier New"},
    {"Courier New Baltic", "Courier New"},
};

// The classic faces and the metric-compatible families that stand for them;
// only a file of that very family is taken.
constexpr TFaceSubstitute MetricFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

template <size_t N>
const char *Substitute(const std::string &name, const TFaceSubstitute (&table)[N]) {
  for (const TFaceSubstitute &s : table)
    if (SameText(name, s.Name))
      return s.Face;
  return nullptr;
}

bool FamilyIs(FcPattern *font, const std::string &family) {
  FcChar8 *value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    if (SameText(reinterpret_cast<const char *>(value), family))
      return true;
  return false;
}

// TrueType and OpenType files only: Type 1, bitmap and bare CFF faces lack
// the tables the metrics come from.
bool OutlineFormat(FcPattern *font) {
  FcChar8 *format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
    return false;
  std::string_view f = reinterpret_cast<const char *>(format);
  return f == "TrueType" || f == "CFF";
}

TFontFace &LoadFace(const std::string &file, int index) {
  auto &files = FaceFiles();
  std::pair<std::string, int> key(file, index);
  auto it = files.find(key);
  if (it == files.end())
    it = files.emplace(key, std::make_unique<TFontFace>(file, index)).first;
  return *it->second;
}

// fontconfig's candidates for a family, best first; only a face that is an
// outline font file (of that very family when one is required) is taken.
TFontFace *MatchFace(const std::string &family, bool bold, bool italic, bool exactFamily) {
  FcPattern *pattern = FcPatternCreate();
  if (!pattern)
    throw EOutOfMemory("Out of memory");
  std::string utf8 = Text1252::ToUtf8(family);
  // The name is a family value only: never parsed as a pattern, never a path.
  if (!utf8.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Untrimmed: a face that adds no characters to a better one is still a candidate.
  FcFontSet *candidates = FcFontSort(Config(), pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!candidates)
    return nullptr;
  TFontFace *found = nullptr;
  try {
    for (int i = 0; i < candidates->nfont && !found; ++i) {
      FcPattern *font = candidates->fonts[i];
      FcChar8 *file = nullptr;
      int index = 0;
      if (!OutlineFormat(font) || (exactFamily && !FamilyIs(font, utf8)) ||
          FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      TFontFace &face = LoadFace(reinterpret_cast<const char *>(file), index);
      if (FT_IS_SFNT(face.Face()) && FT_IS_SCALABLE(face.Face()))
        found = &face;
    }
  } catch (...) {
    FcFontSetDestroy(candidates);
    throw;
  }
  FcFontSetDestroy(candidates);
  return found;
}

// Where Debian's fonts-liberation2 keeps the metric-compatible faces, one
// file a style: "Liberation Sans" bold is LiberationSans-Bold.ttf.
std::string &MetricFaceFolder() {
  static std::string folder = "/usr/share/fonts/truetype/liberation2/";
  return folder;
}

// The package's own file of a metric-compatible family, when it is there and
// holds that family: no other package's face can stand in for it, and the
// classic faces need no fontconfig at all.
TFontFace *PackagedMetricFace(const std::string &family, bool bold, bool italic) {
  std::string stem;
  for (char c : family)
    if (c != ' ')
      stem += c;
  const char *style = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
  std::string file = MetricFaceFolder() + stem + "-" + style + ".ttf";
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    return nullptr;
  TFontFace *loaded = nullptr;
  try {
    loaded = &LoadFace(file, 0);
  } catch (const EFontError &) {
    return nullptr; // not a font FreeType reads: fontconfig may know a sound one
  }
  TFontFace &face = *loaded;
  bool styled = ((face.Face()->style_flags & FT_STYLE_FLAG_BOLD) != 0) == bold &&
                ((face.Face()->style_flags & FT_STYLE_FLAG_ITALIC) != 0) == italic;
  if (!FT_IS_SFNT(face.Face()) || !FT_IS_SCALABLE(face.Face()) ||
      !SameText(face.Family(), family) || !styled)
    return nullptr;
  return &face;
}

// A classic face bound to its metric-compatible file: the package's file, or
// what fontconfig finds of that very family where the package lies elsewhere.
TFontFace &MetricFace(const char *family, bool bold, bool italic) {
  if (TFontFace *face = PackagedMetricFace(family, bold, italic))
    return *face;
  if (TFontFace *face = MatchFace(family, bold, italic, true))
    return *face;
  throw EFontError(std::string("No font file of the family \"") + family + "\" is installed");
}

TFontFace &FindFace(const std::string &name, TFontStyles style) {
  bool bold = style & fsBold, italic = style & fsItalic;
  auto key = std::make_tuple(name, bold, italic);
  auto &names = FaceNames();
  if (auto it = names.find(key); it != names.end())
    return *it->second;

  std::string face = name;
  if (const char *substitute = Substitute(face, Substitutes))
    face = substitute;
  TFontFace *found = nullptr;
  if (const char *family = Substitute(face, MetricFaces))
    found = &MetricFace(family, bold, italic);
  // Every outline face is a candidate, so a name that nothing matches gets
  // fontconfig's default face.
  else if (!(found = MatchFace(face, bold, italic, false)))
    throw EFontError("No TrueType or OpenType font is installed");
  names.emplace(key, found);
  return *found;
}

int Scale(long units, int em, int unitsPerEm) {
  return MulDiv(static_cast<int>(units), em, unitsPerEm);
}

} // namespace

TSizedFont::TSizedFont(TFontFace &face, int pixelEm) : face_(face), em_(pixelEm) {
  FT_Face f = face.Face();
  if (FT_New_Size(f, &size_) != 0 || FT_Activate_Size(size_) != 0 ||
      FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelEm)) != 0)
    throw EFontError("Cannot size font " + face.Family());
  int upem = f->units_per_EM > 0 ? f->units_per_EM : 1000;
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  bool haveOs2 = os2 && os2->version != 0xFFFF;

  TTextMetric &m = metric_;
  if (haveOs2 && os2->usWinAscent + os2->usWinDescent > 0) {
    m.Ascent = Scale(os2->usWinAscent, em_, upem);
    m.Descent = Scale(os2->usWinDescent, em_, upem);
  } else {
    m.Ascent = Scale(f->ascender, em_, upem);
    m.Descent = Scale(-f->descender, em_, upem);
  }
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = m.Height - em_;
  if (hhea) {
    long gap = hhea->Line_Gap - (face.CellUnits() - (hhea->Ascender - hhea->Descender));
    m.ExternalLeading = gap > 0 ? Scale(gap, em_, upem) : 0;
    m.MaxCharWidth = Scale(hhea->advance_Width_Max, em_, upem);
  } else {
    m.MaxCharWidth = Scale(f->max_advance_width, em_, upem);
  }
  m.AveCharWidth = haveOs2 ? Scale(os2->xAvgCharWidth, em_, upem) : m.MaxCharWidth;
  if (haveOs2) {
    int first = os2->usFirstCharIndex, last = os2->usLastCharIndex;
    if (face.Symbol()) {
      first = first >= 0xF000 ? first - 0xF000 : first;
      last = last >= 0xF000 ? last - 0xF000 : last;
    }
    m.FirstChar = first > 255 ? 255 : first;
    m.LastChar = last > 255 ? 255 : last;
    if (m.LastChar < m.FirstChar)
      m.LastChar = m.FirstChar;
  } else {
    m.FirstChar = 32;
    m.LastChar = 255;
  }
  bool fixed = FT_IS_FIXED_WIDTH(f) || (post && post->isFixedPitch);
  m.PitchAndFamily = fixed ? 0 : tmpfVariablePitch;
  bool scalable = FT_IS_SCALABLE(f);
  if (scalable)
    m.PitchAndFamily |= tmpfVector;
  if (scalable && FT_IS_SFNT(f))
    m.PitchAndFamily |= tmpfTrueType;

  hasOutline_ = scalable && FT_IS_SFNT(f) && haveOs2 && post && hhea;
  TOutlineMetric &o = outline_;
  o.FontBoxLeft = Scale(f->bbox.xMin, em_, upem);
  o.FontBoxTop = Scale(f->bbox.yMax, em_, upem);
  o.FontBoxRight = Scale(f->bbox.xMax, em_, upem);
  o.FontBoxBottom = Scale(f->bbox.yMin, em_, upem);
  if (post)
    o.ItalicAngle = static_cast<int>(std::lround(post->italicAngle / 65536.0));
  auto glyphTop = [&](FT_ULong ch) {
    FT_UInt gi = FT_Get_Char_Index(f, face.Symbol() ? 0xF000 + ch : ch);
    if (gi == 0 || FT_Load_Glyph(f, gi, FT_LOAD_NO_SCALE) != 0)
      return 0;
    return Scale(f->glyph->metrics.horiBearingY, em_, upem);
  };
  o.CapEmHeight = haveOs2 && os2->version >= 2 && os2->sCapHeight > 0
                      ? Scale(os2->sCapHeight, em_, upem)
                      : glyphTop('H');
  o.XHeight = haveOs2 && os2->version >= 2 && os2->sxHeight > 0 ? Scale(os2->sxHeight, em_, upem)
                                                                : glyphTop('x');
  o.UnderlinePosition = Scale(-f->underline_position, em_, upem);
  o.UnderlineThickness = std::max(1, Scale(f->underline_thickness, em_, upem));
  if (haveOs2) {
    o.StrikeoutPosition = Scale(os2->yStrikeoutPosition, em_, upem);
    o.StrikeoutThickness = std::max(1, Scale(os2->yStrikeoutSize, em_, upem));
  } else {
    o.StrikeoutPosition = o.XHeight / 2;
    o.StrikeoutThickness = o.UnderlineThickness;
  }
}

TSizedFont::~TSizedFont() {
  if (size_)
    FT_Done_Size(size_);
}

int TSizedFont::TextWidth(std::string_view text) const {
  int width = 0;
  for (unsigned char c : text)
    width += CharWidth(c);
  return width;
}

// Advances are hinted at this pixel size and rounded to whole pixels; each is
// loaded when its character is first measured, as most texts use few of them.
int TSizedFont::LoadAdvance(unsigned char c) const {
  FT_Face f = face_.Face();
  FT_Size active = f->size;
  int advance = 0;
  if (FT_Activate_Size(size_) == 0 && FT_Load_Glyph(f, face_.Glyph(c), FT_LOAD_DEFAULT) == 0)
    advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
  // Whoever measures in the middle of drawing at another size keeps that size.
  if (active && active != size_)
    FT_Activate_Size(active);
  advance_[c] = advance;
  known_.set(c);
  return advance;
}

const std::string &TSizedFont::FamilyName() const { return face_.Family(); }
const std::string &TSizedFont::FileName() const { return face_.File(); }

FT_Face TSizedFont::ActivateFace() const {
  FT_Activate_Size(size_);
  return face_.Face();
}

unsigned TSizedFont::GlyphIndex(unsigned char c) const { return face_.Glyph(c); }

void SetMetricFaceFolder(const std::string &folder) { MetricFaceFolder() = folder; }

const TSizedFont &Get(const std::string &faceName, TFontStyles style, int pixelEm) {
  if (pixelEm < 1)
    pixelEm = 1;
  // Sizes beyond this have no use on any page and would only exhaust memory.
  if (pixelEm > 20000)
    throw EFontError("Font size out of range");
  return FindFace(faceName, style).Sized(pixelEm);
}

int PixelEmForHeight(const std::string &faceName, TFontStyles style, int height,
                     int pixelsPerInch) {
  if (height < 0)
    return -height;
  if (height == 0)
    return MulDiv(8, pixelsPerInch > 0 ? pixelsPerInch : 96, 72);
  TFontFace &face = FindFace(faceName, style);
  int upem = face.Face()->units_per_EM > 0 ? face.Face()->units_per_EM : 1000;
  int em = MulDiv(height, upem, face.CellUnits());
  return em < 1 ? 1 : em;
}

std::string ResolvedFamily(const std::string &faceName, TFontStyles style) {
  return FindFace(faceName, style).Family();
}

} // namespace FontMetrics
