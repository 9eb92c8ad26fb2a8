// Shapes: the polygon each kind, angle, option set, size and pen prints, the
// point text both ways, the kind and the points switching each other, the
// legacy kind of old definitions, and shapes rendered through the PDF writer.
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFFilter.h"

namespace {

using RLUtils::TPointArray;

// Flattens a polygon into one string, so that a whole shape is compared at once, order of points
// included, and a failure prints both shapes. No points give an empty string.
std::string Text(const TPointArray &points) {
  std::string s;
  for (const TPoint &p : points)
    s += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
  return s;
}

// The form owns the shapes created on it, so the tests allocate them with new and do not delete
// them.
class Shapes : public ::testing::Test {
protected:
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
};

TEST_F(Shapes, EachKindAngleOptionAndPenGivesItsPolygon) {
  struct Case {
    TRLDrawKind Kind;
    double Angle;
    TRLDrawOptions Options;
    bool Center;
    // Size of the control in pixels, then the width of the pen.
    int Width, Height, Pen;
    const char *Points;
  };
  // The far edge lies at size minus one, so 48 gives 47. A pen of 5 takes 5 / 2 = 2 off each side,
  // leaving 2 to 45. The turned square has a diagonal of about 66, wider than its control, hence
  // corners at -10 and 57. In 100 by 40 the visible square is 40 wide and, centred, starts at (100
  // - 40) / 2 = 30. The triangle of 100 by 87 fitted to a height of 39 becomes 39 * 100 / 87,
  // about 45, wide.
  const Case cases[] = {
      {dkRectangle, 0, {}, true, 48, 48, 1, "(0,0)(47,0)(47,47)(0,47)"},
      // A wide pen keeps its stroke inside: 2 off every side.
      {dkRectangle, 0, {}, true, 48, 48, 5, "(2,2)(45,2)(45,45)(2,45)"},
      {dkLine, 0, {}, true, 48, 48, 1, "(0,23)(47,23)"},
      {dkTriangle, 0, {}, true, 101, 88, 1, "(0,87)(50,0)(100,87)"},
      {dkArrow, 0, {}, true, 81, 61, 1, "(0,20)(50,20)(50,0)(80,30)(50,60)(50,40)(0,40)"},
      // Turned and fitted again, the square becomes a diamond inside the control.
      {dkRectangle, 45, {}, true, 48, 48, 1, "(0,24)(23,0)(47,24)(23,47)"},
      // Kept at its size, the turned square's corners leave the control.
      {dkRectangle, 45, {doKeepSize}, true, 48, 48, 1, "(-10,24)(23,-9)(57,24)(23,57)"},
      // Kept visible: a square of the smaller side, at the left or centred.
      {dkRectangle, 0, {doKeepVisible}, false, 100, 40, 1, "(0,0)(39,0)(39,39)(0,39)"},
      {dkRectangle, 0, {doKeepVisible}, true, 100, 40, 1, "(30,0)(69,0)(69,39)(30,39)"},
      {dkTriangle, 0, {doKeepAspectRatio}, false, 100, 40, 1, "(0,39)(22,0)(45,39)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + std::to_string(c.Angle) + " " + c.Points);
    // A new shape for each case keeps the options, angle and pen of one row from reaching the
    // next.
    auto *draw = new TRLDraw(form.get());
    draw->SetDrawKind(c.Kind);
    draw->SetAngle(c.Angle);
    draw->SetOptions(c.Options);
    draw->SetCenter(c.Center);
    draw->Pen()->SetWidth(c.Pen);
    draw->SetBounds(0, 0, c.Width, c.Height);
    EXPECT_EQ(Text(draw->ShapePoints(Rect(0, 0, c.Width, c.Height))), c.Points);
  }
}

// The points lie 10 degrees apart on a circle of radius 1000 around (1000, 1000), with Y growing
// as the angle does. Index 9 is therefore 90 degrees, and index 3 is 30 degrees: 1000 + 866 and
// 1000 + 500.
TEST_F(Shapes, TheEllipseIsThirtySixRoundedPoints) {
  TPointArray points = RLReport::DrawKindPoints(dkElipse);
  ASSERT_EQ(points.size(), 36u);
  EXPECT_EQ(points[0], Point(2000, 1000));
  EXPECT_EQ(points[9], Point(1000, 2000));
  EXPECT_EQ(points[18], Point(0, 1000));
  // cos 60 is 0.5 less a hair: 1500, not a half rounded either way.
  EXPECT_EQ(points[6], Point(1500, 1866));
  EXPECT_EQ(points[3], Point(1866, 1500));
}

// Written text separates points with a carriage return and has none at the end. Reading is looser
// about separators.
TEST_F(Shapes, PointTextBothWays) {
  EXPECT_EQ(RLReport::PointsToText(RLReport::DrawKindPoints(dkTriangle)), "0 87\r50 0\r100 87");
  struct Case {
    std::string Text;
    const char *Points;
  };
  // Tabs, line ends and other control characters separate numbers, but a comma does not, and no
  // point comes even from the 30 40 after it. A number without a partner is dropped, a point with
  // a negative coordinate is left out, and a number too large is held at the highest 32-bit value.
  const Case cases[] = {
      {"1 2\r\n3 4\r\n-5 6", "(1,2)(3,4)"},
      {"1 2 3", "(1,2)"},
      {std::string("1\t2") + char(26) + "3\n4", "(1,2)(3,4)"},
      {"999999999999 7", "(2147483647,7)"},
      {"10,20 30 40", ""},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Text(RLReport::TextToPoints(c.Text)), c.Points) << c.Text;
}

// Choosing a kind fills in its points, and giving other points makes the kind dkCustom. The points
// are stored only for dkCustom, since any other kind can supply them again.
TEST_F(Shapes, TheKindAndThePointsSwitchEachOther) {
  auto *draw = new TRLDraw(form.get());
  EXPECT_EQ(draw->DrawKind(), dkRectangle);
  EXPECT_EQ(draw->DrawData().Count(), 0);
  // This describes the property of the class and holds no state of the shape, so Stored can be
  // asked again after each change.
  const TPropInfo *data = draw->ClassType().FindProperty("DrawData");
  EXPECT_FALSE(data->Stored(*draw));
  TStringList points;
  points.Add("0 0");
  points.Add("10 5");
  draw->SetDrawData(points);
  EXPECT_EQ(draw->DrawKind(), dkCustom);
  EXPECT_TRUE(data->Stored(*draw));
  draw->SetDrawKind(dkTriangle);
  // The triangle's points have replaced the two given before, and each line now ends with CR LF,
  // unlike the result of PointsToText.
  EXPECT_EQ(draw->DrawData().Text(), "0 87\r\n50 0\r\n100 87\r\n");
  EXPECT_FALSE(data->Stored(*draw));
  draw->SetDrawData(points);
  EXPECT_EQ(draw->DrawKind(), dkCustom);
  EXPECT_EQ(Text(draw->GetDrawPoints()), "(0,0)(10,5)");
  // The same points again change nothing.
  draw->SetDrawKind(dkLine);
  // These are the points dkLine has just filled in, so handing them back must not turn the line
  // into a custom shape.
  TStringList line;
  line.Add("0 0");
  line.Add("1 0");
  draw->SetDrawData(line);
  EXPECT_EQ(draw->DrawKind(), dkLine);

  const TClassInfo &info = draw->ClassType();
  EXPECT_FALSE(info.FindProperty("DrawWidth")->Stored(*draw));
  // Only the height is set, yet both dimensions become stored: they go into a definition as a
  // pair.
  draw->SetDrawHeight(10);
  EXPECT_TRUE(info.FindProperty("DrawWidth")->Stored(*draw));
  EXPECT_TRUE(info.FindProperty("DrawHeight")->Stored(*draw));
  draw->SetAngle(30.5);
  EXPECT_FALSE(info.FindProperty("Angle")->Stored(*draw));
  draw->SetAngle(30.05);
  EXPECT_TRUE(info.FindProperty("Angle")->Stored(*draw));
  // The setters above have already invalidated the shape, so the count is taken here and only the
  // difference is checked: one for the pen and one for the brush.
  int before = draw->InvalidateCount;
  draw->Pen()->SetColor(clRed);
  draw->Brush()->SetStyle(bsClear);
  EXPECT_EQ(draw->InvalidateCount, before + 2);
}

class ShapeReading : public ::testing::Test {
protected:
  void SetUp() override {
    // The reader creates objects from the class names in the definition, so the classes have to be
    // registered before Read is called.
    RLReport::RegisterClasses();
    Classes::RegisterClass(TControlTestForm::StaticClass());
  }
  // Wraps the property lines in a form with one shape and reads them. The lines go in as they are,
  // so each needs its own line end. Every call replaces the form, which ends the life of the shape
  // returned by the call before; null comes back if no shape of that name was read.
  TRLDraw *Read(const std::string &props) {
    form.reset(new TControlTestForm(nullptr));
    std::string text =
        "object Form1: TControlTestForm\n  object Draw1: TRLDraw\n" + props + "  end\nend\n";
    std::string bytes = FormData::WriteResource(FormText::Parse(text));
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, form.get());
    return dynamic_cast<TRLDraw *>(form->FindComponent("Draw1"));
  }
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
};

// The old property Kind is translated while reading. Its dkLine meant a diagonal and becomes a
// custom shape, its dkHorzLine is today's dkLine, and dkVertLine is that line turned by 90.
// Identifiers match without regard to case, and an unknown one leaves a rectangle without options
// instead of failing.
TEST_F(ShapeReading, TheLegacyKindSetsKindPointsAngleAndOptions) {
  struct Case {
    const char *Ident;
    TRLDrawKind Kind;
    const char *Points;
    double Angle;
    TRLDrawOptions Options;
  };
  const Case cases[] = {
      {"dkRectangle", dkRectangle, "", 0, {doKeepSize}},
      {"dkLine", dkCustom, "(0,0)(1,1)", 0, {doKeepSize}},
      {"dkTriangle", dkTriangle, "", 0, {doKeepSize}},
      {"dkElipse", dkElipse, "", 0, {doKeepSize}},
      {"dkArrow", dkArrow, "", 0, {doKeepSize}},
      {"DKCIRCLE", dkElipse, "", 0, {doKeepAspectRatio}},
      {"dkHorzLine", dkLine, "", 0, {doKeepSize}},
      {"dkVertLine", dkLine, "", 90, {doKeepSize, doKeepVisible}},
      {"dkReverseLine", dkCustom, "(1,0)(0,1)", 0, {doKeepSize}},
      {"dkUnknown", dkRectangle, "", 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ident);
    // Angle stands before Kind, so the 90 of dkVertLine is set over the 0 read first.
    TRLDraw *draw = Read(std::string("    Angle = 0\n    Kind = ") + c.Ident + "\n");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->DrawKind(), c.Kind);
    // The other kinds bring their own points, so the empty strings in their rows are placeholders
    // and are not compared.
    if (c.Kind == dkCustom) {
      EXPECT_EQ(Text(draw->GetDrawPoints()), c.Points);
    }
    EXPECT_EQ(draw->Angle(), c.Angle);
    EXPECT_EQ(draw->Options(), c.Options);
  }
  // The published properties read as they are stored.
  TRLDraw *draw = Read("    DrawData.Strings = (\n      '0 0'\n      '4 2')\n"
                       "    DrawKind = dkCustom\n    Pen.Width = 3\n    Brush.Color = clRed\n"
                       "    Options = [doKeepSize]\n");
  EXPECT_EQ(draw->DrawKind(), dkCustom);
  // DrawKind was read after the points, so assigning dkCustom must leave them in place.
  EXPECT_EQ(Text(draw->GetDrawPoints()), "(0,0)(4,2)");
  EXPECT_EQ(draw->Pen()->Width(), 3);
  EXPECT_EQ(draw->Brush()->Color(), clRed);
  EXPECT_EQ(draw->Options(), TRLDrawOptions{doKeepSize});
}

// Shapes printed in a band, written by the PDF writer and rendered by pdftoppm.
class ShapePdf : public ::testing::Test {
protected:
  void SetUp() override {
    band = NewBand(h.form.get(), h.report, btTitle, "B");
    band->SetHeight(300);
  }
  // The band is the parent, which places the shape in the printed output, while the form is the
  // owner that frees it.
  TRLDraw *Shape(TRLDrawKind kind, const TRect &bounds) {
    auto *draw = new TRLDraw(h.form.get());
    draw->SetParent(band);
    draw->SetDrawKind(kind);
    draw->SetBoundsRect(bounds);
    return draw;
  }
  PdfTestTools::Raster Render() {
    // Expected rather than asserted, because an assertion can only return from a function without
    // a result. Callers check the size of the raster themselves.
    EXPECT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    TRLPDFFilter filter(nullptr);
    filter.FileName = (dir / "shapes.pdf").string();
    filter.FilterPages(h.report->Pages(), 1, -1, "", 0);
    PdfTestTools::ExpectQpdfClean(dir / "shapes.pdf");
    return PdfTestTools::RenderFirstPage(dir / "shapes.pdf");
  }
  // A pixel counts as ink only when all three channels are dark, so the yellow background and the
  // pale edges of a smoothed stroke do not.
  static bool Ink(const PdfTestTools::Raster &page, int x, int y) {
    TRLPDFColor c = page.At(x, y);
    return c.Red < 128 && c.Green < 128 && c.Blue < 128;
  }
  // Inked pixels of r, and of a frame of 12 pixels around it; a stroke on
  // r's edge may ink the pixel next to it, which counts as inside.
  static std::pair<int, int> InkInAndAround(const PdfTestTools::Raster &page, const TRect &r) {
    // Shapes must stand more than 12 pixels apart on the band, or the ink of a neighbour would be
    // counted in the frame.
    int in = 0, around = 0;
    for (int y = r.Top - 12; y < r.Bottom + 12; ++y)
      for (int x = r.Left - 12; x < r.Right + 12; ++x)
        if (Ink(page, x, y)) {
          bool inside = x >= r.Left - 1 && x <= r.Right && y >= r.Top - 1 && y <= r.Bottom;
          ++(inside ? in : around);
        }
    return {in, around};
  }
  TPrepareHost h{400, 400};
  TRLBand *band = nullptr;
  TestTools::TTempFolder dir;
};

TEST_F(ShapePdf, ShapesStayInsideTheirControlsUnlessKeptAtSize) {
  TRLDraw *rect = Shape(dkRectangle, Bounds(20, 20, 48, 48));
  TRLDraw *diamond = Shape(dkRectangle, Bounds(100, 20, 48, 48));
  diamond->SetAngle(45);
  TRLDraw *kept = Shape(dkRectangle, Bounds(200, 20, 48, 48));
  kept->SetAngle(45);
  kept->SetOptions({doKeepSize});
  TRLDraw *triangle = Shape(dkTriangle, Bounds(20, 120, 60, 50));
  TRLDraw *ellipse = Shape(dkElipse, Bounds(100, 120, 80, 50));
  // The black brush and yellow background tell the two apart: a polygon filled by mistake would
  // show dark where yellow is expected.
  TRLDraw *empty = Shape(dkCustom, Bounds(200, 120, 40, 40));
  empty->Brush()->SetColor(clBlack);
  empty->SetTransparent(false);
  empty->SetColor(clYellow);
  // Without a fill only the outlines leave ink, so the middle of the rectangle can be checked for
  // being empty.
  for (TRLDraw *d : {rect, diamond, kept, triangle, ellipse})
    d->Brush()->SetStyle(bsClear);
  PdfTestTools::Raster page = Render();
  ASSERT_GT(page.Width, 0);

  // Offsets from this rectangle are used directly as raster positions, so the page has to be
  // rendered at one pixel per unit of it.
  TRect r = rect->CalcPrintClientRect();
  EXPECT_TRUE(Ink(page, r.Left, r.Top));
  EXPECT_TRUE(Ink(page, r.Left + 47, r.Top + 47));
  EXPECT_FALSE(Ink(page, r.Left + 24, r.Top + 24));

  for (TRLDraw *d : {diamond, triangle, ellipse}) {
    auto [in, around] = InkInAndAround(page, d->CalcPrintClientRect());
    // Some ink inside is required first, since a shape that printed nothing would also have a
    // clean frame.
    EXPECT_GT(in, 0) << d->Left();
    EXPECT_EQ(around, 0) << d->Left();
  }
  TRect dr = diamond->CalcPrintClientRect();
  // The diamond's corners touch the middle of each side; its box corners stay empty.
  EXPECT_TRUE(Ink(page, dr.Left, dr.Top + 24));
  EXPECT_FALSE(Ink(page, dr.Left, dr.Top));
  auto [keptIn, keptAround] = InkInAndAround(page, kept->CalcPrintClientRect());
  EXPECT_GT(keptIn, 0);
  // The corners reach about 10 pixels beyond the control, as in the polygon table above, and so
  // fall within the 12 pixel frame.
  EXPECT_GT(keptAround, 0);

  // A custom shape of no point prints its background and nothing else.
  TRect er = empty->CalcPrintClientRect();
  TRLPDFColor bg = page.At(er.Left + 20, er.Top + 20);
  EXPECT_EQ(bg.Red, 255);
  EXPECT_EQ(bg.Green, 255);
  EXPECT_EQ(bg.Blue, 0);
}

TEST_F(ShapePdf, ACustomShapeWithoutPointsLeavesNoPolygon) {
  TRLDraw *empty = Shape(dkCustom, Bounds(20, 20, 40, 40));
  TStringList none;
  // The list is not empty, but its only point is negative and gives no polygon point, so this
  // reaches the case without points by way of the data and not by leaving it unset.
  none.Add("-1 -1");
  empty->SetDrawData(none);
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  // Looks at the objects of the prepared page itself, where an empty polygon would be found even
  // though it leaves no mark when rendered.
  TRLGraphicSurface *page = h.report->Pages()->Pages(0);
  for (int i = 0; i < page->ObjectCount(); ++i)
    EXPECT_EQ(dynamic_cast<TRLPolygonObject *>(page->Objects(i)), nullptr) << i;
}

} // namespace
