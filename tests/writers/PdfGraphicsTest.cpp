// The content-stream operators of the page objects: pens and dash patterns,
// clear pens and brushes, shapes, clips, text placement and image placement;
// one page is rendered by pdftoppm and a few of its pixels are checked.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFWriter.h"

using namespace PdfTestTools;

namespace {

struct P {
  int X, Y;
};

constexpr TRLPDFColor Black{0, 0, 0}, Red{255, 0, 0}, Green{0, 128, 0}, Blue{0, 0, 255};
constexpr uint8_t Solid = 1, Dash = 2, ClearPen = 6, ClearBrush = 2;

// The operators one call writes, on a page 1123 pixels high.
template <class F> std::string Ops(F draw) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.SetPageHeight(1123);
  draw(w);
  w.Flush();
  return out.AsString();
}

TEST(PdfGraphics, LinesCarryWidthCapDashAndColour) {
  struct Case {
    TRLPDFPen Pen;
    const char *Expected;
  };
  const Case cases[] = {
      {{Dash, 2, Black}, "1.5 w\r\n0 J\r\n[3] 0 d\r\n0 0 0 RG\r\n72 842.25 m\r\n0 0 l\r\nS\r\n"},
      {{Solid, 0, Red}, "0 w\r\n0 J\r\n[] 0 d\r\n1 0 0 RG\r\n72 842.25 m\r\n0 0 l\r\nS\r\n"},
      {{7, 4, Blue}, "3 w\r\n0 J\r\n[] 0 d\r\n0 0 1 RG\r\n72 842.25 m\r\n0 0 l\r\nS\r\n"},
      // An unknown style resets the pattern instead of keeping the last one.
      {{42, 1, Black}, "0.75 w\r\n0 J\r\n[] 0 d\r\n0 0 0 RG\r\n72 842.25 m\r\n0 0 l\r\nS\r\n"},
      {{ClearPen, 3, Black}, ""},
      // A negative width from a damaged page is the thinnest line.
      {{Solid, -4, Black}, "0 w\r\n0 J\r\n[] 0 d\r\n0 0 0 RG\r\n72 842.25 m\r\n0 0 l\r\nS\r\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ops([&](TRLPDFWriter &w) { w.WriteLineObject(c.Pen, 96, 0, 0, 1123); }), c.Expected)
        << int(c.Pen.Style);
}

TEST(PdfGraphics, ShapesStrokeAndFillByTheirPenAndBrush) {
  const std::vector<P> tri = {{0, 0}, {96, 0}, {96, 96}};
  const std::string path = "0 842.25 m \r\n72 842.25 l \r\n72 770.25 l \r\n";
  const std::string stroke = "0.75 w\r\n0 J\r\n[1] 0 d\r\n0 0 0 RG\r\n";
  const TRLPDFPen pen{3, 1, Black}, clearPen{ClearPen, 1, Black};
  const TRLPDFBrush brush{Solid, Red}, clearBrush{ClearBrush, Red};
  struct Case {
    TRLPDFPen Pen;
    TRLPDFBrush Brush;
    std::string Expected;
  };
  const Case cases[] = {
      {pen, brush, stroke + "1 0 0 rg\r\n" + path + "b\r\n"},
      {pen, clearBrush, stroke + path + "s\r\n"},
      {clearPen, brush, "1 0 0 rg\r\n" + path + "f\r\n"},
      {clearPen, clearBrush, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ops([&](TRLPDFWriter &w) { w.WritePolygon(c.Pen, c.Brush, tri); }), c.Expected);
  // A polyline is only stroked.
  EXPECT_EQ(Ops([&](TRLPDFWriter &w) { w.WritePolyline(pen, tri); }), stroke + path + "S\r\n");
  EXPECT_EQ(Ops([&](TRLPDFWriter &w) { w.WritePolyline(clearPen, tri); }), "");
  EXPECT_EQ(Ops([&](TRLPDFWriter &w) { w.WritePolygon(pen, brush, std::vector<P>{}); }), "");
}

TEST(PdfGraphics, EllipsesAreThirtySixPointsOnOneLine) {
  std::string ops = Ops([](TRLPDFWriter &w) {
    w.WriteEllipse({Solid, 1, Black}, {Solid, Red}, 0, 0, 96, 48);
  });
  size_t pathAt = ops.find("1 0 0 rg\r\n") + 10;
  std::string line = ops.substr(pathAt);
  EXPECT_EQ(line.substr(0, 12), "72 824.25 m "); // (96, 24): t = 0 at the right
  EXPECT_EQ(std::count(line.begin(), line.end(), 'l'), 35);
  EXPECT_EQ(line.substr(line.size() - 4), " b\r\n");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  std::string strokeOnly = Ops([](TRLPDFWriter &w) {
    w.WriteEllipse({Solid, 1, Black}, {ClearBrush, Red}, 0, 0, 96, 48);
  });
  EXPECT_EQ(strokeOnly.find(" rg"), std::string::npos);
  EXPECT_EQ(strokeOnly.substr(strokeOnly.size() - 4), " s\r\n");
}

TEST(PdfGraphics, RectanglesAreFilledOnly) {
  EXPECT_EQ(Ops([](TRLPDFWriter &w) {
              w.WriteRectangle({Dash, 2, Black}, {Solid, Red}, 10, 20, 30, 60);
            }),
            "1.5 w\r\n0 J\r\n[3] 0 d\r\n0 0 0 RG\r\n1 0 0 rg\r\n7.5 797.25 15 30 re\r\nf\r\n");
  EXPECT_EQ(Ops([](TRLPDFWriter &w) {
              w.WriteRectangle({Solid, 1, Black}, {ClearBrush, Red}, 10, 20, 30, 60);
            }),
            "");
  EXPECT_EQ(Ops([](TRLPDFWriter &w) {
              w.WriteFillRect({Solid, Green}, 10, 20, 30, 60);
            }),
            "0 w\r\n0 0.502 0 rg\r\n7.5 797.25 15 30 re\r\nf\r\n");
  EXPECT_EQ(Ops([](TRLPDFWriter &w) { w.WriteFillRect({ClearBrush, Green}, 10, 20, 30, 60); }), "");
  EXPECT_EQ(Ops([](TRLPDFWriter &w) { w.WritePixel(10, 20, 11, 21, Red); }),
            "0 w\r\n0 J\r\n1 0 0 rg\r\n7.5 826.5 0.75 0.75 re\r\nf\r\n");
}

// The writer keeps the text of the last pen and fill colour; every object
// still writes exactly what it writes on its own, whatever came before it.
TEST(PdfGraphics, EachObjectWritesItsSettingsWhateverCameBefore) {
  const TRLPDFPen dash{Dash, 2, Black}, thin{Solid, 1, Black}, red{Solid, 1, Red},
      wide{Solid, 4, Red}, clear{ClearPen, 1, Red};
  const TRLPDFBrush black{Solid, Black}, green{Solid, Green}, none{ClearBrush, Green};
  TRLPDFText text;
  text.Left = 10, text.Top = 20, text.Right = 300, text.Bottom = 40;
  text.Text = "t";
  text.FontName = "Helvetica";
  text.PixelEm = 13;
  text.OneWidth = 8, text.TextWidth = 10, text.TextHeight = 16;
  TRLPDFText greenText = text;
  greenText.Color = Green;
  const std::vector<P> path = {{0, 0}, {96, 96}};
  const std::vector<std::function<void(TRLPDFWriter &)>> draws = {
      [&](TRLPDFWriter &w) { w.WriteRectangle(dash, black, 0, 0, 10, 10); },
      [&](TRLPDFWriter &w) { w.WriteRectangle(dash, black, 0, 10, 10, 20); },
      [&](TRLPDFWriter &w) { w.WriteRectangle(thin, green, 0, 0, 10, 10); },
      [&](TRLPDFWriter &w) { w.WriteLineObject(red, 0, 0, 96, 96); },
      [&](TRLPDFWriter &w) { w.WriteLineObject(wide, 0, 0, 96, 96); },
      [&](TRLPDFWriter &w) { w.WriteEllipse(clear, green, 0, 0, 96, 48); },
      [&](TRLPDFWriter &w) { w.WritePolyline(red, path); },
      [&](TRLPDFWriter &w) { w.WriteFillRect(black, 0, 0, 5, 5); },
      [&](TRLPDFWriter &w) { w.WriteTextObject(greenText); },
      [&](TRLPDFWriter &w) { w.WriteTextObject(text); },
      [&](TRLPDFWriter &w) { w.WritePixel(1, 1, 2, 2, Blue); },
      [&](TRLPDFWriter &w) { w.WritePolygon(thin, none, path); },
      [&](TRLPDFWriter &w) { w.WriteRectangle(dash, black, 0, 0, 10, 10); },
  };
  std::string alone;
  for (const auto &draw : draws)
    alone += Ops(draw);
  EXPECT_EQ(Ops([&](TRLPDFWriter &w) {
              for (const auto &draw : draws)
                draw(w);
            }),
            alone);
}

TEST(PdfGraphics, ClipsNestThroughTheGraphicsState) {
  EXPECT_EQ(Ops([](TRLPDFWriter &w) {
              w.WriteSetClip(0, 0, 96, 96);
              w.WriteResetClip();
            }),
            "q\r\n0 770.25 72 72 re\r\nW n\r\nQ\r\n");
  // A reset without a clip restores nothing.
  EXPECT_EQ(Ops([](TRLPDFWriter &w) {
              w.WriteResetClip();
              w.WriteSetClip(0, 0, 96, 96);
              w.WriteResetClip();
              w.WriteResetClip();
            }),
            "q\r\n0 770.25 72 72 re\r\nW n\r\nQ\r\n");
}

TEST(PdfGraphics, ImagesAreStretchedOverTheirBounds) {
  EXPECT_EQ(Ops([](TRLPDFWriter &w) { w.WriteImagePlacement(3, 96, 96, 192, 144); }),
            "q\r\n1 0 0 1 72 734.25 cm\r\n72 0 0 36 0 0 cm\r\n/Image3 Do\r\nQ\r\n");
  EXPECT_EQ(Ops([](TRLPDFWriter &w) { w.WriteImagePlacement(0, 96, 96, 192, 144); }), "");
}

TEST(PdfGraphics, TextIsPlacedByAlignmentAndLayout) {
  // Bounds (100, 200)-(300, 220), origin x 104, "1" 8 wide, text 50 x 16.
  struct Case {
    uint8_t Alignment, Layout;
    uint16_t Flags;
    const char *Clip; // empty: no clip
    const char *Td;
  };
  const Case cases[] = {
      {1, 1, 0, "75 677.25 156 15", "78 683.25"},     // left, top: B = 1123 - 216 + 4
      {2, 1, 0, "69 677.25 156 15", "181.5 683.25"},  // right: 300 - 50 - 8
      {3, 3, 0, "72 677.25 156 15", "131.25 681.75"}, // centre: x 175, B 1123 - 218 + 4
      {4, 4, 0, "72 677.25 156 15", "78 680.25"},     // justify: like left and bottom
      {1, 2, 1, "", "78 680.25"},                     // auto size: no clip
      {9, 2, 0, "75 677.25 150 15", "78 680.25"},     // unknown alignment: the bounds
  };
  for (const Case &c : cases) {
    TRLPDFText t;
    t.Left = 100, t.Top = 200, t.Right = 300, t.Bottom = 220;
    t.OriginX = 104;
    t.Alignment = c.Alignment, t.Layout = c.Layout, t.Flags = c.Flags;
    t.Text = "a(b)\\c\td";
    t.Color = Red;
    t.FontName = "Helvetica";
    t.PixelEm = 13;
    t.OneWidth = 8, t.TextWidth = 50, t.TextHeight = 16;
    std::string clip = *c.Clip ? std::string(c.Clip) + " re\r\nW n\r\n" : "";
    std::string expected = "q\r\n1 0 0 rg\r\n" + clip + "BT\r\n/F1 9.75 Tf\r\n" + c.Td +
                           " Td\r\n(a\\(b\\)\\\\c\\011d) Tj\r\nET\r\nQ\r\n";
    EXPECT_EQ(Ops([&](TRLPDFWriter &w) { w.WriteTextObject(t); }), expected)
        << int(c.Alignment) << "/" << int(c.Layout);
  }
}

TEST(PdfGraphics, TextIsDrawnAtItsMeasuredEmAndScaledToItsMeasuredWidth) {
  struct Case {
    int PixelEm, TextWidth;
    int64_t FontWidth;
    const char *Size; // the lines from the font to the position
  };
  const Case cases[] = {
      {13, 50, 4000, "/F1 9.75 Tf\r\n96.1538 Tz\r\n"}, // 13 x 4000 / 1000 = 52 pixels
      {16, 48, 2500, "/F1 12 Tf\r\n120 Tz\r\n"},       // 40 pixels
      {13, 13, 1000, "/F1 9.75 Tf\r\n"},               // the widths agree
      {9, 40, 0, "/F1 6.75 Tf\r\n"},                   // no widths known
  };
  for (const Case &c : cases) {
    TRLPDFText t;
    t.Left = 100, t.Top = 200, t.Right = 300, t.Bottom = 220, t.OriginX = 100;
    t.Flags = 1;
    t.Text = "x";
    t.FontName = "Helvetica";
    t.PixelEm = c.PixelEm, t.TextWidth = c.TextWidth, t.FontWidth = c.FontWidth;
    std::string ops = Ops([&](TRLPDFWriter &w) { w.WriteTextObject(t); });
    EXPECT_NE(ops.find("BT\r\n" + std::string(c.Size) + "75 "), std::string::npos)
        << c.FontWidth << "\n"
        << ops;
  }
}

std::string Show(TRLPDFColor c) {
  return std::to_string(c.Red) + "," + std::to_string(c.Green) + "," + std::to_string(c.Blue);
}

TEST(PdfGraphics, ReaderRendersFillsFramesAndClearBrushes) {
  TTempFolder dir;
  fs::path pdf = dir / "shapes.pdf";
  {
    TMemoryStream out;
    TRLPDFWriter w(out);
    w.BeginDocument(794, 1123, {}, "D:20260101000000");
    w.BeginPage(794, 1123);
    // A filled rectangle.
    w.WriteRectangle({Solid, 1, Black}, {Solid, Red}, 100, 100, 200, 150);
    // A framed cell: four border rectangles of 2 pixels.
    const TRLPDFBrush border{Solid, Black};
    w.WriteFillRect(border, 300, 100, 400, 102);
    w.WriteFillRect(border, 300, 148, 400, 150);
    w.WriteFillRect(border, 300, 100, 302, 150);
    w.WriteFillRect(border, 398, 100, 400, 150);
    // A green square under an ellipse with a clear brush: only the outline covers it.
    w.WriteFillRect({Solid, Green}, 100, 300, 300, 500);
    w.WriteEllipse({Solid, 4, Blue}, {ClearBrush, Red}, 100, 300, 300, 500);
    // A rectangle with a clear brush hides nothing; a line with a clear pen draws nothing.
    w.WriteRectangle({Solid, 1, Black}, {ClearBrush, Red}, 500, 300, 600, 400);
    w.WriteLineObject({ClearPen, 5, Black}, 500, 350, 600, 350);
    w.EndPage();
    w.EndDocument();
    out.SaveToFile(pdf.string());
  }
  ExpectQpdfClean(pdf);
  Raster page = RenderFirstPage(pdf);
  ASSERT_EQ(page.Width, 794);
  ASSERT_EQ(page.Height, 1123);
  struct Probe {
    int X, Y;
    TRLPDFColor Color;
  };
  const TRLPDFColor White{255, 255, 255};
  const Probe probes[] = {
      {150, 125, Red},   {99, 125, White},  {201, 125, White}, // filled rectangle
      {350, 101, Black}, {350, 149, Black}, {301, 125, Black},
      {399, 125, Black}, {350, 125, White}, // inside the frame
      {200, 400, Green},                    // the ellipse's centre is not filled
      {100, 400, Blue},  {299, 400, Blue},  // its outline is drawn
      {550, 350, White}, {550, 300, White}, // clear rectangle and clear line
  };
  for (const Probe &p : probes)
    EXPECT_EQ(Show(page.At(p.X, p.Y)), Show(p.Color)) << p.X << "," << p.Y;
}

} // namespace
