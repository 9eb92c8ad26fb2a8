// The page model's graphics bridge: value maps both ways, whole pens,
// brushes and fonts, image data, clipping, text drawing with alignment,
// layout and justification, wide dashed lines, and the font metrics for PDF.
#include <gtest/gtest.h>

#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/graphics/Jpeg.h"
#include "platform/system/Strings.h"

using namespace RLMetaVCL;

namespace {

// Liberation Sans (what "Arial" resolves to) at an em of 1000: advances
// measured with FreeType from the font file; the descriptor from its
// head, hhea, OS/2 and post tables (units per em 2048).
TEST(RLMetaVCL, FontMetricsOfATrueTypeFace) {
  TRLMetaFontMetrics m;
  for (int &w : m.Widths)
    w = -7;
  LoadFontMetrics("Arial", 0, m);
  EXPECT_TRUE(m.IsTrueType);
  EXPECT_EQ(m.BaseFont, "Arial");
  EXPECT_EQ(m.FirstChar, 32);
  EXPECT_EQ(m.LastChar, 255);
  EXPECT_EQ(m.Widths[31], -7); // outside the font's range: untouched
  EXPECT_EQ(m.Widths[0], -7);
  struct {
    unsigned char Char;
    int Width;
  } widths[] = {{' ', 278}, {'A', 667},  {'H', 722}, {'W', 944},
                {'i', 222}, {0xE9, 556}, {0x80, 556}};
  for (auto w : widths)
    EXPECT_EQ(m.Widths[w.Char], w.Width) << int(w.Char);
  const auto &d = m.FontDescriptor;
  EXPECT_EQ(d.Name, "Arial");
  EXPECT_EQ(d.StyleNames, "");
  EXPECT_EQ(d.Flags, 32);
  EXPECT_EQ(d.FontBBox, Rect(-544, 980, 1302, -303));
  EXPECT_EQ(d.ItalicAngle, 0);
  EXPECT_EQ(d.CapHeight, 688);
  EXPECT_EQ(d.XHeight, 528);
  EXPECT_EQ(d.Ascent, 905);
  EXPECT_EQ(d.Descent, 212);
  EXPECT_EQ(d.Leading, 117);
  EXPECT_EQ(d.MaxWidth, 1338);
  EXPECT_EQ(d.AvgWidth, 580);
  EXPECT_EQ(d.MissingWidth + d.StemV + d.StemH, 0);
}

TEST(RLMetaVCL, FontMetricsStylesAndSubstitutes) {
  struct {
    uint8_t Style;
    const char *Names;
    int ItalicAngle;
    int WidthOfI;
  } cases[] = {{0, "", 0, 222},
               {3, "BoldItalic", -12, 278},
               {2, "Italic", -12, 222},
               {15, "BoldItalicUnderlineStrikeOut", -12, 278}};
  TRLMetaFontMetrics m;
  for (const auto &c : cases) {
    LoadFontMetrics("Arial", c.Style, m);
    EXPECT_EQ(m.FontDescriptor.StyleNames, c.Names);
    EXPECT_EQ(m.FontDescriptor.ItalicAngle, c.ItalicAngle) << int(c.Style);
    EXPECT_EQ(m.Widths['i'], c.WidthOfI) << int(c.Style);
  }
  // A face the system lacks is measured as its substitute under the asked name.
  LoadFontMetrics("No Such Face", 0, m);
  EXPECT_EQ(m.BaseFont, "No Such Face");
  EXPECT_EQ(m.FontDescriptor.Name, "No Such Face");
  EXPECT_GT(m.Widths['W'], 0);
  // A classic name is measured as the face it stands for; any other as a face
  // with outline tables, even where a Type 1 file would match it best.
  LoadFontMetrics("Helvetica", 0, m);
  EXPECT_EQ(m.BaseFont, "Helvetica");
  EXPECT_EQ(m.Widths['W'], 944);
  EXPECT_EQ(m.FontDescriptor.Ascent, 905);
  for (uint8_t style : {0, 1, 2, 3}) {
    EXPECT_NO_THROW(LoadFontMetrics("Arial Narrow", style, m)) << int(style);
    EXPECT_TRUE(m.IsTrueType);
    EXPECT_GT(m.Widths['W'], 0);
  }
}

} // namespace

namespace {

using namespace RLMetaFile;

// The face names of a page, as the page surface keeps them.
class TFaceNames : public TRLFaceNameList {
public:
  std::vector<std::string> Names;
  int FaceNameCount() const override { return int(Names.size()); }
  std::string FaceName(int index) const override { return Names.at(size_t(index)); }
  int FaceNameIndex(const std::string &name) override {
    for (size_t i = 0; i < Names.size(); ++i)
      if (SameText(Names[i], name))
        return int(i);
    Names.push_back(name);
    return int(Names.size() - 1);
  }
};

TEST(RLMetaVCL, ValueMaps) {
  EXPECT_EQ(ColorToMetaColor(clWindowText), MetaColor(0, 0, 0));
  EXPECT_EQ(ColorToMetaColor(clBtnFace), MetaColor(240, 240, 240));
  EXPECT_EQ(ColorToMetaColor(TColor(0x00332211)), MetaColor(0x11, 0x22, 0x33));
  EXPECT_EQ(MetaColorToColor(MetaColor(0x11, 0x22, 0x33)), TColor(0x332211));
  EXPECT_EQ(MetaRectToRect(RectToMetaRect(Rect(1, 2, 3, 4))), Rect(1, 2, 3, 4));
  EXPECT_EQ(MetaPointToPoint(PointToMetaPoint(Point(-5, 6))), Point(-5, 6));
  EXPECT_EQ(PointsToMetaPoints({Point(1, 2), Point(3, 4)}),
            (TRLMetaPointArray{MetaPoint(1, 2), MetaPoint(3, 4)}));

  EXPECT_EQ(PenModeToMetaPenMode(pmCopy), 5);
  EXPECT_EQ(PenModeToMetaPenMode(pmBlack), 1);
  EXPECT_EQ(PenModeToMetaPenMode(pmNotXor), 16);
  EXPECT_EQ(PenModeToMetaPenMode(TPenMode(40)), 5);
  EXPECT_EQ(MetaPenModeToPenMode(0), pmCopy);
  EXPECT_EQ(MetaPenModeToPenMode(17), pmCopy);
  EXPECT_EQ(MetaPenModeToPenMode(15), pmXor);
  EXPECT_EQ(MetaPenStyleToPenStyle(1), psSolid);
  EXPECT_EQ(MetaPenStyleToPenStyle(6), psClear);
  EXPECT_EQ(MetaPenStyleToPenStyle(7), psInsideFrame);
  EXPECT_EQ(MetaPenStyleToPenStyle(9), psSolid);
  EXPECT_EQ(PenStyleToMetaPenStyle(psAlternate), 1);
  EXPECT_EQ(PenStyleToMetaPenStyle(psUserStyle), 1);
  EXPECT_EQ(PenStyleToMetaPenStyle(psDashDot), 4);
  EXPECT_EQ(BrushStyleToMetaBrushStyle(bsClear), 2);
  EXPECT_EQ(BrushStyleToMetaBrushStyle(bsDiagCross), 8);
  EXPECT_EQ(MetaBrushStyleToBrushStyle(2), bsClear);
  EXPECT_EQ(MetaBrushStyleToBrushStyle(1), bsSolid);
  EXPECT_EQ(MetaBrushStyleToBrushStyle(9), bsSolid);
  EXPECT_EQ(MetaPitchToPitch(2), fpVariable);
  EXPECT_EQ(MetaPitchToPitch(3), fpFixed);
  EXPECT_EQ(MetaPitchToPitch(7), fpDefault);
  EXPECT_EQ(MetaFontStyleToFontStyles(0xF3), fsBold | fsItalic);
  EXPECT_EQ(PitchToMetaPitch(fpDefault), MetaFontPitchDefault);
  EXPECT_EQ(PitchToMetaPitch(fpVariable), MetaFontPitchVariable);
  EXPECT_EQ(PitchToMetaPitch(fpFixed), MetaFontPitchFixed);
  EXPECT_EQ(PitchToMetaPitch(7), MetaFontPitchDefault);
  EXPECT_EQ(FontStylesToMetaFontStyle(0xF3), MetaFontStyleBold | MetaFontStyleItalic);
  EXPECT_EQ(PenStyleToMetaPenStyle(200), MetaPenStyleSolid);
  EXPECT_EQ(BrushStyleToMetaBrushStyle(8), MetaBrushStyleSolid);
  EXPECT_EQ(TextAlignmentToMetaAlignment(0), MetaTextAlignmentLeft);
  EXPECT_EQ(TextAlignmentToMetaAlignment(1), MetaTextAlignmentRight);
  EXPECT_EQ(TextAlignmentToMetaAlignment(2), MetaTextAlignmentCenter);
  EXPECT_EQ(TextAlignmentToMetaAlignment(3), MetaTextAlignmentJustify);
  EXPECT_EQ(TextAlignmentToMetaAlignment(9), MetaTextAlignmentLeft);
  EXPECT_EQ(TextLayoutToMetaLayout(0), MetaTextLayoutTop);
  EXPECT_EQ(TextLayoutToMetaLayout(1), MetaTextLayoutCenter);
  EXPECT_EQ(TextLayoutToMetaLayout(2), MetaTextLayoutBottom);
  EXPECT_EQ(TextLayoutToMetaLayout(3), 1); // justified layout prints at the top
}

TEST(RLMetaVCL, PensBrushesAndFonts) {
  TPen pen;
  pen.Color = clWindowText;
  pen.Mode = pmXor;
  pen.Style = psDot;
  pen.Width = 3;
  TRLMetaPen metaPen;
  PenToMetaPen(pen, metaPen);
  EXPECT_EQ(metaPen.Color, MetaColor(0, 0, 0)); // the RGB value, not the index
  EXPECT_EQ(metaPen.Mode, MetaPenModeXor);
  EXPECT_EQ(metaPen.Style, MetaPenStyleDot);
  EXPECT_EQ(metaPen.Width, 3);
  TPen back;
  MetaPenToPen(metaPen, back);
  EXPECT_EQ(back.Color, clBlack);
  EXPECT_EQ(back.Mode, pmXor);
  EXPECT_EQ(back.Style, psDot);
  EXPECT_EQ(back.Width, 3);

  TBrush brush;
  brush.Color = clTeal;
  brush.Style = bsCross;
  TRLMetaBrush metaBrush;
  BrushToMetaBrush(brush, metaBrush);
  EXPECT_EQ(metaBrush.Style, MetaBrushStyleCross);
  TBrush brushBack;
  MetaBrushToBrush(metaBrush, brushBack);
  EXPECT_EQ(brushBack.Color, clTeal);
  EXPECT_EQ(brushBack.Style, bsCross);

  TFaceNames names;
  TRLMetaFont metaFont(&names);
  TFont font;
  font.SetName("Courier New");
  font.SetSize(12);
  font.SetStyle(fsBold | fsUnderline);
  font.SetPitch(fpFixed);
  font.SetColor(clRed);
  font.SetCharset(ANSI_CHARSET);
  FontToMetaFont(font, metaFont);
  EXPECT_EQ(metaFont.PixelsPerInch, 96);
  EXPECT_EQ(metaFont.Height, -16);
  EXPECT_EQ(metaFont.Size, 12);
  EXPECT_EQ(metaFont.Name(), "Courier New");
  EXPECT_EQ(metaFont.Pitch, MetaFontPitchFixed);
  EXPECT_EQ(metaFont.Style, MetaFontStyleBold | MetaFontStyleUnderline);
  EXPECT_EQ(metaFont.Color, MetaColor(255, 0, 0));

  // A page font measured at 96 dpi drawn on a 600 dpi printer scaled 6.25.
  metaFont.Size = 10;
  TFont printer;
  printer.SetPixelsPerInch(600);
  MetaFontToFont(metaFont, printer, 6.25);
  EXPECT_EQ(printer.Size(), 10);
  EXPECT_EQ(printer.Name(), "Courier New");
  EXPECT_EQ(printer.Style(), fsBold | fsUnderline);
  EXPECT_EQ(printer.Pitch(), fpFixed);
  EXPECT_EQ(printer.Color(), clRed);
  metaFont.PixelsPerInch = 0; // counts as 96
  TFont screen;
  MetaFontToFont(metaFont, screen, 1.5);
  EXPECT_EQ(screen.Size(), 15);

  struct {
    int Width;
    double Factor;
    int Result;
  } widths[] = {{0, 5, 0}, {1, 5, 1}, {3, 0.1, 1}, {3, 2.5, 8}, {2, 1.25, 2}, {4, 0.5, 2}};
  for (auto w : widths) {
    TPen p;
    p.Width = w.Width;
    ScalePenWidth(p, w.Factor);
    EXPECT_EQ(p.Width, w.Result) << w.Width << " x " << w.Factor;
  }
}

TEST(RLMetaVCL, ImageData) {
  EXPECT_EQ(GraphicToImageData(nullptr), "NIL");
  for (const char *none : {"NIL", "", "XYZ123", "BM"})
    EXPECT_EQ(ImageDataToGraphic(none), nullptr) << none;

  TBitmap bmp(3, 2);
  bmp.ScanLine(0)[0] = 0x00FF00;
  std::string data = GraphicToImageData(&bmp);
  ASSERT_EQ(data.substr(0, 5), "BMPBM");
  auto graphic = ImageDataToGraphic(data);
  ASSERT_NE(dynamic_cast<TRLBitmap *>(graphic.get()), nullptr);
  EXPECT_EQ(graphic->Width(), 3);
  EXPECT_EQ(static_cast<TBitmap &>(*graphic).ScanLine(0)[0], 0x00FF00u);

  TIcon icon;
  icon.SetImage(2, 2, {1, 2, 3, 4}, {false, true, false, false});
  std::string iconData = GraphicToImageData(&icon);
  ASSERT_EQ(iconData.substr(0, 3), "ICO");
  auto iconBack = ImageDataToGraphic(iconData);
  ASSERT_NE(dynamic_cast<TIcon *>(iconBack.get()), nullptr);
  EXPECT_EQ(static_cast<TIcon &>(*iconBack).Mask(), (std::vector<bool>{false, true, false, false}));

  // Any other graphic is drawn onto a bitmap of its size.
  TJPEGImage jpeg;
  TBitmap source(5, 4);
  jpeg.Assign(source);
  std::string jpegData = GraphicToImageData(&jpeg);
  ASSERT_EQ(jpegData.substr(0, 3), "BMP");
  EXPECT_EQ(ImageDataToGraphic(jpegData)->Height(), 4);

  EXPECT_THROW(ImageDataToGraphic("BMPnot a bitmap"), EInvalidGraphic);
  EXPECT_THROW(ImageDataToGraphic("ICO\x01\x02"), EInvalidGraphic);
}

TEST(RLMetaVCL, StretchDrawImageDataWithParity) {
  TBitmap picture(10, 4);
  picture.Canvas().Brush.Color = clNavy;
  picture.Canvas().FillRect(Rect(0, 0, 10, 4));
  std::string data = GraphicToImageData(&picture);
  TBitmap page(100, 10);
  TCanvas &c = page.Canvas();
  StretchDrawImageData(c, Rect(0, 0, 95, 8), data, true);
  EXPECT_EQ(c.Pixel(90, 4), clNavy);
  EXPECT_EQ(c.Pixel(91, 4), clWhite);
  StretchDrawImageData(c, Rect(0, 0, 95, 8), data, false);
  EXPECT_EQ(c.Pixel(94, 4), clNavy);
  StretchDrawImageData(c, Rect(0, 0, 100, 10), "NIL", true); // nothing to draw
  EXPECT_EQ(c.Pixel(97, 9), clWhite);
}

TEST(RLMetaVCL, ClippingAndPixels) {
  TBitmap page(20, 20);
  TCanvas &c = page.Canvas();
  c.Brush.Color = clRed;
  SetCanvasClipRect(c, Rect(5, 5, 10, 10));
  c.FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(GetCanvasPixel(c, 7, 7), clRed);
  ResetCanvasClipRect(c);
  EXPECT_EQ(GetCanvasPixel(c, 12, 12), clWhite);
  // An empty clip rectangle hides everything, text cut away by its frame too.
  SetCanvasClipRect(c, Rect(0, 3, 20, 3));
  c.Brush.Color = clBlue;
  c.FillRect(Rect(0, 0, 20, 20));
  c.Font.SetName("Arial");
  DrawMetaText(c, Rect(0, 0, 20, 20), 0, 0, "W", MetaTextAlignmentLeft, MetaTextLayoutTop,
               MetaTextFlagAutoSize);
  ResetCanvasClipRect(c);
  EXPECT_EQ(GetCanvasPixel(c, 12, 12), clWhite);
  EXPECT_EQ(GetCanvasPixel(c, 7, 7), clRed);
  BeginCanvasPaint(c);
  EndCanvasPaint(c);
}

// Where a text lands: the cell's left edge and top, seen through the brush
// that text-out paints behind it.
TRect CellOf(TCanvas &c) {
  TRect cell = Rect(c.Width(), c.Height(), -1, -1);
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.Pixel(x, y) != clWhite) {
        cell = Rect(std::min(cell.Left, x), std::min(cell.Top, y), std::max(cell.Right, x + 1),
                    std::max(cell.Bottom, y + 1));
      }
  return cell;
}

// Arial 10 pt at 96 dpi: a blank is 4 pixels, "Hello, World" 70 and its cell
// 15 pixels high (measured with FreeType from the font file).
TEST(RLMetaVCL, DrawMetaTextAlignmentAndLayout) {
  struct {
    TRLMetaTextAlignment Alignment;
    TRLMetaTextLayout Layout;
    int Left, Top;
  } cases[] = {
      {MetaTextAlignmentLeft, MetaTextLayoutTop, 10 + 2, 5},
      {MetaTextAlignmentRight, MetaTextLayoutTop, 200 - 74 + 2, 5},
      {MetaTextAlignmentCenter, MetaTextLayoutCenter, (0 + 200 - 74) / 2 + 2, (0 + 60 - 15) / 2},
      {MetaTextAlignmentJustify, MetaTextLayoutBottom, 10 + 2, 60 - 15},
      {MetaTextAlignmentLeft, MetaTextLayoutJustify, 10 + 2, 5},
  };
  for (const auto &k : cases) {
    TBitmap page(220, 70);
    TCanvas &c = page.Canvas();
    c.Font.SetName("Arial");
    c.Font.SetSize(10);
    c.Brush.Color = clYellow;
    DrawMetaText(c, Rect(0, 0, 200, 60), 10, 5, "Hello, World", k.Alignment, k.Layout,
                 MetaTextFlagAutoSize);
    TRect cell = CellOf(c);
    EXPECT_EQ(cell.Left, k.Left) << int(k.Alignment) << "/" << int(k.Layout);
    EXPECT_EQ(cell.Top, k.Top) << int(k.Alignment) << "/" << int(k.Layout);
    EXPECT_EQ(cell.Height(), 15);
  }
}

TEST(RLMetaVCL, DrawMetaTextJustification) {
  auto draw = [](const std::string &text, TRLMetaTextAlignment alignment, int height) {
    auto page = std::make_unique<TBitmap>(160, 30);
    TCanvas &c = page->Canvas();
    c.Font.SetName("Arial");
    c.Font.SetHeight(height);
    c.Brush.Color = clYellow;
    DrawMetaText(c, Rect(0, 0, 100, 30), 0, 0, text, alignment, MetaTextLayoutTop,
                 MetaTextFlagAutoSize);
    return CellOf(c);
  };
  // 74 pixels with its blank in a limit of 98: seven blanks more make 102.
  TRect justified = draw("Hello, World", MetaTextAlignmentJustify, -13);
  TRect plain = draw("Hello, World", MetaTextAlignmentLeft, -13);
  EXPECT_EQ(plain.Width(), 70);
  EXPECT_EQ(justified.Left, 2);
  EXPECT_EQ(justified.Width(), 70 + 7 * 4);
  // Nothing to widen: drawn unchanged at the origin plus half a blank.
  TRect word = draw("Unbroken", MetaTextAlignmentJustify, -13);
  EXPECT_EQ(word, draw("Unbroken", MetaTextAlignmentLeft, -13));
  EXPECT_EQ(word.Left, 2);
  // A font so small that its blank measures 0 pixels still ends the loop.
  TRect tiny = draw("a b c", MetaTextAlignmentJustify, -1);
  EXPECT_EQ(tiny.Left, 0);
}

TEST(RLMetaVCL, DrawMetaTextClipsToItsRectangle) {
  TBitmap page(100, 30);
  TCanvas &c = page.Canvas();
  c.Font.SetName("Arial");
  c.Font.SetSize(10);
  c.Brush.Color = clYellow;
  DrawMetaText(c, Rect(10, 5, 40, 25), 10, 5, "WWWWWWWWWW", MetaTextAlignmentLeft,
               MetaTextLayoutTop, 0);
  EXPECT_EQ(CellOf(c), Rect(10, 5, 40, 25)); // the brush fills the rectangle
}

TEST(RLMetaVCL, PatternLineToDashesWidePens) {
  TBitmap page(120, 20);
  TCanvas &c = page.Canvas();
  c.Pen.Width = 3;
  c.Pen.Style = psDash;
  c.Brush.Style = bsClear;
  c.MoveTo(100, 10);
  PatternLineTo(c, 10, 10);
  EXPECT_EQ(c.PenPos(), Point(10, 10));
  EXPECT_EQ(c.Pen.Style, psDash);
  // 36 pixels drawn (100 to 64), 12 skipped (64 to 52), 36 drawn (52 to 16).
  for (int x : {98, 80, 67, 49, 30, 19})
    EXPECT_EQ(c.Pixel(x, 10), clBlack) << x;
  for (int x : {60, 56, 13})
    EXPECT_EQ(c.Pixel(x, 10), clWhite) << x;

  // With a brush, the gaps are filled in the brush colour first.
  TBitmap filled(120, 20);
  TCanvas &f = filled.Canvas();
  f.Pen.Width = 3;
  f.Pen.Style = psDash;
  f.Brush.Color = clRed;
  f.MoveTo(100, 10);
  PatternLineTo(f, 10, 10);
  EXPECT_EQ(f.Pixel(58, 10), clRed);
  EXPECT_EQ(f.Pixel(80, 10), clBlack);

  // A thin dashed pen and a wide solid one are the canvas's own lines.
  TBitmap thin(40, 10);
  TCanvas &t = thin.Canvas();
  t.Pen.Style = psDash;
  t.MoveTo(0, 5);
  PatternLineTo(t, 40, 5);
  EXPECT_EQ(t.Pixel(17, 5), clBlack);
  EXPECT_EQ(t.Pixel(20, 5), clWhite);
  TBitmap solid(40, 10);
  TCanvas &s = solid.Canvas();
  s.Pen.Width = 3;
  s.MoveTo(0, 5);
  PatternLineTo(s, 40, 5);
  for (int x = 2; x < 38; ++x)
    ASSERT_EQ(s.Pixel(x, 5), clBlack) << x;
}

} // namespace
