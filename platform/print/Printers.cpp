// The printer side without printers, and the process's printer.
#include "platform/print/Printers.h"

namespace {
// Holds the process's one printer object and the device and job operations of the side that has
// none, all of which raise EPrinter. Access goes through Printer, which fills an empty g_printer
// with a TNoPrinter.
std::unique_ptr<TPrinter> g_printer;
} // namespace

TPrinterCaps TNoPrinter::DeviceCaps() { Printers::NoDefaultPrinter(); }
TPrinterInfo TNoPrinter::Info() { Printers::NoDefaultPrinter(); }
void TNoPrinter::BeginDoc() { Printers::NoDefaultPrinter(); }
void TNoPrinter::NewPage() { Printers::NoDefaultPrinter(); }
void TNoPrinter::EndDoc() { Printers::NoDefaultPrinter(); }
TCanvas &TNoPrinter::Canvas() { Printers::NoDefaultPrinter(); }

namespace Printers {

void NoDefaultPrinter() { throw EPrinter("There is no default printer currently selected"); }

TPrinter &Printer() {
  if (!g_printer)
    g_printer = std::make_unique<TNoPrinter>();
  return *g_printer;
}

TPrinter &SetPrinter(std::unique_ptr<TPrinter> printer) {
  // Frees the previous side. A null argument leaves g_printer empty, and the call below then
  // creates a TNoPrinter.
  g_printer = std::move(printer);
  return Printer();
}

} // namespace Printers
