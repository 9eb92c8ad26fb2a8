// The bridge between the page model's device-independent attributes and the
// platform's graphics: conversions both ways, the canvas drawing that page
// painters share, and the font metrics that the PDF writer embeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pagemodel/RLMetaFile.h"
#include "platform/graphics/Graphics.h"

// A font's descriptor as the PDF writer emits it; lengths in 1/1000 em.
struct TRLMetaFontDescriptor {
  std::string Name;
  std::string StyleNames;
  int Flags = 0;
  TRect FontBBox; // left, top, right, bottom
  int MissingWidth = 0;
  int StemV = 0;
  int StemH = 0;
  int ItalicAngle = 0; // degrees
  int CapHeight = 0;
  int XHeight = 0;
  int Ascent = 0;
  int Descent = 0; // positive
  int Leading = 0;
  int MaxWidth = 0;
  int AvgWidth = 0;
};

struct TRLMetaFontMetrics {
  bool IsTrueType = false;
  std::string BaseFont;
  int FirstChar = 0;
  int LastChar = 0;
  int Widths[256] = {};
  TRLMetaFontDescriptor FontDescriptor;
};

namespace RLMetaVCL {

TRLMetaColor ColorToMetaColor(TColor color);
TColor MetaColorToColor(const TRLMetaColor &color);
TRLMetaRect RectToMetaRect(const TRect &rect);
TRect MetaRectToRect(const TRLMetaRect &rect);
TRLMetaPoint PointToMetaPoint(const TPoint &point);
TPoint MetaPointToPoint(const TRLMetaPoint &point);
TRLMetaPointArray PointsToMetaPoints(const std::vector<TPoint> &points);
// These take the platform's values or their ordinals as bytes hold them (old
// page records); an ordinal outside the enumeration gives the default code.
TRLMetaPenMode PenModeToMetaPenMode(int mode);
TRLMetaPenStyle PenStyleToMetaPenStyle(int style);
TRLMetaBrushStyle BrushStyleToMetaBrushStyle(int style);
TRLMetaFontPitch PitchToMetaPitch(int pitch);
TPenMode MetaPenModeToPenMode(TRLMetaPenMode mode);
TPenStyle MetaPenStyleToPenStyle(TRLMetaPenStyle style);
TBrushStyle MetaBrushStyleToBrushStyle(TRLMetaBrushStyle style);
TFontPitch MetaPitchToPitch(TRLMetaFontPitch pitch);
TRLMetaFontStyles FontStylesToMetaFontStyle(TFontStyles style);
TFontStyles MetaFontStyleToFontStyles(TRLMetaFontStyles style);
// The engine's alignment and layout by ordinal: taLeftJustify, taRightJustify,
// taCenter, taJustify and tlTop, tlCenter, tlBottom, tlJustify.
TRLMetaTextAlignment TextAlignmentToMetaAlignment(int alignment);
TRLMetaTextLayout TextLayoutToMetaLayout(int layout);

void PenToMetaPen(const TPen &pen, TRLMetaPen &metaPen);
void MetaPenToPen(const TRLMetaPen &metaPen, TPen &pen);
void BrushToMetaBrush(const TBrush &brush, TRLMetaBrush &metaBrush);
void MetaBrushToBrush(const TRLMetaBrush &metaBrush, TBrush &brush);
// The meta font's name goes through its page's face-name list.
void FontToMetaFont(const TFont &font, TRLMetaFont &metaFont);
// Size becomes round(meta size x scale x meta pixels per inch / font's).
void MetaFontToFont(const TRLMetaFont &metaFont, TFont &font, double scale);

// "NIL", or "BMP"/"ICO" followed by the picture's file; other graphics are
// drawn onto a bitmap first.
std::string GraphicToImageData(const TGraphic *graphic);
// The graphic of image data, or none for an empty text and unknown tags;
// damaged bytes after a known tag raise the loader's error.
std::unique_ptr<TGraphic> ImageDataToGraphic(const std::string &data);
// With parity the drawn width is cut to whole picture widths plus one pixel.
void StretchDrawImageData(TCanvas &canvas, TRect rect, const std::string &data, bool parity);
void ScalePenWidth(TPen &pen, double factor);

// Page coordinates to canvas coordinates: offset + round(value x scale),
// moving with the stored fields' 32-bit wrap-around.
struct TPageTransform {
  double scaleX, scaleY;
  int offsetX, offsetY;
  int X(int32_t x) const;
  int Y(int32_t y) const;
  TPoint Point(const TRLMetaPoint &p) const { return TPoint{X(p.X), Y(p.Y)}; }
  TRect Rect(const TRLMetaRect &r) const {
    return TRect{X(r.Left), Y(r.Top), X(r.Right), Y(r.Bottom)};
  }
  std::vector<TPoint> Points(const TRLMetaPointArray &points) const;
};
// Pixels and rectangles cover at least one device pixel at any scale.
TRect AtLeastOnePixel(TRect r);
// An empty rectangle hides everything, as the PDF writer's clipping does.
void SetCanvasClipRect(TCanvas &canvas, const TRect &rect);
void ResetCanvasClipRect(TCanvas &canvas);
TColor GetCanvasPixel(const TCanvas &canvas, int x, int y);
void BeginCanvasPaint(TCanvas &canvas);
void EndCanvasPaint(TCanvas &canvas);
// One line of a text object in rect, aligned, laid out and justified.
void DrawMetaText(TCanvas &canvas, const TRect &rect, int originX, int originY,
                  const std::string &text, TRLMetaTextAlignment alignment, TRLMetaTextLayout layout,
                  TRLMetaTextFlags textFlags);
// A line from the pen position; wide dashed pens are dashed here, in pieces
// of 4 x pen width.
void PatternLineTo(TCanvas &canvas, int x, int y);

// Measures a font by name and meta style bits (1 bold, 2 italic, 4 underline,
// 8 strike-out) with an em of 1000 and fills metrics; Widths outside
// FirstChar..LastChar keep what they held. Raises "Invalid font for
// GetOutlineTextMetrics" for a font without outlines and "GetOutlineTextMetrics
// failed" when its outline tables cannot be read.
void LoadFontMetrics(const std::string &fontName, uint8_t style, TRLMetaFontMetrics &metrics);

} // namespace RLMetaVCL
