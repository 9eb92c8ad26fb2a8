// The eleven graphic objects of a page: their object data in the page stream,
// copying, moving, scaling and painting, and the macro expansion of texts.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>

#include "pagemodel/RLMetaFile.h"

#include "pagemodel/RLMetaFileIO.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/system/Streams.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;
using namespace RLMetaVCL;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address checker with a macro, Clang through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse the call in a shared
// condition.
#define VLX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLX_ASAN 1
#endif
#endif
#if defined(VLX_ASAN)
#include <sanitizer/asan_interface.h>
#define VLX_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define VLX_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
// The casts to void count as a use of the arguments, so variables computed only for these macros
// raise no warnings in ordinary builds.
#define VLX_POISON(at, size) ((void)(at), (void)(size))
#define VLX_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace {

// The group id in force. Each new object takes it in its constructor, so objects made between two
// calls of NewGroupId share a group; those made before the first call carry 0.
int32_t groupCounter = 0;

// Graphic objects come and go by the thousand: bands are copied onto pages and
// cleared, pages pass through the cache and are read back. Freed blocks are
// kept per size for the next object instead of going back to the heap each
// time, up to KeptBytes in all; the rest goes back at once.
struct TObjectPool {
  static constexpr size_t Granule = 16;
  static constexpr size_t Classes = 10; // blocks of up to 160 bytes
  static constexpr size_t KeptBytes = 256 * 1024;
  // The link lies inside the freed block itself, so the lists need no memory of their own. Even
  // the smallest class, one granule, has room for it.
  struct TFree {
    TFree *next;
  };
  TFree *free[Classes + 1]; // by size in granules; none of 0
  // Sum of the rounded block sizes on all lists of this thread. operator new and operator delete
  // must change it by the same amount for the same class, or the limit drifts.
  size_t keptBytes;
  // Set when the thread's blocks have gone back: objects freed after that, by
  // destructors of static objects, go straight to the heap.
  bool drained;
};

// Trivially destructible, so that it stays usable while the thread ends.
thread_local TObjectPool pool;

// Hands the kept blocks back when the thread ends; keeping a block touches it,
// which makes it exist from then on.
struct TObjectPoolDrain {
  bool armed = false;
  ~TObjectPoolDrain() {
    pool.drained = true;
    // The list is taken by reference, so the loop moves the head in the pool itself and leaves it
    // null. An object created on this thread after that finds no kept block and gets one from the
    // heap.
    for (TObjectPool::TFree *&list : pool.free)
      while (TObjectPool::TFree *block = list) {
        // Only the link is read before the block goes back, so only that part has to be made
        // readable again.
        VLX_UNPOISON(block, sizeof(TObjectPool::TFree));
        list = block->next;
        ::operator delete(block);
      }
    pool.keptBytes = 0;
  }
};
thread_local TObjectPoolDrain poolDrain;

// Rounds up to whole granules: 40 bytes give (40 + 15) / 16 = 3, a block of 48 bytes; 160 bytes
// give 10, the last class kept; 161 bytes give 11 and bypass the pool.
size_t PoolClass(size_t size) { return (size + TObjectPool::Granule - 1) / TObjectPool::Granule; }

TRLMetaPoint ScalePoint(const TRLMetaPoint &p, double scaleX, double scaleY) {
  return TRLMetaPoint{Round(p.X * scaleX), Round(p.Y * scaleY)};
}

// Polygons and polylines move and scale alike: their bounds, every vertex and,
// when scaled, their pen.
template <class TShape> void OffsetVertices(TShape &shape, int32_t dx, int32_t dy) {
  // The base class must be named here. A plain shape.Offset would pick the shape's own Offset,
  // which calls this template again without end.
  shape.TRLGraphicObject::Offset(dx, dy);
  for (TRLMetaPoint &p : shape.Points) {
    p.X = AddWrapped(p.X, dx);
    p.Y = AddWrapped(p.Y, dy);
  }
}

template <class TShape> void InflateVertices(TShape &shape, double scaleX, double scaleY) {
  // Named with its class for the same reason as in OffsetVertices: the shape's own Inflate leads
  // back here.
  shape.TRLGraphicObject::Inflate(scaleX, scaleY);
  for (TRLMetaPoint &p : shape.Points)
    p = ScalePoint(p, scaleX, scaleY);
  // A pen has a single width, so one factor has to do for both directions; all shapes take the
  // horizontal one, here and when painting.
  shape.Pen.Inflate(scaleX);
}

// The count comes first, then X and Y of each vertex. Three points take 4 + 3 * 8 = 28 bytes, and
// an empty array just the count of 0.
void WritePoints(TStream &stream, const TRLMetaPointArray &points) {
  WriteInt(stream, static_cast<int32_t>(points.size()));
  for (const TRLMetaPoint &p : points) {
    WriteInt(stream, p.X);
    WriteInt(stream, p.Y);
  }
}

void ReadPoints(TStream &stream, TRLMetaPointArray &points) {
  // The 8 is the size of one vertex in the stream, two 32-bit integers, and has to follow
  // WritePoints. The array is resized only after the count has been read, so an exception from
  // ReadCount leaves it as it was.
  int32_t count = ReadCount(stream, 8, "vertex count");
  points.resize(count);
  for (TRLMetaPoint &p : points) {
    p.X = ReadInt(stream);
    p.Y = ReadInt(stream);
  }
}

// The order matters: the canvas pen first takes over the stored pen, then its width is scaled in
// place. The other way round the scaled width would be overwritten.
void ApplyPen(TCanvas &canvas, const TRLMetaPen &pen, double scaleX) {
  MetaPenToPen(pen, canvas.Pen);
  ScalePenWidth(canvas.Pen, scaleX);
}

// A shape's base part, pen and brush in one write.
void WriteShape(TStream &stream, const TRLGraphicObject &shape, const TRLMetaPen &pen,
                const TRLMetaBrush &brush) {
  // The parts lie without gaps in the order base, pen, brush. The loading methods read them one
  // after another through each part's own LoadFromStream, so order and sizes must agree with
  // those.
  uint8_t b[TRLGraphicObject::StreamSize + TRLMetaPen::StreamSize + TRLMetaBrush::StreamSize];
  shape.PutBase(b);
  pen.Put(b + TRLGraphicObject::StreamSize);
  brush.Put(b + TRLGraphicObject::StreamSize + TRLMetaPen::StreamSize);
  stream.WriteBuffer(b, sizeof b);
}

// Gives the source as a T or raises EConvertError. The Assign methods call it while forming the
// arguments of CopyFields, so a source of the wrong kind is refused before any field of the target
// has changed.
template <class T> const T &SameKind(const TRLGraphicObject &source) {
  const T *typed = RLMetaFile::ObjectAs<T>(&source);
  if (typed == nullptr)
    throw EConvertError("Cannot assign a graphic object of another kind");
  return *typed;
}

// The properties each kind copies, shared by Assign and by the copies made
// without it; the clip objects have only the base part.
void CopyFields(TRLGraphicObject &to, const TRLGraphicObject &s) { to.TRLGraphicObject::Assign(s); }

void CopyFields(TRLPixelObject &to, const TRLPixelObject &s) {
  // The qualified call copies the base part without virtual dispatch. Calling to.Assign(s) would
  // reach the object's own Assign, which calls CopyFields again. The same holds for the overloads
  // below.
  to.TRLGraphicObject::Assign(s);
  to.Color = s.Color;
}

void CopyFields(TRLLineObject &to, const TRLLineObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.FromPoint = s.FromPoint;
  to.ToPoint = s.ToPoint;
  to.Pen = s.Pen;
  to.Brush = s.Brush;
}

void CopyFields(TRLRectangleObject &to, const TRLRectangleObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Pen = s.Pen;
  to.Brush = s.Brush;
}

void CopyFields(TRLTextObject &to, const TRLTextObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Alignment = s.Alignment;
  to.TextFlags = s.TextFlags;
  to.Brush = s.Brush;
  // The font is constructed with the target's surface and takes over the source's values through
  // its own Assign, unlike the members copied with a plain assignment.
  to.Font.Assign(s.Font);
  to.Layout = s.Layout;
  to.Origin = s.Origin;
  to.Text = s.Text;
}

void CopyFields(TRLFillRectObject &to, const TRLFillRectObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Brush = s.Brush;
}

void CopyFields(TRLEllipseObject &to, const TRLEllipseObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Pen = s.Pen;
  to.Brush = s.Brush;
}

void CopyFields(TRLPolygonObject &to, const TRLPolygonObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Pen = s.Pen;
  to.Brush = s.Brush;
  // Copying the vertices allocates and so may throw after pen and brush have been set; the copying
  // functions below delete the half-filled copy in that case.
  to.Points = s.Points;
}

void CopyFields(TRLPolylineObject &to, const TRLPolylineObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Pen = s.Pen;
  to.Points = s.Points;
}

void CopyFields(TRLImageObject &to, const TRLImageObject &s) {
  to.TRLGraphicObject::Assign(s);
  to.Data = s.Data;
  to.Parity = s.Parity;
}

} // namespace

// Counts up before returning, so the first id handed out is 1, and objects created from then on
// belong to the new group until the next call.
int32_t RLMetaFile::NewGroupId() { return ++groupCounter; }

void *TRLGraphicObject::operator new(size_t size) {
  size_t c = PoolClass(size);
  // This test must come before the list is looked up, since pool.free has no entry beyond Classes.
  if (c > TObjectPool::Classes)
    return ::operator new(size);
  if (TObjectPool::TFree *block = pool.free[c]) {
    // The block was poisoned when it was freed, so it has to be released in full before its link
    // is read and before the new object is built in it.
    VLX_UNPOISON(block, c * TObjectPool::Granule);
    pool.free[c] = block->next;
    pool.keptBytes -= c * TObjectPool::Granule;
    return block;
  }
  // Allocates the rounded size, not the requested one, so that the block can later serve any
  // object of its class: one made for 40 bytes has 48 and fits a 48-byte object too.
  return ::operator new(c *TObjectPool::Granule);
}

// The size has to lead to the same class as in operator new, because the block joins that class's
// list. A block goes to the pool of the thread that frees it, whichever thread allocated it.
void TRLGraphicObject::operator delete(void *block, size_t size) {
  size_t c = PoolClass(size);
  size_t bytes = c * TObjectPool::Granule;
  // The limit counts the block about to be kept. With 262112 of the 262144 bytes in use, a 32-byte
  // block still fits exactly, while a 48-byte block goes back to the heap.
  if (c > TObjectPool::Classes || pool.drained || pool.keptBytes + bytes > TObjectPool::KeptBytes) {
    ::operator delete(block);
    return;
  }
  // Nothing reads this value; the write alone makes the thread construct poolDrain and so run its
  // destructor at the end.
  poolDrain.armed = true;
  auto *kept = static_cast<TObjectPool::TFree *>(block);
  // The link overwrites the start of the dead object and must be written before the block is
  // poisoned below.
  kept->next = pool.free[c];
  pool.free[c] = kept;
  pool.keptBytes += bytes;
  // A kept block is freed memory to the address checker.
  VLX_POISON(block, bytes);
}

// ---- base

namespace {

// Out of line, so that the common case of an object list with room left costs
// a store and no saved registers.
[[gnu::noinline]] void AppendGrowing(std::vector<TRLGraphicObject *> &list,
                                     TRLGraphicObject *object) {
  list.push_back(object);
}

} // namespace

// The object enters the surface's list from the base constructor, so the list follows the order of
// creation. With a null surface it stands alone and its creator has to delete it. Should a derived
// constructor throw later, the base destructor takes the entry off again.
TRLGraphicObject::TRLGraphicObject(TRLGraphicSurface *surface)
    : GroupId(groupCounter), surface_(surface) {
  if (surface_ == nullptr)
    return;
  std::vector<TRLGraphicObject *> &list = surface_->objects_;
  // Below capacity push_back cannot reallocate, which leaves only the store on this path.
  if (list.size() != list.capacity())
    list.push_back(this);
  else
    AppendGrowing(list, this);
}

TRLGraphicObject::~TRLGraphicObject() {
  // A surface freeing all its objects has taken them off its list first.
  if (surface_ == nullptr || surface_->objects_.empty())
    return;
  // Removing an object keeps the order of the others. With an object that is not on the list,
  // nothing happens.
  auto &list = surface_->objects_;
  // Objects usually go last first or all at once, so search from the end.
  auto it = std::find(list.rbegin(), list.rend(), this);
  // A reverse iterator's base() points one past its element, so the step to next is needed to hit
  // the element itself. For the last of three objects, it.base() is the end, and next(it).base()
  // is index 2.
  if (it != list.rend())
    list.erase(std::next(it).base());
}

// Fixes the order of the base part in the stream: the four edges, then GroupId, then GeneratorId,
// as LoadFromStream takes them apart. Copying bytes means that the target need not be aligned for
// integers.
void TRLGraphicObject::PutBase(uint8_t *at) const {
  int32_t b[StreamSize / 4] = {BoundsRect.Left,   BoundsRect.Top, BoundsRect.Right,
                               BoundsRect.Bottom, GroupId,        GeneratorId};
  std::memcpy(at, b, sizeof b);
}

// The base part goes as one block: every object of a page passes here.
void TRLGraphicObject::SaveToStream(TStream &stream) const {
  uint8_t b[StreamSize];
  PutBase(b);
  stream.WriteBuffer(b, sizeof b);
}

void TRLGraphicObject::LoadFromStream(TStream &stream) {
  int32_t b[StreamSize / 4];
  // Reads into a local block first, so if the stream raises an exception the object keeps its old
  // base part.
  stream.ReadBuffer(b, sizeof b);
  BoundsRect = TRLMetaRect{b[0], b[1], b[2], b[3]};
  GroupId = b[4];
  GeneratorId = b[5];
}

// The surface is left out on purpose of the copy: the target stays on the list it was created on.
// GroupId is copied, so a copy belongs to its source's group and not to the one current when it
// was made.
void TRLGraphicObject::Assign(const TRLGraphicObject &source) {
  BoundsRect = source.BoundsRect;
  GroupId = source.GroupId;
  GeneratorId = source.GeneratorId;
}

// Opposite edges move by the same distance, which keeps width and height.
void TRLGraphicObject::Offset(int32_t dx, int32_t dy) {
  BoundsRect.Left = AddWrapped(BoundsRect.Left, dx);
  BoundsRect.Top = AddWrapped(BoundsRect.Top, dy);
  BoundsRect.Right = AddWrapped(BoundsRect.Right, dx);
  BoundsRect.Bottom = AddWrapped(BoundsRect.Bottom, dy);
}

// Scales the edges and not the size, so rectangles that share an edge still share it after
// rounding: a right edge of 7 and a neighbour's left edge of 7 at 1.2 both become Round(8.4).
void TRLGraphicObject::Inflate(double scaleX, double scaleY) {
  BoundsRect.Left = Round(BoundsRect.Left * scaleX);
  BoundsRect.Top = Round(BoundsRect.Top * scaleY);
  BoundsRect.Right = Round(BoundsRect.Right * scaleX);
  BoundsRect.Bottom = Round(BoundsRect.Bottom * scaleY);
}

namespace {

// A copy of an object of exactly class T, made without the virtual steps:
// bands are copied object by object onto the report's surface and again onto
// the page. None for an object of a class derived from T. The class records
// are compared by address, which costs no call; a record that was ever made
// twice would only send its objects the general way.
template <class T>
TRLGraphicObject *CopyIfExactly(const TRLGraphicObject &source, TRLGraphicSurface *surface) {
  if (&typeid(source) != &typeid(T))
    return nullptr;
  // The constructor already puts the copy on the surface's list, before any field has been copied.
  auto *copy = new T(surface);
  // Copying strings or vertices may throw. Deleting the copy also takes it off the surface's list,
  // so no half-filled object stays on the page.
  try {
    CopyFields(*copy, static_cast<const T &>(source));
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

} // namespace

TRLGraphicObject *TRLGraphicObject::Clone(TRLGraphicSurface *surface) const {
  TRLGraphicObject *copy = nullptr;
  // The kind code picks the one class worth comparing. An object of a derived class that reports
  // the same code gets null from CopyIfExactly and takes the general way below, as does an unknown
  // code.
  switch (Kind()) {
  case TRLPixelObject::KindCode: copy = CopyIfExactly<TRLPixelObject>(*this, surface); break;
  case TRLLineObject::KindCode: copy = CopyIfExactly<TRLLineObject>(*this, surface); break;
  case TRLRectangleObject::KindCode:
    copy = CopyIfExactly<TRLRectangleObject>(*this, surface);
    break;
  case TRLTextObject::KindCode: copy = CopyIfExactly<TRLTextObject>(*this, surface); break;
  case TRLFillRectObject::KindCode: copy = CopyIfExactly<TRLFillRectObject>(*this, surface); break;
  case TRLEllipseObject::KindCode: copy = CopyIfExactly<TRLEllipseObject>(*this, surface); break;
  case TRLPolygonObject::KindCode: copy = CopyIfExactly<TRLPolygonObject>(*this, surface); break;
  case TRLPolylineObject::KindCode: copy = CopyIfExactly<TRLPolylineObject>(*this, surface); break;
  case TRLImageObject::KindCode: copy = CopyIfExactly<TRLImageObject>(*this, surface); break;
  case TRLSetClipRectObject::KindCode:
    copy = CopyIfExactly<TRLSetClipRectObject>(*this, surface);
    break;
  case TRLResetClipRectObject::KindCode:
    copy = CopyIfExactly<TRLResetClipRectObject>(*this, surface);
    break;
  default: break;
  }
  if (copy != nullptr)
    return copy;
  // The general way: the virtual CreateOn makes the object and the virtual Assign fills it. A
  // derived class has to override both for its copies to keep their type and its own fields.
  copy = CreateOn(surface);
  try {
    copy->Assign(*this);
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

// ---- pixel

TRLGraphicObject *TRLPixelObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLPixelObject(surface);
}

void TRLPixelObject::SaveToStream(TStream &stream) const {
  TRLGraphicObject::SaveToStream(stream);
  WriteColor(stream, Color);
}

void TRLPixelObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Color = ReadColor(stream);
}

void TRLPixelObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLPixelObject>(source));
}

// ---- line

TRLGraphicObject *TRLLineObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLLineObject(surface);
}

// The order base, start, end, pen, brush is the format; LoadFromStream must read in exactly this
// order, since no field is marked in the stream.
void TRLLineObject::SaveToStream(TStream &stream) const {
  TRLGraphicObject::SaveToStream(stream);
  WritePoint(stream, FromPoint);
  WritePoint(stream, ToPoint);
  Pen.SaveToStream(stream);
  Brush.SaveToStream(stream);
}

void TRLLineObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  FromPoint = ReadPoint(stream);
  ToPoint = ReadPoint(stream);
  Pen.LoadFromStream(stream);
  Brush.LoadFromStream(stream);
}

void TRLLineObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLLineObject>(source));
}

void TRLLineObject::Offset(int32_t dx, int32_t dy) {
  TRLGraphicObject::Offset(dx, dy);
  FromPoint.X = AddWrapped(FromPoint.X, dx);
  FromPoint.Y = AddWrapped(FromPoint.Y, dy);
  ToPoint.X = AddWrapped(ToPoint.X, dx);
  ToPoint.Y = AddWrapped(ToPoint.Y, dy);
}

void TRLLineObject::Inflate(double scaleX, double scaleY) {
  TRLGraphicObject::Inflate(scaleX, scaleY);
  FromPoint = ScalePoint(FromPoint, scaleX, scaleY);
  ToPoint = ScalePoint(ToPoint, scaleX, scaleY);
  // The width follows the horizontal factor even for a vertical line.
  Pen.Inflate(scaleX);
}

// ---- rectangle

TRLGraphicObject *TRLRectangleObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLRectangleObject(surface);
}

void TRLRectangleObject::SaveToStream(TStream &stream) const {
  // Writes the same bytes that LoadFromStream reads in three steps; a change to either side has to
  // be made to both.
  WriteShape(stream, *this, Pen, Brush);
}

void TRLRectangleObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Pen.LoadFromStream(stream);
  Brush.LoadFromStream(stream);
}

void TRLRectangleObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLRectangleObject>(source));
}

void TRLRectangleObject::Inflate(double scaleX, double scaleY) {
  TRLGraphicObject::Inflate(scaleX, scaleY);
  Pen.Inflate(scaleX);
}

// ---- text

TRLTextObject::TRLTextObject(TRLGraphicSurface *surface)
    : TRLGraphicObject(surface), Font(surface) {}

TRLGraphicObject *TRLTextObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLTextObject(surface);
}

// In three writes: the fields before the text's bytes, the bytes, the rest.
void TRLTextObject::SaveToStream(TStream &stream) const {
  // After the base part come alignment and layout at 0 and 1, the origin at 2 and 6, the flags at
  // 10 and the text length at 12, in all 16 bytes. LoadFromStream reads the same fields one by
  // one.
  constexpr int headSize = StreamSize + 2 + 8 + 2 + 4;
  uint8_t head[headSize];
  PutBase(head);
  head[StreamSize] = Alignment;
  head[StreamSize + 1] = Layout;
  std::memcpy(head + StreamSize + 2, &Origin.X, 4);
  std::memcpy(head + StreamSize + 6, &Origin.Y, 4);
  std::memcpy(head + StreamSize + 10, &TextFlags, 2);
  // The length counts bytes, not characters, and is written for an empty text too, as 0 with no
  // bytes following.
  auto length = static_cast<int32_t>(Text.size());
  std::memcpy(head + StreamSize + 12, &length, 4);
  stream.WriteBuffer(head, sizeof head);
  if (!Text.empty())
    stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  // Brush before font, as they are read back.
  uint8_t tail[TRLMetaBrush::StreamSize + TRLMetaFont::StreamSize];
  Brush.Put(tail);
  Font.Put(tail + TRLMetaBrush::StreamSize);
  stream.WriteBuffer(tail, sizeof tail);
}

void TRLTextObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Alignment = ReadByte(stream);
  Layout = ReadByte(stream);
  Origin = ReadPoint(stream);
  TextFlags = stream.ReadValue<uint16_t>();
  Text = ReadText(stream);
  Brush.LoadFromStream(stream);
  Font.LoadFromStream(stream);
}

void TRLTextObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLTextObject>(source));
}

void TRLTextObject::Offset(int32_t dx, int32_t dy) {
  TRLGraphicObject::Offset(dx, dy);
  Origin.X = AddWrapped(Origin.X, dx);
  Origin.Y = AddWrapped(Origin.Y, dy);
}

void TRLTextObject::Inflate(double scaleX, double scaleY) {
  TRLGraphicObject::Inflate(scaleX, scaleY);
  Origin = ScalePoint(Origin, scaleX, scaleY);
  // The font follows the vertical factor, unlike pens, because its size is a height: size 10 with
  // scaleY 1.5 becomes 15, whatever scaleX is.
  Font.Size = Round(Font.Size * scaleY);
}

// Replaces each {name} that is a known macro and leaves the rest as it stands. It works on a copy,
// so Text keeps its macros and is saved with them; painting expands them anew each time.
std::string TRLTextObject::DisplayText() const {
  std::string result = Text;
  const TRLGraphicSurface *surface = Surface();
  size_t p = 0;
  while (p < result.size()) {
    if (result[p] != '{') {
      ++p;
      continue;
    }
    // The name runs to the nearest closing brace, so braces do not nest: "{a{b}}" is looked up as
    // "a{b". Without a closing brace no further macro can follow, and the search ends.
    size_t close = result.find('}', p);
    if (close == std::string::npos)
      break;
    std::string name = result.substr(p + 1, close - p - 1);
    int line = -1;
    const TStringList *macros = nullptr;
    if (surface != nullptr) {
      // The surface's own macros win over those of the storage, which are asked only when the name
      // is missing here. Without a surface, line stays -1 and nothing is replaced.
      line = surface->Macros().IndexOfName(name);
      macros = &surface->Macros();
      if (line < 0 && surface->Storage() != nullptr) {
        macros = &surface->Storage()->Macros();
        line = macros->IndexOfName(name);
      }
    }
    if (line < 0) {
      // An unknown macro stays in the text with its braces. The search goes on at the closing
      // brace, past everything that belonged to the name.
      p = close;
      continue;
    }
    // A line of 0 or more was found in one of the two lists, so macros cannot be null here.
    std::string value = macros->ValueFromIndex(line);
    result.replace(p, close - p + 1, value);
    // Skips the inserted value, so braces in it are not expanded again and a macro containing its
    // own name cannot loop. With n as 12, "No. {n}!" has p at 4, becomes "No. 12!" and goes on at
    // 6, the exclamation mark.
    p += value.size();
  }
  return result;
}

// ---- fill rectangle

TRLGraphicObject *TRLFillRectObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLFillRectObject(surface);
}

void TRLFillRectObject::SaveToStream(TStream &stream) const {
  TRLGraphicObject::SaveToStream(stream);
  Brush.SaveToStream(stream);
}

void TRLFillRectObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Brush.LoadFromStream(stream);
}

void TRLFillRectObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLFillRectObject>(source));
}

// ---- ellipse

TRLGraphicObject *TRLEllipseObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLEllipseObject(surface);
}

void TRLEllipseObject::SaveToStream(TStream &stream) const {
  WriteShape(stream, *this, Pen, Brush);
}

void TRLEllipseObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Pen.LoadFromStream(stream);
  Brush.LoadFromStream(stream);
}

void TRLEllipseObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLEllipseObject>(source));
}

void TRLEllipseObject::Inflate(double scaleX, double scaleY) {
  TRLGraphicObject::Inflate(scaleX, scaleY);
  Pen.Inflate(scaleX);
}

// ---- polygon

TRLGraphicObject *TRLPolygonObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLPolygonObject(surface);
}

void TRLPolygonObject::SaveToStream(TStream &stream) const {
  TRLGraphicObject::SaveToStream(stream);
  Pen.SaveToStream(stream);
  Brush.SaveToStream(stream);
  // The vertices come last, as the one part of variable length.
  WritePoints(stream, Points);
}

void TRLPolygonObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Pen.LoadFromStream(stream);
  Brush.LoadFromStream(stream);
  ReadPoints(stream, Points);
}

void TRLPolygonObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLPolygonObject>(source));
}

void TRLPolygonObject::Offset(int32_t dx, int32_t dy) { OffsetVertices(*this, dx, dy); }

void TRLPolygonObject::Inflate(double scaleX, double scaleY) {
  InflateVertices(*this, scaleX, scaleY);
}

// ---- polyline

TRLGraphicObject *TRLPolylineObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLPolylineObject(surface);
}

// A polyline has no brush, so its vertices follow the pen directly; the bytes cannot be read as a
// polygon.
void TRLPolylineObject::SaveToStream(TStream &stream) const {
  TRLGraphicObject::SaveToStream(stream);
  Pen.SaveToStream(stream);
  WritePoints(stream, Points);
}

void TRLPolylineObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Pen.LoadFromStream(stream);
  ReadPoints(stream, Points);
}

void TRLPolylineObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLPolylineObject>(source));
}

void TRLPolylineObject::Offset(int32_t dx, int32_t dy) { OffsetVertices(*this, dx, dy); }

void TRLPolylineObject::Inflate(double scaleX, double scaleY) {
  InflateVertices(*this, scaleX, scaleY);
}

// ---- image

TRLGraphicObject *TRLImageObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLImageObject(surface);
}

void TRLImageObject::SaveToStream(TStream &stream) const {
  TRLGraphicObject::SaveToStream(stream);
  WriteText(stream, Data);
  WriteByte(stream, Parity ? 1 : 0);
}

void TRLImageObject::LoadFromStream(TStream &stream) {
  TRLGraphicObject::LoadFromStream(stream);
  Data = ReadText(stream);
  // Any byte other than 0 counts as true, though SaveToStream writes only 0 or 1.
  Parity = ReadByte(stream) != 0;
}

void TRLImageObject::Assign(const TRLGraphicObject &source) {
  CopyFields(*this, SameKind<TRLImageObject>(source));
}

// ---- clipping

TRLGraphicObject *TRLSetClipRectObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLSetClipRectObject(surface);
}

TRLGraphicObject *TRLResetClipRectObject::CreateOn(TRLGraphicSurface *surface) const {
  return new TRLResetClipRectObject(surface);
}

// ---- painting

void TRLPixelObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = MetaColorToColor(Color);
  // Scaling down can leave a rectangle without width or height, and filling that would paint
  // nothing; AtLeastOnePixel is there for this case.
  canvas.FillRect(AtLeastOnePixel(t.Rect(BoundsRect)));
}

void TRLLineObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  ApplyPen(canvas, Pen, sx);
  MetaBrushToBrush(Brush, canvas.Brush);
  TPoint from = t.Point(FromPoint), to = t.Point(ToPoint);
  // Sets the starting point from which PatternLineTo draws, with the pen and brush prepared above.
  canvas.MoveTo(from.X, from.Y);
  PatternLineTo(canvas, to.X, to.Y);
}

void TRLRectangleObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  ApplyPen(canvas, Pen, sx);
  MetaBrushToBrush(Brush, canvas.Brush);
  canvas.Rectangle(AtLeastOnePixel(t.Rect(BoundsRect)));
}

void TRLTextObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  MetaBrushToBrush(Brush, canvas.Brush);
  // The font is scaled by sy, in line with Inflate, which also sizes text by the vertical factor.
  MetaFontToFont(Font, canvas.Font, sy);
  TPoint origin = t.Point(Origin);
  // The macros are looked up at this moment, so values set or changed after the text object was
  // made still appear.
  DrawMetaText(canvas, t.Rect(BoundsRect), origin.X, origin.Y, DisplayText(), Alignment, Layout,
               TextFlags);
}

void TRLFillRectObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  MetaBrushToBrush(Brush, canvas.Brush);
  canvas.FillRect(t.Rect(BoundsRect));
}

void TRLEllipseObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  ApplyPen(canvas, Pen, sx);
  MetaBrushToBrush(Brush, canvas.Brush);
  canvas.Ellipse(t.Rect(BoundsRect));
}

void TRLPolygonObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  std::vector<TPoint> points = t.Points(Points);
  ApplyPen(canvas, Pen, sx);
  MetaBrushToBrush(Brush, canvas.Brush);
  canvas.Polygon(points);
}

void TRLPolylineObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  std::vector<TPoint> points = t.Points(Points);
  ApplyPen(canvas, Pen, sx);
  // With no brush of its own, the polyline would otherwise be drawn with whatever brush the
  // previously painted object left on the canvas.
  canvas.Brush.Style = bsClear;
  canvas.Polyline(points);
}

void TRLImageObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  StretchDrawImageData(canvas, t.Rect(BoundsRect), Data, Parity);
}

void TRLSetClipRectObject::PaintTo(TCanvas &canvas, double sx, double sy, int ox, int oy) {
  TPageTransform t{sx, sy, ox, oy};
  TRLGraphicSurface *surface = Surface();
  // The current rectangle must be saved before the next line overwrites it. The object has to be
  // on a surface, which holds both the rectangle and the stack.
  surface->PushClipRect(surface->clipRect_);
  // The new rectangle replaces the old one and is not intersected with it, so an inner clip may
  // reach beyond the outer one.
  surface->clipRect_ = t.Rect(BoundsRect);
  SetCanvasClipRect(canvas, surface->clipRect_);
}

void TRLResetClipRectObject::PaintTo(TCanvas &canvas, double, double, int, int) {
  TRLGraphicSurface *surface = Surface();
  // Undoes the latest TRLSetClipRectObject painted. With A in force, painting clips B and C and
  // then two resets brings back first B, then A, so each reset needs an earlier set on the same
  // surface.
  surface->PopClipRect(surface->clipRect_); // raises on an empty stack
  SetCanvasClipRect(canvas, surface->clipRect_);
}

// ---- kinds

uint8_t RLMetaFile::ObjectKind(const TRLGraphicObject &o) { return o.Kind(); }

// Makes an empty object for a kind code, ready to be filled, for instance by LoadFromStream. The
// object is already on the surface's list if one is given.
TRLGraphicObject *RLMetaFile::CreateObjectOfKind(uint8_t kind, TRLGraphicSurface *surface) {
  switch (kind) {
  case TRLPixelObject::KindCode: return new TRLPixelObject(surface);
  case TRLLineObject::KindCode: return new TRLLineObject(surface);
  case TRLRectangleObject::KindCode: return new TRLRectangleObject(surface);
  case TRLTextObject::KindCode: return new TRLTextObject(surface);
  case TRLFillRectObject::KindCode: return new TRLFillRectObject(surface);
  case TRLEllipseObject::KindCode: return new TRLEllipseObject(surface);
  case TRLPolygonObject::KindCode: return new TRLPolygonObject(surface);
  case TRLPolylineObject::KindCode: return new TRLPolylineObject(surface);
  case TRLImageObject::KindCode: return new TRLImageObject(surface);
  case TRLSetClipRectObject::KindCode: return new TRLSetClipRectObject(surface);
  case TRLResetClipRectObject::KindCode: return new TRLResetClipRectObject(surface);
  // An unknown code gives null instead of an exception, so the caller has to check. A new kind
  // needs a case here; Clone would still manage without one through CreateOn.
  default: return nullptr;
  }
}
