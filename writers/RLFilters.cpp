// The filter framework: live filters, the choice by extension, page selection
// and the page driver that hands a storage's pages to a filter one by one.
#include "writers/RLFilters.h"

#include <algorithm>
#include <utility>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLPrinters.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Strings.h"

namespace {

// Keeps the list of existing filters, picks one by file extension or as the printing default, and
// drives it through a document. A filter enters the list in its constructor and leaves it in its
// destructor, so the list holds no freed filter. FilterPages links the storage, calls BeginDoc,
// then DrawPage for each chosen page with NewPage between two of them, then EndDoc; these forward
// to the Internal methods a writer overrides. A cancel request travels from the progress object's
// Step through OnCancel to Canceled, which the driver checks after each page.
std::vector<TRLCustomFilter *> &LiveFilters() {
  // Built by the first filter, so it outlives every filter.
  static std::vector<TRLCustomFilter *> filters;
  return filters;
}

RLFilters::TRLPrintFallback &PrintFallback() {
  static RLFilters::TRLPrintFallback fallback;
  return fallback;
}

} // namespace

TRLCustomFilter *RLFilters::SelectedFilter = nullptr;

const std::vector<TRLCustomFilter *> &RLFilters::ActiveFilters() { return LiveFilters(); }

// ---------------------------------------------------------------- progress

void TRLFilterProgress::Step() {
  ++Position;
  if (cancelRequested_) {
    // Cleared before the handler runs, so one request fires once and a request made inside the
    // handler waits for the next step.
    cancelRequested_ = false;
    if (OnCancel)
      OnCancel();
  }
}

// ---------------------------------------------------------------- filters

TRLCustomFilter::TRLCustomFilter(TComponent *owner) : TComponent(owner) {
  LiveFilters().push_back(this);
}

TRLCustomFilter::~TRLCustomFilter() {
  auto &filters = LiveFilters();
  // The others keep their creation order, which decides the winner when two save filters share an
  // extension.
  filters.erase(std::remove(filters.begin(), filters.end(), this), filters.end());
  if (RLFilters::SelectedFilter == this)
    RLFilters::SelectedFilter = nullptr;
  if (TRLGraphicStorage *pages = std::exchange(pages_, nullptr))
    pages->Unlink(this);
  HideProgressForm();
}

void TRLCustomFilter::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && pages_ && component == pages_)
    pages_ = nullptr;
}

void TRLCustomFilter::SetPages(TRLGraphicStorage *value) {
  if (value == pages_)
    return;
  if (TRLGraphicStorage *old = std::exchange(pages_, nullptr))
    old->Unlink(this);
  pages_ = value;
  if (pages_)
    pages_->Link(this);
}

void TRLCustomFilter::BeginDoc() { InternalBeginDoc(); }

void TRLCustomFilter::EndDoc() {
  // The writer finishes while Pages() is still set, so it can read the storage, as the HTML writer
  // does for its title. If it throws, CleanUp in FilterPages drops the storage.
  InternalEndDoc();
  SetPages(nullptr);
}

void TRLCustomFilter::NewPage() { InternalNewPage(); }

void TRLCustomFilter::DrawPage(TRLGraphicSurface *page) { InternalDrawPage(page); }

uint32_t TRLCustomFilter::ObjectKindsRead() const { return RLMetaFile::AllObjectKinds; }

void TRLCustomFilter::ShowProgressForm() {
  HideProgressForm();
  progress_ = std::make_unique<TRLFilterProgress>(RLConsts::ActiveLocaleStrings.TextSaving);
  progress_->OnCancel = [this] { CancelFiltering(); };
}

void TRLCustomFilter::HideProgressForm() { progress_.reset(); }

void TRLCustomFilter::FilterPages(TRLGraphicStorage *pages, int firstPage, int lastPage,
                                  const std::string &selection, int oddEven) {
  Canceled = false;
  const int pageCount = pages->PageCount();
  if (lastPage == -1 || lastPage > pageCount)
    lastPage = pageCount;
  // Runs on every way out, including a throw from BeginDoc, after which EndDoc is not called.
  struct CleanUp {
    TRLCustomFilter *self;
    ~CleanUp() {
      self->SetPages(nullptr);
      self->HideProgressForm();
    }
  } cleanUp{this};
  if (ShowProgress)
    ShowProgressForm();
  const int copies = UsePrinterCopies ? RLPrinters::RLPrinter().Copies() : 1;
  if (ShowProgress) {
    // Pages 2 to 5 in 3 copies give (5 - 2 + 1) * 3 = 12 steps. Pages skipped by selection or
    // parity count too, so Position can end below Max.
    int64_t steps = (static_cast<int64_t>(lastPage) - firstPage + 1) * copies;
    progress_->Max = static_cast<int>(std::clamp<int64_t>(steps, 0, INT32_MAX));
    progress_->Position = 0;
  }
  SetPages(pages);
  documentFailed_ = false;
  // Outside the try: a writer that fails here cleans up by itself, since no EndDoc follows.
  BeginDoc();
  try {
    const RLMetaFile::TRLObjectKinds kinds = ObjectKindsRead();
    // A page read for this writer alone, until the next is read.
    std::unique_ptr<TRLGraphicSurface> partial;
    // drawn lasts across copies, so NewPage also separates the last page of one copy from the
    // first of the next.
    bool drawn = false, stop = false;
    for (int copy = 1; copy <= copies && !stop; ++copy) {
      for (int64_t pageNo = firstPage; pageNo <= lastPage; ++pageNo) {
        // Selection and parity test the page's own number: selection 3;4 with OddPages writes page
        // 3 alone.
        if ((!selection.empty() &&
             !RLFilters::PageInSelection(static_cast<int>(pageNo), selection)) ||
            (oddEven == OddPages && pageNo % 2 == 0) || (oddEven == EvenPages && pageNo % 2 != 0))
          continue;
        // The page is fetched before the break, so that a break always has a page after it.
        if (pageNo < 1 || pageNo > pageCount)
          break; // no such page: this copy ends
        TRLGraphicSurface *page = pages->PageOfKinds(static_cast<int>(pageNo) - 1, kinds, partial);
        if (!page)
          throw EReadError("Page " + std::to_string(pageNo) + " of " + std::to_string(pageCount) +
                           " cannot be read");
        if (drawn)
          NewPage();
        drawn = true;
        DrawPage(page);
        if (ShowProgress)
          progress_->Step();
        if (Canceled) {
          // A cancelled run leaves the loops without an error, so the document is ended normally
          // with the pages drawn so far.
          stop = true;
          break;
        }
      }
    }
  } catch (...) {
    // The document is ended in every case; a failure to end it does not hide
    // the failure that came first.
    documentFailed_ = true;
    // The flag is already set, so InternalEndDoc can ask DocumentFailed() and drop its output
    // instead of finishing it.
    try {
      EndDoc();
    } catch (...) {
    }
    throw;
  }
  EndDoc();
}

// ---------------------------------------------------------------- unit routines

bool RLFilters::PageInSelection(int pageNo, const std::string &selection) {
  // Semicolons split the list and the first dash splits an item: 5-12 gives 5 to 12, a lone 3
  // gives 3 to 3. A bound that is no number becomes -1, so -5 matches pages 1 to 5, while 7- runs
  // from 7 to -1 and matches none.
  std::string s = Trim(selection);
  if (s.empty())
    return true;
  while (!s.empty()) {
    size_t semicolon = s.find(';');
    std::string item = s.substr(0, semicolon);
    s.erase(0, semicolon == std::string::npos ? s.size() : semicolon + 1);
    size_t dash = item.find('-');
    std::string lo = dash == std::string::npos ? item : item.substr(0, dash);
    std::string hi = dash == std::string::npos ? item : item.substr(dash + 1);
    int from = StrToIntDef(Trim(lo), -1), to = StrToIntDef(Trim(hi), -1);
    if (from <= pageNo && pageNo <= to)
      return true;
  }
  return false;
}

TRLCustomSaveFilter *RLFilters::SaveFilterByFileName(const std::string &fileName) {
  // The extension of the name itself: a dot in a folder's name does not count.
  size_t folder = fileName.find_last_of("/\\");
  size_t dot = fileName.rfind('.');
  std::string ext;
  if (dot != std::string::npos && (folder == std::string::npos || dot > folder))
    ext = fileName.substr(dot);
  ext = RLUtils::FormatFileExt(ext);
  // Both extensions pass through the same formatting and are compared without case; when several
  // filters match, the oldest wins.
  for (TRLCustomFilter *filter : LiveFilters())
    if (auto *save = dynamic_cast<TRLCustomSaveFilter *>(filter))
      if (AnsiSameText(ext, RLUtils::FormatFileExt(save->DefaultExt)))
        return save;
  return nullptr;
}

void RLFilters::RegisterPrintFallback(TRLPrintFallback fallback) {
  PrintFallback() = std::move(fallback);
}

TRLCustomFilter *RLFilters::PrintFilter() {
  if (SelectedFilter)
    return SelectedFilter;
  // The fallback is asked on each call, and a null from it becomes the printer error in
  // FilterPages.
  return PrintFallback() ? PrintFallback()() : nullptr;
}

void RLFilters::FilterPages(TRLGraphicStorage *pages, TRLCustomFilter *filter, int firstPage,
                            int lastPage, const std::string &selection, int oddEven) {
  if (!filter)
    filter = PrintFilter();
  if (!filter)
    throw EPrinter(RLConsts::ActiveLocaleStrings.TextPrinterNotFound);
  filter->FilterPages(pages, firstPage, lastPage, selection, oddEven);
}

// ---------------------------------------------------------------- class information

const TClassInfo &TRLCustomFilter::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRLCustomFilter>("TRLCustomFilter").Build();
  return info;
}

const TClassInfo &TRLCustomPrintFilter::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRLCustomPrintFilter>("TRLCustomPrintFilter").Build();
  return info;
}

const TClassInfo &TRLCustomSaveFilter::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRLCustomSaveFilter>("TRLCustomSaveFilter").Build();
  return info;
}
