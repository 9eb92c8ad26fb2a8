// The spreadsheet writer: text objects of prepared pages are laid out into
// rectangular cell ranges of worksheets, and the workbook is written as BIFF8
// records in a compound file. The layout, the workbook records and the
// compound file live in source files of their own that share this header.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/system/Streams.h"
#include "writers/RLFilters.h"

class TRLGraphicSurface;

enum TRLXLSFilterOption { foFindValueCells = 0, foOneSheetOnly = 1 };
// A set of options, one bit per option.
using TRLXLSFilterOptions = uint32_t;
constexpr TRLXLSFilterOptions XLSOption(TRLXLSFilterOption o) { return 1u << o; }

enum TRLXLSValueType : uint8_t { vtNumber = 0, vtText = 1, vtDate = 2 };

// The printing settings written into every worksheet.
class TRLXLSPageSetup : public TPersistent {
  VLX_CLASS(TRLXLSPageSetup, TPersistent)
public:
  int Copies = 1;
  int Zoom = 100;
  bool CenterHorizontally = false, CenterVertically = false;
  bool BlackAndWhite = false, Draft = false, PrintNotes = false, PrintGridLines = false;
  double LeftMargin = 2.0, TopMargin = 2.5, RightMargin = 2.0, BottomMargin = 2.5;
  int FirstPageNumber = 1;
  bool FitToPagesTall = true, FitToPagesWide = true;
  std::string LeftFooter, LeftHeader, CenterFooter, CenterHeader, RightFooter, RightHeader;
  double HeaderMargin = 0, FooterMargin = 0;
  // Kept at their first values: A4, portrait, down then across, no headings.
  int PaperSize = 9;
  bool Portrait = true;
  bool DownThenAcross = true;
  bool PrintHeadings = false;

  void Assign(const TPersistent &source) override;
};

// A range's font as the workbook compares and writes it.
struct TRLXLSFont {
  std::string Name = "Arial";
  int Size = 10;      // points
  uint8_t Style = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
  uint32_t Color = 0; // RGB as 0x00BBGGRR
  uint8_t Charset = 0;
  uint8_t Pitch = 0; // 0 default, 1 fixed, 2 variable
  bool operator==(const TRLXLSFont &) const = default;
};

struct TRLXLSBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TRLXLSCellArea {
  int FirstCol = 0, FirstRow = 0, LastCol = 0, LastRow = 0;
};

// One edge of a range's cells: colour (0x00BBGGRR, as fonts keep theirs),
// line style (0 none, 1 to 13 as the format numbers them) and weight.
struct TRLXLSBorder {
  uint32_t Color = 0;
  uint8_t LineStyle = 0;
  uint8_t Weight = 0;
};
enum TRLXLSBorderEdge { bdDiagonalDown, bdDiagonalUp, bdBottom, bdLeft, bdRight, bdTop };

// A value kept apart and made only once it is set, so that it takes a
// pointer's room until then; copies copy the value.
template <class T> class TRLXLSSetLater {
public:
  TRLXLSSetLater() = default;
  TRLXLSSetLater(const TRLXLSSetLater &other) { *this = other; }
  TRLXLSSetLater &operator=(const TRLXLSSetLater &other) {
    if (this != &other)
      value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  // None until set.
  const T *get() const { return value_.get(); }
  T &set() {
    if (!value_)
      value_ = std::make_unique<T>();
    return *value_;
  }
  void reset() { value_.reset(); }

private:
  std::unique_ptr<T> value_;
};

// The six edges in the order of TRLXLSBorderEdge. Laid-out ranges have none,
// so the edges take room only once one is set.
class TRLXLSBorders {
public:
  static constexpr size_t size() { return 6; }
  const TRLXLSBorder &operator[](size_t edge) const {
    static const TRLXLSBorder none;
    return edges_.get() ? (*edges_.get())[edge] : none;
  }
  TRLXLSBorder &operator[](size_t edge) { return edges_.set()[edge]; }

private:
  TRLXLSSetLater<std::array<TRLXLSBorder, 6>> edges_;
};

class TRLXLSWorksheet;

// A text that is mostly empty, taking room only when it is not.
class TRLXLSOptionalText {
public:
  TRLXLSOptionalText &operator=(const std::string &text) {
    if (text.empty())
      text_.reset();
    else
      text_.set() = text;
    return *this;
  }
  TRLXLSOptionalText &operator=(const char *text) { return *this = std::string(text); }
  const std::string &str() const {
    static const std::string empty;
    return text_.get() ? *text_.get() : empty;
  }
  operator const std::string &() const { return str(); }
  bool empty() const { return text_.get() == nullptr; }

private:
  TRLXLSSetLater<std::string> text_;
};

// One text placed on a rectangle of cells. Every text of a workbook is one
// until the workbook is written, so its members are ordered to leave no gaps.
class TRLXLSRange {
public:
  TRLXLSWorksheet *Worksheet = nullptr;
  TRLXLSCellArea CellArea;
  std::shared_ptr<const TRLXLSFont> Font;
  std::string Value;
  TRLXLSOptionalText Format;
  // Laid-out ranges keep these as they start: no borders, no fill.
  TRLXLSBorders Borders;
  uint32_t PatternColor = 0, PatternBackColor = 0;
  uint8_t FillPattern = 0;
  uint8_t HorzAlignment = 0, VertAlignment = 2;
  bool WrapText = false;
  uint8_t Rotation = 0;
  TRLXLSValueType ValueType = vtText;

  // Stores a text and, when the workbook finds value cells, recognises
  // numbers and dates in it.
  void SetValueText(const std::string &text, bool findValueCells);
};

struct TRLXLSRow {
  int Index = 0, Top = 0, Height = 255;
};
struct TRLXLSCol {
  int Index = 0, Width = 2048, Left = 0;
};

class TRLXLSWorkbook;

class TRLXLSWorksheet {
public:
  explicit TRLXLSWorksheet(TRLXLSWorkbook *workbook) : Workbook(workbook) {}
  TRLXLSWorkbook *Workbook;
  std::vector<std::unique_ptr<TRLXLSRange>> Ranges;
  std::vector<TRLXLSCol> Cols;
  std::vector<TRLXLSRow> Rows;
  int UsedFirstCol = -1, UsedFirstRow = -1, UsedLastCol = -1, UsedLastRow = -1;

  // The sheet name, at most 31 characters, trimmed; a new name is seen by
  // the workbook when it names further sheets.
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title);
  int SheetIndex() const;
  TRLXLSCol *FindCol(int index, bool create);
  TRLXLSRow *FindRow(int index, bool create);
  void AddRange(std::unique_ptr<TRLXLSRange> range);

private:
  void WidenCols(int first, int last);
  void WidenRows(int first, int last);
  friend class TRLXLSWorkbook;
  std::string title_;
  // The places of the columns and rows that do not stand at their index.
  std::unordered_map<int, size_t> colAt_, rowAt_;
};

class TRLXLSWorkbook {
public:
  TRLXLSWorkbook();
  std::string UserName = "Vellix Report Tool";
  std::vector<std::unique_ptr<TRLXLSWorksheet>> Sheets;
  std::unique_ptr<TRLXLSPageSetup> PageSetup;
  bool FindValueCells = false;

  void Clear() {
    Sheets.clear();
    titles_.clear();
  }
  TRLXLSWorksheet *AddSheet();
  std::string NewSheetName() const;
  int SheetCount() const { return static_cast<int>(Sheets.size()); }

  // Writes the compound file with its workbook stream; an existing file is
  // replaced. What was created is removed again when writing fails.
  void SaveToFile(const std::string &fileName);
  // Writes the workbook stream alone.
  void WriteWorkbookStream(TStream &stream);

private:
  friend class TRLXLSWorksheet;
  // The sheet titles in upper case, for names compared without case, with
  // how many sheets bear each.
  std::unordered_map<std::string, int> titles_;
};

// A candidate cell boundary and how many text edges fell on it.
struct TRLXLSTab {
  int Position = 0, Count = 1;
  uint8_t Kind = 0;
  int OtherEdge = 0;
  std::string Text;
};
// Kept sorted by position, one tab per position.
using TRLXLSTabs = std::vector<TRLXLSTab>;
struct TRLXLSTabColumn {
  int StartPos = 0, EndPos = 0, Size = 0;
};
using TRLXLSTabColumns = std::vector<TRLXLSTabColumn>;

// The spreadsheet writer behind the extension ".xls". The workbook is kept
// until the end of the document and then written whole; a failed run leaves
// no file.
class TRLXLSFilter : public TRLCustomSaveFilter {
  VLX_CLASS(TRLXLSFilter, TRLCustomSaveFilter)
public:
  explicit TRLXLSFilter(TComponent *owner);
  ~TRLXLSFilter() override;

  TRLXLSFilterOptions Options = 0;
  TRLXLSPageSetup *PageSetup() const { return workbook_->PageSetup.get(); }
  // Copies every setting of the given page setup.
  void SetPageSetup(const TRLXLSPageSetup *value);
  TRLXLSWorkbook &Workbook() { return *workbook_; }

  void InternalBeginDoc() override;
  void InternalEndDoc() override;
  void InternalNewPage() override {}
  void InternalDrawPage(TRLGraphicSurface *page) override;
  // Only text objects reach the sheets.
  uint32_t ObjectKindsRead() const override;

private:
  void AddText(const class TRLTextObject &text, TRLXLSWorksheet &sheet,
               const TRLXLSTabColumns &rowSpans);
  // Source: the range's text as it came from the page.
  void ResolveOverlaps(TRLXLSWorksheet &sheet, std::unique_ptr<TRLXLSRange> range,
                       const std::string &source);

  std::unique_ptr<TRLXLSWorkbook> workbook_;
  TRLXLSTabs columnTabs_, rowTabs_;
  TRLXLSTabColumns colSpans_, rowSpans_;
  bool isFirstPage_ = true;
  int rowOffset_ = 0;
  bool failed_ = false;
  // The ranges of the current sheet that cover each row, newest first: each
  // row's newest entry and each entry's next older one (place + 1, 0: none).
  struct TRowEntry {
    uint32_t Range, Next;
  };
  std::vector<uint32_t> rowHead_;
  std::vector<TRowEntry> rowEntries_;
  // The ranges a new range may collide with, kept for its room.
  std::vector<uint32_t> candidates_;
  // The cells found for the texts before: texts of a row share their top and
  // bottom, texts of a column their edges. Valid while the spans they were
  // found among stay.
  struct TColumnsFound {
    int Left, Right;
    uint8_t Alignment;
    bool AutoSize;
    int FirstCol, LastCol;
  };
  std::array<TColumnsFound, 4> columnsFound_{};
  size_t columnsFoundCount_ = 0, nextColumnsFound_ = 0;
  struct TRowsFound {
    bool Valid = false;
    int Top = 0, Bottom = 0, FirstRow = 0, LastRow = 0;
  } rowsFound_;
  // The texts as they came from the page of the current sheet's ranges, which
  // joining two texts starts from; empty where it is the range's value. A
  // finished sheet's ranges can no longer be joined.
  std::vector<std::string> sources_;
  std::unordered_map<std::string, std::shared_ptr<const TRLXLSFont>> fonts_;
  // The page font of the text before and its range font: texts mostly repeat it.
  struct TLastFont {
    std::string Name;
    int32_t PixelsPerInch = 0, Size = 0;
    uint32_t Color = 0;
    uint8_t Charset = 0, Pitch = 0, Style = 0;
    std::shared_ptr<const TRLXLSFont> Font;
    // The page (its number in the document, from 1) and face index that named
    // it: the same index on the same page need not be looked up, on another
    // page it may name another face.
    uint64_t Page = 0;
    int32_t NameIndex = -1;
  } lastFont_;
  uint64_t pagesDrawn_ = 0;
};

namespace RLXLSFilter {

// The value names of the options.
const TEnumInfo &OptionsInfo();

void AddTab(TRLXLSTabs &tabs, int position, int otherEdge, const std::string &text, uint8_t kind);
// Left tabs of left-aligned texts that precede a right-aligned text's tab
// gain a tab at their text's right edge.
void AdjustColumnTabs(TRLXLSTabs &tabs);
TRLXLSTabColumns BuildTabColumns(std::span<const TRLXLSTab> tabs, int threshold);
// The cell area of a box (left and right in column units, top and bottom in
// pixels); a box that finds no span takes column or row 0.
TRLXLSCellArea FindCellArea(const TRLXLSBox &r, uint8_t alignment, bool autoSize,
                            const TRLXLSTabColumns &rowSpans, const TRLXLSTabColumns &colSpans);
// Splits the columns two ranges cover together; the left half goes to the
// range that starts further left.
void SetHalf(TRLXLSCellArea &first, TRLXLSCellArea &second);

// Gathers small writes to another stream into large ones. The gathered bytes
// are the stream's window, so small writes are a copy; seeking within them
// patches them in place, seeking elsewhere writes them first, so back-patches
// land where they belong.
class TRLXLSBufferedStream : public TStream {
public:
  explicit TRLXLSBufferedStream(TStream &target);
  ~TRLXLSBufferedStream() override;
  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Writes what was gathered.
  void Flush();

private:
  TStream &target_;
  std::unique_ptr<uint8_t[]> buffer_;
  // The target's position, where the window's first byte belongs.
  int64_t base_ = 0;
};

// Writes one record; data longer than 8224 bytes continues in CONTINUE records.
void WriteRecord(TStream &stream, uint16_t id, const void *data, size_t size);

// Copies the workbook stream held in Source (its whole length) into a
// compound file written to Out: header, stream sectors, FAT, DIFAT when the
// FAT outgrows the header, and the directory.
void WriteCompoundFile(TStream &out, TStream &source);

// The palette position (0 to 55) of an RGB colour; a colour not in the
// palette claims the first free position, else the nearest colour's.
class TRLXLSPalette {
public:
  TRLXLSPalette();
  int ColorIndex(uint32_t color);
  bool Modified = false;
  uint32_t Colors[56];

private:
  std::vector<uint32_t> used_;
};

// The text without the control characters and spaces at its ends.
std::string_view TrimmedView(std::string_view s);

// The year two-digit years are placed around: the clock's, unless a test
// fixed it in YearOverride (0: the clock).
extern int YearOverride;
int ClockYear();

// Column units of a page pixel count: x / 96 * 1440 * 2.54, halves to even.
int PixelsToColumnUnits(double x);

// Number and date recognition; the decimal separator and the current year
// are given so tests can fix them. The output is set only for a number or date.
bool TryParseNumber(const std::string &text, char decimalSeparator, std::string &canonical);
bool TryParseDate(const std::string &text, int currentYear, std::string &normalised);
// The serial day (since 30 December 1899) of a normalised date text.
double DateSerial(const std::string &normalised, int currentYear);
// The value of a canonical number text.
double NumberValue(const std::string &canonical);

} // namespace RLXLSFilter
