// Native page files of versions 1 to 3: saving and loading a storage, and the
// conversion between page streams and the old pages of 120-byte records that
// versions 1 and 2 hold.
#include <algorithm>
#include <climits>
#include <cstring>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaFileIO.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/system/Files.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;

namespace {

const std::string Signatures[4] = {"", std::string("Rudiri Metafile\x1A", 16),
                                   std::string("RPF2\x1A", 5),
                                   std::string("RLGraphicStorage3\x1A", 18)};

constexpr int OldRecordSize = 120;

// Old pages keep the "Orientation" macro one lower than it is in memory.
std::string ShiftOrientationLine(const std::string &line, int delta, int notANumber) {
  size_t eq = line.find('=');
  if (eq == std::string::npos)
    return line;
  std::string name = Trim(line.substr(0, eq));
  if (!SameText(name, "Orientation"))
    return line;
  return name + "=" + IntToStr(StrToIntDef(Trim(line.substr(eq + 1)), notANumber) + delta);
}

// Platform colour values: red in the low byte, then green, then blue.
TRLMetaColor OldColor(const uint8_t *at) { return TRLMetaColor{at[0], at[1], at[2]}; }
void PutOldColor(uint8_t *at, const TRLMetaColor &c) {
  at[0] = c.Red;
  at[1] = c.Green;
  at[2] = c.Blue;
  at[3] = 0;
}

int32_t Get32(const uint8_t *at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void Put32(uint8_t *at, int32_t v) { std::memcpy(at, &v, 4); }

// The old fields hold the platform's enumeration ordinals; unknown ordinals
// take the default code, as the platform conversions do.
uint8_t PenModeFromOld(uint8_t v) { return v <= 15 ? v + 1 : MetaPenModeCopy; }
uint8_t PenStyleFromOld(uint8_t v) { return v <= 6 ? v + 1 : MetaPenStyleSolid; }
uint8_t BrushStyleFromOld(uint8_t v) { return v <= 7 ? v + 1 : MetaBrushStyleSolid; }
uint8_t PitchFromOld(uint8_t v) { return v <= 2 ? v + 1 : MetaFontPitchDefault; }
uint8_t PenModeToOld(uint8_t v) { return v >= 1 && v <= 16 ? v - 1 : MetaPenModeCopy - 1; }
uint8_t PenStyleToOld(uint8_t v) { return v >= 2 && v <= 7 ? v - 1 : 0; }
uint8_t BrushStyleToOld(uint8_t v) { return v >= 2 && v <= 8 ? v - 1 : 0; }
uint8_t PitchToOld(uint8_t v) { return v == 2 || v == 3 ? v - 1 : 0; }

void PenFromOld(const uint8_t *r, TRLMetaPen &pen) {
  pen.Color = OldColor(r + 40);
  pen.Mode = PenModeFromOld(r[44]);
  pen.Style = PenStyleFromOld(r[45]);
  pen.Width = Get32(r + 48);
}

void BrushFromOld(const uint8_t *r, TRLMetaBrush &brush) {
  brush.Color = OldColor(r + 56);
  brush.Style = BrushStyleFromOld(r[60]);
}

void PenToOld(const TRLMetaPen &pen, uint8_t *r) {
  r[36] = 1;
  PutOldColor(r + 40, pen.Color);
  r[44] = PenModeToOld(pen.Mode);
  r[45] = PenStyleToOld(pen.Style);
  Put32(r + 48, pen.Width);
}

void BrushToOld(const TRLMetaBrush &brush, uint8_t *r) {
  r[52] = 1;
  PutOldColor(r + 56, brush.Color);
  r[60] = BrushStyleToOld(brush.Style);
}

TRLMetaRect OldRect(const uint8_t *r) {
  return MetaRect(Get32(r), Get32(r + 4), Get32(r + 8), Get32(r + 12));
}

const std::string &OldString(const std::vector<std::string> &strings, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(strings.size()))
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
  return strings[index];
}

TRLMetaPointArray OldPoints(const std::string &list) {
  TRLMetaPointArray points(list.size() / 8);
  for (size_t i = 0; i < points.size(); ++i) {
    const auto *at = reinterpret_cast<const uint8_t *>(list.data()) + i * 8;
    points[i] = MetaPoint(Get32(at), Get32(at + 4));
  }
  return points;
}

std::string OldPointList(const TRLMetaPointArray &points) {
  std::string list(points.size() * 8, '\0');
  for (size_t i = 0; i < points.size(); ++i) {
    auto *at = reinterpret_cast<uint8_t *>(list.data()) + i * 8;
    Put32(at, points[i].X);
    Put32(at + 4, points[i].Y);
  }
  return list;
}

int32_t Position32(int64_t position) {
  if (position > INT32_MAX)
    throw ERLPageFileError("Page file too large: a position exceeds 2 GB");
  return static_cast<int32_t>(position);
}

} // namespace

void TRLGraphicStorage::SetFileVersion(int32_t version) {
  if (version < 1 || version > 3)
    throw Exception("Invalid file version!");
  fileVersion_ = version;
}

// ---- saving

void TRLGraphicStorage::SaveToStream(TStream &stream) {
  FlushPages();
  if (fileVersion_ < 1 || fileVersion_ > 3)
    throw Exception("Incorrect file version \"" + IntToStr(fileVersion_) + "\"!");
  const int version = fileVersion_;
  stream.WriteBuffer(Signatures[version].data(), Signatures[version].size());
  if (version > 1) {
    WriteInt(stream, macros_.Count());
    for (int i = 0; i < macros_.Count(); ++i)
      WriteText(stream, version < 3 ? ShiftOrientationLine(macros_[i], -1, 1) : macros_[i]);
  }
  int count = PageCount();
  WriteInt(stream, count);
  int64_t table = stream.Position();
  // Placeholders go out in small blocks and each position is filled in as
  // its page is written, so saving needs no memory per page.
  const uint8_t zeros[4096] = {};
  for (int64_t left = int64_t(count) * 4; left > 0; left -= sizeof zeros)
    stream.WriteBuffer(zeros, std::min<int64_t>(left, sizeof zeros));
  int64_t base = stream.Position();
  for (int i = 0; i < count; ++i) {
    int64_t position = stream.Position();
    int32_t stored = Position32(version == 3 ? position : position - base);
    stream.Seek(table + int64_t(i) * 4, soBeginning);
    WriteInt(stream, stored);
    stream.Seek(position, soBeginning);
    std::string page = ReadPageRecord(i);
    if (version == 3) {
      WriteInt(stream, static_cast<int32_t>(page.size()));
      stream.WriteBuffer(page.data(), static_cast<int64_t>(page.size()));
    } else {
      TBytesStream source(page);
      TMemoryStream old;
      WriteLegacyPage(source, old);
      stream.WriteBuffer(old.Memory(), old.Size());
    }
  }
}

void TRLGraphicStorage::SaveToFile(const std::string &fileName) {
  // Created (or replaced) under an exclusive lock; a file that could not be
  // written whole is not left behind as if it were a document.
  auto file = std::make_unique<TFileStream>(fileName, fmCreate);
  try {
    SaveToStream(*file);
  } catch (...) {
    file.reset();
    DeleteFile(fileName);
    throw;
  }
}

// ---- loading

void TRLGraphicStorage::LoadFromStream(TStream &stream) {
  Clear();
  try {
    std::string signature = ReadSignature(stream);
    int version = 0;
    for (int v = 1; v <= 3; ++v)
      if (signature == Signatures[v])
        version = v;
    if (version == 0)
      throw ERLPageFileError("Corrupt file header \"" + signature + "\"!");
    fileVersion_ = version;
    if (version > 1) {
      int32_t lines = ReadCount(stream, 4, "a macro count");
      for (int32_t i = 0; i < lines; ++i) {
        std::string line = ReadText(stream);
        macros_.Add(version < 3 ? ShiftOrientationLine(line, 1, 0) : line);
      }
    }
    int32_t count = ReadCount(stream, 4, "a page count");
    std::vector<int64_t> positions(static_cast<size_t>(count));
    for (int64_t &p : positions)
      p = ReadInt(stream);
    int64_t base = version < 3 ? stream.Position() : 0;
    int64_t size = stream.Size();
    // Records of a page file never overlap, so together they cannot take more
    // bytes than the file has; pages that share bytes would copy without end.
    int64_t consumed = 0;
    NeedTempStream();
    for (int32_t i = 0; i < count; ++i) {
      int64_t position = positions[i] + base;
      if (positions[i] < 0 || position > size)
        Damaged("a page position");
      stream.Seek(position, soBeginning);
      std::string page;
      if (version == 3) {
        int32_t pageSize = ReadInt(stream);
        if (pageSize < 0 || pageSize > stream.Remaining())
          Damaged("a page size");
        page.resize(static_cast<size_t>(pageSize));
        stream.ReadBuffer(page.data(), pageSize);
      } else {
        TMemoryStream converted;
        ReadLegacyPage(stream, converted);
        page = converted.AsString();
      }
      consumed += stream.Position() - position;
      if (consumed > size)
        Damaged("the page records");
      int32_t pageSize = static_cast<int32_t>(page.size());
      int64_t at = tempStream_->Seek(0, soEnd);
      WriteInt(*tempStream_, pageSize);
      tempStream_->WriteBuffer(page.data(), pageSize);
      pageDirectory_.push_back(at);
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void TRLGraphicStorage::LoadFromFile(const std::string &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// ---- old pages

void TRLGraphicStorage::ReadLegacyPage(TStream &source, TStream &target) {
  TRLGraphicSurface page;
  page.Width = ReadInt(source);
  page.Height = ReadInt(source);
  page.SetOrientation(Orientation());
  page.SetPaperHeight(PaperHeight());
  page.SetPaperWidth(PaperWidth());
  TRLMetaRect clip = MetaRect(0, 0, page.Width, page.Height);
  std::vector<TRLMetaRect> saved;

  int32_t stringCount = ReadCount(source, 4, "a string count");
  std::vector<std::string> strings(static_cast<size_t>(stringCount));
  for (std::string &s : strings)
    s = ReadText(source);

  int32_t records = ReadCount(source, OldRecordSize, "a record count");
  uint8_t r[OldRecordSize];
  for (int32_t i = 0; i < records; ++i) {
    source.ReadBuffer(r, OldRecordSize);
    TRLMetaRect bounds = OldRect(r);
    int32_t stringIndex = Get32(r + 112);
    switch (r[28]) {
    case 0: {
      auto *o = new TRLPixelObject(&page);
      o->BoundsRect = bounds;
      o->Color = OldColor(r + 32);
      break;
    }
    case 1: {
      auto *o = new TRLLineObject(&page);
      o->FromPoint = MetaPoint(bounds.Left, bounds.Top);
      o->ToPoint = MetaPoint(bounds.Right, bounds.Bottom);
      o->BoundsRect =
          MetaRect(std::min(bounds.Left, bounds.Right), std::min(bounds.Top, bounds.Bottom),
                   std::max(bounds.Left, bounds.Right), std::max(bounds.Top, bounds.Bottom));
      PenFromOld(r, o->Pen);
      break;
    }
    case 2: {
      auto *o = new TRLRectangleObject(&page);
      o->BoundsRect = bounds;
      PenFromOld(r, o->Pen);
      BrushFromOld(r, o->Brush);
      break;
    }
    case 3:
    case 4: {
      auto *o = new TRLTextObject(&page);
      o->BoundsRect = bounds;
      o->Text = OldString(strings, stringIndex);
      o->Origin = MetaPoint(Get32(r + 16), Get32(r + 20));
      o->Alignment = static_cast<uint8_t>(r[116] + 1);
      o->Layout = MetaTextLayoutTop;
      bool autoSize = r[117] != 0 || r[28] == 3;
      o->TextFlags = MetaTextFlagIntegralHeight | (autoSize ? MetaTextFlagAutoSize : 0);
      BrushFromOld(r, o->Brush);
      o->Font.PixelsPerInch = 96;
      o->Font.Charset = r[93];
      o->Font.Color = OldColor(r + 72);
      o->Font.Height = Get32(r + 76);
      o->Font.SetName(OldString(strings, Get32(r + 104)));
      o->Font.Pitch = PitchFromOld(r[80]);
      o->Font.Size = -Round(o->Font.Height * 72.0 / 96.0);
      o->Font.Style = r[92] & 15;
      break;
    }
    case 5: {
      auto *o = new TRLFillRectObject(&page);
      o->BoundsRect = bounds;
      BrushFromOld(r, o->Brush);
      break;
    }
    case 6:
    case 7: {
      auto *o = new TRLImageObject(&page);
      o->BoundsRect = bounds;
      o->Parity = false;
      std::unique_ptr<TGraphic> picture;
      if (r[24] == 0)
        picture = std::make_unique<TRLBitmap>();
      else if (r[24] == 2)
        picture = std::make_unique<TIcon>();
      if (picture) {
        TBytesStream bytes(OldString(strings, stringIndex));
        picture->LoadFromStream(bytes);
      }
      o->Data = RLMetaVCL::GraphicToImageData(picture.get());
      break;
    }
    case 8: {
      auto *o = new TRLEllipseObject(&page);
      o->BoundsRect = bounds;
      PenFromOld(r, o->Pen);
      BrushFromOld(r, o->Brush);
      break;
    }
    case 9: {
      auto *o = new TRLPolygonObject(&page);
      o->Points = OldPoints(OldString(strings, stringIndex));
      o->BoundsRect = bounds;
      PenFromOld(r, o->Pen);
      BrushFromOld(r, o->Brush);
      break;
    }
    case 10: {
      auto *o = new TRLPolylineObject(&page);
      o->Points = OldPoints(OldString(strings, stringIndex));
      o->BoundsRect = bounds;
      PenFromOld(r, o->Pen);
      break;
    }
    case 11: {
      saved.push_back(clip);
      clip = bounds;
      auto *o = new TRLSetClipRectObject(&page);
      o->BoundsRect = clip;
      break;
    }
    case 12: {
      // An end without its start has no rectangle to restore; it is left out.
      if (saved.empty())
        break;
      clip = saved.back();
      saved.pop_back();
      auto *o = new TRLResetClipRectObject(&page);
      o->BoundsRect = clip;
      break;
    }
    default: break; // kinds no old writer used
    }
  }
  page.SaveToStream(target);
}

void TRLGraphicStorage::WriteLegacyPage(TStream &source, TStream &target) {
  TRLGraphicSurface page;
  page.LoadFromStream(source);
  std::vector<std::string> strings;
  std::vector<uint8_t> records(static_cast<size_t>(page.ObjectCount()) * OldRecordSize, 0);
  auto addString = [&](const std::string &s) {
    strings.push_back(s);
    return static_cast<int32_t>(strings.size() - 1);
  };
  for (int i = 0; i < page.ObjectCount(); ++i) {
    TRLGraphicObject *object = page.Objects(i);
    uint8_t *r = records.data() + static_cast<size_t>(i) * OldRecordSize;
    Put32(r + 112, -1);
    const TRLMetaRect &b = object->BoundsRect;
    Put32(r, b.Left);
    Put32(r + 4, b.Top);
    Put32(r + 8, b.Right);
    Put32(r + 12, b.Bottom);
    if (auto *o = RLMetaFile::ObjectAs<TRLPixelObject>(object)) {
      r[28] = 0;
      PutOldColor(r + 32, o->Color);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLLineObject>(object)) {
      r[28] = 1;
      Put32(r, o->FromPoint.X);
      Put32(r + 4, o->FromPoint.Y);
      Put32(r + 8, o->ToPoint.X);
      Put32(r + 12, o->ToPoint.Y);
      PenToOld(o->Pen, r);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLRectangleObject>(object)) {
      r[28] = 2;
      PenToOld(o->Pen, r);
      BrushToOld(o->Brush, r);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLTextObject>(object)) {
      bool autoSize = (o->TextFlags & MetaTextFlagAutoSize) != 0;
      r[28] = autoSize ? 3 : 4;
      Put32(r + 112, addString(o->Text));
      std::string face = o->Font.Name();
      int32_t faceIndex = -1;
      for (size_t k = 0; k < strings.size() && faceIndex < 0; ++k)
        if (AnsiSameText(strings[k], face))
          faceIndex = static_cast<int32_t>(k);
      if (faceIndex < 0)
        faceIndex = addString(face);
      Put32(r + 104, faceIndex);
      Put32(r + 16, o->Origin.X);
      Put32(r + 20, o->Origin.Y);
      r[116] = static_cast<uint8_t>(o->Alignment - 1);
      r[117] = autoSize ? 1 : 0;
      BrushToOld(o->Brush, r);
      r[64] = 1;
      r[93] = o->Font.Charset;
      r[80] = PitchToOld(o->Font.Pitch);
      Put32(r + 76, o->Font.Height);
      r[92] = o->Font.Style & 15;
      PutOldColor(r + 72, o->Font.Color);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLFillRectObject>(object)) {
      r[28] = 5;
      BrushToOld(o->Brush, r);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLImageObject>(object)) {
      r[28] = 6;
      Put32(r + 112, addString(o->Data.size() > 3 ? o->Data.substr(3) : std::string()));
      // Anything but a bitmap or an icon must load back as no picture.
      std::string tag = o->Data.substr(0, 3);
      Put32(r + 24, tag == "BMP" ? 0 : tag == "ICO" ? 2 : 1);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLEllipseObject>(object)) {
      r[28] = 8;
      PenToOld(o->Pen, r);
      BrushToOld(o->Brush, r);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLPolygonObject>(object)) {
      r[28] = 9;
      Put32(r + 112, addString(OldPointList(o->Points)));
      PenToOld(o->Pen, r);
      BrushToOld(o->Brush, r);
    } else if (auto *o = RLMetaFile::ObjectAs<TRLPolylineObject>(object)) {
      r[28] = 10;
      Put32(r + 112, addString(OldPointList(o->Points)));
      PenToOld(o->Pen, r);
    } else if (RLMetaFile::ObjectAs<TRLSetClipRectObject>(object)) {
      r[28] = 11;
    } else if (RLMetaFile::ObjectAs<TRLResetClipRectObject>(object)) {
      r[28] = 12;
    }
  }
  WriteInt(target, page.Width);
  WriteInt(target, page.Height);
  WriteInt(target, static_cast<int32_t>(strings.size()));
  for (const std::string &s : strings)
    WriteText(target, s);
  WriteInt(target, page.ObjectCount());
  if (!records.empty())
    target.WriteBuffer(records.data(), static_cast<int64_t>(records.size()));
}
