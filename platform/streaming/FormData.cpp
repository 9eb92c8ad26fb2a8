// The binary form of component streams: values, objects and the resource
// header, read with every length checked and written back as stored.
#include "platform/streaming/FormData.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/system/Text1252.h"

namespace {

// Converts component streams between bytes and plain data trees. Writing appends to one growing
// string: an object emits its names, then its properties, then its children, and each open-ended
// list closes with a zero byte. Reading mirrors that order with a single cursor over the caller's
// bytes, and lengths are tested against what is left before data is taken. The resource header,
// when present, must be consumed first, then the signature, then the root object. Extended floats
// are kept both as their ten stored bytes and as a double, so a value that is read and written
// again keeps its exact bytes.
[[noreturn]] void ReadError() { throw EReadError("Stream read error"); }
[[noreturn]] void FormatError() { throw EReadError("Invalid stream format"); }

// Code page 1252 text of UTF-16 units: a pair or an unpaired surrogate is one character.
std::string WideTo1252(const std::u16string &wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    // A valid pair is consumed whole so it gives one "?" and not two: D83D DE00 becomes "?". A
    // surrogate without its partner falls through to the test below and also gives one "?".
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      out += '?';
      ++i;
      continue;
    }
    int b = (c >= 0xD800 && c <= 0xDFFF) ? -1 : Text1252::FromUnicode(c);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

// Writes the low byte first. Callers cast negative integers to uint64_t, which keeps the two's
// complement bits, so -2 in two bytes comes out as FE FF.
void PutLE(std::string &out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutStr(std::string &out, const std::string &s) {
  // The length is stored in one byte, so 255 is the longest name that fits. The check comes before
  // anything is appended for this string, but earlier output stays in the buffer.
  if (s.size() > 255)
    throw EWriteError("Name too long for the stream: " + s.substr(0, 32) + "...");
  out += static_cast<char>(s.size());
  out += s;
}

void WriteProperties(std::string &out, const std::vector<TFormProperty> &props) {
  for (const auto &p : props) {
    PutStr(out, p.Name);
    FormData::WriteValue(out, p.Value);
  }
  // The reader looks at the length byte of the next name to decide whether the list goes on, so a
  // zero there ends it.
  out += '\0';
}

} // namespace

// ---- TFormValue

TFormValue TFormValue::Of(TValueType kind) {
  TFormValue v;
  v.Kind = kind;
  return v;
}

TFormValue TFormValue::Integer(int64_t value) {
  TFormValue v;
  v.Int = value;
  // The ranges are tried from narrowest to widest, so the order matters: 127 becomes vaInt8, 128
  // becomes vaInt16 and -32769 becomes vaInt32.
  if (value >= INT8_MIN && value <= INT8_MAX)
    v.Kind = vaInt8;
  else if (value >= INT16_MIN && value <= INT16_MAX)
    v.Kind = vaInt16;
  else if (value >= INT32_MIN && value <= INT32_MAX)
    v.Kind = vaInt32;
  else
    v.Kind = vaInt64;
  return v;
}

TFormValue TFormValue::ExtendedFloat(double value) {
  TFormValue v = Of(vaExtended);
  v.Float = value;
  // Both forms must be set together: WriteValue stores Extended, while AsFloat and AsVariant read
  // Float.
  v.Extended = FormData::DoubleToExtended(value);
  return v;
}

TFormValue TFormValue::ExtendedFloat(const std::array<uint8_t, 10> &bytes) {
  TFormValue v = Of(vaExtended);
  v.Extended = bytes;
  v.Float = FormData::ExtendedToDouble(bytes);
  return v;
}

TFormValue TFormValue::Single(float value) {
  TFormValue v = Of(vaSingle);
  v.Float = value;
  return v;
}

TFormValue TFormValue::Currency(int64_t scaled) {
  TFormValue v = Of(vaCurrency);
  v.Int = scaled;
  return v;
}

TFormValue TFormValue::Date(double value) {
  TFormValue v = Of(vaDate);
  v.Float = value;
  return v;
}

TFormValue TFormValue::String(std::string text) {
  // vaString has a one-byte length, so 255 bytes still fit and 256 need the four-byte length of
  // vaLString.
  TFormValue v = Of(text.size() > 255 ? vaLString : vaString);
  v.Bytes = std::move(text);
  return v;
}

TFormValue TFormValue::WideString(std::u16string text) {
  TFormValue v = Of(vaWString);
  v.Wide = std::move(text);
  return v;
}

TFormValue TFormValue::Ident(std::string name) {
  TFormValue v = Of(vaIdent);
  v.Bytes = std::move(name);
  return v;
}

TFormValue TFormValue::Boolean(bool value) { return Of(value ? vaTrue : vaFalse); }

TFormValue TFormValue::Binary(std::string bytes) {
  TFormValue v = Of(vaBinary);
  v.Bytes = std::move(bytes);
  return v;
}

bool TFormValue::IsFloat() const {
  return Kind == vaExtended || Kind == vaSingle || Kind == vaDouble || Kind == vaCurrency ||
         Kind == vaDate;
}

bool TFormValue::IsText() const {
  return Kind == vaString || Kind == vaLString || Kind == vaWString || Kind == vaUTF8String;
}

int64_t TFormValue::AsInteger() const {
  if (!IsInteger())
    FormData::InvalidPropertyValue();
  return Int;
}

double TFormValue::AsFloat() const {
  if (IsInteger())
    return static_cast<double>(Int);
  // Currency has to be tested before IsFloat, which also accepts it, because its value lives in
  // Int and Float stays 0. An Int of 12345 gives 1.2345.
  if (Kind == vaCurrency)
    return static_cast<double>(Int) / 10000.0;
  if (IsFloat())
    return Float;
  FormData::InvalidPropertyValue();
}

std::string TFormValue::AsText() const {
  switch (Kind) {
  case vaString:
  case vaLString: return Bytes;
  case vaWString: return WideTo1252(Wide);
  case vaUTF8String: return Text1252::FromUtf8(Bytes);
  default: FormData::InvalidPropertyValue();
  }
}

std::string TFormValue::AsIdent() const {
  switch (Kind) {
  case vaIdent: return Bytes;
  case vaFalse: return "False";
  case vaTrue: return "True";
  case vaNil: return "nil";
  case vaNull: return "Null";
  default: FormData::InvalidPropertyValue();
  }
}

Variant TFormValue::AsVariant() const {
  switch (Kind) {
  case vaNull: return Variant::Null();
  case vaNil: return Variant();
  case vaInt8: return Variant(static_cast<int8_t>(Int));
  case vaInt16: return Variant(static_cast<int16_t>(Int));
  case vaInt32: return Variant(static_cast<int32_t>(Int));
  case vaInt64: return Variant(static_cast<int64_t>(Int));
  case vaExtended:
  case vaDouble: return Variant(Float);
  case vaSingle: return Variant(static_cast<float>(Float));
  case vaCurrency: return Variant(::Currency::FromScaled(Int));
  case vaDate: return Variant::FromDate(Float);
  case vaFalse: return Variant(false);
  case vaTrue: return Variant(true);
  case vaString:
  case vaLString:
  case vaWString:
  case vaUTF8String: return Variant(AsText());
  case vaList: {
    std::vector<Variant> items;
    items.reserve(List.size());
    // Items convert recursively, so one item without a variant form, such as an identifier or a
    // set, raises the error for the whole list.
    for (const auto &v : List)
      items.push_back(v.AsVariant());
    return Variant::Array(std::move(items));
  }
  default: FormData::InvalidPropertyValue();
  }
}

// ---- FormData

namespace FormData {

void InvalidPropertyValue() { throw EReadError("Invalid property value"); }

// Bytes 0 to 7 hold the mantissa, low byte first, with its integer bit explicit; bytes 8 and 9
// hold a 15-bit exponent and the sign in the top bit.
double ExtendedToDouble(const std::array<uint8_t, 10> &b) {
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i)
    mantissa = (mantissa << 8) | b[i];
  int exponent = ((b[9] & 0x7F) << 8) | b[8];
  bool negative = (b[9] & 0x80) != 0;
  double value;
  if (exponent == 0x7FFF) {
    // Infinity when only the integer bit is set, else not a number.
    value = (mantissa << 1) == 0 ? INFINITY : NAN;
  } else if (mantissa == 0) {
    value = 0;
  } else {
    // value = mantissa / 2^63 * 2^(exponent - 16383); denormals have exponent 1 in effect.
    int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    // The cast rounds the 64-bit mantissa to the 53 bits of a double, and ldexp gives infinity or
    // zero when the exponent is beyond a double's range. For 1.0 the mantissa is 2^63 and the
    // exponent 16383, so e is -63 and the result is 1.
    value = std::ldexp(static_cast<double>(mantissa), e);
  }
  // Negation, unlike a subtraction from zero, also keeps the sign of a zero.
  return negative ? -value : value;
}

std::array<uint8_t, 10> DoubleToExtended(double value) {
  std::array<uint8_t, 10> b{};
  bool negative = std::signbit(value);
  uint64_t mantissa = 0;
  int exponent = 0;
  // Every NaN becomes one quiet pattern; its payload is dropped and only the sign is kept. Zero
  // takes none of these branches, so mantissa and exponent stay 0 and the sign alone is stored.
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    int e;
    double m = std::frexp(std::fabs(value), &e); // value = m * 2^e, m in [0.5, 1)
    // Since m is at least 0.5, scaling by 2^64 lands in [2^63, 2^64): it fits the integer and sets
    // the integer bit. For 1.0, m is 0.5 and e is 1, giving mantissa 2^63 and exponent 16383. The
    // conversion is exact, because 53 bits fit in 64.
    mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    exponent = e - 1 + 16383;
  }
  for (int i = 0; i < 8; ++i)
    b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  b[8] = static_cast<uint8_t>(exponent & 0xFF);
  b[9] = static_cast<uint8_t>(((exponent >> 8) & 0x7F) | (negative ? 0x80 : 0));
  return b;
}

// Decimal conversions go through long double, which on this target is the
// stream's 80-bit extended type itself: glibc's strtold rounds correctly and
// to_chars gives the shortest text that reads back, so both are exact.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::endian::native == std::endian::little,
              "long double must be the 80-bit extended type");

bool DecimalToExtended(std::string_view text, std::array<uint8_t, 10> &bytes) {
  // The text form's numbers never follow the host's locale.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  // strtold needs a terminating zero, which a string_view does not promise.
  std::string copy(text);
  char *end = nullptr;
  errno = 0;
  long double value = strtold_l(copy.c_str(), &end, c);
  // The whole text must be consumed, so trailing characters fail. Overflow gives infinity and is
  // refused here, as are the words for infinity and NaN that strtold accepts. On failure the
  // caller's bytes stay unchanged.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value))
    return false;
  // strtold reports denormals as underflow too; only a lost value is out of range.
  if (errno == ERANGE && value == 0 && copy.find_first_of("123456789") < copy.find_first_of("eE"))
    return false;
  // Only the first ten bytes of a long double carry the value; the rest is padding.
  std::memcpy(bytes.data(), &value, 10);
  return true;
}

std::string ExtendedToDecimal(const std::array<uint8_t, 10> &b) {
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i)
    mantissa = (mantissa << 8) | b[i];
  int exponent = ((b[9] & 0x7F) << 8) | b[8];
  if (exponent == 0x7FFF)
    return "";
  // Encodings without the integer bit (left by other writers) hold the same
  // value in the canonical form the processor computes with.
  if (exponent == 0 && mantissa >> 63)
    exponent = 1;
  // Doubling the mantissa while lowering the exponent keeps the value: 2^62 with exponent 16384
  // becomes 2^63 with 16383, which is 1.0 both times. The loop stops at exponent 1, the lowest
  // scale there is, and the zero test keeps an empty mantissa from being shifted in vain.
  while (exponent > 1 && mantissa != 0 && !(mantissa >> 63)) {
    mantissa <<= 1;
    --exponent;
  }
  // At the lowest scale a missing integer bit means a denormal, which is stored with exponent 0.
  if (exponent == 1 && !(mantissa >> 63))
    exponent = 0;
  // A zero mantissa is zero whatever exponent was stored; the sign bit is still carried over
  // below.
  if (mantissa == 0)
    exponent = 0;
  std::array<uint8_t, 10> canonical;
  for (int i = 0; i < 8; ++i)
    canonical[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  canonical[8] = static_cast<uint8_t>(exponent & 0xFF);
  canonical[9] = static_cast<uint8_t>((exponent >> 8) | (b[9] & 0x80));
  long double value = 0;
  std::memcpy(&value, canonical.data(), 10);
  // The shortest form needs at most 21 digits plus sign, point and exponent, so the buffer cannot
  // run out and the result code is not tested.
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

void WriteValue(std::string &out, const TFormValue &v) {
  out += static_cast<char>(v.Kind);
  switch (v.Kind) {
  case vaNull:
  case vaFalse:
  case vaTrue:
  case vaNil: break;
  case vaList:
    // Each item starts with its kind byte, so an item must not be vaNull: its kind is 0, the byte
    // that ends the list.
    for (const auto &item : v.List)
      WriteValue(out, item);
    out += '\0';
    break;
  case vaInt8: PutLE(out, static_cast<uint64_t>(v.Int), 1); break;
  case vaInt16: PutLE(out, static_cast<uint64_t>(v.Int), 2); break;
  case vaInt32: PutLE(out, static_cast<uint64_t>(v.Int), 4); break;
  case vaInt64:
  case vaCurrency: PutLE(out, static_cast<uint64_t>(v.Int), 8); break;
  // The stored bytes are written and not Float, since a double cannot hold the full 64-bit
  // mantissa.
  case vaExtended: out.append(reinterpret_cast<const char *>(v.Extended.data()), 10); break;
  case vaSingle: {
    float f = static_cast<float>(v.Float);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutLE(out, bits, 4);
    break;
  }
  case vaDate:
  case vaDouble: {
    uint64_t bits;
    std::memcpy(&bits, &v.Float, 8);
    PutLE(out, bits, 8);
    break;
  }
  case vaString:
  case vaIdent: PutStr(out, v.Bytes); break;
  case vaBinary:
  case vaLString:
  case vaUTF8String:
    PutLE(out, v.Bytes.size(), 4);
    out += v.Bytes;
    break;
  case vaWString:
    // The count is in UTF-16 units and not in bytes, unlike the length of the other long strings.
    PutLE(out, v.Wide.size(), 4);
    for (char16_t c : v.Wide)
      PutLE(out, c, 2);
    break;
  case vaSet:
    // The names need no kind byte; the closing zero reads back as an empty name, so an empty name
    // cannot be a member.
    for (const auto &n : v.Names)
      PutStr(out, n);
    out += '\0';
    break;
  case vaCollection:
    for (const auto &item : v.Items) {
      // The order has no marker of its own. The reader recognises it by its integer kind, which
      // must be vaInt8, vaInt16 or vaInt32, standing before the vaList byte that opens the item.
      if (item.HasOrder)
        WriteValue(out, item.Order);
      out += static_cast<char>(vaList);
      WriteProperties(out, item.Properties);
    }
    out += '\0';
    break;
  default: throw EWriteError("Unknown value kind " + std::to_string(v.Kind));
  }
}

void WriteObject(std::string &out, const TFormObject &o) {
  // An empty class name would read as the end of a list, and one of 240 bytes or
  // more as a prefix; an empty prefix keeps them apart.
  if (o.Flags || o.ClassName.empty() || o.ClassName.size() >= 0xF0) {
    // The high four bits mark a prefix and the low four carry the flags: ffInherited with
    // ffChildPos is 3, written as F3. The position must follow directly, before the class name.
    out += static_cast<char>(0xF0 | (o.Flags & 0x0F));
    if (o.Flags & ffChildPos)
      WriteValue(out, o.Position);
  }
  PutStr(out, o.ClassName);
  PutStr(out, o.Name);
  WriteProperties(out, o.Properties);
  for (const auto &child : o.Children)
    WriteObject(out, child);
  out += '\0';
}

std::string WriteStream(const TFormObject &root) {
  std::string out = "TPF0";
  WriteObject(out, root);
  return out;
}

std::string WriteResource(const TFormObject &root) {
  // The stream is built first because the header in front of it states its size.
  std::string stream = WriteStream(root);
  std::string out;
  out += '\xFF';
  PutLE(out, 10, 2);
  // Only the ASCII letters a to z are raised, so the name does not depend on the locale and other
  // bytes pass unchanged.
  for (char c : root.ClassName)
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  out += '\0';
  PutLE(out, 0x1030, 2); // moveable, pure, discardable, as resource compilers mark forms
  PutLE(out, stream.size(), 4);
  return out + stream;
}

} // namespace FormData

// ---- TFormBinaryReader

void TFormBinaryReader::Need(size_t count) {
  // Comparing with the bytes left, and not adding count to pos_, cannot overflow. Remaining itself
  // relies on pos_ never passing size_, so pos_ may only advance after a check.
  if (count > Remaining())
    ReadError();
}

uint8_t TFormBinaryReader::ReadByte() {
  Need(1);
  return data_[pos_++];
}

template <class T> T TFormBinaryReader::ReadLE() {
  Need(sizeof(T));
  uint64_t v = 0;
  // Assembling the value byte by byte needs no alignment of data_. The final cast restores the
  // sign: FE FF read as int16_t is -2.
  for (size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
  pos_ += sizeof(T);
  return static_cast<T>(v);
}

void TFormBinaryReader::ReadResourceHeader() {
  if (Remaining() < 3 || data_[pos_] != 0xFF || data_[pos_ + 1] != 10 || data_[pos_ + 2] != 0)
    throw EInvalidImage("Invalid stream format");
  pos_ += 3;
  // The name has no stored length, so its terminator is searched for within the bytes left;
  // without one the header is refused.
  const void *end = std::memchr(data_ + pos_, 0, Remaining());
  if (!end)
    throw EInvalidImage("Invalid stream format");
  pos_ = static_cast<const uint8_t *>(end) - data_ + 1;
  if (Remaining() < 6)
    throw EInvalidImage("Invalid stream format");
  pos_ += 6; // flags and size
}

void TFormBinaryReader::ReadSignature() {
  if (Remaining() < 4 || std::memcmp(data_ + pos_, "TPF0", 4) != 0)
    FormatError();
  pos_ += 4;
}

void TFormBinaryReader::ReadPrefix(uint8_t &flags, TFormValue &position) {
  flags = 0;
  Need(1);
  // A class name shorter than 240 bytes has a length byte below F0, so four high bits set can only
  // be a prefix. Without one nothing is consumed and position is left as it was.
  if ((data_[pos_] & 0xF0) != 0xF0)
    return;
  flags = data_[pos_++] & 0x0F;
  if (flags & ffChildPos) {
    // Passing the deepest level allowed makes a list fail at its first item, as only a plain
    // integer is valid here.
    position = ReadValue(FormData::MaxDepth);
    if (position.Kind != vaInt8 && position.Kind != vaInt16 && position.Kind != vaInt32)
      FormData::InvalidPropertyValue();
  }
}

std::string TFormBinaryReader::ReadStr() {
  size_t len = ReadByte();
  Need(len);
  std::string s(reinterpret_cast<const char *>(data_ + pos_), len);
  pos_ += len;
  return s;
}

bool TFormBinaryReader::EndOfList() {
  Need(1);
  return data_[pos_] == 0;
}

void TFormBinaryReader::ReadListEnd() {
  if (ReadByte() != 0)
    FormatError();
}

TFormValue TFormBinaryReader::ReadValue(int depth) {
  // The limit bounds the recursion, so a stream of nested lists cannot exhaust the stack.
  if (depth > FormData::MaxDepth)
    FormatError();
  TFormValue v;
  size_t start = pos_;
  uint8_t kind = ReadByte();
  if (kind > vaDouble) {
    // Stepping back makes Offset() point at the bad kind byte and not past it.
    pos_ = start;
    FormData::InvalidPropertyValue();
  }
  v.Kind = static_cast<TValueType>(kind);
  switch (v.Kind) {
  case vaNull:
  case vaFalse:
  case vaTrue:
  case vaNil: break;
  case vaList:
    while (!EndOfList())
      v.List.push_back(ReadValue(depth + 1));
    ReadListEnd();
    break;
  case vaInt8: v.Int = static_cast<int8_t>(ReadByte()); break;
  case vaInt16: v.Int = ReadLE<int16_t>(); break;
  case vaInt32: v.Int = ReadLE<int32_t>(); break;
  case vaInt64:
  case vaCurrency: v.Int = ReadLE<int64_t>(); break;
  case vaExtended:
    Need(10);
    std::memcpy(v.Extended.data(), data_ + pos_, 10);
    pos_ += 10;
    v.Float = FormData::ExtendedToDouble(v.Extended);
    break;
  case vaSingle: {
    uint32_t bits = ReadLE<uint32_t>();
    float f;
    std::memcpy(&f, &bits, 4);
    v.Float = f;
    break;
  }
  case vaDate:
  case vaDouble: {
    uint64_t bits = ReadLE<uint64_t>();
    std::memcpy(&v.Float, &bits, 8);
    break;
  }
  case vaString:
  case vaIdent: v.Bytes = ReadStr(); break;
  case vaBinary:
  case vaLString:
  case vaUTF8String: {
    uint32_t len = ReadLE<uint32_t>();
    // The check precedes the assignment, so a false length cannot cause a huge allocation.
    Need(len);
    v.Bytes.assign(reinterpret_cast<const char *>(data_ + pos_), len);
    pos_ += len;
    break;
  }
  case vaWString: {
    uint32_t count = ReadLE<uint32_t>();
    // Dividing the bytes left avoids doubling count and stops a false count before the resize.
    // With 5 bytes left, at most 2 units are accepted.
    if (count > Remaining() / 2)
      ReadError();
    v.Wide.resize(count);
    for (uint32_t i = 0; i < count; ++i)
      v.Wide[i] = static_cast<char16_t>(ReadLE<uint16_t>());
    break;
  }
  case vaSet:
    for (;;) {
      std::string name = ReadStr();
      // ReadStr has already consumed the zero byte as an empty name, so no ReadListEnd follows as
      // it does for lists and collections.
      if (name.empty())
        break;
      v.Names.push_back(std::move(name));
    }
    break;
  case vaCollection:
    while (!EndOfList()) {
      TFormItem item;
      Need(1);
      uint8_t next = data_[pos_];
      if (next == vaInt8 || next == vaInt16 || next == vaInt32) {
        item.HasOrder = true;
        item.Order = ReadValue(depth + 1);
      }
      if (ReadByte() != vaList)
        FormatError();
      // Values inside an item count one level deeper than the collection, so collections nested
      // through items meet the depth limit too.
      ReadProperties(item.Properties, depth + 1);
      v.Items.push_back(std::move(item));
    }
    ReadListEnd();
    break;
  }
  return v;
}

void TFormBinaryReader::ReadProperties(std::vector<TFormProperty> &out, int depth) {
  while (!EndOfList()) {
    TFormProperty p;
    p.Name = ReadStr();
    p.Value = ReadValue(depth);
    out.push_back(std::move(p));
  }
  ReadListEnd();
}

TFormObject TFormBinaryReader::ReadObject(int depth) {
  if (depth > FormData::MaxDepth)
    FormatError();
  TFormObject o;
  ReadPrefix(o.Flags, o.Position);
  o.ClassName = ReadStr();
  o.Name = ReadStr();
  // Properties take the object's own depth, so nested objects and nested values draw on one shared
  // limit. They must be read before the children, as their end byte is what separates the two
  // lists.
  ReadProperties(o.Properties, depth);
  while (!EndOfList())
    o.Children.push_back(ReadObject(depth + 1));
  ReadListEnd();
  return o;
}
