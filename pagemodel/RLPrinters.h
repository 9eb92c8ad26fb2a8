// The one object through which the engine reaches the printer: the list of
// printers with their ports, selection, paper of the next job, print
// documents, and the page metrics that layout measures against.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/StringList.h"

class TPrinter;
class TCanvas;

// The selected printer's page in device pixels.
struct TRLPrinterMetrics {
  int PPIX = 0;
  int PPIY = 0;
  int PhysicalWidth = 0;
  int PhysicalHeight = 0;
  int MarginLeft = 0;
  int MarginTop = 0;
  int MarginRight = 0;
  int MarginBottom = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
};

class TRLPrinterWrapper {
public:
  // Over the process's printer, or over the one given (which must outlive it).
  explicit TRLPrinterWrapper(TPrinter *printer = nullptr);
  virtual ~TRLPrinterWrapper();
  TRLPrinterWrapper(const TRLPrinterWrapper &) = delete;
  TRLPrinterWrapper &operator=(const TRLPrinterWrapper &) = delete;

  // Entries "name|port", the port "?" until it is resolved.
  TStrings &Printers();
  std::string PrinterNames(int index);
  std::string PrinterPorts(int index);
  bool HasPrinter();
  int PrinterIndex();
  void SetPrinterIndex(int value);
  std::string PrinterName();
  void SetPrinterName(const std::string &value);
  std::string PrinterPort();
  std::string PrinterDisplayName(int index);
  int Copies();
  void SetCopies(int value);
  // Which pages of a range print.
  static constexpr uint8_t ParityOdd = 0, ParityEven = 1, ParityAll = 2;
  uint8_t PageParity = ParityAll;
  void Refresh();
  void SetPaperSize(double width, double height, bool landscape, bool forceEmulation);
  // Never raises: without a usable printer the fixed 300 dpi Letter metrics.
  void LoadMetrics(TRLPrinterMetrics &metrics);
  void BeginDoc(const std::string &title);
  void NewPage();
  void EndDoc();
  TCanvas &Canvas();
  bool SetupEnabled() const { return true; }
  bool ExecuteSetup();

private:
  TPrinter &Printer() const;
  void LoadPrinterList();

  TPrinter *printer_;
  std::unique_ptr<TStringList> list_;
};

namespace RLPrinters {
// The process's wrapper, created on the first call.
TRLPrinterWrapper &RLPrinter();
// Frees the wrapper (at shutdown).
void FreeRLPrinter();
// The metrics of a machine without a printer.
TRLPrinterMetrics NoPrinterMetrics();
} // namespace RLPrinters
