// The class library's variant: a value that carries its own type (empty, null,
// Boolean, integers of 8 to 64 bits, single, double, currency, date, string,
// or an array of variants indexed from 0), with the library's conversions,
// arithmetic and comparison. Formulas, fields and scripts all compute with it.
//
// Use:
//   Variant v;                     // empty (unassigned)
//   Variant n = Variant::Null();   // null
//   Variant(true), Variant(int8_t(1)), Variant(int16_t(1)), Variant(1),
//   Variant(int64_t(1)), Variant(1.5f), Variant(1.5), Variant(Currency::FromDouble(2.5)),
//   Variant::FromDate(45000.5), Variant("text"), Variant::Array({Variant(1), Variant("a")})
//   v.Type()                       // varEmpty, varInteger, varString, varArray | varVariant ...
//   v.AsInteger() AsInt64() AsDouble() AsCurrency() AsDate() AsBoolean() AsString()
//                                  // raise EVariantTypeCastError or EVariantOverflowError
//   a + b, a - b, a * b, a / b, -a, Variants::IntDiv, Variants::Mod, Variants::And/Or/Xor/Not
//   a == b, a < b ..., Variants::Compare(a, b)
//   Variants::VarToStr(v)          // like AsString, but null gives ""
//
// Rules, as the class library has them:
// - Null propagates through arithmetic and logic; empty counts as 0 (or "" next to a string).
// - Strings concatenate under "+"; a string next to a number converts to a number.
// - Integers stay integers (32-bit unless a 64-bit operand or the result needs 64 bits);
//   any float gives a double; currency stays currency next to integers and currency;
//   a date plus or minus a number stays a date, a date minus a date is a double; "/" gives
//   a double. Boolean counts as 0 / -1.
// - Comparison: null equals null and is less than anything else; numbers compare by
//   value, strings by their bytes, a string next to a number as a number and next
//   to a date as a date.
// - Floats, currency and dates convert to and from text with the process-wide format
//   settings; Booleans are "True" and "False".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

VLX_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VLX_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VLX_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VLX_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

// Fixed-point money: the value times 10,000 in 64 bits.
struct Currency {
  int64_t Scaled = 0;

  // Rounds to four decimals, halves to even; raises EVariantOverflowError out of range.
  static Currency FromDouble(double value);
  static Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  friend bool operator==(Currency a, Currency b) { return a.Scaled == b.Scaled; }
};

// The class library's variant type codes.
enum TVarType : uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varShortInt = 0x0010,
  varInt64 = 0x0014,
  varString = 0x0100,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
};

class Variant {
public:
  Variant() = default;
  Variant(bool value) : type_(varBoolean), int_(value ? -1 : 0) {}
  Variant(int8_t value) : type_(varShortInt), int_(value) {}
  Variant(int16_t value) : type_(varSmallint), int_(value) {}
  Variant(int32_t value) : type_(varInteger), int_(value) {}
  Variant(long value) : type_(varInt64), int_(value) {}
  Variant(long long value) : type_(varInt64), int_(value) {}
  // Unsigned values are held as 64-bit integers (beyond their range as a double).
  Variant(unsigned value) : type_(varInt64), int_(value) {}
  Variant(unsigned long value) : Variant(static_cast<unsigned long long>(value)) {}
  Variant(unsigned long long value);
  Variant(float value) : type_(varSingle), float_(value) {}
  Variant(double value) : type_(varDouble), float_(value) {}
  Variant(Currency value) : type_(varCurrency), int_(value.Scaled) {}
  Variant(const char *value) : type_(varString), str_(value) {}
  Variant(std::string value) : type_(varString), str_(std::move(value)) {}

  static Variant Null();
  static Variant FromDate(TDateTime value);
  // A one-dimensional array of variants indexed from 0.
  static Variant Array(std::vector<Variant> items);

  // varArray | varVariant for arrays.
  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmptyOrNull() const { return type_ == varEmpty || type_ == varNull; }
  bool IsArray() const { return (type_ & varArray) != 0; }
  bool IsString() const { return type_ == varString; }
  // Integers, Boolean, single, double and currency; dates are not numeric.
  bool IsNumeric() const;
  bool IsOrdinal() const; // integers and Boolean
  bool IsFloat() const;   // single and double

  bool AsBoolean() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDate() const;
  std::string AsString() const;

  // Array access; a non-array or an index out of bounds raises EVariantBadIndexError.
  int ArrayLowBound() const;
  int ArrayHighBound() const; // -1 for an empty array
  const Variant &operator[](int index) const;
  Variant &operator[](int index);
  const std::vector<Variant> &Items() const;

  // The value converted to another type (VarAsType); varEmpty and varNull are allowed.
  Variant AsType(TVarType type) const;

  // Name of a type as conversion errors show it: "Integer", "String", "Array Variant"...
  static std::string TypeName(TVarType type);

private:
  // Raises the class library's cast error from this value's type to another.
  [[noreturn]] void CastError(TVarType to) const;

  TVarType type_ = varEmpty;
  union {
    int64_t int_ = 0; // every integer kind, Boolean (0 / -1), currency (scaled)
    double float_;    // single, double, date
  };
  std::string str_;
  std::vector<Variant> items_;
};

// Arithmetic; raise EVariantTypeCastError when an operand cannot take part,
// EZeroDivide / EDivByZero on division by zero.
Variant operator+(const Variant &a, const Variant &b);
Variant operator-(const Variant &a, const Variant &b);
Variant operator*(const Variant &a, const Variant &b);
Variant operator/(const Variant &a, const Variant &b);
Variant operator-(const Variant &a);

// Comparison as the library's variant comparison operators.
bool operator==(const Variant &a, const Variant &b);
bool operator!=(const Variant &a, const Variant &b);
bool operator<(const Variant &a, const Variant &b);
bool operator<=(const Variant &a, const Variant &b);
bool operator>(const Variant &a, const Variant &b);
bool operator>=(const Variant &a, const Variant &b);

namespace Variants {

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// vrNotEqual only for values that have no order between them (arrays).
TVariantRelationship Compare(const Variant &a, const Variant &b);

Variant IntDiv(const Variant &a, const Variant &b);
Variant Mod(const Variant &a, const Variant &b);
// Logical for Booleans, bitwise for integers; null propagates.
Variant And(const Variant &a, const Variant &b);
Variant Or(const Variant &a, const Variant &b);
Variant Xor(const Variant &a, const Variant &b);
Variant Not(const Variant &a);

// The value as text; null and empty give "".
std::string VarToStr(const Variant &v);
inline bool VarIsNull(const Variant &v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant &v) { return v.IsEmpty(); }
inline TVarType VarType(const Variant &v) { return v.Type(); }

} // namespace Variants
