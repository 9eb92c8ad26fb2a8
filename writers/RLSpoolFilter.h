// The print filter: sends a prepared report's pages to the selected printer,
// each page object drawn on the printer's canvas at the printer's scale, and
// a new printer document wherever the paper or its orientation changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "writers/RLFilters.h"

class TCanvas;
class TRLGraphicObject;
class TGraphic;

class TRLSpoolFilter : public TRLCustomPrintFilter {
  VLX_CLASS(TRLSpoolFilter, TRLCustomPrintFilter)
public:
  explicit TRLSpoolFilter(TComponent *owner);

  void InternalBeginDoc() override;
  void InternalEndDoc() override;
  void InternalNewPage() override;
  void InternalDrawPage(TRLGraphicSurface *page) override;

  // Opens a printer document for that paper unless the open one has it.
  void PreparePrinterPage(uint8_t orientation, double paperWidth, double paperHeight);

  // The whole sheet in printer canvas pixels, its corner at minus the margins.
  TRect PageRect;
  bool DocumentOpen = false;
  // Millimetres in portrait order, and orientation, of the open document.
  double DocPaperWidth = 0;
  double DocPaperHeight = 0;
  uint8_t DocOrientation = 0;

private:
  void DrawObject(TCanvas &canvas, TRLGraphicObject &object);

  double scaleX_ = 1, scaleY_ = 1;
  // A page break that InternalDrawPage issues unless the page opens a new document.
  bool breakDue_ = false;
  TRect clipRect_;
  std::vector<TRect> clipStack_;
};

namespace RLSpoolFilter {
// The shared instance, created without owner on first use.
TRLSpoolFilter &SpoolFilter();
// Frees the shared instance (at shutdown).
void FreeSpoolFilter();
// Makes the shared instance the filter that printing falls back to; a
// program that prints calls it once at start-up.
void RegisterSpoolFilter();
// The picture reduced to 256 colours, stretched into rect.
void StretchDrawDIB(TCanvas &canvas, const TRect &rect, const TGraphic &picture);
} // namespace RLSpoolFilter
