// Variant values: conversions between the subtypes, to and from text, and the
// arithmetic, logic and comparison of the class library's variants.
#include "platform/core/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/core/VariantText.h"

namespace {

// Boolean belongs here because it is stored in int_ as 0 or -1, so it goes through the same
// conversions, arithmetic and ordering as the real integers.
bool IsIntegerType(TVarType t) {
  return t == varShortInt || t == varSmallint || t == varInteger || t == varInt64 ||
         t == varBoolean;
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }
[[noreturn]] void Overflow() { throw EVariantOverflowError("Variant overflow"); }

// Rounds to the nearest integer with halves to even, raising on overflow.
int64_t RoundToInt64(double value) {
  double r = std::nearbyint(value); // default rounding mode: halves to even
  // The range test is negated so that NaN, which fails both comparisons, also raises. The upper
  // bound is exclusive because 2^63 is exact as a double but one past the largest int64_t; casting
  // it would be undefined behaviour.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    Overflow();
  return static_cast<int64_t>(r);
}

// The result of integer arithmetic: 32-bit when both operands were at most
// 32-bit and the value fits, else 64-bit.
Variant IntegerResult(int64_t value, const Variant &a, const Variant &b) {
  // A 64-bit operand makes the result Int64 even when the value is small. Otherwise the value
  // decides: Integer 2147483647 + 1 gives Int64 2147483648. Boolean and Double operands count as
  // not wide, so True + True gives Integer -2.
  bool wide = a.Type() == varInt64 || b.Type() == varInt64;
  if (!wide && value >= INT32_MIN && value <= INT32_MAX)
    return Variant(static_cast<int32_t>(value));
  return Variant(static_cast<int64_t>(value));
}

enum class Op { Add, Sub, Mul };

// Both operands as they take part in arithmetic: strings become doubles,
// empty becomes integer 0.
Variant Operand(const Variant &v) {
  if (v.IsEmpty())
    return Variant(0);
  // Text that doesn't read as a number raises the cast error here, before the caller computes
  // anything.
  if (v.IsString())
    return Variant(v.AsDouble());
  // Null and arrays would pass through unchanged, so callers deal with both before calling this.
  return v;
}

// Picks the result type by testing the kinds in a fixed order: date, float, currency, integer. The
// order matters, since each branch accepts any kind still left for its other operand: a date plus
// a double must reach the date branch first or it would come back as a plain double.
Variant Arithmetic(Op op, const Variant &left, const Variant &right) {
  if (left.IsArray() || right.IsArray())
    InvalidOp();
  if (left.IsNull() || right.IsNull())
    return Variant::Null();
  // This has to come before Operand, which would turn both strings into numbers. "2" + "3" gives
  // "23" and "2" + empty gives "2", while "2" + 3 falls through and gives the double 5.
  // Subtraction and multiplication convert strings to numbers even when both sides are text.
  if (op == Op::Add && (left.IsString() || right.IsString()) &&
      (left.IsString() || left.IsEmpty()) && (right.IsString() || right.IsEmpty()))
    return Variant(left.AsString() + right.AsString());
  // Two empties give empty for all three operations, not integer 0. An empty beside a number does
  // count as 0.
  if (left.IsEmpty() && right.IsEmpty())
    return Variant();
  Variant a = Operand(left), b = Operand(right);
  TVarType ta = a.Type(), tb = b.Type();

  if (ta == varDate || tb == varDate) {
    double x = a.AsDouble(), y = b.AsDouble();
    switch (op) {
    case Op::Add: return Variant::FromDate(x + y);
    case Op::Sub:
      // Only the difference of two dates is a plain number of days. A number minus a date still
      // comes back as a date.
      if (ta == varDate && tb == varDate)
        return Variant(x - y);
      return Variant::FromDate(x - y);
    case Op::Mul: return Variant(x * y);
    }
  }
  if (a.IsFloat() || b.IsFloat()) {
    double x = a.AsDouble(), y = b.AsDouble();
    double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    // Two singles are computed in double and rounded once to single. A single beside any other
    // kind, including an integer, gives a double.
    if (ta == varSingle && tb == varSingle)
      return Variant(static_cast<float>(r));
    return Variant(r);
  }
  if (ta == varCurrency || tb == varCurrency) {
    // In 128 bits neither the sum nor the product of two scaled values can overflow, so one range
    // check at the end is enough. Converting an integer operand to currency can still raise, when
    // its magnitude is above 922337203685477.
    __int128 x = a.AsCurrency().Scaled, y = b.AsCurrency().Scaled, r;
    switch (op) {
    case Op::Add: r = x + y; break;
    case Op::Sub: r = x - y; break;
    case Op::Mul: {
      // Scaled product, rounded half to even back to four decimals.
      __int128 p = x * y, q = p / 10000, rem = p % 10000;
      if (rem < 0)
        rem = -rem;
      // The product carries the scale twice, so one factor of 10000 is divided out. 1.0003 * 0.5
      // is 10003 * 5000 = 50015000, so q is 5001 with remainder 5000; q is odd and becomes 5002,
      // or 0.5002. With 1.0001 the quotient 5000 is even and stays. The sign comes from p because
      // q may already have truncated to 0.
      if (rem > 5000 || (rem == 5000 && (q & 1)))
        q += p < 0 ? -1 : 1;
      r = q;
      break;
    }
    }
    // Currency raises when the result is out of range, unlike the integer branch below, which
    // falls back to a double.
    if (r > INT64_MAX || r < INT64_MIN)
      Overflow();
    return Variant(Currency::FromScaled(static_cast<int64_t>(r)));
  }
  // Both integer kinds (or Boolean).
  int64_t x = a.AsInt64(), y = b.AsInt64(), r;
  bool overflow = op == Op::Add   ? __builtin_add_overflow(x, y, &r)
                  : op == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                  : __builtin_mul_overflow(x, y, &r);
  // A result beyond 64 bits is recomputed as a double instead of raising, so it may lose low
  // digits.
  if (overflow) {
    double dx = static_cast<double>(x), dy = static_cast<double>(y);
    return Variant(op == Op::Add ? dx + dy : op == Op::Sub ? dx - dy : dx * dy);
  }
  return IntegerResult(r, a, b);
}

// A Boolean reading of a string operand for the logical operators, when it has one.
bool TextIsBoolean(const Variant &v) {
  if (!v.IsString())
    return false;
  return VariantText::SameText(v.AsString(), "True") ||
         VariantText::SameText(v.AsString(), "False");
}

bool TakesLogical(const Variant &v) { return v.Type() == varBoolean || TextIsBoolean(v); }

enum class Logic { And, Or, Xor };

Variant Logical(Logic op, const Variant &a, const Variant &b) {
  if (a.IsArray() || b.IsArray())
    InvalidOp();
  if (a.IsNull() || b.IsNull())
    return Variant::Null();
  // A Boolean with a Boolean, or with the text "True" or "False", combines logically and gives a
  // Boolean. A Boolean beside a number or empty goes on to the bitwise part, where True is -1 with
  // all bits set: True and 6 gives Integer 6.
  if ((a.Type() == varBoolean || b.Type() == varBoolean) && TakesLogical(a) && TakesLogical(b)) {
    bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == Logic::And ? (x && y) : op == Logic::Or ? (x || y) : (x != y));
  }
  if (TextIsBoolean(a) && TextIsBoolean(b)) {
    bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == Logic::And ? (x && y) : op == Logic::Or ? (x || y) : (x != y));
  }
  // Everything else is combined bit by bit after rounding to integers. "6" and 3 turns the text
  // into 6.0, then 6, and gives 2. Text that is not a number raises.
  Variant ia = Operand(a), ib = Operand(b);
  int64_t x = ia.AsInt64(), y = ib.AsInt64();
  int64_t r = op == Logic::And ? (x & y) : op == Logic::Or ? (x | y) : (x ^ y);
  return IntegerResult(r, ia, ib);
}

template <typename T> Variants::TVariantRelationship Order(T x, T y) {
  if (x == y)
    return Variants::vrEqual;
  if (x < y)
    return Variants::vrLessThan;
  if (x > y)
    return Variants::vrGreaterThan;
  return Variants::vrNotEqual; // NaN
}

} // namespace

// Scales first, then rounds, so 2.5 becomes 25000. NaN fails the range test and raises the
// overflow error too.
Currency Currency::FromDouble(double value) {
  double scaled = std::nearbyint(value * 10000.0);
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
    Overflow();
  return Currency{static_cast<int64_t>(scaled)};
}

Variant::Variant(unsigned long long value) {
  // Above INT64_MAX the value can only be held approximately: 18446744073709551615 is stored as
  // 18446744073709551616.0.
  if (value > static_cast<unsigned long long>(INT64_MAX)) {
    type_ = varDouble;
    float_ = static_cast<double>(value);
  } else {
    type_ = varInt64;
    int_ = static_cast<int64_t>(value);
  }
}

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

Variant Variant::FromDate(TDateTime value) {
  // The double constructor fills float_, the union member that dates use, so only the type tag has
  // to change.
  Variant v(value);
  v.type_ = varDate;
  return v;
}

Variant Variant::Array(std::vector<Variant> items) {
  Variant v;
  v.type_ = static_cast<TVarType>(varArray | varVariant);
  v.items_ = std::move(items);
  return v;
}

bool Variant::IsNumeric() const {
  return IsIntegerType(type_) || type_ == varSingle || type_ == varDouble || type_ == varCurrency;
}

bool Variant::IsOrdinal() const { return IsIntegerType(type_); }

bool Variant::IsFloat() const { return type_ == varSingle || type_ == varDouble; }

// Being declared noreturn, it lets the conversions below end with this call and no return value.
void Variant::CastError(TVarType to) const {
  throw EVariantTypeCastError("Could not convert variant of type (" + TypeName(type_) +
                              ") into type (" + TypeName(to) + ")");
}

std::string Variant::TypeName(TVarType type) {
  // The mask clears the array bit, so this recurses just once; an array of variants reads "Array
  // Variant".
  if (type & varArray)
    return "Array " + TypeName(static_cast<TVarType>(type & varTypeMask));
  switch (type) {
  case varEmpty: return "Empty";
  case varNull: return "Null";
  case varSmallint: return "Smallint";
  case varInteger: return "Integer";
  case varSingle: return "Single";
  case varDouble: return "Double";
  case varCurrency: return "Currency";
  case varDate: return "Date";
  case varBoolean: return "Boolean";
  case varVariant: return "Variant";
  case varShortInt: return "ShortInt";
  case varInt64: return "Int64";
  case varString: return "String";
  default: break;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%.4X", static_cast<unsigned>(type));
  return buf;
}

bool Variant::AsBoolean() const {
  switch (type_) {
  case varEmpty: return false;
  case varBoolean:
  case varShortInt:
  case varSmallint:
  case varInteger:
  case varInt64:
  // Currency is tested in its scaled form, so even 0.0001 counts as true.
  case varCurrency: return int_ != 0;
  case varSingle:
  case varDouble:
  case varDate: return float_ != 0;
  case varString: {
    if (VariantText::SameText(str_, "True"))
      return true;
    if (VariantText::SameText(str_, "False"))
      return false;
    double d;
    if (VariantText::TryTextToFloat(str_, d))
      return d != 0;
    break;
  }
  default: break;
  }
  CastError(varBoolean);
}

int64_t Variant::AsInt64() const {
  switch (type_) {
  case varEmpty: return 0;
  case varBoolean:
  case varShortInt:
  case varSmallint:
  case varInteger:
  case varInt64: return int_;
  case varSingle:
  case varDouble:
  case varDate: return RoundToInt64(float_);
  case varCurrency: {
    // Rounds halves to even in integer arithmetic, which keeps large amounts exact. 2.5 is 25000,
    // giving 2 with remainder 5000, and stays 2; 3.5 gives 3, which is odd, and becomes 4. For
    // -0.6 the quotient is 0, so the sign must come from int_.
    int64_t q = int_ / 10000, rem = int_ % 10000;
    if (rem < 0)
      rem = -rem;
    if (rem > 5000 || (rem == 5000 && (q & 1)))
      q += int_ < 0 ? -1 : 1;
    return q;
  }
  case varString: {
    int64_t i;
    // The integer reading comes first because a double can't hold every integer above 2^53
    // exactly. Text such as "2.5" then goes through the double and rounds to 2.
    if (VariantText::TryTextToInt64(str_, i))
      return i;
    double d;
    if (VariantText::TryTextToFloat(str_, d))
      return RoundToInt64(d);
    break;
  }
  default: break;
  }
  CastError(varInt64);
}

int32_t Variant::AsInteger() const {
  // AsInt64 would also reject these values, but its error would name Int64. Checking here, and
  // trying the text below, makes the message name Integer.
  if (type_ == varNull || IsArray())
    CastError(varInteger);
  if (type_ == varString) {
    int64_t i;
    double d;
    if (!VariantText::TryTextToInt64(str_, i) && !VariantText::TryTextToFloat(str_, d))
      CastError(varInteger);
  }
  int64_t v = AsInt64();
  if (v < INT32_MIN || v > INT32_MAX)
    Overflow();
  return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
  switch (type_) {
  case varEmpty: return 0;
  case varBoolean:
  case varShortInt:
  case varSmallint:
  case varInteger:
  case varInt64: return static_cast<double>(int_);
  case varCurrency: return Currency{int_}.ToDouble();
  case varSingle:
  case varDouble:
  case varDate: return float_;
  case varString: {
    double d;
    if (VariantText::TryTextToFloat(str_, d))
      return d;
    break;
  }
  default: break;
  }
  CastError(varDouble);
}

Currency Variant::AsCurrency() const {
  switch (type_) {
  case varCurrency: return Currency{int_};
  case varBoolean:
  case varShortInt:
  case varSmallint:
  case varInteger:
  case varInt64:
    // Tested before the multiplication, because signed overflow is undefined behaviour and could
    // not be detected afterwards.
    if (int_ > INT64_MAX / 10000 || int_ < INT64_MIN / 10000)
      Overflow();
    return Currency{int_ * 10000};
  // Null is caught here so that the error names Currency; through the default branch it would come
  // from AsDouble and name Double. Empty, floats and dates do take that branch, empty giving 0.
  case varNull:
  case varString:
    if (type_ == varString) {
      double d;
      if (VariantText::TryTextToFloat(str_, d))
        return Currency::FromDouble(d);
    }
    CastError(varCurrency);
  default:
    if (IsArray())
      CastError(varCurrency);
    return Currency::FromDouble(AsDouble());
  }
}

TDateTime Variant::AsDate() const {
  // Text is read as a date, not as a number of days. Other values, Booleans and integers included,
  // are taken as a day count through AsDouble.
  if (type_ == varString) {
    TDateTime d;
    if (VariantText::TryTextToDateTime(str_, d))
      return d;
    CastError(varDate);
  }
  if (type_ == varNull || IsArray())
    CastError(varDate);
  return AsDouble();
}

std::string Variant::AsString() const {
  switch (type_) {
  case varEmpty: return std::string();
  case varBoolean: return int_ ? "True" : "False";
  case varShortInt:
  case varSmallint:
  case varInteger:
  case varInt64: return std::to_string(int_);
  case varSingle: return VariantText::FloatToText(float_, 7);
  case varDouble: return VariantText::FloatToText(float_, 15);
  case varCurrency: return VariantText::CurrencyToText(Currency{int_});
  case varDate: return VariantText::DateTimeToText(float_);
  case varString: return str_;
  default: break;
  }
  CastError(varString);
}

int Variant::ArrayLowBound() const {
  if (!IsArray())
    throw EVariantInvalidOpError("Invalid variant operation");
  return 0;
}

int Variant::ArrayHighBound() const {
  if (!IsArray())
    throw EVariantInvalidOpError("Invalid variant operation");
  // An empty array gives -1, so a loop from the low to the high bound runs zero times.
  return static_cast<int>(items_.size()) - 1;
}

const Variant &Variant::operator[](int index) const {
  // The negative test must precede the cast, which would turn -1 into a huge unsigned index.
  if (!IsArray() || index < 0 || static_cast<size_t>(index) >= items_.size())
    throw EVariantBadIndexError("Variant or safe array index out of bounds");
  return items_[index];
}

Variant &Variant::operator[](int index) {
  // Reuses the const overload and its bounds check. Casting const away is valid because this
  // overload is called on a non-const object.
  return const_cast<Variant &>(static_cast<const Variant &>(*this)[index]);
}

const std::vector<Variant> &Variant::Items() const {
  if (!IsArray())
    throw EVariantInvalidOpError("Invalid variant operation");
  return items_;
}

Variant Variant::AsType(TVarType type) const {
  // A value already of the requested type is copied without conversion, which also lets null and
  // arrays through.
  if (type == type_)
    return *this;
  switch (type) {
  case varEmpty: return Variant();
  case varNull: return Null();
  case varBoolean: return Variant(AsBoolean());
  case varShortInt: {
    // The value is rounded to an integer first and then checked against the narrower range, so
    // 127.4 fits a ShortInt and 127.6 raises.
    int64_t v = AsInt64();
    if (v < INT8_MIN || v > INT8_MAX)
      Overflow();
    return Variant(static_cast<int8_t>(v));
  }
  case varSmallint: {
    int64_t v = AsInt64();
    if (v < INT16_MIN || v > INT16_MAX)
      Overflow();
    return Variant(static_cast<int16_t>(v));
  }
  case varInteger: return Variant(AsInteger());
  case varInt64:
    if (type_ == varNull || IsArray())
      CastError(varInt64);
    return Variant(AsInt64());
  case varSingle: return Variant(static_cast<float>(AsDouble()));
  case varDouble:
    if (type_ == varNull || IsArray())
      CastError(varDouble);
    return Variant(AsDouble());
  case varCurrency: return Variant(AsCurrency());
  case varDate: return FromDate(AsDate());
  case varString: return Variant(AsString());
  default: break;
  }
  CastError(type);
}

Variant operator+(const Variant &a, const Variant &b) { return Arithmetic(Op::Add, a, b); }
Variant operator-(const Variant &a, const Variant &b) { return Arithmetic(Op::Sub, a, b); }
Variant operator*(const Variant &a, const Variant &b) { return Arithmetic(Op::Mul, a, b); }

Variant operator/(const Variant &a, const Variant &b) {
  if (a.IsArray() || b.IsArray())
    InvalidOp();
  if (a.IsNull() || b.IsNull())
    return Variant::Null();
  double x = a.AsDouble(), y = b.AsDouble();
  // Plain floating-point division would give an infinity or NaN, so a zero divisor is refused
  // explicitly: 0 / 0 raises EInvalidOp and 5 / 0 raises EZeroDivide. An empty divisor counts as
  // 0.
  if (y == 0) {
    if (x == 0 || std::isnan(x))
      throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return Variant(x / y);
}

Variant operator-(const Variant &a) {
  switch (a.Type()) {
  case varEmpty:
  case varNull: return a;
  case varSingle: return Variant(-static_cast<float>(a.AsDouble()));
  case varDouble: return Variant(-a.AsDouble());
  case varDate: return Variant::FromDate(-a.AsDouble());
  case varCurrency:
    if (a.AsCurrency().Scaled == INT64_MIN)
      Overflow();
    return Variant(Currency::FromScaled(-a.AsCurrency().Scaled));
  case varString: return Variant(-a.AsDouble());
  default: break;
  }
  if (a.IsArray())
    InvalidOp();
  int64_t v = a.AsInt64();
  // Negating INT64_MIN doesn't fit in 64 bits, so the result becomes a double; the currency case
  // above raises instead. Negating the smallest 32-bit Integer just widens to Int64, and negating
  // True gives Integer 1.
  if (v == INT64_MIN)
    return Variant(-static_cast<double>(v));
  return IntegerResult(-v, a, a);
}

namespace Variants {

TVariantRelationship Compare(const Variant &a, const Variant &b) {
  // Null is settled before the array check, so null against an array is less, not an error.
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull())
      return vrEqual;
    return a.IsNull() ? vrLessThan : vrGreaterThan;
  }
  if (a.IsArray() || b.IsArray()) {
    if (!a.IsArray() || !b.IsArray())
      InvalidOp();
    const auto &x = a.Items(), &y = b.Items();
    if (x.size() != y.size())
      return vrNotEqual;
    // Arrays are only equal or not equal, never ordered. Elements are compared recursively up to
    // the first difference, and a pair made of an array and a non-null scalar raises.
    for (size_t i = 0; i < x.size(); ++i)
      if (Compare(x[i], y[i]) != vrEqual)
        return vrNotEqual;
    return vrEqual;
  }
  if (a.IsEmpty() && b.IsEmpty())
    return vrEqual;
  // Must come before Operand, which would make numbers of both sides. As text "10" sorts before
  // "9", while "10" against the integer 9 is compared as 10 and 9.
  if ((a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty())) {
    int c = a.AsString().compare(b.AsString());
    return c == 0 ? vrEqual : c < 0 ? vrLessThan : vrGreaterThan;
  }
  // A string next to a date reads as a date.
  if (a.Type() == varDate && b.IsString())
    return Order(a.AsDouble(), b.AsDate());
  if (b.Type() == varDate && a.IsString())
    return Order(a.AsDate(), b.AsDouble());
  Variant x = Operand(a), y = Operand(b);
  if (x.IsOrdinal() && y.IsOrdinal())
    return Order(x.AsInt64(), y.AsInt64());
  // Integers are scaled up in 128 bits rather than with AsCurrency, which raises for large values.
  // The comparison stays exact, without going through double.
  if ((x.IsOrdinal() || x.Type() == varCurrency) && (y.IsOrdinal() || y.Type() == varCurrency)) {
    __int128 p = x.Type() == varCurrency ? x.AsCurrency().Scaled : __int128(x.AsInt64()) * 10000;
    __int128 q = y.Type() == varCurrency ? y.AsCurrency().Scaled : __int128(y.AsInt64()) * 10000;
    return Order(p, q);
  }
  return Order(x.AsDouble(), y.AsDouble());
}

namespace {
// div and mod: both operands as integers, a zero divisor refused; EXACT gets
// the dividend and a divisor that is not zero.
template <typename Exact> Variant IntegerDivision(const Variant &a, const Variant &b, Exact exact) {
  if (a.IsArray() || b.IsArray())
    InvalidOp();
  if (a.IsNull() || b.IsNull())
    return Variant::Null();
  Variant ia = Operand(a), ib = Operand(b);
  // Operands are rounded to integers before dividing, halves to even, so 7.5 div 2 is 8 div 2 = 4.
  // The zero test follows the rounding, so a divisor of 0.4 also raises.
  int64_t x = ia.AsInt64(), y = ib.AsInt64();
  if (y == 0)
    throw EDivByZero("Division by zero");
  return IntegerResult(exact(x, y), ia, ib);
}
} // namespace

Variant IntDiv(const Variant &a, const Variant &b) {
  return IntegerDivision(a, b, [](int64_t x, int64_t y) {
    // The quotient 2^63 doesn't fit in 64 bits and the C++ division would be undefined, so this
    // case raises first. Other quotients truncate toward zero: -7 div 2 is -3.
    if (x == INT64_MIN && y == -1)
      Overflow();
    return x / y;
  });
}

Variant Mod(const Variant &a, const Variant &b) {
  // x % -1 is 0, and INT64_MIN % -1 would trap.
  return IntegerDivision(a, b, [](int64_t x, int64_t y) { return y == -1 ? 0 : x % y; });
}

Variant And(const Variant &a, const Variant &b) { return Logical(Logic::And, a, b); }
Variant Or(const Variant &a, const Variant &b) { return Logical(Logic::Or, a, b); }
Variant Xor(const Variant &a, const Variant &b) { return Logical(Logic::Xor, a, b); }

Variant Not(const Variant &a) {
  if (a.IsArray())
    InvalidOp();
  if (a.IsNull())
    return a;
  // Booleans and the texts "True" and "False" are negated logically. Other values have their bits
  // inverted: 5 gives -6, and empty, taken as 0, gives Integer -1.
  if (TakesLogical(a))
    return Variant(!a.AsBoolean());
  Variant i = Operand(a);
  return IntegerResult(~i.AsInt64(), i, i);
}

// AsString raises on null, so null is answered here first.
std::string VarToStr(const Variant &v) { return v.IsNull() ? std::string() : v.AsString(); }

} // namespace Variants

bool operator==(const Variant &a, const Variant &b) {
  return Variants::Compare(a, b) == Variants::vrEqual;
}
bool operator!=(const Variant &a, const Variant &b) { return !(a == b); }
bool operator<(const Variant &a, const Variant &b) {
  return Variants::Compare(a, b) == Variants::vrLessThan;
}
bool operator<=(const Variant &a, const Variant &b) {
  // Tests for both accepted outcomes instead of negating the > operator, because vrNotEqual (NaN
  // or differing arrays) must make this false as well.
  auto r = Variants::Compare(a, b);
  return r == Variants::vrLessThan || r == Variants::vrEqual;
}
bool operator>(const Variant &a, const Variant &b) {
  return Variants::Compare(a, b) == Variants::vrGreaterThan;
}
bool operator>=(const Variant &a, const Variant &b) {
  auto r = Variants::Compare(a, b);
  return r == Variants::vrGreaterThan || r == Variants::vrEqual;
}
