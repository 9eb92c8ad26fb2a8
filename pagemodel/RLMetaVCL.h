// The bridge between the page model's device-independent attributes and the
// platform's graphics: conversions both ways, the canvas drawing that page
// painters share, and the font metrics that the PDF writer embeds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/Geometry.h"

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

// Measures a font by name and meta style bits (1 bold, 2 italic, 4 underline,
// 8 strike-out) with an em of 1000 and fills metrics; Widths outside
// FirstChar..LastChar keep what they held. Raises "Invalid font for
// GetOutlineTextMetrics" for a font without outlines and "GetOutlineTextMetrics
// failed" when its outline tables cannot be read.
void LoadFontMetrics(const std::string &fontName, uint8_t style, TRLMetaFontMetrics &metrics);

} // namespace RLMetaVCL
