// The page surface: drawing calls that record graphic objects, the clip stack,
// composition and cropping of pages, the cut row of page breaks, and the
// "RLGraphicSurface3" page stream.
#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaFileIO.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;
using namespace RLMetaVCL;

namespace {

// The array holds 19 bytes with its closing null. The 18 bytes written and compared are the 17
// letters and the 0x1A mark, so the size is given apart and the null never reaches the stream.
const char SurfaceSignature[] = "RLGraphicSurface3\x1A";
constexpr int SurfaceSignatureSize = 18;

// Both comparisons are strict, so rectangles that only touch do not meet: 0 to 10 and 10 to 20
// give 10 < 10, which is false. An empty or inverted rectangle meets nothing either, which is why
// LineTo and SetPixel give their objects bounds with some width and height.
template <class R> bool Intersects(const R &a, const R &b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// By the address of the class record, which costs no call; were a record ever
// made twice, its objects would only be scaled and measured the general way.
template <class T> bool Exactly(const TRLGraphicObject &o) { return &typeid(o) == &typeid(T); }

// Scaling by one leaves an object of the page's own kinds as it is, but for a
// pen of negative width, which any scaling makes 1 wide.
bool ScalesToItself(const TRLGraphicObject &o) {
  auto penKept = [](const TRLMetaPen &pen) { return pen.Width >= 0; };
  // The kind picks the class to test for, and the exact test then turns away a derived class that
  // shares the kind. A false answer costs no more than a call of Inflate, while a wrong true would
  // leave an object unscaled.
  switch (o.Kind()) {
  case TRLPixelObject::KindCode: return Exactly<TRLPixelObject>(o);
  case TRLLineObject::KindCode:
    return Exactly<TRLLineObject>(o) && penKept(static_cast<const TRLLineObject &>(o).Pen);
  case TRLRectangleObject::KindCode:
    return Exactly<TRLRectangleObject>(o) &&
           penKept(static_cast<const TRLRectangleObject &>(o).Pen);
  case TRLTextObject::KindCode: return Exactly<TRLTextObject>(o);
  case TRLFillRectObject::KindCode: return Exactly<TRLFillRectObject>(o);
  case TRLEllipseObject::KindCode:
    return Exactly<TRLEllipseObject>(o) && penKept(static_cast<const TRLEllipseObject &>(o).Pen);
  case TRLPolygonObject::KindCode:
    return Exactly<TRLPolygonObject>(o) && penKept(static_cast<const TRLPolygonObject &>(o).Pen);
  case TRLPolylineObject::KindCode:
    return Exactly<TRLPolylineObject>(o) && penKept(static_cast<const TRLPolylineObject &>(o).Pen);
  case TRLImageObject::KindCode: return Exactly<TRLImageObject>(o);
  case TRLSetClipRectObject::KindCode: return Exactly<TRLSetClipRectObject>(o);
  case TRLResetClipRectObject::KindCode: return Exactly<TRLResetClipRectObject>(o);
  default: return false;
  }
}

// The bytes SaveToStream writes for an object of the page's own kinds, so
// that its size can go before it; -1 for others, which are measured.
int64_t StreamedSize(const TRLGraphicObject &o) {
  // These sums must match what the SaveToStream of each class writes. The page's SaveToStream puts
  // the number in front of the object without measuring afterwards, and the loader steps to the
  // next object by it. A field added to a class has to be added here as well.
  constexpr int64_t base = TRLGraphicObject::StreamSize;
  constexpr int64_t pen = TRLMetaPen::StreamSize, brush = TRLMetaBrush::StreamSize;
  // A count of four bytes and eight bytes per point: three points take 4 + 8 * 3 = 28 bytes.
  auto points = [](const TRLMetaPointArray &p) { return 4 + 8 * static_cast<int64_t>(p.size()); };
  switch (o.Kind()) {
  case TRLPixelObject::KindCode: return Exactly<TRLPixelObject>(o) ? base + 3 : -1;
  case TRLLineObject::KindCode: return Exactly<TRLLineObject>(o) ? base + 16 + pen + brush : -1;
  case TRLRectangleObject::KindCode:
    return Exactly<TRLRectangleObject>(o) ? base + pen + brush : -1;
  case TRLTextObject::KindCode:
    return Exactly<TRLTextObject>(o)
               ? base + 12 + 4 +
                     static_cast<int64_t>(static_cast<const TRLTextObject &>(o).Text.size()) +
                     brush + TRLMetaFont::StreamSize
               : -1;
  case TRLFillRectObject::KindCode: return Exactly<TRLFillRectObject>(o) ? base + brush : -1;
  case TRLEllipseObject::KindCode: return Exactly<TRLEllipseObject>(o) ? base + pen + brush : -1;
  case TRLPolygonObject::KindCode:
    return Exactly<TRLPolygonObject>(o)
               ? base + pen + brush + points(static_cast<const TRLPolygonObject &>(o).Points)
               : -1;
  case TRLPolylineObject::KindCode:
    return Exactly<TRLPolylineObject>(o)
               ? base + pen + points(static_cast<const TRLPolylineObject &>(o).Points)
               : -1;
  case TRLImageObject::KindCode:
    return Exactly<TRLImageObject>(o)
               ? base + 4 +
                     static_cast<int64_t>(static_cast<const TRLImageObject &>(o).Data.size()) + 1
               : -1;
  case TRLSetClipRectObject::KindCode: return Exactly<TRLSetClipRectObject>(o) ? base : -1;
  case TRLResetClipRectObject::KindCode: return Exactly<TRLResetClipRectObject>(o) ? base : -1;
  default: return -1;
  }
}

} // namespace

// Report code draws through the same operations as the engine. Polygon takes
// an array, and the brush, font and pen are no objects a script holds, so
// those are not offered.
const TClassInfo &TRLGraphicSurface::StaticClass() {
  using T = TRLGraphicSurface;
  // The handlers below capture this helper by value, because the class record is static and
  // outlives the call that builds it; a captured reference would dangle after the first call.
  auto rect = [](const TMemberCall &c, size_t i) { return c.Arg<TRect>(i); };
  static const TClassInfo info =
      TClassBuilder<T>("TRLGraphicSurface")
          .Public()
          .PublicProperty("PenPos", &T::PenPos, [](T &t, TPoint p) { t.PenPos = p; })
          .Integer("Width", &T::Width)
          .Integer("Height", &T::Height)
          .PublicProperty("Margins", &T::Margins, [](T &t, TRect r) { t.Margins = r; })
          .Boolean("Modified", &T::Modified)
          .Integer("Tag", &T::Tag)
          .PublicProperty("Storage", &T::Storage)
          .Integer("PageIndex", &T::PageIndex)
          .Integer("ObjectCount", &T::ObjectCount)
          .Boolean("Opened", &T::Opened)
          .PublicProperty("ClipRect", [](T &t) { return t.ClipRect(); })
          .Strings("Fonts", [](const T &t) -> const TStringList & { return t.Fonts(); })
          .Strings("Macros", [](const T &t) -> const TStringList & { return t.Macros(); })
          .Integer("Orientation", &T::Orientation, &T::SetOrientation)
          .Float("PaperWidth", &T::PaperWidth, &T::SetPaperWidth)
          .Float("PaperHeight", &T::PaperHeight, &T::SetPaperHeight)
          .Float("OrientedPaperWidth", &T::OrientedPaperWidth)
          .Float("OrientedPaperHeight", &T::OrientedPaperHeight)
          .Integer("OrientedWidth", &T::OrientedWidth)
          .Integer("OrientedHeight", &T::OrientedHeight)
          .IndexedProperty(
              "Pixels", {Param<int>("X"), Param<int>("Y")}, MemberType<int>(),
              [](T &t, TMemberCall &c) {
                c.Return(static_cast<int>(t.GetPixel(c.Arg<int>(0), c.Arg<int>(1))));
              },
              [](T &t, TMemberCall &c) {
                // The setter records a pixel object on the page, so reading the same point back
                // through the getter does not return this colour but that of the brush.
                t.SetPixel(c.Arg<int>(0), c.Arg<int>(1), static_cast<TColor>(c.Value<int>()));
              })
          .PublicMethod("Open", {}, [](T &t, TMemberCall &) { t.Open(); })
          .PublicMethod("Close", {}, [](T &t, TMemberCall &) { t.Close(); })
          .PublicMethod("Clear", {}, [](T &t, TMemberCall &) { t.Clear(); })
          .PublicMethod("MoveTo", {Param<int>("X"), Param<int>("Y")},
                        [](T &t, TMemberCall &c) { t.MoveTo(c.Arg<int>(0), c.Arg<int>(1)); })
          .PublicMethod("LineTo", {Param<int>("X"), Param<int>("Y")},
                        [](T &t, TMemberCall &c) { t.LineTo(c.Arg<int>(0), c.Arg<int>(1)); })
          .PublicMethod(
              "Rectangle",
              {Param<int>("Left"), Param<int>("Top"), Param<int>("Right"), Param<int>("Bottom")},
              [](T &t, TMemberCall &c) {
                t.Rectangle(c.Arg<int>(0), c.Arg<int>(1), c.Arg<int>(2), c.Arg<int>(3));
              })
          .PublicMethod("FillRect", {Param<TRect>("Rect")},
                        [rect](T &t, TMemberCall &c) { t.FillRect(rect(c, 0)); })
          .PublicMethod("TextOut", {Param<int>("X"), Param<int>("Y"), Param<std::string>("Text")},
                        [](T &t, TMemberCall &c) {
                          t.TextOut(c.Arg<int>(0), c.Arg<int>(1), c.Arg<std::string>(2));
                        })
          .PublicMethod("TextOutEx",
                        {Param<int>("X"), Param<int>("Y"), Param<std::string>("Text"),
                         Param<int>("TextFlags")},
                        [](T &t, TMemberCall &c) {
                          t.TextOutEx(c.Arg<int>(0), c.Arg<int>(1), c.Arg<std::string>(2),
                                      static_cast<TRLMetaTextFlags>(c.Arg<int>(3)));
                        })
          .PublicMethod(
              "TextRectEx",
              {Param<TRect>("Rect"), Param<int>("X"), Param<int>("Y"), Param<std::string>("Text"),
               Param<int>("Alignment"), Param<int>("Layout"), Param<int>("TextFlags")},
              [rect](T &t, TMemberCall &c) {
                t.TextRectEx(rect(c, 0), c.Arg<int>(1), c.Arg<int>(2), c.Arg<std::string>(3),
                             static_cast<TRLMetaTextAlignment>(c.Arg<int>(4)),
                             static_cast<TRLMetaTextLayout>(c.Arg<int>(5)),
                             static_cast<TRLMetaTextFlags>(c.Arg<int>(6)));
              })
          .PublicMethod("Write", {Param<std::string>("Text")},
                        [](T &t, TMemberCall &c) { t.Write(c.Arg<std::string>(0)); })
          .PublicMethod("WriteLn", {Param<std::string>("Text")},
                        [](T &t, TMemberCall &c) { t.WriteLn(c.Arg<std::string>(0)); })
          .PublicMethod("Draw",
                        {Param<int>("X"), Param<int>("Y"), Param<TGraphic *>("Graphic"),
                         Param<bool>("Parity")},
                        [](T &t, TMemberCall &c) {
                          t.Draw(c.Arg<int>(0), c.Arg<int>(1), c.Arg<TGraphic *>(2),
                                 c.Arg<bool>(3));
                        })
          .PublicMethod("StretchDraw",
                        {Param<TRect>("Rect"), Param<TGraphic *>("Graphic"), Param<bool>("Parity")},
                        [rect](T &t, TMemberCall &c) {
                          t.StretchDraw(rect(c, 0), c.Arg<TGraphic *>(1), c.Arg<bool>(2));
                        })
          .PublicMethod("DrawProportional",
                        {Param<TRect>("Rect"), Param<TGraphic *>("Graphic"), Param<bool>("Center")},
                        [rect](T &t, TMemberCall &c) {
                          t.DrawProportional(rect(c, 0), c.Arg<TGraphic *>(1), c.Arg<bool>(2));
                        })
          .PublicMethod("DrawCropped",
                        {Param<TRect>("Rect"), Param<TGraphic *>("Graphic"), Param<bool>("Center")},
                        [rect](T &t, TMemberCall &c) {
                          t.DrawCropped(rect(c, 0), c.Arg<TGraphic *>(1), c.Arg<bool>(2));
                        })
          .PublicMethod("SetClipRect", {Param<TRect>("Rect")},
                        [rect](T &t, TMemberCall &c) { t.SetClipRect(rect(c, 0)); })
          .PublicMethod("ResetClipRect", {}, [](T &t, TMemberCall &) { t.ResetClipRect(); })
          .PublicMethod("PushClipRect", {Param<TRect>("Rect")},
                        [rect](T &t, TMemberCall &c) { t.PushClipRect(rect(c, 0)); })
          .PublicMethod("PopClipRect", {VarParam<TRect>("Rect")},
                        [rect](T &t, TMemberCall &c) {
                          // The popped rectangle goes back through the script's own variable, and
                          // the clip rectangle in force is not changed by it. With an empty stack
                          // PopClipRect throws before SetArg, so the variable keeps its value.
                          TRect r = rect(c, 0);
                          t.PopClipRect(r);
                          c.SetArg(0, r);
                        })
          .PublicFunction(
              "TextWidth", {Param<std::string>("Text")}, MemberType<int>(),
              [](T &t, TMemberCall &c) { c.Return(t.TextWidth(c.Arg<std::string>(0))); })
          .PublicFunction(
              "TextHeight", {Param<std::string>("Text")}, MemberType<int>(),
              [](T &t, TMemberCall &c) { c.Return(t.TextHeight(c.Arg<std::string>(0))); })
          .PublicMethod("DrawSurface",
                        {Param<int>("X"), Param<int>("Y"), Param<TRLGraphicSurface *>("Surface")},
                        [](T &t, TMemberCall &c) {
                          // DrawSurface takes a reference, so a null argument is dropped here and
                          // the call does nothing.
                          if (auto *s = c.Arg<TRLGraphicSurface *>(2))
                            t.DrawSurface(c.Arg<int>(0), c.Arg<int>(1), *s);
                        })
          .PublicMethod("CopyRect",
                        {Param<TRect>("DestRect"), Param<TRLGraphicSurface *>("Surface"),
                         Param<TRect>("SourceRect")},
                        [rect](T &t, TMemberCall &c) {
                          if (auto *s = c.Arg<TRLGraphicSurface *>(1))
                            t.CopyRect(rect(c, 0), *s, rect(c, 2));
                        })
          .PublicFunction(
              "FindFreeRow", {Param<int>("NearRow"), VarParam<int>("Row")}, MemberType<bool>(),
              [](T &t, TMemberCall &c) {
                // The row is handed back whatever the result is. When the function returns false
                // it holds the last row reached, which is zero or less.
                int row = c.Arg<int>(1);
                c.Return(t.FindFreeRow(c.Arg<int>(0), row));
                c.SetArg(1, row);
              })
          .PublicMethod("SaveToFile", {Param<std::string>("FileName")},
                        [](T &t, TMemberCall &c) { t.SaveToFile(c.Arg<std::string>(0)); })
          .PublicMethod("LoadFromFile", {Param<std::string>("FileName")},
                        [](T &t, TMemberCall &c) { t.LoadFromFile(c.Arg<std::string>(0)); })
          .Build();
  return info;
}

// The drawing calls convert the current pen, brush and font into each object that needs them, so
// these defaults show in whatever is drawn before the caller sets its own.
TRLGraphicSurface::TRLGraphicSurface() {
  Brush.Color = clWhite;
  Brush.Style = bsSolid;
  Font.SetColor(clBlack);
  Pen.Color = clBlack;
}

// The storage is told first, so that its cache does not keep a pointer to a page that is gone.
// Where the storage itself deletes a cached page, it sets storage_ to null beforehand, and this
// step is skipped.
TRLGraphicSurface::~TRLGraphicSurface() {
  if (storage_ != nullptr)
    storage_->Uncache(this);
  // The list is emptied before the objects are deleted, so objects_ never holds a pointer to an
  // object already freed.
  std::vector<TRLGraphicObject *> objects;
  objects.swap(objects_);
  for (TRLGraphicObject *o : objects)
    delete o;
}

// The usual start of a call that records something. Open comes first because the first call on a
// page sets the pen position and the clip rectangle that the drawing call may go on to read.
void TRLGraphicSurface::Modify() {
  Open();
  Modified = true;
}

// ---- paper properties

int32_t TRLGraphicSurface::Orientation() const { return PaperMacros::Orientation(macros_); }

// The paper properties live as lines of macros_, not in fields. They therefore travel with the
// page stream, are dropped by Clear, and are appended to another page together with its other
// macros by DrawSurface.
void TRLGraphicSurface::SetOrientation(int32_t value) {
  PaperMacros::SetOrientation(macros_, value);
}

double TRLGraphicSurface::PaperWidth() const {
  return PaperMacros::Side(macros_, PaperMacros::Width);
}

void TRLGraphicSurface::SetPaperWidth(double value) {
  PaperMacros::SetSide(macros_, PaperMacros::Width, value);
}

double TRLGraphicSurface::PaperHeight() const {
  return PaperMacros::Side(macros_, PaperMacros::Height);
}

void TRLGraphicSurface::SetPaperHeight(double value) {
  PaperMacros::SetSide(macros_, PaperMacros::Height, value);
}

double TRLGraphicSurface::OrientedPaperWidth() const {
  return PaperMacros::OrientedSide(macros_, PaperMacros::Width);
}

double TRLGraphicSurface::OrientedPaperHeight() const {
  return PaperMacros::OrientedSide(macros_, PaperMacros::Height);
}

// Any orientation other than portrait swaps the two sides. A page 800 wide and 1100 high in
// landscape gives an oriented width of 1100 and an oriented height of 800.
int32_t TRLGraphicSurface::OrientedWidth() const {
  return Orientation() == MetaOrientationPortrait ? Width : Height;
}

int32_t TRLGraphicSurface::OrientedHeight() const {
  return Orientation() == MetaOrientationPortrait ? Height : Width;
}

// ---- life cycle

void TRLGraphicSurface::Open() {
  // Repeated calls do nothing while the page is open, so drawing calls can open it freely. Width,
  // Height and Margins should be set before the first drawing call, since the pen position and the
  // clip rectangle are taken from them once, here.
  if (opened_)
    return;
  opened_ = true;
  PenPos = Point(Margins.Left, Margins.Top);
  GeneratorId = 0;
  clipRect_ = Rect(0, 0, Width, Height);
  clipStack_.clear();
}

void TRLGraphicSurface::Clear() {
  // The objects are freed off the list, which then takes back its room: a
  // band's surface is cleared for every record and fills up again.
  std::vector<TRLGraphicObject *> objects;
  objects.swap(objects_);
  for (TRLGraphicObject *o : objects)
    delete o;
  // After the first swap objects_ has no room of its own. Clearing the local list keeps its
  // capacity, and swapping it back returns that room to the page. The test guards objects that
  // might have been added during the deletions: the swap would lose them.
  if (objects_.empty()) {
    objects.clear();
    objects_.swap(objects);
  }
  fonts_.Clear();
  macros_.Clear();
  // The pen goes to the corner and not to the margins that Open uses. The open state, the page
  // size and the clip stack stay as they are.
  PenPos = Point(0, 0);
  GeneratorId = 0;
  // Loading a page passes through here too, so the storage turns the flag off again once it has
  // read a page; otherwise leaving the cache would write an unchanged page anew.
  Modified = true;
}

// A negative count is taken as zero. With 98 objects, room for 100 and 5 more to come, 103 are
// needed and 150 are reserved; reserving exactly 103 would move the list again at the next small
// copy.
void TRLGraphicSurface::ReserveObjects(int count) {
  size_t needed = objects_.size() + static_cast<size_t>(std::max(count, 0));
  // Grown by at least half each time, so that many small copies stay linear.
  if (needed > objects_.capacity())
    objects_.reserve(std::max(needed, objects_.capacity() + objects_.capacity() / 2));
}

// Only the old storage is told, so that its cache lets go of the page. The new one is not asked to
// cache it: Add and Pages of the storage do that themselves after this call.
void TRLGraphicSurface::SetStorage(TRLGraphicStorage *storage) {
  if (storage == storage_)
    return;
  if (storage_ != nullptr)
    storage_->Uncache(this);
  storage_ = storage;
}

// A name is added only when it is missing, and always as a result of the lookup, so asking twice
// for one face returns the same index.
int TRLGraphicSurface::FaceNameIndex(const std::string &name) {
  int index = fonts_.IndexOf(name);
  return index >= 0 ? index : fonts_.Add(name);
}

// Translates a face index of another surface into one of this page. If the source lists A, B and
// this page lists only B, then index 0 adds A and gives 1, and index 1 finds B and gives 0.
int TRLGraphicSurface::FaceNameIndexOf(const TRLFaceNameList &source, int index) {
  // The map serves only the surface its scope was opened for, and only the indexes that existed
  // then. Other calls take the plain lookup by name, which gives the same answer more slowly.
  if (&source != faceMapSource_ || index < 0 || index >= static_cast<int>(faceMap_.size()))
    return FaceNameIndex(source.FaceName(index));
  // A reference, so that the result is remembered in the map. It stays valid because FaceNameIndex
  // changes fonts_ and not the map; -1 marks a face not looked up yet.
  int &mapped = faceMap_[static_cast<size_t>(index)];
  if (mapped < 0)
    mapped = FaceNameIndex(source.FaceName(index));
  return mapped;
}

// Copying the objects of one surface looks each face name up here once, not
// once for every text: nothing but the copies adds names meanwhile.
class TRLGraphicSurface::TFaceMapScope {
public:
  // A page has one map, so scopes on the same target must not nest: the inner one would replace
  // the map and then clear it under the outer one.
  TFaceMapScope(TRLGraphicSurface &target, const TRLGraphicSurface &source) : target_(target) {
    target_.faceMapSource_ = &source;
    target_.faceMap_.assign(static_cast<size_t>(source.FaceNameCount()), -1);
  }
  // This also runs when a copy throws. A source pointer left behind could later match a different
  // surface created at the same address, and its texts would get the wrong faces.
  ~TFaceMapScope() {
    target_.faceMapSource_ = nullptr;
    target_.faceMap_.clear();
  }
  // A copy would clear the map when it ends, while the first scope is still in use.
  TFaceMapScope(const TFaceMapScope &) = delete;
  TFaceMapScope &operator=(const TFaceMapScope &) = delete;

private:
  TRLGraphicSurface &target_;
};

// ---- drawing

void TRLGraphicSurface::MoveTo(int x, int y) {
  // Moving the pen opens the page but does not mark it as modified, since the pen position is not
  // part of the page stream.
  Open();
  PenPos = Point(x, y);
}

void TRLGraphicSurface::LineTo(int x, int y) {
  Modify();
  // The object is constructed with the page and is not deleted here or in the other drawing calls:
  // it belongs to the page, whose Clear and destructor free it.
  auto *line = new TRLLineObject(this);
  line->FromPoint = PointToMetaPoint(PenPos);
  line->ToPoint = MetaPoint(x, y);
  // The bounds go one unit beyond the line on each side. A level line from (10, 20) to (50, 20)
  // gets 9, 19, 51, 21; without the margin its height would be zero and CopyRect would pass it
  // over.
  line->BoundsRect = MetaRect(std::min(PenPos.X, x) - 1, std::min(PenPos.Y, y) - 1,
                              std::max(PenPos.X, x) + 1, std::max(PenPos.Y, y) + 1);
  PenToMetaPen(Pen, line->Pen);
  BrushToMetaBrush(Brush, line->Brush);
  // The pen moves last, because the start point and the bounds above still need its old position.
  PenPos = Point(x, y);
}

void TRLGraphicSurface::Rectangle(int left, int top, int right, int bottom) {
  TRect rect = Rect(left, top, right, bottom);
  Rectangles(&rect, 1);
}

// The pen and the brush are converted once and shared by the whole run of rectangles, which is the
// gain over calling Rectangle repeatedly. A count of zero or less records nothing but still marks
// the page as modified.
void TRLGraphicSurface::Rectangles(const TRect *rects, int count) {
  Modify();
  TRLMetaPen pen;
  TRLMetaBrush brush;
  PenToMetaPen(Pen, pen);
  BrushToMetaBrush(Brush, brush);
  ReserveObjects(count);
  for (int i = 0; i < count; ++i) {
    auto *rect = new TRLRectangleObject(this);
    rect->BoundsRect = RectToMetaRect(rects[i]);
    rect->Pen = pen;
    rect->Brush = brush;
  }
}

void TRLGraphicSurface::FillRect(const TRect &rect) {
  Modify();
  auto *fill = new TRLFillRectObject(this);
  fill->BoundsRect = RectToMetaRect(rect);
  BrushToMetaBrush(Brush, fill->Brush);
}

void TRLGraphicSurface::Polygon(const std::vector<TPoint> &points) {
  // Without vertices there is no shape and no bounds to give it.
  if (points.empty())
    return;
  Modify();
  auto *polygon = new TRLPolygonObject(this);
  polygon->Points = PointsToMetaPoints(points);
  // Widened by one on each side as in LineTo, so that vertices on one straight line still give
  // bounds that CopyRect can find.
  TRect b = RLUtils::PointArrayBounds(points);
  polygon->BoundsRect = MetaRect(b.Left - 1, b.Top - 1, b.Right + 1, b.Bottom + 1);
  PenToMetaPen(Pen, polygon->Pen);
  BrushToMetaBrush(Brush, polygon->Brush);
}

void TRLGraphicSurface::SetPixel(int x, int y, TColor color) {
  Modify();
  auto *pixel = new TRLPixelObject(this);
  // Right and bottom lie one beyond the pixel: (3, 4) gets the bounds 3, 4, 4, 5, which is one
  // unit each way and not empty.
  pixel->BoundsRect = MetaRect(x, y, x + 1, y + 1);
  pixel->Color = ColorToMetaColor(color);
}

// The page holds objects and no raster, so there is no colour to look up. The coordinates are
// ignored and the current brush colour is the answer for any point.
TColor TRLGraphicSurface::GetPixel(int, int) const { return Brush.Color; }

// Records the parts that TextOutEx and TextRectEx have in common. The caller must still set the
// alignment, the layout and the flags on the object it gets back, which the page already owns.
TRLTextObject *TRLGraphicSurface::NewText(const TRect &bounds, int x, int y,
                                          const std::string &text) {
  Modify();
  auto *object = new TRLTextObject(this);
  object->BoundsRect = RectToMetaRect(bounds);
  object->Origin = MetaPoint(x, y);
  object->Text = text;
  BrushToMetaBrush(Brush, object->Brush);
  FontToMetaFont(Font, object->Font);
  return object;
}

void TRLGraphicSurface::TextOut(int x, int y, const std::string &text) {
  // The integral-height flag also matters for page breaks: FindFreeRow will not let a cut go
  // through a text that carries it.
  TextOutEx(x, y, text, MetaTextFlagAutoSize | MetaTextFlagIntegralHeight);
}

void TRLGraphicSurface::TextOutEx(int x, int y, const std::string &text,
                                  TRLMetaTextFlags textFlags) {
  // Measured with the font in force now. A text that measures 60 by 16, placed at (10, 20), gets
  // the bounds 10, 20, 70, 36.
  TRect bounds = Rect(x, y, x + TextWidth(text), y + TextHeight(text));
  TRLTextObject *object = NewText(bounds, x, y, text);
  object->Alignment = MetaTextAlignmentLeft;
  object->Layout = MetaTextLayoutTop;
  object->TextFlags = textFlags;
}

// The caller's rectangle becomes the bounds unmeasured, and the origin is stored apart from it, so
// the two need not agree. The flags decide whether FindFreeRow keeps the text in one piece.
void TRLGraphicSurface::TextRectEx(const TRect &rect, int x, int y, const std::string &text,
                                   TRLMetaTextAlignment alignment, TRLMetaTextLayout layout,
                                   TRLMetaTextFlags textFlags) {
  TRLTextObject *object = NewText(rect, x, y, text);
  object->Alignment = alignment;
  object->Layout = layout;
  object->TextFlags = textFlags;
}

void TRLGraphicSurface::Write(const std::string &text) {
  // Opening has to come before the pen position is read. TextOut would open the page as well, but
  // only after its arguments were taken, and the text would start from the position held before
  // the margins were applied.
  Open();
  TextOut(PenPos.X, PenPos.Y, text);
  // The pen advances by the measured width, from 40 to 100 for a text of 60, and stays on its row.
  // Nothing wraps at the right edge.
  PenPos.X += TextWidth(text);
}

void TRLGraphicSurface::WriteLn(const std::string &text) {
  Open();
  TextOut(PenPos.X, PenPos.Y, text);
  // The next line starts at the left margin, even if this one began elsewhere after a MoveTo or a
  // Write.
  PenPos.X = Margins.Left;
  PenPos.Y += TextHeight(text);
}

// At the scratch canvas's resolution the font measures as it would there, so
// the copy into the canvas is needed only for another resolution.
int TRLGraphicSurface::TextWidth(const std::string &text) const {
  TCanvas &canvas = RLUtils::ScratchBitmap().Canvas();
  if (Font.PixelsPerInch() == canvas.Font.PixelsPerInch())
    return Font.Metrics().TextWidth(text);
  canvas.Font.Assign(Font);
  return canvas.TextWidth(text);
}

int TRLGraphicSurface::TextHeight(const std::string &text) const {
  TCanvas &canvas = RLUtils::ScratchBitmap().Canvas();
  // On this path the height is the font's cell height whatever the text is, so an empty WriteLn
  // still moves the pen down by a full line.
  if (Font.PixelsPerInch() == canvas.Font.PixelsPerInch())
    return Font.Metrics().CellHeight();
  canvas.Font.Assign(Font);
  return canvas.TextHeight(text);
}

void TRLGraphicSurface::Draw(int x, int y, const TGraphic *graphic, bool parity) {
  // A missing graphic counts as 0 by 0 and still goes on to StretchDraw, with an empty rectangle
  // at the given point.
  int width = graphic != nullptr ? graphic->Width() : 0;
  int height = graphic != nullptr ? graphic->Height() : 0;
  StretchDraw(Rect(x, y, x + width, y + height), graphic, parity);
}

// Draw, DrawProportional and DrawCropped end here as well, so this is the one place where image
// objects are recorded. The graphic is turned into image data during the call.
void TRLGraphicSurface::StretchDraw(const TRect &rect, const TGraphic *graphic, bool parity) {
  Modify();
  auto *image = new TRLImageObject(this);
  image->BoundsRect = RectToMetaRect(rect);
  image->Data = GraphicToImageData(graphic);
  image->Parity = parity;
}

void TRLGraphicSurface::DrawProportional(const TRect &rect, const TGraphic *graphic, bool center) {
  int width = graphic != nullptr ? graphic->Width() : 0;
  int height = graphic != nullptr ? graphic->Height() : 0;
  StretchDraw(RLUtils::ScaleRect(Rect(0, 0, width, height), rect, center), graphic, false);
}

void TRLGraphicSurface::DrawCropped(const TRect &rect, const TGraphic *graphic, bool center) {
  if (graphic == nullptr)
    return;
  // ClipGraphic narrows the rectangle it is given, so it works on a copy. The picture is cut
  // before it is recorded, and the page stores just the visible part; if none is visible, nothing
  // is recorded.
  TRect cut = rect;
  std::unique_ptr<TRLBitmap> bitmap = ClipGraphic(*graphic, cut, center);
  if (bitmap)
    StretchDraw(cut, bitmap.get(), false);
}

void TRLGraphicSurface::SetClipRect(const TRect &rect) {
  Modify();
  auto *clip = new TRLSetClipRectObject(this);
  clip->BoundsRect = RectToMetaRect(rect);
  // The rectangle in force is saved before it is replaced, so that ResetClipRect can bring it
  // back. The new one is taken as given and not intersected with the old one.
  PushClipRect(clipRect_);
  clipRect_ = rect;
}

void TRLGraphicSurface::ResetClipRect() {
  // Opening empties the clip stack, so it must come before the check; otherwise entries from
  // before the opening could pass it.
  Open();
  // Checked first: a reset object without its set object would make the page
  // unpaintable.
  if (clipStack_.empty())
    throw EInvalidOperation("No clipping rectangle to reset");
  // Set by hand and not through Modify, so that a refused call leaves the page unmarked.
  Modified = true;
  auto *reset = new TRLResetClipRectObject(this);
  // Read before the pop replaces clipRect_. The reset object thus gets the same bounds as its set
  // object, and CopyRect, which chooses objects by their bounds, takes both or neither. A copied
  // region then keeps its clips in pairs.
  reset->BoundsRect = RectToMetaRect(clipRect_);
  PopClipRect(clipRect_);
}

// Pushing and popping work on the stack alone and record no object. Only SetClipRect and
// ResetClipRect put clipping on the page, and they use these two for their bookkeeping.
void TRLGraphicSurface::PushClipRect(const TRect &rect) { clipStack_.push_back(rect); }

void TRLGraphicSurface::PopClipRect(TRect &rect) {
  if (clipStack_.empty())
    throw EInvalidOperation("No clipping rectangle to reset");
  rect = clipStack_.back();
  clipStack_.pop_back();
}

// ---- composition

void TRLGraphicSurface::DrawSurface(int x, int y, const TRLGraphicSurface &surface) {
  Modify();
  // The count is taken first, so that drawing a surface onto itself ends.
  int count = surface.ObjectCount();
  // It lasts to the end of the function, so the texts cloned below translate their faces through
  // the map.
  TFaceMapScope faces(*this, surface);
  ReserveObjects(count);
  // Objects are fetched by index and not by iterator, because the list grows and may move during
  // the loop when a surface is drawn onto itself.
  for (int i = 0; i < count; ++i)
    surface.Objects(i)->Clone(this)->Offset(x, y);
  // The macro count is also fixed beforehand for the case of a surface drawn onto itself. The
  // lines are appended without looking for names this page already has.
  int lines = surface.Macros().Count();
  for (int i = 0; i < lines; ++i)
    macros_.Add(surface.Macros()[i]);
}

void TRLGraphicSurface::CopyRect(const TRect &destRect, const TRLGraphicSurface &surface,
                                 const TRect &sourceRect) {
  Modify();
  // Worked out in 64 bits, since the difference of two far-apart 32-bit coordinates can overflow
  // 32 bits.
  int64_t sourceWidth = int64_t(sourceRect.Right) - sourceRect.Left;
  int64_t sourceHeight = int64_t(sourceRect.Bottom) - sourceRect.Top;
  // Checked before the clip is set, so a refused call leaves the clip stack as it was.
  if (sourceWidth == 0 || sourceHeight == 0)
    throw EZeroDivide("Floating point division by zero");
  double scaleX = double(int64_t(destRect.Right) - destRect.Left) / double(sourceWidth);
  double scaleY = double(int64_t(destRect.Bottom) - destRect.Top) / double(sourceHeight);
  // The shift that brings the scaled source corner onto the destination corner. Copying 10 to 110
  // onto 50 to 250 gives a scale of 2 and dx = 50 - 20 = 30, so a point at 10 becomes 20 and then
  // lands on 50.
  int32_t dx = AddWrapped(destRect.Left, -Round(sourceRect.Left * scaleX));
  int32_t dy = AddWrapped(destRect.Top, -Round(sourceRect.Top * scaleY));
  // Comparing with 1.0 exactly is sound here: equal whole-number sides divide to exactly one.
  const bool unscaled = scaleX == 1.0 && scaleY == 1.0;
  // Objects that lie only partly in the source region are copied whole; this clip is what cuts
  // them at the edge of the destination.
  SetClipRect(destRect);
  try {
    TFaceMapScope faces(*this, surface);
    int count = surface.ObjectCount();
    ReserveObjects(count);
    const TRLMetaRect region = RectToMetaRect(sourceRect);
    for (int i = 0; i < count; ++i) {
      TRLGraphicObject *source = surface.Objects(i);
      // An object that merely touches the edge of the region is left out, so neighbouring bands
      // copied one by one do not pick up each other's objects at the shared edge.
      if (!Intersects(source->BoundsRect, region))
        continue;
      TRLGraphicObject *copy = source->Clone(this);
      // Bands are copied at their own size, where scaling would change nothing.
      if (!unscaled || !ScalesToItself(*copy))
        copy->Inflate(scaleX, scaleY);
      // The shift was computed for scaled coordinates, so it comes after the scaling. In the
      // example above, shifting first would give (10 + 30) * 2 = 80 and not 50.
      copy->Offset(dx, dy);
    }
  } catch (...) {
    // Closes the clip opened above before the error goes on, so that its set object has a partner
    // and the stack is level. Copies made up to that point stay on the page.
    ResetClipRect();
    throw;
  }
  ResetClipRect();
}

// Looks upwards from nearRow for a row where the page can be cut without splitting a text that has
// the integral-height flag. Other objects, and texts without the flag, may be cut.
bool TRLGraphicSurface::FindFreeRow(int nearRow, int &row) const {
  row = nearRow;
  bool changed = true;
  // A move can land inside a text that was already passed, so the list is gone through until
  // nothing changes. With texts at 10 to 20 and 15 to 30, row 25 moves to 15 and then to 10. Each
  // move makes the row smaller, so the search ends.
  while (changed && row > 0) {
    changed = false;
    for (const TRLGraphicObject *o : objects_) {
      auto *text = ObjectAs<TRLTextObject>(o);
      if (text == nullptr || (text->TextFlags & MetaTextFlagIntegralHeight) == 0)
        continue;
      // Strict on both sides: a row exactly at the top or the bottom of a text is free, which lets
      // the cut rest on the top it was moved to.
      if (text->BoundsRect.Top < row && row < text->BoundsRect.Bottom) {
        row = text->BoundsRect.Top;
        changed = true;
      }
    }
  }
  // Row zero or above the page would leave nothing over the cut, so it counts as not found; a
  // nearRow of zero or less fails at once.
  return row > 0;
}

// Where a picture of the given size lands when cropped into rect; rect is
// narrowed to the part inside, or emptied when nothing is.
static TRect CropPlacement(int width, int height, TRect &rect, bool center) {
  TRect p = Rect(rect.Left, rect.Top, AddWrapped(rect.Left, width), AddWrapped(rect.Top, height));
  if (center) {
    // Negative when the picture is larger than the rectangle. A width of 300 centred in 0 to 100
    // gives (100 - 300) / 2 = -100, so the picture spans -100 to 200 and its middle third shows.
    auto mx = static_cast<int32_t>(((int64_t(rect.Right) - rect.Left) - width) / 2);
    auto my = static_cast<int32_t>(((int64_t(rect.Bottom) - rect.Top) - height) / 2);
    p = Rect(AddWrapped(p.Left, mx), AddWrapped(p.Top, my), AddWrapped(p.Right, mx),
             AddWrapped(p.Bottom, my));
  }
  // With no overlap the rectangle becomes all zeros, which is what the callers test for with
  // IsEmpty.
  if (!Intersects(rect, p))
    rect = Rect(0, 0, 0, 0);
  else
    rect = Rect(std::max(rect.Left, p.Left), std::max(rect.Top, p.Top),
                std::min(rect.Right, p.Right), std::min(rect.Bottom, p.Bottom));
  // The whole placement is returned, not the narrowed one: the callers subtract the narrowed
  // corner from it to learn how far the picture is shifted.
  return p;
}

// On return rect is the place where the bitmap belongs, no longer the one asked for. A null result
// means that no part of the graphic falls inside.
std::unique_ptr<TRLBitmap> ClipGraphic(const TGraphic &graphic, TRect &rect, bool center) {
  TRect p = CropPlacement(graphic.Width(), graphic.Height(), rect, center);
  if (rect.IsEmpty())
    return nullptr;
  auto bitmap = std::make_unique<TRLBitmap>(rect.Width(), rect.Height());
  // In the centred example of 300 in 100 the graphic is drawn at -100, so the bitmap, 100 wide,
  // receives the middle of it.
  bitmap->Canvas().Draw(p.Left - rect.Left, p.Top - rect.Top, graphic);
  return bitmap;
}

std::unique_ptr<TRLGraphicSurface> ClipSurface(const TRLGraphicSurface &surface, TRect &rect,
                                               bool center) {
  TRect p = CropPlacement(surface.Width, surface.Height, rect, center);
  if (rect.IsEmpty())
    return nullptr;
  auto result = std::make_unique<TRLGraphicSurface>();
  // The size is set before DrawSurface, because that call opens the new page and takes its clip
  // rectangle from Width and Height.
  result->Width = rect.Width();
  result->Height = rect.Height();
  // The objects are copied whole and shifted, including those outside the crop; the smaller page
  // size is the only thing here that marks the cut.
  result->DrawSurface(p.Left - rect.Left, p.Top - rect.Top, surface);
  return result;
}

// ---- painting

void TRLGraphicSurface::PaintTo(TCanvas &canvas, const TRect &rect) {
  // A page without a width is painted unscaled to avoid a division by zero. Otherwise a page 800
  // wide painted into 1600 gets a factor of 2.
  double scaleX = Width == 0 ? 1.0 : double(int64_t(rect.Right) - rect.Left) / Width;
  double scaleY = Height == 0 ? 1.0 : double(int64_t(rect.Bottom) - rect.Top) / Height;
  // Painting uses the same clip state as drawing and starts it afresh from the target. A
  // SetClipRect still waiting for its reset would lose its saved rectangle, so balance the clips
  // before painting.
  clipStack_.clear();
  clipRect_ = rect;
  try {
    BeginCanvasPaint(canvas);
    SetCanvasClipRect(canvas, clipRect_);
    // Painted in the order of recording, so later objects cover earlier ones.
    for (size_t i = 0; i < objects_.size(); ++i)
      objects_[i]->PaintTo(canvas, scaleX, scaleY, rect.Left, rect.Top);
  } catch (...) {
    // The same closing steps as on the normal way out, so that the canvas is not left clipped or
    // in the middle of a paint when the error goes on.
    ResetCanvasClipRect(canvas);
    EndCanvasPaint(canvas);
    while (!clipStack_.empty())
      PopClipRect(clipRect_);
    throw;
  }
  ResetCanvasClipRect(canvas);
  EndCanvasPaint(canvas);
  // Set objects without a reset leave entries behind. Popping them all ends with the rectangle
  // pushed first.
  while (!clipStack_.empty())
    PopClipRect(clipRect_);
}

// ---- page stream

void TRLGraphicSurface::SaveToStream(TStream &stream) const {
  // The loader reads in this same order: the signature, the size, the macros, the face names, then
  // the objects. The pen position, the margins and the current pen, brush and font are not saved.
  stream.WriteBuffer(SurfaceSignature, SurfaceSignatureSize);
  WriteInt(stream, Width);
  WriteInt(stream, Height);
  WriteInt(stream, macros_.Count());
  for (int i = 0; i < macros_.Count(); ++i)
    WriteText(stream, macros_[i]);
  WriteInt(stream, fonts_.Count());
  for (int i = 0; i < fonts_.Count(); ++i)
    WriteText(stream, fonts_[i]);
  WriteInt(stream, ObjectCount());
  for (const TRLGraphicObject *o : objects_) {
    // A size beyond 32 bits also takes the measured way below, where it is refused.
    int64_t known = StreamedSize(*o);
    if (known >= 0 && known <= INT32_MAX) {
      // The kind and the size go in one write.
      uint8_t head[5] = {o->Kind()};
      int32_t size = static_cast<int32_t>(known);
      // The size lies at offset 1 of the array, so it is copied bytewise and not written through
      // an int pointer, which would be misaligned.
      std::memcpy(head + 1, &size, 4);
      stream.WriteBuffer(head, sizeof head);
      o->SaveToStream(stream);
      continue;
    }
    WriteByte(stream, ObjectKind(*o));
    // For other classes a zero holds the place until the object is written. If the size field is
    // at 101 and the object ends at 145, its size is 145 - 101 - 4 = 40. This way needs a stream
    // that can seek.
    int64_t sizeAt = stream.Position();
    WriteInt(stream, 0);
    o->SaveToStream(stream);
    int64_t end = stream.Position();
    int64_t size = end - sizeAt - 4;
    if (size > INT32_MAX)
      throw ERLPageFileError("Graphic object too large for a page stream");
    stream.Seek(sizeAt, soBeginning);
    WriteInt(stream, static_cast<int32_t>(size));
    // Back to the end, or the next object would overwrite this one.
    stream.Seek(end, soBeginning);
  }
}

void TRLGraphicSurface::LoadFromStream(TStream &stream) { LoadFromStream(stream, AllObjectKinds); }

void TRLGraphicSurface::LoadFromStream(TStream &stream, TRLObjectKinds kinds) {
  Clear();
  // Marks a page that lacks some of its objects. The storage's Update refuses such a page, since
  // storing it would lose what was not read.
  partial_ = kinds != AllObjectKinds;
  try {
    if (ReadSignature(stream) != std::string(SurfaceSignature, SurfaceSignatureSize))
      throw ERLPageFileError("File is corrupted!");
    Width = ReadInt(stream);
    Height = ReadInt(stream);
    int32_t lines = ReadCount(stream, 4, "a macro count");
    for (int32_t i = 0; i < lines; ++i)
      macros_.Add(ReadText(stream));
    int32_t names = ReadCount(stream, 4, "a face-name count");
    for (int32_t i = 0; i < names; ++i)
      fonts_.Add(ReadText(stream));
    // Five bytes is the least an object takes: one for the kind and four for the size, with no
    // data behind them.
    int32_t count = ReadCount(stream, 5, "an object count");
    objects_.reserve(static_cast<size_t>(count));
    // Kept outside the loop, so that objects which must be copied out reuse the same room.
    std::string data;
    for (int32_t i = 0; i < count; ++i) {
      // The kind and the size, read at once where the stream holds them.
      uint8_t kind;
      int32_t size;
      if (const uint8_t *head = stream.ReadInPlace(5)) {
        kind = head[0];
        std::memcpy(&size, head + 1, 4);
      } else {
        kind = ReadByte(stream);
        size = ReadInt(stream);
      }
      // Refused before its first use: the casts and the seek below would take a negative size for
      // a huge length or a step backwards.
      if (size < 0)
        Damaged("an object size");
      if (!(kinds & ObjectKindBit(kind))) {
        // A kind the reader does not use: its bytes are passed over.
        if (stream.ReadInPlace(size) == nullptr) {
          // Checked against what is left, so that a damaged size is reported here and not by some
          // later read from the wrong place.
          if (size > stream.Remaining())
            Damaged("an object size");
          stream.Seek(size, soCurrent);
        }
        continue;
      }
      // Read where the stream holds it, else copied out.
      const uint8_t *bytes = stream.ReadInPlace(size);
      if (bytes == nullptr) {
        if (size > stream.Remaining())
          Damaged("an object size");
        data.resize(static_cast<size_t>(size));
        stream.ReadBuffer(data.data(), size);
        bytes = reinterpret_cast<const uint8_t *>(data.data());
      }
      // The new object belongs to this page from the start, so if its own loading throws, the
      // Clear below frees it.
      TRLGraphicObject *object = CreateObjectOfKind(kind, this);
      if (object == nullptr)
        continue; // objects of classes this page does not know are skipped
      // Each object reads from its own record, so it cannot run into the next.
      TBytesStream record(bytes, size);
      // The outer stream already stands behind the record, so bytes that the object leaves unread
      // do not disturb the one after it.
      object->LoadFromStream(record);
    }
  } catch (...) {
    // A failed load leaves no half-read page: the objects, faces and macros are dropped before the
    // error goes on.
    Clear();
    throw;
  }
}

void TRLGraphicSurface::SaveToFile(const std::string &fileName) const {
  // The page is built in memory first, so an error while building it comes before the file is
  // created or replaced.
  TMemoryStream buffer;
  SaveToStream(buffer);
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(buffer.Memory(), buffer.Size());
  // Closed explicitly, so that a write error that shows only on closing can reach the caller,
  // which a destructor could not pass on.
  file.Close();
}

void TRLGraphicSurface::LoadFromFile(const std::string &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  // The file is read whole before parsing, so the loader's many small reads are served from
  // memory.
  TMemoryStream buffer;
  buffer.LoadFromStream(file);
  LoadFromStream(buffer);
}
