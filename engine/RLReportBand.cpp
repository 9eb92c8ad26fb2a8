// Band sets, bands and the detail grid: a band prints its controls into its
// own surface and writes that surface into its pager's at the pager's row,
// cutting itself across pages when it does not fit; the grid prints records in
// cells of several columns.
#include <algorithm>
#include <cmath>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"

// ---- TRLCustomBandSet

TRLCustomBandSet::TRLCustomBandSet(TComponent *owner) : TRLCustomSite(owner) {}

// The search starts at the parent, so a band set nested in another finds the outer one and not
// itself. Null means that no band set encloses it.
TRLCustomBandSet *TRLCustomBandSet::FindParentBandSet() const {
  for (TComponent *c = RLReport::ParentOf(this); c; c = RLReport::ParentOf(c))
    if (auto *b = ClassCast<TRLCustomBandSet>(c))
      return b;
  return nullptr;
}

// Counts how often this set stands in the parent's PrintedBandSets, where SurfaceBeginDraw adds
// one entry per drawing. With A, B, A in the list, A gets 2. Without a parent set the answer is 0.
int TRLCustomBandSet::BandSetCount() const {
  TRLCustomBandSet *parent = FindParentBandSet();
  if (!parent)
    return 0;
  return static_cast<int>(
      std::count(parent->PrintedBandSets.begin(), parent->PrintedBandSets.end(), this));
}

// The order matters: PrepareControls settles PrintIt, caption and bounds of the children, and
// PrintControls then relies on those results.
void TRLCustomBandSet::SurfaceOpened() {
  PrepareControls();
  PrintControls();
}

// Its own list is emptied first, so counts of the sets nested in this one start again from zero,
// while its own entry is added to the parent's list.
void TRLCustomBandSet::SurfaceBeginDraw() {
  PrintedBandSets.clear();
  if (TRLCustomBandSet *parent = FindParentBandSet())
    parent->PrintedBandSets.push_back(this);
}

void TRLCustomBandSet::SurfaceClosed() { PrintedBandSets.clear(); }

// ---- TRLCustomBand

TRLCustomBand::TRLCustomBand(TComponent *owner) : TRLCustomBandSet(owner) {
  SetAlign(faTop);
  SetAutoExpand(true);
  AutoSizeDir = {asHeightDir};
  SetBounds(Left(), Top(), 185, 16);
}

void TRLCustomBand::SetBandType(TRLBandType value) {
  if (value == bandType_)
    return;
  bandType_ = value;
  Realign();
  Invalidate();
}

namespace {

// The other bands of the same parent that print as one block with band.
template <class F> void ForEachBandOfGroup(TRLCustomBand *band, int groupIndex, F &&f) {
  TComponent *parent = band->Parent();
  if (!parent)
    return;
  for (TComponent *c : RLReport::ChildrenOf(parent))
    if (auto *other = ClassCast<TRLCustomBand>(c))
      if (other != band && other->GroupIndex() == groupIndex)
        if (!f(other))
          return;
}

} // namespace

// Values below 1 become 1. Bands with the same positive GroupIndex share one count, so it is
// written straight into their fields, which keeps their setters from starting walks of their own.
void TRLCustomBand::SetCarbonCopies(int value) {
  if (value == carbonCopies_)
    return;
  if (value < 1)
    value = 1;
  carbonCopies_ = value;
  if (groupIndex_ > 0)
    ForEachBandOfGroup(this, groupIndex_, [value](TRLCustomBand *other) {
      other->carbonCopies_ = value;
      return true;
    });
}

// A band joining a group takes over the copy count of the first other member found; returning
// false ends the walk there. Negative values become 0, which stands for no group.
void TRLCustomBand::SetGroupIndex(int value) {
  if (value == groupIndex_)
    return;
  if (value < 0)
    value = 0;
  groupIndex_ = value;
  if (value > 0)
    ForEachBandOfGroup(this, value, [this](TRLCustomBand *other) {
      carbonCopies_ = other->carbonCopies_;
      return false;
    });
}

bool TRLCustomBand::Completing() const {
  TRLCustomPager *pager = FindParentPager();
  return pager && pager->PagerStatus.Contains(psCompleting);
}

std::string TRLCustomBand::GetBandTypeName() const {
  // The table is indexed by the enumeration value, so its order and length must follow
  // TRLBandType.
  static const char *const names[RLBandTypeCount] = {
      "Header", "Title", "ColumnHeader", "Detail", "ColumnFooter", "Summary", "Footer"};
  return names[bandType_];
}

// A detail is computed by the band before it prints and by the pager afterwards, so the band's own
// controls see their totals with the current record but the pager's step has not yet run. Bands
// printed blank are not computed. DataBandPrinted rises on the whole chain of enclosing pagers,
// for summaries as well as computed details.
void TRLCustomBand::PerformPrint() {
  bool detail = bandType_ == btDetail && Computable && !MustPrintBlank();
  bool data = detail || bandType_ == btSummary;
  if (detail)
    ComputeDetail(this);
  TRLCustomSite::PerformPrint();
  if (detail)
    ParentPager().ComputeDetail(this);
  if (data)
    for (TRLCustomPager *p = FindParentPager(); p; p = p->FindParentPager())
      ++p->DataBandPrinted;
}

void TRLCustomBand::MarkPrintPosition() {
  PrintLeft = Left();
  PrintTop = ParentPager().RelativePagerRow;
  PrintWidth = Width();
  PrintHeight = Height();
}

// The room left is handed back in space and may be negative. Summaries may run down to the footer
// row, other bands stop at the detail limit. With a limit of 900 and the pager at row 850, space
// is 50 and a height of 60 does not fit.
bool TRLCustomBand::HeightFits(int height, int &space) {
  TRLCustomPager &pager = ParentPager();
  int limit =
      bandType_ == btSummary ? pager.GetRelativeFooterRow() : pager.GetRelativeDetailLimit();
  space = limit - pager.RelativePagerRow;
  return space >= height;
}

// The page break changes the pager's row, so the print position has to be taken again after it.
void TRLCustomBand::SkipToNextPosition() {
  ParentPager().BreakPage(this, false);
  MarkPrintPosition();
}

void TRLCustomBand::AdvancePosition(int, int height) { ParentPager().RelativePagerRow += height; }

bool TRLCustomBand::FitsOnANewPage(int height) {
  TRLCustomPager &pager = ParentPager();
  if (pager.PageHoldsOnlyHeaders())
    return false;
  int room = pager.FreshPageRoom(bandType_ == btSummary);
  // A header's room on a new page starts above the header itself.
  if (bandType_ == btHeader || bandType_ == btColumnHeader)
    room += Height();
  return height <= room;
}

// For example, with IntegralHeight set, a height of 300, 100 rows left and 800 on a fresh page,
// the band moves. With a height of 1000 it stays and is cut, unless the 100 rows are fewer than
// MinHeight.
bool TRLCustomBand::GoesToANewPage(int height, int space) {
  // A band too tall for any page is cut as one that may be cut; a page that
  // holds only headers offers no more room than the next would.
  return (IntegralHeight && FitsOnANewPage(height)) ||
         (space < MinHeight && !ParentPager().PageHoldsOnlyHeaders());
}

void TRLCustomBand::CheckFit() {
  if (Options.Contains(boOptimisticPageBreak) || bandType_ == btColumnFooter ||
      bandType_ == btFooter)
    return;
  int space;
  if (!HeightFits(Height(), space) && GoesToANewPage(Height(), space))
    SkipToNextPosition();
}

// Copies the band's finished surface into the parent's. It first makes any page break that is due,
// then moves to a bottom row if asked, and then writes slices until the whole height is out.
void TRLCustomBand::WriteSurface() {
  TRLCustomPager &pager = ParentPager();
  TRLGraphicSurface &s = RequestParentSurface();
  TRLCustomReport *report = FindParentReport();
  auto breakPage = [&] { pager.BreakPage(this, !pager.CanBreakPage()); };

  bool detailOrSummary = bandType_ == btDetail || bandType_ == btSummary;
  // The before-print break waits until a data band has been printed, so no empty page precedes the
  // first one. With MaxBands 10, the break comes when DetailsInSurface is already 10, before the
  // eleventh detail; blank bands that complete a page are exempt.
  if ((detailOrSummary && !MustPrintBlank() && report && report->NewPageNeeded()) ||
      (PageBreaking == pbBeforePrint && report && report->DataBandPrinted > 0) ||
      (bandType_ == btDetail && pager.MaxBands > 0 && pager.DetailsInSurface >= pager.MaxBands &&
       !Completing()))
    breakPage();

  if (AlignToBottom || bandType_ == btFooter) {
    if (bandType_ == btColumnFooter)
      pager.GoColumnFooterRow();
    else if (bandType_ == btSummary) {
      // GoSummaryRow fails when the pager is already at or below the summary row; the summary then
      // goes to the same row of the next page.
      if (!pager.GoSummaryRow()) {
        breakPage();
        pager.GoSummaryRow();
      }
    } else if (bandType_ == btFooter)
      pager.GoFooterRow();
  }

  // The position is read from the pager's row, so it must be taken after the breaks and jumps
  // above.
  MarkPrintPosition();
  int printed = 0, slice = 0;
  // Suppose IntegralHeight is off, the height is 250, 100 rows are left and the free row is 90.
  // The first slice is 90, a new page follows, and the remaining 160 are written there. A height
  // of 0 skips the loop and advances by 0.
  while (printed < PrintHeight) {
    slice = PrintHeight - printed;
    int space;
    if (bandType_ != btColumnFooter && bandType_ != btFooter && !HeightFits(slice, space)) {
      if (GoesToANewPage(slice, space)) {
        SkipToNextPosition();
        continue;
      }
      if (space > 0) {
        // Cut above any text that no cut may split; with no such row the
        // remainder goes whole to a new page that holds it, or is cut right
        // at the limit when none would.
        int row = printed + space;
        // The row is counted from the top of the band, not of the slice, so MinHeight mainly
        // guards the first cut. It must also lie below what is already printed, or the loop would
        // make no progress.
        if (Surface().FindFreeRow(row, row) && row >= MinHeight && row > printed)
          slice = row - printed;
        else if (FitsOnANewPage(slice)) {
          SkipToNextPosition();
          continue;
        } else
          slice = space;
      } else if (!pager.PageHoldsOnlyHeaders()) {
        SkipToNextPosition();
        continue;
      }
      // Otherwise headers fill the page: the band is written here whole.
    }
    TRect source = Rect(0, printed, PrintWidth, printed + slice);
    TRect dest = Bounds(PrintLeft, PrintTop, PrintWidth, slice);
    if (Enabled()) {
      s.SetClipRect(dest);
      try {
        // The frame is drawn for the full band, shifted up by the part already printed and clipped
        // to this slice, so it runs on across a cut instead of closing at each page. The clip is
        // removed even when drawing throws.
        DrawFrame(s, Bounds(PrintLeft, PrintTop - printed, PrintWidth, PrintHeight));
      } catch (...) {
        s.ResetClipRect();
        throw;
      }
      s.ResetClipRect();
    }
    s.CopyRect(dest, Surface(), source);
    printed += source.Height();
    if (printed < PrintHeight)
      SkipToNextPosition();
  }
  // Just the last slice counts, since the earlier ones were followed by a move to a new position.
  AdvancePosition(PrintWidth, slice);
}

void TRLCustomBand::SurfaceClosed() {
  TRLCustomBandSet::SurfaceClosed();
  if (bandType_ != btHeader && bandType_ != btColumnHeader)
    for (TRLCustomPager *p = FindParentPager(); p; p = p->FindParentPager())
      ++p->BodyBandPrinted;
  if (bandType_ == btDetail && Computable)
    ++ParentPager().DetailsInSurface;
  if (PageBreaking == pbAfterPrint)
    if (TRLCustomReport *report = FindParentReport())
      report->InvalidatePage();
}

// ---- TRLCustomDetailGrid

TRLCustomDetailGrid::TRLCustomDetailGrid(TComponent *owner) : TRLCustomBand(owner) {
  SetBandType(btDetail);
}

void TRLCustomDetailGrid::SetColCount(int value) {
  if (value == colCount_)
    return;
  colCount_ = std::max(value, 1);
  RealignControls();
  Invalidate();
}

void TRLCustomDetailGrid::SetColSpacing(double value) {
  if (value == colSpacing_)
    return;
  colSpacing_ = value;
  RealignControls();
  Invalidate();
}

void TRLCustomDetailGrid::SetColWidth(double value) {
  if (value == colWidth_)
    return;
  colWidth_ = value;
  RealignControls();
  Invalidate();
}

// With a total width of 700, 3 columns and a spacing of 5 pixels, a cell is (700 - 10) / 3 = 230
// wide and column 1 spans 235 to 465. A positive ColWidth replaces this division. Rows are as tall
// as the grid control itself.
TRect TRLCustomDetailGrid::GetCellRect(int col, int row) const {
  int spacing = RLReport::MMToPixels(colSpacing_);
  int width;
  if (colWidth_ > 0)
    width = RLReport::MMToPixels(colWidth_);
  else
    width = static_cast<int>(
        std::nearbyint(double(CalcSizeRect().Width() - (colCount_ - 1) * spacing) / colCount_));
  int height = Height();
  int left = (width + spacing) * col, top = height * row;
  return Rect(left, top, left + width, top + height);
}

// The frame belongs to one cell, not to the full width of the grid.
TRect TRLCustomDetailGrid::CalcFrameRect() const {
  TRect cell = GetCellRect(0, 0);
  return Rect(0, 0, cell.Width(), cell.Height());
}

void TRLCustomDetailGrid::Initialize() {
  TRLCustomBand::Initialize();
  ColIndex = 0;
  RowIndex = 0;
}

// The first cell fixes the top of the grid on this page; later cells are placed relative to it,
// whatever the pager's row has become.
void TRLCustomDetailGrid::SurfaceOpening() {
  if (ColIndex == 0 && RowIndex == 0)
    GridTop = GridBottom = ParentPager().RelativePagerRow;
}

// GridBottom keeps the lowest row reached by any cell so far. A cell that will be cut reaches down
// to the limit, while an integral cell that does not fit leaves it alone, as it may move
// elsewhere.
void TRLCustomDetailGrid::MarkPrintPosition() {
  TRect cell = GetCellRect(ColIndex, RowIndex);
  PrintLeft = Left() + cell.Left;
  PrintTop = GridTop + cell.Top;
  PrintWidth = cell.Width();
  PrintHeight = cell.Height();
  int space;
  if (HeightFits(cell.Height(), space))
    GridBottom = std::max(GridBottom, GridTop + cell.Bottom);
  else if (!IntegralHeight)
    GridBottom = std::max(GridBottom, GridTop + cell.Top + space);
}

// Room is measured from the cell's own top, because the pager's row stands at GridBottom after a
// cell closes and would be wrong for the next cell beside it.
bool TRLCustomDetailGrid::HeightFits(int height, int &space) {
  TRect cell = GetCellRect(ColIndex, RowIndex);
  space = ParentPager().GetRelativeDetailLimit() - cell.Top - GridTop;
  return space >= height;
}

// In rows with 3 columns the cells run (0,0), (1,0), (2,0), (0,1). In columns the row alone grows
// here; SkipToNextPosition changes the column once the page is full.
void TRLCustomDetailGrid::AdvancePosition(int, int) {
  if (Organization == goInRows) {
    if (++ColIndex >= colCount_) {
      ++RowIndex;
      ColIndex = 0;
    }
  } else {
    ++RowIndex;
  }
}

void TRLCustomDetailGrid::GridPageBreak() {
  TRLCustomPager &pager = ParentPager();
  pager.BreakPage(this, false);
  GridTop = GridBottom = pager.RelativePagerRow;
}

// By columns, a full column continues at the top of the next one on the same page, and a new page
// starts after the last column. By rows, a new page starts at once and the column is kept.
void TRLCustomDetailGrid::SkipToNextPosition() {
  if (Organization == goInColumns) {
    if (++ColIndex >= colCount_) {
      GridPageBreak();
      ColIndex = 0;
    }
  } else {
    GridPageBreak();
  }
  RowIndex = 0;
  MarkPrintPosition();
}

// Leaving the pager at the lowest cell lets the following band start below the whole grid.
void TRLCustomDetailGrid::SurfaceClosed() {
  TRLCustomBand::SurfaceClosed();
  ParentPager().RelativePagerRow = GridBottom;
}

// ---- TRLCustomPager

TRLCustomPager::TRLCustomPager(TComponent *owner) : TRLCustomBandSet(owner) {
  SetAlign(faTop);
  AutoSizeDir = {asHeightDir};
}

// Moves down and not up: false means the pager was already at or past the row.
bool TRLCustomPager::GoRow(int row) {
  if (RelativePagerRow >= row)
    return false;
  RelativePagerRow = row;
  return true;
}

bool TRLCustomPager::GoFooterRow() { return !AutoTrunc() && GoRow(GetRelativeFooterRow()); }
bool TRLCustomPager::GoSummaryRow() { return GoRow(GetRelativeSummaryRow()); }
bool TRLCustomPager::GoColumnFooterRow() { return GoRow(GetRelativeDetailLimit()); }
