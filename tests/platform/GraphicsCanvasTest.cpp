// Pixel checks of the canvas: exclusive right and bottom edges, fills,
// clipping, raster pen modes, hatches, text placement and picture drawing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/system/SharedLibrary.h"
#include "platform/system/Streams.h"
#include "tests/ChildProcess.h"

namespace {

// Draws on small bitmaps and reads single pixels back to pin down what the canvas paints and what
// it leaves alone. The pixel tests make their own bitmaps, which start out white, set the pen,
// brush, font or clip, draw, and compare Pixel with a colour. Unpainted areas are therefore
// checked as white unless a test filled them first. The library loading check needs a process in
// which no shape has been drawn yet, so an ordinary test starts it in a child.
TEST(GraphicsCanvas, RectangleEdgesAreExclusive) {
  TBitmap bmp(20, 20);
  TCanvas &c = bmp.Canvas();
  c.Pen.Color = clBlack;
  c.Brush.Color = clRed;
  // Covers columns 2 to 9 and rows 2 to 7. The pen takes the outermost pixels and the brush the
  // inside, so column 10 and row 8 stay white.
  c.Rectangle(2, 2, 10, 8);
  EXPECT_EQ(c.Pixel(2, 2), clBlack);
  EXPECT_EQ(c.Pixel(9, 7), clBlack);
  EXPECT_EQ(c.Pixel(9, 2), clBlack);
  EXPECT_EQ(c.Pixel(5, 5), clRed);
  EXPECT_EQ(c.Pixel(10, 7), clWhite);
  EXPECT_EQ(c.Pixel(9, 8), clWhite);
  EXPECT_EQ(c.Pixel(1, 1), clWhite);

  c.Brush.Color = clBlue;
  // FillRect has no outline: with a black pen still set, the corner (12, 12) is blue. Columns 12
  // to 14 and rows 12 to 13 are filled.
  c.FillRect(Rect(12, 12, 15, 14));
  EXPECT_EQ(c.Pixel(12, 12), clBlue);
  EXPECT_EQ(c.Pixel(14, 13), clBlue);
  EXPECT_EQ(c.Pixel(15, 13), clWhite);
  EXPECT_EQ(c.Pixel(14, 14), clWhite);
}

TEST(GraphicsCanvas, LinesLeaveOutTheirLastPixel) {
  TBitmap bmp(20, 20);
  TCanvas &c = bmp.Canvas();
  c.MoveTo(2, 3);
  // The pen position still moves to the unpainted end point, so joined lines neither skip nor
  // repeat the shared pixel.
  c.LineTo(12, 3);
  EXPECT_EQ(c.Pixel(2, 3), clBlack);
  EXPECT_EQ(c.Pixel(11, 3), clBlack);
  EXPECT_EQ(c.Pixel(12, 3), clWhite);
  EXPECT_EQ(c.PenPos(), Point(12, 3));
  // A cosmetic dashed pen: 18 on, 6 off.
  c.Pen.Style = psDash;
  c.MoveTo(0, 10);
  // The first dash covers columns 0 to 17; columns 18 and 19 fall in the gap.
  c.LineTo(20, 10);
  EXPECT_EQ(c.Pixel(17, 10), clBlack);
  EXPECT_EQ(c.Pixel(18, 10), clWhite);
}

TEST(GraphicsCanvas, ClippingAndEmptyClip) {
  TBitmap bmp(10, 10);
  TCanvas &c = bmp.Canvas();
  c.Brush.Color = clGreen;
  c.SetClipRect(Rect(0, 0, 5, 5));
  c.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(c.Pixel(4, 4), clGreen);
  c.ResetClip();
  EXPECT_EQ(c.Pixel(5, 5), clWhite);
  // Left equals right, so this clip holds no pixels. It must block the whole red fill, not count
  // as no clip: (3, 3) keeps the earlier green and (8, 8) stays white.
  c.SetClipRect(Rect(3, 3, 3, 9));
  c.Brush.Color = clRed;
  c.FillRect(Rect(0, 0, 10, 10));
  c.ResetClip();
  EXPECT_EQ(c.Pixel(3, 3), clGreen);
  EXPECT_EQ(c.Pixel(8, 8), clWhite);
}

TEST(GraphicsCanvas, RasterPenModes) {
  // Before is the fill under the line and After the expected mix. For example, pmXor gives
  // 0x0F0F0F ^ 0xFF00FF = 0xF00FF0, while pmNot ignores the pen and inverts 0x123456 to 0xEDCBA9.
  struct TCase {
    TPenMode Mode;
    TColor Pen, Before, After;
  } cases[] = {
      {pmXor, clWhite, clBlack, clWhite},      {pmXor, 0x0F0F0F, 0xFF00FF, 0xF00FF0},
      {pmNot, clRed, 0x123456, 0xEDCBA9},      {pmMask, 0x00FFFF, 0x808080, 0x008080},
      {pmMerge, 0x0000FF, 0x00FF00, 0x00FFFF}, {pmNop, clRed, clBlue, clBlue},
      {pmNotXor, clWhite, 0x00FF00, 0x00FF00}, {pmBlack, clWhite, clWhite, clBlack},
  };
  for (const auto &k : cases) {
    TBitmap bmp(4, 4);
    TCanvas &c = bmp.Canvas();
    c.Brush.Color = k.Before;
    c.FillRect(Rect(0, 0, 4, 4));
    c.Pen.Color = k.Pen;
    c.Pen.Mode = k.Mode;
    c.MoveTo(0, 1);
    c.LineTo(4, 1);
    EXPECT_EQ(c.Pixel(2, 1), k.After) << "mode " << k.Mode;
    // Row 2 lies just below the line and must keep the fill, so the mode may not spread past the
    // pen's own row.
    EXPECT_EQ(c.Pixel(2, 2), ColorToRGB(k.Before));
  }
  // Xor twice restores the picture, corners of a rectangle included.
  TBitmap bmp(10, 10);
  TCanvas &c = bmp.Canvas();
  c.Pen.Mode = pmXor;
  c.Pen.Color = clWhite;
  // With a clear brush the rectangle touches its outline alone, so the inside needs no undoing.
  c.Brush.Style = bsClear;
  c.Rectangle(1, 1, 8, 8);
  // White xor white is black. A corner painted by both of its sides would flip twice and come out
  // white, so outline pixels must be hit exactly once.
  EXPECT_EQ(c.Pixel(1, 1), clBlack);
  EXPECT_EQ(c.Pixel(7, 7), clBlack);
  c.Rectangle(1, 1, 8, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(c.Pixel(x, y), clWhite) << x << "," << y;
}

TEST(GraphicsCanvas, HatchBrushAndEllipse) {
  TBitmap bmp(16, 16);
  TCanvas &c = bmp.Canvas();
  c.Brush.Style = bsHorizontal;
  c.Brush.Color = clNavy;
  c.FillRect(Rect(0, 0, 16, 16));
  // Row 8 lies on a hatch line; row 9 lies between lines and keeps the white background.
  EXPECT_EQ(c.Pixel(3, 8), clNavy);
  EXPECT_EQ(c.Pixel(3, 9), clWhite);
  TBitmap round(20, 20);
  TCanvas &e = round.Canvas();
  e.Brush.Color = clRed;
  e.Ellipse(0, 0, 20, 20);
  EXPECT_EQ(e.Pixel(10, 10), clRed);
  EXPECT_EQ(e.Pixel(0, 0), clWhite);
  EXPECT_EQ(e.Pixel(19, 19), clWhite);
}

TEST(GraphicsCanvas, TextLandsInItsRectangle) {
  TBitmap bmp(80, 40);
  TCanvas &c = bmp.Canvas();
  c.Font.SetName("Arial");
  c.Font.SetSize(10);
  c.Font.SetColor(clBlack);
  c.Brush.Style = bsClear;
  TRect box = Rect(10, 10, 40, 30);
  // Ten capital Ws are far wider than the 28 pixels between x = 12 and the right edge at 40, so
  // the text has to be cut off there.
  c.TextRect(box, 12, 12, "WWWWWWWWWW");
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if (c.Pixel(x, y) == clBlack) {
        ASSERT_TRUE(x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom)
            << x << "," << y;
        ++inside;
      }
  // Without this count the loop would also pass if no text were drawn at all.
  EXPECT_GT(inside, 20);
  // Text out with a solid brush fills the cell behind the text.
  c.Brush.Style = bsSolid;
  c.Brush.Color = clYellow;
  c.TextOut(0, 0, "i");
  // The bottom left pixel of the cell holds no ink of the letter, so it shows the brush colour.
  EXPECT_EQ(c.Pixel(0, c.TextHeight("i") - 1), clYellow);
  EXPECT_EQ(c.PenPos(), Point(c.TextWidth("i"), 0));
}

TEST(GraphicsCanvas, DrawAndStretchDrawPictures) {
  TBitmap src(2, 2);
  // Scan lines hold 0xRRGGBB, while TColor keeps red in its low byte; 0xFF0000 here therefore
  // reads back as clRed.
  src.ScanLine(0)[0] = 0xFF0000;
  src.ScanLine(0)[1] = 0x00FF00;
  src.ScanLine(1)[0] = 0x0000FF;
  src.ScanLine(1)[1] = 0xFFFFFF;
  TBitmap dst(10, 10);
  TCanvas &c = dst.Canvas();
  // Source pixels grow to 2 x 2 blocks without blending: (1, 1) still comes from source (0, 0),
  // and (3, 0) from source (1, 0).
  c.StretchDraw(Rect(0, 0, 4, 4), src);
  EXPECT_EQ(c.Pixel(1, 1), clRed);
  EXPECT_EQ(c.Pixel(3, 0), clLime);
  EXPECT_EQ(c.Pixel(0, 3), clBlue);
  // Transparent bitmaps leave their key colour (bottom-left) out.
  src.SetTransparent(true);
  c.Draw(6, 6, src);
  EXPECT_EQ(c.Pixel(6, 6), clRed);
  // The key colour is the blue of source (0, 1), which would land here; the white underneath
  // remains.
  EXPECT_EQ(c.Pixel(6, 7), clWhite);
}

// Run in a fresh process by CairoLoadsWhenNeeded: making, sizing, reading,
// writing and saving a bitmap and measuring text on its canvas leave cairo
// unloaded; the first shape drawn loads it, and a surface is then at hand.
CHILD_TEST(GraphicsCanvas, CairoLoadsWhenNeededInChild) {
  // RTLD_NOLOAD finds the library only if it is already in the process, so asking does not load
  // it.
  auto loaded = [] { return dlopen("libcairo.so.2", RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
  ASSERT_FALSE(loaded());
  TBitmap scratch(1, 1);
  TBitmap bmp;
  bmp.SetSize(8, 6);
  EXPECT_EQ(bmp.Width(), 8);
  EXPECT_EQ(bmp.Height(), 6);
  EXPECT_FALSE(bmp.Empty());
  bmp.ScanLine(2)[3] = 0x00FF00;
  EXPECT_EQ(bmp.Canvas().Pixel(3, 2), clLime);
  bmp.Canvas().SetPixel(4, 2, clRed);
  EXPECT_EQ(bmp.ScanLine(2)[4], 0xFF0000u);
  EXPECT_GT(scratch.Canvas().TextWidth("Ag"), 0);
  TMemoryStream saved;
  bmp.SaveToStream(saved);
  // The file and info headers take 14 + 40 = 54 bytes, so a larger size shows that pixels were
  // written too.
  EXPECT_GT(saved.Size(), 54);
  TBitmap copy;
  copy.Assign(bmp);
  EXPECT_EQ(copy.ScanLine(2)[3], 0x00FF00u);
  EXPECT_FALSE(loaded());

  bmp.Canvas().Brush.Color = clBlue;
  bmp.Canvas().Rectangle(0, 0, 4, 4);
  EXPECT_TRUE(loaded());
  EXPECT_EQ(bmp.Canvas().Pixel(1, 1), clBlue);
  EXPECT_NE(bmp.Surface(), nullptr);
  // This pixel was set before cairo was loaded and lies just right of the rectangle, so moving to
  // a surface must carry earlier pixels over.
  EXPECT_EQ(bmp.ScanLine(2)[4], 0xFF0000u);
}

TEST(GraphicsCanvas, CairoLoadsWhenNeeded) {
  EXPECT_TRUE(RunTestInChild("GraphicsCanvas.CairoLoadsWhenNeededInChild", CurrentEnvironment()));
}

// The graphics layer's libraries fail with its own error class, naming the file.
TEST(GraphicsCanvas, MissingDrawingLibraryRaisesOutOfResources) {
  try {
    SharedLibrary::Open("Graphics", "libvlx-absent.so.2", &SharedLibrary::Raise<EOutOfResources>);
    FAIL() << "an absent library loaded";
  } catch (const EOutOfResources &e) {
    // rfind from position 0 is a prefix test, which leaves room for further text after the file
    // name.
    EXPECT_EQ(e.Message.rfind("Graphics: cannot load the client library: libvlx-absent.so.2", 0),
              0u)
        << e.Message;
    EXPECT_STREQ(e.ClassName(), "EOutOfResources");
  }
}

} // namespace
