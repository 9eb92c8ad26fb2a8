// Pens, brushes and fonts of the page model: their bytes and defaults, face
// names shared per page, point texts and the rounding of halves.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "pagemodel/RLMetaFile.h"
#include "platform/system/Streams.h"
#include "platform/system/StringList.h"
#include "tests/TestTools.h"

using namespace RLMetaFile;

namespace {

using TestTools::Bytes;

// A page's face names held in a plain string list, the way a surface keeps them.
class FaceNames : public TRLFaceNameList {
public:
  // The count, lookup and add below work on one list, so an index handed out by FaceNameIndex
  // stays good for FaceName as long as nothing is removed from it.
  int FaceNameCount() const override { return list.Count(); }
  std::string FaceName(int index) const override { return list[index]; }
  // Finds or adds: a known name returns its existing index, a new one is appended and returns the
  // index of the new entry. Calling it can therefore grow the page's list.
  int FaceNameIndex(const std::string &name) override {
    int i = list.IndexOf(name);
    return i >= 0 ? i : list.Add(name);
  }
  TStringList list;
};

} // namespace

TEST(MetaAttributes, PenBytesAndDefaults) {
  TRLMetaPen pen;
  EXPECT_EQ(pen.Mode, MetaPenModeCopy);
  EXPECT_EQ(pen.Style, MetaPenStyleSolid);
  EXPECT_EQ(pen.Width, 0);
  pen.Color = MetaColor(0x11, 0x22, 0x33);
  pen.Mode = MetaPenModeXor;
  pen.Style = MetaPenStyleDashDot;
  pen.Width = -2;
  TMemoryStream out;
  pen.SaveToStream(out);
  // Three colour bytes, one byte each for mode and style, then the width as four bytes, lowest
  // first, so -2 becomes FE FF FF FF.
  EXPECT_EQ(out.AsString(), Bytes({0x11, 0x22, 0x33, 15, 4, 0xFE, 0xFF, 0xFF, 0xFF}));

  // The extra byte shows that loading stops at the end of the nine-byte record instead of taking
  // all that is left.
  std::string bytes = out.AsString() + "x";
  TBytesStream in(bytes);
  TRLMetaPen back;
  back.LoadFromStream(in);
  EXPECT_EQ(in.Position(), 9);
  EXPECT_EQ(back.Color, pen.Color);
  EXPECT_EQ(back.Mode, pen.Mode);
  EXPECT_EQ(back.Style, pen.Style);
  EXPECT_EQ(back.Width, pen.Width);
}

TEST(MetaAttributes, BrushBytesAndDefaults) {
  TRLMetaBrush brush;
  EXPECT_EQ(brush.Style, MetaBrushStyleSolid);
  brush.Color = MetaColor(1, 2, 3);
  brush.Style = MetaBrushStyleClear;
  TMemoryStream out;
  brush.SaveToStream(out);
  EXPECT_EQ(out.AsString(), Bytes({1, 2, 3, 2}));
  std::string bytes = out.AsString();
  TBytesStream in(bytes);
  TRLMetaBrush back;
  back.LoadFromStream(in);
  EXPECT_EQ(in.Position(), 4);
  EXPECT_EQ(back.Color, brush.Color);
  EXPECT_EQ(back.Style, MetaBrushStyleClear);
}

TEST(MetaAttributes, FontBytesAndDefaults) {
  FaceNames names;
  names.list.Add("Courier New");
  TRLMetaFont font(&names);
  EXPECT_EQ(font.PixelsPerInch, 72);
  EXPECT_EQ(font.Pitch, MetaFontPitchDefault);
  // A new font points at index 0, here "Courier New", without a name having been set.
  EXPECT_EQ(font.NameIndex(), 0);
  font.PixelsPerInch = 96;
  font.Charset = 2;
  font.Color = MetaColor(0xAA, 0xBB, 0xCC);
  font.Height = -16;
  font.SetName("Arial");
  font.Pitch = MetaFontPitchFixed;
  font.Size = 12;
  font.Style = MetaFontStyleBold | MetaFontStyleUnderline;
  TMemoryStream out;
  font.SaveToStream(out);
  // Order of the 22 bytes: pixels per inch (4), charset (1), colour (3), height (4, -16 is F0 FF
  // FF FF), name index (4), pitch (1), size (4), style (1). The name index is 1 because "Arial"
  // was added after "Courier New"; style 5 is bold 1 plus underline 4.
  EXPECT_EQ(out.AsString(), Bytes({96,   0, 0, 0, 2, 0xAA, 0xBB, 0xCC, 0xF0, 0xFF, 0xFF,
                                   0xFF, 1, 0, 0, 0, 3,    12,   0,    0,    0,    5}));
  std::string bytes = out.AsString();
  TBytesStream in(bytes);
  TRLMetaFont back(&names);
  back.LoadFromStream(in);
  EXPECT_EQ(in.Position(), 22);
  EXPECT_EQ(back.Name(), "Arial");
  EXPECT_EQ(back.Height, -16);
  EXPECT_EQ(back.Size, 12);
  EXPECT_EQ(back.Style, 5);
  EXPECT_EQ(back.Charset, 2);
  EXPECT_EQ(back.Color, font.Color);
}

TEST(MetaAttributes, ShortStreamRaises) {
  // Enough for the colour but not for the mode byte that follows it.
  std::string bytes = Bytes({1, 2, 3});
  TBytesStream in(bytes);
  TRLMetaPen pen;
  EXPECT_THROW(pen.LoadFromStream(in), EReadError);
}

TEST(MetaAttributes, FaceNamesAreSharedPerPage) {
  FaceNames page, other;
  TRLMetaFont a(&page), b(&page), c(&other);
  a.SetName("Arial");
  // Names match without regard to case, so no second entry is made.
  b.SetName("ARIAL");
  EXPECT_EQ(a.NameIndex(), b.NameIndex());
  EXPECT_EQ(page.list.Count(), 1);
  b.SetName("Times New Roman");
  // Renaming b adds an entry and leaves "Arial" at 0, which a still uses.
  EXPECT_EQ(b.NameIndex(), 1);

  other.list.Add("Courier New");
  other.list.Add("Symbol");
  c.Assign(b); // the name travels as text and gets an index of the other page
  EXPECT_EQ(c.Name(), "Times New Roman");
  EXPECT_EQ(c.NameIndex(), 2);
}

TEST(MetaAttributes, FontNameFailures) {
  FaceNames empty, target;
  TRLMetaFont damaged(&empty);
  // A complete font record whose name index, at bytes 12 to 15, is 9. Loading accepts it; the
  // index is looked up only when the name is asked for.
  std::string bytes = Bytes({72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0});
  TBytesStream in(bytes);
  damaged.LoadFromStream(in);
  EXPECT_THROW(damaged.Name(), EStringListError); // index 9 of an empty list

  // A page without face names has nothing to copy: no failure, no name added.
  TRLMetaFont copy(&target);
  copy.Size = 3;
  TRLMetaFont source(&empty);
  source.Size = 10;
  copy.Assign(source);
  EXPECT_EQ(copy.Size, 10);
  EXPECT_EQ(target.list.Count(), 0);

  // With no list to hold the name, setting one has to fail.
  TRLMetaFont orphan(nullptr);
  EXPECT_THROW(orphan.SetName("Arial"), EInvalidOperation);
}

TEST(MetaAttributes, PenInflate) {
  // The product is rounded with halves going to the even number: 3 x 0.5 = 1.5 gives 2, 5 x 0.5 =
  // 2.5 also gives 2, and 7 x 0.5 = 3.5 gives 4. A pen that had a width keeps at least 1 (0.3
  // would round to 0), while width 0 stays 0.
  struct Case {
    int width;
    double factor;
    int expected;
  } cases[] = {{1, 0.3, 1}, {3, 0.5, 2}, {5, 0.5, 2}, {0, 10, 0}, {7, 0.5, 4}, {2, 2.25, 4}};
  for (const Case &c : cases) {
    TRLMetaPen pen;
    pen.Width = c.width;
    pen.Inflate(c.factor);
    EXPECT_EQ(pen.Width, c.expected) << c.width << " x " << c.factor;
  }
}

TEST(MetaAttributes, PointTexts) {
  // Four decimals are written even for whole numbers, with a point and no grouping of thousands.
  struct Case {
    double value;
    const char *text;
  } cases[] = {{210, "210.0000"},   {-3.5, "-3.5000"},   {297, "297.0000"},
               {0.00005, "0.0001"}, {215.9, "215.9000"}, {1e9, "1000000000.0000"}};
  for (const Case &c : cases)
    EXPECT_EQ(FloatToPtStr(c.value), c.text);

  // Leading blanks, a sign and an exponent are accepted, but the whole text must be a finite
  // number. Trailing letters or blanks, a decimal comma or an unfinished exponent give the
  // default, not the part that could be read.
  struct Read {
    const char *text;
    double def;
    double expected;
  } reads[] = {{"297.0000", 0, 297}, {"  -3.5", 0, -3.5}, {"+2e2", 0, 200}, {"letters", 7, 7},
               {"12abc", 7, 7},      {"297,5", 7, 7},     {"", 7, 7},       {".5", 0, 0.5},
               {"inf", 7, 7},        {"1.5 ", 7, 7},      {"-", 7, 7},      {"1e", 7, 7}};
  for (const Read &r : reads)
    EXPECT_EQ(PtStrToFloat(r.text, r.def), r.expected) << r.text;
}

TEST(MetaAttributes, RoundsHalvesToEven) {
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.6), 3);
  // Values outside the 32-bit range stop at its nearest end instead of wrapping round.
  EXPECT_EQ(Round(1e12), INT32_MAX);
  EXPECT_EQ(Round(-1e12), INT32_MIN);
}
