// The printer side without printers, and the process's printer.
#include "platform/print/Printers.h"

namespace {
[[noreturn]] void NoPrinter() { throw EPrinter("There is no default printer currently selected"); }
std::unique_ptr<TPrinter> g_printer;
} // namespace

TPrinterCaps TNoPrinter::DeviceCaps() { NoPrinter(); }
TPrinterInfo TNoPrinter::Info() { NoPrinter(); }
void TNoPrinter::BeginDoc() { NoPrinter(); }
void TNoPrinter::NewPage() { NoPrinter(); }
void TNoPrinter::EndDoc() { NoPrinter(); }
TCanvas &TNoPrinter::Canvas() { NoPrinter(); }

namespace Printers {

TPrinter &Printer() {
  if (!g_printer)
    g_printer = std::make_unique<TNoPrinter>();
  return *g_printer;
}

TPrinter &SetPrinter(std::unique_ptr<TPrinter> printer) {
  g_printer = std::move(printer);
  return Printer();
}

} // namespace Printers
