// The printer wrapper over the platform's printer.
#include "pagemodel/RLPrinters.h"

#include <cmath>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLTypes.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/print/Printers.h"
#include "platform/system/Strings.h"

namespace {

// Cuts at the first " on ", so "Laser on LPT1:" becomes "Laser" and a text without it comes back
// whole. SetPrinterName cuts both sides of its comparison this way.
std::string WithoutOnSuffix(const std::string &name) {
  size_t at = name.find(" on ");
  return at == std::string::npos ? name : name.substr(0, at);
}

// Owned here and handed out by reference: after FreeRLPrinter such references dangle, and the next
// RLPrinter call builds a wrapper with an unloaded list and default PageParity.
std::unique_ptr<TRLPrinterWrapper> g_wrapper;

} // namespace

TRLPrinterWrapper::TRLPrinterWrapper(TPrinter *printer) : printer_(printer) {}
TRLPrinterWrapper::~TRLPrinterWrapper() = default;

// Chosen anew on each call, so a wrapper built without a printer follows the process's one.
// Neither is owned.
TPrinter &TRLPrinterWrapper::Printer() const { return printer_ ? *printer_ : Printers::Printer(); }

void TRLPrinterWrapper::LoadPrinterList() {
  list_ = std::make_unique<TStringList>();
  for (const std::string &name : Printer().Printers())
    list_->Add(name + "|?");
}

// The list is loaded on first use and dropped by Refresh, so a returned reference must not be kept
// across Refresh or ExecuteSetup.
TStrings &TRLPrinterWrapper::Printers() {
  if (!list_)
    LoadPrinterList();
  return *list_;
}

std::string TRLPrinterWrapper::PrinterNames(int index) {
  return RLUtils::Token(Printers()[index], 1, '|');
}

std::string TRLPrinterWrapper::PrinterPorts(int index) {
  return RLUtils::Token(Printers()[index], 2, '|');
}

// Not a pure test: with nothing selected and a non-empty list it selects the first printer, then
// reads the index again to see whether that took hold.
bool TRLPrinterWrapper::HasPrinter() {
  if (Printer().PrinterIndex() < 0 && Printers().Count() > 0)
    Printer().SetPrinterIndex(0);
  return Printer().PrinterIndex() >= 0;
}

int TRLPrinterWrapper::PrinterIndex() {
  // Called for its side effect of selecting a default; the index can still be negative when there
  // are no printers.
  HasPrinter();
  return Printer().PrinterIndex();
}

void TRLPrinterWrapper::SetPrinterIndex(int value) {
  if (value >= 0 && value < Printers().Count())
    Printer().SetPrinterIndex(value);
}

std::string TRLPrinterWrapper::PrinterName() {
  int index = PrinterIndex();
  if (index < 0 || index >= Printers().Count())
    return "";
  return PrinterNames(index);
}

// Accepts a bare name, "name|port" or "name on port". The first match in list order is selected;
// without a match the current selection stays.
void TRLPrinterWrapper::SetPrinterName(const std::string &value) {
  std::string wanted = WithoutOnSuffix(RLUtils::Token(value, 1, '|'));
  for (int i = 0; i < Printers().Count(); ++i)
    if (AnsiSameText(WithoutOnSuffix(PrinterNames(i)), wanted)) {
      SetPrinterIndex(i);
      return;
    }
}

std::string TRLPrinterWrapper::PrinterPort() {
  int index = PrinterIndex();
  if (index < 0 || index >= Printers().Count())
    return "";
  // Resolved once for the selected printer and written back into its entry, so later calls skip
  // the device. A server "srv" with share "laser" gives "srv\laser"; an empty server name gives
  // the plain port.
  if (PrinterPorts(index) == "?") {
    Printer().ResetDevice();
    TPrinterInfo info = Printer().Info();
    std::string port =
        info.ServerName.empty() ? info.PortName : info.ServerName + "\\" + info.ShareName;
    Printers().Put(index, RLUtils::SetToken(Printers()[index], 2, port));
  }
  return PrinterPorts(index);
}

std::string TRLPrinterWrapper::PrinterDisplayName(int index) {
  if (index < 0 || index >= Printers().Count())
    return "";
  std::string name = PrinterNames(index), port = PrinterPorts(index);
  // An unresolved "?" is left out rather than looked up, since Info describes only the selected
  // printer.
  if (port != "?" && !port.empty() && port != name)
    return name + " " + RLConsts::ActiveLocaleStrings.TextAt + " " + port;
  return name;
}

int TRLPrinterWrapper::Copies() { return Printer().Copies(); }
void TRLPrinterWrapper::SetCopies(int value) { Printer().SetCopies(value); }

void TRLPrinterWrapper::Refresh() {
  list_.reset();
  // Read before the platform's refresh and the deselection below, which would lose it. It is a
  // position, not a name: a remembered 4 with 3 printers left becomes 2.
  int remembered = Printer().PrinterIndex();
  Printer().Refresh();
  Printer().SetPrinterIndex(-1);
  int count = Printers().Count();
  if (remembered >= 0 && count > 0)
    Printer().SetPrinterIndex(remembered < count ? remembered : count - 1);
}

void TRLPrinterWrapper::SetPaperSize(double width, double height, bool landscape,
                                     bool /*forceEmulation*/) {
  RLTypes::TRLDetectedPaper paper = RLTypes::DetectPaperSize(landscape, width, height);
  if (HasPrinter()) {
    TPrinterDeviceMode *mode = Printer().LockDeviceMode();
    if (!mode) {
      Printer().ResetDevice();
      mode = Printer().LockDeviceMode();
    }
    // Raised, not a silent abort: a print run must not end as if it was cancelled.
    if (!mode)
      throw EPrinter("The printer \"" + PrinterName() + "\" gives no device settings");
    uint32_t fields = mode->Fields;
    mode->Fields |= TPrinterDeviceMode::dmPaperSize;
    mode->PaperSize = static_cast<int16_t>(paper.PaperCode);
    // Only a user size carries its own measures, in tenths of a millimetre: 841 x 1189 is sent as
    // 8410 x 11890. A zero measure leaves the driver's value and field bit alone.
    if (paper.PaperCode == 256) {
      if (paper.PaperWidth != 0) {
        mode->PaperWidth = static_cast<int16_t>(std::nearbyint(paper.PaperWidth * 10));
        mode->Fields |= TPrinterDeviceMode::dmPaperWidth;
      }
      if (paper.PaperHeight != 0) {
        mode->PaperLength = static_cast<int16_t>(std::nearbyint(paper.PaperHeight * 10));
        mode->Fields |= TPrinterDeviceMode::dmPaperLength;
      }
    }
    // Tests the bits read before the changes above, so the orientation is written only where the
    // driver had already marked that field as used.
    if (fields & TPrinterDeviceMode::dmOrientation)
      mode->Orientation = static_cast<int16_t>(paper.Orientation);
    Printer().UnlockDeviceMode();
  }
  Printer().SetOrientation(paper.Orientation == 1 ? TPrinterOrientation::Portrait
                                                  : TPrinterOrientation::Landscape);
  Printer().NotifyDeviceModeChange(PrinterName());
}

void TRLPrinterWrapper::LoadMetrics(TRLPrinterMetrics &metrics) {
  try {
    // The exceptions thrown in this block are caught below, so their texts never reach the caller;
    // they only lead to the fallback.
    if (!HasPrinter())
      throw Exception("Nenhuma impressora selecionada.");
    if (!Printer().HasDevice()) {
      Printer().ResetDevice();
      if (!Printer().HasDevice())
        throw Exception("Handle n\xE3o dispon\xEDvel.");
    }
    TPrinterCaps caps = Printer().DeviceCaps();
    metrics.PPIX = caps.LogPixelsX;
    metrics.PPIY = caps.LogPixelsY;
    metrics.PhysicalWidth = caps.PhysicalWidth;
    metrics.PhysicalHeight = caps.PhysicalHeight;
    metrics.MarginLeft = caps.PhysicalOffsetX;
    metrics.MarginTop = caps.PhysicalOffsetY;
    metrics.ClientWidth = caps.HorzRes;
    metrics.ClientHeight = caps.VertRes;
    // The device gives only the left and top offsets, so the other margins are what remains: 2550
    // - 75 - 2400 = 75.
    metrics.MarginRight = metrics.PhysicalWidth - metrics.MarginLeft - metrics.ClientWidth;
    metrics.MarginBottom = metrics.PhysicalHeight - metrics.MarginTop - metrics.ClientHeight;
  } catch (const Exception &) {
    // Replaces the whole structure, so values filled in before a failure do not mix with the
    // fallback.
    metrics = RLPrinters::NoPrinterMetrics();
  }
}

void TRLPrinterWrapper::BeginDoc(const std::string &title) {
  Printer().SetTitle(title);
  Printer().BeginDoc();
  Printer().Canvas().Font.SetPixelsPerInch(Printer().DeviceCaps().LogPixelsY);
}

void TRLPrinterWrapper::NewPage() { Printer().NewPage(); }

void TRLPrinterWrapper::EndDoc() {
  // Remembered because the selection is put back after the job ends; a negative index is ignored
  // by SetPrinterIndex.
  int selected = Printer().PrinterIndex();
  Printer().EndDoc();
  SetPrinterIndex(selected);
}

TCanvas &TRLPrinterWrapper::Canvas() { return Printer().Canvas(); }

bool TRLPrinterWrapper::ExecuteSetup() {
  Refresh();
  return Printer().ExecuteSetup();
}

namespace RLPrinters {

TRLPrinterWrapper &RLPrinter() {
  if (!g_wrapper)
    g_wrapper = std::make_unique<TRLPrinterWrapper>();
  return *g_wrapper;
}

void FreeRLPrinter() { g_wrapper.reset(); }

// At 300 dpi, 2550 x 3300 pixels are 8.5 x 11 inches and 75 is a quarter inch; the client area is
// the page less both margins, 2550 - 150 = 2400 and 3300 - 150 = 3150.
TRLPrinterMetrics NoPrinterMetrics() {
  TRLPrinterMetrics m;
  m.PPIX = 300;
  m.PPIY = 300;
  m.PhysicalWidth = 2550;
  m.PhysicalHeight = 3300;
  m.MarginLeft = 75;
  m.MarginTop = 75;
  m.MarginRight = 75;
  m.MarginBottom = 75;
  m.ClientWidth = 2400;
  m.ClientHeight = 3150;
  return m;
}

} // namespace RLPrinters
