// Reading and writing the little-endian fields of page streams and page files.
// Every count and length read is checked against what is left of the stream,
// so a damaged page raises instead of reading or allocating past its end.
// Also the paper macros that pages and the storage share.
#pragma once

#include <cstdint>
#include <string>

#include "pagemodel/RLMetaFile.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

namespace RLMetaFileIO {

inline void WriteInt(TStream &s, int32_t v) { s.WriteValue<int32_t>(v); }
inline int32_t ReadInt(TStream &s) { return s.ReadValue<int32_t>(); }
inline void WriteByte(TStream &s, uint8_t v) { s.WriteValue<uint8_t>(v); }
inline uint8_t ReadByte(TStream &s) { return s.ReadValue<uint8_t>(); }

// Coordinates move with 32-bit wrap-around, as the stored fields hold them.
inline int32_t AddWrapped(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

[[noreturn]] inline void Damaged(const std::string &what) {
  throw ERLPageFileError("Damaged page data: " + what + " runs past the end of its record");
}

// A count of items of at least bytesEach bytes; a negative count reads as none.
inline int32_t ReadCount(TStream &s, int64_t bytesEach, const char *what) {
  int32_t n = ReadInt(s);
  if (n < 0)
    return 0;
  if (n * bytesEach > s.Remaining())
    Damaged(what);
  return n;
}

// A counted text: its length, then its bytes; a negative length reads as empty.
inline std::string ReadText(TStream &s) {
  int32_t n = ReadInt(s);
  if (n <= 0)
    return std::string();
  if (const uint8_t *bytes = s.ReadInPlace(n))
    return std::string(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
  if (n > s.Remaining())
    Damaged("a text");
  std::string text(static_cast<size_t>(n), '\0');
  s.ReadBuffer(text.data(), n);
  return text;
}

inline void WriteText(TStream &s, const std::string &text) {
  WriteInt(s, static_cast<int32_t>(text.size()));
  if (!text.empty())
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

inline void WritePoint(TStream &s, const TRLMetaPoint &p) {
  WriteInt(s, p.X);
  WriteInt(s, p.Y);
}

inline TRLMetaPoint ReadPoint(TStream &s) {
  TRLMetaPoint p;
  p.X = ReadInt(s);
  p.Y = ReadInt(s);
  return p;
}

inline void WriteRect(TStream &s, const TRLMetaRect &r) {
  WriteInt(s, r.Left);
  WriteInt(s, r.Top);
  WriteInt(s, r.Right);
  WriteInt(s, r.Bottom);
}

inline TRLMetaRect ReadRect(TStream &s) {
  TRLMetaRect r;
  r.Left = ReadInt(s);
  r.Top = ReadInt(s);
  r.Right = ReadInt(s);
  r.Bottom = ReadInt(s);
  return r;
}

inline void WriteColor(TStream &s, const TRLMetaColor &c) {
  uint8_t b[3] = {c.Red, c.Green, c.Blue};
  s.WriteBuffer(b, 3);
}

inline TRLMetaColor ReadColor(TStream &s) {
  uint8_t b[3];
  s.ReadBuffer(b, 3);
  return TRLMetaColor{b[0], b[1], b[2]};
}

// Reads a signature the way pages and page files do: bytes one at a time, at
// most 20, stopping after a byte 26 or at the end of the stream.
inline std::string ReadSignature(TStream &s) {
  std::string sig;
  uint8_t b;
  while (sig.size() < 20 && s.Read(&b, 1) == 1) {
    sig += static_cast<char>(b);
    if (b == 26)
      break;
  }
  return sig;
}

// The paper of a page or of the storage, held as the macros "Orientation",
// "PaperWidth" and "PaperHeight" (millimetres) so that it travels with them.
namespace PaperMacros {

enum TSide { Width, Height };

inline const char *SideName(TSide side) { return side == Width ? "PaperWidth" : "PaperHeight"; }

inline int32_t Orientation(const TStringList &macros) {
  return StrToIntDef(macros.Values("Orientation"), RLMetaFile::MetaOrientationPortrait);
}

inline void SetOrientation(TStringList &macros, int32_t value) {
  macros.SetValues("Orientation", IntToStr(value));
}

inline double Side(const TStringList &macros, TSide side) {
  return RLMetaFile::PtStrToFloat(macros.Values(SideName(side)), 0);
}

inline void SetSide(TStringList &macros, TSide side, double value) {
  macros.SetValues(SideName(side), RLMetaFile::FloatToPtStr(value));
}

// The side across (Width) or down (Height) the paper as it is turned.
inline double OrientedSide(const TStringList &macros, TSide side) {
  bool portrait = Orientation(macros) == RLMetaFile::MetaOrientationPortrait;
  return Side(macros, portrait == (side == Width) ? Width : Height);
}

} // namespace PaperMacros

} // namespace RLMetaFileIO
