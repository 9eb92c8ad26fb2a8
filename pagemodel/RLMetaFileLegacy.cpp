// The old pages that page files of versions 1 and 2 hold: a page's size, its
// strings, and one record of 120 bytes per object. The record layout is named
// once here, and the reader and the writer both go through it.
#include <algorithm>
#include <cstring>
#include <memory>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaFileIO.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;
using namespace RLMetaVCL;

namespace {

// Where the fields of an old record lie. Integers take four bytes; colours
// take four (red, green, blue, zero); the rest one. Bytes between the fields
// are written as zero and never read.
namespace OldField {
constexpr int Bounds = 0;         // left, top, right, bottom; a line's from and to points
constexpr int Origin = 16;        // x, y of a text
constexpr int PictureFormat = 24; // an OldPicture code; readers look at its first byte
constexpr int Kind = 28;          // a TOldKind
constexpr int PixelColor = 32;
constexpr int HasPen = 36;
constexpr int PenColor = 40;
constexpr int PenMode = 44;
constexpr int PenStyle = 45;
constexpr int PenWidth = 48;
constexpr int HasBrush = 52;
constexpr int BrushColor = 56;
constexpr int BrushStyle = 60;
constexpr int HasFont = 64;
constexpr int FontColor = 72;
constexpr int FontHeight = 76;
constexpr int FontPitch = 80;
constexpr int FontStyle = 92;
constexpr int FontCharset = 93;
constexpr int FontName = 104;  // string index of the face name
constexpr int String = 112;    // string index of the text, picture or vertex list; -1 for none
constexpr int Alignment = 116; // the meta alignment minus one
constexpr int AutoSize = 117;
constexpr int RecordSize = 120;
} // namespace OldField

// What an old record draws; no old writer used the kinds after these.
enum TOldKind : uint8_t {
  OldKindPixel,
  OldKindLine,
  OldKindRectangle,
  OldKindTextAtPoint, // not clipped: an auto-sized text
  OldKindTextInRect,
  OldKindFillRect,
  OldKindPicture,
  OldKindPictureToo, // read like a picture, never written
  OldKindEllipse,
  OldKindPolygon,
  OldKindPolyline,
  OldKindSetClipRect,
  OldKindResetClipRect
};

// Anything but a bitmap or an icon is written as OldPictureNone and reads
// back as no picture.
constexpr uint8_t OldPictureBitmap = 0;
constexpr uint8_t OldPictureNone = 1;
constexpr uint8_t OldPictureIcon = 2;

// Vertex lists in the string table: x and y, four bytes each, per vertex.
constexpr size_t OldVertexSize = 8;

int32_t Get32(const uint8_t *at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void Put32(uint8_t *at, int32_t v) { std::memcpy(at, &v, 4); }

// One old record, read and written whole; little-endian like the page stream.
class TOldRecord {
public:
  uint8_t Byte(int field) const { return bytes_[field]; }
  void SetByte(int field, uint8_t value) { bytes_[field] = value; }
  int32_t Int(int field) const { return Get32(bytes_ + field); }
  void SetInt(int field, int32_t value) { Put32(bytes_ + field, value); }
  // Platform colour values: red in the low byte, then green, then blue.
  TRLMetaColor Color(int field) const {
    return TRLMetaColor{bytes_[field], bytes_[field + 1], bytes_[field + 2]};
  }
  void SetColor(int field, const TRLMetaColor &c) {
    bytes_[field] = c.Red;
    bytes_[field + 1] = c.Green;
    bytes_[field + 2] = c.Blue;
    bytes_[field + 3] = 0;
  }
  TRLMetaPoint Point(int field) const { return MetaPoint(Int(field), Int(field + 4)); }
  void SetPoint(int field, const TRLMetaPoint &p) {
    SetInt(field, p.X);
    SetInt(field + 4, p.Y);
  }
  TRLMetaRect Bounds() const {
    TRLMetaPoint from = Point(OldField::Bounds), to = Point(OldField::Bounds + 8);
    return MetaRect(from.X, from.Y, to.X, to.Y);
  }
  void SetBounds(const TRLMetaRect &r) {
    SetPoint(OldField::Bounds, MetaPoint(r.Left, r.Top));
    SetPoint(OldField::Bounds + 8, MetaPoint(r.Right, r.Bottom));
  }

  // The pen, brush and font fields; their present flags are written and
  // never read.
  void GetPen(TRLMetaPen &pen) const {
    pen.Color = Color(OldField::PenColor);
    pen.Mode = PenModeToMetaPenMode(Byte(OldField::PenMode));
    pen.Style = PenStyleToMetaPenStyle(Byte(OldField::PenStyle));
    pen.Width = Int(OldField::PenWidth);
  }
  void SetPen(const TRLMetaPen &pen) {
    SetByte(OldField::HasPen, 1);
    SetColor(OldField::PenColor, pen.Color);
    SetByte(OldField::PenMode, MetaPenModeToPenMode(pen.Mode));
    SetByte(OldField::PenStyle, MetaPenStyleToPenStyle(pen.Style));
    SetInt(OldField::PenWidth, pen.Width);
  }
  void GetBrush(TRLMetaBrush &brush) const {
    brush.Color = Color(OldField::BrushColor);
    brush.Style = BrushStyleToMetaBrushStyle(Byte(OldField::BrushStyle));
  }
  void SetBrush(const TRLMetaBrush &brush) {
    SetByte(OldField::HasBrush, 1);
    SetColor(OldField::BrushColor, brush.Color);
    SetByte(OldField::BrushStyle, MetaBrushStyleToBrushStyle(brush.Style));
  }
  // All but the face name, which is a string of the page.
  void GetFont(TRLMetaFont &font) const {
    font.PixelsPerInch = PagePixelsPerInch;
    font.Charset = Byte(OldField::FontCharset);
    font.Color = Color(OldField::FontColor);
    font.Height = Int(OldField::FontHeight);
    font.Pitch = PitchToMetaPitch(Byte(OldField::FontPitch));
    font.Size = -Round(font.Height * 72.0 / PagePixelsPerInch);
    font.Style = FontStylesToMetaFontStyle(Byte(OldField::FontStyle));
  }
  void SetFont(const TRLMetaFont &font) {
    SetByte(OldField::HasFont, 1);
    SetByte(OldField::FontCharset, font.Charset);
    SetByte(OldField::FontPitch, MetaPitchToPitch(font.Pitch));
    SetInt(OldField::FontHeight, font.Height);
    SetByte(OldField::FontStyle, MetaFontStyleToFontStyles(font.Style));
    SetColor(OldField::FontColor, font.Color);
  }

  uint8_t *Data() { return bytes_; }
  const uint8_t *Data() const { return bytes_; }

private:
  uint8_t bytes_[OldField::RecordSize] = {};
};
static_assert(sizeof(TOldRecord) == OldField::RecordSize);

const std::string &OldString(const std::vector<std::string> &strings, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(strings.size()))
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
  return strings[index];
}

// A remainder shorter than a vertex is left out.
TRLMetaPointArray OldPoints(const std::string &list) {
  TRLMetaPointArray points(list.size() / OldVertexSize);
  for (size_t i = 0; i < points.size(); ++i) {
    const auto *at = reinterpret_cast<const uint8_t *>(list.data()) + i * OldVertexSize;
    points[i] = MetaPoint(Get32(at), Get32(at + 4));
  }
  return points;
}

std::string OldPointList(const TRLMetaPointArray &points) {
  std::string list(points.size() * OldVertexSize, '\0');
  for (size_t i = 0; i < points.size(); ++i) {
    auto *at = reinterpret_cast<uint8_t *>(list.data()) + i * OldVertexSize;
    Put32(at, points[i].X);
    Put32(at + 4, points[i].Y);
  }
  return list;
}

// The clipping rectangle of an old page and those it will restore, innermost last.
struct TOldClips {
  TRLMetaRect current;
  std::vector<TRLMetaRect> saved;
};

void AddOldText(TRLGraphicSurface &page, const TOldRecord &r,
                const std::vector<std::string> &strings) {
  auto *o = new TRLTextObject(&page);
  o->BoundsRect = r.Bounds();
  o->Text = OldString(strings, r.Int(OldField::String));
  o->Origin = r.Point(OldField::Origin);
  o->Alignment = static_cast<uint8_t>(r.Byte(OldField::Alignment) + 1);
  o->Layout = MetaTextLayoutTop;
  bool autoSize = r.Byte(OldField::AutoSize) != 0 || r.Byte(OldField::Kind) == OldKindTextAtPoint;
  o->TextFlags = MetaTextFlagIntegralHeight | (autoSize ? MetaTextFlagAutoSize : 0);
  r.GetBrush(o->Brush);
  r.GetFont(o->Font);
  o->Font.SetName(OldString(strings, r.Int(OldField::FontName)));
}

// The picture an old record's format code stands for; none for OldPictureNone.
std::unique_ptr<TGraphic> NewOldPicture(uint8_t format) {
  if (format == OldPictureBitmap)
    return std::make_unique<TRLBitmap>();
  if (format == OldPictureIcon)
    return std::make_unique<TIcon>();
  return nullptr;
}

// Old readers decode a picture as they read its record, so a picture whose
// bytes do not decode as its kind is written as none: what is saved loads.
uint8_t OldPictureFormatOf(const std::string &data) {
  std::string tag = data.substr(0, 3);
  uint8_t format = tag == "BMP" ? OldPictureBitmap : tag == "ICO" ? OldPictureIcon : OldPictureNone;
  std::unique_ptr<TGraphic> picture = NewOldPicture(format);
  if (!picture)
    return OldPictureNone;
  std::string file = data.size() > 3 ? data.substr(3) : std::string();
  try {
    TBytesStream bytes(file); // reads the string in place
    picture->LoadFromStream(bytes);
  } catch (const EInvalidGraphic &) {
    return OldPictureNone;
  }
  return format;
}

void AddOldPicture(TRLGraphicSurface &page, const TOldRecord &r,
                   const std::vector<std::string> &strings) {
  auto *o = new TRLImageObject(&page);
  o->BoundsRect = r.Bounds();
  o->Parity = false;
  std::unique_ptr<TGraphic> picture = NewOldPicture(r.Byte(OldField::PictureFormat));
  if (picture) {
    TBytesStream bytes(OldString(strings, r.Int(OldField::String)));
    picture->LoadFromStream(bytes);
  }
  o->Data = GraphicToImageData(picture.get());
}

// One old record as the object it draws on the page.
void AddOldObject(TRLGraphicSurface &page, const TOldRecord &r,
                  const std::vector<std::string> &strings, TOldClips &clips) {
  TRLMetaRect bounds = r.Bounds();
  auto stringAt = [&](int field) -> const std::string & {
    return OldString(strings, r.Int(field));
  };
  switch (r.Byte(OldField::Kind)) {
  case OldKindPixel: {
    auto *o = new TRLPixelObject(&page);
    o->BoundsRect = bounds;
    o->Color = r.Color(OldField::PixelColor);
    break;
  }
  case OldKindLine: {
    auto *o = new TRLLineObject(&page);
    o->FromPoint = MetaPoint(bounds.Left, bounds.Top);
    o->ToPoint = MetaPoint(bounds.Right, bounds.Bottom);
    o->BoundsRect =
        MetaRect(std::min(bounds.Left, bounds.Right), std::min(bounds.Top, bounds.Bottom),
                 std::max(bounds.Left, bounds.Right), std::max(bounds.Top, bounds.Bottom));
    r.GetPen(o->Pen);
    break;
  }
  case OldKindRectangle: {
    auto *o = new TRLRectangleObject(&page);
    o->BoundsRect = bounds;
    r.GetPen(o->Pen);
    r.GetBrush(o->Brush);
    break;
  }
  case OldKindTextAtPoint:
  case OldKindTextInRect: AddOldText(page, r, strings); break;
  case OldKindFillRect: {
    auto *o = new TRLFillRectObject(&page);
    o->BoundsRect = bounds;
    r.GetBrush(o->Brush);
    break;
  }
  case OldKindPicture:
  case OldKindPictureToo: AddOldPicture(page, r, strings); break;
  case OldKindEllipse: {
    auto *o = new TRLEllipseObject(&page);
    o->BoundsRect = bounds;
    r.GetPen(o->Pen);
    r.GetBrush(o->Brush);
    break;
  }
  case OldKindPolygon: {
    auto *o = new TRLPolygonObject(&page);
    o->Points = OldPoints(stringAt(OldField::String));
    o->BoundsRect = bounds;
    r.GetPen(o->Pen);
    r.GetBrush(o->Brush);
    break;
  }
  case OldKindPolyline: {
    auto *o = new TRLPolylineObject(&page);
    o->Points = OldPoints(stringAt(OldField::String));
    o->BoundsRect = bounds;
    r.GetPen(o->Pen);
    break;
  }
  case OldKindSetClipRect: {
    clips.saved.push_back(clips.current);
    clips.current = bounds;
    auto *o = new TRLSetClipRectObject(&page);
    o->BoundsRect = clips.current;
    break;
  }
  case OldKindResetClipRect: {
    // An end without its start has no rectangle to restore; it is left out.
    if (clips.saved.empty())
      break;
    clips.current = clips.saved.back();
    clips.saved.pop_back();
    auto *o = new TRLResetClipRectObject(&page);
    o->BoundsRect = clips.current;
    break;
  }
  default: break; // kinds no old writer used
  }
}

} // namespace

void TRLGraphicStorage::ReadLegacyPage(TStream &source, TStream &target) {
  TRLGraphicSurface page;
  page.Width = ReadInt(source);
  page.Height = ReadInt(source);
  page.SetOrientation(Orientation());
  page.SetPaperHeight(PaperHeight());
  page.SetPaperWidth(PaperWidth());
  TOldClips clips{MetaRect(0, 0, page.Width, page.Height), {}};

  int32_t stringCount = ReadCount(source, 4, "a string count");
  std::vector<std::string> strings(static_cast<size_t>(stringCount));
  for (std::string &s : strings)
    s = ReadText(source);

  int32_t records = ReadCount(source, OldField::RecordSize, "a record count");
  TOldRecord r;
  for (int32_t i = 0; i < records; ++i) {
    source.ReadBuffer(r.Data(), OldField::RecordSize);
    AddOldObject(page, r, strings, clips);
  }
  page.SaveToStream(target);
}

void TRLGraphicStorage::WriteLegacyPage(TStream &source, TStream &target) {
  TRLGraphicSurface page;
  page.LoadFromStream(source);
  std::vector<std::string> strings;
  std::vector<TOldRecord> records(static_cast<size_t>(page.ObjectCount()));
  auto addString = [&](const std::string &s) {
    strings.push_back(s);
    return static_cast<int32_t>(strings.size() - 1);
  };
  for (int i = 0; i < page.ObjectCount(); ++i) {
    TRLGraphicObject *object = page.Objects(i);
    TOldRecord &r = records[static_cast<size_t>(i)];
    r.SetInt(OldField::String, -1);
    r.SetBounds(object->BoundsRect);
    if (auto *o = ObjectAs<TRLPixelObject>(object)) {
      r.SetByte(OldField::Kind, OldKindPixel);
      r.SetColor(OldField::PixelColor, o->Color);
    } else if (auto *o = ObjectAs<TRLLineObject>(object)) {
      r.SetByte(OldField::Kind, OldKindLine);
      r.SetBounds(MetaRect(o->FromPoint.X, o->FromPoint.Y, o->ToPoint.X, o->ToPoint.Y));
      r.SetPen(o->Pen);
    } else if (auto *o = ObjectAs<TRLRectangleObject>(object)) {
      r.SetByte(OldField::Kind, OldKindRectangle);
      r.SetPen(o->Pen);
      r.SetBrush(o->Brush);
    } else if (auto *o = ObjectAs<TRLTextObject>(object)) {
      bool autoSize = (o->TextFlags & MetaTextFlagAutoSize) != 0;
      r.SetByte(OldField::Kind, autoSize ? OldKindTextAtPoint : OldKindTextInRect);
      r.SetInt(OldField::String, addString(o->Text));
      std::string face = o->Font.Name();
      int32_t faceIndex = -1;
      for (size_t k = 0; k < strings.size() && faceIndex < 0; ++k)
        if (AnsiSameText(strings[k], face))
          faceIndex = static_cast<int32_t>(k);
      if (faceIndex < 0)
        faceIndex = addString(face);
      r.SetInt(OldField::FontName, faceIndex);
      r.SetPoint(OldField::Origin, o->Origin);
      r.SetByte(OldField::Alignment, static_cast<uint8_t>(o->Alignment - 1));
      r.SetByte(OldField::AutoSize, autoSize ? 1 : 0);
      r.SetBrush(o->Brush);
      r.SetFont(o->Font);
    } else if (auto *o = ObjectAs<TRLFillRectObject>(object)) {
      r.SetByte(OldField::Kind, OldKindFillRect);
      r.SetBrush(o->Brush);
    } else if (auto *o = ObjectAs<TRLImageObject>(object)) {
      r.SetByte(OldField::Kind, OldKindPicture);
      r.SetInt(OldField::String, addString(o->Data.size() > 3 ? o->Data.substr(3) : std::string()));
      r.SetInt(OldField::PictureFormat, OldPictureFormatOf(o->Data));
    } else if (auto *o = ObjectAs<TRLEllipseObject>(object)) {
      r.SetByte(OldField::Kind, OldKindEllipse);
      r.SetPen(o->Pen);
      r.SetBrush(o->Brush);
    } else if (auto *o = ObjectAs<TRLPolygonObject>(object)) {
      r.SetByte(OldField::Kind, OldKindPolygon);
      r.SetInt(OldField::String, addString(OldPointList(o->Points)));
      r.SetPen(o->Pen);
      r.SetBrush(o->Brush);
    } else if (auto *o = ObjectAs<TRLPolylineObject>(object)) {
      r.SetByte(OldField::Kind, OldKindPolyline);
      r.SetInt(OldField::String, addString(OldPointList(o->Points)));
      r.SetPen(o->Pen);
    } else if (ObjectAs<TRLSetClipRectObject>(object)) {
      r.SetByte(OldField::Kind, OldKindSetClipRect);
    } else if (ObjectAs<TRLResetClipRectObject>(object)) {
      r.SetByte(OldField::Kind, OldKindResetClipRect);
    }
  }
  WriteInt(target, page.Width);
  WriteInt(target, page.Height);
  WriteInt(target, static_cast<int32_t>(strings.size()));
  for (const std::string &s : strings)
    WriteText(target, s);
  WriteInt(target, page.ObjectCount());
  if (!records.empty())
    target.WriteBuffer(records.data(), static_cast<int64_t>(records.size()) * OldField::RecordSize);
}
