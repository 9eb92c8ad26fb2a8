// Borders, backgrounds and gradients printed onto a page surface: the page
// objects they add, and, after a trip through the page stream, the same
// pixels as drawing straight onto a canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/RLReportSettings.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/system/Streams.h"
#include "tests/engine/SettingsTestHost.h"

using SettingsTest::THost;
using namespace RLMetaVCL;

namespace {

// Paints the kinds of object that settings print, as a page painter would.
void PaintObjects(const TRLGraphicSurface &surface, TCanvas &canvas) {
  // Objects are painted in the order they were added, so where two overlap the later one covers
  // the earlier, as on a real page.
  for (int i = 0; i < surface.ObjectCount(); ++i) {
    const TRLGraphicObject *object = surface.Objects(i);
    TRect bounds = MetaRectToRect(object->BoundsRect);
    if (auto *r = dynamic_cast<const TRLRectangleObject *>(object)) {
      // Pen and brush stay set on the canvas from one object to the next, so each branch loads
      // those it draws with before drawing.
      MetaPenToPen(r->Pen, canvas.Pen);
      MetaBrushToBrush(r->Brush, canvas.Brush);
      canvas.Rectangle(bounds);
    } else if (auto *f = dynamic_cast<const TRLFillRectObject *>(object)) {
      MetaBrushToBrush(f->Brush, canvas.Brush);
      canvas.FillRect(bounds);
    } else if (auto *image = dynamic_cast<const TRLImageObject *>(object)) {
      StretchDrawImageData(canvas, bounds, image->Data, image->Parity);
    } else {
      // FAIL leaves this function alone, not the test, and needs a void function to do so. The
      // caller still goes on to compare the pixels.
      FAIL() << "unexpected object kind " << int(RLMetaFile::ObjectKind(*object));
    }
  }
}

// The page written as a page stream and read back, then painted.
void ExpectSamePixels(const TRLGraphicSurface &surface, const std::function<void(TCanvas &)> &paint,
                      int w, int h) {
  TMemoryStream stream;
  surface.SaveToStream(stream);
  // Saving leaves the position at the end of the stream; without the rewind, loading would find
  // nothing to read.
  stream.SetPosition(0);
  TRLGraphicSurface page;
  page.LoadFromStream(stream);
  ASSERT_EQ(page.ObjectCount(), surface.ObjectCount());
  // Both bitmaps have the same size and start out alike, so pixels that neither side paints
  // compare equal. Callers pass a size larger than the painted area, which also exposes drawing
  // outside it.
  TBitmap printed(w, h), painted(w, h);
  PaintObjects(page, printed.Canvas());
  paint(painted.Canvas());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(printed.ScanLine(y)[x], painted.ScanLine(y)[x]) << x << "," << y;
}

// Expected rectangles are written in pixels and converted to the page's units, the form in which
// BoundsRect is stored.
TRLMetaRect MR(int l, int t, int r, int b) { return RectToMetaRect(Rect(l, t, r, b)); }

bool SameRect(const TRLMetaRect &a, const TRLMetaRect &b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST(SettingsPrintTest, BordersAddOneSolidRectanglePerDrawableSide) {
  struct Case {
    const char *What;
    int Width;
    bool FullFeature;
    // Expected in the order they are added: left, top, right, bottom. Each side runs the full
    // length, so corners overlap. For width 3 on 100 x 20 the right side starts at 100 - 3 = 97
    // and the bottom at 20 - 3 = 17.
    std::vector<TRLMetaRect> Sides;
  } cases[] = {
      {"width 3 on 100 x 20",
       3,
       true,
       {MR(0, 0, 3, 20), MR(0, 0, 100, 3), MR(97, 0, 100, 20), MR(0, 17, 100, 20)}},
      {"width 0", 0, true, {}},
      {"fixed top only", 3, false, {MR(0, 0, 100, 3)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    THost host(nullptr);
    host.FullFeature = c.FullFeature;
    host.Borders.SetSides(sdAll);
    // The fixed flag is what keeps the top side when FullFeature is off; the other three sides
    // then add no object.
    host.Borders.SetFixedTop(true);
    host.Borders.SetWidth(c.Width);
    host.Borders.SetColor(0x336699);
    // A style other than solid is set on purpose: the brush checked below must still be solid, so
    // the style does not reach the page.
    host.Borders.SetStyle(bsDiagCross);
    TRLGraphicSurface surface;
    host.Borders.PrintTo(surface, Rect(0, 0, 100, 20));
    ASSERT_EQ(surface.ObjectCount(), int(c.Sides.size()));
    for (size_t i = 0; i < c.Sides.size(); ++i) {
      auto *r = dynamic_cast<const TRLRectangleObject *>(surface.Objects(int(i)));
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(SameRect(r->BoundsRect, c.Sides[i])) << i;
      // Pen and brush share one colour, so the one-pixel outline merges with the filling into a
      // single solid band.
      EXPECT_EQ(MetaColorToColor(r->Pen.Color), 0x336699);
      EXPECT_EQ(r->Pen.Mode, RLMetaFile::MetaPenModeCopy);
      EXPECT_EQ(r->Pen.Style, RLMetaFile::MetaPenStyleSolid);
      EXPECT_EQ(r->Pen.Width, 1);
      EXPECT_EQ(MetaColorToColor(r->Brush.Color), 0x336699);
      EXPECT_EQ(r->Brush.Style, RLMetaFile::MetaBrushStyleSolid);
    }
    const TRLBorders &borders = host.Borders;
    ExpectSamePixels(
        surface, [&](TCanvas &canvas) { borders.PaintTo(canvas, Rect(0, 0, 100, 20)); }, 110, 30);
  }
}

TEST(SettingsPrintTest, GradientAddsOneFilledStripPerStep) {
  THost host(nullptr);
  host.Color = 0x0000C8;
  host.Degrade.SetDirection(ddHorizontal);
  host.Degrade.SetOppositeColor(0xC80000);
  host.Degrade.SetGranularity(3);
  TRLGraphicSurface surface;
  host.Degrade.PrintTo(surface, Rect(0, 5, 10, 15));
  // 10 pixels in steps of 3: x = 0, 0.25, 0.5, 0.75; the last strip never
  // reaches the opposite colour (200 x 0.25 = 50, x 0.5 = 100, x 0.75 = 150).
  const TRLMetaRect strips[] = {MR(0, 5, 3, 15), MR(3, 5, 6, 15), MR(6, 5, 9, 15),
                                MR(9, 5, 10, 15)};
  // Red is the low byte and blue the third. At 0.25 red falls to 200 - 50 = 150 (0x96) and blue
  // rises to 50 (0x32), which gives 0x320096.
  const TColor colours[] = {0x0000C8, 0x320096, 0x640064, 0x960032};
  ASSERT_EQ(surface.ObjectCount(), 4);
  for (int i = 0; i < 4; ++i) {
    auto *f = dynamic_cast<const TRLFillRectObject *>(surface.Objects(i));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(SameRect(f->BoundsRect, strips[i])) << i;
    EXPECT_EQ(MetaColorToColor(f->Brush.Color), colours[i]) << i;
    EXPECT_EQ(f->Brush.Style, RLMetaFile::MetaBrushStyleSolid);
  }
  const TRLDegradeEffect &degrade = host.Degrade;
  ExpectSamePixels(
      surface, [&](TCanvas &canvas) { degrade.PaintTo(canvas, Rect(0, 5, 10, 15)); }, 12, 20);

  // Vertically over 7 rows with steps of 2: four strips, the last one row high.
  host.Degrade.SetDirection(ddVertical);
  host.Degrade.SetGranularity(2);
  TRLGraphicSurface rows;
  host.Degrade.PrintTo(rows, Rect(1, 1, 5, 8));
  ASSERT_EQ(rows.ObjectCount(), 4);
  // The strips start at rows 1, 3, 5 and 7. The rectangle ends at 8, so the fourth is cut to one
  // row.
  EXPECT_TRUE(SameRect(rows.Objects(3)->BoundsRect, MR(1, 7, 5, 8)));

  // A granularity below 1 counts as 1, and an empty rectangle adds nothing.
  host.Degrade.SetGranularity(-4);
  TRLGraphicSurface fine;
  host.Degrade.PrintTo(fine, Rect(0, 0, 3, 3));
  EXPECT_EQ(fine.ObjectCount(), 3);
  TRLGraphicSurface none;
  // The direction is still vertical, so a height of 0 leaves no row to step over.
  host.Degrade.PrintTo(none, Rect(0, 0, 3, 0));
  EXPECT_EQ(none.ObjectCount(), 0);
}

// A checkerboard of single pixels, so that a picture shifted by one pixel or scaled differently no
// longer matches.
std::unique_ptr<TPicture> Picture(int w, int h) {
  auto bitmap = std::make_unique<TBitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bitmap->Canvas().SetPixel(x, y, (x + y) % 2 ? clRed : clNavy);
  return SettingsTest::PictureOf(std::move(bitmap));
}

TEST(SettingsPrintTest, BackgroundAddsItsPictureAsAnImageObject) {
  struct Case {
    const char *What;
    TRLImageArrange Arrange;
    TRLControlAlign Align;
    bool Stretch;
    // A 40 x 40 background in 200 x 200: centred it starts at (200 - 40) / 2 = 80, aligned right
    // or bottom at 200 - 40 = 160. Stretched it ends 40 further on; in its own size the picture
    // ends 100 further on, at 180 or 260, even past the rectangle.
    TRLMetaRect Bounds;
  } cases[] = {
      {"centred in its own size", baCenter, faClient, false, MR(80, 80, 180, 180)},
      {"centred and stretched", baCenter, faClient, true, MR(80, 80, 120, 120)},
      {"aligned right bottom", baAligned, faRightBottom, true, MR(160, 160, 200, 200)},
      {"aligned to the client", baAligned, faClient, true, MR(0, 0, 200, 200)},
      {"aligned, own size at the corner", baAligned, faRight, false, MR(160, 0, 260, 100)},
      {"tiled into the whole rectangle", baDistributed, faNone, false, MR(0, 0, 200, 200)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TRLBackground background(nullptr);
    background.SetPicture(*Picture(100, 100));
    background.SetAutoSize(false);
    // The size differs from the picture's 100 x 100, so the bounds show which of the two was used.
    background.SetWidth(40);
    background.SetHeight(40);
    background.SetArrange(c.Arrange);
    background.SetAlign(c.Align);
    background.SetStretch(c.Stretch);
    TRLGraphicSurface surface;
    background.PrintTo(surface, Rect(0, 0, 200, 200));
    // Tiling adds one object as well: the pattern covers the whole rectangle as a single image,
    // not one image per tile.
    ASSERT_EQ(surface.ObjectCount(), 1);
    auto *image = dynamic_cast<const TRLImageObject *>(surface.Objects(0));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SameRect(image->BoundsRect, c.Bounds));
    EXPECT_FALSE(image->Parity);
    EXPECT_TRUE(surface.Modified);
    EXPECT_TRUE(surface.Opened());
    // The bitmap is 260 wide because the picture aligned right in its own size reaches that far.
    ExpectSamePixels(
        surface, [&](TCanvas &canvas) { background.PaintTo(canvas, Rect(0, 0, 200, 200)); }, 260,
        210);
  }
}

TEST(SettingsPrintTest, BackgroundWithoutAPictureOrTileSizeAddsNothing) {
  TRLBackground background(nullptr);
  TRLGraphicSurface surface;
  background.PrintTo(surface, Rect(0, 0, 50, 50));
  background.SetPicture(*Picture(4, 4));
  background.SetArrange(baSidebySide);
  // The width is set after the picture, since taking a picture while AutoSize is on would set it
  // to the picture's 4.
  background.SetWidth(0);
  background.PrintTo(surface, Rect(0, 0, 50, 50));
  // Both calls print onto the same surface, so this covers the missing picture and the tile of no
  // width together. Modified must stay false too, as nothing was added.
  EXPECT_EQ(surface.ObjectCount(), 0);
  EXPECT_FALSE(surface.Modified);
}

} // namespace
