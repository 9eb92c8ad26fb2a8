// Laying pages out into cells: the edges of the texts become column and row
// tabs, the spans between them columns and rows, and each text a range of
// cells, with overlapping ranges joined or split.
#include "writers/RLXLSFilter.h"

#include <algorithm>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Strings.h"

namespace {

using namespace RLMetaFile;

constexpr int ColumnThreshold = 381; // ten stretched pixels in column units

// Horizontal positions are stretched before they become column units.
TRLXLSBox StretchBoundsRect(const TRLMetaRect &r) {
  // Truncation works toward zero, so a box starting left of zero can come out too narrow, which
  // the width test below makes up for. With Left -4 and Right 1 the edges become -4 and 1, five
  // apart, while the width is int(5 * 1.2) = 6, so Right moves to 2.
  TRLXLSBox out;
  int w = static_cast<int>((r.Right - r.Left) * 1.2);
  int h = static_cast<int>((r.Bottom - r.Top) * 1.0);
  out.Left = static_cast<int>(r.Left * 1.2);
  out.Right = static_cast<int>(r.Right * 1.2);
  if (out.Right - out.Left < w)
    out.Right = out.Left + w;
  out.Top = r.Top;
  out.Bottom = r.Bottom;
  if (out.Bottom - out.Top < h)
    out.Bottom = out.Top + h;
  return out;
}

bool AutoSize(const TRLTextObject &t) { return (t.TextFlags & MetaTextFlagAutoSize) != 0; }

// The span whose edge is nearest the position among spans [from, end); the
// edges rise with the index, the earlier span wins a tie.
int Nearest(const TRLXLSTabColumns &spans, size_t from, int pos, bool endEdge) {
  auto edge = [&](size_t i) { return endEdge ? spans[i].EndPos : spans[i].StartPos; };
  // A binary search finds the first edge at or after the position; the edge just before it is the
  // other candidate. The list must not be empty, because spans.size() - 1 would wrap around, and
  // FindCellArea checks that before it calls.
  size_t lo = from, hi = spans.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (edge(mid) < pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  size_t best = lo < spans.size() ? lo : spans.size() - 1;
  // With edges 0, 400 and 900 the position 600 stops at 900, but 400 is only 200 away against 300,
  // so the span before it is returned. At 650 both are 250 away and the earlier one is kept.
  if (lo > from && (lo == spans.size() || pos - edge(lo - 1) <= edge(lo) - pos))
    best = lo - 1;
  return static_cast<int>(best);
}

// Both ends of an area belong to it, so columns 0 to 2 and 2 to 4 collide while 0 to 2 and 3 to 4
// do not. Sharing columns is not enough: the rows must overlap too.
bool Collide(const TRLXLSCellArea &a, const TRLXLSCellArea &b) {
  return a.FirstCol <= b.LastCol && b.FirstCol <= a.LastCol && a.FirstRow <= b.LastRow &&
         b.FirstRow <= a.LastRow;
}

// Two caches stand before a new font object. The record of the previous call spares the conversion
// when no field has changed, and the keyed cache makes equal converted fonts share one object,
// which keeps the pointer lookup in the workbook writer's font table short.
std::shared_ptr<const TRLXLSFont>
RangeFont(const TRLMetaFont &meta, uint64_t page,
          std::unordered_map<std::string, std::shared_ptr<const TRLXLSFont>> &cache, auto &last) {
  // A name index means something within its own page only, so it is compared only when the page
  // number is the same. A page number of 0 never matches.
  const bool sameFace = page && last.Page == page && last.NameIndex == meta.NameIndex();
  std::string name;
  if (!sameFace)
    name = meta.Name();
  // Packed as 0x00BBGGRR: red 255, green 128 and blue 0 give 0x0080FF.
  uint32_t color = meta.Color.Red | meta.Color.Green << 8 | meta.Color.Blue << 16;
  // Stored before the early return, so that a match by name on a new page lets the next text of
  // that page be matched by index.
  last.Page = page;
  last.NameIndex = meta.NameIndex();
  if (last.Font && (sameFace || last.Name == name) && last.PixelsPerInch == meta.PixelsPerInch &&
      last.Size == meta.Size && last.Color == color && last.Charset == meta.Charset &&
      last.Pitch == meta.Pitch && last.Style == meta.Style)
    return last.Font;
  // The name was not fetched on this path, but the key and the new record below both need it.
  if (sameFace)
    name = last.Name;
  TFont font;
  font.SetPixelsPerInch(96);
  RLMetaVCL::MetaFontToFont(meta, font, 1);
  TRLXLSFont f;
  f.Name = font.Name();
  f.Size = font.Size();
  f.Style = font.Style();
  f.Color = static_cast<uint32_t>(font.Color()) & 0xFFFFFF;
  f.Charset = font.Charset();
  f.Pitch = font.Pitch() == fpFixed ? 1 : font.Pitch() == fpVariable ? 2 : 0;
  // The zero bytes keep neighbouring numbers apart: without them size 1 with style 23 and size 12
  // with style 3 would give the same key.
  std::string key = f.Name + '\0' + std::to_string(f.Size) + '\0' + std::to_string(f.Style) + '\0' +
                    std::to_string(f.Color) + '\0' + std::to_string(f.Charset) + '\0' +
                    std::to_string(f.Pitch);
  auto &slot = cache[key];
  if (!slot)
    slot = std::make_shared<const TRLXLSFont>(f);
  last = {std::move(name), meta.PixelsPerInch, meta.Size, color, meta.Charset,
          meta.Pitch,      meta.Style,         slot,      page,  meta.NameIndex()};
  return slot;
}

} // namespace

namespace RLXLSFilter {

// Keeps the tabs sorted by position with no position twice, which BuildTabColumns and Nearest
// depend on. A repeated position only raises Count: the other edge, text and kind stay those of
// the text that came first.
void AddTab(TRLXLSTabs &tabs, int position, int otherEdge, const std::string &text, uint8_t kind) {
  // Texts come top to bottom, so a row tab mostly falls on the last or after it.
  auto it = !tabs.empty() && tabs.back().Position < position ? tabs.end()
            : !tabs.empty() && tabs.back().Position == position
                ? tabs.end() - 1
                : std::lower_bound(tabs.begin(), tabs.end(), position,
                                   [](const TRLXLSTab &t, int p) { return t.Position < p; });
  if (it != tabs.end() && it->Position == position) {
    ++it->Count;
    return;
  }
  TRLXLSTab tab;
  tab.Position = position;
  tab.OtherEdge = otherEdge;
  tab.Text = text;
  tab.Kind = kind;
  tabs.insert(it, std::move(tab));
}

// Where a left-aligned text's tab is directly followed by one of a right-aligned text, the first
// text's other edge becomes a tab as well. This matters for auto-sized left-aligned texts, whose
// right edge gave no tab; for an edge already in the list only its count rises.
void AdjustColumnTabs(TRLXLSTabs &tabs) {
  if (tabs.size() < 2)
    return;
  // Walking backwards means that a tab inserted after i shifts only tabs already visited. The size
  // test above also keeps the subtraction from wrapping on an empty list.
  for (size_t i = tabs.size() - 1; i-- > 0;) {
    if (tabs[i].Kind == MetaTextAlignmentLeft && tabs[i + 1].Kind == MetaTextAlignmentRight)
      AddTab(tabs, tabs[i].OtherEdge, 0, "", 0);
  }
}

// The spans follow each other without gaps, and a tab too near the current start is skipped. With
// threshold 381 the tabs 0, 300, 500 and 700 give the one span 0 to 500: 300 is too near 0, and
// 700 too near 500, so the tail after 500 belongs to no span. Threshold 0 makes a span between
// each pair of neighbouring tabs.
TRLXLSTabColumns BuildTabColumns(std::span<const TRLXLSTab> tabs, int threshold) {
  TRLXLSTabColumns spans;
  if (tabs.size() < 2)
    return spans;
  int start = tabs[0].Position;
  for (size_t i = 1; i < tabs.size(); ++i) {
    int pos = tabs[i].Position;
    if (pos - start >= threshold) {
      spans.push_back({start, pos, pos - start});
      start = pos;
    }
  }
  return spans;
}

// An empty span list leaves that axis of the area at its defaults. AddText uses this to look up
// columns and rows in separate calls and takes just the half it asked for.
TRLXLSCellArea FindCellArea(const TRLXLSBox &r, uint8_t alignment, bool autoSize,
                            const TRLXLSTabColumns &rowSpans, const TRLXLSTabColumns &colSpans) {
  // An auto-sized text is placed by its anchored edge alone, the right one if right-aligned and
  // the left one if left-aligned, and then takes a single column. These are the same edges that
  // InternalDrawPage turned into column tabs.
  bool findLeft = !(alignment == MetaTextAlignmentRight && autoSize);
  bool findRight = !(autoSize && alignment != MetaTextAlignmentRight &&
                     alignment != MetaTextAlignmentCenter && alignment != MetaTextAlignmentJustify);
  TRLXLSCellArea a;
  if (!colSpans.empty()) {
    if (findLeft)
      a.FirstCol = Nearest(colSpans, 0, r.Left, false);
    // The search starts at the first column found, so the area cannot end before it begins.
    if (findRight)
      a.LastCol = Nearest(colSpans, findLeft ? a.FirstCol : 0, r.Right, true);
    if (!findLeft)
      a.FirstCol = a.LastCol;
    if (!findRight)
      a.LastCol = a.FirstCol;
  }
  if (!rowSpans.empty()) {
    a.FirstRow = Nearest(rowSpans, 0, r.Top, false);
    a.LastRow = Nearest(rowSpans, a.FirstRow, r.Bottom, true);
  }
  return a;
}

// Splits the joint columns of two areas between them, the first argument getting the left part.
// Columns 0 to 3 and 2 to 5 join to 0 to 5 and become 0 to 1 and 2 to 5. A joint area of one
// column cannot be split and throws, so ResolveOverlaps joins two single-column texts before it
// comes here.
void SetHalf(TRLXLSCellArea &first, TRLXLSCellArea &second) {
  int lo = std::min(first.FirstCol, second.FirstCol);
  int hi = std::max(first.LastCol, second.LastCol);
  first.FirstCol = lo;
  first.LastCol = std::max(lo, (lo + hi) / 2 - 1);
  second.FirstCol = first.LastCol + 1;
  second.LastCol = hi;
  if (second.FirstCol > second.LastCol)
    throw EInvalidOperation("SetHalf: A2.X0 > A2.X1");
}

} // namespace RLXLSFilter

using namespace RLXLSFilter;

uint32_t TRLXLSFilter::ObjectKindsRead() const {
  return RLMetaFile::ObjectKindBit(TRLTextObject::KindCode);
}

void TRLXLSFilter::InternalDrawPage(TRLGraphicSurface *page) {
  // After an exception the layout state may be half updated, so later pages are passed over.
  if (!page || failed_)
    return;
  try {
    bool newSheet = isFirstPage_ || !(Options & XLSOption(foOneSheetOnly));
    isFirstPage_ = false;
    TRLXLSWorksheet *sheet;
    if (newSheet) {
      sheet = workbook_->AddSheet();
      // Everything here describes positions or range numbers of one sheet and would point into the
      // wrong one if kept.
      sources_.clear();
      columnTabs_.clear();
      rowTabs_.clear();
      colSpans_.clear();
      rowSpans_.clear();
      rowHead_.clear();
      rowEntries_.clear();
    } else {
      sheet = workbook_->Sheets.front().get();
    }
    std::vector<const TRLTextObject *> texts;
    for (int i = 0; i < page->ObjectCount(); ++i)
      if (auto *t = RLMetaFile::ObjectAs<TRLTextObject>(page->Objects(i)))
        texts.push_back(t);
    // A new sheet holds at most a range per text.
    if (newSheet)
      sheet->Ranges.reserve(texts.size());
    if (!texts.empty()) {
      int top = texts[0]->BoundsRect.Top;
      for (auto *t : texts)
        top = std::min(top, t->BoundsRect.Top);
      // Makes the page's topmost text start where the previous page ended. With an offset of 1000
      // and a top of 40 the offset becomes 960, so that text lands on 1000; a lowest bottom of 700
      // then moves the offset to 1660 for the next page.
      rowOffset_ -= top;
    }
    // Stable, so equal positions keep page order and the same pages give the same cells.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const TRLTextObject *a, const TRLTextObject *b) {
                       if (a->BoundsRect.Top != b->BoundsRect.Top)
                         return a->BoundsRect.Top < b->BoundsRect.Top;
                       return a->BoundsRect.Left < b->BoundsRect.Left;
                     });
    size_t oldRowTabs = rowTabs_.size();
    int lastRowTab = rowTabs_.empty() ? 0 : rowTabs_.back().Position;
    int maxRight = 0, maxBottom = 0;
    for (auto *t : texts) {
      TRLXLSBox r = StretchBoundsRect(t->BoundsRect);
      // Column tabs come from the sheet's first page alone, and texts of later pages on that sheet
      // are fitted into those columns. Row tabs are gathered from each page.
      if (newSheet) {
        int left = PixelsToColumnUnits(r.Left), right = PixelsToColumnUnits(r.Right);
        bool leftTab = true, rightTab = true;
        if (AutoSize(*t)) {
          if (t->Alignment == MetaTextAlignmentRight)
            leftTab = false;
          else if (t->Alignment != MetaTextAlignmentCenter &&
                   t->Alignment != MetaTextAlignmentJustify)
            rightTab = false;
        }
        if (leftTab)
          AddTab(columnTabs_, left, right, t->Text, t->Alignment);
        if (rightTab)
          AddTab(columnTabs_, right, left, t->Text, t->Alignment);
      }
      AddTab(rowTabs_, rowOffset_ + r.Top, rowOffset_ + r.Bottom, t->Text, t->Alignment);
      maxRight = std::max(maxRight, PixelsToColumnUnits(r.Right));
      maxBottom = std::max(maxBottom, r.Bottom);
    }
    if (newSheet) {
      AdjustColumnTabs(columnTabs_);
      // Closes the last column. A lone auto-sized left-aligned text gives just one tab, and
      // without a second there would be no span to put it in.
      if (maxRight != 0)
        AddTab(columnTabs_, maxRight, 0, "", 0);
    }
    // Texts give row tabs at their tops only, so the lowest bottom of the page has to close the
    // last row.
    if (maxBottom != 0)
      AddTab(rowTabs_, rowOffset_ + maxBottom, 0, "", 0);
    size_t firstNewSpan = 0;
    if (newSheet) {
      colSpans_ = BuildTabColumns(columnTabs_, ColumnThreshold);
      // The remembered column lookups belong to the previous spans.
      columnsFoundCount_ = 0;
      for (size_t i = 0; i < colSpans_.size(); ++i)
        sheet->FindCol(static_cast<int>(i), true)->Width = colSpans_[i].Size;
      rowSpans_ = BuildTabColumns(rowTabs_, 0);
    } else if (oldRowTabs > 0 &&
               (rowTabs_.size() == oldRowTabs || rowTabs_[oldRowTabs - 1].Position == lastRowTab)) {
      // Earlier tabs stay where they were, so only the spans after them are new.
      firstNewSpan = rowSpans_.size();
      // The last old tab is included because the first new span starts there. With old tabs 0, 20
      // and 40 and a new one at 60, the part 40, 60 yields the span 40 to 60.
      for (auto &span : BuildTabColumns(std::span(rowTabs_).subspan(oldRowTabs - 1), 0))
        rowSpans_.push_back(span);
    } else {
      rowSpans_ = BuildTabColumns(rowTabs_, 0);
    }
    if (newSheet)
      sheet->Rows.reserve(rowSpans_.size());
    for (size_t i = firstNewSpan; i < rowSpans_.size(); ++i)
      sheet->FindRow(static_cast<int>(i), true)->Height = rowSpans_[i].Size;
    // The row spans have changed, and the page's face names are its own.
    rowsFound_.Valid = false;
    // Raised before the texts are added, because RangeFont uses this number to tell whether two
    // name indexes come from the same page.
    ++pagesDrawn_;
    for (auto *t : texts)
      AddText(*t, *sheet, rowSpans_);
    rowOffset_ += maxBottom;
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TRLXLSFilter::AddText(const TRLTextObject &t, TRLXLSWorksheet &sheet,
                           const TRLXLSTabColumns &rowSpans) {
  // A text without braces names no macro: it is its own display text.
  std::string text(t.Text.find('{') == std::string::npos ? TrimmedView(t.Text)
                                                         : TrimmedView(t.DisplayText()));
  // A blank text still gets a range, holding one space.
  if (text.empty())
    text = " ";
  TRLXLSBox r = StretchBoundsRect(t.BoundsRect);
  // The same conversions and offset as for the tabs, so the edges here are directly comparable
  // with the span edges.
  r.Left = PixelsToColumnUnits(r.Left);
  r.Right = PixelsToColumnUnits(r.Right);
  r.Top += rowOffset_;
  r.Bottom += rowOffset_;
  auto range = std::make_unique<TRLXLSRange>();
  // These are the alignment codes of the BIFF cell format; the workbook writer puts them into the
  // XF as they are.
  switch (t.Alignment) {
  case MetaTextAlignmentRight: range->HorzAlignment = 3; break;
  case MetaTextAlignmentCenter: range->HorzAlignment = 2; break;
  case MetaTextAlignmentJustify: range->HorzAlignment = 5; break;
  default: range->HorzAlignment = 1;
  }
  switch (t.Layout) {
  case MetaTextLayoutTop:
    range->VertAlignment = 0;
    // With the bottom moved up to the top, the row search ends on the row it started with, so a
    // text laid out at the top occupies one row whatever its height.
    r.Bottom = r.Top;
    break;
  case MetaTextLayoutBottom: range->VertAlignment = 2; break;
  case MetaTextLayoutCenter: range->VertAlignment = 1; break;
  case MetaTextLayoutJustify: range->VertAlignment = 3; break;
  default: range->VertAlignment = 0;
  }
  TRLXLSCellArea &area = range->CellArea;
  const bool autoSize = AutoSize(t);
  // A few recent column lookups are kept, of which only the first columnsFoundCount_ entries are
  // filled. Columns and rows are remembered apart, since texts below each other share columns but
  // not rows.
  auto columnsEnd = columnsFound_.begin() + static_cast<std::ptrdiff_t>(columnsFoundCount_);
  auto columns = std::find_if(columnsFound_.begin(), columnsEnd, [&](const TColumnsFound &c) {
    return c.Left == r.Left && c.Right == r.Right && c.Alignment == t.Alignment &&
           c.AutoSize == autoSize;
  });
  if (columns != columnsEnd) {
    area.FirstCol = columns->FirstCol;
    area.LastCol = columns->LastCol;
  } else {
    TRLXLSCellArea found = FindCellArea(r, t.Alignment, autoSize, {}, colSpans_);
    area.FirstCol = found.FirstCol;
    area.LastCol = found.LastCol;
    // Once the array is full the oldest entry is overwritten.
    columnsFound_[nextColumnsFound_++ % columnsFound_.size()] = {
        r.Left, r.Right, t.Alignment, autoSize, found.FirstCol, found.LastCol};
    columnsFoundCount_ = std::min(columnsFoundCount_ + 1, columnsFound_.size());
  }
  if (rowsFound_.Valid && rowsFound_.Top == r.Top && rowsFound_.Bottom == r.Bottom) {
    area.FirstRow = rowsFound_.FirstRow;
    area.LastRow = rowsFound_.LastRow;
  } else {
    TRLXLSCellArea found = FindCellArea(r, t.Alignment, autoSize, rowSpans, {});
    area.FirstRow = found.FirstRow;
    area.LastRow = found.LastRow;
    rowsFound_ = {true, r.Top, r.Bottom, found.FirstRow, found.LastRow};
  }
  range->Worksheet = &sheet;
  range->SetValueText(text, workbook_->FindValueCells);
  range->Font = RangeFont(t.Font, pagesDrawn_, fonts_, lastFont_);
  ResolveOverlaps(sheet, std::move(range), text);
}

void TRLXLSFilter::ResolveOverlaps(TRLXLSWorksheet &sheet, std::unique_ptr<TRLXLSRange> range,
                                   const std::string &source) {
  TRLXLSCellArea &a = range->CellArea;
  // Ranges the sheet got otherwise start from their values.
  if (sources_.size() < sheet.Ranges.size())
    sources_.resize(sheet.Ranges.size());
  // Rows never change, so only ranges sharing a row with A can collide with it.
  std::vector<uint32_t> &candidates = candidates_;
  candidates.clear();
  int rows = 0;
  // Each row has a linked list: rowHead_ holds the number of its newest entry and Next the one
  // before. The numbers count from 1, so that 0 can end a list.
  for (int row = a.FirstRow; row <= a.LastRow; ++row)
    if (row >= 0 && static_cast<size_t>(row) < rowHead_.size() && rowHead_[row]) {
      ++rows;
      for (uint32_t e = rowHead_[row]; e; e = rowEntries_[e - 1].Next)
        candidates.push_back(rowEntries_[e - 1].Range);
    }
  // One row's ranges come newest first already.
  if (rows > 1) {
    // A range covering several of these rows was gathered once for each. Sorting in falling order
    // brings the copies together for removal and restores newest first.
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  for (uint32_t index : candidates) {
    TRLXLSRange &b = *sheet.Ranges[index];
    TRLXLSCellArea &bc = b.CellArea;
    // Areas shrink while the loop runs, so an overlap found by row may already be gone.
    if (!Collide(a, bc))
      continue;
    bool aSingle = a.FirstCol == a.LastCol, bSingle = bc.FirstCol == bc.LastCol;
    if (aSingle && bSingle) {
      // The texts as they came from the page, recognised again as one.
      std::string &bSource = sources_[index];
      // An empty source means that the value is the text itself. Joining the sources and not the
      // recognised values keeps the text as it stood on the page.
      std::string joined = (bSource.empty() ? b.Value : bSource) + " " + source;
      b.SetValueText(joined, workbook_->FindValueCells);
      if (b.Value != joined)
        bSource = std::move(joined);
      else
        bSource.clear();
      if (range->HorzAlignment == 3)
        b.HorzAlignment = 3;
      // The new range is dropped here, its text now being part of the older one.
      return;
    }
    // The range that starts further left takes the left half.
    auto half = [&] {
      if (a.FirstCol < bc.FirstCol)
        SetHalf(a, bc);
      else
        SetHalf(bc, a);
    };
    // For two left-aligned texts, the one starting further left ends just before the other. With A
    // in columns 2 to 4 and B in 0 to 3, B becomes 0 to 1 and A stays whole. Equal starts are
    // halved.
    if (b.HorzAlignment == 1 && range->HorzAlignment == 1) {
      if (a.FirstCol > bc.FirstCol)
        bc.LastCol = a.FirstCol - 1;
      else if (bc.FirstCol > a.FirstCol)
        a.LastCol = bc.FirstCol - 1;
      else
        half();
    } else if (b.HorzAlignment == 3 && range->HorzAlignment == 3) {
      // The mirror case for right-aligned texts: the one ending further left gives way. With A in
      // 0 to 3 and B in 2 to 5, A becomes 0 to 1. If that would leave it no column, the two are
      // halved.
      if (a.LastCol < bc.LastCol && bc.FirstCol - 1 >= a.FirstCol)
        a.LastCol = bc.FirstCol - 1;
      else if (a.LastCol > bc.LastCol && a.FirstCol - 1 >= bc.FirstCol)
        bc.LastCol = a.FirstCol - 1;
      else
        half();
    } else {
      half();
    }
  }
  // The number is taken before the range is added, so it relies on AddRange putting the range at
  // the end.
  uint32_t index = static_cast<uint32_t>(sheet.Ranges.size());
  if (a.LastRow >= 0 && static_cast<size_t>(a.LastRow) >= rowHead_.size())
    rowHead_.resize(static_cast<size_t>(a.LastRow) + 1, 0);
  for (int row = std::max(0, a.FirstRow); row <= a.LastRow; ++row) {
    // The new entry goes in front of its row's list, which is what keeps the lists newest first.
    rowEntries_.push_back({index, rowHead_[row]});
    rowHead_[row] = static_cast<uint32_t>(rowEntries_.size());
  }
  // Kept only where recognition made another value of it.
  if (range->Value != source)
    sources_.push_back(source);
  else
    sources_.emplace_back();
  sheet.AddRange(std::move(range));
}
