// Labels, angle labels, data texts and images printed into a band of a real
// report: sizes, where texts and pictures land on the page, the text
// template, value formats, and pictures taken from fields record by record.
#include <cmath>

#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/core/Variant.h"
#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"

namespace {

// Sets up labels, data texts and images in a report, then compares their sizes and captions, or
// the objects they leave on a page, with computed values. The usual path is to make a band and a
// control on the host, set the control's properties, run Prepare and pick objects of one class
// from the first page with ObjectsOf, which keeps their page order. Data text tests skip Prepare
// and ask the control directly. Data image tests put bitmaps into SQL as literals and note the
// control's size after each record, since a later record changes it again.
template <class O> std::vector<O *> ObjectsOf(TRLGraphicSurface &page) {
  std::vector<O *> result;
  for (int i = 0; i < page.ObjectCount(); ++i)
    if (auto *o = dynamic_cast<O *>(page.Objects(i)))
      result.push_back(o);
  return result;
}

std::unique_ptr<TBitmap> Picture(int w, int h) {
  // The bitmap is left without a drawing because the tests look at sizes and places, not at
  // pixels.
  auto b = std::make_unique<TBitmap>(w, h);
  return b;
}

class ControlsOnAPage : public ::testing::Test {
protected:
  void SetUp() override {
    // This band brings a text object of its own, so tests that count or index the texts on the
    // page must allow for it.
    band = h.Band(h.report, btTitle, 150, "B");
    band->SetTop(0);
  }
  TRLGraphicSurface &Prepared() {
    // A fatal assertion cannot be used in a function that returns a value, so a failed preparation
    // is noted here and the page is still asked for.
    EXPECT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    return *h.report->Pages()->Pages(0);
  }
  TPrepareHost h{400, 300};
  TRLBand *band = nullptr;
};

TEST_F(ControlsOnAPage, AnAutoSizeLabelIsItsTextAndOneBlankWide) {
  auto *label = new TRLLabel(h.form.get());
  label->SetParent(band);
  label->SetBounds(100, 40, 10, 10);
  label->SetCaption("Total");
  TFont font = label->Font();
  // Expected sizes are measured with the label's own font, so they hold whatever the metrics of
  // that font are.
  int blank = RLUtils::TextBounds(" ", font, 0).X;
  TPoint text = RLUtils::TextBounds("Total ", font, 0);
  EXPECT_EQ(label->Width(), text.X);
  EXPECT_EQ(label->Height(), text.Y);
  label->Borders()->SetSides(sdAll);
  label->Borders()->SetWidth(1);
  // A frame of width 1 on all sides adds 4 to the width and to the height, and the label takes the
  // new size without a call to AdjustBounds.
  EXPECT_EQ(label->Width(), text.X + 4);
  EXPECT_EQ(label->Height(), text.Y + 4);

  TRLGraphicSurface &page = Prepared();
  auto texts = ObjectsOf<TRLTextObject>(page);
  ASSERT_EQ(texts.size(), 2u); // the band's own text first
  EXPECT_EQ(texts[1]->Text, "Total");
  TRect client = label->CalcPrintClientRect();
  // The extra blank is shared between both sides of the text. The division drops the remainder, so
  // a blank of 5 moves the origin by 2.
  EXPECT_EQ(texts[1]->Origin.X - texts[1]->BoundsRect.Left, blank / 2);
  EXPECT_EQ(texts[1]->BoundsRect.Right - texts[1]->BoundsRect.Left, client.Width());
  EXPECT_EQ(texts[1]->TextFlags,
            RLMetaFile::MetaTextFlagAutoSize | RLMetaFile::MetaTextFlagIntegralHeight);
}

TEST_F(ControlsOnAPage, ARightAlignedLabelKeepsItsRightEdge) {
  auto *label = new TRLLabel(h.form.get());
  label->SetParent(band);
  label->SetAlignment(taRightJustify);
  label->SetBounds(100, 40, 10, 10);
  label->SetCaption("ab");
  // The edge is taken after the first caption has sized the label, so that the longer caption has
  // to move Left and not the right edge.
  int right = label->Left() + label->Width();
  label->SetCaption("a much longer text");
  EXPECT_EQ(label->Left() + label->Width(), right);
  TRLGraphicSurface &page = Prepared();
  // The band's text comes first on the page, so the last one is the label's.
  auto *t = ObjectsOf<TRLTextObject>(page).back();
  EXPECT_EQ(t->Alignment, RLMetaFile::MetaTextAlignmentRight);
  int blank = RLUtils::TextBounds(" ", label->Font(), 0).X;
  int w = RLUtils::TextBounds("a much longer text ", label->Font(), 0).X;
  // The measured width includes the trailing blank, half of which is moved to the front. With a
  // right edge of 200, a width of 90 and a blank of 4, the text starts at 112.
  EXPECT_EQ(t->Origin.X, t->BoundsRect.Right - w + blank / 2);
}

TEST_F(ControlsOnAPage, AnAngleLabelPrintsAsATurnedImage) {
  auto *label = new TRLAngleLabel(h.form.get());
  label->SetParent(band);
  label->SetBounds(10, 10, 10, 10);
  label->SetCaption("Turned");
  // The size is measured flat; a quarter turn then swaps width and height. The tolerance of one
  // pixel leaves room for rounding in the rotation.
  TPoint flat = RLUtils::TextBounds("Turned ", label->Font(), 0);
  label->SetAngle(90);
  EXPECT_NEAR(label->Width(), flat.Y, 1);
  EXPECT_NEAR(label->Height(), flat.X, 1);
  label->SetTransparent(false);
  label->SetColor(clYellow);
  TRLGraphicSurface &page = Prepared();
  auto images = ObjectsOf<TRLImageObject>(page);
  // An opaque background adds no second image: the label with its colour stays a single picture.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(ObjectsOf<TRLTextObject>(page).size(), 1u); // only the band's
  TRLMetaRect r = images[0]->BoundsRect;
  EXPECT_NEAR(r.Right - r.Left, flat.Y, 1);
  EXPECT_NEAR(r.Bottom - r.Top, flat.X, 1);
  // Whole angles are stored, others are not.
  const TPropInfo *angle = TRLAngleLabel::StaticClass().FindProperty("Angle");
  ASSERT_NE(angle, nullptr);
  label->SetAngle(45.5);
  EXPECT_FALSE(angle->IsStored(*label));
  label->SetAngle(45);
  EXPECT_TRUE(angle->IsStored(*label));
}

TEST(DataText, TemplateAndDesignTexts) {
  TPrepareHost h;
  TDataSource *src = h.Rows(2);
  auto *text = new TRLDBText(h.form.get());
  text->SetName("Amount");
  text->SetParent(h.report);
  // The design caption takes the best description there is: first the control's name, then the
  // field name, then the field's display label once a data source can supply it, and a formula in
  // parentheses.
  EXPECT_EQ(text->BuildCaption(), "Amount");
  text->SetDataField("NAME");
  EXPECT_EQ(text->BuildCaption(), "NAME");
  text->SetDataSource(src);
  src->DataSet()->FindField("NAME")->SetDisplayLabel("Name of line");
  EXPECT_EQ(text->BuildCaption(), "Name of line");
  text->SetDataFormula("K + 1");
  // Setting a formula empties the field name. The other way round, an empty field name leaves the
  // formula standing.
  EXPECT_EQ(text->DataField(), "");
  EXPECT_EQ(text->BuildCaption(), "(K + 1)");
  text->SetDataField("");
  EXPECT_EQ(text->DataFormula(), "K + 1");
  text->SetDataField("NAME");

  // The state is set by hand so that BuildCaption yields values of the current record instead of
  // design texts, without running a preparation.
  h.report->ReportState = rsWriting;
  struct {
    const char *Template;
    const char *Caption;
  } cases[] = {
      {"", "Line 1"}, {"[#]", "[Line 1]"}, {"# and #", "Line 1 and #"}, {"N: ", "N: Line 1"}};
  // The first # is replaced by the value and a second one stays as it is. A template without # is
  // put in front of the value, and an empty one gives the value alone.
  for (const auto &c : cases) {
    text->SetText(c.Template);
    EXPECT_EQ(text->BuildCaption(), c.Caption) << c.Template;
  }
  text->SetText("");
  text->SetDataField("MISSING");
  EXPECT_EQ(text->BuildCaption(), ""); // no such field: empty, no error
  text->SetDataField("NAME");
  // Past the last record the caption is empty instead of repeating that record's value.
  while (!src->DataSet()->Eof())
    src->DataSet()->Next();
  EXPECT_EQ(text->BuildCaption(), "");
  // The report leaves the writing state again before the host is destroyed.
  h.report->ReportState = rsAbout;
}

TEST(DataText, FormatValueByMaskAndField) {
  TPrepareHost h;
  auto *text = new TRLDBText(h.form.get());
  text->SetParent(h.report);
  struct {
    const char *Mask;
    Variant Value;
    const char *Text;
  } cases[] = {
      {"", Variant::Null(), ""},
      {"", Variant(), ""},
      {"#,##0.00", Variant(1234.5), "1,234.50"},
      {"000", Variant(7), "007"},
      {"!99/99/9999;0;_", Variant(std::string("01022024")), "01/02/2024"},
      {"", Variant(2.5), "2.5"},
      {"", Variant(std::string("plain")), "plain"},
  };
  // Null and unset values both give an empty text. A mask works by the kind of value: 000 pads the
  // number 7 to 007, while the date mask adds its slashes to the eight digits of a string.
  for (const auto &c : cases) {
    text->SetDisplayMask(c.Mask);
    EXPECT_EQ(text->FormatValue(c.Value), c.Text) << c.Mask;
  }
  // The control's own mask is emptied so that the formats of the field come into play.
  text->SetDisplayMask("");

  // Numeric fields of a real query: their formats, else currency or general.
  TDataSource *src = h.Rows(1);
  text->SetDataSource(src);
  // The second query borrows the connection of the host's query, so the cast has to succeed before
  // it is used.
  auto *conn = dynamic_cast<TZQuery *>(src->DataSet());
  ASSERT_NE(conn, nullptr);
  auto *q = new TZQuery(h.form.get());
  q->SetConnection(conn->Connection());
  q->SetSQLText("select 1234.5 as AMOUNT, 3 as QTY");
  auto *s2 = new TDataSource(h.form.get());
  s2->SetDataSet(q);
  q->Open();
  text->SetDataSource(s2);
  text->SetDataField("AMOUNT");
  auto *amount = dynamic_cast<TFloatField *>(q->FindField("AMOUNT"));
  ASSERT_NE(amount, nullptr) << q->FindField("AMOUNT")->ClassType().Name();
  // With no format and no currency the number is written in general form. The steps below add one
  // setting at a time without taking back the earlier ones.
  EXPECT_EQ(text->FormatValue(Variant(1234.5)), "1234.5");
  amount->Currency = true;
  EXPECT_EQ(text->FormatValue(Variant(1234.5)), "$1,234.50");
  amount->DisplayFormat = "0.0";
  // Currency is still on here, so the display format has to win over it.
  EXPECT_EQ(text->FormatValue(Variant(1234.5)), "1234.5");
  amount->EditFormat = "#,##0";
  // The edit format wins over the display format, which is still set, and rounds 1234.5 up to
  // 1,235.
  EXPECT_EQ(text->FormatValue(Variant(1234.5)), "1,235");
  text->SetDataField("QTY");
  EXPECT_EQ(text->FormatValue(Variant(3)), "3");
}

TEST(DataText, EmptyFieldValues) {
  TPrepareHost h;
  TDataSource *src = h.Rows(1);
  TDataSet *set = src->DataSet();
  // No field gives a null value, whereas a numeric field gives zero and a text field an empty
  // string that is still of string type.
  EXPECT_TRUE(RLReport::EmptyFieldValue(nullptr).IsNull());
  Variant k = RLReport::EmptyFieldValue(set->FindField("K"));
  EXPECT_EQ(k.AsInteger(), 0);
  Variant name = RLReport::EmptyFieldValue(set->FindField("NAME"));
  EXPECT_TRUE(name.IsString());
  EXPECT_EQ(name.AsString(), "");
}

struct ImageCase {
  const char *Name;
  bool Scaled, Stretch, Center;
  TRect Expected; // the image object's bounds, relative to the control's client rectangle
};

// The picture is 300 x 100 and the control 105 x 105. Cropping cuts the width to 105 and keeps the
// height, and centring moves it down by (105 - 100) / 2 = 2. Scaling uses the smaller factor, 105
// / 300 = 0.35, for a height of 35; centred, it starts at (105 - 35) / 2 = 35. Stretching gives up
// the proportions and fills the square.
const ImageCase ImageCases[] = {
    {"Cropped", false, false, false, Rect(0, 0, 105, 100)},
    {"CroppedCentred", false, false, true, Rect(0, 2, 105, 102)},
    {"Scaled", true, false, false, Rect(0, 0, 105, 35)},
    {"ScaledCentred", true, false, true, Rect(0, 35, 105, 70)},
    {"Stretched", false, true, false, Rect(0, 0, 105, 105)},
};

class ImagePrint : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImagePrint, APictureOfThreeToOneInASquare) {
  const ImageCase &c = GetParam();
  TPrepareHost h(400, 300);
  TRLBand *band = h.Band(h.report, btTitle, 150, "B");
  auto *image = new TRLImage(h.form.get());
  image->SetParent(band);
  image->SetBounds(20, 10, 105, 105);
  image->Picture()->SetGraphic(Picture(300, 100));
  // Turning on stretching or scaling turns the other off, so a case with both set would depend on
  // this order. No case in the table sets both.
  image->SetStretch(c.Stretch);
  image->SetScaled(c.Scaled);
  image->SetCenter(c.Center);
  ASSERT_TRUE(h.report->Prepare());
  auto images = ObjectsOf<TRLImageObject>(*h.report->Pages()->Pages(0));
  ASSERT_EQ(images.size(), 1u);
  TRLMetaRect r = images[0]->BoundsRect;
  // Taking off the control's Left 20 and Top 10 turns page coordinates into those of the table.
  TRect got = Rect(r.Left - 20, r.Top - 10, r.Right - 20, r.Bottom - 10);
  EXPECT_EQ(got, c.Expected);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ImagePrint, ::testing::ValuesIn(ImageCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(ImageRules, FlagsSizesAndEmptyPictures) {
  TPrepareHost h(400, 300);
  TRLBand *band = h.Band(h.report, btTitle, 150, "B");
  auto *image = new TRLImage(h.form.get());
  image->SetParent(band);
  image->SetStretch(true);
  image->SetScaled(true);
  // Stretch and Scaled exclude each other: the one set last stays on.
  EXPECT_FALSE(image->Stretch());
  image->SetStretch(true);
  EXPECT_FALSE(image->Scaled());
  // An auto-size picture with a one-pixel frame.
  image->SetAutoSize(true);
  image->Borders()->SetSides(sdAll);
  image->Borders()->SetWidth(1);
  image->Picture()->SetGraphic(Picture(50, 40));
  image->PictureChanged();
  image->AdjustBounds();
  // The size is the picture's 50 x 40 plus 4 for the frame in each direction.
  EXPECT_EQ(image->Width(), 54);
  EXPECT_EQ(image->Height(), 44);
  // A scaled picture into no room, or of no size, draws nothing.
  image->SetAutoSize(false);
  image->SetScaled(true);
  image->SetBounds(0, 0, 0, 0);
  auto *empty = new TRLImage(h.form.get());
  empty->SetParent(band);
  empty->SetStretch(true);
  empty->Picture()->SetGraphic(std::make_unique<TBitmap>());
  // Pictures that cannot be drawn must not make the preparation fail; they just leave no image
  // object.
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  EXPECT_TRUE(ObjectsOf<TRLImageObject>(*h.report->Pages()->Pages(0)).empty());
}

// A bitmap of w x h as an SQL blob literal.
std::string BitmapLiteral(int w, int h) {
  TBitmap b(w, h);
  TMemoryStream s;
  b.SaveToStream(s);
  std::string hex;
  // The bytes are read as unsigned: a negative value shifted right would index outside the digits.
  const auto *p = static_cast<const uint8_t *>(s.Memory());
  static const char *digits = "0123456789ABCDEF";
  for (int64_t i = 0; i < s.Size(); ++i) {
    // The high half of the byte goes first, so a byte of 0x4D becomes 4D.
    hex += digits[p[i] >> 4];
    hex += digits[p[i] & 15];
  }
  return "x'" + hex + "'";
}

// An open query of records K with a picture PIC, on the host's database.
TDataSource *Pictures(TPrepareHost &h, const std::string &sql) {
  // The host's records are asked for to get an open connection; the record itself is not used.
  TDataSource *src = h.Rows(1);
  auto *base = dynamic_cast<TZQuery *>(src->DataSet());
  auto *q = new TZQuery(h.form.get());
  q->SetConnection(base->Connection());
  q->SetSQLText(sql);
  auto *pics = new TDataSource(h.form.get());
  pics->SetDataSet(q);
  q->Open();
  // The query and its data source are owned by the host's form, so the caller must not free them
  // and may use them while the host lives.
  return pics;
}

TEST(DataImage, EachRecordPrintsItsOwnPicture) {
  TPrepareHost h(400, 1000);
  // Pictures as the records' blobs: none, 30 x 20, 10 x 10.
  TDataSource *pics = Pictures(h, "select 1 as K, null as PIC union all select 2, " +
                                      BitmapLiteral(30, 20) + " union all select 3, " +
                                      BitmapLiteral(10, 10) + " union all select 4, x'0102'");
  h.report->SetDataSource(pics);
  TRLBand *band = h.Band(h.report, btDetail, 40, "D", pics);
  auto *image = new TRLDBImage(h.form.get());
  image->SetParent(band);
  image->SetLeft(100);
  image->SetAutoSize(true);
  image->SetDataSource(pics);
  image->SetDataField("PIC");
  std::vector<std::string> sizes;
  // The handler holds references to the local list and image, and notes the size while the record
  // just printed still determines it.
  image->AfterPrint.Set("", [&](TObject *) {
    sizes.push_back(std::to_string(image->Width()) + "x" + std::to_string(image->Height()));
  });
  // The fourth record holds bytes that are no picture: the preparation fails.
  EXPECT_FALSE(h.report->Prepare());
  const std::string &err = h.report->PrepareErrorText;
  EXPECT_NE(err.find("EInvalidGraphic"), std::string::npos) << err;
  // At least three entries are needed for the indexes below. The count stays open because the
  // failing fourth record may or may not reach the handler.
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(sizes[1], "30x20");
  EXPECT_EQ(sizes[2], "10x10");
  // A field the data set does not have is an error as soon as it is named.
  EXPECT_THROW(image->SetDataField("NOPE"), ERLReportError);
  // After the refused name, asking for the field itself is an error as well.
  EXPECT_THROW(image->Field(), ERLReportError);
}

// An auto-size data image takes its size from the picture of the record it
// prints, frame included; a record without a picture keeps the stored size.
TEST(DataImage, AnAutoSizeImageIsSizedByEachRecordsPicture) {
  TPrepareHost h(400, 1000);
  TDataSource *pics =
      Pictures(h, "select 1 as K, null as PIC union all select 2, " + BitmapLiteral(300, 100) +
                      " union all select 3, null union all select 4, " + BitmapLiteral(10, 10) +
                      " union all select 5, null");
  h.report->SetDataSource(pics);
  // At 120 rows the band holds the tallest image, which ends at 10 + 104 = 114, so the bands keep
  // their height and the places below can be worked out.
  TRLBand *band = h.Band(h.report, btDetail, 120, "D", pics);
  auto *image = new TRLDBImage(h.form.get());
  image->SetParent(band);
  image->SetBounds(50, 10, 20, 20);
  image->SetAutoSize(true);
  image->Borders()->SetSides(sdAll);
  image->Borders()->SetWidth(1);
  image->SetDataSource(pics);
  image->SetDataField("PIC");
  std::vector<std::string> sizes;
  image->AfterPrint.Set("", [&](TObject *) {
    sizes.push_back(std::to_string(image->Width()) + "x" + std::to_string(image->Height()));
  });
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  // Each size is the picture plus 4 for the frame. The third and fifth records go back to the
  // stored 20 x 20 and not to the size of the picture before them.
  EXPECT_EQ(sizes, (std::vector<std::string>{"20x20", "304x104", "20x20", "14x14", "20x20"}));
  // Each picture prints whole inside its frame.
  auto images = ObjectsOf<TRLImageObject>(*h.report->Pages()->Pages(0));
  // Three of the five records have no picture and leave no image object.
  ASSERT_EQ(images.size(), 2u);
  // The second record's band starts at 120, so the picture's top is 120 + 10 + 1 = 131 and its
  // left 50 + 1 = 51. The fourth starts at 360, which gives 371. Both pictures keep their full
  // size.
  EXPECT_EQ(RLMetaVCL::MetaRectToRect(images[0]->BoundsRect), Rect(51, 131, 351, 231));
  EXPECT_EQ(RLMetaVCL::MetaRectToRect(images[1]->BoundsRect), Rect(51, 371, 61, 381));
}

} // namespace
