// A page surface: its stream against golden bytes, round trips and damaged
// streams, the objects drawing records, clips, paper macros and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "PageTestTools.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using PageTest::Bytes;

// Checks page surfaces through their public behaviour: one sample page is saved, reloaded and
// compared byte for byte, then damaged or unfamiliar streams are fed to the same loader. Later
// tests call the drawing methods and inspect the objects these append to the page, where an
// object's index is its place in drawing order. Objects built directly with new register
// themselves with the surface passed to their constructor, so the tests read them back by index.
// The copying tests move such objects between surfaces, with offsets, scaling, fonts and macros
// followed along. Tests share no state, but inside a test later expectations often depend on the
// objects and macros left by earlier steps.
TEST(PageSurface, GoldenPageStream) {
  TRLGraphicSurface page;
  PageTest::FillSamplePage(page);
  // The expected bytes are assembled field by field from the layout, not by the saving code, so an
  // error that saving and loading had in common would still show here.
  EXPECT_EQ(PageTest::Saved(page), PageTest::SamplePageBytes());
}

TEST(PageSurface, PageStreamRoundTrip) {
  std::string bytes = PageTest::SamplePageBytes();
  TBytesStream in(bytes);
  TRLGraphicSurface page;
  page.LoadFromStream(in);
  EXPECT_TRUE(page.Modified); // a page read counts as modified
  ASSERT_EQ(page.ObjectCount(), 11);
  // The sample page holds its objects in kind order, so index i must hold kind i + 1; this checks
  // order as well as kinds.
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(ObjectKind(*page.Objects(i)), i + 1);
  auto *text = dynamic_cast<TRLTextObject *>(page.Objects(3));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Font.Name(), "Arial");
  // The stored text is "Page {PageNo}"; the 3 comes from the macro line PageNo=3 read from the
  // same stream.
  EXPECT_EQ(text->DisplayText(), "Page 3");
  EXPECT_EQ(text->Alignment, MetaTextAlignmentRight);
  auto *polygon = dynamic_cast<TRLPolygonObject *>(page.Objects(6));
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->Points.size(), 3u);
  EXPECT_EQ(polygon->Points[2], MetaPoint(110, 110));
  EXPECT_EQ(page.Objects(10)->GeneratorId, 42);
  EXPECT_EQ(page.Objects(0)->GroupId, 7);
  // Saving the loaded page again covers the fields not checked one by one above: a value lost or
  // altered on reading would change the bytes.
  EXPECT_EQ(PageTest::Saved(page), bytes);
}

TEST(PageSurface, ForeignObjectsAreWrittenAsKindZeroAndSkipped) {
  // Adds no behaviour of its own, so it must be stored as the rectangle it derives from.
  class TForeign : public TRLRectangleObject {
  public:
    using TRLRectangleObject::TRLRectangleObject;
  };
  // Derives straight from the common base and so matches none of the stored kinds; the two
  // overrides are what it needs to be instantiated.
  class TStranger : public TRLGraphicObject {
  public:
    using TRLGraphicObject::TRLGraphicObject;
    TRLGraphicObject *CreateOn(TRLGraphicSurface *s) const override { return new TStranger(s); }
    void PaintTo(TCanvas &, double, double, int, int) override {}
  };
  TRLGraphicSurface page;
  new TForeign(&page); // a class derived from a kind counts as that kind
  auto *stranger = new TStranger(&page);
  stranger->BoundsRect = MetaRect(1, 2, 3, 4);
  new TRLPixelObject(&page);
  std::string bytes = PageTest::Saved(page);
  // With no macros and no fonts the first object starts at byte 38: 18 of signature, 8 of width
  // and height, and three counts of 4 bytes each.
  EXPECT_EQ(static_cast<uint8_t>(bytes[38]), 3);
  // The first object takes 5 bytes for kind and size, then 37 of data: 24 common to all kinds, 9
  // of pen and 4 of brush. The next kind byte follows directly.
  EXPECT_EQ(static_cast<uint8_t>(bytes[38 + 5 + 37]), 0);
  TBytesStream in(bytes);
  TRLGraphicSurface back;
  back.LoadFromStream(in);
  // The stranger's entry is dropped on reading, so the pixel moves up from index 2 to index 1.
  ASSERT_EQ(back.ObjectCount(), 2);
  EXPECT_EQ(ObjectKind(*back.Objects(1)), 1);
  // An unknown kind's bytes are skipped by its size, whatever they hold.
  Bytes odd;
  odd.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(0).i32(0).i32(2);
  // Kind 77 claims 3 bytes, "xyz". The pixel after it has 27: 16 of bounds, 8 of group and
  // generator, 3 of colour. It is read correctly only if the skip ends exactly after "xyz".
  odd.u8(77).i32(3).raw("xyz").u8(1).i32(27).rect(1, 1, 2, 2).i32(0).i32(0).u8(4).u8(5).u8(6);
  TBytesStream in2(odd.s);
  back.LoadFromStream(in2);
  // The surface still held two objects from the previous load, so a count of 1 also shows that
  // loading replaces the contents instead of adding to them.
  ASSERT_EQ(back.ObjectCount(), 1);
  EXPECT_EQ(dynamic_cast<TRLPixelObject *>(back.Objects(0))->Color, MetaColor(4, 5, 6));
}

// Each case must raise an Exception and leave the page empty, even when the damage lies in the
// signature, before any page data. Counts and sizes far beyond the stream must end in that error
// too, rather than in an attempt to use them as given.
TEST(PageSurface, DamagedPageStreams) {
  std::string good = PageTest::SamplePageBytes();
  Bytes hugeMacros, hugeObjects, hugeSize, longText, shortObject;
  hugeMacros.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(0x7FFFFFFF);
  hugeObjects.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(0).i32(0).i32(0x10000000);
  hugeSize.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(0).i32(0).i32(1).u8(1).i32(1 << 30);
  // The one macro line claims 1000 bytes while 3 follow.
  longText.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(1).i32(1000).raw("abc");
  // A pixel whose size says 5: its data cannot run into what follows.
  shortObject.raw("RLGraphicSurface3\x1A")
      .i32(1)
      .i32(1)
      .i32(0)
      .i32(0)
      .i32(1)
      .u8(1)
      .i32(5)
      .raw(std::string(27, '\0'));
  struct Case {
    const char *what;
    std::string bytes;
    // Empty where any Exception will do and its wording is not checked.
    std::string message;
  } cases[] = {
      {"empty", "", "File is corrupted!"},
      {"wrong signature", "RLGraphicSurface2\x1A" + good.substr(18), "File is corrupted!"},
      {"signature without end", "RLGraphicSurface3", "File is corrupted!"},
      {"long signature", std::string(30, 'A'), "File is corrupted!"},
      {"cut in the header", good.substr(0, 24), "Stream read error"},
      {"cut in an object", good.substr(0, good.size() - 10), ""},
      {"macro count", hugeMacros.s, ""},
      {"object count", hugeObjects.s, ""},
      {"object size", hugeSize.s, ""},
      {"text length", longText.s, ""},
      {"object past its size", shortObject.s, "Stream read error"},
  };
  for (const Case &c : cases) {
    TBytesStream in(c.bytes);
    TRLGraphicSurface page;
    // Put in before loading, so that the macro count below can tell a cleared page from one left
    // untouched.
    page.Macros().Add("Old=1");
    try {
      page.LoadFromStream(in);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception &e) {
      if (!c.message.empty()) {
        EXPECT_EQ(e.Message, c.message) << c.what;
      }
    }
    EXPECT_EQ(page.ObjectCount(), 0) << c.what; // left cleared
    EXPECT_EQ(page.Macros().Count(), 0) << c.what;
  }
}

namespace {

// Bytes behind Read, Write and Seek only, as a stream that keeps nothing in
// memory shows them: every page read copies each object out of it.
class TPlainStream : public TStream {
public:
  explicit TPlainStream(std::string bytes = "") : bytes_(std::move(bytes)) {}
  int64_t Read(void *buffer, int64_t count) override {
    // The count is limited to what remains: with 10 bytes held and the position at 8, a request
    // for 5 gives 2. A position past the end gives 0, and the inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    int64_t n = std::clamp<int64_t>(int64_t(bytes_.size()) - pos_, 0, std::max<int64_t>(count, 0));
    if (n > 0)
      std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  int64_t Write(const void *buffer, int64_t count) override {
    // Grows the data only when the write passes its end; writing earlier overwrites in place, and
    // a gap left by seeking past the end is filled with zeros.
    if (pos_ + count > int64_t(bytes_.size()))
      bytes_.resize(size_t(pos_ + count));
    std::memcpy(bytes_.data() + pos_, buffer, size_t(count));
    pos_ += count;
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : int64_t(bytes_.size());
    // A target before the start becomes 0, while one past the end is kept, as Read and Write both
    // cope with it.
    return pos_ = std::max<int64_t>(0, base + offset);
  }
  const std::string &Bytes() const { return bytes_; }

private:
  std::string bytes_;
  int64_t pos_ = 0;
};

} // namespace

TEST(PageSurface, StreamsWithoutMemory) {
  TRLGraphicSurface page;
  PageTest::FillSamplePage(page);
  TPlainStream out;
  page.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), PageTest::SamplePageBytes());
  // A second stream over a copy of the bytes starts at position 0, so there is no need to rewind
  // the first.
  TPlainStream in(out.Bytes());
  TRLGraphicSurface back;
  back.LoadFromStream(in);
  EXPECT_EQ(PageTest::Saved(back), PageTest::SamplePageBytes());

  // The same limits hold when objects are copied out.
  Bytes pastSize, hugeSize, longText;
  pastSize.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(0).i32(0).i32(1).u8(1).i32(5);
  // The 27 zeros are enough for a whole pixel, so reading would succeed if the stated size of 5
  // were not enforced.
  pastSize.raw(std::string(27, '\0'));
  hugeSize.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(0).i32(0).i32(1).u8(1).i32(1 << 30);
  longText.raw("RLGraphicSurface3\x1A").i32(1).i32(1).i32(1).i32(1000).raw("abc");
  std::string good = PageTest::SamplePageBytes();
  struct Case {
    const char *what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"object past its size", pastSize.s, "Stream read error"},
      {"object size", hugeSize.s,
       "Damaged page data: an object size runs past the end of its record"},
      {"text length", longText.s, "Damaged page data: a text runs past the end of its record"},
      {"cut in an object", good.substr(0, good.size() - 10),
       "Damaged page data: an object size runs past the end of its record"},
  };
  // Unlike the cases read from memory above, every message is fixed here, so changing the wording
  // of a limit error breaks this test.
  for (const Case &c : cases) {
    TPlainStream damaged(c.bytes);
    TRLGraphicSurface target;
    try {
      target.LoadFromStream(damaged);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message, c.message) << c.what;
    }
    EXPECT_EQ(target.ObjectCount(), 0) << c.what;
  }
}

TEST(PageSurface, FileRoundTrip) {
  TRLGraphicSurface page;
  PageTest::FillSamplePage(page);
  // The process id keeps test processes that run at the same time from sharing a file.
  std::string name = testing::TempDir() + "surface_" + std::to_string(getpid()) + ".rlp";
  page.SaveToFile(name);
  TRLGraphicSurface back;
  back.LoadFromFile(name);
  EXPECT_EQ(PageTest::Saved(back), PageTest::SamplePageBytes());
  std::remove(name.c_str());
  // The file has just been removed, so opening it must fail with the error for a missing file.
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
}

TEST(PageSurface, DrawingRecordsObjects) {
  TRLGraphicSurface page;
  page.Width = 300;
  page.Height = 200;
  page.Margins = Rect(7, 8, 0, 0);
  page.Pen.Width = 3;
  page.Brush.Color = 0x010101;
  EXPECT_FALSE(page.Opened());
  // Opens the surface by itself and records nothing: the line drawn next becomes object 0.
  page.MoveTo(10, 10);
  EXPECT_TRUE(page.Opened());
  page.LineTo(5, 20);
  auto *line = dynamic_cast<TRLLineObject *>(page.Objects(0));
  ASSERT_NE(line, nullptr);
  // The bounds are ordered whichever way the line runs and reach one pixel past its points: x from
  // 5 to 10 gives 4 to 11, y from 10 to 20 gives 9 to 21. The end points keep their drawing
  // direction.
  EXPECT_EQ(line->BoundsRect, MetaRect(4, 9, 11, 21));
  EXPECT_EQ(line->FromPoint, MetaPoint(10, 10));
  EXPECT_EQ(line->ToPoint, MetaPoint(5, 20));
  EXPECT_EQ(line->Pen.Width, 3);
  EXPECT_EQ(page.PenPos, Point(5, 20));
  EXPECT_TRUE(page.Modified);

  page.Rectangle(1, 2, 3, 4);
  page.FillRect(Rect(5, 6, 7, 8));
  page.SetPixel(9, 9, 0x060504);
  page.Polygon({Point(10, 20), Point(30, 5), Point(20, 40)});
  page.Polygon({}); // nothing to draw, nothing recorded
  ASSERT_EQ(page.ObjectCount(), 5);
  EXPECT_EQ(page.Objects(1)->BoundsRect, MetaRect(1, 2, 3, 4));
  EXPECT_EQ(dynamic_cast<TRLFillRectObject *>(page.Objects(2))->Brush.Color, MetaColor(1, 1, 1));
  EXPECT_EQ(page.Objects(3)->BoundsRect, MetaRect(9, 9, 10, 10));
  // The points span 10 to 30 across and 5 to 40 down, and one pixel is added on every side, as for
  // the line.
  EXPECT_EQ(page.Objects(4)->BoundsRect, MetaRect(9, 4, 31, 41));
  // A TColor holds red in its lowest byte, so 0x060504 becomes red 4, green 5, blue 6.
  EXPECT_EQ(dynamic_cast<TRLPixelObject *>(page.Objects(3))->Color, MetaColor(4, 5, 6));
  // The answer equals the brush colour set above, not the colour just given to that pixel.
  EXPECT_EQ(page.GetPixel(9, 9), 0x010101); // a surface keeps no raster

  page.Close();
  page.Open();
  EXPECT_EQ(page.PenPos, Point(7, 8)); // reopening starts at the margins
  EXPECT_EQ(page.ClipRect(), Rect(0, 0, 300, 200));
  page.Open(); // opening an open surface changes nothing
  page.MoveTo(50, 50);
  page.Open();
  EXPECT_EQ(page.PenPos, Point(50, 50));

  page.Modified = false;
  page.Fonts().Add("Arial");
  page.Macros().Add("PageNo=1");
  // Empties objects, fonts and macros but keeps the page size and leaves the surface open.
  page.Clear();
  EXPECT_EQ(page.ObjectCount(), 0);
  EXPECT_EQ(page.Fonts().Count(), 0);
  EXPECT_EQ(page.Macros().Count(), 0);
  EXPECT_TRUE(page.Modified);
  EXPECT_TRUE(page.Opened());
  EXPECT_EQ(page.Width, 300);
}

// Setting a clip stacks it and records an object; resetting returns to the clip beneath, or to the
// whole page when none is left. A reset without a matching set must throw before recording, both
// on a fresh page and after the stack has been emptied.
TEST(PageSurface, ClipStack) {
  TRLGraphicSurface page;
  page.Width = 100;
  page.Height = 80;
  EXPECT_THROW(page.ResetClipRect(), EInvalidOperation);
  EXPECT_EQ(page.ObjectCount(), 0); // nothing recorded that would spoil painting
  page.SetClipRect(Rect(1, 1, 50, 50));
  page.SetClipRect(Rect(2, 2, 10, 10));
  EXPECT_EQ(page.ClipRect(), Rect(2, 2, 10, 10));
  page.ResetClipRect();
  EXPECT_EQ(page.ClipRect(), Rect(1, 1, 50, 50));
  // Objects 0 and 1 are the two sets, so the first reset is object 2, and it carries the clip
  // being removed, not the one restored.
  EXPECT_EQ(page.Objects(2)->BoundsRect, MetaRect(2, 2, 10, 10)); // the reset's bounds
  page.ResetClipRect();
  EXPECT_EQ(page.ClipRect(), Rect(0, 0, 100, 80));
  EXPECT_EQ(page.ObjectCount(), 4);
  EXPECT_THROW(page.ResetClipRect(), EInvalidOperation);
  EXPECT_EQ(page.ObjectCount(), 4);
  TRect r;
  page.PushClipRect(Rect(3, 3, 4, 4));
  // Hands the removed rectangle back through its argument.
  page.PopClipRect(r);
  EXPECT_EQ(r, Rect(3, 3, 4, 4));
}

// Paper size and orientation are kept as text in the page's macros. Width and Height stay as set,
// and the Oriented methods swap the two sides when the orientation is landscape.
TEST(PageSurface, PaperMacros) {
  TRLGraphicSurface page;
  page.Width = 794;
  page.Height = 1123;
  EXPECT_EQ(page.Orientation(), 1);
  page.SetPaperWidth(210);
  page.SetPaperHeight(297);
  // Sizes are stored with four decimals, so the text is longer than the number passed in.
  EXPECT_EQ(page.Macros().Values("PaperWidth"), "210.0000");
  EXPECT_EQ(page.OrientedPaperWidth(), 210);
  EXPECT_EQ(page.OrientedWidth(), 794);
  page.SetOrientation(MetaOrientationLandscape);
  EXPECT_EQ(page.Macros().Values("Orientation"), "2");
  EXPECT_EQ(page.OrientedPaperWidth(), 297);
  EXPECT_EQ(page.OrientedPaperHeight(), 210);
  EXPECT_EQ(page.OrientedWidth(), 1123);
  EXPECT_EQ(page.OrientedHeight(), 794);
  // Text that is no number reads as 1, the same as a page without the macro.
  page.Macros().SetValues("Orientation", "x");
  EXPECT_EQ(page.Orientation(), 1);
}

// Searches upwards from nearRow for a row that cuts through no text flagged as integral height. A
// row strictly inside such a text moves to its top, and this repeats until nothing moves it. For
// 100 with texts 90 to 110 and 80 to 95, the row goes to 90, then to 80. Ending at row 0 counts as
// not found.
TEST(PageSurface, FindFreeRow) {
  struct Text {
    int top, bottom;
    bool integral;
  };
  struct Case {
    std::vector<Text> texts;
    int nearRow;
    int row;
    bool found;
  } cases[] = {
      {{{90, 110, true}}, 100, 90, true},
      {{{90, 110, true}, {80, 95, true}}, 100, 80, true},
      {{{80, 95, true}, {90, 110, true}}, 100, 80, true}, // found again on the next pass
      {{{0, 120, true}}, 100, 0, false},
      {{{90, 110, false}}, 100, 100, true},
      {{{100, 110, true}, {90, 100, true}}, 100, 100, true}, // edges are free
      {{}, 0, 0, false},
  };
  for (const Case &c : cases) {
    TRLGraphicSurface page;
    for (const Text &t : c.texts) {
      auto *text = new TRLTextObject(&page);
      text->BoundsRect = MetaRect(0, t.top, 10, t.bottom);
      text->TextFlags = t.integral ? MetaTextFlagIntegralHeight : MetaTextFlagAutoSize;
    }
    auto *rect = new TRLRectangleObject(&page); // other kinds never move the row
    rect->BoundsRect = MetaRect(0, 0, 10, 1000);
    // Starts at a value no case expects, so the check below shows that the row is written even
    // when the search fails.
    int32_t row = -1;
    EXPECT_EQ(page.FindFreeRow(c.nearRow, row), c.found);
    EXPECT_EQ(row, c.row);
  }
}

// Copies every object with the offset added to its bounds and points, and appends the source's
// macros, leaving the source unchanged.
TEST(PageSurface, DrawSurface) {
  TRLGraphicSurface source, target;
  PageTest::FillSamplePage(source);
  target.Macros().Add("PageNo=1");
  target.DrawSurface(10, 20, source);
  ASSERT_EQ(target.ObjectCount(), 11);
  EXPECT_EQ(target.Objects(0)->BoundsRect, MetaRect(20, 30, 21, 31));
  // The line ended at (50, 60); its points must shift by (10, 20) along with its bounds.
  EXPECT_EQ(dynamic_cast<TRLLineObject *>(target.Objects(1))->ToPoint, MetaPoint(60, 80));
  EXPECT_EQ(target.Macros().Count(), 2); // appended, the first line still wins
  // The target now has PageNo=1 before PageNo=3, and a text copied from the source shows the
  // target's value.
  EXPECT_EQ(dynamic_cast<TRLTextObject *>(target.Objects(3))->DisplayText(), "Page 1");
  EXPECT_EQ(source.Objects(0)->BoundsRect, MetaRect(10, 10, 11, 11));
  // The source grows while it is being drawn, so the copying must stop at the 11 objects present
  // at the start.
  target.DrawSurface(0, 0, target); // onto itself: each object once more
  EXPECT_EQ(target.ObjectCount(), 22);
}

TEST(PageSurface, CopyRect) {
  TRLGraphicSurface source, target;
  auto *inside = new TRLRectangleObject(&source);
  inside->BoundsRect = MetaRect(20, 10, 40, 30);
  inside->Pen.Width = 4;
  auto *outside = new TRLRectangleObject(&source);
  outside->BoundsRect = MetaRect(200, 0, 210, 10);
  auto *edge = new TRLRectangleObject(&source); // touches the region only at its edge
  edge->BoundsRect = MetaRect(100, 0, 110, 10);
  // A region of 100 x 50 goes into one of 50 x 25, so everything is halved and then moved by (10,
  // 20): left 20 becomes 10 + 10 = 20, top 10 becomes 5 + 20 = 25. The pen goes from 4 to 2.
  target.CopyRect(Rect(10, 20, 60, 45), source, Rect(0, 0, 100, 50));
  ASSERT_EQ(target.ObjectCount(), 3); // set clip, the copy, reset clip
  EXPECT_EQ(ObjectKind(*target.Objects(0)), 10);
  EXPECT_EQ(target.Objects(0)->BoundsRect, MetaRect(10, 20, 60, 45));
  EXPECT_EQ(target.Objects(1)->BoundsRect, MetaRect(20, 25, 30, 35));
  EXPECT_EQ(dynamic_cast<TRLRectangleObject *>(target.Objects(1))->Pen.Width, 2);
  EXPECT_EQ(ObjectKind(*target.Objects(2)), 11);
  EXPECT_TRUE(target.Modified);

  TRLGraphicSurface empty;
  // The source region has no width to divide by. The error must come before the set clip is
  // recorded, or the page would keep a clip without its reset.
  EXPECT_THROW(empty.CopyRect(Rect(0, 0, 10, 10), source, Rect(5, 5, 5, 50)), EZeroDivide);
  EXPECT_EQ(empty.ObjectCount(), 0);
}

// Copies name their texts' faces in the target's list, looked up afresh by
// every copy, and scale at the same size as at any other: a pen of negative
// width comes out 1 wide, and a class of its own scales its own way.
TEST(PageSurface, CopiesNameFacesAndScaleAsAlways) {
  class TOwnScaling : public TRLRectangleObject {
  public:
    using TRLRectangleObject::TRLRectangleObject;
    // Makes a copy that is again a TOwnScaling, so that its own Inflate is the one reached when
    // the copy is scaled.
    TRLGraphicObject *CreateOn(TRLGraphicSurface *s) const override { return new TOwnScaling(s); }
    // Leaves a mark instead of scaling, which shows later whether it was called.
    void Inflate(double, double) override { Tag = 99; }
  };
  const std::string faces[] = {"Arial", "Courier New", "Arial", "Times New Roman"};
  TRLGraphicSurface source, target;
  for (const std::string &face : faces) {
    auto *text = new TRLTextObject(&source);
    text->BoundsRect = MetaRect(1, 1, 5, 5);
    text->Font.SetName(face);
  }
  auto *thin = new TRLRectangleObject(&source);
  thin->BoundsRect = MetaRect(1, 1, 5, 5);
  thin->Pen.Width = -3;
  new TOwnScaling(&source);
  // Gives it bounds inside the region copied below, as objects outside the region are left out.
  source.Objects(5)->BoundsRect = MetaRect(1, 1, 5, 5);
  auto expectFaces = [&](int first) {
    for (int i = 0; i < 4; ++i) {
      auto *text = dynamic_cast<TRLTextObject *>(target.Objects(first + i));
      // A failure here leaves just the lambda, not the test around it.
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(SameText(text->Font.Name(), faces[i])) << first << " " << i;
    }
    EXPECT_EQ(target.Fonts().Count(), 3); // each face once, whatever its case
  };
  // Differs from the source's face in case only; it must be reused, or the list would end with
  // four faces.
  target.Fonts().Add("courier new");
  target.DrawSurface(0, 0, source);
  expectFaces(0);
  // Changes the list between the copies, so a position remembered from the first copy would now
  // name the wrong face.
  target.Fonts().Clear();
  target.Fonts().Add("Times New Roman");
  target.CopyRect(Rect(0, 0, 10, 10), source, Rect(0, 0, 10, 10));
  // Six objects from the drawing, then eight from the copy: set clip at 6, texts at 7 to 10, the
  // thin rectangle at 11, the class of its own at 12 and the reset at 13.
  ASSERT_EQ(target.ObjectCount(), 6 + 8);
  expectFaces(7); // after the set clip
  EXPECT_EQ(target.Fonts()[0], "Times New Roman");
  auto *copy = dynamic_cast<TRLRectangleObject *>(target.Objects(11));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Pen.Width, 1);
  EXPECT_EQ(target.Objects(12)->Tag, 99);
  EXPECT_EQ(target.Objects(5)->Tag, 0); // drawn, not scaled
}

// Makes a new surface no larger than the page or the given rectangle, and shrinks the rectangle to
// match. An empty rectangle gives no surface.
TEST(PageSurface, ClipSurface) {
  TRLGraphicSurface source;
  source.Width = 40;
  source.Height = 20;
  auto *pixel = new TRLPixelObject(&source);
  pixel->BoundsRect = MetaRect(0, 0, 1, 1);
  source.Macros().Add("A=1");

  TRect rect = Rect(10, 10, 100, 100);
  auto clipped = ClipSurface(source, rect, false);
  ASSERT_TRUE(clipped);
  // The page is 40 x 20, so from the corner (10, 10) the rectangle ends at (50, 30).
  EXPECT_EQ(rect, Rect(10, 10, 50, 30));
  EXPECT_EQ(clipped->Width, 40);
  EXPECT_EQ(clipped->Height, 20);
  EXPECT_EQ(clipped->Objects(0)->BoundsRect, MetaRect(0, 0, 1, 1));
  EXPECT_EQ(clipped->Macros().Values("A"), "1");

  rect = Rect(0, 0, 20, 10); // smaller than the page, centred
  clipped = ClipSurface(source, rect, true);
  ASSERT_TRUE(clipped);
  EXPECT_EQ(rect, Rect(0, 0, 20, 10));
  // Centring shifts by half the difference: (20 - 40) / 2 = -10 across and (10 - 20) / 2 = -5
  // down. The pixel falls outside the new surface but is still copied.
  EXPECT_EQ(clipped->Objects(0)->BoundsRect, MetaRect(-10, -5, -9, -4));

  rect = Rect(0, 0, 0, 0);
  EXPECT_FALSE(ClipSurface(source, rect, false));
  EXPECT_EQ(rect, Rect(0, 0, 0, 0));
}
