// Graphics conversions of the page model and the font metrics for PDF.
#include "pagemodel/RLMetaVCL.h"

#include <algorithm>
#include <cmath>

#include "pagemodel/RLMetaFileIO.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Streams.h"

namespace RLMetaVCL {

// Measures one face at a 1000-pixel em, so the stored widths and heights read directly as
// thousandths of an em, the glyph unit of PDF. Both exceptions are thrown before the first write
// to metrics, so a rejected font leaves the caller's record as it was.
void LoadFontMetrics(const std::string &fontName, uint8_t style, TRLMetaFontMetrics &metrics) {
  // The bitmap comes from RLUtils rather than being created here. Its size and its canvas font are
  // overwritten, so nothing may rely on their earlier state after this call. One pixel is enough
  // because text is measured, not drawn.
  TRLBitmap &scratch = RLUtils::ScratchBitmap();
  scratch.SetSize(1, 1);
  TCanvas &canvas = scratch.Canvas();
  canvas.Font.SetPixelsPerInch(RLMetaFile::PagePixelsPerInch);
  canvas.Font.SetName(fontName);
  canvas.Font.SetStyle(style);
  // 750 points at 96 pixels per inch: an em of 1000 pixels.
  canvas.Font.SetSize(750);
  // The metrics are requested after resolution, name, style and size are all set, because each of
  // these affects the numbers.
  const FontMetrics::TSizedFont &font = canvas.Font.Metrics();
  const FontMetrics::TTextMetric &tm = font.TextMetric();
  // Only TrueType and OpenType faces carry the tables these come from.
  if (!(tm.PitchAndFamily & FontMetrics::tmpfTrueType))
    throw Exception("Invalid font for GetOutlineTextMetrics");
  if (!font.HasOutline())
    throw Exception("GetOutlineTextMetrics failed");
  const FontMetrics::TOutlineMetric &om = font.OutlineMetric();

  metrics.IsTrueType = (tm.PitchAndFamily & FontMetrics::tmpfTrueType) != 0;
  metrics.BaseFont = fontName;
  metrics.FirstChar = tm.FirstChar;
  metrics.LastChar = tm.LastChar;
  // Widths is indexed by the character code itself, not by its distance from FirstChar; entries
  // outside FirstChar to LastChar are not written here.
  for (int c = metrics.FirstChar; c <= metrics.LastChar; ++c)
    metrics.Widths[c] = canvas.TextWidth(std::string(1, static_cast<char>(c)));

  TRLMetaFontDescriptor &d = metrics.FontDescriptor;
  d.Name = fontName;
  d.StyleNames.clear();
  // Names are joined without a separator, so bold plus italic gives "BoldItalic"; a plain font
  // leaves the string empty.
  if (style & RLMetaFile::MetaFontStyleBold)
    d.StyleNames += "Bold";
  if (style & RLMetaFile::MetaFontStyleItalic)
    d.StyleNames += "Italic";
  if (style & RLMetaFile::MetaFontStyleUnderline)
    d.StyleNames += "Underline";
  if (style & RLMetaFile::MetaFontStyleStrikeOut)
    d.StyleNames += "StrikeOut";
  d.Flags = 32;
  d.FontBBox = Rect(om.FontBoxLeft, om.FontBoxTop, om.FontBoxRight, om.FontBoxBottom);
  d.MissingWidth = 0;
  d.StemV = 0;
  d.StemH = 0;
  d.ItalicAngle = om.ItalicAngle;
  d.CapHeight = om.CapEmHeight;
  d.XHeight = om.XHeight;
  d.Ascent = tm.Ascent;
  d.Descent = tm.Descent;
  d.Leading = tm.InternalLeading;
  d.MaxWidth = tm.MaxCharWidth;
  d.AvgWidth = tm.AveCharWidth;
}

} // namespace RLMetaVCL

namespace RLMetaVCL {

namespace {

using namespace RLMetaFile;

// A dash pattern as alternating drawn and skipped lengths, starting with a drawn one. Count must
// be even: PatternLineTo flips between drawing and skipping at each step, and an odd count would
// swap the two roles on every repeat.
struct TDashEntry {
  int Count;
  // Lengths are multiples of four pen widths, the unit computed in PatternLineTo.
  int Lengths[6];
};

// The engine's ordinals of text alignment and layout, which this layer, below
// the engine, cannot name from there.
enum { EngineAlignLeft, EngineAlignRight, EngineAlignCenter, EngineAlignJustify };
enum { EngineLayoutTop, EngineLayoutCenter, EngineLayoutBottom };

// A Count of zero means there is no pattern to build, and PatternLineTo then leaves the line to
// the canvas.
TDashEntry DashOf(TPenStyle style) {
  switch (style) {
  case psDash: return {2, {3, 1}};
  case psDot: return {2, {1, 1}};
  case psDashDot: return {4, {2, 1, 1, 1}};
  case psDashDotDot: return {6, {3, 1, 1, 1, 1, 1}};
  default: return {0, {}};
  }
}

} // namespace

// ColorToRGB runs first so that symbolic colours become real components before the bytes are
// split. Red is the lowest byte, then green, then blue.
TRLMetaColor ColorToMetaColor(TColor color) {
  uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
  return MetaColor(uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF));
}

// Packs the components in the same order, red lowest: red 255, green 128, blue 0 gives 255 + 256 *
// 128 = 33023.
TColor MetaColorToColor(const TRLMetaColor &color) {
  return TColor(color.Red + 256 * color.Green + 65536 * color.Blue);
}

TRLMetaRect RectToMetaRect(const TRect &r) { return MetaRect(r.Left, r.Top, r.Right, r.Bottom); }
TRect MetaRectToRect(const TRLMetaRect &r) { return Rect(r.Left, r.Top, r.Right, r.Bottom); }
TRLMetaPoint PointToMetaPoint(const TPoint &p) { return MetaPoint(p.X, p.Y); }
TPoint MetaPointToPoint(const TRLMetaPoint &p) { return Point(p.X, p.Y); }

TRLMetaPointArray PointsToMetaPoints(const std::vector<TPoint> &points) {
  TRLMetaPointArray out;
  out.reserve(points.size());
  for (const TPoint &p : points)
    out.push_back(PointToMetaPoint(p));
  return out;
}

// The meta codes are the platform's ordinals plus one; values outside the
// enumerations give the default.

TRLMetaPenMode PenModeToMetaPenMode(int mode) {
  // The range test precedes the cast, so an arbitrary integer never becomes a code outside the
  // enumeration.
  return mode >= pmBlack && mode <= pmNotXor ? TRLMetaPenMode(mode + 1) : MetaPenModeCopy;
}

TPenMode MetaPenModeToPenMode(TRLMetaPenMode mode) {
  return mode >= MetaPenModeBlack && mode <= MetaPenModeNotXor ? TPenMode(mode - 1) : pmCopy;
}

TRLMetaPenStyle PenStyleToMetaPenStyle(int style) {
  return style >= psSolid && style <= psInsideFrame ? TRLMetaPenStyle(style + 1)
                                                    : MetaPenStyleSolid;
}

TPenStyle MetaPenStyleToPenStyle(TRLMetaPenStyle style) {
  // The range starts at dash because solid needs no case of its own: it falls to the default,
  // which is the same value. The brush conversion below does likewise with its solid style.
  return style >= MetaPenStyleDash && style <= MetaPenStyleInsideFrame ? TPenStyle(style - 1)
                                                                       : psSolid;
}

TRLMetaBrushStyle BrushStyleToMetaBrushStyle(int style) {
  return style >= bsSolid && style <= bsDiagCross ? TRLMetaBrushStyle(style + 1)
                                                  : MetaBrushStyleSolid;
}

TBrushStyle MetaBrushStyleToBrushStyle(TRLMetaBrushStyle style) {
  return style >= MetaBrushStyleClear && style <= MetaBrushStyleDiagCross ? TBrushStyle(style - 1)
                                                                          : bsSolid;
}

// Unlike pens and brushes, the style bits are the same on both sides, so there is no shift by one;
// the mask drops any other bits.
TRLMetaFontStyles FontStylesToMetaFontStyle(TFontStyles style) {
  return TRLMetaFontStyles(style & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
}

TFontStyles MetaFontStyleToFontStyles(TRLMetaFontStyles style) {
  return TFontStyles(style & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
}

TRLMetaFontPitch PitchToMetaPitch(int pitch) {
  switch (pitch) {
  case fpVariable: return MetaFontPitchVariable;
  case fpFixed: return MetaFontPitchFixed;
  default: return MetaFontPitchDefault;
  }
}

TFontPitch MetaPitchToPitch(TRLMetaFontPitch pitch) {
  switch (pitch) {
  case MetaFontPitchVariable: return fpVariable;
  case MetaFontPitchFixed: return fpFixed;
  default: return fpDefault;
  }
}

TRLMetaTextAlignment TextAlignmentToMetaAlignment(int alignment) {
  switch (alignment) {
  case EngineAlignRight: return MetaTextAlignmentRight;
  case EngineAlignCenter: return MetaTextAlignmentCenter;
  case EngineAlignJustify: return MetaTextAlignmentJustify;
  default: return MetaTextAlignmentLeft;
  }
}

TRLMetaTextLayout TextLayoutToMetaLayout(int layout) {
  switch (layout) {
  case EngineLayoutCenter: return MetaTextLayoutCenter;
  case EngineLayoutBottom: return MetaTextLayoutBottom;
  default: return MetaTextLayoutTop; // a justified layout prints at the top
  }
}

void PenToMetaPen(const TPen &pen, TRLMetaPen &metaPen) {
  metaPen.Color = ColorToMetaColor(pen.Color);
  metaPen.Mode = PenModeToMetaPenMode(pen.Mode);
  metaPen.Style = PenStyleToMetaPenStyle(pen.Style);
  metaPen.Width = pen.Width;
}

void MetaPenToPen(const TRLMetaPen &metaPen, TPen &pen) {
  pen.Color = MetaColorToColor(metaPen.Color);
  pen.Mode = MetaPenModeToPenMode(metaPen.Mode);
  pen.Style = MetaPenStyleToPenStyle(metaPen.Style);
  pen.Width = metaPen.Width;
}

void BrushToMetaBrush(const TBrush &brush, TRLMetaBrush &metaBrush) {
  metaBrush.Color = ColorToMetaColor(brush.Color);
  metaBrush.Style = BrushStyleToMetaBrushStyle(brush.Style);
}

void MetaBrushToBrush(const TRLMetaBrush &metaBrush, TBrush &brush) {
  brush.Color = MetaColorToColor(metaBrush.Color);
  brush.Style = MetaBrushStyleToBrushStyle(metaBrush.Style);
}

// The resolution is stored with the size because MetaFontToFont needs both to rescale the text for
// another device.
void FontToMetaFont(const TFont &font, TRLMetaFont &metaFont) {
  metaFont.PixelsPerInch = font.PixelsPerInch();
  metaFont.Charset = font.Charset();
  metaFont.Color = ColorToMetaColor(font.Color());
  metaFont.Height = font.Height();
  metaFont.SetName(font.Name());
  metaFont.Pitch = PitchToMetaPitch(font.Pitch());
  metaFont.Size = font.Size();
  metaFont.Style = FontStylesToMetaFontStyle(font.Style());
}

// The target font must already have its own resolution: it is read here to compute the size and is
// not changed. The stored Height is not used; the size alone determines the result.
void MetaFontToFont(const TRLMetaFont &metaFont, TFont &font, double scale) {
  font.SetCharset(metaFont.Charset);
  font.SetColor(MetaColorToColor(metaFont.Color));
  font.SetName(metaFont.Name());
  font.SetPitch(MetaPitchToPitch(metaFont.Pitch));
  // A zero resolution on either side is replaced by that of the page, which also keeps the
  // division below from dividing by zero.
  double p = metaFont.PixelsPerInch != 0 ? metaFont.PixelsPerInch : PagePixelsPerInch;
  double q = font.PixelsPerInch() != 0 ? font.PixelsPerInch() : PagePixelsPerInch;
  // Size 10 recorded at 96 pixels per inch, with scale 2 and a target at 192, becomes 10 * 2 * 96
  // / 192 = 10.
  font.SetSize(Round(metaFont.Size * scale * p / q));
  font.SetStyle(MetaFontStyleToFontStyles(metaFont.Style));
}

// Serialises a picture as a three-letter tag followed by its stream, the form ImageDataToGraphic
// reads back. A null graphic gives the bare tag "NIL", which the reader does not recognise and so
// turns back into null.
std::string GraphicToImageData(const TGraphic *graphic) {
  if (!graphic)
    return "NIL";
  TMemoryStream stream;
  if (dynamic_cast<const TBitmap *>(graphic)) {
    graphic->SaveToStream(stream);
    return "BMP" + stream.AsString();
  }
  if (dynamic_cast<const TIcon *>(graphic)) {
    graphic->SaveToStream(stream);
    return "ICO" + stream.AsString();
  }
  // Any other kind of graphic is drawn onto a bitmap of its own size, so it comes back as pixels
  // and not as its original type.
  TRLBitmap bitmap(graphic->Width(), graphic->Height());
  bitmap.Canvas().Draw(0, 0, *graphic);
  bitmap.SaveToStream(stream);
  return "BMP" + stream.AsString();
}

// The caller owns the result and must test it for null, which is returned for data shorter than
// the tag and for an unknown tag.
std::unique_ptr<TGraphic> ImageDataToGraphic(const std::string &data) {
  if (data.size() < 3)
    return nullptr;
  std::string tag = data.substr(0, 3);
  std::unique_ptr<TGraphic> graphic;
  if (tag == "BMP")
    graphic = std::make_unique<TRLBitmap>();
  else if (tag == "ICO")
    graphic = std::make_unique<TIcon>();
  else
    return nullptr;
  TBytesStream stream(data.data() + 3, int64_t(data.size() - 3));
  graphic->LoadFromStream(stream);
  return graphic;
}

void StretchDrawImageData(TCanvas &canvas, TRect rect, const std::string &data, bool parity) {
  std::unique_ptr<TGraphic> graphic = ImageDataToGraphic(data);
  if (!graphic)
    return;
  // Trims the width to a whole multiple of the graphic's width, plus one pixel: a rectangle 250
  // wide and a graphic 100 wide give 2 * 100 + 1 = 201. The width test prevents a division by
  // zero, and rect is a copy, so the caller's rectangle stays unchanged.
  if (parity && graphic->Width() > 0)
    rect.Right = rect.Left + (RLUtils::RectWidth(rect) / graphic->Width()) * graphic->Width() + 1;
  canvas.StretchDraw(rect, *graphic);
}

// Only the coordinate is scaled; the offset is already in target units. With scale 1.5 and offset
// 10, 100 maps to 160.
int TPageTransform::X(int32_t x) const {
  return RLMetaFileIO::AddWrapped(offsetX, Round(x * scaleX));
}
int TPageTransform::Y(int32_t y) const {
  return RLMetaFileIO::AddWrapped(offsetY, Round(y * scaleY));
}

std::vector<TPoint> TPageTransform::Points(const TRLMetaPointArray &points) const {
  std::vector<TPoint> out;
  out.reserve(points.size());
  for (const TRLMetaPoint &p : points)
    out.push_back(Point(p));
  return out;
}

// Keeps the left and top edges and moves the others, so a rectangle from 10 to 10 becomes 10 to
// 11. An inverted one is also reduced to one pixel.
TRect AtLeastOnePixel(TRect r) {
  r.Right = std::max(r.Right, r.Left + 1);
  r.Bottom = std::max(r.Bottom, r.Top + 1);
  return r;
}

// Widths of 0 and 1 are left alone at any factor. Wider pens may shrink to 1 but not vanish: 3 *
// 0.1 rounds to 0 and is raised to 1.
void ScalePenWidth(TPen &pen, double factor) {
  if (pen.Width <= 1)
    return;
  pen.Width = std::max(1, Round(pen.Width * factor));
}

// The old clip is dropped first so that it cannot restrict the new one. Clips are not stacked:
// ResetCanvasClipRect removes clipping and does not bring back an earlier rectangle.
void SetCanvasClipRect(TCanvas &canvas, const TRect &rect) {
  canvas.ResetClip();
  canvas.SetClipRect(rect);
}

void ResetCanvasClipRect(TCanvas &canvas) { canvas.ResetClip(); }

TColor GetCanvasPixel(const TCanvas &canvas, int x, int y) { return canvas.Pixel(x, y); }

void BeginCanvasPaint(TCanvas &) {}
void EndCanvasPaint(TCanvas &) {}

// Draws one line of text. originX counts only for left and justified text, and originY only for
// the top layout; the other cases take their position from rect.
void DrawMetaText(TCanvas &canvas, const TRect &rect, int originX, int originY,
                  const std::string &text, TRLMetaTextAlignment alignment, TRLMetaTextLayout layout,
                  TRLMetaTextFlags textFlags) {
  std::string line = text;
  int b = canvas.TextWidth(" ");
  // The measured width includes one extra blank, and x starts half a blank in, so the spare space
  // is split between both sides. With a blank of 4, a measured width of 44 and a rectangle from 0
  // to 100, centred text starts at 2 + 28 = 30.
  int w = canvas.TextWidth(line + " ");
  int h = canvas.TextHeight(line + " ");
  int x = b / 2;
  switch (alignment) {
  case MetaTextAlignmentRight: x += rect.Right - w; break;
  case MetaTextAlignmentCenter: x += (rect.Left + rect.Right - w) / 2; break;
  default: x += originX; break;
  }
  int y;
  switch (layout) {
  case MetaTextLayoutBottom: y = rect.Bottom - h; break;
  case MetaTextLayoutCenter: y = (rect.Top + rect.Bottom - h) / 2; break;
  default: y = originY; break;
  }
  if (alignment == MetaTextAlignmentJustify) {
    int limit = rect.Right - x;
    int pos = int(line.size());
    int width = canvas.TextWidth(line + " ");
    // The loop runs until the measured width passes the limit. With limit 100, width 90 and 4
    // pixels gained per step, it goes 94, 98, 102 and stops; 4 of those 102 are the trailing
    // blank, so the visible text still fits.
    while (width <= limit) {
      if (!RLUtils::IterateJustification(line, pos))
        break;
      // A blank that measures nothing cannot widen the line; stop there.
      int widened = canvas.TextWidth(line + " ");
      if (widened <= width)
        break;
      width = widened;
    }
  }
  // Auto-sized text is drawn without regard to rect, so it is not cut off if it measures wider
  // than its box.
  if (textFlags & MetaTextFlagAutoSize)
    canvas.TextOut(x, y, line);
  else
    canvas.TextRect(rect, x, y, line);
}

// Draws from the current pen position, building the dashes of wide pens from solid segments. Thin
// pens and styles without a pattern go straight to the canvas.
void PatternLineTo(TCanvas &canvas, int x, int y) {
  TDashEntry dash = DashOf(canvas.Pen.Style);
  if (dash.Count == 0 || canvas.Pen.Width <= 1) {
    canvas.LineTo(x, y);
    return;
  }
  TPenStyle style = canvas.Pen.Style;
  int penWidth = canvas.Pen.Width;
  TPoint start = canvas.PenPos();
  double dx = x - start.X, dy = y - start.Y;
  double length = std::sqrt(dx * dx + dy * dy);
  int total = Round(length);
  // A line of zero length gets a zero direction instead of a division by zero, and the dash loop
  // below then does not run.
  double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
  int unit = 4 * penWidth;
  // The segments must be solid, or the canvas would apply its own pattern inside each dash. The
  // saved style is put back at the end.
  canvas.Pen.Style = psSolid;
  // With a visible brush, the whole line is first drawn in the brush colour, which then shows
  // through the gaps. LineTo moves the pen position, so it must return to the start before the
  // dashes are drawn.
  if (canvas.Brush.Style != bsClear) {
    TColor own = canvas.Pen.Color;
    canvas.Pen.Color = canvas.Brush.Color;
    canvas.LineTo(x, y);
    canvas.Pen.Color = own;
    canvas.MoveTo(start.X, start.Y);
  }
  double d = 0;
  int i = 0;
  bool draw = true;
  while (d < total) {
    // The last piece is cut at the line's length. For psDash at width 2 the unit is 8, so a line
    // of 50 is drawn to 24, skipped to 32, then drawn to 50 instead of 56.
    d = std::min<double>(d + double(dash.Lengths[i]) * unit, total);
    // Each point is computed from the start, not from the previous point, so rounding errors do
    // not add up along the line.
    int px = Round(d * ux) + start.X, py = Round(d * uy) + start.Y;
    if (draw)
      canvas.LineTo(px, py);
    else
      canvas.MoveTo(px, py);
    draw = !draw;
    i = (i + 1) % dash.Count;
  }
  canvas.Pen.Style = style;
  canvas.Pen.Width = penWidth;
}

} // namespace RLMetaVCL
