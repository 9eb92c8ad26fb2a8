// A printing system in memory for the tests of the printer wrapper and of
// printing: printers with ports, settings and devices, metrics as given, a
// canvas that is a bitmap of the printable area, and a record of every
// document with its pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/print/Printers.h"

class TMemoryPrinter : public TPrinter {
public:
  struct TEntry {
    std::string Name;
    TPrinterInfo Info;
    bool Device = true;
    bool Settings = true;
  };
  struct TDocument {
    std::string Title;
    TPrinterOrientation Orientation = TPrinterOrientation::Portrait;
    TPrinterDeviceMode Mode;
    int Copies = 1;
    int Pages = 0;
    int Width = 0, Height = 0; // of the printable area
    // Each page's pixels, rows top down, when KeepPixels is set.
    std::vector<std::vector<uint32_t>> Pixels;
    bool Ended = false;
  };
  std::vector<TEntry> Installed;
  std::vector<TEntry> AfterRefresh;
  int Selected = -1;
  int InfoCalls = 0;
  TPrinterDeviceMode Mode;
  std::string Notified;
  TPrinterOrientation Orient = TPrinterOrientation::Portrait;
  // Portrait metrics; with TurnInLandscape, landscape swaps them as a printer
  // turns its sheet.
  TPrinterCaps Caps{600, 600, 5100, 6600, 100, 120, 4900, 6300};
  bool TurnInLandscape = false;
  int CopiesValue = 1;
  bool KeepPixels = false;
  std::vector<TDocument> Documents;

  std::vector<std::string> Printers() override {
    std::vector<std::string> names;
    for (auto &e : Installed)
      names.push_back(e.Name);
    return names;
  }
  void Refresh() override {
    Installed = AfterRefresh;
    if (Selected >= int(Installed.size()))
      Selected = -1;
  }
  int PrinterIndex() const override { return Selected; }
  void SetPrinterIndex(int index) override {
    Selected = index < 0 ? (Installed.empty() ? -1 : 0) : index;
  }
  bool HasDevice() override { return Selected >= 0 && Installed[Selected].Device; }
  void ResetDevice() override {}
  TPrinterCaps DeviceCaps() override {
    if (Orient == TPrinterOrientation::Portrait || !TurnInLandscape)
      return Caps;
    const TPrinterCaps &c = Caps;
    return {c.LogPixelsY,      c.LogPixelsX,      c.PhysicalHeight, c.PhysicalWidth,
            c.PhysicalOffsetY, c.PhysicalOffsetX, c.VertRes,        c.HorzRes};
  }
  TPrinterDeviceMode *LockDeviceMode() override {
    return Selected >= 0 && Installed[Selected].Settings ? &Mode : nullptr;
  }
  void UnlockDeviceMode() override {}
  TPrinterInfo Info() override {
    ++InfoCalls;
    return Installed.at(Selected).Info;
  }
  void NotifyDeviceModeChange(const std::string &name) override { Notified = name; }
  bool ExecuteSetup() override { return Selected >= 0; }
  TPrinterOrientation Orientation() const override { return Orient; }
  void SetOrientation(TPrinterOrientation o) override { Orient = o; }
  int Copies() const override { return CopiesValue; }
  void SetCopies(int copies) override { CopiesValue = copies; }
  void SetTitle(const std::string &title) override { title_ = title; }
  void BeginDoc() override {
    TDocument doc;
    doc.Title = title_;
    doc.Orientation = Orient;
    doc.Mode = Mode;
    doc.Copies = CopiesValue;
    TPrinterCaps caps = DeviceCaps();
    doc.Width = caps.HorzRes;
    doc.Height = caps.VertRes;
    Documents.push_back(doc);
    page_ = std::make_unique<TBitmap>(caps.HorzRes, caps.VertRes);
  }
  void NewPage() override {
    FinishPage();
    page_ = std::make_unique<TBitmap>(page_->Width(), page_->Height());
  }
  void EndDoc() override {
    FinishPage();
    Documents.back().Ended = true;
  }
  TCanvas &Canvas() override { return page_->Canvas(); }

  // The page last drawn, which stays after its document ended.
  const TBitmap &LastPage() const { return *page_; }
  // The pixel of a kept page in printable-area coordinates.
  uint32_t Pixel(int document, int page, int x, int y) const {
    const TDocument &d = Documents.at(document);
    return d.Pixels.at(page).at(size_t(y) * d.Width + x);
  }

private:
  void FinishPage() {
    TDocument &doc = Documents.back();
    ++doc.Pages;
    if (KeepPixels) {
      const TBitmap &page = *page_;
      std::vector<uint32_t> pixels;
      for (int y = 0; y < page.Height(); ++y)
        pixels.insert(pixels.end(), page.ScanLine(y), page.ScanLine(y) + page.Width());
      doc.Pixels.push_back(std::move(pixels));
    }
  }

  std::string title_;
  std::unique_ptr<TBitmap> page_ = std::make_unique<TBitmap>(1, 1);
};
