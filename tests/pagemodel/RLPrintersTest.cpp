// The printer wrapper: the fixed metrics of a machine without printers, and
// list, selection, ports, paper and metrics over a printing system held in
// memory.
#include <gtest/gtest.h>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLPrinters.h"
#include "platform/graphics/Graphics.h"
#include "platform/print/Printers.h"
#include "tests/MemoryPrinter.h"

namespace {

// These numbers hang together: 2550 by 3300 dots at 300 per inch is a page of 8.5 by 11 inches,
// and taking 75 dots off both sides leaves 2400 by 3150 to print on. The same set is expected with
// no printer at all and for a selected printer that has no device.
void ExpectNoPrinterMetrics(const TRLPrinterMetrics &m) {
  EXPECT_EQ(m.PPIX, 300);
  EXPECT_EQ(m.PPIY, 300);
  EXPECT_EQ(m.PhysicalWidth, 2550);
  EXPECT_EQ(m.PhysicalHeight, 3300);
  EXPECT_EQ(m.MarginLeft, 75);
  EXPECT_EQ(m.MarginTop, 75);
  EXPECT_EQ(m.MarginRight, 75);
  EXPECT_EQ(m.MarginBottom, 75);
  EXPECT_EQ(m.ClientWidth, 2400);
  EXPECT_EQ(m.ClientHeight, 3150);
}

TEST(RLPrinters, NoPrinterGivesFixedMetricsAndNothingElse) {
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  EXPECT_EQ(&printer, &RLPrinters::RLPrinter());
  TRLPrinterMetrics m;
  // A stale value goes in first, so the check proves that LoadMetrics overwrites the record.
  m.PPIX = 1;
  EXPECT_NO_THROW(printer.LoadMetrics(m));
  ExpectNoPrinterMetrics(m);
  EXPECT_FALSE(printer.HasPrinter());
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_EQ(printer.PrinterName(), "");
  EXPECT_EQ(printer.PrinterPort(), "");
  EXPECT_EQ(printer.PrinterDisplayName(-1), "");
  EXPECT_EQ(printer.Printers().Count(), 0);
  EXPECT_EQ(printer.PageParity, 2);
  EXPECT_TRUE(printer.SetupEnabled());
  EXPECT_FALSE(printer.ExecuteSetup());
  EXPECT_NO_THROW(printer.SetPaperSize(210, 297, true, false));
  EXPECT_EQ(Printers::Printer().Orientation(), TPrinterOrientation::Landscape);
  // The shared printer object outlives this test, so the orientation is turned back before later
  // tests use it.
  printer.SetPaperSize(210, 297, false, false);
  EXPECT_THROW(printer.BeginDoc("job"), EPrinter);
}

TEST(RLPrinters, SelectionNamesAndPorts) {
  TMemoryPrinter system;
  // The three strings after a name are server, share and port. With a server the port text becomes
  // server\share and the third string is not used, so "x" never shows up below.
  system.Installed = {{"Laser", {"", "", "LPT1:"}},
                      {"hp laserjet on LPT2:", {"", "", "LPT2:"}},
                      {"HP LaserJet", {"server", "hp", "x"}},
                      {"Same", {"", "", "Same"}}};
  TRLPrinterWrapper printer(&system);
  EXPECT_TRUE(printer.HasPrinter());
  EXPECT_EQ(printer.PrinterIndex(), 0);
  // The list keeps name and port in one entry split by a bar, with "?" until the port is asked
  // for.
  EXPECT_EQ(printer.Printers()[0], "Laser|?");
  EXPECT_EQ(printer.PrinterDisplayName(0), "Laser"); // port not yet known
  EXPECT_EQ(printer.PrinterPort(), "LPT1:");
  EXPECT_EQ(printer.PrinterPort(), "LPT1:");
  EXPECT_EQ(system.InfoCalls, 1); // resolved once, then kept in the list
  EXPECT_EQ(printer.PrinterDisplayName(0),
            "Laser " + RLConsts::ActiveLocaleStrings.TextAt + " LPT1:");

  // The match ignores case, the bar part and the port after " on ", so this text fits both entry 1
  // and entry 2. The earlier one wins, although entry 2 has the plain name.
  printer.SetPrinterName("HP LaserJet on LPT1:|?");
  EXPECT_EQ(printer.PrinterIndex(), 1);
  printer.SetPrinterIndex(2);
  EXPECT_EQ(printer.PrinterPort(), "server\\hp");
  printer.SetPrinterIndex(3);
  EXPECT_EQ(printer.PrinterPort(), "Same");
  // A port equal to the printer's name is not repeated in the display name.
  EXPECT_EQ(printer.PrinterDisplayName(3), "Same");
  printer.SetPrinterIndex(9); // outside the list: ignored
  EXPECT_EQ(printer.PrinterIndex(), 3);
  printer.SetPrinterName("nobody");
  EXPECT_EQ(printer.PrinterIndex(), 3);
  // The list after a refresh gets the same four printers, so index 3 is still in range once the
  // setup returns.
  system.AfterRefresh = system.Installed;
  EXPECT_TRUE(printer.ExecuteSetup());
  EXPECT_EQ(printer.PrinterIndex(), 3);
}

TEST(RLPrinters, RefreshKeepsTheIndexWithinTheList) {
  TMemoryPrinter system;
  system.Installed = {{"A", {}}, {"B", {}}, {"C", {}}};
  TRLPrinterWrapper printer(&system);
  printer.SetPrinterIndex(2);
  // The last of three printers is selected when the list shrinks to two, so the index drops from 2
  // to 1, the new last entry. With an empty list it becomes -1, which HasPrinter reports as no
  // printer.
  system.AfterRefresh = {{"A", {}}, {"B", {}}};
  printer.Refresh();
  EXPECT_EQ(printer.PrinterIndex(), 1);
  EXPECT_EQ(printer.Printers().Count(), 2);
  system.AfterRefresh = {};
  printer.Refresh();
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_FALSE(printer.HasPrinter());
}

TEST(RLPrinters, PaperSizeAndMetricsOfAPrinter) {
  TMemoryPrinter system;
  system.Installed = {{"Laser", {}}, {"Plotter", {}, false, false}};
  TRLPrinterWrapper printer(&system);
  // Only the orientation bit is set beforehand, which shows that SetPaperSize adds its own bits
  // and keeps those already there.
  system.Mode.Fields = TPrinterDeviceMode::dmOrientation;
  // Sizes go in as millimetres and are stored in tenths, so 100 by 150 becomes 1000 by 1500 under
  // paper code 256. The size 210 by 297 further down gets a code of its own, 9.
  printer.SetPaperSize(100, 150, false, false);
  EXPECT_EQ(system.Mode.PaperSize, 256);
  EXPECT_EQ(system.Mode.PaperWidth, 1000);
  EXPECT_EQ(system.Mode.PaperLength, 1500);
  EXPECT_EQ(system.Mode.Orientation, 1);
  EXPECT_EQ(system.Mode.Fields,
            TPrinterDeviceMode::dmOrientation | TPrinterDeviceMode::dmPaperSize |
                TPrinterDeviceMode::dmPaperWidth | TPrinterDeviceMode::dmPaperLength);
  EXPECT_EQ(system.Notified, "Laser");
  printer.SetPaperSize(210, 297, true, false);
  EXPECT_EQ(system.Mode.PaperSize, 9);
  EXPECT_EQ(system.Mode.Orientation, 2);
  EXPECT_EQ(system.Orient, TPrinterOrientation::Landscape);

  TRLPrinterMetrics m;
  printer.LoadMetrics(m);
  EXPECT_EQ(m.PPIX, 600);
  EXPECT_EQ(m.MarginLeft, 100);
  EXPECT_EQ(m.MarginTop, 120);
  // Right and bottom margins are what remains of the sheet after the first margin and the
  // printable area: 100 dots across and 180 down.
  EXPECT_EQ(m.MarginRight, 5100 - 100 - 4900);
  EXPECT_EQ(m.MarginBottom, 6600 - 120 - 6300);
  printer.BeginDoc("job");
  EXPECT_EQ(printer.Canvas().Font.PixelsPerInch(), 600);

  // A printer without a device falls back silently; one without settings
  // fails the paper change, naming the printer.
  printer.SetPrinterIndex(1);
  // The record still holds the first printer's values, so a fallback that filled in only some
  // fields would fail the check.
  printer.LoadMetrics(m);
  ExpectNoPrinterMetrics(m);
  try {
    printer.SetPaperSize(100, 150, false, false);
    ADD_FAILURE() << "no error for a printer without settings";
  } catch (const EPrinter &e) {
    EXPECT_NE(e.Message.find("\"Plotter\""), std::string::npos) << e.Message;
  }
}

} // namespace
