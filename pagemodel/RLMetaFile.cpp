// Geometry records, drawing attributes and millimetre texts of the page model:
// the byte layouts of pen, brush and font and the face-name indirection of fonts.
#include "pagemodel/RLMetaFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/system/Streams.h"

namespace RLMetaFile {

// Builds the small geometry records, converts numbers to text and millimetres to pixels, and moves
// pens, brushes and fonts to and from fixed-size byte records. Put lays out a record and
// SaveToStream writes it in one call; LoadFromStream reads back the same offsets, so both must
// change together with StreamSize. Pens and brushes are self-contained, but a font holds only an
// index into its page's face names and needs that page for its name.
TRLMetaPoint MetaPoint(int32_t x, int32_t y) { return TRLMetaPoint{x, y}; }

TRLMetaRect MetaRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRLMetaRect{left, top, right, bottom};
}

TRLMetaColor MetaColor(uint8_t red, uint8_t green, uint8_t blue) {
  return TRLMetaColor{red, green, blue};
}

// The longest finite double has 309 digits before the point, so with sign, point and four decimals
// it fits the buffer and the conversion result needs no check.
std::string FloatToPtStr(double value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  return std::string(buffer, result.ptr);
}

double PtStrToFloat(const std::string &text, double defaultValue) {
  const char *p = text.data();
  const char *end = p + text.size();
  while (p < end && *p == ' ')
    ++p;
  // The sign is taken off by hand because from_chars accepts no "+". A second sign, as in "+-5",
  // then fails the digit test below.
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // from_chars would also take "inf" and "nan", which are no numbers here.
  if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.'))
    return defaultValue;
  double value = 0;
  auto result = std::from_chars(p, end, value, std::chars_format::general);
  // Out-of-range numbers and trailing characters give the default too: "12.5" is read, "12.5 "
  // with a space after it is not.
  if (result.ec != std::errc() || result.ptr != end)
    return defaultValue;
  return negative ? -value : value;
}

// With the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN fails the first comparison and
// becomes 0.
int32_t Round(double value) {
  double r = std::nearbyint(value);
  // Coordinates scaled beyond the 32-bit range stay at its ends.
  if (!(r > INT32_MIN))
    return std::isnan(r) ? 0 : INT32_MIN;
  if (r > INT32_MAX)
    return INT32_MAX;
  return static_cast<int32_t>(r);
}

// For example, 210 mm * 96 / 25.4 is 793.7, which gives 794.
int32_t MMToPixels(double mm) { return Round(mm * PagePixelsPerInch / MillimetresPerInch); }

} // namespace RLMetaFile

namespace {

// memcpy allows the unaligned offsets of the records, such as 5 and 17, and keeps the machine's
// own byte order.
void PutInt(uint8_t *at, int32_t value) { std::memcpy(at, &value, 4); }
int32_t GetInt(const uint8_t *at) {
  int32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

} // namespace

void TRLMetaPen::Put(uint8_t *at) const {
  at[0] = Color.Red;
  at[1] = Color.Green;
  at[2] = Color.Blue;
  at[3] = Mode;
  at[4] = Style;
  PutInt(at + 5, Width);
}

void TRLMetaPen::SaveToStream(TStream &stream) const {
  uint8_t b[StreamSize];
  Put(b);
  stream.WriteBuffer(b, sizeof b);
}

void TRLMetaPen::LoadFromStream(TStream &stream) {
  uint8_t b[StreamSize];
  stream.ReadBuffer(b, sizeof b);
  Color = TRLMetaColor{b[0], b[1], b[2]};
  Mode = b[3];
  Style = b[4];
  Width = GetInt(b + 5);
}

void TRLMetaPen::Assign(const TRLMetaPen &source) {
  Color = source.Color;
  Mode = source.Mode;
  Style = source.Style;
  Width = source.Width;
}

void TRLMetaPen::Inflate(double factor) {
  if (Width == 0)
    return;
  // Without the lower limit a thin pen scaled down would reach 0 and turn into a hairline: width 1
  // at factor 0.3 rounds to 0 and is kept at 1.
  Width = std::max(1, RLMetaFile::Round(Width * factor));
}

void TRLMetaBrush::Put(uint8_t *at) const {
  at[0] = Color.Red;
  at[1] = Color.Green;
  at[2] = Color.Blue;
  at[3] = Style;
}

void TRLMetaBrush::SaveToStream(TStream &stream) const {
  uint8_t b[StreamSize];
  Put(b);
  stream.WriteBuffer(b, sizeof b);
}

void TRLMetaBrush::LoadFromStream(TStream &stream) {
  uint8_t b[StreamSize];
  stream.ReadBuffer(b, sizeof b);
  Color = TRLMetaColor{b[0], b[1], b[2]};
  Style = b[3];
}

void TRLMetaBrush::Assign(const TRLMetaBrush &source) {
  Color = source.Color;
  Style = source.Style;
}

void TRLMetaFont::Put(uint8_t *at) const {
  PutInt(at, PixelsPerInch);
  at[4] = Charset;
  at[5] = Color.Red;
  at[6] = Color.Green;
  at[7] = Color.Blue;
  PutInt(at + 8, Height);
  PutInt(at + 12, nameIndex_);
  at[16] = Pitch;
  PutInt(at + 17, Size);
  at[21] = Style;
}

void TRLMetaFont::SaveToStream(TStream &stream) const {
  uint8_t b[StreamSize];
  Put(b);
  stream.WriteBuffer(b, sizeof b);
}

void TRLMetaFont::LoadFromStream(TStream &stream) {
  uint8_t b[StreamSize];
  stream.ReadBuffer(b, sizeof b);
  PixelsPerInch = GetInt(b);
  Charset = b[4];
  Color = TRLMetaColor{b[5], b[6], b[7]};
  Height = GetInt(b + 8);
  // The index means something only together with the face names of the same page; it is looked up
  // when Name is called, not here.
  nameIndex_ = GetInt(b + 12);
  Pitch = b[16];
  Size = GetInt(b + 17);
  Style = b[21];
}

void TRLMetaFont::Assign(const TRLMetaFont &source) {
  PixelsPerInch = source.PixelsPerInch;
  Charset = source.Charset;
  Color = source.Color;
  Height = source.Height;
  // A page that has no face names yet has nothing to copy; reading its index
  // would only fail.
  if (source.faceNames_ != nullptr && source.faceNames_->FaceNameCount() > 0) {
    // With no page of its own this font cannot keep a name, so this path ends in an exception,
    // after the fields above were copied. Otherwise the index is translated, since a name at 2 in
    // the source's page may stand at 0 in this one.
    if (faceNames_ == nullptr)
      SetName(source.Name());
    else
      nameIndex_ = faceNames_->FaceNameIndexOf(*source.faceNames_, source.nameIndex_);
  }
  Pitch = source.Pitch;
  Size = source.Size;
  Style = source.Style;
}

TRLFaceNameList &TRLMetaFont::FaceNames() const {
  if (faceNames_ == nullptr)
    throw EInvalidOperation("Font has no page to keep its face name");
  return *faceNames_;
}

std::string TRLMetaFont::Name() const { return FaceNames().FaceName(nameIndex_); }

// May append to the page's list, which the page's other fonts share; the name used before stays in
// it.
void TRLMetaFont::SetName(const std::string &name) { nameIndex_ = FaceNames().FaceNameIndex(name); }
