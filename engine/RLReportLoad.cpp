// Opening saved page files: the routines that scripts call to load a page
// file into a report of its own, directly or through the file-open dialog.
#include "engine/RLReport.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Files.h"

namespace RLReport {

void LoadReportFromFile(const std::string &fileName) {
  // Checked first, so that a wrong name creates nothing.
  if (!FileExists(fileName))
    throw Exception(RLConsts::ActiveLocaleStrings.TextFileNotFound + " \"" + fileName + "\"");
  // A plain component holds the report: without a window a form adds nothing.
  // The report and its page storage, temporary file included, go with it.
  TOwned<TComponent> holder{new TComponent(nullptr)};
  auto *report = new TRLCustomReport(holder.get());
  report->LoadFromFile(fileName);
  // Previewing would show nothing here, and with ForcePrepare it would first
  // clear the pages just loaded; loading is where the routine ends.
}

TOwned<TOpenDialog> NewLoadReportDialog() {
  TOwned<TOpenDialog> dialog{new TOpenDialog(nullptr)};
  dialog->DefaultExt = RLUtils::FormatFileExt(".rpf");
  dialog->Filter = RLUtils::AddFileFilter("", "Vellix Report Tool", ".rpf");
  dialog->FilterIndex = 1;
  dialog->Title = RLConsts::ActiveLocaleStrings.TextLoadReport;
  return dialog;
}

void LoadReportDialog() {
  TOwned<TOpenDialog> dialog = NewLoadReportDialog();
  if (dialog->Execute())
    LoadReportFromFile(dialog->FileName);
}

} // namespace RLReport
