// The platform's printer: the list of installed printers, the selected one,
// its device capabilities and settings, and print jobs drawn on its canvas.
// TPrinter is the interface; the side without printers lives here, and the
// process's printer can be replaced by another side at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

class TCanvas;

enum class TPrinterOrientation { Portrait, Landscape };

// Device capabilities of the selected printer, in device pixels.
struct TPrinterCaps {
  int LogPixelsX = 0;
  int LogPixelsY = 0;
  int PhysicalWidth = 0;
  int PhysicalHeight = 0;
  int PhysicalOffsetX = 0;
  int PhysicalOffsetY = 0;
  int HorzRes = 0;
  int VertRes = 0;
};

// The part of a printer's device settings that paper and orientation use;
// Fields says which of them the driver honours.
struct TPrinterDeviceMode {
  static constexpr uint32_t dmOrientation = 0x1;
  static constexpr uint32_t dmPaperSize = 0x2;
  static constexpr uint32_t dmPaperLength = 0x4;
  static constexpr uint32_t dmPaperWidth = 0x8;
  uint32_t Fields = 0;
  int16_t Orientation = 1; // 1 portrait, 2 landscape
  int16_t PaperSize = 0;   // paper code, 256 for a size of the user's
  int16_t PaperLength = 0; // tenths of a millimetre
  int16_t PaperWidth = 0;
};

// What the printing system says of a printer beyond its name.
struct TPrinterInfo {
  std::string ServerName;
  std::string ShareName;
  std::string PortName;
};

class TPrinter {
public:
  virtual ~TPrinter() = default;

  // Installed printers, in the system's order.
  virtual std::vector<std::string> Printers() = 0;
  virtual void Refresh() = 0;
  // -1 when none is selected; setting -1 selects the default printer.
  virtual int PrinterIndex() const = 0;
  virtual void SetPrinterIndex(int index) = 0;

  // Whether the selected printer has a device to ask.
  virtual bool HasDevice() = 0;
  // Selects the current device again without its settings, so that they are
  // loaded anew.
  virtual void ResetDevice() = 0;
  virtual TPrinterCaps DeviceCaps() = 0;
  // The selected printer's settings, locked for editing; null when it has
  // none or they cannot be locked.
  virtual TPrinterDeviceMode *LockDeviceMode() = 0;
  virtual void UnlockDeviceMode() = 0;
  // Raises EPrinter when the printer cannot be opened.
  virtual TPrinterInfo Info() = 0;
  // Tells everyone that the named printer's settings changed.
  virtual void NotifyDeviceModeChange(const std::string &printerName) = 0;
  // The printer's settings dialog; here it answers its default at once.
  virtual bool ExecuteSetup() = 0;

  virtual TPrinterOrientation Orientation() const = 0;
  virtual void SetOrientation(TPrinterOrientation orientation) = 0;
  virtual int Copies() const = 0;
  virtual void SetCopies(int copies) = 0;
  virtual void SetTitle(const std::string &title) = 0;
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  virtual TCanvas &Canvas() = 0;
};

// What a side keeps of the next job until it starts: orientation, copies and
// title; a setup dialog and device-change notices do nothing.
class TPrinterJobSettings : public TPrinter {
public:
  void NotifyDeviceModeChange(const std::string &) override {}
  bool ExecuteSetup() override { return false; }
  TPrinterOrientation Orientation() const override { return orientation_; }
  void SetOrientation(TPrinterOrientation orientation) override { orientation_ = orientation; }
  int Copies() const override { return copies_; }
  void SetCopies(int copies) override { copies_ = copies; }
  void SetTitle(const std::string &title) override { title_ = title; }

protected:
  TPrinterOrientation orientation_ = TPrinterOrientation::Portrait;
  int copies_ = 1;
  std::string title_;
};

// A machine without printers, as a report server is: no printer can be
// selected, and printing raises EPrinter.
class TNoPrinter : public TPrinterJobSettings {
public:
  std::vector<std::string> Printers() override { return {}; }
  void Refresh() override {}
  int PrinterIndex() const override { return -1; }
  void SetPrinterIndex(int) override {}
  bool HasDevice() override { return false; }
  void ResetDevice() override {}
  TPrinterCaps DeviceCaps() override;
  TPrinterDeviceMode *LockDeviceMode() override { return nullptr; }
  void UnlockDeviceMode() override {}
  TPrinterInfo Info() override;
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  TCanvas &Canvas() override;
};

namespace Printers {
// The process's printer, created on first use as the side without printers.
TPrinter &Printer();
// Puts another side in place (the previous one is freed); returns it.
TPrinter &SetPrinter(std::unique_ptr<TPrinter> printer);
// What every side raises when it has no printer to print on.
[[noreturn]] void NoDefaultPrinter();
} // namespace Printers
