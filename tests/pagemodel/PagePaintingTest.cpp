// Pages painted on a canvas: scale and offset, clipping, every kind of object,
// texts and pictures, and the registration of a storage's temporary file.
#include <gtest/gtest.h>

#include "PageTestTools.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"

using namespace RLMetaFile;

namespace {

// How many pixels of a region of the bitmap are not white.
int Inked(TBitmap &bitmap, const TRect &r) {
  // The right and bottom edges are left out, so for a solid area the count equals width times
  // height. A pixel counts once however often it was painted.
  int count = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      count += bitmap.Canvas().Pixel(x, y) != clWhite;
  return count;
}

// Constructing the object with the page is what places it there, after the objects already
// present, so callers may ignore the result.
TRLFillRectObject *Fill(TRLGraphicSurface &page, const TRLMetaRect &r, TRLMetaColor color) {
  auto *fill = new TRLFillRectObject(&page);
  fill->BoundsRect = r;
  fill->Brush.Color = color;
  return fill;
}

const TRLMetaColor Red = MetaColor(255, 0, 0);

} // namespace

// Each axis has its own scale, target size divided by page size, and the target's corner is added
// afterwards. In the third case 50 / 100 gives 0.5, so x runs from 50 + 10 * 0.5 = 55 to 50 + 20 *
// 0.5 = 60. A page without width or height keeps the normal scale on its other axis: 100 / 50 = 2
// takes y from 10 to 20.
TEST(PagePainting, ScaleAndOffset) {
  struct Case {
    int width, height;
    TRect target;
    TRect painted; // where the fill (10, 10, 20, 20) lands
  } cases[] = {
      {100, 50, Rect(0, 0, 200, 100), Rect(20, 20, 40, 40)}, // twice the size
      {100, 50, Rect(0, 0, 100, 50), Rect(10, 10, 20, 20)},  // as it is
      {100, 50, Rect(50, 5, 100, 30), Rect(55, 10, 60, 15)}, // half, moved
      {0, 50, Rect(0, 0, 200, 100), Rect(10, 20, 20, 40)},   // no width: horizontal scale 1
      {100, 0, Rect(0, 0, 200, 100), Rect(20, 10, 40, 20)},  // no height: vertical scale 1
  };
  for (const Case &c : cases) {
    TRLGraphicSurface page;
    page.Width = c.width;
    page.Height = c.height;
    Fill(page, MetaRect(10, 10, 20, 20), Red);
    // Larger than every target, so that paint landing outside the target is counted too.
    TBitmap bitmap(300, 120);
    page.PaintTo(bitmap.Canvas(), c.target);
    int area = c.painted.Width() * c.painted.Height();
    // The two counts work together: the first shows that the expected region is filled completely,
    // the second that nothing else was painted.
    EXPECT_EQ(Inked(bitmap, c.painted), area) << c.painted.Left << "," << c.painted.Top;
    EXPECT_EQ(Inked(bitmap, Rect(0, 0, 300, 120)), area);
    EXPECT_EQ(bitmap.Canvas().Pixel(c.painted.Left, c.painted.Top), clRed);
    EXPECT_FALSE(bitmap.Canvas().HasClip());
    // After painting, ClipRect holds the target in canvas coordinates, not the page's own size:
    // 200 by 100 for the first page of 100 by 50.
    EXPECT_EQ(page.ClipRect(), c.target);
  }
}

TEST(PagePainting, PixelsStayVisibleWhenScaledDown) {
  TRLGraphicSurface page;
  page.Width = 400;
  page.Height = 400;
  auto *pixel = new TRLPixelObject(&page);
  // At a scale of 100 / 400 the object's edges fall together, which leaves a rectangle without
  // width or height. It must still cover one canvas pixel.
  pixel->BoundsRect = MetaRect(9, 9, 10, 10); // 2.25 and 2.5 both round to 2
  pixel->Color = MetaColor(0, 0, 255);
  TBitmap bitmap(100, 100);
  page.PaintTo(bitmap.Canvas(), Rect(0, 0, 100, 100));
  EXPECT_EQ(Inked(bitmap, Rect(0, 0, 100, 100)), 1);
  EXPECT_EQ(bitmap.Canvas().Pixel(2, 2), clBlue);
}

TEST(PagePainting, ClipObjects) {
  TRLGraphicSurface page;
  page.Width = 100;
  page.Height = 50;
  // The clip is recorded among the page's objects and takes effect when painting reaches it, so it
  // governs only the objects between it and the reset.
  page.SetClipRect(Rect(0, 0, 15, 50));
  Fill(page, MetaRect(10, 10, 20, 20), Red);
  page.ResetClipRect();
  Fill(page, MetaRect(30, 10, 40, 20), Red);
  TBitmap bitmap(100, 50);
  page.PaintTo(bitmap.Canvas(), Rect(0, 0, 100, 50));
  EXPECT_EQ(Inked(bitmap, Rect(0, 0, 30, 50)), 5 * 10); // cut at x = 15
  EXPECT_EQ(Inked(bitmap, Rect(30, 0, 100, 50)), 100);  // after the reset, whole
  EXPECT_EQ(page.ClipRect(), Rect(0, 0, 100, 50));
}

// The first reset takes back the clip and the second finds none, which raises. Painting isn't
// undone: what was drawn before the error stays on the canvas, and the objects after it are not
// reached.
TEST(PagePainting, ResetWithoutClipEndsThePainting) {
  TRLGraphicSurface page;
  page.Width = 100;
  page.Height = 50;
  Fill(page, MetaRect(0, 0, 10, 10), Red);
  page.SetClipRect(Rect(0, 0, 50, 50));
  new TRLResetClipRectObject(&page);
  new TRLResetClipRectObject(&page); // one too many, as a damaged page may hold
  Fill(page, MetaRect(20, 20, 30, 30), Red);
  TBitmap bitmap(100, 50);
  EXPECT_THROW(page.PaintTo(bitmap.Canvas(), Rect(0, 0, 100, 50)), EInvalidOperation);
  EXPECT_EQ(Inked(bitmap, Rect(0, 0, 10, 10)), 100);
  EXPECT_EQ(Inked(bitmap, Rect(20, 20, 30, 30)), 0);
  EXPECT_FALSE(bitmap.Canvas().HasClip()); // the clip state is restored all the same
  EXPECT_EQ(page.ClipRect(), Rect(0, 0, 100, 50));
}

// The drawing methods use the pen, brush and font the page has when they are called, so each
// setting comes before the call that needs it. The shapes lie apart, so that each check below sees
// one object only.
TEST(PagePainting, EveryKindDraws) {
  TRLGraphicSurface page;
  page.Width = 200;
  page.Height = 100;
  page.Pen.Color = clBlack;
  page.Pen.Width = 1;
  page.MoveTo(0, 95);
  page.LineTo(200, 95);
  page.Brush.Color = clYellow;
  page.Rectangle(10, 10, 30, 30);
  auto *ellipse = new TRLEllipseObject(&page);
  ellipse->BoundsRect = MetaRect(40, 10, 60, 30);
  page.Polygon({Point(70, 10), Point(90, 10), Point(80, 30)});
  auto *polyline = new TRLPolylineObject(&page);
  polyline->Points = {MetaPoint(100, 10), MetaPoint(120, 30)};
  TRLBitmap picture(2, 2);
  picture.Canvas().Brush.Color = clRed;
  picture.Canvas().FillRect(Rect(0, 0, 2, 2));
  page.StretchDraw(Rect(130, 10, 150, 30), &picture);
  page.Font.SetName("Arial");
  page.Font.SetSize(20);
  // With the yellow brush still solid, a filled text background could satisfy the ink count below
  // without a single letter being drawn.
  page.Brush.Style = bsClear;
  page.TextOut(160, 10, "Hg");
  page.SetPixel(199, 0, clGreen);
  TBitmap bitmap(200, 100);
  page.PaintTo(bitmap.Canvas(), Rect(0, 0, 200, 100));
  EXPECT_EQ(bitmap.Canvas().Pixel(100, 95), clBlack);   // line
  EXPECT_EQ(bitmap.Canvas().Pixel(20, 20), clYellow);   // rectangle's fill
  EXPECT_EQ(bitmap.Canvas().Pixel(10, 20), clBlack);    // and outline
  // A circle 20 pixels across covers about 314 pixels. The limit is kept low because the exact
  // edge pixels depend on how curves are drawn.
  EXPECT_GT(Inked(bitmap, Rect(40, 10, 60, 30)), 100);  // ellipse
  // At y = 15 the triangle reaches from x = 72.5 to 87.5, so this point is well inside its fill.
  EXPECT_EQ(bitmap.Canvas().Pixel(80, 15), clYellow);   // polygon
  EXPECT_EQ(bitmap.Canvas().Pixel(110, 20), clBlack);   // polyline
  EXPECT_EQ(bitmap.Canvas().Pixel(140, 20), clRed);     // picture, stretched
  // Letter shapes vary with the font found, so only a minimum of ink is asked for.
  EXPECT_GT(Inked(bitmap, Rect(160, 10, 200, 50)), 20); // text
  EXPECT_EQ(bitmap.Canvas().Pixel(199, 0), clGreen);    // pixel
}

// Write starts at the pen and moves it right by the text's width; WriteLn takes it back to the
// left margin and down by the text's height. The first text lands at the margins' corner, (20,
// 30), without any MoveTo.
TEST(PageDrawing, Texts) {
  TRLGraphicSurface page;
  page.Width = 500;
  page.Height = 500;
  page.Margins = Rect(20, 30, 0, 0);
  page.Font.SetName("Arial");
  page.Font.SetSize(12);
  page.Font.SetStyle(fsBold);
  page.Font.SetColor(clRed);
  int w = page.TextWidth("Total");
  int h = page.TextHeight("Total");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  page.Write("Total");
  page.Write("Total");
  page.WriteLn("!");
  // Another spelling of the same face must find the entry already in the page's font table instead
  // of adding a second one.
  page.Font.SetName("ARIAL");
  page.TextRectEx(Rect(0, 0, 100, 20), 3, 4, "In a box", MetaTextAlignmentCenter,
                  MetaTextLayoutBottom, MetaTextFlagWordWrap);
  ASSERT_EQ(page.ObjectCount(), 4);
  // The indices follow the order of the calls above, each of which adds one text object.
  auto text = [&](int i) { return dynamic_cast<TRLTextObject *>(page.Objects(i)); };
  EXPECT_EQ(text(0)->BoundsRect, MetaRect(20, 30, 20 + w, 30 + h));
  EXPECT_EQ(text(0)->Origin, MetaPoint(20, 30));
  EXPECT_EQ(text(0)->TextFlags, MetaTextFlagAutoSize | MetaTextFlagIntegralHeight);
  EXPECT_EQ(text(1)->Origin, MetaPoint(20 + w, 30)); // right after the first
  // Checked after TextRectEx, so this also shows that a text placed in a given box leaves the pen
  // alone.
  EXPECT_EQ(page.PenPos, Point(20, 30 + page.TextHeight("!")));
  EXPECT_EQ(text(0)->Font.Name(), "Arial");
  EXPECT_EQ(text(0)->Font.Color, MetaColor(255, 0, 0));
  EXPECT_EQ(text(0)->Font.Style, MetaFontStyleBold);
  EXPECT_EQ(text(0)->Font.Size, 12);
  EXPECT_EQ(text(3)->Font.NameIndex(), 0); // one face name for both spellings
  EXPECT_EQ(page.Fonts().Count(), 1);
  EXPECT_EQ(text(3)->BoundsRect, MetaRect(0, 0, 100, 20));
  EXPECT_EQ(text(3)->Origin, MetaPoint(3, 4));
  EXPECT_EQ(text(3)->Alignment, MetaTextAlignmentCenter);
  EXPECT_EQ(text(3)->Layout, MetaTextLayoutBottom);
  EXPECT_EQ(text(3)->TextFlags, MetaTextFlagWordWrap);
}

TEST(PageDrawing, TextsMeasureAsOnACanvasAtAnyResolution) {
  // A size of 12 points comes to 16 pixels at 96 per inch, 24 at 144 and 12 at 72.
  for (int ppi : {96, 144, 72}) {
    TRLGraphicSurface page;
    page.Font.SetPixelsPerInch(ppi);
    page.Font.SetName("Arial");
    page.Font.SetSize(12);
    for (const char *text : {"Total", "Wider text"}) {
      // One pixel is enough, since the canvas only measures here and draws nothing.
      TRLBitmap bitmap(1, 1);
      bitmap.Canvas().Font.Assign(page.Font);
      EXPECT_EQ(page.TextWidth(text), bitmap.Canvas().TextWidth(text)) << ppi << text;
      EXPECT_EQ(page.TextHeight(text), bitmap.Canvas().TextHeight(text)) << ppi << text;
    }
    // A change of the font is measured at once.
    page.Font.SetSize(20);
    TRLBitmap bitmap(1, 1);
    bitmap.Canvas().Font.Assign(page.Font);
    // The same word was measured at size 12 above, so a width remembered without regard to the
    // size would show here.
    EXPECT_EQ(page.TextWidth("Total"), bitmap.Canvas().TextWidth("Total")) << ppi;
  }
}

TEST(PageDrawing, Pictures) {
  TRLBitmap picture(10, 5);
  TRLGraphicSurface page;
  page.Draw(3, 4, &picture, true);
  page.DrawProportional(Rect(0, 0, 100, 100), &picture, true);
  page.DrawCropped(Rect(0, 0, 4, 4), &picture, false);
  page.DrawCropped(Rect(50, 50, 60, 60), &picture, true);
  TRLBitmap empty(0, 0);
  page.DrawCropped(Rect(-20, -20, -15, -15), &empty, false);
  ASSERT_EQ(page.ObjectCount(), 4); // a picture with nothing inside the rectangle adds nothing
  auto image = [&](int i) { return dynamic_cast<TRLImageObject *>(page.Objects(i)); };
  // Drawn at its own size: 3 + 10 = 13 and 4 + 5 = 9.
  EXPECT_EQ(image(0)->BoundsRect, MetaRect(3, 4, 13, 9));
  EXPECT_TRUE(image(0)->Parity);
  EXPECT_EQ(image(0)->Data.substr(0, 3), "BMP");
  // The smaller of 100 / 10 and 100 / 5 is used for both axes, giving 100 by 50, and the 50 rows
  // left over are split into 25 above and 25 below.
  EXPECT_EQ(image(1)->BoundsRect, MetaRect(0, 25, 100, 75)); // fitted and centred
  EXPECT_FALSE(image(1)->Parity);
  EXPECT_EQ(image(2)->BoundsRect, MetaRect(0, 0, 4, 4));
  // Decoding the stored data shows that the picture itself was cut to 4 columns, not just its
  // rectangle on the page.
  auto cropped = RLMetaVCL::ImageDataToGraphic(image(2)->Data);
  ASSERT_TRUE(cropped);
  EXPECT_EQ(cropped->Width(), 4);
  // The picture is 5 high in a box of 10; half of the remaining 5 is rounded down to 2, so it runs
  // from 52 to 57.
  EXPECT_EQ(image(3)->BoundsRect, MetaRect(50, 52, 60, 57)); // centred, height cut to the picture
}

TEST(PageStorageFiles, TemporaryFileIsRegistered) {
  auto *storage = new TRLGraphicStorage();
  storage->Add(new TRLGraphicSurface());
  // The name is copied while the storage exists, because it is still needed after Free.
  std::string name = storage->TempFileName();
  auto listed = RLUtils::TempFiles();
  EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
  storage->Free();
  // The list is a copy taken at the time of the call, so it has to be fetched again to see the
  // change.
  listed = RLUtils::TempFiles();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), name), listed.end());
}
