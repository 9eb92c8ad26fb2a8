// Page files of every version: golden bytes, old records and orientation
// lines, pictures, round trips on disk and damaged or oversized files.
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

#include "PageTestTools.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/system/Streams.h"

using namespace RLMetaFile;
using PageTest::Bytes;
using PageTest::OldRecord;
using PageTest::StoragePtr;

namespace {

// The storage's current file version decides the format written, so tests set it before calling
// this.
std::string Save(TRLGraphicStorage &storage) {
  TMemoryStream out;
  storage.SaveToStream(out);
  return out.AsString();
}

void Load(TRLGraphicStorage &storage, const std::string &bytes) {
  TBytesStream in(bytes);
  storage.LoadFromStream(in);
}

// A page that the old format can hold without loss of what these tests check.
TRLGraphicSurface *LegacyPage() {
  // Each object joins the page through its constructor, in the order of creation, which is also
  // the order of the records in the file. Callers hand the page to a storage with Add and don't
  // delete it themselves.
  auto *page = new TRLGraphicSurface();
  page->Width = 300;
  page->Height = 200;
  auto *pixel = new TRLPixelObject(page);
  pixel->BoundsRect = MetaRect(1, 2, 3, 4);
  pixel->Color = MetaColor(10, 20, 30);
  auto *line = new TRLLineObject(page);
  // One unit wider than the two points on each side. An old line record stores only the points, so
  // this rectangle comes back as 5, 6, 7, 8.
  line->BoundsRect = MetaRect(4, 5, 8, 9);
  line->FromPoint = MetaPoint(5, 6);
  line->ToPoint = MetaPoint(7, 8);
  line->Pen.Color = MetaColor(1, 2, 3);
  line->Pen.Mode = MetaPenModeXor;
  line->Pen.Style = MetaPenStyleDot;
  line->Pen.Width = 2;
  auto *hello = new TRLTextObject(page);
  hello->BoundsRect = MetaRect(0, 0, 50, 10);
  hello->Origin = MetaPoint(1, 2);
  hello->Text = "Hello";
  hello->Alignment = MetaTextAlignmentCenter;
  hello->Brush.Color = MetaColor(255, 255, 255);
  hello->Font.SetName("Arial");
  hello->Font.Color = MetaColor(0, 0, 255);
  hello->Font.Height = -16;
  hello->Font.Pitch = MetaFontPitchFixed;
  hello->Font.Style = MetaFontStyleBold | MetaFontStyleItalic;
  auto *world = new TRLTextObject(page);
  world->BoundsRect = MetaRect(0, 20, 50, 30);
  world->Text = "World";
  world->TextFlags = MetaTextFlagIntegralHeight;
  // Matches "Arial" without regard to case, so both texts share one face name and the old string
  // table holds it once.
  world->Font.SetName("ARIAL");
  auto *image = new TRLImageObject(page);
  image->BoundsRect = MetaRect(10, 10, 20, 20);
  // The first three letters name the kind of picture. Old files keep only the bytes after them in
  // the string table and put the kind in the record.
  image->Data = "BMP" + PageTest::BitmapFile();
  auto *polygon = new TRLPolygonObject(page);
  polygon->BoundsRect = MetaRect(-1, -1, 11, 6);
  polygon->Points = {MetaPoint(0, 0), MetaPoint(10, 0), MetaPoint(5, 5)};
  polygon->Brush.Style = MetaBrushStyleClear;
  auto *clip = new TRLSetClipRectObject(page);
  clip->BoundsRect = MetaRect(0, 0, 100, 100);
  // Must follow the clip object above: an old record that ends clipping without an earlier start
  // is dropped when read. Its rectangle is the one to restore.
  auto *reset = new TRLResetClipRectObject(page);
  reset->BoundsRect = MetaRect(0, 0, 300, 200);
  return page;
}

// LegacyPage in the old page layout, built field by field.
std::string LegacyPageBytes() {
  // Vertices are packed as pairs of 32-bit numbers in one string, so three points take 24 bytes.
  Bytes points;
  points.i32(0).i32(0).i32(10).i32(0).i32(5).i32(5);
  Bytes out;
  out.i32(300).i32(200);
  // The string table comes before the records, which refer to it by index: 0 "Hello", 1 "Arial", 2
  // "World", 3 the bitmap, 4 the vertices. A change in this order means changing the indexes at
  // offsets 104 and 112 below.
  out.i32(5).str("Hello").str("Arial").str("World").str(PageTest::BitmapFile()).str(points.s);
  out.i32(8);
  // Each record has a fixed size of 120 bytes, whatever its kind. The kind is the byte at offset
  // 28, and fields not set here are expected to be as OldRecord leaves them.
  out.raw(OldRecord().rect(1, 2, 3, 4).put8(28, 0).put8(32, 10).put8(33, 20).put8(34, 30).str());
  // The rectangle of a line record is its two end points. The pen mode at offset 44 is 14 for xor,
  // while the current pen bytes use 15, so modes are translated between the formats.
  out.raw(OldRecord()
              .rect(5, 6, 7, 8)
              .put8(28, 1)
              .put8(36, 1)
              .put8(40, 1)
              .put8(41, 2)
              .put8(42, 3)
              .put8(44, 14)
              .put8(45, 2)
              .put32(48, 2)
              .str());
  // Sets the two bytes common to both text records. It takes the record by value and returns the
  // changed copy, on which the calls below carry on.
  auto text = [](OldRecord r) { return r.put8(52, 1).put8(64, 1); };
  // Kind 3 is a text with auto-size and kind 4, used for "World", one without; the flag is carried
  // by the kind. Offset 104 is the index of the face name and 112 that of the text.
  out.raw(text(OldRecord())
              .rect(0, 0, 50, 10)
              .put32(16, 1)
              .put32(20, 2)
              .put8(28, 3)
              .put8(56, 255)
              .put8(57, 255)
              .put8(58, 255)
              .put8(74, 255)
              .put32(76, -16)
              .put8(80, 2)
              .put8(92, 3)
              .put32(104, 1)
              .put32(112, 0)
              .put8(116, 2)
              .put8(117, 1)
              .str());
  out.raw(text(OldRecord()).rect(0, 20, 50, 30).put8(28, 4).put32(104, 1).put32(112, 2).str());
  // Byte 24 gives the kind of picture, 0 for a bitmap, and the index at 112 leads to its bytes.
  out.raw(OldRecord().rect(10, 10, 20, 20).put8(28, 6).put32(24, 0).put32(112, 3).str());
  out.raw(OldRecord()
              .rect(-1, -1, 11, 6)
              .put8(28, 9)
              .put8(36, 1)
              .put8(44, 4)
              .put8(52, 1)
              .put8(60, 1)
              .put32(112, 4)
              .str());
  // Kind 11 starts clipping and kind 12 ends it; both carry just a rectangle.
  out.raw(OldRecord().rect(0, 0, 100, 100).put8(28, 11).str());
  out.raw(OldRecord().rect(0, 0, 300, 200).put8(28, 12).str());
  return out.s;
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its own checks.
void ExpectLegacyPageRead(TRLGraphicSurface *page) {
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Width, 300);
  // One object for each record, in file order; the casts below rely on that order.
  ASSERT_EQ(page->ObjectCount(), 8);
  auto *pixel = dynamic_cast<TRLPixelObject *>(page->Objects(0));
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(pixel->Color, MetaColor(10, 20, 30));
  auto *line = dynamic_cast<TRLLineObject *>(page->Objects(1));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->BoundsRect, MetaRect(5, 6, 7, 8)); // both points, not widened
  EXPECT_EQ(line->Pen.Mode, MetaPenModeXor);
  EXPECT_EQ(line->Pen.Style, MetaPenStyleDot);
  EXPECT_EQ(line->Pen.Width, 2);
  auto *hello = dynamic_cast<TRLTextObject *>(page->Objects(2));
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->Text, "Hello");
  // Auto-size comes from record kind 3.
  EXPECT_EQ(hello->TextFlags, MetaTextFlagAutoSize | MetaTextFlagIntegralHeight);
  EXPECT_EQ(hello->Alignment, MetaTextAlignmentCenter);
  EXPECT_EQ(hello->Origin, MetaPoint(1, 2));
  EXPECT_EQ(hello->Font.Name(), "Arial");
  // LegacyPage sets neither this nor the size. Reading takes 96 pixels per inch and works out the
  // size from the height: 16 x 72 / 96 = 12.
  EXPECT_EQ(hello->Font.PixelsPerInch, 96);
  EXPECT_EQ(hello->Font.Size, 12);
  EXPECT_EQ(hello->Font.Pitch, MetaFontPitchFixed);
  EXPECT_EQ(hello->Font.Style, 3);
  EXPECT_EQ(hello->Font.Color, MetaColor(0, 0, 255));
  EXPECT_EQ(hello->Brush.Color, MetaColor(255, 255, 255));
  auto *world = dynamic_cast<TRLTextObject *>(page->Objects(3));
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->TextFlags, MetaTextFlagIntegralHeight); // no auto-size in a kind 4 record
  auto *image = dynamic_cast<TRLImageObject *>(page->Objects(4));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Data, "BMP" + PageTest::BitmapFile());
  auto *polygon = dynamic_cast<TRLPolygonObject *>(page->Objects(5));
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->Points,
            (TRLMetaPointArray{MetaPoint(0, 0), MetaPoint(10, 0), MetaPoint(5, 5)}));
  EXPECT_EQ(polygon->Brush.Style, MetaBrushStyleClear);
  EXPECT_EQ(page->Objects(6)->BoundsRect, MetaRect(0, 0, 100, 100));
  EXPECT_EQ(page->Objects(7)->BoundsRect, MetaRect(0, 0, 300, 200)); // the restored rectangle
}

// Version 3 starts with an 18-byte signature, a 32-bit count of macros and the macros as strings
// with their length in front. Without macros that makes 22 bytes, on which the positions in the
// damaged files are based.
std::string V3Header(std::initializer_list<const char *> macros) {
  Bytes b;
  b.raw("RLGraphicStorage3\x1A").i32(static_cast<int32_t>(macros.size()));
  for (const char *m : macros)
    b.str(m);
  return b.s;
}

} // namespace

TEST(PageFiles, EmptyStorageVersion3) {
  StoragePtr storage(new TRLGraphicStorage());
  // The title is kept as a macro line, so it reaches the file as "Title=T".
  storage->SetTitle("T");
  std::string bytes = Save(*storage);
  EXPECT_EQ(bytes, V3Header({"Title=T"}) + Bytes().i32(0).s);
  StoragePtr back(new TRLGraphicStorage());
  Load(*back, bytes);
  EXPECT_EQ(back->PageCount(), 0);
  EXPECT_EQ(back->Title(), "T");
}

TEST(PageFiles, GoldenVersion3) {
  StoragePtr storage(new TRLGraphicStorage());
  storage->Macros().Add("Title=Sales");
  for (int i = 0; i < 2; ++i) {
    auto *page = new TRLGraphicSurface();
    PageTest::FillSamplePage(*page);
    storage->Add(page);
  }
  std::string stream = PageTest::SamplePageBytes();
  std::string header = V3Header({"Title=Sales"});
  // The first page follows the header, the 4-byte page count and two 4-byte positions. The second
  // follows the first page's 4-byte length and its bytes.
  int32_t first = static_cast<int32_t>(header.size() + 4 + 8);
  int32_t second = first + 4 + static_cast<int32_t>(stream.size());
  std::string expected = header + Bytes().i32(2).i32(first).i32(second).s;
  expected += Bytes().str(stream).str(stream).s;
  std::string bytes = Save(*storage);
  EXPECT_EQ(bytes, expected);

  StoragePtr back(new TRLGraphicStorage());
  // Starts from another version so that the 3 found after loading must have come from the file.
  back->SetFileVersion(1);
  Load(*back, bytes);
  EXPECT_EQ(back->FileVersion(), 3);
  ASSERT_EQ(back->PageCount(), 2);
  EXPECT_EQ(PageTest::Saved(*back->Pages(1)), stream);
  // Pages pass through load and save byte for byte.
  EXPECT_EQ(Save(*back), bytes);

  // Written after 100 bytes of something else, positions count from the
  // stream's first byte.
  TMemoryStream out;
  out.WriteBuffer(std::string(100, 'x').data(), 100);
  storage->SaveToStream(out);
  std::string shifted = out.AsString();
  TBytesStream table(shifted);
  // Skips the foreign bytes, the header and the page count, to land on the first position.
  table.Seek(100 + header.size() + 4, soBeginning);
  EXPECT_EQ(table.ReadValue<int32_t>(), first + 100);
  TBytesStream in(shifted);
  // Loading starts where the stream stands, yet the positions in the table already include the 100
  // bytes.
  in.Seek(100, soBeginning);
  back->LoadFromStream(in);
  EXPECT_EQ(PageTest::Saved(*back->Pages(0)), stream);
}

TEST(PageFiles, GoldenVersions1And2) {
  StoragePtr storage(new TRLGraphicStorage());
  // Old files store the orientation one lower than memory does, hence "Orientation=1" in the
  // expected bytes below.
  storage->Macros().Add("Orientation=2");
  storage->Macros().Add("Title=T");
  storage->Add(LegacyPage());
  std::string old = LegacyPageBytes();

  storage->SetFileVersion(2);
  std::string v2 = Save(*storage);
  // After the macros come the page count and the page's position. That position is 0 although the
  // page lies behind the header, so it isn't counted from the start of the file.
  std::string expected2 =
      Bytes().raw("RPF2\x1A").i32(2).str("Orientation=1").str("Title=T").i32(1).i32(0).raw(old).s;
  EXPECT_EQ(v2, expected2);

  storage->SetFileVersion(1);
  std::string v1 = Save(*storage);
  // Version 1 has no macro section at all: the page count follows the signature directly, and
  // title and orientation are lost.
  EXPECT_EQ(v1, Bytes().raw("Rudiri Metafile\x1A").i32(1).i32(0).raw(old).s);

  StoragePtr back(new TRLGraphicStorage());
  Load(*back, v2);
  EXPECT_EQ(back->FileVersion(), 2);
  // Raised by one again on reading, back to the value in memory.
  EXPECT_EQ(back->Orientation(), 2);
  EXPECT_EQ(back->Title(), "T");
  ExpectLegacyPageRead(back->Pages(0));
  EXPECT_EQ(back->Pages(0)->Orientation(), 2); // the storage's paper goes into each page
  EXPECT_EQ(Save(*back), v2);                  // saved again in its own version

  Load(*back, v1);
  EXPECT_EQ(back->FileVersion(), 1);
  // The macros left from the version 2 load are gone, not merged. Without an orientation line the
  // storage answers 1, and that default is still written into the page's own macros below.
  EXPECT_EQ(back->Macros().Count(), 0);
  EXPECT_EQ(back->Orientation(), 1);
  ExpectLegacyPageRead(back->Pages(0));
  EXPECT_EQ(back->Pages(0)->Macros().Values("Orientation"), "1");
  EXPECT_EQ(back->Pages(0)->PaperWidth(), 0);
  EXPECT_EQ(Save(*back), v1);

  // Version 1 and 2 positions do not depend on where the file starts.
  back->SetFileVersion(2);
  // Loading sets the version back to 2 from the file, so the save below is in version 2 whatever
  // was set before.
  Load(*back, v2);
  TMemoryStream out;
  out.WriteBuffer("12345", 5);
  back->SaveToStream(out);
  EXPECT_EQ(out.AsString().substr(5), v2);
}

// Old versions decode pictures while they read, so one whose bytes are no
// picture of its kind is saved as none: every file saved in them loads.
TEST(PageFiles, OldVersionsSaveOnlyPicturesThatDecode) {
  std::string bitmap = PageTest::BitmapFile(), icon = PageTest::IconFile();
  // In turn: a good bitmap, a good icon, an icon without bytes, an icon and a bitmap with
  // unreadable bytes, and a kind the old formats can't name. Entries of readBack match these by
  // index.
  const std::string data[] = {"BMP" + bitmap, "ICO" + icon, "ICO", "ICO\1\2\3", "BMPabc", "JPGabc"};
  const std::string readBack[] = {"BMP" + bitmap, "ICO" + icon, "NIL", "NIL", "NIL", "NIL"};
  for (int version = 1; version <= 2; ++version) {
    StoragePtr storage(new TRLGraphicStorage());
    auto *page = new TRLGraphicSurface();
    for (const std::string &d : data) {
      auto *image = new TRLImageObject(page);
      image->BoundsRect = MetaRect(0, 0, 10, 10);
      image->Data = d;
    }
    storage->Add(page);
    storage->SetFileVersion(version);
    StoragePtr back(new TRLGraphicStorage());
    Load(*back, Save(*storage));
    ASSERT_EQ(back->PageCount(), 1) << version;
    TRLGraphicSurface *read = back->Pages(0);
    // A picture that can't be decoded loses its data but not its object, so the indexes still line
    // up.
    ASSERT_EQ(read->ObjectCount(), static_cast<int>(std::size(data))) << version;
    for (size_t i = 0; i < std::size(data); ++i)
      EXPECT_EQ(dynamic_cast<TRLImageObject *>(read->Objects(static_cast<int>(i)))->Data,
                readBack[i])
          << version << " " << data[i].substr(0, 6);
  }
}

TEST(PageFiles, OrientationLinesOfOldFiles) {
  // Only a line named "Orientation" with an equals sign is changed, ignoring case and blanks round
  // the sign. 2 is written as 1 and read as 2 again; a value that is no number counts as 1 and is
  // written as 0. Blanks are lost, the spelling of the name is kept, and other lines pass
  // untouched.
  struct Case {
    const char *inMemory, *written, *readBack;
  } cases[] = {
      {"Orientation=2", "Orientation=1", "Orientation=2"},
      {"Orientation = 2", "Orientation=1", "Orientation=2"},
      {"orientation=1", "orientation=0", "orientation=1"},
      {"Orientation=x", "Orientation=0", "Orientation=1"},
      {"Orientations=2", "Orientations=2", "Orientations=2"},
      {"Orientation", "Orientation", "Orientation"},
  };
  for (const Case &c : cases) {
    StoragePtr storage(new TRLGraphicStorage());
    storage->Macros().Add(c.inMemory);
    storage->SetFileVersion(2);
    std::string bytes = Save(*storage);
    EXPECT_EQ(bytes, Bytes().raw("RPF2\x1A").i32(1).str(c.written).i32(0).s) << c.inMemory;
    Load(*storage, bytes);
    EXPECT_EQ(storage->Macros()[0], c.readBack) << c.inMemory;
  }
}

TEST(PageFiles, OldRecordsRead) {
  // Builds a version 1 file with a single 10 x 10 page from a string table and records. Indexes in
  // the records refer to the order of the strings passed in.
  auto file = [](std::vector<std::string> strings, std::vector<OldRecord> records) {
    Bytes b;
    b.raw("Rudiri Metafile\x1A").i32(1).i32(0).i32(10).i32(10);
    b.i32(static_cast<int32_t>(strings.size()));
    for (const std::string &s : strings)
      b.str(s);
    b.i32(static_cast<int32_t>(records.size()));
    for (const OldRecord &r : records)
      b.raw(r.str());
    return b.s;
  };
  StoragePtr storage(new TRLGraphicStorage());
  // The size is the height times -72 / 96, rounded: -13 gives 9.75 and so 10, -2 gives 1.5 and so
  // 2. A positive height gives a negative size.
  struct Height {
    int height, size;
  } heights[] = {{-16, 12}, {-13, 10}, {16, -12}, {-2, 2}, {-10, 8}}; // 7.5 rounds to 8
  for (const Height &h : heights) {
    Load(*storage, file({"t", "Arial"},
                        {OldRecord().put8(28, 4).put32(104, 1).put32(112, 0).put32(76, h.height)}));
    auto *text = dynamic_cast<TRLTextObject *>(storage->Pages(0)->Objects(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Font.Size, h.size) << h.height;
    EXPECT_EQ(text->Font.Height, h.height);
  }

  // Kinds 13 and above, and an end of clipping without its start, are left out.
  Load(*storage, file({}, {OldRecord().put8(28, 13), OldRecord().put8(28, 12),
                           OldRecord().put8(28, 255), OldRecord().put8(28, 5).rect(1, 1, 2, 2)}));
  // Of the four records only the last, kind 5, is kept; the kind 12 has no kind 11 before it.
  ASSERT_EQ(storage->Pages(0)->ObjectCount(), 1);
  EXPECT_EQ(ObjectKind(*storage->Pages(0)->Objects(0)), 5);

  // Pictures: 0 bitmap, 2 icon, anything else no picture (whatever its string).
  std::string bitmap = PageTest::BitmapFile(), icon = PageTest::IconFile();
  Load(*storage, file({bitmap, icon}, {OldRecord().put8(28, 6).put32(112, 0).put8(24, 0),
                                       OldRecord().put8(28, 7).put32(112, 1).put8(24, 2),
                                       OldRecord().put8(28, 6).put32(112, -1).put8(24, 1)}));
  TRLGraphicSurface *page = storage->Pages(0);
  EXPECT_EQ(dynamic_cast<TRLImageObject *>(page->Objects(0))->Data, "BMP" + bitmap);
  EXPECT_EQ(dynamic_cast<TRLImageObject *>(page->Objects(1))->Data, "ICO" + icon);
  // Its index of -1 is never looked up, since the kind already says there is no picture; otherwise
  // this load would fail.
  EXPECT_EQ(dynamic_cast<TRLImageObject *>(page->Objects(2))->Data, "NIL");
  // A picture that is no bitmap raises the picture loader's error.
  EXPECT_THROW(Load(*storage, file({"abc"}, {OldRecord().put8(28, 6).put32(112, 0)})),
               EInvalidGraphic);
  // The page from the successful load before is gone too: a failed load doesn't fall back to the
  // earlier contents.
  EXPECT_EQ(storage->PageCount(), 0);

  // A vertex list keeps whole vertices only.
  Load(*storage, file({std::string(20, '\1')}, {OldRecord().put8(28, 10).put32(112, 0)}));
  // 20 bytes hold two vertices of 8 bytes; the 4 left over are dropped.
  EXPECT_EQ(dynamic_cast<TRLPolylineObject *>(storage->Pages(0)->Objects(0))->Points.size(), 2u);
}

TEST(PageFiles, PicturesThatAreNoBitmapOrIconLoadBackAsNone) {
  StoragePtr storage(new TRLGraphicStorage());
  auto *page = new TRLGraphicSurface();
  auto *image = new TRLImageObject(page);
  image->Data = "NIL";
  auto *icon = new TRLImageObject(page);
  icon->Data = "ICO" + PageTest::IconFile();
  storage->Add(page);
  storage->SetFileVersion(2);
  std::string bytes = Save(*storage);
  Load(*storage, bytes);
  EXPECT_EQ(dynamic_cast<TRLImageObject *>(storage->Pages(0)->Objects(0))->Data, "NIL");
  EXPECT_EQ(dynamic_cast<TRLImageObject *>(storage->Pages(0)->Objects(1))->Data,
            "ICO" + PageTest::IconFile());
}

TEST(PageFiles, FileVersions) {
  StoragePtr storage(new TRLGraphicStorage());
  EXPECT_EQ(storage->FileVersion(), 3);
  // The nearest values outside 1 to 3, and a negative one.
  for (int bad : {0, 4, -1}) {
    try {
      storage->SetFileVersion(bad);
      // Records a failure without throwing, so it is reached only when the call above accepts the
      // version, and the catch doesn't hide it.
      ADD_FAILURE() << bad;
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message, "Invalid file version!");
    }
    // A refused version leaves the earlier one in force.
    EXPECT_EQ(storage->FileVersion(), 3);
  }
}

TEST(PageFiles, FileRoundTripOnDisk) {
  StoragePtr storage(new TRLGraphicStorage());
  for (int i = 0; i < 12; ++i) {
    auto *page = new TRLGraphicSurface();
    PageTest::FillSamplePage(*page);
    // Makes each page recognisable, since the pages are otherwise alike.
    page->Width = i;
    storage->Add(page);
  }
  // The process id keeps test runs at the same time from sharing a file. The failing save at the
  // end removes the file, so the test has no clean-up of its own.
  std::string name = testing::TempDir() + "pages_" + std::to_string(getpid()) + ".rpf";
  storage->SaveToFile(name);
  StoragePtr back(new TRLGraphicStorage());
  back->LoadFromFile(name);
  ASSERT_EQ(back->PageCount(), 12);
  // Reading from last to first shows that each page is found by its index and not by reading on.
  for (int i = 11; i >= 0; --i)
    EXPECT_EQ(back->Pages(i)->Width, i);

  // A save that fails part way leaves no file behind.
  {
    // The storage keeps its loaded pages in a temporary file, and SaveToFile copies from there.
    // The inner block closes this second stream before the save runs.
    TFileStream temp(back->TempFileName(), fmOpenReadWrite);
    temp.SetSize(temp.Size() - 10); // the last page's record is cut short
  }
  EXPECT_THROW(back->SaveToFile(name), ERLPageFileError);
  // The good file saved earlier under this name is gone as well.
  EXPECT_NE(access(name.c_str(), F_OK), 0);
}

namespace {

// A stream that claims to start just below 2 GB, to see 32-bit fields refused.
class THighStream : public TMemoryStream {
public:
  // Leaves 100 bytes before the largest position that a signed 32-bit field can hold.
  static constexpr int64_t Base = INT32_MAX - 100;
  // Callers see positions that begin at Base. An absolute offset is brought down to the real
  // buffer, offsets from the current position or the end pass unchanged, and the result is raised
  // again. A new stream thus reports Base as its position.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == soBeginning)
      offset -= Base;
    return TMemoryStream::Seek(offset, origin) + Base;
  }
};

} // namespace

TEST(PageFiles, PositionsBeyond32BitsRaise) {
  StoragePtr storage(new TRLGraphicStorage());
  // The first page still fits, at Base + 38 (22 bytes of header, 4 of page count, 12 of
  // positions). It is the later pages that cross the limit.
  for (int i = 0; i < 3; ++i) {
    auto *page = new TRLGraphicSurface();
    PageTest::FillSamplePage(*page);
    storage->Add(page);
  }
  THighStream out;
  EXPECT_THROW(storage->SaveToStream(out), ERLPageFileError);
}

TEST(PageFiles, DamagedFiles) {
  StoragePtr source(new TRLGraphicStorage());
  source->SetTitle("T");
  for (int i = 0; i < 2; ++i) {
    auto *page = new TRLGraphicSurface();
    PageTest::FillSamplePage(*page);
    source->Add(page);
  }
  std::string v3 = Save(*source);
  source->Clear();
  source->Add(LegacyPage());
  source->SetFileVersion(2);
  std::string v2 = Save(*source);
  std::string oldPage = LegacyPageBytes();
  // Page count 1 and position 0; the cases below append the page itself.
  std::string v1Head = Bytes().raw("Rudiri Metafile\x1A").i32(1).i32(0).s;
  std::string badIndex = oldPage;
  // The second text is the fourth of eight records of 120 bytes, so it starts 5 x 120 bytes before
  // the end. Its text index at offset 112 becomes 99, in a table of five strings.
  badIndex.replace(oldPage.size() - 5 * 120 + 112, 4, Bytes().i32(99).s); // the second text

  // An empty message means that any Exception will do. An unknown signature is quoted up to its
  // end mark or 20 characters. Positions rest on the 22-byte empty header: with one page the
  // record starts at 22 + 4 + 4 = 30, with three at 22 + 4 + 12 = 38, the place all three shared
  // positions name.
  struct Case {
    const char *what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", "Corrupt file header \"\"!"},
      {"unknown signature", "RPF3\x1A" + v2.substr(5), "Corrupt file header \"RPF3\x1A\"!"},
      {"short signature", "RLGraph", "Corrupt file header \"RLGraph\"!"},
      {"no end of signature", std::string(25, 'Z'),
       "Corrupt file header \"" + std::string(20, 'Z') + "\"!"},
      {"cut in the macros", v3.substr(0, 25), ""},
      {"huge macro count", V3Header({}).substr(0, 18) + Bytes().i32(0x7FFFFFFF).s, ""},
      {"huge page count", V3Header({}) + Bytes().i32(0x40000000).s, ""},
      {"position past the end", V3Header({}) + Bytes().i32(1).i32(1000).s, ""},
      {"negative position", V3Header({}) + Bytes().i32(1).i32(-4).s, ""},
      {"huge page size", V3Header({}) + Bytes().i32(1).i32(30).i32(0x7FFFFFF0).s, ""},
      {"cut in a page", v3.substr(0, v3.size() - 30), ""},
      {"pages sharing one record",
       V3Header({}) + Bytes().i32(3).i32(38).i32(38).i32(38).str(PageTest::SamplePageBytes()).s,
       ""},
      {"cut in an old page", v2.substr(0, v2.size() - 200), ""},
      {"huge string count", v1Head + Bytes().i32(1).i32(1).i32(0x7FFFFFFF).s, ""},
      {"huge record count", v1Head + Bytes().i32(1).i32(1).i32(0).i32(0x1000000).s, ""},
      {"string past the end", v1Head + Bytes().i32(1).i32(1).i32(1).i32(500).raw("ab").s, ""},
      {"string index outside the table", v1Head + badIndex, "List index out of bounds (99)"},
  };
  for (const Case &c : cases) {
    StoragePtr storage(new TRLGraphicStorage());
    // Gives the storage a macro and a page first; with an empty one the checks after the failed
    // load would prove nothing.
    storage->Macros().Add("Before=1");
    storage->Add(LegacyPage());
    try {
      Load(*storage, c.bytes);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception &e) {
      if (!c.message.empty()) {
        EXPECT_EQ(e.Message, c.message) << c.what;
      }
    }
    EXPECT_EQ(storage->PageCount(), 0) << c.what; // a failed load leaves the storage cleared
    EXPECT_EQ(storage->Macros().Count(), 0) << c.what;
    EXPECT_EQ(storage->CachedPageCount(), 0) << c.what;
  }

  // A version 3 page is copied unread; its damage shows when the page is read.
  std::string spoiled = v3;
  // The first match is the signature inside page 0's record, so page 1 stays whole.
  size_t at = spoiled.find("RLGraphicSurface3");
  spoiled[at] = 'X';
  StoragePtr storage(new TRLGraphicStorage());
  Load(*storage, spoiled);
  // Loading succeeds and counts both pages, as their lengths and positions are still right.
  ASSERT_EQ(storage->PageCount(), 2);
  EXPECT_THROW(storage->Pages(0), ERLPageFileError);
  // Failing to read one page doesn't stop the others from being read.
  EXPECT_NE(storage->Pages(1), nullptr);
}
