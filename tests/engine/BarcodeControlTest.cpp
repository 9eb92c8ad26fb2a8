// The barcode controls: defaults and setters, the size that follows the code,
// the image (bar rectangle, texts, invalid codes) and its placement, and the
// data barcode's text over a real SQLite query.
#include <gtest/gtest.h>

#include "engine/RLBarcode.h"
#include "pagemodel/RLMetaFile.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

// Checks barcode controls by setting properties, asking for a bitmap and comparing single pixels
// or sizes with worked-out values. The fixture gives each test a fresh form that owns one barcode,
// so a setting made in one test cannot reach the next. Most bitmaps come straight from the control
// without a report, while the data barcode is run through a whole preparation, because its text
// changes with the record. Settings have to be made before the bitmap is requested, since the
// image reflects the state at that moment.
class BarcodeControl : public ::testing::Test {
protected:
  BarcodeControl() : form(new TControlTestForm(nullptr)), code(new TRLBarcode(form.get())) {
    code->SetName("Code");
    // Blank and the pixel checks take white as paper, so the background has to be exactly clWhite.
    code->SetColor(clWhite);
  }

  static TColor At(TBitmap &b, int x, int y) { return b.Canvas().Pixel(x, y); }
  // Stops at the first pixel that is not white. A bitmap without rows or columns would count as
  // blank too.
  static bool Blank(TBitmap &b) {
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (At(b, x, y) != clWhite)
          return false;
    return true;
  }

  TOwned<TControlTestForm> form;
  TRLBarcode *code;
};

TEST_F(BarcodeControl, DefaultsAndSetters) {
  EXPECT_EQ(code->Height(), 34);
  EXPECT_TRUE(code->AutoSize());
  EXPECT_EQ(code->Module(), 1);
  EXPECT_EQ(code->Ratio(), 2);
  EXPECT_EQ(code->CheckSumMethod(), cmModule10);
  EXPECT_EQ(code->Margins()->LeftMargin(), 1);
  EXPECT_EQ(code->Margins()->RightMargin(), 1);
  EXPECT_EQ(code->Margins()->TopMargin(), 0);
  // Values outside 1 to 49 leave the module as it was. Clamping would turn 50 into 49, and the
  // check for 1 tells the two apart.
  for (int ignored : {0, 50, -3}) {
    code->SetModule(ignored);
    EXPECT_EQ(code->Module(), 1) << ignored;
  }
  code->SetModule(49);
  EXPECT_EQ(code->Module(), 49);
  const TPropInfo *ratio = TRLBarcode::StaticClass().FindProperty("Ratio");
  ASSERT_NE(ratio, nullptr);
  // Ratio is stored only once it differs from its default of 2, so an untouched barcode adds
  // nothing to a saved definition.
  EXPECT_FALSE(ratio->Stored(*code));
  code->SetRatio(2.5);
  EXPECT_TRUE(ratio->Stored(*code));
  EXPECT_NE(TRLDBBarcode::StaticClass().FindProperty("DataFormula"), nullptr);
  // The data barcode takes its text from a field or formula, so it publishes no Caption.
  EXPECT_EQ(TRLDBBarcode::StaticClass().FindProperty("Caption"), nullptr);
  RLReport::RegisterClasses();
  for (const char *name : {"TRLBarcode", "TRLDBBarcode"})
    EXPECT_NE(Classes::GetClass(name), nullptr) << name;
}

TEST_F(BarcodeControl, SizeFollowsTheCode) {
  code->SetBarcodeType(bcCode128B);
  code->SetCaption("A");
  EXPECT_EQ(code->Width(), 55);
  code->SetModule(2);
  // Only the bars scale with the module. "A" takes 46 modules, so module 1 gives 46 + 9 = 55 and
  // module 2 gives 92 + 9 = 101.
  EXPECT_EQ(code->Width(), 2 * 46 + 1 + 8);
  code->SetModule(1);
  // Turning the code swaps the automatic sizes: the 55 pixels along the bars become the height and
  // 34 the width.
  code->SetOrientation(boBottomToTop);
  EXPECT_EQ(code->Width(), 34);
  EXPECT_EQ(code->Height(), 55);

  TRLBarcode *fixed = new TRLBarcode(form.get());
  // Without AutoSize the given bounds are kept, and a quarter turn still swaps them from 200 by 50
  // to 50 by 200.
  fixed->SetAutoSize(false);
  fixed->SetBounds(0, 0, 200, 50);
  fixed->SetBarcodeType(bcEAN8);
  fixed->SetCaption("96385074");
  fixed->SetOrientation(boBottomToTop);
  EXPECT_EQ(fixed->Width(), 50);
  EXPECT_EQ(fixed->Height(), 200);
  int x = -1, y = -1;
  // The image is 8 pixels narrower than the rectangle and starts 4 in, so the space is split
  // evenly across the bars. Along the bars nothing is taken off, hence height 200 and y = 0.
  std::unique_ptr<TBitmap> image = fixed->MakePlacedBitmap(Rect(0, 0, 50, 200), x, y);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 42);
  EXPECT_EQ(image->Height(), 200);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 0);
}

TEST_F(BarcodeControl, EdgeBarsSurviveEveryPlacement) {
  code->SetBarcodeType(bcEAN8);
  code->SetCaption("96385074");
  // An EAN-8 code is 67 modules wide, so at module 1 its bars span 67 pixels.
  int pw = code->PatternWidth(code->MakeBarPattern("96385074"));
  int x, y;
  // Right-aligned: the last bar ends at the image's last column.
  code->SetAutoSize(false);
  code->SetAlignment(taRightJustify);
  std::unique_ptr<TBitmap> right = code->MakePlacedBitmap(Rect(0, 0, 200, 40), x, y);
  EXPECT_EQ(At(*right, right->Width() - 1, 20), clBlack);
  EXPECT_EQ(At(*right, right->Width() - pw, 20), clBlack);
  EXPECT_EQ(At(*right, right->Width() - pw - 1, 20), clWhite);
  code->SetAlignment(taLeftJustify);
  struct Case {
    TRLBarcodeOrientation Orientation;
    // Reading upwards, the first bar lies in the bottom row, 199, and the last in row 200 - 67 =
    // 133. Reading downwards, they lie in rows 0 and 66.
    int FirstRow, LastRow;
  } cases[] = {{boBottomToTop, 199, 200 - pw}, {boTopToBottom, 0, pw - 1}};
  for (const Case &c : cases) {
    code->SetOrientation(c.Orientation);
    std::unique_ptr<TBitmap> turned = code->MakePlacedBitmap(Rect(0, 0, 40, 200), x, y);
    ASSERT_EQ(turned->Height(), 200);
    EXPECT_EQ(At(*turned, 10, c.FirstRow), clBlack) << c.Orientation;
    EXPECT_EQ(At(*turned, 10, c.LastRow), clBlack) << c.Orientation;
    // Each case has to start from the unturned control, because a change of orientation also swaps
    // its size.
    code->SetOrientation(boLeftToRight);
  }
}

TEST_F(BarcodeControl, TextsShortenTheBars) {
  code->SetBarcodeType(bcCode128B);
  code->SetModule(2);
  code->SetCaption("A");
  code->SetShowText(boBoth);
  TFont font;
  font.SetName("Arial");
  font.SetHeight(-12);
  code->SetFont(font);
  std::unique_ptr<TBitmap> probe = RLUtils::NewBitmap(1, 1);
  probe->Canvas().Font.Assign(code->Font());
  int h = probe->Canvas().TextHeight(" ");
  // The rows checked below are built on this height, so another font metric must stop the test
  // here. The upper text takes 14 rows, and the bars give up half of that, 7 rows, at the bottom.
  ASSERT_EQ(h, 14);
  std::unique_ptr<TBitmap> image = code->MakeBarcodeBitmap("A", 120, 40);
  // The start bar is clear of both texts: from 14 to 33 (40 - 7).
  EXPECT_EQ(At(*image, 0, 13), clWhite);
  EXPECT_EQ(At(*image, 0, 14), clBlack);
  EXPECT_EQ(At(*image, 0, 32), clBlack);
  EXPECT_EQ(At(*image, 0, 33), clWhite);
  // The name is written at the top, centred over the bars.
  bool inked = false;
  // At module 2 the bars are 92 pixels wide with their centre at column 46, which lies inside the
  // columns searched.
  for (int yy = 0; yy < 14; ++yy)
    for (int xx = 30; xx < 70; ++xx)
      inked = inked || At(*image, xx, yy) != clWhite;
  EXPECT_TRUE(inked);
}

TEST_F(BarcodeControl, InvalidAndBlankCodes) {
  code->SetBarcodeType(bcCode39);
  std::unique_ptr<TBitmap> empty = code->MakeBarcodeBitmap("abc", 100, 40);
  EXPECT_TRUE(code->InvalidCodeFound());
  EXPECT_TRUE(Blank(*empty));
  // A space is a valid Code 39 character, so this image is empty because the text is blank and not
  // because the code is invalid.
  EXPECT_TRUE(Blank(*code->MakeBarcodeBitmap("  ", 100, 40)));

  code->SetInvalidCode(icCrossOut);
  std::unique_ptr<TBitmap> crossed = code->MakeBarcodeBitmap("abc", 100, 40);
  // The small letters are left out of the pattern, so this is the width of what remains, the start
  // and stop characters.
  int pw = code->PatternWidth(code->MakeBarPattern("abc"));
  EXPECT_EQ(At(*crossed, 0, 20), clBlack);
  EXPECT_EQ(At(*crossed, pw - 1, 20), clBlack);
  // The four red points lie 4 pixels in from the corners of the bar rectangle, one at each end of
  // both diagonals. The black ones before them show that the bars are drawn as well.
  EXPECT_EQ(At(*crossed, 4, 4), clRed);
  EXPECT_EQ(At(*crossed, pw - 5, 35), clRed);
  EXPECT_EQ(At(*crossed, pw - 5, 4), clRed);
  EXPECT_EQ(At(*crossed, 4, 35), clRed);

  code->SetInvalidCode(icDrawAnyway);
  std::unique_ptr<TBitmap> drawn = code->MakeBarcodeBitmap("abc", 100, 40);
  EXPECT_EQ(At(*drawn, 0, 20), clBlack);
  EXPECT_NE(At(*drawn, 4, 4), clRed);
}

TEST(DBBarcode, TextOfTheFieldWhilePreparing) {
  TPrepareHost h(300, 300);
  TDataSource *rows = h.Rows(2);
  h.report->SetDataSource(rows);
  TRLBand *band = NewBand(h.form.get(), h.report, btDetail, "Detail");
  // Two bands of 60 fit on the 300 high page, so both images can be looked for on page 0.
  band->SetHeight(60);
  auto *code = new TRLDBBarcode(h.form.get());
  code->SetName("Code");
  code->SetParent(band);
  code->SetBarcodeType(bcCode128B);
  code->SetDataSource(rows);
  code->SetDataField("NAME");
  std::vector<std::string> captions;
  // The caption is collected after each print, while it still holds the text of the current
  // record.
  code->AfterPrint.Set("", [&](TObject *) { captions.push_back(code->Caption()); });
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_EQ(captions, (std::vector<std::string>{"Line 1", "Line 2"}));
  TRLGraphicSurface *page = h.report->Pages()->Pages(0);
  int images = 0;
  for (int i = 0; i < page->ObjectCount(); ++i)
    images += dynamic_cast<TRLImageObject *>(page->Objects(i)) != nullptr;
  EXPECT_EQ(images, 2);

  // A field the dataset lacks fails the preparation, open or closed.
  code->SetDataField("NOPE");
  EXPECT_THROW(code->Field(), ERLReportError);
  // Closing the dataset shows that the missing field is reported without an open query. The
  // message must name both the control and the field.
  rows->DataSet()->Close();
  try {
    code->Field();
    FAIL() << "no missing-field error";
  } catch (const ERLReportError &e) {
    EXPECT_NE(std::string(e.what()).find("Code.DataField \"NOPE\""), std::string::npos) << e.what();
  }

  // At design time a formula shows between parentheses, and that is encoded.
  code->SetDataFormula("1+1");
  EXPECT_EQ(code->DataField(), "");
  EXPECT_EQ(code->Caption(), "(1+1)");
  EXPECT_EQ(code->Width(), code->PatternWidth(code->MakeBarPattern("(1+1)")) + 9);
}

} // namespace
