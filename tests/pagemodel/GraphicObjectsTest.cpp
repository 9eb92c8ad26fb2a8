// The page objects: their data sizes by kind, texts and lengths read back,
// groups, clones and copies, inflating, macro expansion and reuse of freed slots.
#include <gtest/gtest.h>

#include <vector>

#include "PageTestTools.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/system/Streams.h"

using namespace RLMetaFile;
using PageTest::Bytes;

namespace {

// The size is whatever SaveToStream writes into an empty stream, so it follows the object's
// current contents: points and image data count as well as the fixed fields.
int64_t DataSize(const TRLGraphicObject &o) {
  TMemoryStream out;
  o.SaveToStream(out);
  return out.Size();
}

// An object class the page format does not know.
class TForeignObject : public TRLGraphicObject {
public:
  using TRLGraphicObject::TRLGraphicObject;
  // This class adds no data of its own, so it stores just the 24 bytes that the clip objects also
  // store, and ObjectKind answers 0 for it.
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override {
    return new TForeignObject(surface);
  }
  void PaintTo(TCanvas &, double, double, int, int) override {}
};

// A rectangle with a property of its own, which its copies must keep.
class TMarkedRectangle : public TRLRectangleObject {
public:
  using TRLRectangleObject::TRLRectangleObject;
  // Clone must give back this class, not a plain rectangle; the derived-class test below depends
  // on that for its dynamic_cast.
  TRLGraphicObject *CreateOn(TRLGraphicSurface *surface) const override {
    return new TMarkedRectangle(surface);
  }
  // The base class copies its own fields first. The source may be a plain rectangle, which has no
  // Mark; then the cast gives null and Mark keeps its value.
  void Assign(const TRLGraphicObject &source) override {
    TRLRectangleObject::Assign(source);
    if (auto *marked = dynamic_cast<const TMarkedRectangle *>(&source))
      Mark = marked->Mark;
  }
  int Mark = 0;
};

} // namespace

TEST(GraphicObjects, DataSizesPerKind) {
  TRLGraphicSurface page;
  auto *text = new TRLTextObject(&page);
  auto *polygon = new TRLPolygonObject(&page);
  // A point takes 8 bytes and image data its own length, so the cases below expect 41 + 3 * 8 for
  // the polygon, 37 + 2 * 8 for the polyline and 29 + 6 for "BMPxyz".
  polygon->Points.resize(3);
  auto *polyline = new TRLPolylineObject(&page);
  polyline->Points.resize(2);
  auto *image = new TRLImageObject(&page);
  image->Data = "BMPxyz";
  struct Case {
    TRLGraphicObject *object;
    int64_t size;
    uint8_t kind;
  } cases[] = {
      {new TRLPixelObject(&page), 27, 1},
      {new TRLLineObject(&page), 53, 2},
      {new TRLRectangleObject(&page), 37, 3},
      {text, 66, 4},
      {new TRLFillRectObject(&page), 28, 5},
      {new TRLEllipseObject(&page), 37, 6},
      {polygon, 41 + 24, 7},
      {polyline, 37 + 16, 8},
      {image, 29 + 6, 9},
      {new TRLSetClipRectObject(&page), 24, 10},
      {new TRLResetClipRectObject(&page), 24, 11},
      {new TForeignObject(&page), 24, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DataSize(*c.object), c.size) << int(c.kind);
    EXPECT_EQ(ObjectKind(*c.object), c.kind);
  }
  EXPECT_EQ(page.ObjectCount(), 12);
  delete cases[0].object; // an object freed by its user leaves the page
  EXPECT_EQ(page.ObjectCount(), 11);
  // The text, polygon, polyline and image were made before the table, so they hold places 0 to 3
  // and the pixel held 4. Once it is deleted the later objects move up by one, and the line takes
  // its place.
  EXPECT_EQ(page.Objects(4), cases[1].object);
}

TEST(GraphicObjects, EmptyTextReadsBackEmpty) {
  TRLGraphicSurface page;
  page.Fonts().Add("Arial");
  // An object on the stack must be declared after its page: locals are destroyed in reverse order,
  // so the object can leave the page while the page still exists.
  TRLTextObject text(&page);
  text.Text = "";
  TMemoryStream out;
  text.SaveToStream(out);
  EXPECT_EQ(out.Size(), 66);
  std::string bytes = out.AsString();
  TBytesStream in(bytes);
  TRLTextObject back(&page);
  // A leftover text shows whether loading a zero length really clears the field instead of
  // skipping it.
  back.Text = "old";
  back.LoadFromStream(in);
  EXPECT_EQ(back.Text, "");
  EXPECT_EQ(in.Position(), 66);
}

TEST(GraphicObjects, NegativeLengthsReadAsEmpty) {
  TRLGraphicSurface page;
  Bytes text;
  // The last number on this line is the text length, -5, and no text bytes follow it. The brush on
  // the next line must be read from the very next byte; the position check at the end fails if the
  // reader steps back or skips ahead.
  text.rect(0, 0, 1, 1).i32(0).i32(0).u8(1).u8(1).i32(0).i32(0).u16(5).i32(-5);
  text.brush(0, 0, 0, 1).i32(72).u8(0).u8(0).u8(0).u8(0).i32(0).i32(0).u8(1).i32(0).u8(0);
  TBytesStream in(text.s);
  TRLTextObject t(&page);
  t.LoadFromStream(in);
  EXPECT_EQ(t.Text, "");
  EXPECT_EQ(in.Position(), in.Size());

  Bytes image;
  // Here -1 is the length of the image data. The byte after it must still be read as Parity, which
  // is why the test expects true.
  image.rect(0, 0, 1, 1).i32(0).i32(0).i32(-1).u8(1);
  TBytesStream in2(image.s);
  TRLImageObject i(&page);
  i.LoadFromStream(in2);
  EXPECT_EQ(i.Data, "");
  EXPECT_TRUE(i.Parity);
}

TEST(GraphicObjects, LengthsBeyondTheRecordRaise) {
  TRLGraphicSurface page;
  Bytes text;
  // The length claims 0x7FFFFFFF bytes of text, but three follow. The reader must raise the page
  // file error and not answer with a short text.
  text.rect(0, 0, 1, 1).i32(0).i32(0).u8(1).u8(1).i32(0).i32(0).u16(5).i32(0x7FFFFFFF).raw("abc");
  TBytesStream in(text.s);
  TRLTextObject t(&page);
  EXPECT_THROW(t.LoadFromStream(in), ERLPageFileError);

  Bytes polygon;
  // A count of 100000000 points with none behind it: at 8 bytes a point that would be 800 MB, so
  // the count has to be held against what the stream can still give.
  polygon.rect(0, 0, 1, 1).i32(0).i32(0).pen(0, 0, 0, 5, 1, 0).brush(0, 0, 0, 1).i32(100000000);
  TBytesStream in2(polygon.s);
  TRLPolygonObject p(&page);
  EXPECT_THROW(p.LoadFromStream(in2), ERLPageFileError);
}

TEST(GraphicObjects, GroupIds) {
  TRLGraphicSurface page;
  TRLPixelObject a(&page), b(&page);
  EXPECT_EQ(a.GroupId, b.GroupId);
  // Objects take the group that is current when they are made, so a and b share one. NewGroupId
  // moves the current group on by one, and c, made afterwards, gets the new number.
  int32_t next = NewGroupId();
  EXPECT_EQ(next, a.GroupId + 1);
  TRLPixelObject c(&page);
  EXPECT_EQ(c.GroupId, next);
  EXPECT_EQ(c.GeneratorId, 0);
  EXPECT_EQ(c.Tag, 0);
}

TEST(GraphicObjects, CloneIsIndependent) {
  TRLGraphicSurface source, target;
  auto *polygon = new TRLPolygonObject(&source);
  polygon->Points = {MetaPoint(1, 1), MetaPoint(5, 1), MetaPoint(3, 4)};
  polygon->BoundsRect = MetaRect(0, 0, 6, 5);
  polygon->GeneratorId = 9;
  polygon->Tag = 3;
  polygon->Pen.Width = 4;
  TRLGraphicObject *copy = polygon->Clone(&target);
  ASSERT_EQ(target.ObjectCount(), 1);
  EXPECT_EQ(copy->Surface(), &target);
  EXPECT_EQ(copy->Tag, 0); // the tag is not copied
  EXPECT_EQ(copy->GeneratorId, 9);
  // Offset moves the points along with the bounds: (1, 1) becomes (6, 6). The checks on the
  // original afterwards prove that the copy has a point list of its own.
  copy->Offset(5, 5);
  auto *moved = dynamic_cast<TRLPolygonObject *>(copy);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Points[0], MetaPoint(6, 6));
  EXPECT_EQ(moved->BoundsRect, MetaRect(5, 5, 11, 10));
  EXPECT_EQ(moved->Pen.Width, 4);
  EXPECT_EQ(polygon->Points[0], MetaPoint(1, 1));
  EXPECT_EQ(polygon->BoundsRect, MetaRect(0, 0, 6, 5));
}

TEST(GraphicObjects, ClonesOfEveryKindStoreTheSameBytes) {
  TRLGraphicSurface source, target;
  source.Fonts().Add("Courier New");
  std::vector<TRLGraphicObject *> objects;
  // Kinds are created in rising order, so objects[k - 1] is the object of kind k; the casts below
  // rely on that.
  for (uint8_t kind = 1; kind <= 11; ++kind)
    objects.push_back(CreateObjectOfKind(kind, &source));
  auto *pixel = ObjectAs<TRLPixelObject>(objects[0]);
  pixel->Color = MetaColor(1, 2, 3);
  auto *line = ObjectAs<TRLLineObject>(objects[1]);
  line->FromPoint = MetaPoint(1, 2);
  line->ToPoint = MetaPoint(3, 4);
  line->Pen.Width = 2;
  line->Brush.Color = MetaColor(4, 5, 6);
  auto *rect = ObjectAs<TRLRectangleObject>(objects[2]);
  rect->Pen.Color = MetaColor(7, 8, 9);
  rect->Pen.Style = MetaPenStyleDash;
  rect->Pen.Mode = MetaPenModeXor;
  rect->Pen.Width = 3;
  rect->Brush.Style = MetaBrushStyleCross;
  auto *text = ObjectAs<TRLTextObject>(objects[3]);
  text->Text = "copied";
  text->Origin = MetaPoint(5, 6);
  text->Alignment = MetaTextAlignmentRight;
  text->Layout = MetaTextLayoutBottom;
  text->TextFlags = MetaTextFlagWordWrap;
  text->Font.Size = 14;
  text->Font.Style = MetaFontStyleItalic;
  ObjectAs<TRLFillRectObject>(objects[4])->Brush.Color = MetaColor(10, 11, 12);
  ObjectAs<TRLEllipseObject>(objects[5])->Pen.Width = 5;
  ObjectAs<TRLPolygonObject>(objects[6])->Points = {MetaPoint(1, 1), MetaPoint(2, 3)};
  ObjectAs<TRLPolylineObject>(objects[7])->Points = {MetaPoint(4, 4)};
  ObjectAs<TRLImageObject>(objects[8])->Data = "NIL";
  ObjectAs<TRLImageObject>(objects[8])->Parity = true;
  // Bounds, group and generator differ from object to object, so a clone that took them from a
  // default or from a neighbour would store other bytes.
  int n = 0;
  for (TRLGraphicObject *o : objects) {
    o->BoundsRect = MetaRect(n, n + 1, n + 20, n + 30);
    o->GroupId = 100 + n;
    o->GeneratorId = 200 + n;
    ++n;
  }
  for (TRLGraphicObject *o : objects) {
    TRLGraphicObject *copy = o->Clone(&target);
    EXPECT_EQ(ObjectKind(*copy), ObjectKind(*o));
    EXPECT_EQ(copy->Surface(), &target);
    TMemoryStream a, b;
    o->SaveToStream(a);
    copy->SaveToStream(b);
    EXPECT_EQ(b.AsString(), a.AsString()) << int(ObjectKind(*o));
  }
  EXPECT_EQ(target.ObjectCount(), 11);
  // The target started without face names; cloning the text brought over the one its font uses.
  EXPECT_EQ(target.Fonts().Count(), 1);
}

TEST(GraphicObjects, ClonesOfADerivedClassAreMadeByThatClass) {
  TRLGraphicSurface source, target;
  auto *marked = new TMarkedRectangle(&source);
  marked->Mark = 7;
  marked->Pen.Width = 2;
  // The cast gives null if Clone makes a plain rectangle, and Mark arrives only if the copying
  // goes through the overridden Assign.
  auto *copy = dynamic_cast<TMarkedRectangle *>(marked->Clone(&target));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Mark, 7);
  EXPECT_EQ(copy->Pen.Width, 2);
  EXPECT_EQ(target.ObjectCount(), 1);
}

TEST(GraphicObjects, CopyingTextsAcrossPages) {
  TRLGraphicSurface source, target;
  target.Fonts().Add("Courier New");
  auto *text = new TRLTextObject(&source);
  text->Font.SetName("Arial");
  text->Text = "x";
  auto *copy = dynamic_cast<TRLTextObject *>(text->Clone(&target));
  EXPECT_EQ(copy->Font.Name(), "Arial");
  // "Courier New" already holds place 0 on the target, so "Arial" is added at 1. The font has to
  // be carried over by name, because the same number can mean another face on another page.
  EXPECT_EQ(copy->Font.NameIndex(), 1);
  EXPECT_EQ(copy->Text, "x");

  // A page that has no face names yet: the copy works and adds none.
  TRLGraphicSurface bare, other;
  auto *plain = new TRLTextObject(&bare);
  plain->Text = "y";
  auto *plainCopy = dynamic_cast<TRLTextObject *>(plain->Clone(&other));
  EXPECT_EQ(plainCopy->Text, "y");
  EXPECT_EQ(other.Fonts().Count(), 0);
}

TEST(GraphicObjects, AssignNeedsTheSameKind) {
  TRLGraphicSurface page;
  TRLPixelObject pixel(&page);
  TRLLineObject line(&page);
  EXPECT_THROW(pixel.Assign(line), EConvertError);
}

TEST(GraphicObjects, Inflate) {
  TRLGraphicSurface page;
  page.Fonts().Add("Arial");
  TRLLineObject line(&page);
  line.BoundsRect = MetaRect(1, 1, 5, 5);
  line.FromPoint = MetaPoint(1, 3);
  line.ToPoint = MetaPoint(5, 5);
  // Inflate multiplies coordinates, x by the first factor and y by the second, measured from the
  // page origin. The position therefore scales with the size: (1, 3) becomes (2, 9).
  line.Inflate(2, 3);
  EXPECT_EQ(line.BoundsRect, MetaRect(2, 3, 10, 15));
  EXPECT_EQ(line.FromPoint, MetaPoint(2, 9));
  EXPECT_EQ(line.Pen.Width, 0); // a hairline stays one
  line.Pen.Width = 1;
  line.Inflate(2, 3);
  // With factors 2 and 3, a width of 1 becomes 2, not 3.
  EXPECT_EQ(line.Pen.Width, 2);

  TRLTextObject text(&page);
  text.BoundsRect = MetaRect(5, 5, 15, 15);
  text.Origin = MetaPoint(5, 7);
  text.Font.Size = 10;
  text.Font.Height = -13;
  text.Inflate(0.5, 0.25);
  EXPECT_EQ(text.BoundsRect, MetaRect(2, 1, 8, 4)); // 2.5 -> 2, 7.5 -> 8, 1.25 -> 1, 3.75 -> 4
  // Halves round to the even number, other values to the nearest: 5 * 0.5 = 2.5 gives 2, and 7 *
  // 0.25 = 1.75 gives 2.
  EXPECT_EQ(text.Origin, MetaPoint(2, 2));
  // The size follows the vertical factor: 10 * 0.25 = 2.5, where the horizontal one would give 5.
  // Height is left alone.
  EXPECT_EQ(text.Font.Size, 2); // 2.5 -> 2
  EXPECT_EQ(text.Font.Height, -13);

  TRLImageObject image(&page);
  image.BoundsRect = MetaRect(3, 3, 5, 5);
  image.Inflate(3, 3);
  EXPECT_EQ(image.BoundsRect, MetaRect(9, 9, 15, 15));
}

TEST(GraphicObjects, MacroExpansion) {
  TRLGraphicStorage *storage = new TRLGraphicStorage();
  storage->Macros().Add("LastPageNumber=9");
  storage->Macros().Add("Title={PageNumber}");
  auto *page = new TRLGraphicSurface();
  page->Macros().Add("PageNumber=3");
  page->Macros().Add("Empty=");
  // Names are looked up in the page's macros and then in those of its storage, so the page must be
  // added before "{LastPageNumber}" can be found.
  storage->Add(page);
  // Names match without regard to case. An unknown name stays in the text with its braces, while a
  // known macro with an empty value disappears, braces included.
  struct Case {
    const char *text, *shown;
  } cases[] = {
      {"Page {PageNumber} of {LastPageNumber}", "Page 3 of 9"},
      {"{abc", "{abc"},
      {"{Missing} {pagenumber}", "{Missing} 3"},
      {"{Title}", "{PageNumber}"}, // inserted values are not expanded again
      {"{}", "{}"},
      {"{{PageNumber}", "{{PageNumber}"}, // the name holds "{"
      {"a{Empty}b", "ab"},
      {"}{PageNumber}{", "}3{"},
  };
  auto *text = new TRLTextObject(page);
  for (const Case &c : cases) {
    text->Text = c.text;
    EXPECT_EQ(text->DisplayText(), c.shown) << c.text;
  }
  // A page macro of the storage's name wins.
  page->Macros().Add("LastPageNumber=4");
  text->Text = "{LastPageNumber}";
  EXPECT_EQ(text->DisplayText(), "4");
  storage->Macros().Clear();
  // This page belongs to no storage and has no macros, so the name stays as written.
  TRLGraphicSurface alone;
  TRLTextObject lone(&alone);
  lone.Text = "{LastPageNumber}";
  EXPECT_EQ(lone.DisplayText(), "{LastPageNumber}");
  storage->Free();
}

namespace {

// Larger than any kind, so that its memory comes another way.
class TBulkyObject : public TRLPixelObject {
public:
  using TRLPixelObject::TRLPixelObject;
  char Payload[400] = {};
};

class TFailingObject : public TRLPixelObject {
public:
  // The base constructor has finished and put the object on the page by the time this throws. The
  // language then runs the base destructor, which must take it off again.
  explicit TFailingObject(TRLGraphicSurface *surface) : TRLPixelObject(surface) {
    throw EInvalidOperation("no");
  }
};

} // namespace

// Objects are freed and made again by the thousand; the memory of one kind
// goes to the next object without any of them seeing another's data.
TEST(GraphicObjects, FreedObjectsMakeRoomForNewOnes) {
  std::string sample = PageTest::SamplePageBytes();
  TRLGraphicSurface target;
  std::vector<int> kinds;
  int misread = 0;
  for (int round = 0; round < 200; ++round) {
    TRLGraphicSurface page;
    TBytesStream in(sample);
    page.LoadFromStream(in);
    // Mismatches are counted and checked once after the loop, so a failure does not print a
    // message for each of the 200 rounds.
    misread += PageTest::Saved(page) != sample;
    // Free some objects one by one, then copy the rest and let the page go.
    delete page.Objects(round % 11);
    // The sample holds 11 objects. The delete above picks a different place each round (round 13
    // takes place 2), this one takes the first of the ten left, and nine remain to be copied.
    delete page.Objects(0);
    auto *bulky = new TBulkyObject(&page);
    // Writing the last byte touches the far end of the object's memory, which would do damage if
    // the object had been given a slot of ordinary size.
    bulky->Payload[399] = 1;
    delete bulky;
    for (int i = 0; i < page.ObjectCount(); ++i)
      kinds.push_back(ObjectKind(*page.Objects(i)));
    // The page is destroyed at the end of the round, so the target must hold copies of its own, in
    // the same order as the kinds noted above.
    target.DrawSurface(0, 0, page);
  }
  EXPECT_EQ(misread, 0);
  ASSERT_EQ(target.ObjectCount(), static_cast<int>(kinds.size()));
  int wrongKind = 0;
  for (int i = 0; i < target.ObjectCount(); ++i)
    wrongKind += ObjectKind(*target.Objects(i)) != kinds[i];
  EXPECT_EQ(wrongKind, 0);
  // Clearing frees the 1800 copies at once. A page loaded afterwards must still save exactly the
  // sample's bytes, with nothing left over from earlier objects.
  target.Clear();
  TRLGraphicSurface again;
  TBytesStream in(sample);
  again.LoadFromStream(in);
  EXPECT_EQ(PageTest::Saved(again), sample);

  // An object whose construction fails leaves its page as it was.
  EXPECT_THROW(new TFailingObject(&again), EInvalidOperation);
  EXPECT_EQ(again.ObjectCount(), 11);
  EXPECT_EQ(PageTest::Saved(again), sample);
}
