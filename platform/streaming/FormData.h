// The stored form of report definitions: the values, properties and objects
// of a "TPF0" component stream as plain data, the checked binary reader and the
// binary writer of that form, and the resource header around it.
//
//   TFormBinaryReader r(bytes, size);  r.ReadResourceHeader(); r.ReadSignature();
//   TFormObject root = r.ReadObject();  // or value by value: ReadPrefix, ReadStr, ReadValue ...
//   std::string file = FormData::WriteResource(root);
//
// Every count and length is checked against the bytes left, and objects,
// lists and collections nest at most MaxDepth deep; a bad stream raises
// EReadError (EInvalidImage for the header) and Offset() tells where.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Variant.h"

// The value kinds of the stream.
enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// Prefix flags of an object.
enum : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

struct TFormProperty;
struct TFormItem;

class TFormValue {
public:
  TValueType Kind = vaNull;
  int64_t Int = 0;                    // integer kinds; vaCurrency: the value times 10,000
  double Float = 0;                   // vaExtended, vaSingle, vaDate, vaDouble
  std::array<uint8_t, 10> Extended{}; // vaExtended: the stored bytes
  std::string Bytes;                  // vaString, vaIdent, vaLString (code page 1252),
                                      // vaUTF8String (UTF-8), vaBinary (the data)
  std::u16string Wide;                // vaWString
  std::vector<std::string> Names;     // vaSet
  std::vector<TFormValue> List;       // vaList
  std::vector<TFormItem> Items;       // vaCollection

  // Integers take the smallest integer kind that holds them.
  static TFormValue Integer(int64_t value);
  static TFormValue ExtendedFloat(double value);
  // The stored bytes as they are; Float is their nearest double.
  static TFormValue ExtendedFloat(const std::array<uint8_t, 10> &bytes);
  static TFormValue Single(float value);
  static TFormValue Currency(int64_t scaled);
  static TFormValue Date(double value);
  // Code page 1252 text: vaString up to 255 bytes, else vaLString.
  static TFormValue String(std::string text);
  static TFormValue WideString(std::u16string text);
  static TFormValue Ident(std::string name);
  static TFormValue Boolean(bool value);
  static TFormValue Binary(std::string bytes);
  static TFormValue Of(TValueType kind);

  bool IsInteger() const {
    return Kind == vaInt8 || Kind == vaInt16 || Kind == vaInt32 || Kind == vaInt64;
  }
  bool IsFloat() const;
  bool IsText() const;
  // The value of an integer kind; EReadError "Invalid property value" otherwise.
  int64_t AsInteger() const;
  // Integer and float kinds (currency as its value).
  double AsFloat() const;
  // The string kinds as code page 1252 (characters it cannot hold become "?").
  std::string AsText() const;
  // An identifier, or the names of vaFalse, vaTrue, vaNil and vaNull.
  std::string AsIdent() const;
  // Scalars, and lists as variant arrays; vaNull is null and vaNil empty.
  Variant AsVariant() const;
};

struct TFormProperty {
  std::string Name; // may be dotted: "Font.Name"
  TFormValue Value;
};

struct TFormItem {
  bool HasOrder = false;
  TFormValue Order; // an integer value when HasOrder
  std::vector<TFormProperty> Properties;
};

struct TFormObject {
  uint8_t Flags = 0;
  TFormValue Position; // an integer value when Flags has ffChildPos
  std::string ClassName;
  std::string Name;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
};

namespace FormData {

constexpr int MaxDepth = 64;

// The 80-bit extended float, converted by bits.
double ExtendedToDouble(const std::array<uint8_t, 10> &bytes);
std::array<uint8_t, 10> DoubleToExtended(double value);
// Decimal text ("-12.5e-3") to the extended value nearest to it; false when it
// lies beyond the extended range (a nonzero text that rounds to zero included).
bool DecimalToExtended(std::string_view text, std::array<uint8_t, 10> &bytes);
// The shortest decimal text that reads back as the same extended value; empty
// for infinities and NaNs.
std::string ExtendedToDecimal(const std::array<uint8_t, 10> &bytes);

// [[noreturn]] helpers that raise the reader's errors.
[[noreturn]] void InvalidPropertyValue();

// The resource file of a root object: header (the class name in capitals as
// the resource name), "TPF0", the object.
std::string WriteResource(const TFormObject &root);
std::string WriteStream(const TFormObject &root); // "TPF0" and the object
void WriteValue(std::string &out, const TFormValue &value);
void WriteObject(std::string &out, const TFormObject &object);

} // namespace FormData

// Reads a stream from bytes it does not own.
class TFormBinaryReader {
public:
  TFormBinaryReader(const void *data, size_t size)
      : data_(static_cast<const uint8_t *>(data)), size_(size) {}

  size_t Offset() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }

  // Byte $FF, type 10, a zero-terminated name, flags and size (not checked).
  void ReadResourceHeader();
  // "TPF0", else "Invalid stream format".
  void ReadSignature();
  // The optional prefix byte: flags, and the child position when flagged.
  void ReadPrefix(uint8_t &flags, TFormValue &position);
  std::string ReadStr();
  TFormValue ReadValue(int depth = 0);
  // True at the zero byte that ends a list; does not consume it.
  bool EndOfList();
  void ReadListEnd();
  // A whole object with its properties and children.
  TFormObject ReadObject(int depth = 0);
  void ReadProperties(std::vector<TFormProperty> &out, int depth);

private:
  uint8_t ReadByte();
  void Need(size_t count);
  template <class T> T ReadLE();

  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};
