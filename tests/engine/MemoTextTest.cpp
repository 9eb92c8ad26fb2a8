// Memos and data memos: the line breaker, the text objects of the lines on a
// page surface, the measured height, data memos over a real SQLite query, and
// memos printed through the PDF writer and read back by pdftotext and pdftoppm.
#include <regex>

#include "engine/RLParser.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLUtils.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"
#include "tests/engine/PrepareTestTools.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFFilter.h"

namespace {

using RLReport::TRLTextTarget;

TFont ArialOf(int size) {
  TFont f;
  f.SetName("Arial");
  f.SetSize(size);
  return f;
}

// The two vectors run in step: Wrapped[i] tells whether Lines[i] ended because the next word did
// not fit, and not at a return or the end of the text.
struct TLines {
  std::vector<std::string> Lines;
  std::vector<bool> Wrapped;
};

// Collects all the lines of a text by calling NextTextLine until its position runs out. The
// position counts from 1 and is moved on by each call: for "a\r\nb" the first call answers "a" and
// leaves it at 4, the second answers "b" and passes the size, which ends the loop. An empty text
// never enters the loop and so gives no lines.
TLines BreakLines(const std::string &text, int width, const TRLTextTarget &target) {
  TLines result;
  int pos = 1;
  while (pos <= static_cast<int>(text.size())) {
    bool wrapped = false;
    result.Lines.push_back(RLReport::NextTextLine(text, pos, width, target, wrapped));
    result.Wrapped.push_back(wrapped);
  }
  return result;
}

class LineLayout : public ::testing::Test {
protected:
  // Both targets get the same font, since widths measured on the surface are also used as limits
  // for the canvas.
  void SetUp() override {
    surface.Font.Assign(ArialOf(10));
    bitmap.Canvas().Font.Assign(ArialOf(10));
  }
  // Measures on the surface. The cases build their limits from it instead of fixed numbers, so
  // they do not depend on the metrics of the installed font.
  int W(const std::string &s) { return RLReport::TextWidthOf(surface, s); }
  TRLGraphicSurface surface;
  // One pixel is enough: this canvas is measured with and never drawn on.
  TBitmap bitmap{1, 1};
};

TEST_F(LineLayout, NextTextLineBreaksAtReturnsAndBetweenWords) {
  const int blank = W(" ");
  struct Case {
    std::string Text;
    int Width;
    std::vector<std::string> Lines;
    std::vector<bool> Wrapped;
  };
  // A carriage return ends a line, with or without a line feed after it, while a lone line feed
  // stays in the text. A return at the very end adds no empty line, but a second one does: after
  // the first line of "a\r\r" the position is 3, still within the text, so one more line comes
  // out. The width of 1000 keeps wrapping out of these cases.
  const Case cases[] = {
      {"a\r\nb", 1000, {"a", "b"}, {false, false}},
      {"a\nb", 1000, {"a\nb"}, {false}},
      {"a\r", 1000, {"a"}, {false}},
      {"a\r\r", 1000, {"a", ""}, {false, false}},
      // A first word wider than the line is taken whole; the blanks after it go.
      {"abcdefgh   xy", 10, {"abcdefgh", "xy"}, {true, false}},
      // Breaking before a word keeps the blanks in front of it.
      {"aaa bbb ccc", W("aaa bbb"), {"aaa bbb ", "ccc"}, {true, false}},
      {"aaa bbb ccc", W("aaa bbb ccc"), {"aaa bbb ccc"}, {false}},
      // A tab counts eight blanks.
      {"a\tb", W("a") + 8 * blank + W("b"), {"a\tb"}, {false}},
      {"a\tb", W("a") + 7 * blank + W("b"), {"a\t", "b"}, {true, false}},
      {"", 100, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text + " / " + std::to_string(c.Width));
    // Surface and canvas have to break at the same places, or a page would print with other lines
    // than were measured for it.
    for (const TRLTextTarget &target : {TRLTextTarget(surface), TRLTextTarget(bitmap.Canvas())}) {
      TLines got = BreakLines(c.Text, c.Width, target);
      EXPECT_EQ(got.Lines, c.Lines);
      EXPECT_EQ(got.Wrapped, c.Wrapped);
    }
  }
  // A target that is neither measures nothing.
  EXPECT_EQ(RLReport::TextWidthOf(TRLTextTarget(), "abc"), 0);
  EXPECT_EQ(RLReport::TextHeightOf(TRLTextTarget(), "abc"), 0);
}

TEST_F(LineLayout, EachLineIsOneTextObjectAlignedInItsRectangle) {
  const int lh = RLReport::TextHeightOf(surface, "A");
  const std::string text = "aaa bbb ccc\r\ndd";
  // Two units of slack let "aaa bbb" fit while "ccc" still does not, so the first paragraph wraps
  // once and the text makes three lines.
  const int width = W("aaa bbb") + 2;
  // Ten lines of height for three lines of text, so none is cut and all of them carry the same
  // flags.
  const TRect r = Rect(10, 20, 10 + width, 20 + 10 * lh);
  struct Case {
    TRLTextAlignment Alignment;
    std::vector<TRLMetaTextAlignment> Meta;
  };
  using namespace RLMetaFile;
  const Case cases[] = {
      {taLeftJustify, {MetaTextAlignmentLeft, MetaTextAlignmentLeft, MetaTextAlignmentLeft}},
      {taRightJustify, {MetaTextAlignmentRight, MetaTextAlignmentRight, MetaTextAlignmentRight}},
      {taCenter, {MetaTextAlignmentCenter, MetaTextAlignmentCenter, MetaTextAlignmentCenter}},
      // Only the wrapped line is justified; the end of a paragraph is not.
      {taJustify, {MetaTextAlignmentJustify, MetaTextAlignmentLeft, MetaTextAlignmentLeft}},
  };
  // The wrapped line keeps its trailing blank, and W counts it below: aligned right, the visible
  // text of that line ends one blank short of the right edge.
  const std::vector<std::string> lines = {"aaa bbb ", "ccc", "dd"};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.Alignment));
    // The surface is shared by the cases, and objects of the case before would spoil the count and
    // the indexes.
    surface.Clear();
    // The answer is the height taken by the lines, not the height of the rectangle.
    EXPECT_EQ(RLReport::DrawTextLines(text, surface, c.Alignment, r.Height(), r.Width(), r),
              3 * lh);
    ASSERT_EQ(surface.ObjectCount(), 3);
    for (int i = 0; i < 3; ++i) {
      auto *t = dynamic_cast<TRLTextObject *>(surface.Objects(i));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Text, lines[i]);
      // Each object spans the full width of the rectangle and one line of its height, whatever the
      // alignment. Only the origin below moves with the text.
      EXPECT_EQ(t->BoundsRect,
                RLMetaFile::MetaRect(r.Left, r.Top + i * lh, r.Right, r.Top + (i + 1) * lh));
      // Left and justified lines start at the left edge. For justified ones the stretching is left
      // to whoever draws the object, told by its alignment.
      int x = r.Left;
      if (c.Alignment == taRightJustify)
        x = r.Right - W(lines[i]);
      else if (c.Alignment == taCenter)
        x = (r.Left + r.Right - W(lines[i])) / 2;
      EXPECT_EQ(t->Origin, RLMetaFile::MetaPoint(x, r.Top + i * lh));
      EXPECT_EQ(t->Alignment, c.Meta[i]);
      EXPECT_EQ(t->Layout, MetaTextLayoutTop);
      EXPECT_EQ(t->TextFlags, MetaTextFlagAutoSize | MetaTextFlagIntegralHeight);
    }
  }
}

TEST_F(LineLayout, LinesStartingAtOrBelowTheBottomAreLeftOutAndTheLastIsCut) {
  using namespace RLMetaFile;
  const int lh = RLReport::TextHeightOf(surface, "A");
  const std::string text = "1\r2\r3\r4\r5";
  struct Case {
    int Height;
    int Emitted;
    bool LastCut;
  };
  // The top of a line decides whether it is emitted. With a height of two and a half lines the
  // tops lie at 0, 1 and 2 line heights, all inside, so three lines come out and the third is cut.
  // With exactly two, the third would start on the bottom edge and is left out.
  const Case cases[] = {
      {2 * lh, 2, false}, {2 * lh + lh / 2, 3, true}, {lh / 2, 1, true}, {10 * lh, 5, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Height);
    surface.Clear();
    const TRect r = Rect(0, 50, 100, 50 + c.Height);
    RLReport::DrawMultiLineText(text, surface, taLeftJustify, true, r);
    ASSERT_EQ(surface.ObjectCount(), c.Emitted);
    for (int i = 0; i < c.Emitted; ++i) {
      auto *t = dynamic_cast<TRLTextObject *>(surface.Objects(i));
      bool cut = c.LastCut && i == c.Emitted - 1;
      // A cut line ends at the bottom of the rectangle and loses the auto-size flag. The lines
      // above it keep their full height and the flag.
      EXPECT_EQ(t->BoundsRect.Bottom, cut ? r.Bottom : r.Top + (i + 1) * lh) << i;
      EXPECT_EQ(t->TextFlags, cut ? MetaTextFlagIntegralHeight
                                  : MetaTextFlagAutoSize | MetaTextFlagIntegralHeight)
          << i;
    }
  }
}

TEST_F(LineLayout, OnACanvasTheLinesAreDrawn) {
  TBitmap page(200, 100);
  TCanvas &canvas = page.Canvas();
  canvas.Font.Assign(ArialOf(10));
  // With a clear brush the text paints no background, so the ink looked for below comes from the
  // letters.
  canvas.Brush.Style = bsClear;
  RLReport::DrawMultiLineText("Hello\r\nWorld", canvas, taLeftJustify, true, Rect(0, 0, 200, 100));
  int lh = canvas.TextHeight("A");
  EXPECT_TRUE(Inked(canvas, 200, 0, lh));
  EXPECT_TRUE(Inked(canvas, 200, lh, 2 * lh));
  // Nothing may be drawn under the second line, though the rectangle goes on to 100.
  EXPECT_FALSE(Inked(canvas, 200, 2 * lh, 100));
}

class MemoSize : public ::testing::Test {
protected:
  // The form owns the memos made in the tests, which is why no test frees one.
  TOwned<TControlTestForm> form{new TControlTestForm(nullptr)};
};

TEST_F(MemoSize, AutoSizeMeasuresTheLinesAtThePrintWidth) {
  auto *memo = new TRLMemo(form.get());
  memo->SetFont(ArialOf(10));
  // The height of a single blank stands for the line height; the expected heights are multiples of
  // it plus the frame allowance.
  const int lh = RLUtils::TextBounds(" ", memo->Font(), 0).Y;
  EXPECT_EQ(memo->Width(), 185);
  EXPECT_TRUE(memo->AutoSize());
  EXPECT_TRUE(memo->Behavior.Contains(beSiteExpander));
  EXPECT_EQ(memo->AutoSizeDir, TRLAutoSizeDir{asHeightDir});
  // Empty: one line, and with a frame of 2 its top and bottom allowance.
  EXPECT_EQ(memo->Height(), lh);
  FrameAllSides(*memo, 2);
  EXPECT_EQ(memo->Height(), lh + 6);

  // A text that fits the width but not the width inside the borders.
  TRLGraphicSurface s;
  s.Font.Assign(memo->Font());
  // One unit wider than the text: enough for the bare width, too little once the left and right
  // borders take their share, so the line wraps and the height becomes two lines.
  memo->SetWidth(RLReport::TextWidthOf(s, "aaa bbb") + 1);
  memo->Lines().Add("aaa bbb");
  EXPECT_EQ(memo->Height(), 2 * lh + 6);
  // Auto-size works on the height alone, so a text that does not fit wraps and leaves the width as
  // it was set.
  EXPECT_EQ(memo->Width(), RLReport::TextWidthOf(s, "aaa bbb") + 1);
  // The measure wraps without word wrap as well.
  memo->SetWordWrap(false);
  EXPECT_EQ(memo->Height(), 2 * lh + 6);
  // Without left and right borders the line fits.
  SetEnumProp(*memo->Borders(), "Sides", "sdCustom");
  SetOrdProp(*memo->Borders(), "DrawLeft", 0);
  SetOrdProp(*memo->Borders(), "DrawRight", 0);
  // The borders were changed through their properties, so the test asks for a new measurement
  // before it reads the height.
  memo->AdjustBounds();
  EXPECT_EQ(memo->Height(), lh + 6);
  // With auto-size off a set height holds, even when a line is added that would not fit into it.
  memo->SetAutoSize(false);
  memo->SetHeight(5);
  memo->Lines().Add("more");
  EXPECT_EQ(memo->Height(), 5);
}

TEST_F(MemoSize, ABottomLaidMemoGrowsUpwards) {
  auto *memo = new TRLMemo(form.get());
  memo->SetFont(ArialOf(10));
  const int lh = RLUtils::TextBounds(" ", memo->Font(), 0).Y;
  // Top 100 and height 10 put the bottom edge at 110, the edge that has to stay put while the
  // lines come in.
  memo->SetBounds(0, 100, 185, 10);
  memo->SetLayout(tlBottom);
  memo->Lines().Add("one");
  const int bottom = 110;
  // One line leaves the top at 110 less one line height; with three lines it moves up to 110 less
  // three.
  EXPECT_EQ(memo->BoundsRect(), Rect(0, bottom - lh, 185, bottom));
  memo->Lines().Add("two");
  memo->Lines().Add("three");
  EXPECT_EQ(memo->Height(), 3 * lh);
  EXPECT_EQ(memo->Top() + memo->Height(), bottom);
  // Printed into a taller rectangle, the lines still start at its top.
  memo->SetAutoSize(false);
  memo->SetBounds(0, 100, 185, 10 * lh);
  TRLGraphicSurface s;
  s.Font.Assign(memo->Font());
  // The drawing call is given no layout, so the memo's bottom layout has no say in where the lines
  // go.
  RLReport::DrawMultiLineText(memo->Caption(), s, memo->Alignment(), true, memo->BoundsRect());
  ASSERT_EQ(s.ObjectCount(), 3);
  EXPECT_EQ(dynamic_cast<TRLTextObject *>(s.Objects(0))->BoundsRect.Top, 100);
}

TEST_F(MemoSize, DesignCaptionsAndTheLinesText) {
  auto *memo = new TRLMemo(form.get());
  memo->SetName("Memo1");
  EXPECT_EQ(memo->BuildCaption(), "Memo1");
  // Blanks and tabs alone count as no text, so the design caption is still the name.
  memo->Lines().Add(" \t");
  EXPECT_EQ(memo->BuildCaption(), "Memo1");
  TStringList other;
  other.Add("first");
  other.Add("");
  other.Add("third");
  memo->SetLines(other);
  // Every line is followed by a return, the last and the empty one too. The final return does not
  // print as a fourth line, because the breaker stops at the end of the text.
  EXPECT_EQ(memo->Caption(), "first\r\n\r\nthird\r\n");
  EXPECT_EQ(memo->Lines().Count(), 3);
}

TEST_F(MemoSize, LinesAndSwitchesAreReadFromADefinition) {
  // The reader creates components by the class names in the definition, so both the report classes
  // and the test form have to be registered before it runs.
  RLReport::RegisterClasses();
  Classes::RegisterClass(TControlTestForm::StaticClass());
  std::string text = "object Form1: TControlTestForm\n  object Memo1: TRLMemo\n"
                     "    IntegralHeight = True\n    WordWrap = False\n"
                     "    Lines.Strings = (\n      'one'\n      'two')\n  end\nend\n";
  // The definition takes the same way as a compiled one: the text is parsed, written as a binary
  // resource and read from a stream into a form that already exists.
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, form.get());
  auto *memo = dynamic_cast<TRLMemo *>(form->FindComponent("Memo1"));
  ASSERT_NE(memo, nullptr);
  // Lines and caption are two views of one text, so reading the strings has to show up in both.
  EXPECT_EQ(memo->Lines().Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(memo->Caption(), "one\r\ntwo\r\n");
  EXPECT_TRUE(memo->IntegralHeight());
  EXPECT_FALSE(memo->WordWrap());
  memo->AdjustBounds();
  EXPECT_EQ(memo->Height(), 2 * RLUtils::TextBounds(" ", memo->Font(), 0).Y);
}

// Prints the report and answers its pages as a PDF file in dir.
std::filesystem::path PrintToPdf(TPrepareHost &h, const TestTools::TTempFolder &dir) {
  EXPECT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  TRLPDFFilter filter(nullptr);
  filter.FileName = (dir / "memo.pdf").string();
  filter.FilterPages(h.report->Pages(), 1, -1, "", 0);
  // The file passes through the qpdf check before a test takes words or pixels from it, so a
  // broken file shows up here first.
  PdfTestTools::ExpectQpdfClean(dir / "memo.pdf");
  return dir / "memo.pdf";
}

// The left and top edge of a word as pdftotext reports them. Top grows down the page, which the
// order checks below depend on.
struct TWordBox {
  double Left, Top;
  std::string Word;
};

std::vector<TWordBox> WordBoxes(const std::filesystem::path &pdf) {
  auto r = PdfTestTools::RunCommand("pdftotext -bbox " + PdfTestTools::Quote(pdf.string()) + " -");
  EXPECT_EQ(r.Status, 0) << r.Output;
  std::vector<TWordBox> words;
  // Captures xMin, yMin and the word, and skips the attributes in between. The word is taken as it
  // stands in the markup, so printed test texts should avoid characters that are escaped there,
  // such as the ampersand.
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (std::sregex_iterator i(r.Output.begin(), r.Output.end(), word), end; i != end; ++i)
    words.push_back({std::stod((*i)[1]), std::stod((*i)[2]), (*i)[3]});
  return words;
}

// Splits at blanks and tabs as pdftotext separates words, so a line of the breaker can be compared
// with the boxes. Runs of blanks give no empty words: "aaa bbb " becomes "aaa" and "bbb".
std::vector<std::string> Words(const std::string &line) {
  std::vector<std::string> words;
  std::string w;
  // The blank added at the end closes the last word, which would otherwise be lost.
  for (char c : line + " ") {
    if (c == ' ' || c == '\t') {
      if (!w.empty())
        words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return words;
}

class MemoPdf : public ::testing::Test {
protected:
  void SetUp() override {
    band = NewBand(h.form.get(), h.report, btTitle, "B");
    // High enough for the memos, which the tests place 30 below its top.
    band->SetHeight(400);
    memo = new TRLMemo(h.form.get());
    memo->SetName("Memo1");
    memo->SetParent(band);
    memo->SetFont(ArialOf(12));
  }
  TPrepareHost h{600, 500};
  TRLBand *band = nullptr;
  TRLMemo *memo = nullptr;
  TestTools::TTempFolder dir;
};

TEST_F(MemoPdf, WordsFallOnTheLinesTheBreakerGives) {
  // The height of 20 is only a start: auto-size is on by default and the added lines set the real
  // one.
  memo->SetBounds(40, 30, 220, 20);
  memo->SetAlignment(taJustify);
  memo->Lines().Add("The quick brown fox jumps over the lazy dog and runs far away.");
  memo->Lines().Add("Extraordinarilylongwordthatcannotfit here");
  memo->Lines().Add("Short last paragraph with several words to wrap around once more.");
  auto pdf = PrintToPdf(h, dir);

  TRLGraphicSurface s;
  s.Font.Assign(memo->Font());
  // The expected lines come from the breaker at the width inside the borders, with the memo's own
  // font, so the test compares the printed page with the breaker and not with a fixed list.
  TLines expected = BreakLines(memo->Lines().Text(), memo->CalcPrintClientRect().Width(), s);
  // Three paragraphs without any wrapping would give three lines. Six or more show that the text
  // really wraps, without which the test would prove little.
  ASSERT_GE(expected.Lines.size(), 6u);
  std::vector<TWordBox> boxes = WordBoxes(pdf);
  // Runs through the words of the whole page and is not reset for each line, so a missing, extra
  // or misplaced word shifts the comparison and is noticed.
  size_t k = 0;
  double lastTop = -1;
  for (size_t i = 0; i < expected.Lines.size(); ++i) {
    // Minus one means that no word of this line has been seen yet. A line without words would keep
    // it and fail the check after the loop, so the test texts hold no empty paragraphs.
    double lineTop = -1, lastLeft = -1;
    for (const std::string &w : Words(expected.Lines[i])) {
      ASSERT_LT(k, boxes.size());
      EXPECT_EQ(boxes[k].Word, w) << "line " << i;
      if (lineTop < 0)
        lineTop = boxes[k].Top;
      // Words of one line share their top within half a unit and move strictly to the right, also
      // where justifying spreads them.
      EXPECT_NEAR(boxes[k].Top, lineTop, 0.5) << w;
      EXPECT_GT(boxes[k].Left, lastLeft) << w;
      lastLeft = boxes[k].Left;
      ++k;
    }
    // The next line has to lie clearly lower, by more than the tolerance allowed within a line.
    EXPECT_GT(lineTop, lastTop + 5) << "line " << i;
    lastTop = lineTop;
  }
  // No words may be left over on the page.
  EXPECT_EQ(k, boxes.size());
}

TEST_F(MemoPdf, AFixedMemoPrintsOnlyTheLinesStartingInsideIt) {
  const int lh = RLUtils::TextBounds(" ", memo->Font(), 0).Y;
  // Auto-size goes off first, or adding the five lines would stretch the memo and nothing would be
  // cut.
  memo->SetAutoSize(false);
  // Two and a half lines: the third, "Charlie", starts inside and is cut at the bottom. It is in
  // neither list below, since its text may be in the file although only a part of it shows.
  memo->SetBounds(40, 30, 220, 2 * lh + lh / 2);
  for (const char *line : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
    memo->Lines().Add(line);
  auto pdf = PrintToPdf(h, dir);
  std::string text = PdfTestTools::PdfText(pdf);
  for (const char *shown : {"Alpha", "Bravo"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  for (const char *hidden : {"Delta", "Echo"})
    EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;

  // The text search cannot see clipping, so the page is also rendered and its pixels are looked
  // at.
  PdfTestTools::Raster page = PdfTestTools::RenderFirstPage(pdf);
  ASSERT_GT(page.Width, 0);
  // Compared with pixel rows as it is, which relies on the page being rendered at one pixel per
  // unit with the band starting at its top.
  const int bottom = memo->Top() + memo->Height();
  int inkAbove = 0, inkBelow = 0;
  for (int y = memo->Top(); y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      TRLPDFColor c = page.At(x, y);
      // Counts a pixel as ink when all three colours are dark, so the pale edges of smoothed
      // letters do not matter. The row at the bottom itself already counts as below.
      if (c.Red < 128 && c.Green < 128 && c.Blue < 128)
        ++(y < bottom ? inkAbove : inkBelow);
    }
  EXPECT_GT(inkAbove, 0);
  EXPECT_EQ(inkBelow, 0);
}

TEST(DataMemo, TextOfAFieldOrAFormulaOverSQLite) {
  TPrepareHost h;
  TDataSource *own = h.Rows(3);
  // A second source with a single record goes to the report, so that a memo reading the wrong
  // source gives another answer.
  TDataSource *other = h.Rows(1);
  h.report->SetDataSource(other);
  h.report->SetExpressionParser(new TRLExpressionParser(h.form.get()));
  auto *memo = new TRLDBMemo(h.form.get());
  memo->SetName("Notes");
  memo->SetParent(h.report);
  // Design texts.
  EXPECT_EQ(memo->BuildCaption(), "Notes");
  memo->SetDataField("NAME");
  EXPECT_EQ(memo->BuildCaption(), "NAME");
  memo->SetDataSource(own);
  // With a source at hand the design text is the label of the field and no longer its bare name.
  own->DataSet()->FindField("NAME")->SetDisplayLabel("Line name");
  EXPECT_EQ(memo->BuildCaption(), "Line name");
  memo->SetDataFormula("K * 10");
  // Field and formula exclude each other: setting one clears the other, here the field.
  EXPECT_EQ(memo->DataField(), "");
  EXPECT_EQ(memo->BuildCaption(), "(K * 10)");
  // A friendly name wins over both the field and the formula in the design text.
  memo->SetFriendlyName("Remarks");
  EXPECT_EQ(memo->BuildCaption(), "Remarks");

  // While the report is writing, the same call answers the data of the current record in place of
  // the design text.
  h.report->ReportState = rsWriting;
  // Moves the memo's source to its second record, where K is 2, so the formula below gives 2 * 10.
  own->DataSet()->Next();
  // The formula names a field of the memo's own source, not the report's.
  EXPECT_EQ(memo->BuildCaption(), "20");
  memo->SetDataFormula("NAME + ' & more'");
  EXPECT_EQ(memo->BuildCaption(), "Line 2 & more");
  memo->SetDataField("NAME");
  EXPECT_EQ(memo->BuildCaption(), "Line 2");
  // Past the last record the text is empty and does not repeat that of the last one.
  while (!own->DataSet()->Eof())
    own->DataSet()->Next();
  EXPECT_EQ(memo->BuildCaption(), "");

  // Leaves the writing state while the field is changed and the data set closed, and enters it
  // again for the call that has to fail.
  h.report->ReportState = rsAbout;
  memo->SetDataField("MISPELT");
  own->DataSet()->Close();
  h.report->ReportState = rsWriting;
  // The message names the component, the property and the unknown field, so the user can find the
  // faulty memo.
  ExpectReportError([&] { memo->BuildCaption(); },
                    RLConsts::ActiveLocaleStrings.TextNotFound + ": Notes.DataField \"MISPELT\"");
  EXPECT_THROW(memo->Field(), ERLReportError);
  h.report->ReportState = rsAbout;
  memo->SetDataSource(nullptr);
  // Having no source is not an error, even with a field name set: the answer is null, and callers
  // have to expect it.
  EXPECT_EQ(memo->Field(), nullptr);
}

TEST(DataMemo, PrintsTheLinesOfEachRecord) {
  TPrepareHost h(400, 600);
  TDataSource *src = h.Rows(3);
  h.report->SetDataSource(src);
  TRLBand *band = h.Band(h.report, btDetail, 20, "D", src);
  auto *memo = new TRLDBMemo(h.form.get());
  memo->SetParent(band);
  // The height is again only a start, as auto-size fits it to the text of each record.
  memo->SetBounds(100, 0, 150, 10);
  memo->SetDataSource(src);
  memo->SetDataField("NAME");
  ASSERT_TRUE(h.report->Prepare()) << h.report->PrepareErrorText;
  auto pages = TPrepareHost::PageTexts(*h.report->Pages());
  // Three short detail bands fit on one page, so all the texts are looked for in the first entry.
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> texts = pages[0];
  for (const char *line : {"Line 1", "Line 2", "Line 3"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
}

} // namespace
