// The workbook stream: BIFF8 records of the globals (fonts, formats, XFs,
// palette, sheets, shared strings) and one substream per sheet with its
// settings, row blocks and merged areas, staged in a temporary file and then
// wrapped into the compound file.
#include "writers/RLXLSFilter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

#include "pagemodel/RLUtils.h"
#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

namespace {

// The BIFF8 limit for the data of one record, its four header bytes not counted. Longer data goes
// on in CONTINUE records.
constexpr size_t MaxRecordData = 8224;
// The format groups rows in blocks of 32, each closed by a DBCELL record.
constexpr int RowsPerBlock = 32;
// The most areas a MERGEDCELLS record holds; the format starts another
// record instead of continuing it.
constexpr size_t MergedAreasPerRecord = 1027;

// Little-endian record data.
struct TBytes {
  std::string b;
  TBytes &U8(uint32_t v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  TBytes &U16(uint32_t v) {
    const char c[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    b.append(c, 2);
    return *this;
  }
  TBytes &U32(uint32_t v) {
    const char c[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    b.append(c, 4);
    return *this;
  }
  TBytes &F64(double v) {
    // The bits of the double go out low word first, which together with U32 gives the
    // little-endian form the format wants.
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<uint32_t>(bits));
    return U32(static_cast<uint32_t>(bits >> 32));
  }
  TBytes &Zeros(size_t n) {
    b.append(n, '\0');
    return *this;
  }
  // Code page 1252 text as UTF-16LE.
  TBytes &Chars(std::string_view text) {
    // Each character takes two bytes, even plain ASCII, so the space is added once and filled in
    // place.
    size_t at = b.size();
    b.resize(at + 2 * text.size());
    for (unsigned char c : text) {
      // Below 0x80 the code page is ASCII.
      auto u = c < 0x80 ? uint32_t(c) : static_cast<uint32_t>(Text1252::ToUnicode(c));
      b[at++] = static_cast<char>(u);
      b[at++] = static_cast<char>(u >> 8);
    }
    return *this;
  }
  // A whole record of at most MaxRecordData bytes: its header and data.
  TBytes &Record(uint16_t id, const TBytes &data) {
    U16(id).U16(static_cast<uint32_t>(data.b.size()));
    b += data.b;
    return *this;
  }
  // The format's unicode string: character count, flag byte 1, characters.
  TBytes &Str16(std::string_view text) {
    return U16(static_cast<uint32_t>(text.size())).U8(1).Chars(text);
  }
};

// A short record of the row blocks, built in place and appended whole.
struct TShortRecord {
  // The longest record built here is ROW with 4 header and 16 data bytes. Nothing checks the
  // bound, so a longer record needs a larger array.
  uint8_t b[24];
  size_t n = 0;
  TShortRecord &U16(uint32_t v) {
    b[n] = static_cast<uint8_t>(v);
    b[n + 1] = static_cast<uint8_t>(v >> 8);
    n += 2;
    return *this;
  }
  TShortRecord &U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  TShortRecord &F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<uint32_t>(bits));
    return U32(static_cast<uint32_t>(bits >> 32));
  }
  void AppendTo(TBytes &to) const { to.b.append(reinterpret_cast<const char *>(b), n); }
};

void Record(TStream &s, uint16_t id, const TBytes &data) {
  RLXLSFilter::WriteRecord(s, id, data.b.data(), data.b.size());
}
void Record16(TStream &s, uint16_t id, uint32_t value) { Record(s, id, TBytes().U16(value)); }

// Written as 0xRRGGBB. A colour's place in this table plus 8 is the colour index used in the
// file's records.
const uint32_t DefaultPaletteRGB[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
// Colours that ColorIndex never gives up for another one.
const uint32_t BasicRGB[16] = {0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0xFF0000, 0x800000,
                               0xFFFF00, 0x808000, 0x00FF00, 0x008000, 0x00FFFF, 0x008080,
                               0x0000FF, 0x000080, 0xFF00FF, 0x800080};

// Colours are kept as the page model keeps them, 0x00BBGGRR.
uint32_t FromRGB(uint32_t rgb) {
  // Swaps the outer bytes: 0xFF9900 becomes 0x0099FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

const char *const FixedFormats[9][2] = {
    {"5", "#,##0\"\xF0.\";\\-#,##0\"\xF0.\""},
    {"6", "#,##0\"\xF0.\";[Red]\\-#,##0\"\xF0.\""},
    {"7", "#,##0.00\"\xF0.\";\\-#,##0.00\"\xF0.\""},
    {"8", "#,##0.00\"\xF0.\";[Red]\\-#,##0.00\"\xF0.\""},
    {"42", "_-* #,##0\"\xF0.\"_-;\\-* #,##0\"\xF0.\"_-;_-* \"-\"\"\xF0.\"_-;_-@_-"},
    {"41", "_-* #,##0_\xF0_._-;\\-* #,##0_\xF0_._-;_-* \"-\"_\xF0_._-;_-@_-"},
    {"44", "_-* #,##0.00\"\xF0.\"_-;\\-* #,##0.00\"\xF0.\"_-;_-* \"-\"??\"\xF0.\"_-;_-@_-"},
    {"43", "_-* #,##0.00_\xF0_._-;\\-* #,##0.00_\xF0_._-;_-* \"-\"??_\xF0_._-;_-@_-"},
    {"45", "dd\\/mm\\/yyyy"}};

// The style XFs: the normal style, then fonts 1, 1, 2, 2 and ten of font 0,
// which unlike the first leave their attributes to the style.
const uint8_t StyleXF[4][20] = {
    {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20},
    {1, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20},
    {2, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20},
    {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20}};
const uint8_t StyleRecords[6][4] = {{0x10, 0x80, 0x04, 0xFF}, {0x11, 0x80, 0x07, 0xFF},
                                    {0x00, 0x80, 0x00, 0xFF}, {0x12, 0x80, 0x05, 0xFF},
                                    {0x13, 0x80, 0x03, 0xFF}, {0x14, 0x80, 0x06, 0xFF}};

// Kept for every range while the workbook is written: the font's index is
// held where the XF's goes until that is found.
struct TExportInfo {
  // Fifteen style XFs, 0 to 14, are written before the cell XFs, so 15 is the first cell XF, the
  // default one.
  int XFIndex = 15;
  int SSTIndex = 0;
  // Valid from the end of Fonts until FormatsAndXFs stores the range's XF index in the same field.
  int FontIndex() const { return XFIndex; }
};

// The numbers have fixed widths, 11 bytes together, and the name comes last, so no separators are
// needed to keep keys distinct.
std::string FontKey(const TRLXLSFont &f) {
  TBytes k;
  k.U8(f.Charset).U32(f.Color).U32(static_cast<uint32_t>(f.Size)).U8(f.Pitch).U8(f.Style);
  return k.b + f.Name;
}

bool Merged(const TRLXLSCellArea &a) { return a.LastCol > a.FirstCol || a.LastRow > a.FirstRow; }

// XF bytes 10 to 19: the borders' line styles and colours, the diagonal and
// the fill pattern. Border colours claim palette positions left, right, top,
// bottom, diagonal; the pattern colours are written as 0 (black).
void BorderBytes(TBytes &x, const TRLXLSRange &r, RLXLSFilter::TRLXLSPalette &palette) {
  // A border without a line style claims no palette position and is written with colour 0. The 8
  // added below skips the fixed colour indexes that precede the palette.
  auto style = [&](TRLXLSBorderEdge e) -> uint32_t { return r.Borders[e].LineStyle & 0x0F; };
  auto colour = [&](TRLXLSBorderEdge e) -> uint32_t {
    if (!style(e))
      return 0;
    return static_cast<uint32_t>(palette.ColorIndex(r.Borders[e].Color) + 8) & 0x7F;
  };
  // Looking up a colour can change the palette, so the lookups are made in separate initialisers,
  // whose order is fixed.
  uint32_t left = colour(bdLeft), right = colour(bdRight), top = colour(bdTop),
           bottom = colour(bdBottom);
  // The format has room for one diagonal style and colour, so the rising line's are used when both
  // diagonals are set. The two flag bits still say which of them are drawn.
  TRLXLSBorderEdge diagonal = style(bdDiagonalUp) ? bdDiagonalUp : bdDiagonalDown;
  // Four bits for each side: left 1, right 1, top 2 and bottom 0 give 0x0211.
  x.U16(style(bdLeft) | style(bdRight) << 4 | style(bdTop) << 8 | style(bdBottom) << 12);
  x.U16(left | right << 7 | (style(bdDiagonalDown) ? 0x4000 : 0) |
        (style(bdDiagonalUp) ? 0x8000 : 0));
  // Top colour from bit 0, bottom from 7, diagonal from 14, the diagonal's style from 21 and the
  // fill pattern from 26.
  x.U32(top | bottom << 7 | colour(diagonal) << 14 | style(diagonal) << 21 |
        static_cast<uint32_t>(r.FillPattern & 0x3F) << 26);
  x.U16(0);
}

// Writes one workbook and is then used up, since its tables only grow. The globals come first in
// the stream, so all fonts, formats, XFs and string numbers are settled before any cell is
// written; Info carries them over to the sheets. Sheet positions are known only later and are
// patched in at the end.
class TWorkbookWriter {
public:
  TWorkbookWriter(TRLXLSWorkbook &book, TStream &s) : book_(book), s_(s) {}
  void Write();

private:
  void Globals();
  void Fonts();
  void FormatsAndXFs();
  void SharedStrings();
  void Sheet(size_t sheetNo);
  void RowBlocks(size_t sheetNo, std::vector<uint32_t> &dbcells);
  // The export information of a sheet's range, by its place in the sheet.
  TExportInfo &Info(size_t sheetNo, size_t range) { return info_[firstInfo_[sheetNo] + range]; }

  TRLXLSWorkbook &book_;
  TStream &s_;
  RLXLSFilter::TRLXLSPalette palette_;
  // Every range's, sheet after sheet.
  std::vector<TExportInfo> info_;
  // Where each sheet's entries begin in info_: sheets with 3 and 5 ranges give 0 and 3.
  std::vector<size_t> firstInfo_;
  // The BOUNDSHEET records, patched with the sheets' positions once those
  // are written, and where they lie in the stream.
  TBytes boundsheets_;
  int64_t boundsheetsPos_ = 0;
  // For each sheet, the offset in boundsheets_ of the four bytes that hold its stream position.
  std::vector<size_t> bofOffset_;
  // How many ranges are texts, each a shared string.
  uint32_t sharedStrings_ = 0;
};

void TWorkbookWriter::Write() {
  size_t ranges = 0;
  for (auto &sheet : book_.Sheets) {
    // The used rows and columns count from 0, so 65535 and 255 are the last allowed. All sheets
    // are checked before the first byte is written.
    if (sheet->UsedLastRow > 65535)
      throw EInvalidOperation("The sheet \"" + sheet->Title() +
                              "\" needs more than 65536 rows, the most a sheet holds");
    if (sheet->UsedLastCol > 255)
      throw EInvalidOperation("The sheet \"" + sheet->Title() +
                              "\" needs more than 256 columns, the most a sheet holds");
    firstInfo_.push_back(ranges);
    ranges += sheet->Ranges.size();
  }
  info_.assign(ranges, TExportInfo());
  // Must run before the sheets: it fills in the XF and string indexes that the cells refer to and
  // builds the BOUNDSHEET records that Sheet patches.
  Globals();
  for (size_t i = 0; i < book_.Sheets.size(); ++i)
    Sheet(i);
  if (!book_.Sheets.empty()) {
    int64_t end = s_.Position();
    // The patched records have the same length as those already written and replace them in place.
    // The position then returns to the end of the stream.
    s_.SetPosition(boundsheetsPos_);
    s_.WriteBuffer(boundsheets_.b.data(), static_cast<int64_t>(boundsheets_.b.size()));
    s_.SetPosition(end);
  }
}

void TWorkbookWriter::Globals() {
  Record(s_, 0x0809, TBytes().U16(0x0600).U16(5).U16(5612).U16(1997).U32(0).U32(0x600));
  Record16(s_, 0x00E1, 1252);
  Record16(s_, 0x00C1, 0);
  Record(s_, 0x00E2, TBytes());
  TBytes access;
  access.Str16(book_.UserName);
  // The record has a fixed length, so a short user name is padded with zeros and a long one is
  // cut.
  access.b.resize(112, '\0');
  Record(s_, 0x005C, access);
  Record16(s_, 0x0042, 1252);
  Record16(s_, 0x0161, 0);
  Record(s_, 0x01C0, TBytes());
  TBytes tabs;
  for (size_t i = 0; i < book_.Sheets.size(); ++i)
    tabs.U16(static_cast<uint32_t>(i));
  Record(s_, 0x013D, tabs);
  Record16(s_, 0x009C, 14);
  for (uint16_t id : {0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC})
    Record16(s_, id, 0);
  TBytes window;
  for (uint32_t v : {360u, 30u, 7454u, 6240u, 0x38u, 0u, 0u, 1u, 600u})
    window.U16(v);
  Record(s_, 0x003D, window);
  Record16(s_, 0x0040, 0);
  Record16(s_, 0x008D, 0);
  Record16(s_, 0x0022, 0);
  Record16(s_, 0x000E, 1);
  Record16(s_, 0x01B7, 0);
  Record16(s_, 0x00DA, 0);
  // The order matters: Fonts leaves the font indexes that FormatsAndXFs picks up, and both may
  // claim palette positions, so the palette can be written only after them.
  Fonts();
  FormatsAndXFs();
  // Without this record the default colours apply, so it is needed only when a position was
  // replaced.
  if (palette_.Modified) {
    TBytes pal;
    pal.U16(56);
    for (uint32_t c : palette_.Colors)
      pal.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF).U8(0);
    Record(s_, 0x0092, pal);
  }
  for (auto &style : StyleRecords)
    RLXLSFilter::WriteRecord(s_, 0x0293, style, 4);
  Record16(s_, 0x0160, 0);
  boundsheetsPos_ = s_.Position();
  for (auto &sheet : book_.Sheets) {
    // The record about to be appended starts with a four-byte header, and the position is its
    // first field; for the first sheet the offset is therefore 4.
    bofOffset_.push_back(boundsheets_.b.size() + 4);
    TBytes b;
    const std::string &title = sheet->Title();
    // The leading zero holds the place of the sheet's position. The title's length takes one byte
    // here, not the two that Str16 writes.
    b.U32(0).U8(0).U8(0).U8(static_cast<uint32_t>(title.size())).U8(1).Chars(title);
    boundsheets_.Record(0x0085, b);
  }
  s_.WriteBuffer(boundsheets_.b.data(), static_cast<int64_t>(boundsheets_.b.size()));
  Record(s_, 0x008C, TBytes().U16(7).U16(7));
  SharedStrings();
  Record(s_, 0x000A, TBytes());
}

void TWorkbookWriter::Fonts() {
  const TRLXLSFont defaultFont;
  // BIFF has no font number 4, so the first four fonts are all the default and any other font
  // follows after the gap.
  std::vector<TRLXLSFont> fonts(4, defaultFont);
  std::unordered_map<std::string, int> index{{FontKey(defaultFont), 0}};
  // Ranges share their font objects: each object's index is looked up once.
  std::unordered_map<const TRLXLSFont *, int> known;
  const TRLXLSFont *last = nullptr;
  int lastIndex = 0;
  for (size_t s = 0; s < book_.Sheets.size(); ++s) {
    auto &ranges = book_.Sheets[s]->Ranges;
    for (size_t i = 0; i < ranges.size(); ++i) {
      // A range without a font gets the default one.
      const TRLXLSFont *f = ranges[i]->Font ? ranges[i]->Font.get() : &defaultFont;
      if (f != last) {
        auto [at, isNew] = known.emplace(f, 0);
        if (isNew) {
          // Different font objects with equal contents end up with one entry.
          auto [it, added] = index.emplace(FontKey(*f), static_cast<int>(fonts.size()));
          if (added)
            fonts.push_back(*f);
          // Skips the missing number 4: the first added font is at place 4 of the list and is
          // referred to as 5. The default font becomes 1, which is the same font as 0.
          at->second = it->second + 1;
        }
        last = f, lastIndex = at->second;
      }
      Info(s, i).XFIndex = lastIndex;
    }
  }
  for (const TRLXLSFont &f : fonts) {
    TBytes b;
    // The height is in twentieths of a point, so 10 points give 200.
    b.U16(static_cast<uint32_t>(f.Size * 20));
    // Of the style bits 2 is italic and 8 strikeout, both flags here. Bit 1, bold, becomes the
    // weight below, and bit 4 the underline byte.
    b.U16((f.Style & 2 ? 0x0002 : 0) | (f.Style & 8 ? 0x0008 : 0));
    b.U16(static_cast<uint32_t>(palette_.ColorIndex(f.Color) + 8));
    b.U16(f.Style & 1 ? 1000 : 100);
    b.U16(0).U8(f.Style & 4 ? 1 : 0).U8(f.Pitch & 3).U8(f.Charset).U8(0);
    b.U8(static_cast<uint32_t>(f.Name.size())).U8(1).Chars(f.Name);
    Record(s_, 0x0031, b);
  }
}

// FORMAT records, then the style XFs and the cell XFs; one walk over the
// ranges finds their formats, XFs and shared-string indexes.
void TWorkbookWriter::FormatsAndXFs() {
  std::vector<std::pair<int, std::string>> formats;
  std::unordered_map<std::string, int> formatIndex;
  // Putting these in the map first lets a range that uses one of these formats get its fixed
  // number instead of a new one.
  for (auto &f : FixedFormats) {
    formats.emplace_back(std::atoi(f[0]), f[1]);
    formatIndex.emplace(AnsiUpperCase(f[1]), std::atoi(f[0]));
  }
  int added = 0;
  // Ranges mostly repeat the format before them, which keeps its index.
  const std::string *lastFormat = nullptr;
  int lastFormatIndex = 0;
  std::vector<std::string> xfs;
  std::unordered_map<std::string, int> index;
  // The default cell XF takes the first place in the list and so gets index 15, the value
  // TExportInfo starts with.
  TBytes def;
  def.U16(0).U16(0).U16(1).U8(0x20).U8(0).U8(0).U8(0).Zeros(10);
  def.b[18] = static_cast<char>(0xC0), def.b[19] = 0x20;
  xfs.push_back(def.b);
  index.emplace(def.b, 0);
  // Neighbouring ranges mostly repeat the cell format of one a little before
  // them: the last few ranges that added or found an XF, and its index. Their
  // border colours are in the palette already.
  struct TRecent {
    const TRLXLSRange *Range = nullptr;
    int FontIndex = 0, FormatIndex = 0, XFIndex = 0;
  };
  std::array<TRecent, 4> recent;
  size_t nextRecent = 0;
  auto sameFormat = [](const TRLXLSRange &a, const TRLXLSRange &b) {
    // For merging only the yes or no counts, as the XF holds a flag and not the size of the area.
    if (a.HorzAlignment != b.HorzAlignment || a.VertAlignment != b.VertAlignment ||
        a.WrapText != b.WrapText || a.Rotation != b.Rotation || a.FillPattern != b.FillPattern ||
        Merged(a.CellArea) != Merged(b.CellArea))
      return false;
    for (size_t e = 0; e < a.Borders.size(); ++e)
      if (a.Borders[e].LineStyle != b.Borders[e].LineStyle ||
          a.Borders[e].Color != b.Borders[e].Color || a.Borders[e].Weight != b.Borders[e].Weight)
        return false;
    return true;
  };
  TBytes x;
  for (size_t s = 0; s < book_.Sheets.size(); ++s)
    for (size_t i = 0; i < book_.Sheets[s]->Ranges.size(); ++i) {
      const TRLXLSRange *r = book_.Sheets[s]->Ranges[i].get();
      TExportInfo &info = Info(s, i);
      const int fontIndex = info.FontIndex();
      int formatNo = 0;
      // The numbers follow the order in which SharedStrings walks the sheets and ranges, so both
      // walks must stay alike. Equal texts get separate numbers. This must also stay ahead of the
      // shortcut below, which skips the rest of the loop.
      if (r->ValueType == vtText)
        info.SSTIndex = static_cast<int>(sharedStrings_++);
      const std::string &format = r->Format;
      if (!format.empty()) {
        if (!lastFormat || *lastFormat != format) {
          // New formats are numbered from 50 upwards. The key is in upper case, so formats that
          // differ only in case share the number and the text of the first.
          auto [it, isNew] = formatIndex.emplace(AnsiUpperCase(format), 50 + added);
          if (isNew) {
            formats.emplace_back(50 + added, format);
            ++added;
          }
          lastFormat = &format, lastFormatIndex = it->second;
        }
        formatNo = lastFormatIndex;
      }
      // A match gives the XF index without building the bytes again. The kept pointers stay valid
      // because the ranges do not change while the workbook is written.
      auto seen = std::find_if(recent.begin(), recent.end(), [&](const TRecent &c) {
        return c.Range && c.FontIndex == fontIndex && c.FormatIndex == formatNo &&
               sameFormat(*c.Range, *r);
      });
      if (seen != recent.end()) {
        info.XFIndex = seen->XFIndex;
        continue;
      }
      x.b.clear();
      x.U16(static_cast<uint32_t>(fontIndex)).U16(static_cast<uint32_t>(formatNo));
      x.U16(1);
      // Bits 0 to 2 hold the horizontal alignment, bit 3 the wrapping, and the vertical alignment
      // starts at bit 4. Centred, wrapped and at the bottom is 2 + 8 + 32 = 0x2A.
      x.U8((r->HorzAlignment & 7) | (r->WrapText ? 8 : 0) | (r->VertAlignment << 4));
      x.U8(r->Rotation).U8(Merged(r->CellArea) ? 0x20 : 0).U8(0x7C);
      BorderBytes(x, *r, palette_);
      // The 20 bytes themselves are the key, so ranges that look alike share one XF.
      auto it = index.find(x.b);
      if (it == index.end()) {
        it = index.emplace(x.b, static_cast<int>(xfs.size())).first;
        xfs.push_back(x.b);
      }
      // The cell XFs are counted from after the 15 style XFs, so the number of styles written
      // below has to agree with this 15.
      info.XFIndex = it->second + 15;
      recent[nextRecent++ % recent.size()] = {r, fontIndex, formatNo, info.XFIndex};
    }
  for (auto &[no, text] : formats)
    Record(s_, 0x041E, TBytes().U16(static_cast<uint32_t>(no)).Str16(text));
  auto style = [&](int which) { RLXLSFilter::WriteRecord(s_, 0x00E0, StyleXF[which], 20); };
  style(0);
  style(1), style(1), style(2), style(2);
  for (int i = 0; i < 10; ++i)
    style(3);
  for (auto &x : xfs)
    RLXLSFilter::WriteRecord(s_, 0x00E0, x.data(), x.size());
}

void TWorkbookWriter::SharedStrings() {
  uint32_t count = sharedStrings_;
  // A workbook without texts has neither a string table nor its index.
  if (count == 0)
    return;
  // The SST record, then its CONTINUE records: each is gathered whole with
  // its header and written once its size is known.
  int64_t start = s_.Position();
  TBytes all;
  int64_t written = 0;
  // The data size of the open record, without its four header bytes.
  auto used = [&] { return all.b.size() - 4; };
  auto close = [&] {
    size_t n = used();
    // Fills in the length, which was written as 0 when the record was opened.
    all.b[2] = static_cast<char>(n & 0xFF);
    all.b[3] = static_cast<char>(n >> 8);
    s_.WriteBuffer(all.b.data(), static_cast<int64_t>(all.b.size()));
    written += static_cast<int64_t>(all.b.size());
    all.b.clear();
  };
  auto next = [&] {
    close();
    all.U16(0x003C).U16(0);
  };
  // The total and the number of distinct strings are the same, because equal texts are not pooled.
  all.U16(0x00FC).U16(0).U32(count).U32(count);
  // Per eighth string: where it starts in the stream and in its record.
  TBytes ext;
  ext.U16(8);
  uint32_t n = 0;
  for (auto &sheet : book_.Sheets)
    for (auto &r : sheet->Ranges) {
      if (r->ValueType != vtText)
        continue;
      // The three bytes before a string's characters may not be torn apart, and at least one
      // character of two bytes should follow them. With four bytes or fewer left the string starts
      // in a new record.
      if (MaxRecordData - used() <= 4)
        next();
      // Strings 0, 8, 16 and so on get an entry. It is taken after a possible record change, so it
      // points at where the string really starts; the 4 adds the record's header.
      if (n++ % 8 == 0)
        ext.U32(static_cast<uint32_t>(start + written + static_cast<int64_t>(all.b.size())))
            .U16(static_cast<uint32_t>(used() + 4))
            .U16(0);
      std::string_view v = r->Value;
      all.U16(static_cast<uint32_t>(v.size())).U8(1);
      size_t done = 0;
      while (done < v.size()) {
        // Counts whole characters, so an odd last byte stays free. A first string of 5000
        // characters finds 11 bytes used: (8224 - 11) / 2 = 4106 characters fit and 894 go into
        // the next record.
        size_t room = (MaxRecordData - used()) / 2;
        size_t take = std::min(room, v.size() - done);
        all.Chars(v.substr(done, take));
        done += take;
        if (done < v.size()) {
          next();
          // Characters continued in a new record need the flag byte again, to say that they still
          // take two bytes each.
          all.U8(1);
        }
      }
    }
  close();
  Record(s_, 0x00FF, ext);
}

void TWorkbookWriter::Sheet(size_t sheetNo) {
  TRLXLSWorksheet &sheet = *book_.Sheets[sheetNo];
  const TRLXLSPageSetup &ps = *book_.PageSetup;
  int64_t bof = s_.Position();
  Record(s_, 0x0809, TBytes().U16(0x0600).U16(0x0010).U16(5612).U16(1997).U32(0).U32(0));
  bool hasRows = sheet.UsedFirstRow >= 0 && sheet.UsedLastRow >= 0;
  // Rounds the number of rows up to whole blocks: rows 0 to 32 are 33 rows, and (32 + 32) / 32
  // gives 2.
  size_t blocks =
      hasRows ? (sheet.UsedLastRow - sheet.UsedFirstRow + RowsPerBlock) / RowsPerBlock : 0;
  // Built twice, first with zeros to take up the space and later with the DBCELL positions. The
  // number of entries depends on the blocks alone, so both have the same length.
  auto index = [&](const std::vector<uint32_t> &cells) {
    TBytes b;
    b.U32(0);
    b.U32(hasRows ? static_cast<uint32_t>(sheet.UsedFirstRow) : 0);
    b.U32(hasRows ? static_cast<uint32_t>(sheet.UsedLastRow + 1) : 0);
    b.U32(0);
    for (size_t i = 0; i < blocks; ++i)
      b.U32(i < cells.size() ? cells[i] : 0);
    return b;
  };
  int64_t indexPos = s_.Position();
  Record(s_, 0x020B, index({}));
  Record16(s_, 0x000D, 1);
  Record16(s_, 0x000C, 100);
  Record16(s_, 0x000F, 1);
  Record16(s_, 0x0011, 0);
  Record(s_, 0x0010, TBytes().F64(0.001));
  Record16(s_, 0x005F, 1);
  Record16(s_, 0x002A, ps.PrintHeadings ? 1 : 0);
  Record16(s_, 0x002B, ps.PrintGridLines ? 1 : 0);
  Record16(s_, 0x0082, 1);
  Record(s_, 0x0080, TBytes().Zeros(8));
  Record(s_, 0x0225, TBytes().U16(0).U16(255));
  Record16(s_, 0x0081, 0x04C1);
  // The format keeps the three parts in one string, marked &L, &C and &R. Empty parts are left
  // out, and if all are empty no record is written.
  auto headerText = [](const std::string &l, const std::string &c, const std::string &r) {
    std::string t;
    if (!l.empty())
      t += "&L" + l;
    if (!c.empty())
      t += "&C" + c;
    if (!r.empty())
      t += "&R" + r;
    return t;
  };
  std::string header = headerText(ps.LeftHeader, ps.CenterHeader, ps.RightHeader);
  if (!header.empty())
    Record(s_, 0x0014, TBytes().Str16(header));
  std::string footer = headerText(ps.LeftFooter, ps.CenterFooter, ps.RightFooter);
  if (!footer.empty())
    Record(s_, 0x0015, TBytes().Str16(footer));
  Record16(s_, 0x0083, ps.CenterHorizontally ? 1 : 0);
  Record16(s_, 0x0084, ps.CenterVertically ? 1 : 0);
  // The margins are kept in centimetres and written in inches, so 2.54 becomes 1.
  Record(s_, 0x0026, TBytes().F64(ps.LeftMargin / 2.54));
  Record(s_, 0x0027, TBytes().F64(ps.RightMargin / 2.54));
  Record(s_, 0x0028, TBytes().F64(ps.TopMargin / 2.54));
  Record(s_, 0x0029, TBytes().F64(ps.BottomMargin / 2.54));
  // The lowest bit stands for across first, then down, hence the reversed test. The 0x80 bit makes
  // the first page number count and is set when that is not 1.
  uint32_t flags = (ps.DownThenAcross ? 0 : 0x01) | (ps.Portrait ? 0x02 : 0) |
                   (ps.BlackAndWhite ? 0x08 : 0) | (ps.Draft ? 0x10 : 0) |
                   (ps.PrintNotes ? 0x20 : 0) | (ps.FirstPageNumber != 1 ? 0x80 : 0);
  TBytes setup;
  setup.U16(static_cast<uint32_t>(ps.PaperSize)).U16(static_cast<uint32_t>(ps.Zoom));
  setup.U16(static_cast<uint32_t>(ps.FirstPageNumber));
  setup.U16(ps.FitToPagesWide ? 1 : 0).U16(ps.FitToPagesTall ? 1 : 0).U16(flags).U16(0).U16(0);
  setup.F64(ps.HeaderMargin / 2.54)
      .F64(ps.FooterMargin / 2.54)
      .U16(static_cast<uint32_t>(ps.Copies));
  Record(s_, 0x00A1, setup);
  Record16(s_, 0x0055, 8);
  for (size_t i = 0; i < sheet.Cols.size(); ++i) {
    TRLXLSCol *col = sheet.FindCol(static_cast<int>(i), false);
    TBytes c;
    c.U16(static_cast<uint32_t>(i)).U16(static_cast<uint32_t>(i));
    // Widths are in 1/256 of a character, so a column without settings gets 2048, the 8 characters
    // of the default width above.
    c.U16(static_cast<uint32_t>(col ? col->Width : 2048)).U16(0).U16(0).U8(0);
    Record(s_, 0x007D, c);
  }
  TBytes dim;
  // A negative bound marks a sheet with nothing in it. Otherwise the last row and column are
  // written plus one, as the first ones past the used area.
  if (sheet.UsedFirstRow < 0 || sheet.UsedLastRow < 0 || sheet.UsedFirstCol < 0 ||
      sheet.UsedLastCol < 0)
    dim.Zeros(14);
  else
    dim.U32(static_cast<uint32_t>(sheet.UsedFirstRow))
        .U32(static_cast<uint32_t>(sheet.UsedLastRow + 1))
        .U16(static_cast<uint32_t>(sheet.UsedFirstCol))
        .U16(static_cast<uint32_t>(sheet.UsedLastCol + 1))
        .U16(0);
  Record(s_, 0x0200, dim);
  std::vector<uint32_t> dbcells;
  if (hasRows)
    RowBlocks(sheetNo, dbcells);
  TBytes w2;
  // The added bit marks the first sheet as the selected one.
  w2.U16(0x04B6 | (sheetNo == 0 ? 0x0200 : 0)).U16(0).U16(0).U32(64).Zeros(8);
  Record(s_, 0x023E, w2);
  Record(s_, 0x001D, TBytes().U8(3).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0));
  std::vector<const TRLXLSCellArea *> merged;
  for (auto &r : sheet.Ranges)
    if (Merged(r->CellArea))
      merged.push_back(&r->CellArea);
  // With 2000 merged areas the first record holds 1027 and the second 973.
  for (size_t at = 0; at < merged.size(); at += MergedAreasPerRecord) {
    size_t n = std::min(MergedAreasPerRecord, merged.size() - at);
    TBytes m;
    m.U16(static_cast<uint32_t>(n));
    for (size_t i = at; i < at + n; ++i)
      m.U16(merged[i]->FirstRow)
          .U16(merged[i]->LastRow)
          .U16(merged[i]->FirstCol)
          .U16(merged[i]->LastCol);
    Record(s_, 0x00E5, m);
  }
  Record(s_, 0x000A, TBytes());
  int64_t end = s_.Position();
  // Goes back over the empty index now that the row blocks have given their positions, then
  // returns so the next sheet follows the end of this one.
  s_.SetPosition(indexPos);
  Record(s_, 0x020B, index(dbcells));
  s_.SetPosition(end);
  auto b = static_cast<uint32_t>(bof);
  // Changed in memory only, low byte first; Write puts the records into the stream after the last
  // sheet.
  for (int k = 0; k < 4; ++k)
    boundsheets_.b[bofOffset_[sheetNo] + k] = static_cast<char>(b >> (8 * k));
}

void TWorkbookWriter::RowBlocks(size_t sheetNo, std::vector<uint32_t> &dbcells) {
  TRLXLSWorksheet &sheet = *book_.Sheets[sheetNo];
  const auto &ranges = sheet.Ranges;
  int first = sheet.UsedFirstRow, last = sheet.UsedLastRow;
  auto rows = static_cast<size_t>(last - first + 1);
  // The ranges of each row, rows one after another (row k's from at[k] to
  // at[k + 1]), sorted by first column, equal ones in range order.
  std::vector<uint32_t> at(rows + 1, 0);
  // Limits a range to the used rows, so the indexes computed from it stay inside the tables.
  auto rowsOf = [&](const TRLXLSRange &r) {
    return std::pair(std::max(first, r.CellArea.FirstRow), std::min(last, r.CellArea.LastRow));
  };
  // The counts are stored one place further on, so that summing them gives each row's start. Rows
  // with 2, 0 and 1 ranges give 0, 2, 0, 1 and then 0, 2, 2, 3.
  for (auto &r : ranges)
    for (auto [row, end] = rowsOf(*r); row <= end; ++row)
      ++at[static_cast<size_t>(row - first) + 1];
  for (size_t k = 0; k < rows; ++k)
    at[k + 1] += at[k];
  std::vector<uint32_t> byRow(at[rows]);
  {
    // A copy of the starts serves as the write position of each row, leaving the table itself
    // intact.
    std::vector<uint32_t> fill(at.begin(), at.end() - 1);
    for (size_t i = 0; i < ranges.size(); ++i)
      for (auto [row, end] = rowsOf(*ranges[i]); row <= end; ++row)
        byRow[fill[static_cast<size_t>(row - first)]++] = static_cast<uint32_t>(i);
  }
  auto byCol = [&](uint32_t a, uint32_t b) {
    return ranges[a]->CellArea.FirstCol < ranges[b]->CellArea.FirstCol;
  };
  for (size_t k = 0; k < rows; ++k) {
    auto from = byRow.begin() + at[k], to = byRow.begin() + at[k + 1];
    if (!std::is_sorted(from, to, byCol))
      std::stable_sort(from, to, byCol);
  }
  // Read once, so that all dates of the sheet are worked out with the same year.
  int currentYear = RLXLSFilter::ClockYear();
  // A block's ROW records, then its cell records, each gathered whole.
  TBytes rowRecords, cells;
  std::vector<size_t> sizes;
  for (int blockStart = first; blockStart <= last; blockStart += RowsPerBlock) {
    int blockEnd = std::min(last, blockStart + RowsPerBlock - 1);
    int64_t firstRowPos = s_.Position();
    rowRecords.b.clear();
    cells.b.clear();
    sizes.clear();
    for (int row = blockStart; row <= blockEnd; ++row) {
      auto k = static_cast<size_t>(row - first);
      const uint32_t *list = byRow.data() + at[k], *listEnd = byRow.data() + at[k + 1];
      bool empty = list == listEnd;
      TRLXLSRow *sheetRow = sheet.FindRow(row, false);
      TShortRecord rec;
      rec.U16(0x0208).U16(16);
      rec.U16(static_cast<uint32_t>(row));
      rec.U16(empty ? 0 : static_cast<uint32_t>(ranges[*list]->CellArea.FirstCol));
      // The list is sorted by first column, so its last range is taken as the one reaching
      // furthest right. That holds as long as the ranges of a row do not overlap.
      rec.U16(empty ? 0 : static_cast<uint32_t>(ranges[listEnd[-1]]->CellArea.LastCol + 1));
      // Row heights are in twentieths of a point, so 20 gives 400. Rows without settings get 255,
      // and just the others carry the flag for a height of their own.
      rec.U16(sheetRow ? static_cast<uint32_t>(sheetRow->Height * 20) : 255);
      rec.U16(0).U16(0).U32(sheetRow ? 0x40 : 0);
      rec.AppendTo(rowRecords);
      size_t before = cells.b.size();
      for (; list != listEnd; ++list) {
        const TRLXLSRange *r = ranges[*list].get();
        const TExportInfo &info = Info(sheetNo, *list);
        auto xf = static_cast<uint32_t>(info.XFIndex);
        int col = r->CellArea.FirstCol;
        // The value goes into the top left cell alone. The remaining cells of the area are written
        // as blanks with the same XF, so that borders and fill cover all of it.
        if (row == r->CellArea.FirstRow) {
          TShortRecord c;
          if (r->ValueType == vtText)
            c.U16(0x00FD).U16(10).U16(static_cast<uint32_t>(row));
          else
            c.U16(0x0203).U16(14).U16(static_cast<uint32_t>(row));
          c.U16(static_cast<uint32_t>(col)).U16(xf);
          if (r->ValueType == vtNumber)
            c.F64(RLXLSFilter::NumberValue(r->Value));
          else if (r->ValueType == vtDate)
            c.F64(RLXLSFilter::DateSerial(r->Value, currentYear));
          else
            c.U32(static_cast<uint32_t>(info.SSTIndex));
          c.AppendTo(cells);
          ++col;
        }
        // For columns 2 to 5 the first row has its value in 2 and 3 blanks after it, while the
        // rows below have 4 blanks.
        int n = r->CellArea.LastCol - col + 1;
        // Several blanks share one record, whose data is 6 bytes plus 2 for each cell: 12 for
        // three cells. A single blank has a record type of its own.
        if (n > 1) {
          cells.U16(0x00BE).U16(static_cast<uint32_t>(6 + 2 * n));
          cells.U16(static_cast<uint32_t>(row)).U16(static_cast<uint32_t>(col));
          for (int i = 0; i < n; ++i)
            cells.U16(xf);
          cells.U16(static_cast<uint32_t>(r->CellArea.LastCol));
        } else if (n == 1) {
          TShortRecord c;
          c.U16(0x0201).U16(6);
          c.U16(static_cast<uint32_t>(row)).U16(static_cast<uint32_t>(col)).U16(xf);
          c.AppendTo(cells);
        }
      }
      // A row without cells adds a 0, which the offsets below need.
      sizes.push_back(cells.b.size() - before);
    }
    s_.WriteBuffer(rowRecords.b.data(), static_cast<int64_t>(rowRecords.b.size()));
    s_.WriteBuffer(cells.b.data(), static_cast<int64_t>(cells.b.size()));
    int64_t dbPos = s_.Position();
    TBytes db;
    // The distance back to the block's first ROW record. Next comes the distance from the second
    // ROW record to the first cell, at 20 bytes a ROW record, and then the cell bytes of each row
    // but the last. Three rows with 30, 0 and 14 bytes give 40, 30, 0.
    db.U32(static_cast<uint32_t>(dbPos - firstRowPos));
    db.U16(static_cast<uint32_t>((sizes.size() - 1) * 20));
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
      db.U16(static_cast<uint32_t>(sizes[i]));
    Record(s_, 0x00D7, db);
    dbcells.push_back(static_cast<uint32_t>(dbPos));
  }
}

} // namespace

namespace RLXLSFilter {

void WriteRecord(TStream &stream, uint16_t id, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  size_t done = 0;
  // The body runs at least once, so a record without data still gets its header. Data of 10000
  // bytes becomes a record of 8224 and a CONTINUE record of 1776.
  do {
    size_t n = std::min(MaxRecordData, size - done);
    uint16_t head = done == 0 ? id : 0x003C;
    const uint8_t h[4] = {static_cast<uint8_t>(head), static_cast<uint8_t>(head >> 8),
                          static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    stream.WriteBuffer(h, 4);
    if (n)
      stream.WriteBuffer(p + done, static_cast<int64_t>(n));
    done += n;
  } while (done < size);
}

TRLXLSPalette::TRLXLSPalette() {
  for (int i = 0; i < 56; ++i)
    Colors[i] = FromRGB(DefaultPaletteRGB[i]);
}

int TRLXLSPalette::ColorIndex(uint32_t color) {
  // Noted even when the colour is in the palette already, because a position whose colour is in
  // use must not be given to another later.
  if (std::find(used_.begin(), used_.end(), color) == used_.end())
    used_.push_back(color);
  for (int i = 0; i < 56; ++i)
    if (Colors[i] == color)
      return i;
  // The first position whose colour is neither basic nor asked for so far is overwritten. Indexes
  // handed out before stay right, since their colours are in use.
  for (int i = 0; i < 56; ++i) {
    bool basic = false;
    for (uint32_t b : BasicRGB)
      basic = basic || Colors[i] == FromRGB(b);
    if (basic || std::find(used_.begin(), used_.end(), Colors[i]) != used_.end())
      continue;
    Colors[i] = color;
    Modified = true;
    return i;
  }
  // No free position: the nearest colour, so the text keeps about its colour.
  int best = 0;
  // The distance is the sum of the squared differences of the three channels; -1 means that
  // nothing has been compared yet. On a tie the lower position stays.
  long bestDistance = -1;
  for (int i = 0; i < 56; ++i) {
    long d = 0;
    for (int shift : {0, 8, 16}) {
      long diff = static_cast<long>((Colors[i] >> shift) & 0xFF) - ((color >> shift) & 0xFF);
      d += diff * diff;
    }
    if (bestDistance < 0 || d < bestDistance)
      best = i, bestDistance = d;
  }
  return best;
}

} // namespace RLXLSFilter

void TRLXLSWorkbook::WriteWorkbookStream(TStream &stream) {
  RLXLSFilter::TRLXLSBufferedStream buffered(stream);
  TWorkbookWriter(*this, buffered).Write();
  // The rest of the buffer has to reach the stream before the caller reads it back.
  buffered.Flush();
}

void TRLXLSWorkbook::SaveToFile(const std::string &fileName) {
  // The exclusive lock of the created file keeps the output cleaner away.
  TFileStream out(fileName, fmCreate);
  // Asked while the file is open, as the answer decides whether a failed save may remove the path;
  // something that is not a regular file is left in place.
  bool regular = out.IsRegularFile();
  try {
    std::unique_ptr<TFileStream> temp = RLUtils::CreateTempFile();
    std::string tempName = temp->FileName();
    try {
      WriteWorkbookStream(*temp);
      RLXLSFilter::WriteCompoundFile(out, *temp);
    } catch (...) {
      // The temporary file is closed and deleted on failure just as after success, so none is left
      // behind.
      temp.reset();
      ::unlink(tempName.c_str());
      throw;
    }
    temp.reset();
    ::unlink(tempName.c_str());
    // Closed inside the try block, so that an error at this point also removes the output.
    out.Close();
  } catch (...) {
    // Removed while the lock is still held, so nobody opens the broken file.
    if (regular)
      ::unlink(fileName.c_str());
    throw;
  }
}
