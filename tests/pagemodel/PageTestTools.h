// Helpers of the page-model tests: a builder of little-endian bytes for
// hand-made page streams and page files, a sample page holding one object of
// every kind, the bytes that page must be written as, and an owner of a storage.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/core/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Streams.h"

namespace PageTest {

// A storage of a test, freed as its owner would free it.
using StoragePtr = TOwned<TRLGraphicStorage>;

struct Bytes {
  std::string s;
  Bytes &i32(int32_t v) {
    s.append(reinterpret_cast<const char *>(&v), 4);
    return *this;
  }
  Bytes &u16(uint16_t v) {
    s.append(reinterpret_cast<const char *>(&v), 2);
    return *this;
  }
  Bytes &u8(int v) {
    s += static_cast<char>(v);
    return *this;
  }
  Bytes &raw(std::string_view v) {
    s.append(v);
    return *this;
  }
  Bytes &str(std::string_view v) { return i32(static_cast<int32_t>(v.size())).raw(v); }
  Bytes &rect(int l, int t, int r, int b) { return i32(l).i32(t).i32(r).i32(b); }
  Bytes &pen(int r, int g, int b, int mode, int style, int width) {
    return u8(r).u8(g).u8(b).u8(mode).u8(style).i32(width);
  }
  Bytes &brush(int r, int g, int b, int style) { return u8(r).u8(g).u8(b).u8(style); }
  // One object of a page stream: kind, data size, data.
  Bytes &object(int kind, const Bytes &data) {
    return u8(kind).i32(static_cast<int32_t>(data.s.size())).raw(data.s);
  }
};

// One 120-byte record of an old page, filled by offset.
struct OldRecord {
  uint8_t b[120] = {};
  OldRecord() { put32(112, -1); }
  OldRecord &put32(int at, int32_t v) {
    std::memcpy(b + at, &v, 4);
    return *this;
  }
  OldRecord &put8(int at, int v) {
    b[at] = static_cast<uint8_t>(v);
    return *this;
  }
  OldRecord &rect(int l, int t, int r, int bt) {
    return put32(0, l).put32(4, t).put32(8, r).put32(12, bt);
  }
  std::string str() const { return std::string(reinterpret_cast<const char *>(b), 120); }
};

// The file of a small picture, as the picture's own stream holds it.
inline std::string PictureFile(const TGraphic &picture) {
  TMemoryStream out;
  picture.SaveToStream(out);
  return out.AsString();
}

// A 2 x 2 bitmap, red but for a blue top-left pixel.
inline std::string BitmapFile() {
  TRLBitmap bitmap(2, 2);
  bitmap.Canvas().Brush.Color = clRed;
  bitmap.Canvas().FillRect(Rect(0, 0, 2, 2));
  bitmap.Canvas().SetPixel(0, 0, clBlue);
  return PictureFile(bitmap);
}

inline std::string IconFile() {
  TIcon icon;
  icon.SetImage(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {false, false, false, true});
  return PictureFile(icon);
}

inline std::string Saved(const TRLGraphicSurface &page) {
  TMemoryStream out;
  page.SaveToStream(out);
  return out.AsString();
}

// A page of 200 x 100 pixels with one object of each kind in kind order, all
// of group 7; the text refers to the macro PageNo.
inline void FillSamplePage(TRLGraphicSurface &page) {
  using namespace RLMetaFile;
  page.Width = 200;
  page.Height = 100;
  page.Macros().Add("PageNo=3");
  auto *pixel = new TRLPixelObject(&page);
  pixel->BoundsRect = MetaRect(10, 10, 11, 11);
  pixel->Color = MetaColor(1, 2, 3);
  auto *line = new TRLLineObject(&page);
  line->BoundsRect = MetaRect(4, 5, 51, 61);
  line->FromPoint = MetaPoint(5, 6);
  line->ToPoint = MetaPoint(50, 60);
  line->Pen.Width = 2;
  line->Pen.Style = MetaPenStyleDash;
  auto *rect = new TRLRectangleObject(&page);
  rect->BoundsRect = MetaRect(20, 20, 40, 30);
  rect->Brush.Style = MetaBrushStyleClear;
  auto *text = new TRLTextObject(&page);
  text->BoundsRect = MetaRect(0, 0, 80, 16);
  text->Origin = MetaPoint(2, 1);
  text->Text = "Page {PageNo}";
  text->Alignment = MetaTextAlignmentRight;
  text->Font.SetName("Arial");
  text->Font.PixelsPerInch = 96;
  text->Font.Height = -16;
  text->Font.Size = 12;
  text->Font.Style = MetaFontStyleBold;
  text->Brush.Color = MetaColor(255, 255, 255);
  auto *fill = new TRLFillRectObject(&page);
  fill->BoundsRect = MetaRect(1, 2, 3, 4);
  fill->Brush.Color = MetaColor(9, 8, 7);
  auto *ellipse = new TRLEllipseObject(&page);
  ellipse->BoundsRect = MetaRect(60, 60, 90, 80);
  ellipse->Pen.Color = MetaColor(0, 0, 255);
  auto *polygon = new TRLPolygonObject(&page);
  polygon->BoundsRect = MetaRect(99, 99, 121, 111);
  polygon->Points = {MetaPoint(100, 100), MetaPoint(120, 100), MetaPoint(110, 110)};
  auto *polyline = new TRLPolylineObject(&page);
  polyline->BoundsRect = MetaRect(0, 90, 200, 91);
  polyline->Points = {MetaPoint(0, 90), MetaPoint(199, 90)};
  auto *image = new TRLImageObject(&page);
  image->BoundsRect = MetaRect(150, 10, 160, 20);
  image->Data = "NIL";
  image->Parity = true;
  auto *clip = new TRLSetClipRectObject(&page);
  clip->BoundsRect = MetaRect(0, 0, 100, 50);
  auto *reset = new TRLResetClipRectObject(&page);
  reset->BoundsRect = MetaRect(0, 0, 200, 100);
  for (int i = 0; i < page.ObjectCount(); ++i)
    page.Objects(i)->GroupId = 7;
  reset->GeneratorId = 42;
}

// The page stream of the sample page, built from the stream layout.
inline std::string SamplePageBytes() {
  auto base = [](int l, int t, int r, int b, int generator = 0) {
    Bytes d;
    d.rect(l, t, r, b).i32(7).i32(generator);
    return d;
  };
  Bytes out;
  out.raw("RLGraphicSurface3\x1A").i32(200).i32(100);
  out.i32(1).str("PageNo=3");
  out.i32(1).str("Arial");
  out.i32(11);
  out.object(1, base(10, 10, 11, 11).u8(1).u8(2).u8(3));
  out.object(
      2, base(4, 5, 51, 61).i32(5).i32(6).i32(50).i32(60).pen(0, 0, 0, 5, 2, 2).brush(0, 0, 0, 1));
  out.object(3, base(20, 20, 40, 30).pen(0, 0, 0, 5, 1, 0).brush(0, 0, 0, 2));
  out.object(4, base(0, 0, 80, 16)
                    .u8(2)
                    .u8(1)
                    .i32(2)
                    .i32(1)
                    .u16(5)
                    .str("Page {PageNo}")
                    .brush(255, 255, 255, 1)
                    .i32(96)
                    .u8(0)
                    .u8(0)
                    .u8(0)
                    .u8(0)
                    .i32(-16)
                    .i32(0)
                    .u8(1)
                    .i32(12)
                    .u8(1));
  out.object(5, base(1, 2, 3, 4).brush(9, 8, 7, 1));
  out.object(6, base(60, 60, 90, 80).pen(0, 0, 255, 5, 1, 0).brush(0, 0, 0, 1));
  out.object(7, base(99, 99, 121, 111)
                    .pen(0, 0, 0, 5, 1, 0)
                    .brush(0, 0, 0, 1)
                    .i32(3)
                    .i32(100)
                    .i32(100)
                    .i32(120)
                    .i32(100)
                    .i32(110)
                    .i32(110));
  out.object(8, base(0, 90, 200, 91).pen(0, 0, 0, 5, 1, 0).i32(2).i32(0).i32(90).i32(199).i32(90));
  out.object(9, base(150, 10, 160, 20).str("NIL").u8(1));
  out.object(10, base(0, 0, 100, 50));
  out.object(11, base(0, 0, 200, 100, 42));
  return out.s;
}

} // namespace PageTest
