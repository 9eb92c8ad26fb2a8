// What borders, backgrounds and gradients draw, onto a real bitmap canvas:
// pixels are read back from the bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/RLReportSettings.h"
#include "pagemodel/RLUtils.h"
#include "tests/engine/SettingsTestHost.h"

using SettingsTest::THost;

namespace {

TColor At(TBitmap &bitmap, int x, int y) { return PixelToColor(bitmap.ScanLine(y)[x]); }

// The smallest rectangle holding every pixel of colour c, or an empty one.
TRect Extent(TBitmap &bitmap, TColor c) {
  TRect r{bitmap.Width(), bitmap.Height(), 0, 0};
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (At(bitmap, x, y) == c) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.IsEmpty() ? TRect{} : r;
}

int Count(TBitmap &bitmap, TColor c) {
  int n = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      n += At(bitmap, x, y) == c;
  return n;
}

// A picture of w x h pixels: red with a blue top-left pixel, so that its
// placement and its own size can be told apart.
std::unique_ptr<TPicture> MarkedPicture(int w, int h) {
  auto bitmap = std::make_unique<TBitmap>(w, h);
  bitmap->Canvas().Brush.Color = clRed;
  bitmap->Canvas().FillRect(Rect(0, 0, w, h));
  bitmap->Canvas().SetPixel(0, 0, clBlue);
  return SettingsTest::PictureOf(std::move(bitmap));
}

TEST(SettingsDrawingTest, BordersPaintEachDrawableSideAsAFilledBand) {
  struct Case {
    const char *What;
    int Width;
    bool FullFeature;
    int RedPixels;
  } cases[] = {
      // Left and right bands are 3 x 20; top and bottom 100 x 3; corners overlap.
      {"width 3, all sides", 3, true, 2 * 3 * 20 + 2 * 3 * 94},
      {"width 0 draws nothing", 0, true, 0},
      {"fixed-only print draws the fixed top side", 3, false, 100 * 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    THost host(nullptr);
    host.FullFeature = c.FullFeature;
    host.Borders.SetSides(sdAll);
    host.Borders.SetFixedTop(true);
    host.Borders.SetWidth(c.Width);
    host.Borders.SetColor(clRed);
    host.Borders.SetStyle(bsCross); // streamed only: sides are solid
    TBitmap bitmap(120, 40);
    host.Borders.PaintTo(bitmap.Canvas(), Rect(10, 10, 110, 30));
    EXPECT_EQ(Count(bitmap, clRed), c.RedPixels);
    if (c.RedPixels == 0)
      continue;
    EXPECT_EQ(At(bitmap, 10, 10), clRed);
    EXPECT_EQ(At(bitmap, 109, 12), clRed);
    EXPECT_EQ(At(bitmap, 9, 10), clWhite);
    EXPECT_EQ(At(bitmap, 110, 10), clWhite);
    EXPECT_EQ(At(bitmap, 50, 20), clWhite);
    if (c.FullFeature) {
      EXPECT_EQ(Extent(bitmap, clRed), Rect(10, 10, 110, 30));
      EXPECT_EQ(At(bitmap, 12, 20), clRed);
      EXPECT_EQ(At(bitmap, 13, 20), clWhite);
    }
  }
}

TEST(SettingsDrawingTest, AlignedBackgroundPlacesThePictureInItsRectangle) {
  const TRect r = Rect(10, 20, 110, 80); // 100 x 60
  // Background 30 x 20: X = (10 + 110 - 30) / 2 = 45, Y = (20 + 80 - 20) / 2 = 40.
  struct Case {
    TRLControlAlign Align;
    TRect T;
  } cases[] = {
      {faNone, Rect(10, 20, 40, 40)},
      {faLeftTop, Rect(10, 20, 40, 40)},
      {faLeft, Rect(10, 20, 40, 80)},
      {faLeftMost, Rect(10, 20, 40, 80)},
      {faTop, Rect(10, 20, 110, 40)},
      {faRight, Rect(80, 20, 110, 80)},
      {faRightMost, Rect(80, 20, 110, 80)},
      {faBottom, Rect(10, 60, 110, 80)},
      {faClient, r},
      {faRightTop, Rect(80, 20, 110, 40)},
      {faLeftBottom, Rect(10, 60, 40, 80)},
      {faRightBottom, Rect(80, 60, 110, 80)},
      {faCenter, Rect(45, 40, 75, 60)},
      {faCenterLeft, Rect(10, 40, 40, 60)},
      {faClientLeft, Rect(10, 40, 40, 60)},
      {faLeftOnly, Rect(10, 40, 40, 60)},
      {faCenterTop, Rect(45, 20, 75, 40)},
      {faClientTop, Rect(45, 20, 75, 40)},
      {faTopOnly, Rect(45, 20, 75, 40)},
      {faCenterRight, Rect(80, 40, 110, 60)},
      {faClientRight, Rect(80, 40, 110, 60)},
      {faRightOnly, Rect(80, 40, 110, 60)},
      {faCenterBottom, Rect(45, 60, 75, 80)},
      {faClientBottom, Rect(45, 60, 75, 80)},
      {faBottomOnly, Rect(45, 60, 75, 80)},
      {faHeight, Rect(45, 20, 75, 80)},
      {faWidth, Rect(10, 40, 110, 60)},
  };
  ASSERT_EQ(std::size(cases), size_t(RLReportSettings::ControlAlignInfo().Count()));
  for (const auto &c : cases) {
    SCOPED_TRACE(RLReportSettings::ControlAlignInfo().Name(c.Align));
    TRLBackground background(nullptr);
    background.SetPicture(*MarkedPicture(4, 4));
    background.SetAutoSize(false);
    background.SetWidth(30);
    background.SetHeight(20);
    background.SetAlign(c.Align);

    background.SetStretch(true);
    TBitmap stretched(130, 100);
    background.PaintTo(stretched.Canvas(), r);
    TRect painted = Extent(stretched, clRed);
    TRect blue = Extent(stretched, clBlue);
    EXPECT_EQ(Rect(blue.Left, blue.Top, painted.Right, painted.Bottom), c.T);

    // Without Stretch the picture keeps its own size at T's corner.
    background.SetStretch(false);
    TBitmap own(130, 100);
    background.PaintTo(own.Canvas(), r);
    EXPECT_EQ(Extent(own, clBlue), Rect(c.T.Left, c.T.Top, c.T.Left + 1, c.T.Top + 1));
    EXPECT_EQ(Extent(own, clRed), Rect(c.T.Left, c.T.Top, c.T.Left + 4, c.T.Top + 4));
  }
}

TEST(SettingsDrawingTest, CentredBackgroundAndNothingWithoutAPicture) {
  TRLBackground background(nullptr);
  TBitmap empty(50, 50);
  background.PaintTo(empty.Canvas(), Rect(0, 0, 50, 50));
  EXPECT_EQ(Count(empty, clWhite), 2500);

  // A 100 x 100 picture on a 40 x 40 background in 200 x 200: drawn at (80, 80)
  // in its own size.
  background.SetPicture(*MarkedPicture(100, 100));
  background.SetAutoSize(false);
  background.SetWidth(40);
  background.SetHeight(40);
  background.SetArrange(baCenter);
  TBitmap own(200, 200);
  background.PaintTo(own.Canvas(), Rect(0, 0, 200, 200));
  EXPECT_EQ(Extent(own, clBlue), Rect(80, 80, 81, 81));
  EXPECT_EQ(Extent(own, clRed), Rect(80, 80, 180, 180));

  background.SetStretch(true);
  TBitmap stretched(200, 200);
  background.PaintTo(stretched.Canvas(), Rect(0, 0, 200, 200));
  EXPECT_EQ(Extent(stretched, clRed), Rect(80, 80, 120, 120));
}

TEST(SettingsDrawingTest, TiledBackgroundRepeatsThePictureOverAClearedScratchBitmap) {
  struct Case {
    TRLImageArrange Arrange;
    bool Stretch;
    int Width, Height;
  } cases[] = {
      {baSidebySide, false, 4, 4},
      {baSidebySide, true, 5, 3},
      {baDistributed, false, 6, 5},
      {baDistributed, true, 4, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(RLReportSettings::ImageArrangeInfo().Name(c.Arrange)) +
                 (c.Stretch ? " stretched" : ""));
    TRLBackground background(nullptr);
    // A 2 x 2 picture: stretched it fills the tile; otherwise it sits in the
    // tile's corner and the rest stays white.
    background.SetPicture(*MarkedPicture(2, 2));
    background.SetAutoSize(false);
    background.SetWidth(c.Width);
    background.SetHeight(c.Height);
    background.SetArrange(c.Arrange);
    background.SetStretch(c.Stretch);
    // Leftovers of an earlier use of the shared bitmap must not show.
    TRLBitmap &scratch = RLUtils::ScratchBitmap();
    scratch.SetSize(40, 30);
    scratch.Canvas().Brush.Color = clLime;
    scratch.Canvas().FillRect(Rect(0, 0, 40, 30));

    const TRect r = Rect(5, 5, 35, 25);
    TBitmap bitmap(40, 30);
    background.PaintTo(bitmap.Canvas(), r);
    EXPECT_EQ(scratch.Width(), 30);
    EXPECT_EQ(scratch.Height(), 20);
    EXPECT_EQ(Count(bitmap, clLime), 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        TColor got = At(bitmap, x, y);
        if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) {
          ASSERT_EQ(got, clWhite) << x << "," << y;
          continue;
        }
        // Position within the tile grid; odd rows of a distributed pattern
        // are shifted left by half a tile.
        int row = (y - r.Top) / c.Height;
        int tx = x - r.Left, ty = (y - r.Top) % c.Height;
        if (c.Arrange == baDistributed && row % 2 == 1)
          tx += c.Width / 2;
        tx %= c.Width;
        // Each tile starts with the picture's blue corner. Stretched, the
        // picture fills the tile and its far corner is red; otherwise it
        // keeps its 2 x 2 pixels and the rest of the tile stays white.
        if (tx == 0 && ty == 0)
          ASSERT_EQ(got, clBlue) << x << "," << y;
        else if (!c.Stretch)
          ASSERT_EQ(got, tx < 2 && ty < 2 ? clRed : clWhite) << x << "," << y;
        else if (tx == c.Width - 1 && ty == c.Height - 1)
          ASSERT_EQ(got, clRed) << x << "," << y;
        else
          ASSERT_TRUE(got == clRed || got == clBlue) << x << "," << y;
      }
  }
}

TEST(SettingsDrawingTest, TilesOfNoSizeDrawNothing) {
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
    TRLBackground background(nullptr);
    background.SetPicture(*MarkedPicture(2, 2));
    background.SetAutoSize(false);
    background.SetWidth(w);
    background.SetHeight(h);
    background.SetArrange(baSidebySide);
    TBitmap bitmap(20, 20);
    background.PaintTo(bitmap.Canvas(), Rect(0, 0, 20, 20));
    EXPECT_EQ(Count(bitmap, clWhite), 400) << w << "x" << h;
  }
}

TEST(SettingsDrawingTest, GradientStepsFromTheSiteColourTowardsTheOppositeColour) {
  THost host(nullptr);
  host.Color = clBtnFace; // a system colour: resolved to RGB first
  TRLDegradeEffect &degrade = host.Degrade;
  degrade.SetDirection(ddHorizontal);
  degrade.SetOppositeColor(0x00FF0000); // blue
  degrade.SetGranularity(3);

  // 10 pixels wide, granularity 3: strips 3, 3, 3 and 1 wide at x = 0, 1/4, 1/2, 3/4.
  TColor a = ColorToRGB(clBtnFace);
  auto mix = [&](double x) {
    TColor c = 0;
    for (int shift : {0, 8, 16}) {
      int ca = (a >> shift) & 0xFF, cb = (0xFF0000 >> shift) & 0xFF;
      c |= (ca - int(std::nearbyint(ca * x)) + int(std::nearbyint(cb * x))) << shift;
    }
    return c;
  };
  TBitmap bitmap(14, 6);
  degrade.PaintTo(bitmap.Canvas(), Rect(2, 1, 12, 5));
  const int starts[] = {2, 5, 8, 11, 12};
  for (int s = 0; s < 4; ++s)
    for (int x = starts[s]; x < starts[s + 1]; ++x)
      for (int y = 1; y < 5; ++y)
        ASSERT_EQ(At(bitmap, x, y), mix(s / 4.0)) << x << "," << y;
  EXPECT_EQ(At(bitmap, 2, 1), a);
  EXPECT_EQ(At(bitmap, 1, 1), clWhite);
  EXPECT_EQ(At(bitmap, 12, 1), clWhite);
  EXPECT_EQ(At(bitmap, 5, 0), clWhite);
  EXPECT_EQ(At(bitmap, 5, 5), clWhite);

  // Vertical, with a granularity below 1 counted as 1: one colour per row,
  // halves rounded to even (128 x 0.5 = 64, 255 x 0.5 = 127.5 -> 128).
  host.Color = 0x000080;
  degrade.SetOppositeColor(0x0000FF);
  degrade.SetDirection(ddVertical);
  degrade.SetGranularity(0);
  TBitmap rows(3, 2);
  degrade.PaintTo(rows.Canvas(), Rect(0, 0, 3, 2));
  EXPECT_EQ(At(rows, 0, 0), 0x000080);
  EXPECT_EQ(At(rows, 2, 1), 128 - 64 + 128);
}

} // namespace
