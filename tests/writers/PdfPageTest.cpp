// Pages of the page model written as PDF: every object kind, texts measured
// and placed, each page flipped against its own height, pictures from bitmap
// and icon data as hexadecimal RGB or JPEG, and a damaged picture that fails
// before anything of its page is written.
#include <gtest/gtest.h>

#include <climits>

#include "pagemodel/RLMetaFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLPDFWriter.h"

using namespace PdfTestTools;

namespace {

// Passed to BeginDocument in place of the current time, so the clock has no part in the files the
// tests write.
const char *const Date = "D:20260101000000";

// The object is given its page in the constructor and is not deleted here. Origin is set to the
// top left corner of the bounds; the returned pointer lets a test change alignment, style or
// brush, which has to happen before the page is drawn.
TRLTextObject *AddText(TRLGraphicSurface &page, int left, int top, int right, int bottom,
                       const std::string &text, const std::string &font = "Helvetica",
                       int size = 12) {
  auto *t = new TRLTextObject(&page);
  t->BoundsRect = {left, top, right, bottom};
  t->Origin = {left, top};
  t->Text = text;
  t->TextFlags = 0;
  t->Font.SetName(font);
  t->Font.Size = size;
  return t;
}

// Pixels are 0xRRGGBB values, row by row from the top, and there must be at least width * height
// of them. {0x00FF00, 0x123456} with width 1 and height 2 puts 0x123456 at index 1 * 1 + 0, the
// second row. The three letters before the bitmap stream tell the kind of picture; icons use "ICO"
// in the same place.
std::string BitmapData(int width, int height, const std::vector<uint32_t> &pixels) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.ScanLine(y)[x] = pixels[static_cast<size_t>(y) * width + x];
  TMemoryStream s;
  bitmap.SaveToStream(s);
  return "BMP" + s.AsString();
}

// The data must already carry its kind letters, as BitmapData returns it. "NIL" and an empty
// string are also accepted and stand for a picture that holds nothing.
TRLImageObject *AddImage(TRLGraphicSurface &page, const std::string &data, TRLMetaRect r) {
  auto *image = new TRLImageObject(&page);
  image->BoundsRect = r;
  image->Data = data;
  return image;
}

// Writes pages into a file through the writer as the filter drives it.
void WriteDocument(const fs::path &file, std::vector<TRLGraphicSurface *> pages,
                   TRLPDFFilterImageFormat format = ifJPeg, int width = 794, int height = 1123) {
  TMemoryStream out;
  TRLPDFWriter w(out);
  // This size becomes the MediaBox of the page tree: 794 x 1123 pixels are 595.5 x 842.25 points.
  // The pages bring their own sizes, which may differ from it.
  w.BeginDocument(width, height, {}, Date);
  for (TRLGraphicSurface *p : pages)
    RLPDFFilter::DrawPage(w, *p, format);
  // WriteFonts gets only the writer, so it must follow the last page, when the fonts of all pages
  // are known to it. EndDocument must in turn come before the save, which copies what has reached
  // the memory stream by then.
  RLPDFFilter::WriteFonts(w);
  w.EndDocument();
  out.SaveToFile(file.string());
}

// The position must lie in the stream's dictionary, before its "stream" keyword: from inside the
// data, the search would stop at the tail of "endstream" instead. The 8 skips the keyword and its
// line end. The line end before "endstream" stays in the result, so expected texts end in CR LF.
std::string StreamOf(const std::string &pdf, size_t from) {
  size_t s = pdf.find("stream\r\n", from) + 8;
  return pdf.substr(s, pdf.find("endstream", s) - s);
}

TEST(PdfPage, EveryObjectKindReachesTheContentStream) {
  TTempFolder dir;
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  auto *pixel = new TRLPixelObject(&page);
  pixel->BoundsRect = {10, 10, 11, 11};
  auto *line = new TRLLineObject(&page);
  // At 0.75 points per pixel and with y counted from the bottom, (0, 0) becomes 0 842.25 and (96,
  // 96) becomes 72 770.25, since 842.25 - 72 = 770.25.
  line->FromPoint = {0, 0}, line->ToPoint = {96, 96};
  line->Pen.Style = RLMetaFile::MetaPenStyleDash, line->Pen.Width = 2;
  auto *rect = new TRLRectangleObject(&page);
  rect->BoundsRect = {100, 100, 200, 200};
  AddText(page, 100, 300, 300, 320, "Total (net)");
  auto *fill = new TRLFillRectObject(&page);
  fill->BoundsRect = {0, 400, 50, 450};
  auto *ellipse = new TRLEllipseObject(&page);
  ellipse->BoundsRect = {0, 500, 96, 548};
  auto *polygon = new TRLPolygonObject(&page);
  polygon->Points = {{0, 600}, {96, 600}, {48, 650}};
  auto *polyline = new TRLPolylineObject(&page);
  polyline->Points = {{0, 700}, {96, 700}};
  auto *clip = new TRLSetClipRectObject(&page);
  clip->BoundsRect = {0, 0, 96, 96};
  // The reset follows the clip directly, so the saved state encloses no drawing and the expected
  // text runs from q straight to Q.
  new TRLResetClipRectObject(&page);
  fs::path file = dir / "kinds.pdf";
  WriteDocument(file, {&page});
  std::string pdf = ReadFile(file);
  // The page's content is found by the number of the object that holds its length. Writing one
  // object more or less ahead of it changes that number, and this search has to change with it.
  std::string ops = StreamOf(pdf, pdf.find("/Length 7 0 R"));
  // Each fragment only has to occur somewhere in the stream; their order is not checked.
  // Rectangles are given by their lower left corner: the one from 100 to 200 starts at 842.25 -
  // 150 = 692.25 and is 75 points wide and high.
  for (const char *expected :
       {"0 w\r\n0 J\r\n0 0 0 rg\r\n7.5 834 0.75 0.75 re\r\nf\r\n", // pixel
        "1.5 w\r\n0 J\r\n[3] 0 d\r\n0 0 0 RG\r\n0 842.25 m\r\n72 770.25 l\r\nS\r\n",
        "75 692.25 75 75 re\r\nf\r\n", // rectangle
        "(Total \\(net\\)) Tj\r\n", "0 w\r\n0 0 0 rg\r\n0 504.75 37.5 37.5 re\r\nf\r\n", " b\r\n",
        "36 354.75 l \r\nb\r\n", "72 317.25 l \r\nS\r\n", "q\r\n0 770.25 72 72 re\r\nW n\r\nQ\r\n"})
    EXPECT_NE(ops.find(expected), std::string::npos) << expected << "\n---\n" << ops;
  ExpectQpdfClean(file);
  EXPECT_NE(PdfText(file).find("Total (net)"), std::string::npos);
}

// Checks placement twice: by the exact operand in the file, computed from the same MeasureText the
// test can call, and by the edge that pdftotext reports. Extracting the pages one at a time shows
// that no text strays onto the other page.
TEST(PdfPage, TextsAreMeasuredPlacedAndReadInOrderOnTheirPages) {
  TTempFolder dir;
  TRLGraphicSurface first, second;
  for (TRLGraphicSurface *p : {&first, &second})
    p->Width = 794, p->Height = 1123;
  AddText(first, 96, 96, 400, 116, "First page top");
  TRLTextObject *right = AddText(first, 96, 200, 400, 220, "Right aligned");
  right->Alignment = RLMetaFile::MetaTextAlignmentRight;
  AddText(second, 96, 96, 400, 116, "Second page", "Courier New", 10);
  fs::path file = dir / "texts.pdf";
  WriteDocument(file, {&first, &second});
  ExpectQpdfClean(file);
  std::string one = PdfText(file, 1), two = PdfText(file, 2);
  EXPECT_LT(one.find("First page top"), one.find("Right aligned")) << one;
  EXPECT_EQ(one.find("Second page"), std::string::npos);
  EXPECT_NE(two.find("Second page"), std::string::npos) << two;

  // The right-aligned text ends one "1" left of its bounds' right edge.
  RLPDFFilter::TTextSize text = RLPDFFilter::MeasureText("Right aligned", right->Font);
  RLPDFFilter::TTextSize one1 = RLPDFFilter::MeasureText("1", right->Font);
  ASSERT_GT(text.Width, 0);
  ASSERT_GT(one1.Width, 0);
  std::string pdf = ReadFile(file);
  // The left end of the text is worked out in pixels from the right bound 400 and only then turned
  // into points, so it is rounded once, as text. The search below wants it at the start of a line,
  // as the first operand.
  std::string x = RLPDFFilter::Pt(400 - text.Width - one1.Width);
  EXPECT_NE(pdf.find("\r\n" + x + " "), std::string::npos) << x;
  CommandResult bbox = RunCommand("pdftotext -f 1 -l 1 -bbox " + Quote(file.string()) + " -");
  // With -bbox, pdftotext writes one element per word with its edges as attributes ahead of the
  // text. The word is found first and xMax is then searched backwards from it, which gives the
  // attribute of this word and not of the next.
  size_t word = bbox.Output.find(">aligned<");
  ASSERT_NE(word, std::string::npos) << bbox.Output;
  size_t xMax = bbox.Output.rfind("xMax=\"", word) + 6;
  // stod stops at the closing quote, so the rest of the output may stay in the string.
  double right_edge = std::stod(bbox.Output.substr(xMax));
  // The reader measures with the font's own widths, the page with whole
  // pixels per character: they agree to a few points.
  EXPECT_NEAR(right_edge, (400 - one1.Width) * 0.75, 3.0) << bbox.Output;

  std::string fonts = PdfFonts(file);
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  // Courier New is not a standard PDF font, so it is listed under its TrueType name without the
  // blank, while Helvetica keeps its own name.
  EXPECT_NE(fonts.find("CourierNew"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
}

// Faces are measured once per name, style and size; each text still gets the
// measures of its own font, in whatever order the fonts come.
TEST(PdfPage, TextsAreMeasuredInTheirOwnFontStyleAndSize) {
  struct Case {
    const char *Font;
    int Size;
    uint8_t Style;
  };
  // Neighbouring cases differ in size, style or face, and earlier fonts come back after others:
  // the fifth case repeats the first, the seventh does so in lower case, and the last repeats the
  // second. Measures kept under too coarse a key would show as a wrong position.
  const Case cases[] = {{"Helvetica", 10, 0},   {"Helvetica", 20, 0}, {"Helvetica", 10, 1},
                        {"Courier New", 10, 0}, {"Helvetica", 10, 0}, {"Courier New", 20, 2},
                        {"helvetica", 10, 0},   {"Helvetica", 20, 0}};
  TRLGraphicSurface first, second;
  for (TRLGraphicSurface *p : {&first, &second})
    p->Width = 794, p->Height = 1123;
  std::vector<std::string> expected;
  int row = 0;
  for (const Case &c : cases) {
    // Rows 0 to 3 go to the first page and the rest to the second, so fonts measured for one page
    // are met again on the next.
    TRLGraphicSurface &page = row < 4 ? first : second;
    TRLTextObject *t = AddText(page, 96, 40 * row, 600, 40 * row + 30,
                               "Measured " + std::to_string(row), c.Font, c.Size);
    t->Font.Style = c.Style;
    t->Alignment = RLMetaFile::MetaTextAlignmentRight;
    // Measured only after the style is set, because bold or italic can change the width. The calls
    // use the object's own font, the one the page is written with.
    int width = RLPDFFilter::MeasureText(t->DisplayText(), t->Font).Width;
    int one = RLPDFFilter::MeasureText("1", t->Font).Width;
    expected.push_back(RLPDFFilter::Pt(600 - width - one));
    ++row;
  }
  TTempFolder dir;
  fs::path file = dir / "measured.pdf";
  WriteDocument(file, {&first, &second});
  std::string pdf = ReadFile(file);
  std::vector<std::string> placed;
  // Each text position is a line such as "x y Td". From the operator the loop goes back to the
  // line's start and takes the first operand up to the blank. This works because page content is
  // written uncompressed.
  for (size_t td = pdf.find(" Td\r\n"); td != std::string::npos; td = pdf.find(" Td\r\n", td + 1)) {
    size_t line = pdf.rfind("\r\n", td) + 2;
    placed.push_back(pdf.substr(line, pdf.find(' ', line) - line));
  }
  // Comparing whole lists also checks the count and the order: one Td for each text, page after
  // page.
  EXPECT_EQ(placed, expected);
  ExpectQpdfClean(file);
}

// The saves and restores of the graphics state stay balanced on every page
// whatever clip objects a page holds, and readers restore nothing twice; font
// names too long or empty still make valid names.
TEST(PdfPage, ClipsStayBalancedAndFontNamesValidOnEveryPage) {
  TRLGraphicSurface first, second;
  for (TRLGraphicSurface *p : {&first, &second})
    p->Width = 794, p->Height = 1123;
  auto clip = [](TRLGraphicSurface &page) {
    auto *c = new TRLSetClipRectObject(&page);
    c->BoundsRect = {0, 0, 400, 400};
  };
  auto reset = [](TRLGraphicSurface &page) { new TRLResetClipRectObject(&page); };
  reset(first); // nothing to restore
  // Two clips with a single reset after them: the second must not leave a save open, nor the one
  // reset restore more than was saved.
  clip(first);
  clip(first);
  AddText(first, 96, 96, 400, 116, "Inside", std::string(200, 'X'));
  reset(first);
  AddText(first, 96, 200, 400, 220, "Unnamed font", "");
  clip(second); // never reset
  AddText(second, 96, 96, 400, 116, "Second", "   ");
  TTempFolder dir;
  fs::path file = dir / "clips.pdf";
  WriteDocument(file, {&first, &second});
  std::string pdf = ReadFile(file);
  int pages = 0;
  // The file holds no pictures and no embedded fonts, so the streams found by their length entry
  // are just the contents of the two pages, which the count after the loop confirms.
  for (size_t at = pdf.find("/Length "); at != std::string::npos;
       at = pdf.find("/Length ", at + 1)) {
    // The added line end lets an operator on the very first line match the same pattern as the
    // others.
    std::string ops = "\r\n" + StreamOf(pdf, at);
    // The final depth alone would miss a restore that comes before its save: Q followed by q ends
    // at 0, but the lowest depth is then -1.
    int depth = 0, lowest = 0;
    // The step is only 2, past one line end, because the line end that closes one operator also
    // opens the next. With a step of 5, the Q in "q", "Q" on adjoining lines would be skipped.
    for (size_t line = 0; (line = ops.find("\r\n", line)) != std::string::npos; line += 2) {
      if (ops.compare(line, 5, "\r\nq\r\n") == 0)
        ++depth;
      else if (ops.compare(line, 5, "\r\nQ\r\n") == 0)
        lowest = std::min(lowest, --depth);
    }
    EXPECT_EQ(depth, 0) << ops;
    EXPECT_EQ(lowest, 0) << ops;
    ++pages;
  }
  EXPECT_EQ(pages, 2);
  ExpectQpdfClean(file);
  // pdftoppm puts its pictures into files, so anything in the output is a message and fails the
  // test, even when the exit status is 0.
  CommandResult r =
      RunCommand("pdftoppm -r 24 " + Quote(file.string()) + " " + Quote((dir / "page").string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  EXPECT_EQ(r.Output, "");
  std::string text = PdfText(file);
  for (const char *expected : {"Inside", "Unnamed font", "Second"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  std::string fonts = PdfFonts(file);
  // The name of 200 characters must appear cut to 127, the longest a name token may be.
  EXPECT_NE(fonts.find(std::string(127, 'X')), std::string::npos) << fonts;
  // The blank after the name is the gap before the next column of the list, so the name has to end
  // there.
  EXPECT_NE(fonts.find("Unnamed "), std::string::npos) << fonts;
}

// The first and last columns, from Left on, where a row band of a picture
// holds a dark pixel; -1 and -1 when it holds none.
template <class Dark>
std::pair<int, int> InkColumns(int left, int right, int top, int bottom, Dark dark) {
  std::pair<int, int> ink{-1, -1};
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y)
      if (dark(x, y)) {
        // One dark pixel settles a column, so the inner loop stops at it. The first such column is
        // kept and the second value moves on with each later one: ink in columns 3, 4 and 7 gives
        // 3 and 7. The right and bottom limits are not included.
        if (ink.first < 0)
          ink.first = x;
        ink.second = x;
        break;
      }
  return ink;
}

// A reader draws every text as wide as the page measured it: the ink of each
// text in the rendered PDF spans the columns it spans on the painted page,
// moved by the difference of the two placements.
TEST(PdfPage, ReadersDrawTextsAsWideAsThePagePaintsThem) {
  const std::string text = "Quarterly total of invoices paid 1234567,89 WAVE";
  struct Case {
    const char *Font;
    int Size;
    TRLMetaTextAlignment Alignment;
  };
  // Two faces, three sizes and two alignments make 12 rows. At 40 pixels each from 20 down, the
  // last one ends at 20 + 440 + 30 = 490, well within the page.
  std::vector<Case> cases;
  for (const char *font : {"Helvetica", "DejaVu Sans"})
    for (int size : {7, 10, 12})
      for (auto alignment : {RLMetaFile::MetaTextAlignmentLeft, RLMetaFile::MetaTextAlignmentRight})
        cases.push_back({font, size, alignment});
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  const int left = 40, right = 740, rowHeight = 40;
  std::vector<TRLTextObject *> texts;
  for (size_t i = 0; i < cases.size(); ++i) {
    int top = 20 + rowHeight * static_cast<int>(i);
    TRLTextObject *t =
        AddText(page, left, top, right, top + 30, text, cases[i].Font, cases[i].Size);
    t->Alignment = cases[i].Alignment;
    // As a page measured at 96 pixels per inch stores it; the canvas fills no background.
    t->Font.PixelsPerInch = 96;
    t->Brush.Style = RLMetaFile::MetaBrushStyleClear;
    texts.push_back(t);
  }
  TTempFolder dir;
  fs::path file = dir / "widths.pdf";
  WriteDocument(file, {&page});
  ExpectQpdfClean(file);
  Raster pdf = RenderFirstPage(file);
  // At this size one raster pixel is one page pixel, so columns of the rendering and of the canvas
  // compare directly. With any other size the checks below would mean nothing, hence the
  // assertion.
  ASSERT_EQ(pdf.Width, 794);
  ASSERT_EQ(pdf.Height, 1123);
  TBitmap canvas(794, 1123);
  page.PaintTo(canvas.Canvas(), Rect(0, 0, 794, 1123));
  // A plain sum of the channels without weights. Both sides compare it with 3 * 128, so a pixel
  // counts as ink when its average channel is below 128.
  auto luminance = [](unsigned r, unsigned g, unsigned b) { return r + g + b; };

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    const TRLTextObject &t = *texts[i];
    int top = t.BoundsRect.Top, bottom = t.BoundsRect.Bottom;
    // The whole page width is scanned, not just the bounds, so ink that runs out of the bounds is
    // counted too.
    auto painted = InkColumns(0, 794, top, bottom, [&](int x, int y) {
      uint32_t p = canvas.ScanLine(y)[x];
      return luminance(p >> 16 & 255, p >> 8 & 255, p & 255) < 3 * 128;
    });
    auto drawn = InkColumns(0, 794, top, bottom, [&](int x, int y) {
      TRLPDFColor p = pdf.At(x, y);
      return luminance(p.Red, p.Green, p.Blue) < 3 * 128;
    });
    // Without ink the columns are -1, and two empty rows would pass as equal when the shift is
    // small; so both sides must have ink before they are compared.
    ASSERT_GE(painted.first, 0) << c.Font << " " << c.Size;
    ASSERT_GE(drawn.first, 0) << c.Font << " " << c.Size;
    // The canvas starts half a blank in and sets a right-aligned text off by
    // a blank; the PDF starts at the origin and keeps a "1" to the right.
    int blank = RLPDFFilter::MeasureText(" ", t.Font).Width;
    int width = RLPDFFilter::MeasureText(text, t.Font).Width;
    int one = RLPDFFilter::MeasureText("1", t.Font).Width;
    // With a blank of 4 and a "1" of 7 pixels, a right-aligned text starts at 2 + 740 - (width +
    // 4) = 738 - width on the canvas and at 733 - width in the PDF, a shift of -5. A left-aligned
    // one starts at 42 and 40, a shift of -2.
    int canvasX =
        blank / 2 +
        (c.Alignment == RLMetaFile::MetaTextAlignmentRight ? right - (width + blank) : left);
    int pdfX = c.Alignment == RLMetaFile::MetaTextAlignmentRight ? right - width - one : left;
    int shift = pdfX - canvasX;
    std::string where = std::string(c.Font) + " " + std::to_string(c.Size) + " pt " +
                        (c.Alignment == RLMetaFile::MetaTextAlignmentRight ? "right" : "left");
    // The first column checks the placement, the last one the width as well: a reader using other
    // character widths would drift further with each of the many characters. One pixel is left for
    // rounding and smoothing.
    EXPECT_NEAR(drawn.first, painted.first + shift, 1) << where;
    EXPECT_NEAR(drawn.second, painted.second + shift, 1) << where;
  }
}

TEST(PdfPage, EachPageIsFlippedAgainstItsOwnHeight) {
  TTempFolder dir;
  TRLGraphicSurface portrait, landscape;
  portrait.Width = 794, portrait.Height = 1123;
  landscape.Width = 1123, landscape.Height = 794;
  for (TRLGraphicSurface *p : {&portrait, &landscape}) {
    auto *fill = new TRLFillRectObject(p);
    fill->BoundsRect = {0, 0, 96, 96};
  }
  fs::path file = dir / "mixed.pdf";
  WriteDocument(file, {&portrait, &landscape});
  std::string pdf = ReadFile(file);
  EXPECT_NE(pdf.find("0 770.25 72 72 re"), std::string::npos);
  EXPECT_NE(pdf.find("0 523.5 72 72 re"), std::string::npos);
  // The landscape page must carry a MediaBox of its own, since it would otherwise inherit the
  // portrait one from the page tree.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 842.25 595.5 ]"), std::string::npos);
  EXPECT_NE(pdf.find("/Type/Pages\r\n/Count 2\r\n/MediaBox [ 0 0 595.5 842.25 ]"),
            std::string::npos);
  ExpectQpdfClean(file);
}

TEST(PdfPage, BitmapsAreWrittenAsTheirPixels) {
  TTempFolder dir;
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  // The bounds are 96 x 48 pixels, thus 72 x 36 points, with the lower edge at 842.25 - 108 =
  // 734.25. These are the numbers in the matrices expected below.
  AddImage(page, BitmapData(2, 1, {0xFF0000, 0x0000FF}), {96, 96, 192, 144});
  AddImage(page, "NIL", {0, 0, 10, 10});
  AddImage(page, "", {0, 0, 10, 10});
  AddImage(page, BitmapData(1, 2, {0x00FF00, 0x123456}), {0, 200, 10, 210});
  fs::path file = dir / "bitmap.pdf";
  WriteDocument(file, {&page}, ifBitmap);
  std::string pdf = ReadFile(file);
  size_t first = pdf.find("/Subtype/Image");
  // Six digits per pixel, left to right and top to bottom; ">" ends the data of a hexadecimal
  // stream.
  EXPECT_EQ(StreamOf(pdf, first), "FF00000000FF>\r\n");
  EXPECT_EQ(StreamOf(pdf, pdf.find("/Subtype/Image", first + 1)), "00FF00123456>\r\n");
  // Pictures that hold nothing are left out: two images, placed in page order.
  EXPECT_NE(pdf.find("/Image1 Do"), std::string::npos);
  EXPECT_NE(pdf.find("/Image2 Do"), std::string::npos);
  EXPECT_EQ(pdf.find("/Image3"), std::string::npos);
  // A PDF image fills the unit square, so the second matrix scales it to its size and the first
  // moves it into place. The save and restore around them keep both from acting on what follows.
  EXPECT_NE(pdf.find("q\r\n1 0 0 1 72 734.25 cm\r\n72 0 0 36 0 0 cm\r\n/Image1 Do\r\nQ\r\n"),
            std::string::npos);
  ExpectQpdfClean(file);
  // ifOriginal keeps page pictures (bitmaps and icons) as RGB.
  WriteDocument(dir / "original.pdf", {&page}, ifOriginal);
  EXPECT_NE(ReadFile(dir / "original.pdf").find("/ASCIIHexDecode"), std::string::npos);
}

TEST(PdfPage, IconsAreDrawnOverWhite) {
  // A 2 x 2 icon whose mask leaves its right column uncovered.
  TIcon icon;
  // True in the mask marks a pixel the icon leaves uncovered. The right column is black in the
  // colour data but must come out as FFFFFF, so the mask decides there and not the colour.
  icon.SetImage(2, 2, {0x102030, 0x000000, 0x405060, 0x000000}, {false, true, false, true});
  TMemoryStream s;
  icon.SaveToStream(s);
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  AddImage(page, "ICO" + s.AsString(), {0, 0, 20, 20});
  TTempFolder dir;
  fs::path file = dir / "icon.pdf";
  WriteDocument(file, {&page}, ifBitmap);
  std::string pdf = ReadFile(file);
  EXPECT_EQ(StreamOf(pdf, pdf.find("/Subtype/Image")), "102030FFFFFF405060FFFFFF>\r\n");
  ExpectQpdfClean(file);
}

TEST(PdfPage, JpegImagesRoundTripThroughLibjpeg) {
  // The colours meet at x = 8, the border between two 8 x 8 JPEG blocks.
  const int w = 16, h = 8;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels.push_back(x < w / 2 ? 0xE02020 : 0x2020E0);
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  AddImage(page, BitmapData(w, h, pixels), {0, 0, 160, 80});
  TTempFolder dir;
  fs::path file = dir / "jpeg.pdf";
  WriteDocument(file, {&page}, ifJPeg);
  std::string pdf = ReadFile(file);
  // The length stands in an object of its own, number 5 here, and is checked further down against
  // the data really found.
  size_t at = pdf.find("/Type/XObject/Subtype/Image\r\n/Width 16\r\n/Height 8\r\n"
                       "/ColorSpace/DeviceRGB\r\n/BitsPerComponent 8\r\n/Length 5 0 R\r\n"
                       "/Filter/DCTDecode\r\n>>\r\nstream\r\n");
  ASSERT_NE(at, std::string::npos) << pdf.substr(0, 400);
  std::string data = StreamOf(pdf, at);
  ASSERT_GT(data.size(), 4u);
  EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
  // The line end before "endstream" is part of the stated length, so the full size is compared
  // here, while the decoder below gets the data without these two bytes.
  EXPECT_NE(pdf.find("5 0 obj\r\n" + std::to_string(data.size()) + "\r\nendobj"),
            std::string::npos);
  TBitmap decoded;
  Jpeg::Decode(data.substr(0, data.size() - 2), decoded);
  ASSERT_EQ(decoded.Width(), w);
  ASSERT_EQ(decoded.Height(), h);
  // JPEG loses some precision, so each of the three channels may be off by up to 24. Comparing the
  // packed values as numbers would let a small change in red outweigh a large one in blue.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 24)
        return false;
    return true;
  };
  // Columns 1 and 14 lie well away from the change of colour at 8, where compression may blend the
  // two.
  EXPECT_TRUE(near(decoded.ScanLine(4)[1], 0xE02020)) << std::hex << decoded.ScanLine(4)[1];
  EXPECT_TRUE(near(decoded.ScanLine(4)[14], 0x2020E0)) << std::hex << decoded.ScanLine(4)[14];
  ExpectQpdfClean(file);
  CommandResult list = RunCommand("pdfimages -list " + Quote(file.string()));
  EXPECT_NE(list.Output.find("jpeg"), std::string::npos) << list.Output;
}

// A picture repeated from row to row is made ready once, yet every image
// object is the one its own data and the format give.
TEST(PdfPage, RepeatedPicturesAreEachWrittenFromTheirOwnData) {
  const std::string red = BitmapData(1, 1, {0xFF0000}), blue = BitmapData(1, 1, {0x0000FF});
  TRLGraphicSurface first, second;
  for (TRLGraphicSurface *p : {&first, &second})
    p->Width = 794, p->Height = 1123;
  // Red comes twice in a row and again after blue, so both a direct repeat and a return to an
  // earlier picture are covered.
  for (const std::string *data : {&red, &red, &blue, &red})
    AddImage(first, *data, {0, 0, 10, 10});
  AddImage(second, red, {0, 0, 10, 10});
  TTempFolder dir;
  fs::path file = dir / "repeated.pdf";
  {
    // The writer is driven by hand because the two pages need different formats, and WriteDocument
    // uses one for all its pages.
    TMemoryStream out;
    TRLPDFWriter w(out);
    w.BeginDocument(794, 1123, {}, Date);
    RLPDFFilter::DrawPage(w, first, ifBitmap);
    RLPDFFilter::DrawPage(w, second, ifJPeg);
    RLPDFFilter::WriteFonts(w);
    w.EndDocument();
    out.SaveToFile(file.string());
  }
  std::string pdf = ReadFile(file);
  std::vector<std::string> streams;
  for (size_t at = pdf.find("/Subtype/Image"); at != std::string::npos;
       at = pdf.find("/Subtype/Image", at + 1))
    streams.push_back(StreamOf(pdf, at));
  ASSERT_EQ(streams.size(), 5u);
  const std::vector<std::string> hex = {"FF0000>\r\n", "FF0000>\r\n", "0000FF>\r\n", "FF0000>\r\n"};
  EXPECT_EQ(std::vector<std::string>(streams.begin(), streams.begin() + 4), hex);
  // Red was written as hexadecimal on the first page. Its JPEG form here shows that the format
  // counts along with the data when a prepared picture is used again.
  EXPECT_EQ(streams[4].substr(0, 2), "\xFF\xD8"); // the second page's picture as JPEG
  ExpectQpdfClean(file);

  // A damaged picture after one that was made ready still fails.
  TRLGraphicSurface damaged;
  damaged.Width = 794, damaged.Height = 1123;
  AddImage(damaged, red, {0, 0, 10, 10});
  // The length 13 is given because the bytes contain zeros, at the first of which a plain C string
  // would end.
  AddImage(damaged, "BMP" + std::string("BM\x10\0\0\0garbage", 13), {0, 0, 10, 10});
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  RLPDFFilter::DrawPage(w, second, ifJPeg);
  EXPECT_THROW(RLPDFFilter::DrawPage(w, damaged, ifJPeg), EInvalidGraphic);
}

TEST(PdfPage, DamagedPictureFailsBeforeItsPageIsBegun) {
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  AddText(page, 0, 0, 100, 20, "before");
  AddImage(page, "BMP" + std::string("BM\x10\0\0\0garbage", 13), {0, 0, 10, 10});
  TMemoryStream out;
  TRLPDFWriter w(out);
  w.BeginDocument(794, 1123, {}, Date);
  // Taken after the document head is written, so the comparison below covers only what DrawPage
  // adds.
  int64_t before = w.ByteCount();
  EXPECT_THROW(RLPDFFilter::DrawPage(w, page, ifJPeg), EInvalidGraphic);
  // The text stands before the damaged picture on the page, yet not even that may be written.
  // Pictures therefore have to be decoded before the page is begun; decoding them as they are
  // reached would leave a half-written page.
  EXPECT_EQ(w.ByteCount(), before);
  EXPECT_TRUE(w.PageList().Empty());
  EXPECT_TRUE(w.Images().Empty());
}

// Bounds at the ends of the 32-bit range, as a damaged page may hold them,
// are written as the large numbers they are.
TEST(PdfPage, ExtremeBoundsAreWrittenWithoutOverflow) {
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  TRLGraphicSurface page;
  page.Width = 794, page.Height = 1123;
  auto *rect = new TRLRectangleObject(&page);
  // The width hi - lo is 4294967295, which does not fit into 32 bits. In points it is
  // 3221225471.25, and the lower edge is 842.25 - 1610612735.25 = -1610611893.
  rect->BoundsRect = {lo, lo, hi, hi};
  auto *ellipse = new TRLEllipseObject(&page);
  ellipse->BoundsRect = {lo, lo, hi, hi};
  TRLTextObject *text = AddText(page, lo, lo, hi, hi, "far");
  // Centring both ways makes the text's position depend on the far bounds on either side, so that
  // arithmetic meets the extremes too.
  text->Alignment = RLMetaFile::MetaTextAlignmentCenter;
  text->Layout = RLMetaFile::MetaTextLayoutCenter;
  AddImage(page, BitmapData(1, 1, {0xFFFFFF}), {lo, lo, hi, hi});
  TTempFolder dir;
  fs::path file = dir / "extreme.pdf";
  WriteDocument(file, {&page}, ifBitmap);
  std::string pdf = ReadFile(file);
  EXPECT_NE(pdf.find("-1610612736 -1610611893 3221225471.25 3221225471.25 re"), std::string::npos);
  ExpectQpdfClean(file);
}

} // namespace
