// The pager: keeps its bands sorted by type, knows the row where the next band
// goes, prints headers, details, completion bands and footers in their order,
// and breaks pages, passing each break up to the enclosing pagers.
#include <climits>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"

namespace {

// Adds up the heights of the visible bands of one type. With bottomOnly, only bands aligned to the
// bottom count.
int VisibleHeightOf(const TRLSortedBands &sorted, TRLBandType type, bool bottomOnly) {
  int h = 0;
  for (TRLCustomControl *c : sorted.List(type)) {
    if (!c->Visible())
      continue;
    if (bottomOnly) {
      auto *band = ClassCast<TRLCustomBand>(c);
      if (!band || !band->AlignToBottom)
        continue;
    }
    h += c->Height();
  }
  return h;
}

} // namespace

TRLCustomPager *TRLCustomPager::ParentPagerOrNone() const {
  // Null unless the direct parent is itself a pager; this is what ends the loops that climb the
  // chain.
  return ClassCast<TRLCustomPager>(RLReport::ParentOf(this)) ? FindParentPager() : nullptr;
}

int TRLCustomPager::FooterHeight() const { return VisibleHeightOf(SortedBands, btFooter, false); }
int TRLCustomPager::ColumnFooterHeight() const {
  return VisibleHeightOf(SortedBands, btColumnFooter, false);
}
int TRLCustomPager::BottomSummaryHeight() const {
  // Other summary bands follow the details and reserve no room.
  return VisibleHeightOf(SortedBands, btSummary, true);
}

int TRLCustomPager::ChainFooterHeight() const {
  int h = 0;
  for (const TRLCustomPager *p = this; p; p = p->ParentPagerOrNone())
    h += p->FooterHeight();
  return h;
}

int TRLCustomPager::ChainColumnFooterHeight() const {
  int h = 0;
  for (const TRLCustomPager *p = this; p; p = p->ParentPagerOrNone())
    h += p->ColumnFooterHeight();
  return h;
}

int TRLCustomPager::ChainBottomMargins() const {
  int h = 0;
  for (const TRLCustomPager *p = this; p; p = p->ParentPagerOrNone())
    h += p->GetClientMargins().Bottom;
  return h;
}

int TRLCustomPager::GetRelativeFooterRow() {
  TRLCustomReport *report = FindParentReport();
  int pageBottom = report ? report->CalcPrintBoundsRect().Bottom : CalcPrintBoundsRect().Bottom;
  // The result counts from this pager's own top. With the page bottom at 1000, the pager at 200,
  // margins of 40 and footers of 60 along the chain, the row is 700.
  int row = pageBottom - AbsolutePrintPosition().Y - ChainBottomMargins() - ChainFooterHeight();
  // Column footers of the enclosing pagers also print below this one. Its own are taken off later,
  // by the callers that need it.
  if (TRLCustomPager *q = ParentPagerOrNone())
    row -= q->ChainColumnFooterHeight();
  return row;
}

int TRLCustomPager::GetRelativeSummaryRow() {
  return GetRelativeFooterRow() - BottomSummaryHeight();
}

int TRLCustomPager::GetRelativeColumnFooterRow() {
  return GetRelativeSummaryRow() - ColumnFooterHeight();
}

int TRLCustomPager::GetRelativeDetailLimit() {
  // Bottom summaries are not taken off, so details may use their room. From a footer row of 700, a
  // column footer of 20 leaves 680.
  return GetRelativeFooterRow() - ColumnFooterHeight();
}

namespace {

// The page row where the bands of pager start on a new page: each pager of the
// chain starts below its insets and the headers that print again there.
int FreshPageTop(const TRLCustomPager &pager) {
  const TRLCustomPager *q = pager.ParentPagerOrNone();
  // Climbs to the outermost pager first, then adds each level on the way back. An outer inset of
  // 10 and header of 30, then an inner inset of 5 and column header of 20, give 65. Titles are not
  // counted.
  int top = q ? FreshPageTop(*q) : pager.AbsolutePrintPosition().Y;
  return top + pager.PrintInsets().Top + VisibleHeightOf(pager.SortedBands, btHeader, false) +
         VisibleHeightOf(pager.SortedBands, btColumnHeader, false);
}

} // namespace

int TRLCustomPager::FreshPageRoom(bool summary) {
  // The footer row stays where it is on every page.
  int limit = summary ? GetRelativeFooterRow() : GetRelativeDetailLimit();
  // The limit counts from this pager's top, so the top is added to get a page row. Limit 680, top
  // 200 and a fresh top of 65 leave 815.
  return limit + AbsolutePrintPosition().Y - FreshPageTop(*this);
}

bool TRLCustomPager::PageHoldsOnlyHeaders() const {
  for (const TRLCustomPager *p = this; p; p = p->ParentPagerOrNone())
    if (p->BodyBandPrinted > 0)
      return false;
  return true;
}

void TRLCustomPager::ResetPageCounters() {
  // DetailCount is not among these: it runs on over the pages and is cleared by Initialize.
  DataBandPrinted = 0;
  BodyBandPrinted = 0;
  DetailsInSurface = 0;
  newPageNeeded_ = false;
  RelativePagerRow = PrintInsets().Top;
}

TRLPrintBandResult TRLCustomPager::PrintBands(TRLBandType type) {
  const std::vector<TRLCustomControl *> list = SortedBands.List(type);
  if (list.empty())
    return brNoBands;
  size_t i = 0;
  while (i < list.size()) {
    TRLCustomControl *c = list[i];
    // While a page is broken for a band, the headers of the new page are printed through here too.
    // Meeting that same band ends the pass before it prints inside itself, and the type is not
    // marked as printed.
    if (BreakingBand && c == BreakingBand)
      return brStackExit;
    if (auto *band = ClassCast<TRLCustomBand>(c)) {
      int group = band->GroupIndex();
      size_t end = i + 1;
      // Neighbours with the same group index, other than 0, form one run from i up to end.
      if (group != 0)
        while (end < list.size()) {
          auto *next = ClassCast<TRLCustomBand>(list[end]);
          if (!next || next->GroupIndex() != group)
            break;
          ++end;
        }
      // The first band's number of copies rules the whole run, which repeats as a unit: A and B
      // with two copies print as A B A B.
      int copies = band->CarbonCopies();
      for (int copy = 0; copy < copies; ++copy)
        for (size_t k = i; k < end; ++k) {
          auto *b = static_cast<TRLCustomBand *>(list[k]);
          if (BreakingBand && b == BreakingBand)
            return brStackExit;
          b->CarbonIndex = copy;
          PrintBand(*b);
        }
      i = end;
    } else {
      if (auto *site = ClassCast<TRLCustomSite>(c))
        PrintSite(*site);
      ++i;
    }
  }
  // Set once the whole list has been gone through, even if some bands declined to print.
  SortedBands.SetPrinted(type, true);
  return brPrinted;
}

void TRLCustomPager::PrintBand(TRLCustomBand &band) {
  // Fitting and adjusting change the bounds, so they are saved here and put back in reverse order,
  // also when printing throws.
  band.PushBoundsRect();
  band.PushChildrenBoundsRect();
  try {
    if (band.CanPrint()) {
      band.CheckFit();
      band.AdjustBounds();
      band.Print();
      band.DoAfterPrint();
    }
  } catch (...) {
    band.PopChildrenBoundsRect();
    band.PopBoundsRect();
    throw;
  }
  band.PopChildrenBoundsRect();
  band.PopBoundsRect();
}

void TRLCustomPager::PrintSite(TRLCustomSite &site) {
  // Unlike a band, a site gets no fit check here and its bounds are not saved.
  if (site.CanPrint()) {
    site.AdjustBounds();
    site.Print();
    site.DoAfterPrint();
  }
}

void TRLCustomPager::PrintGroups() {
  // Groups are not kept in SortedBands, so they are found among the children.
  for (TComponent *child : RLReport::ChildrenOf(this))
    if (auto *group = ClassCast<TRLCustomGroup>(RLReport::GetFrameControl(child)))
      PrintSite(*group);
}

void TRLCustomPager::PrintDetails() {
  if (FooterMeasuring == fmBeforeDetail)
    MeasureFooters();
  PrintGroups();
  PrintBands(btDetail);
}

void TRLCustomPager::PrintHeaders() {
  if (!Enabled())
    return;
  // A stack exit leaves the remaining types unprinted and skips measuring the footers.
  for (TRLBandType type : {btHeader, btTitle, btColumnHeader})
    if (!SortedBands.Printed(type) && PrintBands(type) == brStackExit)
      return;
  if (FooterMeasuring == fmAfterHeader)
    MeasureFooters();
}

void TRLCustomPager::PrintFooters(bool summary) {
  if (!Enabled())
    return;
  // The marks keep a type from printing twice on a page when DoEndDoc has printed the footers and
  // closing the surface asks for them again.
  if (!SortedBands.Printed(btColumnFooter) && PrintBands(btColumnFooter) == brStackExit)
    return;
  if (summary && !SortedBands.Printed(btSummary) && PrintBands(btSummary) == brStackExit)
    return;
  if (!SortedBands.Printed(btFooter))
    PrintBands(btFooter);
}

void TRLCustomPager::MeasureFooters() {
  // The footers of every enclosing pager reserve room as well, so the whole chain is measured.
  for (TRLCustomPager *p = this; p; p = p->ParentPagerOrNone())
    for (TRLCustomControl *c : p->SortedBands.List(btFooter))
      c->MeasureHeight();
}

void TRLCustomPager::PrintCompletion() {
  TRLCustomBand *band = nullptr;
  // The first computable detail band with a completion setting decides for the pager.
  for (TRLCustomControl *c : SortedBands.List(btDetail))
    if (auto *b = ClassCast<TRLCustomBand>(c); b && b->Completion != ctNone && b->Computable) {
      band = b;
      break;
    }
  if (!band)
    return;
  PagerStatus.Include(psCompleting);
  // Clears the flag on every way out, exceptions included.
  struct Guard {
    TRLPagerStatus &status;
    ~Guard() { status.Exclude(psCompleting); }
  } guard{PagerStatus};
  // Completion fills the page it is on: it stops where the next band would not
  // fit, and a band of no height would never fill anything.
  auto fits = [&] {
    int h = band->Height();
    return h > 0 && RelativePagerRow + h <= GetRelativeDetailLimit();
  };
  switch (band->Completion) {
  case ctFullPage: {
    while (true) {
      int h = band->CalcPrintBoundsRect().Height();
      if (h <= 0)
        h = band->Height();
      // With a limit of 680, a row of 600 and a height of 30, two bands print and the row ends at
      // 660, since 690 would pass the limit.
      if (h <= 0 || !(h + RelativePagerRow < GetRelativeDetailLimit()))
        break;
      if (MaxBands > 0 && DetailsInSurface >= MaxBands)
        break;
      int before = RelativePagerRow;
      PrintBand(*band);
      // A band that did not move the row would repeat forever.
      if (RelativePagerRow <= before)
        break;
    }
    break;
  }
  case ctMaxBands:
    while (DetailsInSurface < MaxBands && fits())
      PrintBand(*band);
    break;
  case ctMinBands:
    while (DetailsInSurface < MinBands && fits())
      PrintBand(*band);
    break;
  default: break;
  }
}

void TRLCustomPager::SortBands() {
  SortedBands.Clear();
  for (TComponent *child : RLReport::ChildrenOf(this)) {
    TComponent *c = RLReport::GetFrameControl(child);
    if (auto *band = ClassCast<TRLCustomBand>(c))
      SortedBands.Add(band);
    else if (auto *sub = ClassCast<TRLCustomSubDetail>(c)) {
      // A sub-detail takes its place among the bands and sorts its own; a group only sorts its
      // own.
      SortedBands.Add(sub);
      sub->SortBands();
    } else if (auto *group = ClassCast<TRLCustomGroup>(c))
      group->SortBands();
  }
}

void TRLCustomPager::DoBeginDoc() {
  SortedBands.ResetAll();
  Initialize();
}

void TRLCustomPager::BeginDoc() {
  DoBeginDoc();
  MarkPrintPosition();
}

void TRLCustomPager::DoEndDoc() {
  // Completion comes first, because the footers and summaries must follow the last band; closing
  // the surface comes last.
  PrintCompletion();
  PrintFooters(true);
  CloseSurface();
}

void TRLCustomPager::EndDoc() { DoEndDoc(); }

void TRLCustomPager::NewPage() {
  TRLCustomReport *report = FindParentReport();
  if (!report || !report->Preparing())
    throw ERLReportError(Name() + ".NewPage: the report is not being prepared");
  // No band is being moved, so no header pass is cut short.
  BreakPage(nullptr, false);
}

void TRLCustomPager::Initialize() {
  TRLCustomBandSet::Initialize();
  DetailCount = 0;
  ResetPageCounters();
}

void TRLCustomPager::ComputeDetail(TRLCustomControl *caller) {
  TRLCustomBandSet::ComputeDetail(caller);
  ++DetailCount;
}

void TRLCustomPager::BreakPage(TRLCustomSite *band, bool moveOnly) {
  // Breaks can nest, so the outer band is put back at the end, also after an exception.
  TRLCustomSite *saved = BreakingBand;
  BreakingBand = band;
  try {
    TRLCustomPager *q = ParentPagerOrNone();
    // If the enclosing pager has printed more data bands on this page than this one, this one
    // moves to the next page whole instead of being split.
    if (IntegralHeight() && q && DataBandPrinted < q->DataBandPrinted)
      moveOnly = true;
    if (!moveOnly)
      CloseSurface();
    // Surfaces close from the inside out and open from the outside in, which is why the parent
    // breaks between the two steps.
    if (q)
      q->BreakPage(band, false);
    if (moveOnly)
      MarkPrintPosition();
    else
      OpenSurface();
  } catch (...) {
    BreakingBand = saved;
    throw;
  }
  BreakingBand = saved;
}

bool TRLCustomPager::CanBreakPage() {
  // Until the page holds the forced minimum of details, no break is allowed.
  if (ForceMinBands && MinBands > 0 && DetailsInSurface < MinBands)
    return false;
  return DataBandPrinted != 0;
}

void TRLCustomPager::SurfaceOpening() {
  // Balanced by PopBoundsRect in SurfaceClosed.
  PushBoundsRect();
  ResetPageCounters();
  SortedBands.ResetPage();
}

void TRLCustomPager::SurfaceOpened() {
  if (!Enabled())
    return;
  TRLCustomBandSet::SurfaceOpened();
  // The row starts below the insets of the part just opened.
  RelativePagerRow = PrintInsets().Top;
  PrintHeaders();
}

void TRLCustomPager::SurfaceClosing() {
  if (Enabled())
    PrintFooters(false);
}

void TRLCustomPager::TruncateSurface() {
  RelativePagerRow += PrintInsets().Bottom;
  // With AutoTrunc the part shrinks to the rows used, bottom insets included.
  if (AutoTrunc())
    PrintHeight = RelativePagerRow;
}

void TRLCustomPager::SurfaceClosed() {
  TRLCustomBandSet::SurfaceClosed();
  // The parent's row moves past this part. This must come before PopBoundsRect, which brings back
  // the bounds saved when the part was opened.
  if (TRLCustomPager *q = ParentPagerOrNone())
    q->RelativePagerRow += CalcPrintBoundsRect().Height();
  PopBoundsRect();
}

void TRLCustomPager::MarkPrintPosition() {
  TRLCustomPager *q = ParentPagerOrNone();
  if (!q) {
    PrintLeft = 0;
    PrintTop = 0;
    PrintWidth = Width();
    PrintHeight = Height();
    return;
  }
  PrintLeft = Left();
  // A nested pager starts at the row its parent has reached.
  PrintTop = q->RelativePagerRow;
  PrintWidth = Width();
  PrintHeight = Height();
  if (AutoTrunc()) {
    TRLCustomReport *report = FindParentReport();
    int pageBottom =
        report ? report->CalcPrintBoundsRect().Bottom : q->CalcPrintBoundsRect().Bottom;
    int insets = 0;
    for (TRLCustomPager *p = q; p; p = p->ParentPagerOrNone())
      insets += p->PrintInsets().Bottom;
    TPoint qpos = q->AbsolutePrintPosition();
    // What is left of the page: bottom 1000, parent at 100 with its row at 200, insets of 30 and
    // footers of 50 give 620.
    PrintHeight = pageBottom - (qpos.Y + PrintTop) - insets - q->ChainFooterHeight();
  }
}

void TRLCustomPager::Notification(TComponent *component, TOperation operation) {
  TRLCustomBandSet::Notification(component, operation);
  if (operation == opRemove && component == BreakingBand)
    BreakingBand = nullptr;
}
