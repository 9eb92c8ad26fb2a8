// The print filter: printer documents per paper, and each page object drawn on
// the printer's canvas at the scale of the printer's sheet.
#include "writers/RLSpoolFilter.h"

#include <cmath>
#include <memory>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLPrinters.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageCodecs.h"

using namespace RLMetaFile;
using namespace RLMetaVCL;

namespace {
// Each page first gets a printer document fitting its paper, then its objects are drawn in list
// order, mapped from page pixels to sheet pixels. PreparePrinterPage sets PageRect from the
// printer's metrics, InternalDrawPage derives the two scales from it, and DrawObject relies on
// both, so they must run in that order. The current clip rectangle and its stack carry over from
// one object to the next within a page. One lazily created instance serves the whole program.
std::unique_ptr<TRLSpoolFilter> g_spoolFilter;
} // namespace

TRLSpoolFilter::TRLSpoolFilter(TComponent *owner) : TRLCustomPrintFilter(owner) {}

void TRLSpoolFilter::InternalBeginDoc() {
  // InternalEndDoc leaves this flag set, so a second run would otherwise find the old paper still
  // matching, return early from PreparePrinterPage and draw without a document.
  DocumentOpen = false;
  breakDue_ = false;
  TRLGraphicStorage *pages = Pages();
  PreparePrinterPage(static_cast<uint8_t>(pages->Orientation()), pages->PaperWidth(),
                     pages->PaperHeight());
}

void TRLSpoolFilter::InternalEndDoc() { RLPrinters::RLPrinter().EndDoc(); }

// The break waits for the next page: when that page starts a new document,
// the ending one gets no blank sheet.
void TRLSpoolFilter::InternalNewPage() { breakDue_ = true; }

void TRLSpoolFilter::PreparePrinterPage(uint8_t orientation, double paperWidth,
                                        double paperHeight) {
  // The sizes are compared exactly, so even a tiny difference in millimetres starts a new
  // document.
  if (DocumentOpen && paperWidth == DocPaperWidth && paperHeight == DocPaperHeight &&
      orientation == DocOrientation)
    return;
  DocPaperWidth = paperWidth;
  DocPaperHeight = paperHeight;
  DocOrientation = orientation;
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  // The old document ends before the paper changes, and the metrics are read only after the change
  // because PageRect must describe the new sheet.
  if (DocumentOpen)
    printer.EndDoc();
  breakDue_ = false;
  const bool landscape = orientation == MetaOrientationLandscape;
  printer.SetPaperSize(paperWidth, paperHeight, landscape, false);
  TRLPrinterMetrics m;
  printer.LoadMetrics(m);
  // Paper sizes come in portrait order, so landscape swaps them. For 210 x 297 in landscape at 600
  // PPI, across is 297 and the sheet is lround(600 * 297 / 25.4) = 7016 pixels wide; with a left
  // margin of 100, PageRect runs from -100 to 6916.
  double across = landscape ? paperHeight : paperWidth, down = landscape ? paperWidth : paperHeight;
  // Page pixel (0, 0) falls on the sheet's corner, outside the printable area.
  PageRect = TRect{-m.MarginLeft, -m.MarginTop,
                   static_cast<int>(std::lround(m.PPIX * across / 25.4)) - m.MarginLeft,
                   static_cast<int>(std::lround(m.PPIY * down / 25.4)) - m.MarginTop};
  // The job title wins over the report title, and the fixed text serves when both are empty or
  // there are no pages.
  std::string title;
  if (TRLGraphicStorage *pages = Pages()) {
    title = pages->JobTitle();
    if (title.empty())
      title = pages->Title();
  }
  if (title.empty())
    title = "Sem t\xEDtulo";
  printer.BeginDoc(title);
  DocumentOpen = true;
}

void TRLSpoolFilter::InternalDrawPage(TRLGraphicSurface *page) {
  PreparePrinterPage(static_cast<uint8_t>(page->Orientation()), page->PaperWidth(),
                     page->PaperHeight());
  TRLPrinterWrapper &printer = RLPrinters::RLPrinter();
  if (breakDue_)
    printer.NewPage();
  breakDue_ = false;
  // The margins cancel out in the difference, so the scale covers the whole sheet: 4961 sheet
  // pixels over a page 794 wide give about 6.25. A page without width or height keeps scale 1
  // instead of dividing by zero.
  scaleX_ = page->Width == 0 ? 1.0 : double(int64_t(PageRect.Right) - PageRect.Left) / page->Width;
  scaleY_ =
      page->Height == 0 ? 1.0 : double(int64_t(PageRect.Bottom) - PageRect.Top) / page->Height;
  TCanvas &canvas = printer.Canvas();
  clipStack_.clear();
  // Being a destructor, this also runs when drawing an object throws, so the canvas doesn't keep
  // the page's clip or an open paint. It is created after BeginCanvasPaint, so it ends only a
  // paint that has begun.
  struct TCleanUp {
    TRLSpoolFilter &filter;
    TCanvas &canvas;
    ~TCleanUp() {
      ResetCanvasClipRect(canvas);
      EndCanvasPaint(canvas);
      filter.clipStack_.clear();
    }
  };
  BeginCanvasPaint(canvas);
  TCleanUp cleanUp{*this, canvas};
  clipRect_ = PageRect;
  SetCanvasClipRect(canvas, clipRect_);
  for (int i = 0; i < page->ObjectCount(); ++i)
    DrawObject(canvas, *page->Objects(i));
}

void TRLSpoolFilter::DrawObject(TCanvas &canvas, TRLGraphicObject &object) {
  const TPageTransform t{scaleX_, scaleY_, PageRect.Left, PageRect.Top};
  const TRect r = AtLeastOnePixel(t.Rect(object.BoundsRect));
  // The width is scaled after the conversion has set it, and by the horizontal scale whatever the
  // line's direction.
  auto pen = [&](const TRLMetaPen &metaPen) {
    MetaPenToPen(metaPen, canvas.Pen);
    ScalePenWidth(canvas.Pen, scaleX_);
  };
  if (auto *o = ObjectAs<TRLPixelObject>(&object)) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = MetaColorToColor(o->Color);
    canvas.FillRect(r);
  } else if (auto *o = ObjectAs<TRLLineObject>(&object)) {
    pen(o->Pen);
    MetaBrushToBrush(o->Brush, canvas.Brush);
    TPoint from = t.Point(o->FromPoint), to = t.Point(o->ToPoint);
    canvas.MoveTo(from.X, from.Y);
    PatternLineTo(canvas, to.X, to.Y);
  } else if (auto *o = ObjectAs<TRLRectangleObject>(&object)) {
    pen(o->Pen);
    MetaBrushToBrush(o->Brush, canvas.Brush);
    canvas.Rectangle(r);
  } else if (auto *o = ObjectAs<TRLTextObject>(&object)) {
    MetaBrushToBrush(o->Brush, canvas.Brush);
    MetaFontToFont(o->Font, canvas.Font, scaleY_);
    TPoint origin = t.Point(o->Origin);
    DrawMetaText(canvas, r, origin.X, origin.Y, o->DisplayText(), o->Alignment, o->Layout,
                 o->TextFlags);
  } else if (auto *o = ObjectAs<TRLFillRectObject>(&object)) {
    MetaBrushToBrush(o->Brush, canvas.Brush);
    canvas.FillRect(r);
  } else if (auto *o = ObjectAs<TRLEllipseObject>(&object)) {
    pen(o->Pen);
    MetaBrushToBrush(o->Brush, canvas.Brush);
    canvas.Ellipse(r);
  } else if (auto *o = ObjectAs<TRLPolygonObject>(&object)) {
    std::vector<TPoint> points = t.Points(o->Points);
    pen(o->Pen);
    MetaBrushToBrush(o->Brush, canvas.Brush);
    canvas.Polygon(points);
  } else if (auto *o = ObjectAs<TRLPolylineObject>(&object)) {
    std::vector<TPoint> points = t.Points(o->Points);
    pen(o->Pen);
    // A polyline is open, so its outline is drawn with no brush.
    canvas.Brush.Style = bsClear;
    canvas.Polyline(points);
  } else if (auto *o = ObjectAs<TRLImageObject>(&object)) {
    std::unique_ptr<TGraphic> picture = ImageDataToGraphic(o->Data);
    if (!picture)
      return;
    // With Parity the width is cut to a whole multiple of the picture's width plus one: a
    // RectWidth of 1000 and a picture 300 wide give 3 * 300 + 1 = 901. The height stays as it was.
    TRect into = r;
    // A picture of no width keeps the rectangle: there is nothing to divide by.
    if (o->Parity && picture->Width() > 0)
      into.Right = into.Left + (RLUtils::RectWidth(into) / picture->Width()) * picture->Width() + 1;
    RLSpoolFilter::StretchDrawDIB(canvas, into, *picture);
  } else if (ObjectAs<TRLSetClipRectObject>(&object)) {
    // The new rectangle replaces the current one without being intersected with it; the saved one
    // returns at the matching reset, so sets can nest.
    clipStack_.push_back(clipRect_);
    clipRect_ = r;
    SetCanvasClipRect(canvas, clipRect_);
  } else if (ObjectAs<TRLResetClipRectObject>(&object)) {
    // A reset without its set has nothing to restore and is ignored.
    if (clipStack_.empty())
      return;
    clipRect_ = clipStack_.back();
    clipStack_.pop_back();
    SetCanvasClipRect(canvas, clipRect_);
  }
}

namespace RLSpoolFilter {

TRLSpoolFilter &SpoolFilter() {
  if (!g_spoolFilter)
    g_spoolFilter = std::make_unique<TRLSpoolFilter>(nullptr);
  return *g_spoolFilter;
}

// References obtained from SpoolFilter end here; a later call creates a fresh instance.
void FreeSpoolFilter() { g_spoolFilter.reset(); }

void RegisterSpoolFilter() {
  // The instance is created only when the fallback is first asked for, not at registration.
  RLFilters::RegisterPrintFallback([]() -> TRLCustomFilter * { return &SpoolFilter(); });
}

void StretchDrawDIB(TCanvas &canvas, const TRect &rect, const TGraphic &picture) {
  const int width = picture.Width(), height = picture.Height();
  if (width <= 0 || height <= 0)
    return;
  // The picture is drawn at its own size first, so the colour reduction works on its original
  // pixels and the stretching comes last.
  TRLBitmap full(width, height);
  picture.Draw(full.Canvas(), TRect{0, 0, width, height});
  const TRLBitmap &pixels = full;
  ImageCodecs::TIndexedImage reduced =
      ImageCodecs::ReduceTo8Bits(width, height, pixels.ScanLine(0), width);
  TRLBitmap indexed(width, height);
  for (int y = 0; y < height; ++y) {
    uint32_t *row = indexed.ScanLine(y);
    // Indices holds one byte per pixel with no padding between rows, so row y starts at y * width;
    // the product is taken in size_t to keep large pictures from overflowing int.
    const uint8_t *index = reduced.Indices.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x)
      row[x] = reduced.Palette[index[x]];
  }
  canvas.StretchDraw(rect, indexed);
}

} // namespace RLSpoolFilter

const TClassInfo &TRLSpoolFilter::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRLSpoolFilter>("TRLSpoolFilter").Build();
  return info;
}
