// The HTML writer: its stored settings, golden documents in both styles, each
// object kind to its element, entities, clip texts, font classes, navigation
// bars, pictures and their handler, and runs that fail and leave nothing.
#include <gtest/gtest.h>

#include <functional>

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Files.h"
#include "tests/writers/PdfTestTools.h"
#include "writers/RLHTMLFilter.h"

using namespace PdfTestTools;

namespace {

// Runs body with dir as the current folder and the temporary folder.
void InFolder(const fs::path &dir, const std::function<void()> &body) {
  // Both settings are global to the process, so they are put back whether body returns or throws,
  // and the exception is passed on. A fatal test check inside body merely returns from it and
  // takes the ordinary way out. Restoring also matters because callers delete dir afterwards.
  std::string oldDir = GetCurrentDir(), oldTemp = RLUtils::TempDir;
  SetCurrentDir(dir.string());
  RLUtils::TempDir = dir.string();
  try {
    body();
  } catch (...) {
    SetCurrentDir(oldDir);
    RLUtils::TempDir = oldTemp;
    throw;
  }
  SetCurrentDir(oldDir);
  RLUtils::TempDir = oldTemp;
}

// Sizes are in millimetres and agree with the fixed pixel size in NewPage. The storage is handed
// to owner and is not deleted by the tests.
TRLGraphicStorage *A4Storage(TComponent *owner) {
  auto *storage = new TRLGraphicStorage(owner);
  storage->SetPaperWidth(210);
  storage->SetPaperHeight(297);
  return storage;
}

// Puts the origin at the rectangle's top left corner and clears the flags and the background, so a
// test changes only what it is about. The page argument ties the object to the page; the pointer
// is returned for further changes before the page is filtered.
TRLTextObject *AddText(TRLGraphicSurface &page, TRLMetaRect r, const std::string &text) {
  auto *t = new TRLTextObject(&page);
  t->BoundsRect = r;
  t->Origin = {r.Left, r.Top};
  t->Text = text;
  t->TextFlags = 0;
  t->Brush.Style = RLMetaFile::MetaBrushStyleClear;
  t->Font.SetName("Arial");
  t->Font.Size = 10;
  // As the engine's fonts have it.
  t->Font.PixelsPerInch = 96;
  return t;
}

TRLGraphicSurface *NewPage() {
  auto *page = new TRLGraphicSurface();
  // 210 by 297 mm at 96 pixels per inch, rounded.
  page->Width = 794;
  page->Height = 1123;
  return page;
}

// Builds picture data as a picture object stores it, from a bitmap of one colour given as
// 0xRRGGBB. The result is a string of its own and does not depend on the local bitmap.
std::string BitmapData(int width, int height, uint32_t color) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.ScanLine(y)[x] = color;
  return RLMetaVCL::GraphicToImageData(&bitmap);
}

// The lines of the first page box between its opening line and its "</div>".
std::string BoxBody(const std::string &html) {
  size_t open = html.find("<div style=\"position:relative;width:");
  if (open == std::string::npos)
    return "(no page box)";
  size_t from = html.find("\r\n", open) + 2;
  // The search starts at the line end of the opening line, two bytes before from, so that an empty
  // box is recognised: its closing tag follows at once, to equals from - 2 and the result is "".
  // Otherwise to is the end of the last line, and the 2 added keeps that line end. A "</div>"
  // closing an object's own line does not match, as no line end stands before it.
  size_t to = html.find("\r\n</div>\r\n", from - 2);
  return html.substr(from, to + 2 - from);
}

// Writes one page holding what fill adds, in dsCSS2, and answers the document.
std::string OnePage(const std::function<void(TRLGraphicSurface &)> &fill,
                    TRLHTMLFilter *with = nullptr) {
  // The document is read inside the folder's lifetime and only the string leaves it. Pictures
  // written beside it are gone on return, so a test that needs those files has to run the filter
  // itself.
  TTempFolder dir;
  std::string html;
  InFolder(dir.Path(), [&] {
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = A4Storage(&owner);
    TRLGraphicSurface *page = NewPage();
    fill(*page);
    storage->Add(page);
    TRLHTMLFilter own(nullptr);
    // A writer passed in stays the caller's and keeps its state, such as its font classes and its
    // handler, from one call to the next. Its FileName is overwritten.
    TRLHTMLFilter &filter = with ? *with : own;
    filter.FileName = "T12.htm";
    filter.FilterPages(storage, 1, -1, "", 0);
    html = ReadFile(dir / "T12.htm");
  });
  return html;
}

void ExpectGolden(const fs::path &file, const std::string &goldenName) {
  fs::path golden = fs::path(VLX_SOURCE_DIR) / "tests/fixtures/html" / goldenName;
  // Compares byte for byte, line ends included. On a mismatch the output is kept in the build
  // folder, because the temporary folder it came from is about to be deleted. The failure is not
  // fatal, so the remaining files of a case are still compared.
  std::string actual = ReadFile(file);
  if (actual != ReadFile(golden)) {
    fs::path copy = fs::path(VLX_BINARY_DIR) / (goldenName + ".actual");
    TestTools::WriteFile(copy, actual);
    ADD_FAILURE() << "differs from " << golden << "; the output is in " << copy;
  }
}

TEST(HtmlFilter, SettingsAndTheirDefaults) {
  TRLHTMLFilter filter(nullptr);
  // The name matters for the display name: that is stored only while it differs from the
  // component's name. The default text differs from "HTMLWriter", so it is stored; set to the same
  // word, it is not.
  filter.SetName("HTMLWriter");
  EXPECT_EQ(filter.DefaultExt, ".htm");
  EXPECT_EQ(filter.DocumentStyle, dsCSS2);
  EXPECT_EQ(filter.GetDisplayName(), RLConsts::ActiveLocaleStrings.TextWebPage);
  EXPECT_TRUE(filter.DisplayNameStored());
  filter.SetDisplayName("HTMLWriter");
  EXPECT_FALSE(filter.DisplayNameStored());

  const TClassInfo &info = TRLHTMLFilter::StaticClass();
  for (const char *name : {"DocumentStyle", "FileName", "DisplayName", "OnSaveGraphic"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
  const TPropInfo *style = info.FindProperty("DocumentStyle");
  ASSERT_NE(style, nullptr);
  // No stored default: a definition always holds the style.
  EXPECT_TRUE(style->Default.IsEmpty());
  // Writes the style through the property's type information, the way a stored definition would be
  // read, and then looks at the field itself.
  style->SetOrd(filter, dsOldStyle);
  EXPECT_EQ(filter.DocumentStyle, dsOldStyle);
  EXPECT_EQ(style->EnumType->Name(0), "dsCSS2");
  // The lookup ignores the case of the extension, ".HTM" against ".htm". It answers this very
  // object although the test registers nothing: a live writer is enough to be found.
  EXPECT_EQ(RLFilters::SaveFilterByFileName("T12.HTM"), &filter);
}

// The Part's documents: no pages in both styles, three pages in both.
TEST(HtmlFilter, DocumentsMatchTheGoldenFiles) {
  struct Case {
    TRLHTMLDocumentStyle Style;
    int Pages;
    std::vector<std::string> Files; // written, and golden under style_pages_
  };
  // A run without pages still writes one document in either style. With three pages the CSS2 style
  // keeps them in one file, while the old style gives each page a file, the first one under the
  // plain name.
  const Case cases[] = {
      {dsCSS2, 0, {"T12.htm"}},
      {dsOldStyle, 0, {"T12.htm"}},
      {dsCSS2, 3, {"T12.htm"}},
      {dsOldStyle, 3, {"T12.htm", "T121.htm", "T122.htm"}},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    // The stem makes the golden name out of style and page count, so the third page in the old
    // style is compared with "oldstyle_3_T122.htm".
    std::string stem =
        std::string(c.Style == dsCSS2 ? "css2" : "oldstyle") + "_" + std::to_string(c.Pages) + "_";
    InFolder(dir.Path(), [&] {
      TComponent owner(nullptr);
      TRLGraphicStorage *storage = A4Storage(&owner);
      // The title holds characters that HTML reserves, so the golden files also settle how a title
      // is escaped.
      storage->SetTitle("Orders & <totals>");
      for (int i = 1; i <= c.Pages; ++i) {
        TRLGraphicSurface *page = NewPage();
        AddText(*page, {96, 96, 400, 112}, "Page " + std::to_string(i));
        storage->Add(page);
      }
      TRLHTMLFilter filter(nullptr);
      filter.DocumentStyle = c.Style;
      filter.FileName = "T12.htm";
      filter.FilterPages(storage, 1, -1, "", 0);
    });
    // The folder was the temporary folder during the run as well, so a work file left behind would
    // raise this count above the number of documents.
    size_t count = 0;
    for (auto &entry : fs::directory_iterator(dir.Path()))
      (void)entry, ++count;
    EXPECT_EQ(count, c.Files.size()) << stem << ": the work file is gone, nothing else is left";
    for (const std::string &file : c.Files)
      ExpectGolden(dir / file, stem + file);
  }
}

TEST(HtmlFilter, EveryObjectKindBecomesItsLine) {
  using namespace RLMetaFile;
  struct Case {
    const char *Name;
    std::function<void(TRLGraphicSurface &)> Fill;
    std::string Expected;
  };
  // Expected is the whole content of the page box, so a stray extra element fails a case just as a
  // missing one does. Sizes come from the rectangle as right less left and bottom less top.
  const Case cases[] = {
      {"pixel",
       [](TRLGraphicSurface &p) {
         auto *o = new TRLPixelObject(&p);
         o->BoundsRect = {10, 20, 11, 21};
         o->Color = {1, 2, 3};
       },
       "<hr style=\"position:absolute;left:10px;top:20px;width:1px;height:1px;;color:#010203;\">"
       "\r\n"},
      {"line",
       [](TRLGraphicSurface &p) {
         auto *o = new TRLLineObject(&p);
         // The box is 105 - 5 = 100 wide and 8 - 6 = 2 high, and its colour is the pen's.
         o->BoundsRect = {5, 6, 105, 8};
         o->Pen.Color = {255, 0, 0};
       },
       "<hr style=\"position:absolute;left:5px;top:6px;width:100px;height:2px;;color:#FF0000;\">"
       "\r\n"},
      {"rectangle",
       [](TRLGraphicSurface &p) {
         auto *o = new TRLRectangleObject(&p);
         o->BoundsRect = {0, 0, 50, 40};
         // The pen and brush differ on purpose: a rectangle takes its colour from the brush, and
         // the pen's 010101 must not appear.
         o->Pen.Color = {1, 1, 1};
         o->Brush.Color = {0, 255, 0};
       },
       "<hr style=\"position:absolute;left:0px;top:0px;width:50px;height:40px;;color:#00FF00;\">"
       "\r\n"},
      {"solid fill",
       [](TRLGraphicSurface &p) {
         // A fill becomes a div with a background, unlike the rectangle object, which becomes a
         // rule with a colour.
         auto *o = new TRLFillRectObject(&p);
         o->BoundsRect = {7, 8, 9, 10};
         o->Brush.Color = {0, 0, 255};
       },
       "<div style=\"position:absolute;left:7px;top:8px;width:2px;height:2px;;background-color:"
       "#0000FF\"></div>\r\n"},
      {"clear fill, ellipse, polygon, polyline",
       [](TRLGraphicSurface &p) {
         // These kinds have no element in the document and leave the box empty. A fill with a
         // clear brush belongs to them, whereas the solid fill above does not.
         auto *o = new TRLFillRectObject(&p);
         o->BoundsRect = {7, 8, 9, 10};
         o->Brush.Style = MetaBrushStyleClear;
         (new TRLEllipseObject(&p))->BoundsRect = {0, 0, 30, 30};
         (new TRLPolygonObject(&p))->Points = {{0, 0}, {5, 5}, {0, 5}};
         (new TRLPolylineObject(&p))->Points = {{0, 0}, {5, 5}};
       },
       ""},
      {"text of every style, clear brush",
       [](TRLGraphicSurface &p) {
         // The four styles nest in a fixed order, bold outermost and strike-out innermost, and
         // close in reverse. As the brush is clear, no background element comes before the text.
         AddText(p, {96, 96, 400, 112}, "A&B")->Font.Style =
             MetaFontStyleBold | MetaFontStyleItalic | MetaFontStyleUnderline |
             MetaFontStyleStrikeOut;
       },
       "<div style=\"position:absolute;left:96px;top:96px;\"><font class=\"f0\"><b><i><u>"
       "<strike>A&amp;B</strike></u></i></b></font></div>\r\n"},
      // The line feed inside ends a line of the work file, which is read back as one.
      {"text holding a line feed",
       [](TRLGraphicSurface &p) {
         AddText(p, {96, 96, 400, 112}, "two\nlines");
       },
       "<div style=\"position:absolute;left:96px;top:96px;\"><font class=\"f0\">two\r\nlines"
       "</font></div>\r\n"},
      {"text holding a line break and a line feed of its own",
       [](TRLGraphicSurface &p) {
         // A lone line feed becomes a full line break, also at the very start, and a break that is
         // already complete is not doubled. The carriage return at the end has no line feed after
         // it and stays as it is.
         AddText(p, {96, 96, 400, 112}, "\none\r\ntwo\r\n\nthree\r");
       },
       "<div style=\"position:absolute;left:96px;top:96px;\"><font class=\"f0\">\r\none\r\ntwo"
       "\r\n\r\nthree\r</font></div>\r\n"},
      {"italic text on a white brush",
       [](TRLGraphicSurface &p) {
         // A solid brush adds an empty background box with the size of the rectangle, here 50 by
         // 16, written before the text so that it lies beneath it. Both boxes share one line of
         // the document.
         TRLTextObject *t = AddText(p, {10, 20, 60, 36}, "x");
         t->Font.Style = MetaFontStyleItalic;
         t->Brush.Style = MetaBrushStyleSolid;
         t->Brush.Color = {255, 255, 255};
       },
       "<div style=\"position:absolute;left:10px;top:20px;width:50px;height:16px;;background-"
       "color:#FFFFFF;\"></div><div style=\"position:absolute;left:10px;top:20px;\"><font "
       "class=\"f0\"><i>x</i></font></div>\r\n"},
      {"bitmap picture",
       [](TRLGraphicSurface &p) {
         auto *o = new TRLImageObject(&p);
         o->BoundsRect = {100, 200, 150, 240};
         // The bitmap is 5 by 4 pixels but the element is 50 by 40: the size shown comes from the
         // object's rectangle. The file name is the document's name with a running number.
         o->Data = BitmapData(5, 4, 0x336699);
       },
       "<div style=\"position:absolute;left:100px;top:200px;width:50px;height:40px;\"><img "
       "src=\"T12-img1.bmp\" width=50 height=40></div>\r\n"},
      {"picture data without a picture",
       [](TRLGraphicSurface &p) {
         auto *o = new TRLImageObject(&p);
         o->BoundsRect = {100, 200, 150, 240};
         // "NIL" is the data of a picture object that holds no picture; it leaves neither an
         // element nor an empty box.
         o->Data = "NIL";
       },
       ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(BoxBody(OnePage(c.Fill)), c.Expected) << c.Name;
}

TEST(HtmlFilter, EntitiesReplaceMarkupAndLatinLetters) {
  // Markup characters and the bytes from 160 on turn into entities. Quotes stay, and so do the
  // bytes 80 and 9F, which lie below 160 and are passed on unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"<&\xE9", "&lt;&amp;&eacute;"},
      {"\"'", "\"'"},
      {"a > b", "a &gt; b"},
      {"\xA0", "&nbsp;"},
      {"\xA1\xA9\xC6\xD7\xDF\xF0\xF7", "&iexcl;&copy;&AElig;&times;&szlig;&eth;&divide;"},
      {"\xFF", "&yuml;"},
      {"\x80\x9F", "\x80\x9F"},
      {"", ""},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(RLHTMLFilter::Escape(text), expected) << text;
  // Every character from 160 on has an entity of its own.
  std::string all;
  // The counter is an int because it has to reach 256 to end the loop, which an eight-bit type
  // never would.
  for (int c = 160; c <= 255; ++c)
    all += static_cast<char>(c);
  std::string escaped = RLHTMLFilter::Escape(all);
  // 160 to 255 are 96 characters. As many ampersands as semicolons, 96 of each, fits one complete
  // entity per character, with none missing and no entity escaped a second time.
  EXPECT_EQ(std::count(escaped.begin(), escaped.end(), '&'), 96);
  EXPECT_EQ(std::count(escaped.begin(), escaped.end(), ';'), 96);
}

TEST(HtmlFilter, ClipTextsMeasureFromTheElementsCorner) {
  const TRLMetaRect clip{100, 100, 200, 200};
  struct Case {
    const char *Name;
    TRLMetaRect Rect;
    int X, Y;
    const char *Expected;
  };
  // The four lengths are top, right, bottom and left of the visible part, measured from the
  // element's corner X, Y. For the cut on the left the visible part is (100, 110)-(150, 150); seen
  // from (80, 110) that gives 0, 70, 40 and 20. A rectangle wholly inside needs no clip and gives
  // an empty text. Where nothing is visible all four are zero, and merely touching an edge counts
  // as that.
  const Case cases[] = {
      {"inside", {110, 110, 150, 150}, 110, 110, ""},
      {"the clip itself", {100, 100, 200, 200}, 100, 100, ""},
      {"cut on the left", {80, 110, 150, 150}, 80, 110, "clip:rect(0px 70px 40px 20px)"},
      {"cut on the top", {110, 90, 150, 150}, 110, 90, "clip:rect(10px 40px 60px 0px)"},
      {"cut on the right", {150, 110, 250, 150}, 150, 110, "clip:rect(0px 50px 40px 0px)"},
      {"cut at the bottom", {110, 150, 150, 250}, 110, 150, "clip:rect(0px 40px 50px 0px)"},
      {"box moved right of its rectangle",
       {80, 110, 150, 150},
       120,
       110,
       "clip:rect(0px 30px 40px -20px)"},
      {"outside", {300, 300, 320, 320}, 300, 300, "clip:rect(0px 0px 0px 0px)"},
      {"touching only", {200, 110, 220, 150}, 200, 110, "clip:rect(0px 0px 0px 0px)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RLHTMLFilter::ClipText(c.Rect, clip, c.X, c.Y), c.Expected) << c.Name;
}

// Texts under a clip rectangle, by alignment and AutoSize.
TEST(HtmlFilter, TextBoxesAreAlignedAndClipped) {
  using namespace RLMetaFile;
  TRLGraphicSurface measure;
  measure.Font.SetName("Arial");
  measure.Font.SetSize(10);
  // Measured with the same face and size that AddText gives its texts, so the expected positions
  // follow the writer's own metrics instead of fixed numbers that would hold for one font file
  // alone.
  const int tw = measure.TextWidth("Total");
  ASSERT_GT(tw, 10);
  struct Case {
    const char *Name;
    TRLMetaTextAlignment Alignment;
    TRLMetaTextFlags Flags;
    std::string Expected;
  };
  // The text's rectangle (50, 110)-(250, 126) under the clip (100, 100)-(200, 200).
  const int rightX = 250 - tw, centreX = (50 + 250 - tw) / 2;
  auto box = [](int x, const std::string &clip) {
    return "<div style=\"position:absolute;left:" + std::to_string(x) + "px;top:110px;" + clip +
           "\"><font class=\"f0\">Total</font></div>\r\n";
  };
  // The visible part of the rectangle runs from 100 to 200 across and is 16 high, and the clip
  // counts from the box's own left edge. For a box at 60 this gives 0, 140, 16 and 40; for one
  // that starts right of 100 the last number turns negative.
  auto rect = [](int x) {
    return "clip:rect(0px " + std::to_string(200 - x) + "px 16px " + std::to_string(100 - x) +
           "px)";
  };
  // Left and justified texts start at the origin's 60, not at the rectangle's 50. AutoSize sets
  // both the alignment and the rectangle aside: right alignment has no effect, and the clip
  // reaches down to its own bottom edge, 200 - 110 = 90, instead of stopping at 16.
  const Case cases[] = {
      {"left", MetaTextAlignmentLeft, 0, box(60, rect(60))},
      {"right", MetaTextAlignmentRight, 0, box(rightX, rect(rightX))},
      {"centre", MetaTextAlignmentCenter, 0, box(centreX, rect(centreX))},
      {"justified", MetaTextAlignmentJustify, 0, box(60, rect(60))},
      // AutoSize: from the origin to the clip's right and bottom edges.
      {"autosize right", MetaTextAlignmentRight, MetaTextFlagAutoSize,
       box(60, "clip:rect(0px 140px 90px 40px)")},
  };
  for (const Case &c : cases) {
    std::string body = BoxBody(OnePage([&](TRLGraphicSurface &p) {
      (new TRLSetClipRectObject(&p))->BoundsRect = {100, 100, 200, 200};
      TRLTextObject *t = AddText(p, {50, 110, 250, 126}, "Total");
      // Moves the origin away from the rectangle's left edge; with both at 50 the cases could not
      // tell which of the two a box is placed by.
      t->Origin = {60, 110};
      t->Alignment = c.Alignment;
      t->TextFlags = c.Flags;
    }));
    EXPECT_EQ(body, c.Expected) << c.Name;
  }
  // A reset returns to the whole page, so nothing is clipped after it.
  std::string body = BoxBody(OnePage([](TRLGraphicSurface &p) {
    (new TRLSetClipRectObject(&p))->BoundsRect = {100, 100, 200, 200};
    // The reset must come before the text, as a clip object acts on what is added after it.
    new TRLResetClipRectObject(&p);
    AddText(p, {50, 110, 250, 126}, "Total");
  }));
  // The box is at 50 this time because AddText leaves the origin at the rectangle's corner, and
  // its style holds no clip at all.
  EXPECT_EQ(body, box(50, ""));
}

TEST(HtmlFilter, FontClassesAreSharedAndOutliveADocument) {
  TRLHTMLFilter filter(nullptr);
  // The parameters are what tells classes apart: face, colour and size. All the texts may share
  // one rectangle, since only their classes are looked at.
  auto add = [](TRLGraphicSurface &p, const char *face, TRLMetaColor color, int size = 10) {
    TRLTextObject *t = AddText(p, {0, 0, 50, 16}, "t");
    t->Font.SetName(face);
    t->Font.Color = color;
    t->Font.Size = size;
  };
  std::string first = OnePage(
      [&](TRLGraphicSurface &p) {
        add(p, "Arial", {0, 0, 0});
        add(p, "Arial", {0, 0, 0});
        add(p, "Arial", {255, 0, 0});
        // The same face in capitals. It has to fall into class f0, so faces are compared without
        // regard to case and the first spelling is the one listed.
        add(p, "ARIAL", {0, 0, 0});
        add(p, "Arial", {0, 0, 0}, 12);
      },
      &filter);
  std::string body = BoxBody(first);
  // The classes in the order of the five texts; a new number appears only for a new combination.
  // Each round cuts the body just past the match, so the next find reaches the following text. Two
  // characters are compared, which is enough while the numbers have one digit.
  for (const char *cls : {"f0", "f0", "f1", "f0", "f2"}) {
    size_t at = body.find("class=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(body.substr(at + 7, 2), cls);
    body.erase(0, at + 7);
  }
  EXPECT_NE(first.find("font.f0 {font-family:\"Arial\"; font-size:10pt; color:#000000}\r\n"
                       "font.f1 {font-family:\"Arial\"; font-size:10pt; color:#FF0000}\r\n"
                       "font.f2 {font-family:\"Arial\"; font-size:12pt; color:#000000}\r\n"
                       "</style>"),
            std::string::npos)
      << first;
  // The next document of the same writer goes on counting and lists the earlier classes.
  std::string second = OnePage(
      [&](TRLGraphicSurface &p) {
        add(p, "Courier New", {0, 0, 0});
      },
      &filter);
  // One new face gives f3, not f0, because the writer still holds the three classes of the first
  // document.
  EXPECT_NE(BoxBody(second).find("class=\"f3\""), std::string::npos);
  EXPECT_NE(second.find("font.f0 {"), std::string::npos);
  EXPECT_NE(second.find("font.f3 {font-family:\"Courier New\"; font-size:10pt"), std::string::npos);
  EXPECT_EQ(filter.FontClassCount(), 4);
}

// The bar of each page summarised: a link as "text@file", the current page as its number.
std::string BarSummary(const std::string &bar) {
  std::string out;
  size_t pos = 0, end;
  // Goes through the bar by complete lines; anything after the last line end is ignored. A line
  // that starts with other markup than a link is skipped, and a plain one is taken as the current
  // page's number.
  while ((end = bar.find("\r\n", pos)) != std::string::npos) {
    std::string line = bar.substr(pos, end - pos);
    pos = end + 2;
    if (line.rfind("<a href=\"", 0) == 0) {
      size_t q = line.find('"', 9);
      out += " " + line.substr(q + 2, line.size() - q - 6) + "@" + line.substr(9, q - 9);
    } else if (!line.empty() && line[0] != '<')
      out += " " + line;
  }
  // Each entry was added with a blank before it, and the first blank is dropped here. An empty
  // result is returned as it is, since substr(1) would throw on it.
  return out.empty() ? out : out.substr(1);
}

TEST(HtmlFilter, NavigationBarsListTheirWindowOfPages) {
  TRLHTMLFilter filter(nullptr);
  filter.FileName = "T12.htm";
  // Builds the expected numbers from one page to another, both included. Page n links the file
  // numbered n - 1 and page 1 the plain name. A current of 0 matches no page, so all of them
  // become links.
  auto numbers = [](int from, int to, int current) {
    std::string s;
    for (int n = from; n <= to; ++n)
      s += " " + (n == current
                      ? std::to_string(n)
                      : std::to_string(n) + "@T12" + (n > 1 ? std::to_string(n - 1) : "") + ".htm");
    return s.substr(1);
  };
  struct Case {
    int Page, Count;
    std::string Expected;
  };
  // Page counts from zero, while the bar shows numbers from one. The first page has no links back
  // and the last none forward, and a single page has its number only. In a long document the bar
  // lists twenty pages: page 5 of 30 shows 1 to 20, with itself as plain text.
  const Case cases[] = {
      {0, 1, "1"},
      {0, 3, "1 2@T121.htm 3@T122.htm &gt;@T121.htm &gt;|@T122.htm"},
      {1, 3, "|&lt;@T12.htm &lt;@T12.htm 1@T12.htm 2 3@T122.htm &gt;@T122.htm &gt;|@T122.htm"},
      {2, 3, "|&lt;@T12.htm &lt;@T121.htm 1@T12.htm 2@T121.htm 3"},
      // Page 25 of 30 lists 5 to 24, itself not among them.
      {24, 30,
       "|&lt;@T12.htm &lt;@T1223.htm " + numbers(5, 24, 0) + " &gt;@T1225.htm &gt;|@T1229.htm"},
      {4, 30,
       "|&lt;@T12.htm &lt;@T123.htm " + numbers(1, 20, 5) + " &gt;@T125.htm &gt;|@T1229.htm"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(BarSummary(filter.NavigationBar(c.Page, c.Count)), c.Expected)
        << c.Page << " of " << c.Count;
  // Links carry the directory of the file name.
  filter.FileName = "/out/T7.htm";
  EXPECT_EQ(BarSummary(filter.NavigationBar(0, 2)),
            "1 2@/out/T71.htm &gt;@/out/T71.htm &gt;|@/out/T71.htm");
}

TEST(HtmlFilter, PicturesAreSavedBesideTheDocumentOrByTheHandler) {
  TBitmap bitmap(3, 2);
  TIcon icon;
  // The icon is 2 pixels wide and the bitmap 3, so the files read back below can be told apart by
  // width as well as by kind.
  icon.SetImage(2, 2, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}, {false, false, false, false});
  const std::string iconData = RLMetaVCL::GraphicToImageData(&icon);
  // Adds a bitmap first and an icon second; the expected numbers and extensions depend on this
  // order. It captures by reference, so it may be used only while the bitmap and the icon data are
  // alive.
  auto twoPictures = [&](TRLGraphicSurface &p) {
    auto *a = new TRLImageObject(&p);
    a->BoundsRect = {0, 0, 30, 20};
    a->Data = RLMetaVCL::GraphicToImageData(&bitmap);
    auto *b = new TRLImageObject(&p);
    b->BoundsRect = {40, 0, 60, 20};
    b->Data = iconData;
  };
  // Without a handler the pictures are files named after the document.
  TTempFolder dir;
  InFolder(dir.Path(), [&] {
    TComponent owner(nullptr);
    TRLGraphicStorage *storage = A4Storage(&owner);
    TRLGraphicSurface *page = NewPage();
    twoPictures(*page);
    storage->Add(page);
    TRLHTMLFilter filter(nullptr);
    filter.FileName = "T12.htm";
    filter.FilterPages(storage, 1, -1, "", 0);
  });
  // Loading the files back shows that they hold real pictures in their own size. The numbering
  // runs on across kinds, so the icon is number 2 although it is the only one of its sort.
  TBitmap bmp;
  bmp.LoadFromFile((dir / "T12-img1.bmp").string());
  EXPECT_EQ(bmp.Width(), 3);
  TIcon ico;
  ico.LoadFromFile((dir / "T12-img2.ico").string());
  EXPECT_EQ(ico.Width(), 2);
  std::string html = ReadFile(dir / "T12.htm");
  EXPECT_NE(html.find("<img src=\"T12-img2.ico\" width=20 height=20>"), std::string::npos);

  struct Case {
    const char *Name;
    bool Saved;
    std::string Rename;
    std::string Expected; // the src of the first picture, empty for no element
  };
  // The handler decides by its flag whether the picture gets an element. A new name may hold a
  // path, but the document refers to the last part only, so "/srv/pictures/first.png" becomes
  // "first.png".
  const Case cases[] = {
      {"saved", true, "", "T12-img1.bmp"},
      {"not saved", false, "", ""},
      {"renamed", true, "/srv/pictures/first.png", "first.png"},
  };
  for (const Case &c : cases) {
    TRLHTMLFilter filter(nullptr);
    std::vector<std::string> names;
    std::vector<bool> saved;
    filter.OnSaveGraphic.Set("SaveGraphic",
                             [&](TObject *sender, TGraphic *graphic, std::string &name, bool &ok) {
                               // The handler receives the proposed name and a flag by reference
                               // and may change both. It records them before changing them, so the
                               // lists show what the writer offered. Nothing is saved here, and
                               // the element still appears when the flag stays true.
                               EXPECT_EQ(sender, &filter);
                               EXPECT_NE(graphic, nullptr);
                               names.push_back(name);
                               saved.push_back(ok);
                               if (!c.Rename.empty())
                                 name = c.Rename;
                               ok = c.Saved;
                             });
    std::string body = BoxBody(OnePage(twoPictures, &filter));
    // The handler is asked about both pictures even when it refuses the first, and the flag is
    // true again for the second, so an earlier answer does not carry over.
    EXPECT_EQ(names, (std::vector<std::string>{"T12-img1.bmp", "T12-img2.ico"})) << c.Name;
    EXPECT_EQ(saved, (std::vector<bool>{true, true})) << c.Name;
    if (c.Expected.empty())
      EXPECT_EQ(body, "") << c.Name;
    else
      EXPECT_NE(body.find("<img src=\"" + c.Expected + "\" width=30 height=20>"), std::string::npos)
          << c.Name << body;
  }
}

TEST(HtmlFilter, FailingRunsPassTheErrorOnAndLeaveNothing) {
  struct Case {
    const char *Name;
    TRLHTMLDocumentStyle Style;
    int BadPage;       // the page whose picture is damaged, 0 for none
    const char *File;  // the document's name in the test's folder
    const char *Block; // a folder made where a page file would go
    bool Pictures;
  };
  // Each case fails at a different stage: at a folder that is missing, at a picture on the third
  // of four pages, and at the third page's file, whose name a folder already holds. In the last
  // two, earlier pages and their pictures have been dealt with by then, so there may be something
  // to clean up.
  const Case cases[] = {
      {"folder that does not exist", dsCSS2, 0, "missing/T12.htm", nullptr, false},
      {"picture in a folder that does not exist", dsCSS2, 0, "missing/T12.htm", nullptr, true},
      {"page that raises while drawing", dsCSS2, 3, "T12.htm", nullptr, true},
      {"page file that cannot be created", dsOldStyle, 0, "T12.htm", "T122.htm", true},
  };
  for (const Case &c : cases) {
    TTempFolder dir;
    InFolder(dir.Path(), [&] {
      if (c.Block)
        fs::create_directory(dir / c.Block);
      TComponent owner(nullptr);
      TRLGraphicStorage *storage = A4Storage(&owner);
      for (int i = 1; i <= 4; ++i) {
        TRLGraphicSurface *page = NewPage();
        AddText(*page, {96, 96, 400, 112}, "page " + std::to_string(i));
        if (c.Pictures) {
          auto *image = new TRLImageObject(page);
          image->BoundsRect = {0, 0, 50, 50};
          // The data has the bitmap tag and a bitmap file's first two letters, but no valid bitmap
          // after them, so it fails only when the picture is read. The length of 13 is given
          // because the text holds zero bytes, at which a plain literal would end.
          image->Data = i == c.BadPage ? "BMP" + std::string("BM\x40\0\0\0damaged", 13)
                                       : BitmapData(2, 2, 0xFF00FF);
        }
        storage->Add(page);
      }
      TRLHTMLFilter filter(nullptr);
      filter.DocumentStyle = c.Style;
      filter.FileName = c.File;
      // The list of temporary files is shared by the whole process, so the check is that the run
      // leaves its length unchanged, not that it is empty.
      size_t before = RLUtils::TempFiles().size();
      // The exception is caught inside the body, so InFolder leaves by its ordinary path and the
      // folder can be examined afterwards.
      EXPECT_THROW(filter.FilterPages(storage, 1, -1, "", 0), Exception) << c.Name;
      EXPECT_EQ(RLUtils::TempFiles().size(), before) << c.Name;
    });
    // Collects the names of whatever is left, so that a failure says which file it was. The
    // blocking folder is the only entry allowed, as the test made it; documents, pictures and work
    // files all count.
    std::vector<std::string> left;
    for (auto &entry : fs::directory_iterator(dir.Path()))
      if (!c.Block || entry.path().filename() != c.Block)
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << c.Name;
  }
}

} // namespace
