// The report component: its page size and margins, the preparation that runs
// the data loop into pages of its storage, the page and storage macros, chains
// of composite reports, saving through a save filter or as a page file,
// printing through the selected or the print filter, and the hooks that give
// an expression parser the report's data.
#include <algorithm>
#include <climits>

#include "engine/RLParser.h"
#include "engine/RLReport.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/DateTime.h"
#include "platform/system/Process.h"
#include "platform/system/Strings.h"
#include "writers/RLFilters.h"

namespace {

// Pixels of a device with pixelsPerInch to page pixels.
int DeviceToPagePixels(int pixels, int pixelsPerInch) {
  // The cast keeps the product and the division in floating point, so nothing is lost before
  // Round: 150 device pixels at 600 per inch are a quarter of PagePixelsPerInch. Callers must rule
  // out a zero resolution first, as GetPrinterMarginsRect does.
  return RLMetaFile::Round(pixels * static_cast<double>(RLMetaFile::PagePixelsPerInch) /
                           pixelsPerInch);
}

// Marks the surfaces of site and of every site below it closed, as a failed
// preparation leaves them open: the next one would add to pages already gone.
void CloseSurfaces(TComponent *control) {
  // A control that is no site has no surface to close, but the walk still goes through its
  // children, because a site may lie below it.
  if (auto *site = ClassCast<TRLCustomSite>(control))
    site->Surface().Close();
  for (TComponent *child : RLReport::ChildrenOf(control))
    CloseSurfaces(child);
}

TRLMetaOrientation MetaOrientationOf(TRLPageOrientation orientation) {
  return orientation == poLandscape ? RLMetaFile::MetaOrientationLandscape
                                    : RLMetaFile::MetaOrientationPortrait;
}

// The member pointer is applied to ActiveLocaleStrings at the call, so each call reads the text
// that is active at that moment.
const std::string &Texts(std::string TRLLocaleStrings::*member) {
  return RLConsts::ActiveLocaleStrings.*member;
}

} // namespace

// ---- TRLCompositeOptions, TRLPreviewOptions

void TRLCompositeOptions::Assign(const TPersistent &source) {
  if (auto *o = ClassCast<TRLCompositeOptions>(&source)) {
    ResetPageNumber = o->ResetPageNumber;
    NumberPages = o->NumberPages;
    return;
  }
  TPersistent::Assign(source);
}

TRLPreviewOptions::TRLPreviewOptions() : Caption(RLConsts::ActiveLocaleStrings.TextPreview) {}

void TRLPreviewOptions::Assign(const TPersistent &source) {
  if (auto *o = ClassCast<TRLPreviewOptions>(&source)) {
    WindowState = o->WindowState;
    Position = o->Position;
    FormStyle = o->FormStyle;
    ShowModal = o->ShowModal;
    BorderIcons = o->BorderIcons;
    HelpFile = o->HelpFile;
    HelpContext = o->HelpContext;
    Caption = o->Caption;
    Defaults = o->Defaults;
    return;
  }
  TPersistent::Assign(source);
}

// ---- TRLCustomReport

TRLCustomReport::TRLCustomReport(TComponent *owner) : TRLCustomSkipper(owner) {
  // The reference clears itself when the storage goes first: the storage
  // unlinks the report, and frees itself, as soon as the report starts going.
  pages_ = new TRLGraphicStorage(this);
  // ComputeSize and CalcMarginsRect read the page setup and the printer metrics, so both must be
  // in place before AdjustBounds at the end of the constructor.
  pageSetup_ = std::make_unique<TRLPageSetup>(this);
  compositeOptions_ = std::make_unique<TRLCompositeOptions>();
  previewOptions_ = std::make_unique<TRLPreviewOptions>();
  // An open end: PerformPrint later cuts the range down to the pages that exist.
  ToPage = INT_MAX;
  for (int side = 0; side < 4; ++side) {
    TRLMargins &m = *Margins();
    m.SetLeftMargin(10);
    m.SetTopMargin(10);
    m.SetRightMargin(10);
    m.SetBottomMargin(10);
  }
  SetParentFont(false);
  TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  font.SetStyle(0);
  font.SetColor(clBlack);
  SetFont(font);
  SetParentColor(false);
  SetColor(clWhite);
  RLPrinters::RLPrinter().LoadMetrics(PrinterMetrics);
  AdjustBounds();
}

TRLCustomReport::~TRLCustomReport() {
  // The reference is emptied before Unlink, which can free the storage, so nothing reached from
  // that call finds a dying storage through pages_. The local pointer keeps the address for the
  // call.
  if (TRLGraphicStorage *pages = pages_.Get()) {
    pages_ = nullptr;
    pages->Unlink(this);
  }
  // A page still being written belongs to the report, not to the storage, so it goes here.
  pageSurface_.reset();
}

void TRLCustomReport::SettingsLoadMetrics() { RLPrinters::RLPrinter().LoadMetrics(PrinterMetrics); }

void TRLCustomReport::Notification(TComponent *component, TOperation operation) {
  TRLCustomSkipper::Notification(component, operation);
}

// The number comes from the master's counter, which SurfaceOpening raises for the whole chain; a
// report without a master uses its own.
int TRLCustomReport::PageNumber() const {
  const TRLCustomReport *master = MasterReport();
  return master ? master->pageCounter_ : pageCounter_;
}

// Counts the steps back along PriorReport to the master. In a chain A, B, C with master A, C gives
// 2, B gives 1 and A gives 0.
int TRLCustomReport::CompositeIndex() const {
  int index = 0;
  const TRLCustomReport *master = MasterReport();
  for (const TRLCustomReport *r = this; r && r != master && r->PriorReport; r = r->PriorReport)
    ++index;
  return index;
}

void TRLCustomReport::SetAdjustableMargins(bool value) {
  if (value == adjustableMargins_)
    return;
  adjustableMargins_ = value;
  AdjustBounds();
  Invalidate();
}

// The settings are copied into the report's own object, so the caller keeps its object and null
// changes nothing. The two setters below work the same way.
void TRLCustomReport::SetPageSetup(TRLPageSetup *value) {
  if (value)
    pageSetup_->Assign(*value);
}

void TRLCustomReport::SetCompositeOptions(TRLCompositeOptions *value) {
  if (value)
    compositeOptions_->Assign(*value);
}

void TRLCustomReport::SetPreviewOptions(TRLPreviewOptions *value) {
  if (value)
    previewOptions_->Assign(*value);
}

void TRLCustomReport::SetTitle(const std::string &value) {
  if (value == title_)
    return;
  // A job title equal to the title follows it, so this comparison must come before title_ changes.
  // With both "A", setting "B" changes both; a job title "X" stays "X".
  if (jobTitle_ == title_)
    jobTitle_ = value;
  title_ = value;
}

void TRLCustomReport::SetJobTitle(const std::string &value) {
  if (value == jobTitle_)
    return;
  // An empty job title falls back to the title, and from then on SetTitle carries it along again.
  jobTitle_ = value.empty() ? title_ : value;
}

void TRLCustomReport::SetNextReport(TRLCustomReport *value) {
  if (value == this || value == NextReport.Get())
    return;
  // The old neighbour's back link is cleared only if it still points here; it may have been linked
  // to another report since.
  if (TRLCustomReport *old = NextReport.Get())
    if (old->PriorReport.Get() == this)
      old->PriorReport = nullptr;
  NextReport = value;
  // The back link is written directly, not through SetPriorReport, which would write this side
  // again. SetPriorReport mirrors these steps.
  if (value)
    value->PriorReport = this;
}

void TRLCustomReport::SetPriorReport(TRLCustomReport *value) {
  if (value == this || value == PriorReport.Get())
    return;
  if (TRLCustomReport *old = PriorReport.Get())
    if (old->NextReport.Get() == this)
      old->NextReport = nullptr;
  PriorReport = value;
  if (value)
    value->NextReport = this;
}

void TRLCustomReport::SetDefaultFilter(TRLCustomPrintFilter *value) { defaultFilter_ = value; }

// ---- page size and margins

void TRLCustomReport::ComputeSize(int &width, int &height) {
  width = RLMetaFile::MMToPixels(pageSetup_->OrientedWidth());
  height = RLMetaFile::MMToPixels(pageSetup_->OrientedHeight());
  // The paper fixes the report's size: the millimetres of the oriented page, turned into page
  // pixels, become both the computed and the fixed size.
  FixedWidth = width;
  FixedHeight = height;
  UseFixedSize = true;
}

TRect TRLCustomReport::CalcSizeRect() const { return Rect(0, 0, Width(), Height()); }

TRect TRLCustomReport::GetPrinterMarginsRect() const {
  const TRLPrinterMetrics &m = PrinterMetrics;
  // The product is zero when either resolution is, and DeviceToPagePixels divides by both. Without
  // usable metrics the printer counts as having no margins.
  if (m.PPIX * m.PPIY == 0)
    return Rect(0, 0, 0, 0);
  TRect r =
      Rect(DeviceToPagePixels(m.MarginLeft, m.PPIX), DeviceToPagePixels(m.MarginTop, m.PPIY),
           DeviceToPagePixels(m.MarginRight, m.PPIX), DeviceToPagePixels(m.MarginBottom, m.PPIY));
  // The rectangle holds margin widths, not coordinates, and turning the paper moves each to
  // another side: left 10, top 20, right 30, bottom 40 become left 20, top 30, right 40, bottom
  // 10.
  if (pageSetup_->Orientation() == poLandscape)
    r = Rect(r.Top, r.Right, r.Bottom, r.Left);
  return r;
}

TRect TRLCustomReport::GetPrintableRect() const {
  TRect p = GetPrinterMarginsRect();
  // Right and bottom are widths measured from the far edges, so they are taken off the page size
  // to give coordinates.
  return Rect(p.Left, p.Top, Width() - p.Right, Height() - p.Bottom);
}

TRect TRLCustomReport::CalcMarginsRect() const {
  TRect r = TRLCustomSkipper::CalcMarginsRect();
  // Each side takes the larger margin: 38 pixels set against 20 of the printer stay 38, while 10
  // against 20 become 20.
  if (adjustableMargins_) {
    TRect p = GetPrinterMarginsRect();
    r.Left = std::max(r.Left, p.Left);
    r.Top = std::max(r.Top, p.Top);
    r.Right = std::max(r.Right, p.Right);
    r.Bottom = std::max(r.Bottom, p.Bottom);
  }
  return r;
}

// ---- the page surface and its macros

TRLGraphicSurface *TRLCustomReport::FindParentSurface() const {
  // The page is made at the first request and reused until SurfaceClosed gives it away; the next
  // request then starts a new one. The paper's width and height go in as set up, with the
  // orientation kept apart from them.
  if (!pageSurface_) {
    pageSurface_ = std::make_unique<TRLGraphicSurface>();
    pageSurface_->Width = Width();
    pageSurface_->Height = Height();
    pageSurface_->SetOrientation(MetaOrientationOf(pageSetup_->Orientation()));
    pageSurface_->SetPaperWidth(pageSetup_->PaperWidth());
    pageSurface_->SetPaperHeight(pageSetup_->PaperHeight());
    pageSurface_->Open();
  }
  return pageSurface_.get();
}

void TRLCustomReport::SurfaceOpening() {
  TRLCustomSkipper::SurfaceOpening();
  TRLCustomReport *master = MasterReport();
  if (!master)
    master = this;
  // The index counts every page of the chain, but the page number only moves for reports with
  // NumberPages, so unnumbered pages leave no gap in the numbering.
  ++master->PageIndex;
  if (compositeOptions_->NumberPages)
    ++master->pageCounter_;
}

void TRLCustomReport::SurfaceOpened() {
  TRLCustomSkipper::SurfaceOpened();
  if (OnPageStarting)
    OnPageStarting(this);
}

void TRLCustomReport::SurfaceClosing() {
  // For a disabled report neither the event nor the inherited closing work runs.
  if (!Enabled())
    return;
  if (OnPageEnding)
    OnPageEnding(this);
  TRLCustomSkipper::SurfaceClosing();
}

void TRLCustomReport::SurfaceClosed() {
  TRLCustomSkipper::SurfaceClosed();
  if (!pageSurface_)
    return;
  // The number is fixed while the page closes, since the counter still stands at this page; the
  // next SurfaceOpening would move it on.
  pageSurface_->Macros().SetValues("PageNo", std::to_string(PageNumber()));
  pageSurface_->Macros().SetValues("CompositeIndex", std::to_string(CompositeIndex()));
  TRLCustomReport *master = MasterReport();
  if (!master)
    master = this;
  // The page leaves the report's ownership before it goes to the master's storage, where the pages
  // of a whole chain gather. Without a storage it is deleted here.
  TRLGraphicSurface *page = pageSurface_.release();
  pageSurface_.reset();
  if (master->pages_)
    master->pages_.Get()->Add(page);
  else
    delete page;
}

// ---- data loop hooks (progress is silent)

void TRLCustomReport::DataFirst() {
  // The progress total is set from the record count before the loop starts; DataNext then adds one
  // step for each move.
  SetProgressSize(DataCount());
  TRLCustomSkipper::DataFirst();
}

void TRLCustomReport::DataNext() {
  StepProgress();
  TRLCustomSkipper::DataNext();
}

// ---- life cycle

bool TRLCustomReport::Preparing() const {
  const TRLCustomReport *master = MasterReport();
  const TRLCustomReport *first = master ? master : this;
  // A chain that loops back on itself ends where it started.
  int steps = 0;
  // The step test lets the first report through although it equals the end mark. The limit of 1000
  // ends chains that loop without returning to the first report, such as A, B, C, B.
  for (const TRLCustomReport *r = first; r && (r != first || steps == 0) && steps < 1000;
       r = r->NextReport.Get(), ++steps)
    if (r->preparing_)
      return true;
  return false;
}

// Handlers such as BeforePrint run in the middle of a preparation, and clearing, loading or saving
// from one would work on pages still being written. Any report of the chain being prepared is
// enough to refuse.
void TRLCustomReport::RefuseWhilePreparing(const char *operation) const {
  if (Preparing())
    throw ERLReportError(Name() + "." + operation + ": the report is being prepared");
}

void TRLCustomReport::Clear() {
  RefuseWhilePreparing("Clear");
  ClearPages();
}

// The unchecked part of Clear: DoPrepare needs it, because preparing_ is already set by then and
// Clear would throw.
void TRLCustomReport::ClearPages() {
  pageSurface_.reset();
  if (pages_)
    pages_->Clear();
  ReportState = rsAbout;
  Canceled = false;
  // Both counters start one short, as SurfaceOpening raises them before a page is used: the first
  // page gets index 0 and, if numbered, FirstPageNumber.
  PageIndex = -1;
  pageCounter_ = FirstPageNumber - 1;
}

std::string TRLCustomReport::LastPageMacroName() const {
  TRLCustomReport *master = MasterReport();
  if (!master || master == this)
    return "LastPageNumber";
  // The name carries the place in the chain: the second report's macro is LastPageNumber_1, while
  // the master's has no suffix.
  return "LastPageNumber_" + std::to_string(CompositeIndex());
}

void TRLCustomReport::WriteStorageInfo() {
  if (!pages_)
    return;
  pages_->SetFirstPageNumber(FirstPageNumber);
  pages_->SetTitle(title_);
  std::string job = jobTitle_;
  // Without a job title, one is built from the program, owner and report names, put in place of
  // the first "%s" of the locale text. A text without "%s" is used unchanged.
  if (job.empty()) {
    std::string owner = Owner() ? Owner()->Name() : std::string();
    std::string text = GetProgramFileName() + ": " + owner + "." + Name();
    job = Texts(&TRLLocaleStrings::TextReportTitle);
    size_t at = job.find("%s");
    if (at != std::string::npos)
      job.replace(at, 2, text);
  }
  pages_->SetJobTitle(job);
  pages_->SetOrientation(MetaOrientationOf(pageSetup_->Orientation()));
  pages_->SetPaperWidth(pageSetup_->PaperWidth());
  pages_->SetPaperHeight(pageSetup_->PaperHeight());
}

bool TRLCustomReport::DoPrepare() {
  TRLCustomReport *master = MasterReport();
  if (!master)
    master = this;
  ClearPages();
  ReportState = rsWriting;
  ReportDateTime = Now();
  // Only the master and reports with ResetPageNumber restart the numbering; others count on from
  // the report before. A FirstPageNumber of 5 sets the counter to 4, so the first numbered page is
  // 5.
  auto resetNumbering = [&] {
    if (compositeOptions_->ResetPageNumber || master == this)
      master->pageCounter_ = FirstPageNumber - 1;
  };
  resetNumbering();
  SetProgressPhase(Texts(&TRLLocaleStrings::TextPreparing));
  bool printIt = true;
  if (BeforePrint)
    BeforePrint(this, printIt);
  // A refusal is no failure: failed_ stays false, so RequirePrepared raises nothing and
  // PerformPrint just returns.
  if (!printIt)
    return false;
  // Repeated after BeforePrint, whose handler may have changed FirstPageNumber or the composite
  // options.
  resetNumbering();
  SortBands();
  RLPrinters::RLPrinter().LoadMetrics(PrinterMetrics);
  BeginDoc();
  DataFirst();
  while (!DataEof && !master->Canceled) {
    // Cleared for every round, because printing the details may itself move to another record.
    // DataNext is then left out, as it would skip one.
    RecordMoved = false;
    PrintDetails();
    if (!RecordMoved)
      DataNext();
  }
  if (!NextReport)
    ReportState = rsClosing;
  // With PrintEmpty, a report that printed no detail still gets a page, opened before EndDoc
  // finishes the document.
  if (PrintEmpty && DetailCount == 0)
    OpenSurface();
  EndDoc();
  // The document is ended before the abort is thrown; PrepareNow tells it from a failure by the
  // master's Canceled flag.
  if (master->Canceled)
    throw EAbort("");
  if (AfterPrint)
    AfterPrint(this);
  std::string number = std::to_string(PageNumber());
  if (master->pages_)
    master->pages_->Macros().SetValues(LastPageMacroName(), number);
  // Earlier reports whose numbering runs on into this one get its last number too. If A has 3
  // numbered pages and B adds 2, both macros become 5; if B resets its numbering, the walk stops
  // at once and A keeps 3.
  for (TRLCustomReport *r = this; !r->compositeOptions_->ResetPageNumber && r->PriorReport;
       r = r->PriorReport) {
    TRLCustomReport *prior = r->PriorReport;
    if (master->pages_)
      master->pages_->Macros().SetValues(prior->LastPageMacroName(), number);
  }
  // The next report is prepared inside this call, so this one becomes rsReady only after the rest
  // of the chain. It must be PrepareNow: the chain counts as preparing, and Prepare would refuse.
  if (TRLCustomReport *next = NextReport) {
    if (!next->PrepareNow()) {
      // The chain's failure is the master's.
      failed_ = next->failed_;
      if (failed_)
        PrepareErrorText = next->PrepareErrorText;
      return false;
    }
  }
  WriteStorageInfo();
  ReportState = rsReady;
  return true;
}

std::string TRLCustomReport::ErrorText(const Exception &e) const {
  // A silent abort tells only its class.
  std::string message = dynamic_cast<const EAbort *>(&e) ? std::string() : e.Message;
  return Name() + ": " + Texts(&TRLLocaleStrings::TextPrepareError) + "\r" + e.ClassName() + "(" +
         message + ")";
}

bool TRLCustomReport::Prepare() {
  RefuseWhilePreparing("Prepare");
  return PrepareNow();
}

bool TRLCustomReport::PrepareNow() {
  preparing_ = true;
  // The destructor clears the flag on every way out, thrown exceptions included. A flag left set
  // would make Preparing refuse all later calls on the chain.
  struct TDone {
    bool &flag;
    ~TDone() { flag = false; }
  } done{preparing_};
  // Every way out below must pop these bounds exactly once, the rethrowing ones too.
  PushBoundsRect();
  failed_ = false;
  PrepareErrorText.clear();
  bool result = false;
  try {
    result = DoPrepare();
  } catch (Exception &e) {
    ReportState = rsAbout;
    pageSurface_.reset();
    CloseSurfaces(this);
    // A chained report records nothing and passes the exception on, so the report at the head of
    // the chain keeps the error.
    if (PriorReport) {
      PopBoundsRect();
      throw;
    }
    TRLCustomReport *master = MasterReport();
    // An EAbort counts as a cancel only with the master's Canceled set; one thrown by a handler
    // for another reason is recorded as a failure.
    if (dynamic_cast<EAbort *>(&e) && master && master->Canceled) {
      // A cancel is the caller's choice: no error, no text.
      failed_ = false;
    } else {
      failed_ = true;
      // A silent abort carries no message of its own; saving still reports it.
      PrepareErrorText = ErrorText(e);
    }
    result = false;
  } catch (...) {
    ReportState = rsAbout;
    CloseSurfaces(this);
    PopBoundsRect();
    throw;
  }
  PopBoundsRect();
  return result;
}

TRLGraphicStorage *TRLCustomReport::MasterPages() const {
  const TRLCustomReport *master = MasterReport();
  // SurfaceClosed puts the pages of every report of a chain here, so saving and printing must read
  // this storage and not the report's own.
  return (master ? master : this)->pages_;
}

bool TRLCustomReport::RequirePrepared() {
  TRLCustomReport *master = MasterReport();
  if (!master)
    master = this;
  bool prepared = true;
  // Only rsAbout calls for a preparation; pages already prepared or loaded are used as they are. A
  // failure throws with the recorded text, while a refusal or cancel returns false.
  if (master->ReportState == rsAbout) {
    // A report of a chain saves the whole chain, prepared from its master.
    if (master != this)
      master->pages_->Clear();
    prepared = master->Prepare();
  }
  if (master->failed_)
    throw ERLPrepareError(master->PrepareErrorText);
  return prepared;
}

void TRLCustomReport::SaveToFile(const std::string &fileName) {
  RefuseWhilePreparing("SaveToFile");
  RequirePrepared();
  TRLGraphicStorage *pages = MasterPages();
  // The file name decides: a matching save filter gets all the pages, and any other name gets the
  // storage's own page file.
  if (TRLCustomSaveFilter *filter = RLFilters::SaveFilterByFileName(fileName)) {
    filter->FileName = fileName;
    RLFilters::FilterPages(pages, filter, 1, INT_MAX, "", 0);
  } else {
    pages->SaveToFile(fileName);
  }
}

void TRLCustomReport::SaveToStream(TStream &stream) {
  RefuseWhilePreparing("SaveToStream");
  RequirePrepared();
  MasterPages()->SaveToStream(stream);
}

// ---- printing

bool TRLCustomReport::ShowPrintDialog() {
  // The dialog's range is every page: up to the count once the pages exist.
  FromPage = 1;
  ToPage = ReportState == rsReady ? MasterPages()->PageCount() : INT_MAX;
  return true;
}

void TRLCustomReport::PerformPrint() {
  RefuseWhilePreparing("Print");
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  // The paper must be set before RequirePrepared, because DoPrepare loads its metrics from this
  // same printer.
  printer.SetPaperSize(pageSetup_->PaperWidth(), pageSetup_->PaperHeight(),
                       pageSetup_->Orientation() == poLandscape, pageSetup_->ForceEmulation);
  if (TRLCustomPrintFilter *filter = DefaultFilter())
    RLFilters::SelectedFilter = filter;
  // Range, selection, parity and copies start afresh for each print, before the dialog can change
  // them.
  FromPage = 1;
  ToPage = INT_MAX;
  PageSelection.clear();
  printer.PageParity = TRLPrinterWrapper::ParityAll;
  printer.SetCopies(1);
  if (PrintDialog && !ShowPrintDialog()) {
    Canceled = true;
    throw EAbort("");
  }
  // A refused or cancelled preparation prints nothing; a failed one raises.
  if (!RequirePrepared())
    return;
  TRLGraphicStorage *pages = MasterPages();
  // The range may have been chosen before the pages existed, so it is cut to them now: 1 to
  // INT_MAX becomes 1 to 7 for seven pages.
  FromPage = std::max(FromPage, 1);
  ToPage = std::min(ToPage, pages->PageCount());
  TRLCustomFilter *filter = RLFilters::PrintFilter();
  if (filter)
    filter->ShowProgress = ShowProgress;
  // The printer's parity as the filters take it.
  int oddEven = printer.PageParity == TRLPrinterWrapper::ParityOdd    ? TRLCustomFilter::OddPages
                : printer.PageParity == TRLPrinterWrapper::ParityEven ? TRLCustomFilter::EvenPages
                                                                      : TRLCustomFilter::AllPages;
  RLFilters::FilterPages(pages, filter, FromPage, ToPage, PageSelection, oddEven);
}

// After loading pages the report takes their numbering, titles and paper.
void TRLCustomReport::TakeLoadedSettings() {
  FirstPageNumber = pages_->FirstPageNumber();
  // The title must come before the job title. In the other order, a loaded job title equal to the
  // report's old title would be overwritten by SetTitle.
  SetTitle(pages_->Title());
  SetJobTitle(pages_->JobTitle());
  pageSetup_->SetPaperSize(RLTypes::PaperSizeBySize(pages_->PaperWidth(), pages_->PaperHeight()));
  pageSetup_->SetOrientation(
      pages_->Orientation() == RLMetaFile::MetaOrientationLandscape ? poLandscape : poPortrait);
  // The exact measures follow the named size found for them, so those of the loaded pages have the
  // last word.
  pageSetup_->SetPaperWidth(pages_->PaperWidth());
  pageSetup_->SetPaperHeight(pages_->PaperHeight());
  // Marks the pages as finished, so that saving or printing does not run the data loop over them.
  ReportState = rsReady;
}

void TRLCustomReport::LoadFromFile(const std::string &fileName) {
  RefuseWhilePreparing("LoadFromFile");
  // Leaves the state at rsAbout until TakeLoadedSettings, so a load that throws does not pass for
  // a prepared report.
  Clear();
  pages_->LoadFromFile(fileName);
  TakeLoadedSettings();
}

void TRLCustomReport::LoadFromStream(TStream &stream) {
  RefuseWhilePreparing("LoadFromStream");
  Clear();
  pages_->LoadFromStream(stream);
  TakeLoadedSettings();
}

// ---- expressions

Variant TRLCustomReport::Parse(TRLCustomControl *control, const std::string &expression) {
  TRLExpressionParser *parser = expressionParser_.Get();
  if (!parser)
    return Variant();
  // The previous control is put back on both ways out, so an evaluation started inside another
  // returns the outer one its own control.
  TRLCustomControl *saved = parseControl_;
  parseControl_ = control;
  try {
    Variant v = parser->Evaluate(expression);
    parseControl_ = saved;
    return v;
  } catch (...) {
    parseControl_ = saved;
    throw;
  }
}

void TRLCustomReport::ResolveIdentifier(int key, const std::string &identifier,
                                        const Variant &params, Variant &result) {
  // A result control's aggregate functions come before the fields.
  auto *resultControl = ClassCast<TRLCustomDBResult>(parseControl_);
  if (resultControl) {
    Variant value = resultControl->ComputeBuiltIn(key, identifier, params);
    // An empty value means the identifier is none of the control's functions, and the search goes
    // on to the fields.
    if (!value.IsEmpty()) {
      result = value;
      return;
    }
  }
  // Climbs from the control being evaluated through its parents; the nearest data set with such a
  // field wins and hides fields of the same name further up. If none has it, result stays as it
  // came.
  for (TComponent *c = parseControl_; c; c = RLReport::ParentOf(c)) {
    TDataSource *source = nullptr;
    if (auto *db = ClassCast<TRLCustomDBControl>(c))
      source = db->DataSource();
    else if (auto *text = ClassCast<TRLCustomDBText>(c))
      source = text->DataSource();
    else if (auto *image = ClassCast<TRLCustomDBImage>(c))
      source = image->DataSource();
    else if (auto *memo = ClassCast<TRLCustomDBMemo>(c))
      source = memo->DataSource();
    else if (auto *skipper = ClassCast<TRLCustomSkipper>(c))
      source = skipper->DataSource();
    TDataSet *set = source ? source->DataSet() : nullptr;
    if (!set)
      continue;
    if (TField *f = set->FindField(identifier)) {
      // With ComputeNulls, a null field enters the result control's calculation as the empty value
      // for that field instead of null.
      if (resultControl && resultControl->ComputeNulls && f->IsNull())
        result = RLReport::EmptyFieldValue(f);
      else
        result = f->AsVariant();
      return;
    }
  }
}

void TRLCustomReport::BindParser(TRLExpressionParser *parser, bool bind) {
  if (!bind) {
    parser->OnResolveIdentifier.Clear();
    parser->OnTranslateToken.Clear();
    parser->OnFindAgregate.Clear();
    parser->OnSetAttribute.Clear();
    parser->OnGetAttribute.Clear();
    return;
  }
  // The handler holds a pointer to this report, so a parser must be unbound when the report lets
  // go of it, as SetExpressionParser does for the old one.
  parser->OnResolveIdentifier.Handler = [this, parser](TObject *, const std::string &identifier,
                                                       const Variant &params, Variant &result) {
    ResolveIdentifier(parser->IdentifierId(), identifier, params, result);
  };
  parser->OnTranslateToken.Handler = [](TObject *, std::string &, TRLParserTokenKind &) {};
  parser->OnFindAgregate.Handler = [](TObject *, TPersistent *owner, const std::string &name,
                                      TPersistent *&agregate) {
    auto *component = ClassCast<TComponent>(owner);
    if (!component)
      return;
    // Looks only at components the owner holds directly, ignoring case, and takes the first whose
    // name or friendly name fits. Without a match, agregate is left alone.
    for (int i = 0; i < component->ComponentCount(); ++i) {
      TComponent *c = component->Components(i);
      auto *rc = ClassCast<TRLCustomControl>(c);
      if (AnsiSameText(c->Name(), name) || (rc && AnsiSameText(rc->FriendlyName(), name))) {
        agregate = c;
        return;
      }
    }
  };
  parser->OnSetAttribute.Handler = [](TObject *, TPersistent *owner, const std::string &name,
                                      const Variant &value, bool &handled) {
    if (auto *rc = ClassCast<TRLCustomControl>(owner))
      handled = rc->SetAttribute(name, value);
  };
  parser->OnGetAttribute.Handler = [](TObject *, TPersistent *owner, const std::string &name,
                                      Variant &value) {
    // A data source stands for its data set, so the name is looked up as a field there.
    if (auto *source = ClassCast<TDataSource>(owner))
      owner = source->DataSet();
    if (auto *set = ClassCast<TDataSet>(owner)) {
      if (TField *f = set->FindField(name))
        value = f->AsVariant();
    } else if (auto *rc = ClassCast<TRLCustomControl>(owner)) {
      value = rc->GetAttribute(name);
    } else if (auto *font = ClassCast<TControlFont>(owner)) {
      // The attribute name plays no part for a font: the answer is always its name and size, such
      // as "Arial 10".
      value = Variant(font->Name() + " " + std::to_string(font->Size()));
    }
  };
}

void TRLCustomReport::SetExpressionParser(TRLExpressionParser *value) {
  if (value == expressionParser_.Get())
    return;
  // The old parser loses its handlers before the new one gets them; passing null only unbinds.
  if (TRLExpressionParser *old = expressionParser_.Get())
    BindParser(old, false);
  expressionParser_ = value;
  if (value)
    BindParser(value, true);
}
