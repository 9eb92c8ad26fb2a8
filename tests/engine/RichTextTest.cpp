// Rich text: the runs the renderer puts on a page surface for each RTF
// construct of its subset, hostile sources, the controls' measured and printed
// heights, data rich text over a real SQLite table, and a rich-edit-style
// document printed through the PDF writer and read back by poppler and qpdf.
#include <algorithm>
#include <sstream>

#include "engine/RLRichText.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"
#include "tests/engine/SqliteTestTools.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFFilter.h"

namespace {

TFont FontOf(const std::string &face, int size, TFontStyles style = 0) {
  TFont f;
  f.SetName(face);
  f.SetSize(size);
  f.SetStyle(style);
  return f;
}

// Expected positions are measured with the font layer rather than written as numbers, so the cases
// hold whatever metrics the installed fonts have. The defaults match the font the render test
// starts in.
int W(const std::string &text, const std::string &face = "Arial", int size = 10,
      TFontStyles style = 0) {
  TRLGraphicSurface s;
  s.Font.Assign(FontOf(face, size, style));
  return s.TextWidth(text);
}

int H(const std::string &face = "Arial", int size = 10, TFontStyles style = 0) {
  TRLGraphicSurface s;
  s.Font.Assign(FontOf(face, size, style));
  return s.TextHeight("A");
}

// X and Y are the top left corner on the surface, not relative to the rectangle. The defaults
// describe text in the starting font, so a case spells out only what the RTF changed.
struct TRun {
  std::string Text;
  int X, Y;
  std::string Face = "Arial";
  int Size = 10;
  TFontStyles Style = 0;
  TColor Color = clMaroon;
};

struct TRenderCase {
  std::string Name;
  std::string Source;
  int Width;
  bool WordWrap;
  std::vector<TRun> Runs;
  // A coordinate, not a height: the bottom of the last line counted from the surface's top, so one
  // line of height h gives 20 + h.
  int ExtentY;
};

// Both overloads must write the same format, as the test compares the strings; a mismatch then
// prints the runs readably. The surface stores colours in its own form, hence the conversion back
// before they are compared.
std::string Describe(const TRLTextObject &t) {
  std::ostringstream os;
  os << "'" << t.Text << "' at " << t.Origin.X << "," << t.Origin.Y << " " << t.Font.Name() << " "
     << t.Font.Size << " style " << int(t.Font.Style) << " colour "
     << RLMetaVCL::MetaColorToColor(t.Font.Color);
  return os.str();
}

std::string Describe(const TRun &r) {
  std::ostringstream os;
  os << "'" << r.Text << "' at " << r.X << "," << r.Y << " " << r.Face << " " << r.Size << " style "
     << int(r.Style) << " colour " << r.Color;
  return os.str();
}

// Rectangles start at (10, 20) and are one pixel high: the bottom never
// limits the drawing. The surface starts in maroon Arial 10.
std::vector<TRenderCase> RenderCases() {
  const int h = H(), h12 = H("Arial", 12), hb = H("Arial", 10, fsBold);
  const int y2 = 20 + h, y3 = 20 + 2 * h;
  const std::string courier = "Courier New", times = "Times New Roman";
  // Centres a run between the edges 10 and 210 of a 200-pixel rectangle: a run 20 pixels wide
  // would start at (220 - 20) / 2 = 100. The space after A counts in its width.
  const int xa = (10 + 210 - W("A ")) / 2, xb = (10 + 210 - W("B", "Arial", 10, fsBold)) / 2;
  // A \x escape in C++ takes in every hexadecimal digit that follows; the space and the t end
  // these two. For the same reason the case with escaped characters splits its literal after \xA0,
  // whose next character is an e.
  const std::string cafe = "caf\xE9 \xC9t";
  // \fs counts half points, so 24 is size 12. A break inside one run drops the space at the break
  // ("aaa", "bbb"), while a run ended by a format change keeps it ("aaa " before bold), which is
  // why the two wrapping cases expect different texts. A line is as high as its tallest run. A
  // closing brace does not undo bold set inside the group.
  return {
      {"hello and world",
       "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs24 Hello\\par World}",
       300,
       true,
       {{"Hello", 10, 20, "Arial", 12}, {"World", 10, 20 + h12, "Arial", 12}},
       20 + 2 * h12},
      {"centred runs each end their line",
       "{\\qc A \\b B\\b0}",
       200,
       true,
       {{"A ", xa, 20}, {"B", xb, y2, "Arial", 10, fsBold}},
       20 + h + hb},
      {"right aligned", "{\\qr R}", 100, true, {{"R", 110 - W("R"), 20}}, y2},
      {"hexadecimal bytes; two non-hex characters give none and go with it",
       "{caf\\'e9 \\'C9t\\'zzA}",
       300,
       true,
       {{cafe, 10, 20}, {"A", 10 + W(cafe), 20}},
       y2},
      {"a negative parameter prints nothing",
       "{\\fi-360\\li720 Item}",
       300,
       true,
       {{"Item", 10, 20}},
       y2},
      {"destinations marked with a star are skipped whole",
       "{{\\*\\generator Name;}Text{\\*\\x {\\y z}w}}",
       300,
       true,
       {{"Text", 10, 20}},
       y2},
      {"groups scope only the alignment",
       "{{\\b bold} normal}",
       300,
       true,
       {{"bold", 10, 20, "Arial", 10, fsBold},
        {" normal", 10 + W("bold", "Arial", 10, fsBold), 20, "Arial", 10, fsBold}},
       20 + hb},
      {"a new line on an empty line adds no height",
       "{a\\par\\par b}",
       300,
       true,
       {{"a", 10, 20}, {"b", 10, y2}},
       y3},
      {"an unknown font number changes nothing",
       "{{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1 A\\f3 B}",
       300,
       true,
       {{"A", 10, 20, courier}, {"B", 10 + W("A", courier), 20, courier}},
       20 + H(courier)},
      {"unknown colour numbers change nothing; an empty entry is the font's colour",
       "{{\\colortbl;\\red255\\green0\\blue0;}\\cf5 a\\cf1 b\\f9 c\\cf0 d}",
       300,
       true,
       {{"a", 10, 20},
        {"b", 10 + W("a"), 20, "Arial", 10, 0, clRed},
        {"c", 10 + W("ab"), 20, "Arial", 10, 0, clRed},
        {"d", 10 + W("abc"), 20}},
       y2},
      {"fonts are selected by their numbers, in any order",
       "{{\\fonttbl{\\f7\\fcharset0 Times New Roman;}{\\f2 Courier New;}}\\f2 a\\f7 b"
       "\\f2000000000 c}",
       300,
       true,
       {{"a", 10, 20, courier},
        {"b", 10 + W("a", courier), 20, times},
        {"c", 10 + W("a", courier) + W("b", times), 20, times}},
       20 + std::max(H(courier), H(times))},
      {"a font number met again keeps its first entry",
       "{{\\fonttbl{\\f1 Courier New;}{\\f1 Times New Roman;}}\\f1 a}",
       300,
       true,
       {{"a", 10, 20, "Courier New"}},
       20 + H("Courier New")},
      {"a size the font layer refuses changes nothing",
       "{\\fs2000000000 a\\fs24 b}",
       300,
       true,
       {{"a", 10, 20}, {"b", 10 + W("a"), 20, "Arial", 12}},
       20 + h12},
      {"escaped characters are text",
       "{a\\\\b\\{c\\}d\\~e\\_abc}",
       300,
       true,
       {{"a\\b{c}d\xA0"
         "e-abc",
         10, 20}},
       y2},
      {"semicolons outside the tables are text", "{a; b}", 300, true, {{"a; b", 10, 20}}, y2},
      {"a long run without word wrap stays on its line",
       "{aaa bbb ccc}",
       W("aaa") + 1,
       false,
       {{"aaa bbb ccc", 10, 20}},
       y2},
      {"a long run wraps between words",
       "{aaa bbb ccc}",
       W("aaa") + 1,
       true,
       {{"aaa", 10, 20}, {"bbb", 10, y2}, {"ccc", 10, y3}},
       20 + 3 * h},
      {"a run whose first word does not fit after the line's text starts the next line",
       "{aaa \\b bbb ccc}",
       W("aaa ") + 2,
       true,
       {{"aaa ", 10, 20},
        {"bbb", 10, y2, "Arial", 10, fsBold},
        {"ccc", 10, y2 + hb, "Arial", 10, fsBold}},
       y2 + 2 * hb},
      {"a word wider than the line is drawn whole and the rest wraps after it",
       "{abcdefghijkl mn op}",
       20,
       true,
       {{"abcdefghijkl", 10, 20}, {"mn", 10, y2}, {"op", 10, y3}},
       20 + 3 * h},
      {"the empty source", "", 300, true, {}, 20},
  };
}

TEST(RichTextRender, RunsOnThePageSurface) {
  for (const TRenderCase &c : RenderCases()) {
    SCOPED_TRACE(c.Name);
    TRLGraphicSurface s;
    s.Font.Assign(FontOf("Arial", 10));
    s.Font.SetColor(clMaroon);
    TPoint extent{-1, -1};
    RLRichText::RenderRichText(c.Source, s, Rect(10, 20, 10 + c.Width, 21), c.WordWrap, extent);
    std::vector<std::string> got, want;
    int extentX = 0;
    for (int i = 0; i < s.ObjectCount(); ++i) {
      auto *t = dynamic_cast<TRLTextObject *>(s.Objects(i));
      ASSERT_NE(t, nullptr);
      got.push_back(Describe(*t));
    }
    for (const TRun &r : c.Runs) {
      want.push_back(Describe(r));
      // The right edge of the run that reaches furthest, again a coordinate. With no runs it stays
      // 0, so the empty source expects an X of 0 even though its rectangle starts at 10.
      extentX = std::max(extentX, r.X + W(r.Text, r.Face, r.Size, r.Style));
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(extent, (TPoint{extentX, c.ExtentY}));
    // Measuring gives the same extent and draws nothing.
    TCanvas &scratch = RLUtils::ScratchBitmap().Canvas();
    scratch.Font.Assign(FontOf("Arial", 10));
    TPoint measured{-1, -1};
    RLRichText::MeasureRichText(c.Source, Rect(10, 20, 10 + c.Width, 21), c.WordWrap, measured);
    EXPECT_EQ(measured, extent);
  }
}

TEST(RichTextRender, HostileSourcesEndWithoutHarm) {
  // Nesting this deep could exhaust the stack of a parser that called itself once per brace. The
  // second source puts a starred destination at depth 50000 and never closes anything.
  const std::string deep = std::string(100000, '{') + "x" + std::string(100000, '}');
  const std::string stars = std::string(50000, '{') + "\\*" + std::string(50000, '{');
  // Each source, and the size it leaves the font in: a parameter beyond 32
  // bits reads as 0.
  const std::pair<std::string, int> cases[] = {
      {"{\\f2000000000 a}", 10},
      {"{{\\fonttbl{\\f2000000000 Arial;}}\\f2000000000 a}", 10},
      {"{\\fs2000000000 a}", 10},
      {"{\\fs99999999999999999999 a}", 0},
      {deep, 10},
      {stars, 10},
      {"{\\b unterminated {group", 10},
      {"{a\\", 10},
      {"{a\\'", 10},
      {"{a\\'4", 10},
      {std::string("{a\0b\x7F", 5), 10}};
  for (const auto &[source, size] : cases) {
    SCOPED_TRACE(source.substr(0, 40));
    TRLGraphicSurface s;
    s.Font.Assign(FontOf("Arial", 10));
    TPoint extent;
    RLRichText::RenderRichText(source, s, Rect(0, 0, 100, 10), true, extent);
    EXPECT_LE(s.ObjectCount(), 3);
    // 2000000000 fits 32 bits, but the font layer refuses the size it gives and 10 stays; the
    // twenty nines do not fit, read as 0 and set the size to 0.
    EXPECT_EQ(s.Font.Size(), size);
  }
  // A long run wrapped a word to a line costs once its length per line.
  std::string words;
  for (int i = 0; i < 50000; ++i)
    words += "ab ";
  TRLGraphicSurface s;
  s.Font.Assign(FontOf("Arial", 10));
  TPoint extent{-1, -1};
  // The width takes "ab" but not a second word, so each of the 50000 words becomes its own object
  // on its own line.
  RLRichText::RenderRichText("{" + words + "}", s, Rect(0, 0, W("ab") + 1, 10), true, extent);
  EXPECT_EQ(s.ObjectCount(), 50000);
  EXPECT_EQ(extent.Y, 50000 * H());
  // A target of neither kind measures nothing.
  extent = {-1, -1};
  // With no surface or canvas to measure on, the text adds no width or height, so the extent is
  // just the rectangle's top left corner.
  RLRichText::RenderRichText("{\\b abc}", RLReport::TRLTextTarget(), Rect(5, 5, 50, 50), true,
                             extent);
  EXPECT_EQ(extent, (TPoint{5, 5}));
}

TEST(RichTextRender, OnACanvasTheRunsAreDrawn) {
  TBitmap page(200, 60);
  TCanvas &canvas = page.Canvas();
  canvas.Font.Assign(FontOf("Arial", 10));
  TPoint extent;
  RLRichText::RenderRichText("{Hello\\par World}", canvas, Rect(0, 0, 200, 60), true, extent);
  const int h = H();
  EXPECT_EQ(extent, (TPoint{std::max(W("Hello"), W("World")), 2 * h}));
  EXPECT_TRUE(Inked(canvas, 200, 0, h));
  EXPECT_TRUE(Inked(canvas, 200, h, 2 * h));
  EXPECT_FALSE(Inked(canvas, 200, 2 * h, 60));
}

// The second paragraph, in another face at \fs28 (size 14), makes the two lines differ in height,
// so a height computed from the control's font alone would come out wrong.
const char TwoLines[] = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                        "Plain first line\\par\\f1\\fs28 Bigger second line}";

// The rich text's text objects of a page, those not of the label.
std::vector<TRLTextObject *> RichObjects(TRLGraphicSurface &page, const std::string &label) {
  std::vector<TRLTextObject *> result;
  // Objects that are not text, such as frame lines, drop out at the cast. The label is told apart
  // by its text alone, so that has to differ from every run of the rich text.
  for (int i = 0; i < page.ObjectCount(); ++i)
    if (auto *t = dynamic_cast<TRLTextObject *>(page.Objects(i)))
      if (t->Text != label)
        result.push_back(t);
  return result;
}

TEST(RichTextControl, TheMeasuredHeightIsThePrintedHeight) {
  for (int border : {0, 2}) {
    SCOPED_TRACE(border);
    TPrepareHost h(400, 600);
    TRLBand *band = NewBand(h.form.get(), h.report, btTitle, "B");
    band->SetHeight(300);
    // A bold label of another face printed first, and a scratch bitmap left
    // in yet another font, change nothing of the rich text.
    auto *label = NewChild<TRLLabel>(h.form.get(), band, Rect(0, 0, 100, 20));
    label->SetFont(FontOf("Courier New", 20, fsBold | fsItalic));
    label->SetCaption("Label");
    auto *rich = new TRLRichText(h.form.get());
    rich->SetName("Rich1");
    rich->SetParent(band);
    rich->SetFont(FontOf("Arial", 10));
    // The first line fits the width, but not the width inside the borders.
    rich->SetBounds(20, 40, W("Plain first line") + 3, 10);
    // The width leaves 3 pixels to spare. A border of 2 on each side takes 4, so the first line no
    // longer fits and breaks; this is why the bordered case expects one more text object below.
    if (border)
      FrameAllSides(*rich, border);
    rich->Lines().Add(TwoLines);
    RLUtils::ScratchBitmap().Canvas().Font.Assign(FontOf("Courier New", 30, fsBold));
    // Measures once more now that the shared canvas holds a foreign font; the result must still
    // come from the control's own font.
    rich->AdjustBounds();
    // The height keeps one pixel more than the border at top and bottom: a border of 2 gives 3, so
    // 6 in all, while the printed text starts only 2 below the control's top.
    const int allowance = border ? border + 1 : 0;

    ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    ASSERT_EQ(h.report->Pages()->PageCount(), 1);
    std::vector<TRLTextObject *> runs = RichObjects(*h.report->Pages()->Pages(0), "Label");
    ASSERT_GE(runs.size(), border ? 5u : 4u);
    EXPECT_EQ(runs.front()->Font.Name(), "Arial");
    EXPECT_EQ(runs.front()->Font.Style, 0);
    EXPECT_EQ(runs.front()->Font.Size, 10);
    EXPECT_EQ(runs.back()->Font.Name(), "Times New Roman");
    const int clientTop = band->Top() + rich->Top() + border;
    EXPECT_EQ(runs.front()->Origin.Y, clientTop);
    EXPECT_EQ(runs.front()->Origin.X, rich->Left() + border);
    EXPECT_EQ(rich->Height(), runs.back()->BoundsRect.Bottom - clientTop + 2 * allowance);
  }
}

TEST(RichTextControl, CaptionsOfTheLinesAndOfTheData) {
  TPrepareHost h;
  auto *rich = new TRLRichText(h.form.get());
  rich->SetParent(h.report);
  rich->SetFont(FontOf("Arial", 10));
  EXPECT_EQ(rich->Height(), 0);
  // Outside preparation an empty caption is measured as the control's name.
  rich->SetName("RichText1");
  EXPECT_EQ(rich->Caption(), "");
  EXPECT_EQ(rich->Height(), H());
  rich->Lines().Add("{\\b one}");
  rich->Lines().Add("two");
  EXPECT_EQ(rich->Caption(), "{\\b one}\r\ntwo");
  rich->Lines().Clear();
  // The state is set by hand, without a real preparation. While writing, an empty caption counts
  // as empty and the name no longer fills in for it, so the height falls to 0.
  h.report->ReportState = rsWriting;
  rich->AdjustBounds();
  EXPECT_EQ(rich->Height(), 0);
  h.report->ReportState = rsAbout;

  TDataSource *own = h.Rows(2);
  auto *data = new TRLDBRichText(h.form.get());
  data->SetName("Notes");
  data->SetParent(h.report);
  data->SetDataSource(own);
  data->SetDataField("NAME");
  EXPECT_EQ(data->BuildCaption(), "NAME");
  h.report->ReportState = rsWriting;
  EXPECT_EQ(data->BuildCaption(), "Line 1");
  h.report->ReportState = rsAbout;
  data->SetDataField("MISPELT");
  // The misspelt field has to be reported even with the data set closed, and the message names the
  // control and the property.
  own->DataSet()->Close();
  h.report->ReportState = rsWriting;
  ExpectReportError([&] { data->BuildCaption(); },
                    RLConsts::ActiveLocaleStrings.TextNotFound + ": Notes.DataField \"MISPELT\"");
}

TEST(RichTextControl, DataRichTextPrintsEachRecordsOwnText) {
  TPrepareHost h(400, 600);
  // SQL doubles a quote inside a string, so \''e9 is stored as \'e9 and comes out as the single
  // byte E9. Bold and italic each split their record into two objects, which gives five texts for
  // three records.
  TSqliteFixture db(h.form.get(),
                    "create table NOTES(K integer, BODY text);"
                    "insert into NOTES values (1, '{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 First "
                    "\\b record\\b0}'), (2, '{\\rtf1 Second; \\i record\\i0}'),"
                    "(3, '{\\rtf1\\qc Third \\''e9}');");
  TDataSource *src = db.Query("select K, BODY from NOTES order by K");
  h.report->SetDataSource(src);
  TRLBand *band = NewBand(h.form.get(), h.report, btDetail, "D");
  band->SetHeight(30);
  auto *rich = new TRLDBRichText(h.form.get());
  rich->SetParent(band);
  rich->SetBounds(10, 0, 300, 10);
  rich->SetDataSource(src);
  rich->SetDataField("BODY");
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  auto pages = TPrepareHost::PageTexts(*h.report->Pages());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0],
            (std::vector<std::string>{"First ", "record", "Second; ", "record", "Third \xE9"}));
}

TEST(RichTextControl, BothClassesAreReadFromADefinition) {
  // The reader makes components from the class names in the definition, so both controls' classes
  // and the form's must be registered before it runs.
  RLReport::RegisterClasses();
  Classes::RegisterClass(TControlTestForm::StaticClass());
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
  // The RTF group of Rich1 opens in one string and closes in the next, so it is whole only once
  // the caption joins them with CR LF.
  std::string text = "object Form1: TControlTestForm\n  object Rich1: TRLRichText\n"
                     "    Behavior = [beSiteExpander]\n    WordWrap = False\n"
                     "    Lines.Strings = (\n      '{\\b one'\n      'two}')\n  end\n"
                     "  object Rich2: TRLDBRichText\n    DataField = 'BODY'\n  end\nend\n";
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, form.get());
  auto *rich = dynamic_cast<TRLRichText *>(form->FindComponent("Rich1"));
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->Caption(), "{\\b one\r\ntwo}");
  EXPECT_FALSE(rich->WordWrap());
  EXPECT_TRUE(rich->Behavior.Contains(beSiteExpander));
  auto *data = dynamic_cast<TRLDBRichText *>(form->FindComponent("Rich2"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->DataField(), "BODY");
}

class RichTextPdf : public ::testing::Test {
protected:
  std::filesystem::path Print(const std::string &rtf) {
    TRLBand *band = NewBand(h.form.get(), h.report, btTitle, "B");
    band->SetHeight(400);
    auto *rich = new TRLRichText(h.form.get());
    rich->SetParent(band);
    rich->SetBounds(40, 30, 520, 20);
    rich->SetFont(FontOf("Arial", 10));
    std::istringstream in(rtf);
    // getline cuts at LF alone, so the CR of a file with CR LF line ends is removed here; without
    // one, find gives npos and substr keeps the whole line.
    for (std::string line; std::getline(in, line);)
      rich->Lines().Add(line.substr(0, line.find('\r')));
    // An ASSERT macro returns without a value, which does not compile in a function that returns a
    // path; EXPECT records the failure and goes on.
    EXPECT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
    TRLPDFFilter filter(nullptr);
    filter.FileName = (dir / "rich.pdf").string();
    filter.FilterPages(h.report->Pages(), 1, -1, "", 0);
    return dir / "rich.pdf";
  }
  TPrepareHost h{600, 500};
  TestTools::TTempFolder dir;
};

TEST_F(RichTextPdf, ARichEditDocumentReadsBackWhole) {
  auto pdf = Print(
      TestTools::ReadFile(std::string(VLX_SOURCE_DIR) + "/tests/fixtures/richtext/editor.rtf"));
  PdfTestTools::ExpectQpdfClean(pdf);
  auto r = PdfTestTools::RunCommand("pdftotext " + PdfTestTools::Quote(pdf.string()) + " -");
  ASSERT_EQ(r.Status, 0) << r.Output;
  std::vector<std::string> lines;
  std::istringstream in(r.Output);
  // pdftotext ends a page with a form feed and puts blank lines between blocks; lines holding
  // nothing else are dropped, so that spacing does not decide the comparison.
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \f") != std::string::npos)
      lines.push_back(line);
  // The accented letter returns as the two UTF-8 bytes C3 A9, where a page surface holds the
  // single byte E9.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Plain start, then bold, italic and underlined words.",
                       "Red text and back; a semicolon kept.",
                       "Centred title",
                       "Hanging item with caf\xC3\xA9, braces {x} and a backslash \\ here.",
                       "Navy end.",
                   }));
  std::string fonts = PdfTestTools::PdfFonts(pdf);
  // Font names in a PDF have no spaces and may carry a subset prefix and a style suffix, so only
  // parts of the names are searched for.
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("TimesNewRoman"), std::string::npos) << fonts;
}

} // namespace
