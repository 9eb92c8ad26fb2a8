// The printer side over the CUPS print system: its destinations, their
// resolution, media and margins, and print jobs whose pages are drawn into a
// bitmap at the printer's resolution and sent as a PDF document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/print/Printers.h"

class TBitmap;

class TCupsPrinter : public TPrinterJobSettings {
public:
  // Reads the destinations of the server that CUPS_SERVER (or the client's
  // own configuration) names, with its default selected.
  TCupsPrinter();
  ~TCupsPrinter() override;
  TCupsPrinter(const TCupsPrinter &) = delete;
  TCupsPrinter &operator=(const TCupsPrinter &) = delete;

  std::vector<std::string> Printers() override;
  void Refresh() override;
  int PrinterIndex() const override { return selected_; }
  void SetPrinterIndex(int index) override;
  bool HasDevice() override;
  void ResetDevice() override;
  TPrinterCaps DeviceCaps() override;
  TPrinterDeviceMode *LockDeviceMode() override;
  void UnlockDeviceMode() override {}
  TPrinterInfo Info() override;
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  TCanvas &Canvas() override;

  // A destination's URI as display names show it: without user and password.
  static std::string WithoutLogin(const std::string &uri);

private:
  struct TDestinations;
  struct TLayout;
  struct TJob;

  void Load();
  void DropDevice();
  bool FetchDevice();
  TLayout Layout();
  void EmitPage();
  void CloseJob();
  std::string DestinationName() const;
  [[noreturn]] void Refused(const std::string &what) const;

  std::unique_ptr<TDestinations> dests_;
  int selected_ = -1;
  TPrinterDeviceMode mode_;
  std::unique_ptr<TBitmap> page_;
  std::unique_ptr<TJob> job_;
};
