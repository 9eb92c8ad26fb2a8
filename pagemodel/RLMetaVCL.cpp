// Graphics conversions of the page model and the font metrics for PDF.
#include "pagemodel/RLMetaVCL.h"

#include "pagemodel/RLUtils.h"
#include "platform/graphics/Graphics.h"

namespace RLMetaVCL {

void LoadFontMetrics(const std::string &fontName, uint8_t style, TRLMetaFontMetrics &metrics) {
  TRLBitmap &scratch = RLUtils::ScratchBitmap();
  scratch.SetSize(1, 1);
  TCanvas &canvas = scratch.Canvas();
  canvas.Font.SetPixelsPerInch(96);
  canvas.Font.SetName(fontName);
  canvas.Font.SetStyle(style);
  // 750 points at 96 pixels per inch: an em of 1000 pixels.
  canvas.Font.SetSize(750);
  const FontMetrics::TSizedFont &font = canvas.Font.Metrics();
  const FontMetrics::TTextMetric &tm = font.TextMetric();
  if (!(tm.PitchAndFamily & FontMetrics::tmpfVector))
    throw Exception("Invalid font for GetOutlineTextMetrics");
  if (!font.HasOutline())
    throw Exception("GetOutlineTextMetrics failed");
  const FontMetrics::TOutlineMetric &om = font.OutlineMetric();

  metrics.IsTrueType = (tm.PitchAndFamily & FontMetrics::tmpfTrueType) != 0;
  metrics.BaseFont = fontName;
  metrics.FirstChar = tm.FirstChar;
  metrics.LastChar = tm.LastChar;
  for (int c = metrics.FirstChar; c <= metrics.LastChar; ++c)
    metrics.Widths[c] = canvas.TextWidth(std::string(1, static_cast<char>(c)));

  TRLMetaFontDescriptor &d = metrics.FontDescriptor;
  d.Name = fontName;
  d.StyleNames.clear();
  if (style & 1)
    d.StyleNames += "Bold";
  if (style & 2)
    d.StyleNames += "Italic";
  if (style & 4)
    d.StyleNames += "Underline";
  if (style & 8)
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
