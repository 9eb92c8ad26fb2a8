// The engine utilities: temporary files and log on disk, hexadecimal bitmaps,
// tokens and filters, justification steps, component names, geometry and
// bitmap rotation.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "pagemodel/RLUtils.h"
#include "platform/core/Classes.h"
#include "platform/system/Streams.h"
#include "tests/TestTools.h"

using namespace RLUtils;

namespace {

// NewComponentName builds on the class name, so the tests need a component class whose name is
// known. The names expected below are this one without its leading T.
class TRLLabel : public TComponent {
  VLX_CLASS(TRLLabel, TComponent)
public:
  using TComponent::TComponent;
};

} // namespace

// The class record is built on the first call and shared by later ones, as a static local.
const TClassInfo &TRLLabel::StaticClass() {
  static const TClassInfo info = TClassBuilder<TRLLabel>("TRLLabel").Build();
  return info;
}

namespace {

using TestTools::TTempFolder;

TEST(RLUtils, TemporaryFilesAreCreatedExclusivelyAndCleared) {
  TTempFolder dir;
  std::string saved = TempDir;
  // The folder is a global setting, so it is swapped only while the two names are made and then
  // put back for the other tests.
  TempDir = dir.Path().string();
  std::string a = GetTempFileName(), b = GetTempFileName();
  TempDir = saved;
  EXPECT_NE(a, b);
  for (const std::string &name : {a, b}) {
    std::string base = std::filesystem::path(name).filename().string();
    EXPECT_EQ(base.substr(0, 3), "~fr");
    EXPECT_EQ(base.substr(base.size() - 4), ".tmp");
    EXPECT_EQ(std::filesystem::path(name).parent_path(), dir.Path());
    // The file must already exist, empty and open to its owner alone. A call that only returned a
    // free name would fail here.
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  RegisterTempFile(a);
  RegisterTempFile(b);
  // A name registered twice is listed twice, so clearing meets a file it has just deleted and must
  // carry on. Unregistering a name that is not in the list does nothing.
  RegisterTempFile(a);
  UnregisterTempFile(b);
  UnregisterTempFile("not listed");
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{a, a}));
  ClearTempFiles();
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b)); // unregistered, so kept
  EXPECT_TRUE(TempFiles().empty());
}

TEST(RLUtils, LogAppendsLinesAndClears) {
  TTempFolder dir;
  std::string saved = LogFileName;
  LogFileName = (dir.Path() / "rlib.log").string();
  Log("first");
  Log("second");
  std::string text = TestTools::ReadFile(LogFileName);
  EXPECT_NE(text.find(": first\r\n"), std::string::npos);
  // The distance from the last match to the end equals the length of the match, so the second line
  // closes the file and was appended after the first.
  EXPECT_EQ(text.size() - text.rfind(": second\r\n"), std::string(": second\r\n").size());
  LogClear();
  EXPECT_FALSE(std::filesystem::exists(LogFileName));
  // The log file is created on demand, but its folder is not: a missing folder raises an error.
  LogFileName = (dir.Path() / "missing" / "rlib.log").string();
  EXPECT_THROW(Log("x"), EInOutError);
  LogFileName = saved;
}

TEST(RLUtils, HexadecimalAndBitmaps) {
  EXPECT_EQ(ByteToHex(255), "FF");
  EXPECT_EQ(ByteToHex(10), "0A");
  EXPECT_EQ(HexToByte("ff"), 255);
  EXPECT_EQ(HexToByte("7f"), 127);
  EXPECT_EQ(HexToByte("G0"), 240); // unknown digit -1: (-16 + 0) mod 256
  EXPECT_EQ(HexToByte("aB"), 0xAB);
  EXPECT_EQ(HexToByte("\xe1"
                      "0"),
            240); // an accented letter is no digit either

  TBitmap source(2, 2);
  // One marked pixel in the last row and column shows up swapped rows or colour bytes after the
  // round trip.
  source.ScanLine(1)[1] = 0x123456;
  TMemoryStream file;
  source.SaveToStream(file);
  std::string hex;
  uint32_t length = uint32_t(file.Size());
  // The text starts with the length of the bitmap file as four bytes, lowest first, and the file's
  // bytes follow. A length of 300, hexadecimal 12C, would be written 2C010000.
  for (int i = 0; i < 4; ++i)
    hex += ByteToHex(uint8_t(length >> (8 * i)));
  for (uint8_t b : file.Bytes())
    hex += ByteToHex(b);
  auto bitmap = HexToBitmap(hex + "7"); // an odd last digit is ignored
  // The result must be a bitmap of its own, not the shared scratch one.
  ASSERT_NE(bitmap.get(), &ScratchBitmap());
  EXPECT_EQ(bitmap->Width(), 2);
  EXPECT_EQ(bitmap->ScanLine(1)[1], 0x123456u);
  // The length announces 16 bytes but only two follow, so the read fails instead of giving a
  // partial bitmap.
  EXPECT_THROW(HexToBitmap("10000000424D"), Exception);
  EXPECT_EQ(NewBitmap(3, 4)->Height(), 4);
  EXPECT_EQ(ScratchBitmap().Width(), 1);
}

TEST(RLUtils, TokensExtensionsAndFilters) {
  // Tokens count from 1, and two separators in a row enclose an empty token. An index past the end
  // also gives an empty string, so the caller cannot tell the two cases apart.
  EXPECT_EQ(Token("a||b", 2, '|'), "");
  EXPECT_EQ(Token("a||b", 3, '|'), "b");
  EXPECT_EQ(Token("a|", 2, '|'), "");
  EXPECT_EQ(Token("a|b", 5, '|'), "");
  EXPECT_EQ(Token("HP|LPT1:", 1, '|'), "HP");
  EXPECT_EQ(SetToken("name|?", 2, "LPT1:"), "name|LPT1:");
  // Setting a token beyond the end adds the missing separators: "a" has one token, so the second
  // is created empty to reach the third.
  EXPECT_EQ(SetToken("a", 3, "x"), "a||x");
  EXPECT_EQ(FormatFileExt(""), "");
  EXPECT_EQ(FormatFileExt("pdf"), ".pdf");
  EXPECT_EQ(FormatFileExt(".pdf"), ".pdf");
  std::string filter = AddFileFilter("", "PDF Document", "pdf");
  EXPECT_EQ(filter, "PDF Document (*.pdf)|*.pdf");
  // The extension may come with or without its dot.
  filter = AddFileFilter(filter, "Web page", ".htm");
  EXPECT_EQ(GetFileFilterExt(filter, 0), ".pdf");
  EXPECT_EQ(GetFileFilterExt(filter, 1), ".pdf");
  EXPECT_EQ(GetFileFilterExt(filter, 2), ".pdf");
  EXPECT_EQ(GetFileFilterExt(filter, 3), ".htm");
  EXPECT_TRUE(IsInCharSet(' ', Blanks));
  EXPECT_FALSE(IsInCharSet('x', Blanks));
  TMemoryStream out;
  StreamWrite(out, "");
  StreamWriteLn(out, "ab");
  EXPECT_EQ(out.AsString(), "ab\r\n");
}

TEST(RLUtils, JustificationWidensGapsFromTheRight) {
  std::string text = "a b  c";
  // Positions count from 1 and the search runs leftwards, so it starts at the last letter. The
  // first call widens the gap before "c" and leaves the position on "b" at 3, the second widens
  // the gap before "b". With no gap left of that, the third call starts again from the right.
  int pos = 6;
  ASSERT_TRUE(IterateJustification(text, pos));
  EXPECT_EQ(text, "a b   c");
  EXPECT_EQ(pos, 3);
  ASSERT_TRUE(IterateJustification(text, pos));
  EXPECT_EQ(text, "a  b   c");
  ASSERT_TRUE(IterateJustification(text, pos));
  EXPECT_EQ(text, "a  b    c");
  // A single word, a word with blanks only around it and an empty text have no gap between words.
  // The false result matters to callers that loop until a line is full, since without it they
  // would never stop.
  for (std::string none : {"abc", "  abc  ", ""}) {
    std::string before = none;
    int p = int(none.size());
    EXPECT_FALSE(IterateJustification(none, p)) << before;
    EXPECT_EQ(none, before);
  }
}

TEST(RLUtils, NewComponentNameTakesTheNextNumber) {
  TComponent owner(nullptr);
  // The highest number among the owner's names counts, not the first free one, and case is
  // ignored: 7 leads to 8 although 2 is unused. A suffix that is not a number is skipped.
  for (const char *name : {"RLLabel1", "rllabel7", "RLLabelX"})
    (new TRLLabel(&owner))->SetName(name);
  auto *fresh = new TRLLabel(&owner);
  EXPECT_EQ(NewComponentName(*fresh), "RLLabel8");
  TComponent other(nullptr);
  EXPECT_EQ(NewComponentName(*new TRLLabel(&other)), "RLLabel1");
  // Without an owner there are no names to compare, so numbering starts at 1.
  TRLLabel orphan(nullptr);
  EXPECT_EQ(NewComponentName(orphan), "RLLabel1");
}

TEST(RLUtils, RectangleGeometry) {
  // The smaller of the two factors applies to both sides: 100/200 gives 0.5, so the result is 100
  // by 50. Centring leaves (100 - 50) / 2 = 25 above it; with false it stays at the target's top
  // left corner.
  EXPECT_EQ(ScaleRect(Rect(0, 0, 200, 100), Rect(0, 0, 100, 100), true), Rect(0, 25, 100, 75));
  EXPECT_EQ(ScaleRect(Rect(0, 0, 200, 100), Rect(10, 10, 110, 110), false), Rect(10, 10, 110, 60));
  EXPECT_EQ(ScaleRect(Rect(0, 0, 100, 200), Rect(0, 0, 100, 100), true), Rect(25, 0, 75, 100));
  // A source without width has no usable factor and gives an empty rectangle.
  EXPECT_TRUE(ScaleRect(Rect(5, 5, 5, 50), Rect(0, 0, 100, 100), true).IsEmpty());
  // The two numbers are the new corner, not an offset; the size of 10 by 20 is kept.
  EXPECT_EQ(MoveRect(Rect(1, 2, 11, 22), 5, 6), Rect(5, 6, 15, 26));
  // The second rectangle is not an area but four edge widths: 1 from the left, 2 from the top, 3
  // from the right and 4 from the bottom. IncreaseRect adds them outwards in the same order.
  EXPECT_EQ(ReduceRect(Rect(0, 0, 100, 50), Rect(1, 2, 3, 4)), Rect(1, 2, 97, 46));
  EXPECT_EQ(DiffRect(Rect(0, 0, 100, 50), Rect(1, 2, 3, 4)), Rect(1, 2, 97, 46));
  EXPECT_EQ(IncreaseRect(Rect(10, 10, 20, 20), Rect(1, 2, 3, 4)), Rect(9, 8, 23, 24));
  EXPECT_EQ(RectWidth(Rect(3, 0, 10, 0)), 7);
}

TEST(RLUtils, PointArrays) {
  TPointArray none;
  EXPECT_TRUE(PointArrayBounds(none).IsEmpty());
  RotatePointArray(none, 45);
  EXPECT_TRUE(none.empty());

  TPointArray pts{Point(0, 0), Point(10, 0), Point(10, 4), Point(0, 4)};
  EXPECT_EQ(PointArrayBounds(pts), Rect(0, 0, 10, 4));
  EXPECT_EQ(PointArraySize(pts), Point(10, 4));
  TPointArray turned = pts;
  RotatePointArray(turned, 90); // about (5, 2), counter-clockwise on screen
  // The second point lies 5 right and 2 above the centre; after the quarter turn it lies 2 left
  // and 5 above, at (3, -3). Results may be negative, as the points are not moved back into view.
  EXPECT_EQ(turned[1], Point(3, -3));
  EXPECT_EQ(PointArraySize(turned), Point(4, 10));

  TPointArray fit = pts;
  // Fitting keeps the proportions: the factors are 20/10 = 2 and 100/4 = 25, and the smaller one
  // gives 20 by 8 at the target's corner. Stretching uses a factor for each direction.
  FitPointArray(fit, Rect(100, 100, 120, 200));
  EXPECT_EQ(PointArrayBounds(fit), Rect(100, 100, 120, 108));
  TPointArray stretch = pts;
  StretchPointArray(stretch, Rect(0, 0, 20, 40));
  EXPECT_EQ(PointArrayBounds(stretch), Rect(0, 0, 20, 40));
  TPointArray flat{Point(3, 7), Point(9, 7)};
  StretchPointArray(flat, Rect(0, 0, 12, 40)); // a zero height keeps factor 1
  EXPECT_EQ(flat[1], Point(12, 0));
  TPointArray single{Point(4, 4)};
  // A single point has no extent to scale and stays where it is.
  FitPointArray(single, Rect(0, 0, 50, 50));
  EXPECT_EQ(single[0], Point(4, 4));
  TPointArray centre = pts;
  // Centring only moves: (20 - 10) / 2 = 5 across and (20 - 4) / 2 = 8 down.
  CenterPointArray(centre, Rect(0, 0, 20, 20));
  EXPECT_EQ(PointArrayBounds(centre), Rect(5, 8, 15, 12));
}

TEST(RLUtils, TextBoundsAndRotatedBitmaps) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  TPoint flat = TextBounds("Hello, World", font, 0);
  EXPECT_EQ(flat, Point(70, 15));
  EXPECT_EQ(TextBounds("Hello, World", font, 90), Point(15, 70));

  // Each pixel's value encodes its place, row times 16 plus column, so a shifted or swapped pixel
  // is noticed.
  TBitmap src(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      src.ScanLine(y)[x] = uint32_t(y * 16 + x);
  src.SetTransparent(true);
  auto same = RotatedBitmap(src, 0);
  // The result is one pixel smaller each way than the source: at angle 0 the last column and row
  // are gone and the others keep their places. A quarter turn swaps the reduced sizes, 4 by 2 into
  // 2 by 4.
  EXPECT_EQ(same->Width(), 4);
  EXPECT_EQ(same->Height(), 2);
  EXPECT_TRUE(same->Transparent());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(same->ScanLine(y)[x], uint32_t(y * 16 + x));
  auto turned = RotatedBitmap(src, 90);
  EXPECT_EQ(turned->Width(), 2);
  EXPECT_EQ(turned->Height(), 4);
  TBitmap empty;
  EXPECT_TRUE(RotatedBitmap(empty, 30)->Empty());
  TBitmap dest(3, 3);
  // An empty source empties the destination too, so its former 3 by 3 size does not survive.
  RotateBitmap(empty, dest, Point(0, 0), Point(0, 0), 10);
  EXPECT_TRUE(dest.Empty());
}

} // namespace
