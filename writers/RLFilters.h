// The filter framework: the base classes of every output filter (printing and
// saving), the list of live filters, the choice of a save filter by file
// extension, and the page driver that feeds one filter page by page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pagemodel/RLTypes.h"
#include "platform/core/Classes.h"

class TRLGraphicStorage;
class TRLGraphicSurface;
class TStrings;

// What stands for the progress window: silent, it never shows or prints
// anything. It counts the steps of a run and passes a cancel request on to
// its handler at the next step, as a window would when it processes its
// messages between pages.
class TRLFilterProgress {
public:
  explicit TRLFilterProgress(std::string title) : Title(std::move(title)) {}

  // A click on the cancel button: it takes effect at the next Step.
  void RequestCancel() { cancelRequested_ = true; }
  void Step();

  std::string Title;
  int Max = 0;
  int Position = 0;
  std::function<void()> OnCancel;

private:
  bool cancelRequested_ = false;
};

class TRLCustomFilter : public TComponent {
  VLX_CLASS(TRLCustomFilter, TComponent)
public:
  explicit TRLCustomFilter(TComponent *owner);
  ~TRLCustomFilter() override;

  void Notification(TComponent *component, TOperation operation) override;

  // What a writer implements.
  virtual void InternalBeginDoc() = 0;
  virtual void InternalEndDoc() = 0;
  virtual void InternalNewPage() = 0;
  virtual void InternalDrawPage(TRLGraphicSurface *page) = 0;
  virtual std::string GetDisplayLabel() { return GetDisplayName(); }
  // The kinds of page objects the writer draws (RLMetaFile::TRLObjectKinds):
  // pages not in memory are read back with those alone. Every kind unless a
  // writer says otherwise.
  virtual uint32_t ObjectKindsRead() const;

  std::string GetDisplayName() const { return displayName_.empty() ? Name() : displayName_; }
  void SetDisplayName(const std::string &value) { displayName_ = value; }
  // A writer that publishes DisplayName stores it only when it says more than the name.
  bool DisplayNameStored() const { return GetDisplayName() != Name(); }

  TRLGraphicStorage *Pages() const { return pages_; }
  void SetPages(TRLGraphicStorage *value);

  void BeginDoc();
  void EndDoc();
  void NewPage();
  void DrawPage(TRLGraphicSurface *page);

  // Which pages FilterPages writes of those it is given.
  static constexpr int AllPages = 0, OddPages = 1, EvenPages = 2;
  // Writes the pages FirstPage to LastPage (-1: to the last) of the storage,
  // those of Selection when it is not empty, odd ones only for OddPages and
  // even ones for EvenPages, as many times as the printer's copies when asked to.
  void FilterPages(TRLGraphicStorage *pages, int firstPage, int lastPage,
                   const std::string &selection, int oddEven);
  void CancelFiltering() { Canceled = true; }
  // The progress display; exists only during a run with ShowProgress.
  TRLFilterProgress *Progress() const { return progress_.get(); }

  bool ShowProgress = true;
  bool Canceled = false;
  bool UsePrinterCopies = false;

protected:
  // True while FilterPages ends a document after a failure outside the
  // writer's own drawing (a page that cannot be read back, a subclass's
  // error): the writer then leaves no document, as when its own page fails.
  bool DocumentFailed() const { return documentFailed_; }

private:
  void ShowProgressForm();
  void HideProgressForm();

  std::string displayName_;
  TRLGraphicStorage *pages_ = nullptr;
  bool documentFailed_ = false;
  std::unique_ptr<TRLFilterProgress> progress_;
};

// Filters that print; the print dialog asks them for their options.
class TRLCustomPrintFilter : public TRLCustomFilter {
  VLX_CLASS(TRLCustomPrintFilter, TRLCustomFilter)
public:
  using TRLCustomFilter::TRLCustomFilter;

  virtual std::string GetOptionsLabel() { return ""; }
  // None: the filter has no options.
  virtual TStrings *GetOptions() { return nullptr; }
  virtual int GetOptionIndex() { return -1; }
  virtual void SetOptionIndex(int) {}
  virtual void SetOrientation(TRLPageOrientation) {}
};

// Filters that write a file of their extension.
class TRLCustomSaveFilter : public TRLCustomFilter {
  VLX_CLASS(TRLCustomSaveFilter, TRLCustomFilter)
public:
  explicit TRLCustomSaveFilter(TComponent *owner) : TRLCustomFilter(owner) {}

  std::string FileName;
  // With or without the leading ".".
  std::string DefaultExt;
};

namespace RLFilters {

// Every live filter, in creation order.
const std::vector<TRLCustomFilter *> &ActiveFilters();

// The filter the print step and the dialogs picked; cleared when it is freed.
extern TRLCustomFilter *SelectedFilter;

// Whether PageNo is among the pages that Selection names ("1;3;5-12"); an
// empty selection names every page.
bool PageInSelection(int pageNo, const std::string &selection);

// The first live save filter whose extension is that of the file name, or none.
TRLCustomSaveFilter *SaveFilterByFileName(const std::string &fileName);

// The printing filter that FilterPages uses when it is given no filter and
// none is selected; the print spool registers itself here.
using TRLPrintFallback = std::function<TRLCustomFilter *()>;
void RegisterPrintFallback(TRLPrintFallback fallback);

// The filter that printing uses when it is given none: the selected filter,
// else the registered print fallback; none without either.
TRLCustomFilter *PrintFilter();

// Runs the driver of Filter, else of the selected filter, else of the
// registered print fallback; without any, raises the "printer not found" error.
void FilterPages(TRLGraphicStorage *pages, TRLCustomFilter *filter, int firstPage, int lastPage,
                 const std::string &selection, int oddEven);

} // namespace RLFilters
