// The page surface: drawing calls that record graphic objects, the clip stack,
// composition and cropping of pages, the cut row of page breaks, and the
// "RLGraphicSurface3" page stream.
#include <algorithm>
#include <climits>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaFileIO.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;

namespace {

const char SurfaceSignature[] = "RLGraphicSurface3\x1A";
constexpr int SurfaceSignatureSize = 18;

bool Intersects(const TRLMetaRect &a, const TRLMetaRect &b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

} // namespace

TRLGraphicSurface::TRLGraphicSurface() { Brush.Color = MetaColor(255, 255, 255); }

TRLGraphicSurface::~TRLGraphicSurface() {
  if (storage_ != nullptr)
    storage_->Uncache(this);
  std::vector<TRLGraphicObject *> objects;
  objects.swap(objects_);
  for (TRLGraphicObject *o : objects)
    delete o;
}

void TRLGraphicSurface::Modify() {
  Open();
  Modified = true;
}

// ---- paper properties

int32_t TRLGraphicSurface::Orientation() const {
  int32_t value;
  return TryStrToInt(macros_.Values("Orientation"), value) ? value : MetaOrientationPortrait;
}

void TRLGraphicSurface::SetOrientation(int32_t value) {
  macros_.SetValues("Orientation", IntToStr(value));
}

double TRLGraphicSurface::PaperWidth() const {
  return PtStrToFloat(macros_.Values("PaperWidth"), 0);
}

void TRLGraphicSurface::SetPaperWidth(double value) {
  macros_.SetValues("PaperWidth", FloatToPtStr(value));
}

double TRLGraphicSurface::PaperHeight() const {
  return PtStrToFloat(macros_.Values("PaperHeight"), 0);
}

void TRLGraphicSurface::SetPaperHeight(double value) {
  macros_.SetValues("PaperHeight", FloatToPtStr(value));
}

double TRLGraphicSurface::OrientedPaperWidth() const {
  return Orientation() == MetaOrientationPortrait ? PaperWidth() : PaperHeight();
}

double TRLGraphicSurface::OrientedPaperHeight() const {
  return Orientation() == MetaOrientationPortrait ? PaperHeight() : PaperWidth();
}

int32_t TRLGraphicSurface::OrientedWidth() const {
  return Orientation() == MetaOrientationPortrait ? Width : Height;
}

int32_t TRLGraphicSurface::OrientedHeight() const {
  return Orientation() == MetaOrientationPortrait ? Height : Width;
}

// ---- life cycle

void TRLGraphicSurface::Open() {
  if (opened_)
    return;
  opened_ = true;
  PenPos = MetaPoint(Margins.Left, Margins.Top);
  GeneratorId = 0;
  clipRect_ = MetaRect(0, 0, Width, Height);
  clipStack_.clear();
}

void TRLGraphicSurface::Clear() {
  std::vector<TRLGraphicObject *> objects;
  objects.swap(objects_);
  for (TRLGraphicObject *o : objects)
    delete o;
  fonts_.Clear();
  macros_.Clear();
  PenPos = MetaPoint(0, 0);
  GeneratorId = 0;
  Modified = true;
}

void TRLGraphicSurface::SetStorage(TRLGraphicStorage *storage) {
  if (storage == storage_)
    return;
  if (storage_ != nullptr)
    storage_->Uncache(this);
  storage_ = storage;
}

int TRLGraphicSurface::FaceNameIndex(const std::string &name) {
  int index = fonts_.IndexOf(name);
  return index >= 0 ? index : fonts_.Add(name);
}

// ---- drawing

void TRLGraphicSurface::MoveTo(int32_t x, int32_t y) {
  Open();
  PenPos = MetaPoint(x, y);
}

void TRLGraphicSurface::LineTo(int32_t x, int32_t y) {
  Modify();
  auto *line = new TRLLineObject(this);
  line->FromPoint = PenPos;
  line->ToPoint = MetaPoint(x, y);
  line->BoundsRect = MetaRect(std::min(PenPos.X, x) - 1, std::min(PenPos.Y, y) - 1,
                              std::max(PenPos.X, x) + 1, std::max(PenPos.Y, y) + 1);
  line->Pen.Assign(Pen);
  line->Brush.Assign(Brush);
  PenPos = MetaPoint(x, y);
}

void TRLGraphicSurface::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Modify();
  auto *rect = new TRLRectangleObject(this);
  rect->BoundsRect = MetaRect(left, top, right, bottom);
  rect->Pen.Assign(Pen);
  rect->Brush.Assign(Brush);
}

void TRLGraphicSurface::FillRect(const TRLMetaRect &rect) {
  Modify();
  auto *fill = new TRLFillRectObject(this);
  fill->BoundsRect = rect;
  fill->Brush.Assign(Brush);
}

void TRLGraphicSurface::Polygon(const TRLMetaPointArray &points) {
  // Without vertices there is no shape and no bounds to give it.
  if (points.empty())
    return;
  Modify();
  auto *polygon = new TRLPolygonObject(this);
  polygon->Points = points;
  TRLMetaRect bounds{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const TRLMetaPoint &p : points) {
    bounds.Left = std::min(bounds.Left, p.X);
    bounds.Top = std::min(bounds.Top, p.Y);
    bounds.Right = std::max(bounds.Right, p.X);
    bounds.Bottom = std::max(bounds.Bottom, p.Y);
  }
  polygon->BoundsRect =
      MetaRect(bounds.Left - 1, bounds.Top - 1, bounds.Right + 1, bounds.Bottom + 1);
  polygon->Pen.Assign(Pen);
  polygon->Brush.Assign(Brush);
}

void TRLGraphicSurface::SetPixel(int32_t x, int32_t y, const TRLMetaColor &color) {
  Modify();
  auto *pixel = new TRLPixelObject(this);
  pixel->BoundsRect = MetaRect(x, y, x + 1, y + 1);
  pixel->Color = color;
}

TRLMetaColor TRLGraphicSurface::GetPixel(int32_t, int32_t) const { return Brush.Color; }

void TRLGraphicSurface::SetClipRect(const TRLMetaRect &rect) {
  Modify();
  auto *clip = new TRLSetClipRectObject(this);
  clip->BoundsRect = rect;
  PushClipRect(clipRect_);
  clipRect_ = rect;
}

void TRLGraphicSurface::ResetClipRect() {
  // Checked first: a reset object without its set object would make the page
  // unpaintable.
  Open();
  if (clipStack_.empty())
    throw EInvalidOperation("No clipping rectangle to reset");
  Modified = true;
  auto *reset = new TRLResetClipRectObject(this);
  reset->BoundsRect = clipRect_;
  PopClipRect(clipRect_);
}

void TRLGraphicSurface::PushClipRect(const TRLMetaRect &rect) { clipStack_.push_back(rect); }

void TRLGraphicSurface::PopClipRect(TRLMetaRect &rect) {
  if (clipStack_.empty())
    throw EInvalidOperation("No clipping rectangle to reset");
  rect = clipStack_.back();
  clipStack_.pop_back();
}

// ---- composition

void TRLGraphicSurface::DrawSurface(int32_t x, int32_t y, const TRLGraphicSurface &surface) {
  Modify();
  // The count is taken first, so that drawing a surface onto itself ends.
  int count = surface.ObjectCount();
  for (int i = 0; i < count; ++i)
    surface.Objects(i)->Clone(this)->Offset(x, y);
  int lines = surface.Macros().Count();
  for (int i = 0; i < lines; ++i)
    macros_.Add(surface.Macros()[i]);
}

void TRLGraphicSurface::CopyRect(const TRLMetaRect &destRect, const TRLGraphicSurface &surface,
                                 const TRLMetaRect &sourceRect) {
  Modify();
  int64_t sourceWidth = int64_t(sourceRect.Right) - sourceRect.Left;
  int64_t sourceHeight = int64_t(sourceRect.Bottom) - sourceRect.Top;
  if (sourceWidth == 0 || sourceHeight == 0)
    throw EZeroDivide("Floating point division by zero");
  double scaleX = double(int64_t(destRect.Right) - destRect.Left) / double(sourceWidth);
  double scaleY = double(int64_t(destRect.Bottom) - destRect.Top) / double(sourceHeight);
  int32_t dx = AddWrapped(destRect.Left, -Round(sourceRect.Left * scaleX));
  int32_t dy = AddWrapped(destRect.Top, -Round(sourceRect.Top * scaleY));
  SetClipRect(destRect);
  try {
    int count = surface.ObjectCount();
    for (int i = 0; i < count; ++i) {
      TRLGraphicObject *source = surface.Objects(i);
      if (!Intersects(source->BoundsRect, sourceRect))
        continue;
      TRLGraphicObject *copy = source->Clone(this);
      copy->Inflate(scaleX, scaleY);
      copy->Offset(dx, dy);
    }
  } catch (...) {
    ResetClipRect();
    throw;
  }
  ResetClipRect();
}

bool TRLGraphicSurface::FindFreeRow(int32_t nearRow, int32_t &row) const {
  row = nearRow;
  bool changed = true;
  while (changed && row > 0) {
    changed = false;
    for (const TRLGraphicObject *o : objects_) {
      auto *text = dynamic_cast<const TRLTextObject *>(o);
      if (text == nullptr || (text->TextFlags & MetaTextFlagIntegralHeight) == 0)
        continue;
      if (text->BoundsRect.Top < row && row < text->BoundsRect.Bottom) {
        row = text->BoundsRect.Top;
        changed = true;
      }
    }
  }
  return row > 0;
}

std::unique_ptr<TRLGraphicSurface> ClipSurface(const TRLGraphicSurface &surface, TRLMetaRect &rect,
                                               bool center) {
  TRLMetaRect p{rect.Left, rect.Top, AddWrapped(rect.Left, surface.Width),
                AddWrapped(rect.Top, surface.Height)};
  if (center) {
    auto mx = static_cast<int32_t>(((int64_t(rect.Right) - rect.Left) - surface.Width) / 2);
    auto my = static_cast<int32_t>(((int64_t(rect.Bottom) - rect.Top) - surface.Height) / 2);
    p = MetaRect(AddWrapped(p.Left, mx), AddWrapped(p.Top, my), AddWrapped(p.Right, mx),
                 AddWrapped(p.Bottom, my));
  }
  if (!Intersects(rect, p)) {
    rect = MetaRect(0, 0, 0, 0);
    return nullptr;
  }
  rect = MetaRect(std::max(rect.Left, p.Left), std::max(rect.Top, p.Top),
                  std::min(rect.Right, p.Right), std::min(rect.Bottom, p.Bottom));
  auto result = std::make_unique<TRLGraphicSurface>();
  result->Width = rect.Right - rect.Left;
  result->Height = rect.Bottom - rect.Top;
  result->DrawSurface(p.Left - rect.Left, p.Top - rect.Top, surface);
  return result;
}

// ---- page stream

void TRLGraphicSurface::SaveToStream(TStream &stream) const {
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
    WriteByte(stream, ObjectKind(*o));
    int64_t sizeAt = stream.Position();
    WriteInt(stream, 0);
    o->SaveToStream(stream);
    int64_t end = stream.Position();
    int64_t size = end - sizeAt - 4;
    if (size > INT32_MAX)
      throw ERLPageFileError("Graphic object too large for a page stream");
    stream.Seek(sizeAt, soBeginning);
    WriteInt(stream, static_cast<int32_t>(size));
    stream.Seek(end, soBeginning);
  }
}

void TRLGraphicSurface::LoadFromStream(TStream &stream) {
  Clear();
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
    int32_t count = ReadCount(stream, 5, "an object count");
    std::string data;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t kind = ReadByte(stream);
      int32_t size = ReadInt(stream);
      if (size < 0 || size > stream.Remaining())
        Damaged("an object size");
      data.resize(static_cast<size_t>(size));
      stream.ReadBuffer(data.data(), size);
      TRLGraphicObject *object = CreateObjectOfKind(kind, this);
      if (object == nullptr)
        continue; // objects of classes this page does not know are skipped
      // Each object reads from its own record, so it cannot run into the next.
      TBytesStream record(data);
      object->LoadFromStream(record);
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void TRLGraphicSurface::SaveToFile(const std::string &fileName) const {
  TMemoryStream buffer;
  SaveToStream(buffer);
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(buffer.Memory(), buffer.Size());
}

void TRLGraphicSurface::LoadFromFile(const std::string &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  TMemoryStream buffer;
  buffer.LoadFromStream(file);
  LoadFromStream(buffer);
}
