// Script values: empty values of the declared types, conversions at typed
// assignments and at calls, enumeration names settling on their context, and
// the operators over platform/core's Variant, sets, objects and records.
#include <cmath>

#include "platform/script/ScriptNodes.h"

namespace ScriptEngine {

namespace {

// Binary checks the summed length of both texts against this before joining them. The test is
// strictly greater, so a result of exactly 67108864 characters still passes.
constexpr size_t kMaxText = 64 * 1024 * 1024;

const char *TypeName(TTypeKind kind) {
  switch (kind) {
  case tyInteger: return "Integer";
  case tyDouble: return "Double";
  case tyBoolean: return "Boolean";
  case tyString: return "string";
  case tyDate: return "TDateTime";
  case tyObject: return "TObject";
  case tyEnum: return "enumeration";
  case tyRect: return "TRect";
  case tyPoint: return "TPoint";
  default: return "Variant";
  }
}

// Runs a Variant computation, turning its faults into script errors.
template <class F> Variant Compute(TMachine &m, F &&f) {
  // Only these four exception types become script errors; anything else passes through unchanged.
  // Fail has to leave by throwing, because no value is returned after a handler.
  try {
    return f();
  } catch (const EVariantError &e) {
    m.Fail(e.Message);
  } catch (const EConvertError &e) {
    m.Fail(e.Message);
  } catch (const EIntError &e) {
    m.Fail(e.Message);
  } catch (const EMathError &e) {
    m.Fail(e.Message);
  }
}

} // namespace

// Tells nil from freed: a reference that never held an object returns null, while one whose object
// has gone fails. Callers therefore still have to handle null.
TObject *LiveObject(TMachine &m, const TValue &value) {
  TObject *o = value.Obj.Get();
  if (!o && value.Obj.Expired())
    m.Fail("The object has been freed");
  return o;
}

// The number behind a value, used for set membership. A text counts only when it holds exactly one
// character: 'A' gives 65, while an empty or longer text falls through to the checks below.
int64_t Ordinal(TMachine &m, const TValue &v) {
  if (v.Kind == vkEnum)
    return v.V.AsInteger();
  // The cast through unsigned char keeps characters above 127 positive, so the result lies in
  // 0..255 even where char is signed.
  if (v.Kind == vkVariant && v.V.IsString() && v.V.AsString().size() == 1)
    return static_cast<unsigned char>(v.V.AsString()[0]);
  if (v.Kind == vkVariant && v.V.IsOrdinal())
    return v.V.AsInt64();
  m.Fail("Ordinal value expected, not " + TypeText(v));
}

// AsVariant lets enumerations through because they carry a number, so they are refused separately
// here. The result is complete before out is written, so out may be the same value as a.
void Unary(TMachine &m, bool isNot, const TValue &a, TValue &out) {
  const Variant &v = AsVariant(m, a);
  if (a.Kind == vkEnum)
    m.Fail("Invalid operation on " + TypeText(a));
  out = TValue::Of(Compute(m, [&] { return isNot ? Variants::Not(v) : -v; }));
}

namespace {

// Only two typed enumerations can clash. An enumeration next to a plain number passes, and the
// number is then used as an ordinal.
void CheckSameEnum(TMachine &m, const TValue &a, const TValue &b) {
  if (a.Kind == vkEnum && b.Kind == vkEnum && a.Enum != b.Enum)
    m.Fail("Incompatible types: " + TypeText(a) + " and " + TypeText(b));
}

// The sizes are compared first so that the loop never indexes past the end of b.
bool SameRecord(const Variant &a, const Variant &b) {
  if (a.Items().size() != b.Items().size())
    return false;
  for (size_t i = 0; i < a.Items().size(); ++i)
    if (a.Items()[i].AsInt64() != b.Items()[i].AsInt64())
      return false;
  return true;
}

} // namespace

std::string TypeText(const TValue &value) {
  switch (value.Kind) {
  case vkObject: return "object";
  case vkEnum: return value.Enum ? value.Enum->TypeName() : "enumeration";
  case vkSet: return "set";
  case vkRect: return "TRect";
  case vkPoint: return "TPoint";
  case vkClass: return "class";
  case vkException: return "exception";
  default: return Variant::TypeName(value.V.Type());
  }
}

// The Variant made here already has the type that Coerce looks for: 0 for Integer, 0.0 for Double,
// a date rather than a number for TDateTime. An object starts as nil, an enumeration at ordinal 0,
// and a Variant as a default TValue.
TValue EmptyOf(const TType &type) {
  TValue v;
  switch (type.Kind) {
  case tyInteger: v.V = Variant(0); break;
  case tyDouble: v.V = Variant(0.0); break;
  case tyBoolean: v.V = Variant(false); break;
  case tyString: v.V = Variant(std::string()); break;
  case tyDate: v.V = Variant::FromDate(0); break;
  case tyObject: v.Kind = vkObject; break;
  case tyEnum:
    v.Kind = vkEnum;
    v.Enum = type.Enum;
    v.V = Variant(0);
    break;
  case tyRect:
    v.Kind = vkRect;
    v.V = Variant::Array({0, 0, 0, 0});
    break;
  case tyPoint:
    v.Kind = vkPoint;
    v.V = Variant::Array({0, 0});
    break;
  default: break;
  }
  return v;
}

// A name may stand for members of several enumerations and for several identifier numbers; the
// expected type picks one. Without a match the value is left as it was, Names included, so a later
// context can still settle it. Clearing Names marks it as settled.
void Settle(TValue &value, const TExpect &expect) {
  const TEnumName *names = value.Names;
  if (!names)
    return;
  // The enumeration is tried first, so it wins when the context offers both an enumeration and an
  // identifier map.
  if (expect.Enum)
    for (const auto &[type, ordinal] : names->Enums)
      if (type == expect.Enum) {
        value.Kind = vkEnum;
        value.Enum = type;
        value.V = Variant(ordinal);
        value.Names = nullptr;
        return;
      }
  if (expect.Idents)
    for (const auto &[map, number] : names->Idents)
      if (map == expect.Idents) {
        value.Kind = vkVariant;
        value.Enum = nullptr;
        // Numbers from -2147483648 to 2147483647 become 32-bit Variants; one such as 3000000000
        // keeps its wider type.
        value.V = number >= INT32_MIN && number <= INT32_MAX ? Variant(static_cast<int32_t>(number))
                                                             : Variant(number);
        value.Names = nullptr;
        return;
      }
}

// Returns a reference into value, not a copy, so it must not be used once value has been changed
// or destroyed.
const Variant &AsVariant(TMachine &m, const TValue &value) {
  if (value.Kind == vkVariant || value.Kind == vkEnum)
    return value.V;
  m.Fail("A value is expected, not " + TypeText(value));
}

// A Boolean is read directly; other types go through AsBoolean inside Compute, so a text that
// can't be read as a truth value becomes a script error.
bool Truth(TMachine &m, const TValue &value) {
  const Variant &v = AsVariant(m, value);
  if (v.Type() == varBoolean)
    return v.AsBoolean();
  Variant b = Compute(m, [&] { return Variant(v.AsBoolean()); });
  return b.AsBoolean();
}

// Converts value in place to the declared type or fails. A Variant target accepts everything
// untouched, even a name that hasn't settled yet.
void Coerce(TMachine &m, TValue &value, const TType &type) {
  switch (type.Kind) {
  case tyVariant: return;
  case tyObject: {
    if (value.Kind != vkObject)
      m.Fail("Cannot assign " + TypeText(value) + " to an object");
    // The class is checked only when the declaration names one. Nil passes, since casting a null
    // pointer gives null again, but a freed object fails in LiveObject.
    if (type.Class)
      if (auto *p = dynamic_cast<TPersistent *>(LiveObject(m, value)))
        if (!p->InheritsFrom(*type.Class))
          m.Fail("Cannot assign a " + p->ClassName() + " to a " + type.Class->Name());
    return;
  }
  case tyEnum: {
    // Settling comes first so that a bare name gets its chance to become this enumeration before
    // the type is compared.
    Settle(value, TExpect{type.Enum, nullptr});
    if (value.Kind == vkEnum && value.Enum == type.Enum)
      return;
    // A plain number is accepted as an ordinal if it is in range: with a Count of 3, 0 to 2 pass
    // and 3 fails. A value of another enumeration doesn't get here and fails below.
    if (value.Kind == vkVariant && value.V.IsOrdinal()) {
      int64_t n = value.V.AsInt64();
      if (n >= 0 && n < type.Enum->Count()) {
        value.Kind = vkEnum;
        value.Enum = type.Enum;
        value.V = Variant(static_cast<int32_t>(n));
        return;
      }
    }
    m.Fail("Cannot assign " + TypeText(value) + " to " + type.Enum->TypeName());
  }
  case tyRect:
  case tyPoint:
    if (value.Kind != (type.Kind == tyRect ? vkRect : vkPoint))
      m.Fail(std::string("Cannot assign ") + TypeText(value) + " to " + TypeName(type.Kind));
    return;
  default: break;
  }
  // Only simple targets remain, so objects, sets, records and classes are refused. An enumeration
  // may pass and is converted from its ordinal.
  if (value.Kind != vkVariant && value.Kind != vkEnum)
    m.Fail(std::string("Cannot assign ") + TypeText(value) + " to " + TypeName(type.Kind));
  // v refers to value.V itself. Each conversion finishes in a temporary before it is assigned, so
  // a failing one leaves value as it was.
  const Variant &v = value.V;
  switch (type.Kind) {
  case tyInteger:
    if (v.Type() != varInteger)
      value.V = Compute(m, [&] { return Variant(v.AsInteger()); });
    break;
  case tyDouble:
    if (v.Type() != varDouble)
      value.V = Compute(m, [&] { return Variant(v.AsDouble()); });
    break;
  case tyBoolean:
    if (v.Type() != varBoolean)
      value.V = Compute(m, [&] { return Variant(v.AsBoolean()); });
    break;
  case tyString:
    if (!v.IsString())
      value.V = Compute(m, [&] { return Variant(v.AsString()); });
    break;
  case tyDate:
    if (v.Type() != varDate)
      value.V = Compute(m, [&] { return Variant::FromDate(v.AsDate()); });
    break;
  default: break;
  }
  // The enumeration type is dropped as well, so an enumeration value stored in an Integer is a
  // plain number from then on.
  value.Kind = vkVariant;
  value.Enum = nullptr;
  value.Names = nullptr;
}

// Packs a script value into the form a library member takes, with FromCell as the way back. An
// object travels in cell.Object and everything else in cell.Value. The value itself may change,
// because an unsettled name is settled on the member's type.
void ToCell(TMachine &m, TValue &value, const TMemberType &type, TScriptCell &cell) {
  cell.Object = nullptr;
  Settle(value, TExpect{type.EnumType, type.Idents});
  switch (type.Kind) {
  case skNone: return;
  case skObject: {
    if (value.Kind != vkObject)
      m.Fail("An object is expected, not " + TypeText(value));
    TObject *o = LiveObject(m, value);
    // Nil is accepted for any class. A live object must be a TPersistent descendant here, because
    // the class test is made through InheritsFrom.
    if (o && type.ClassFn) {
      auto *p = dynamic_cast<TPersistent *>(o);
      if (!p || !p->InheritsFrom(type.ClassFn()))
        m.Fail("A " + type.ClassFn().Name() + " is expected");
    }
    cell.Object = o;
    cell.Value = Variant();
    return;
  }
  // A Variant member takes objects, sets, records and simple values, but no class or exception
  // value. Value is emptied when an object is stored, so no earlier content stays beside it.
  case skVariant:
    switch (value.Kind) {
    case vkObject:
      cell.Object = LiveObject(m, value);
      cell.Value = Variant();
      return;
    case vkSet: cell.Value = Variant(static_cast<int64_t>(value.Bits.Words[0])); return;
    case vkVariant:
    case vkEnum:
    case vkRect:
    case vkPoint: cell.Value = value.V; return;
    default: m.Fail("A value is expected, not " + TypeText(value));
    }
  case skEnumeration:
    // Only a different enumeration is refused; a plain number passes and is converted below.
    if (value.Kind == vkEnum && type.EnumType && value.Enum != type.EnumType)
      m.Fail("A " + type.EnumType->TypeName() + " is expected, not " + TypeText(value));
    cell.Value = Compute(m, [&] { return Variant(AsVariant(m, value).AsInteger()); });
    return;
  case skSet:
    // Element types are compared only if both are known, so a set without an element type, such as
    // one that met no typed element, fits any set member.
    if (value.Kind != vkSet || (type.EnumType && value.Enum && value.Enum != type.EnumType))
      m.Fail("A set is expected, not " + TypeText(value));
    // The cell carries one 64-bit word, so a set using any of the other three words can't be
    // passed on.
    if (value.Bits.Words[1] || value.Bits.Words[2] || value.Bits.Words[3])
      m.Fail("Set element out of range");
    cell.Value = Variant(static_cast<int64_t>(value.Bits.Words[0]));
    return;
  case skRect:
  case skPoint:
    if (value.Kind != (type.Kind == skRect ? vkRect : vkPoint))
      m.Fail(std::string("A ") + (type.Kind == skRect ? "TRect" : "TPoint") + " is expected");
    cell.Value = value.V;
    return;
  default: break;
  }
  // Coerce works on a copy, so the caller's value keeps its own type after the call.
  TValue v = value;
  TTypeKind kind = tyVariant;
  switch (type.Kind) {
  case skInteger: kind = tyInteger; break;
  case skFloat: kind = tyDouble; break;
  case skDate: kind = tyDate; break;
  case skString: kind = tyString; break;
  case skBoolean: kind = tyBoolean; break;
  // This bypasses Coerce, whose Integer case converts with AsInteger and not AsInt64.
  case skInt64: cell.Value = Compute(m, [&] { return Variant(AsVariant(m, v).AsInt64()); }); return;
  default: break;
  }
  // A kind not listed above is still tyVariant here, so Coerce leaves the copy alone and its
  // Variant goes into the cell as it is.
  Coerce(m, v, TType{kind});
  cell.Value = std::move(v.V);
}

TValue FromCell(const TScriptCell &cell, const TMemberType &type) {
  TValue v;
  switch (type.Kind) {
  case skObject: return TValue::Object(cell.Object);
  case skVariant:
    // For a Variant member the object pointer decides: if it is set, Value is ignored.
    if (cell.Object)
      return TValue::Object(cell.Object);
    v.V = cell.Value;
    return v;
  case skEnumeration:
    v.Kind = vkEnum;
    v.Enum = type.EnumType;
    v.V = Variant(cell.Value.AsInteger());
    return v;
  case skSet:
    v.Kind = vkSet;
    v.Enum = type.EnumType;
    // One word is enough, since ToCell refuses set members that use more.
    v.Bits.Words[0] = static_cast<uint64_t>(cell.Value.AsInt64());
    return v;
  case skRect:
  case skPoint:
    v.Kind = type.Kind == skRect ? vkRect : vkPoint;
    v.V = cell.Value;
    return v;
  case skDate:
    // An empty or null date stays so instead of being converted into a real date.
    v.V = cell.Value.IsEmptyOrNull() ? cell.Value : Variant::FromDate(cell.Value.AsDate());
    return v;
  default: v.V = cell.Value; return v;
  }
}

// The special kinds are tested before the Variant comparison, which can't handle them. Mixing an
// object, set or record with another kind is a script error, not just unequal.
bool SameValue(TMachine &m, const TValue &a, const TValue &b) {
  if (a.Kind == vkObject || b.Kind == vkObject) {
    if (a.Kind != b.Kind)
      m.Fail("Incompatible types: " + TypeText(a) + " and " + TypeText(b));
    // Two nil references are equal, but nil and a reference to a freed object are not taken as
    // both nil, which is why Expired is asked as well.
    return a.Obj == b.Obj || (!a.Obj.Get() && !b.Obj.Get() && !a.Obj.Expired() && !b.Obj.Expired());
  }
  if (a.Kind == vkSet || b.Kind == vkSet) {
    if (a.Kind != b.Kind)
      m.Fail("Incompatible types: " + TypeText(a) + " and " + TypeText(b));
    return a.Bits == b.Bits;
  }
  // Unlike objects and sets, a class compared with another kind is simply unequal and raises no
  // error.
  if (a.Kind == vkClass || b.Kind == vkClass)
    return a.Kind == b.Kind && a.Class == b.Class && a.Exception == b.Exception;
  if (a.Kind == vkRect || a.Kind == vkPoint || b.Kind == vkRect || b.Kind == vkPoint) {
    if (a.Kind != b.Kind)
      m.Fail("Incompatible types: " + TypeText(a) + " and " + TypeText(b));
    return SameRecord(a.V, b.V);
  }
  CheckSameEnum(m, a, b);
  const Variant &x = AsVariant(m, a), &y = AsVariant(m, b);
  return Compute(m, [&] { return Variant(x == y); }).AsBoolean();
}

// The order of the branches matters: names settle first, then "in" and equality are handled, then
// the other set operators, and only simple values reach the Variant operators. Each branch builds
// its result before writing out.
void Binary(TMachine &m, TBinaryOp op, TValue &a, TValue &b, TValue &out) {
  // A name of an enumeration takes the type of the other side.
  if (a.Names && b.Kind == vkEnum && !b.Names)
    Settle(a, TExpect{b.Enum, nullptr});
  else if (b.Names && a.Kind == vkEnum && !a.Names)
    Settle(b, TExpect{a.Enum, nullptr});
  if (op == opIn) {
    if (b.Kind != vkSet)
      m.Fail("A set is expected, not " + TypeText(b));
    // The left side takes the set's element type, so a bare name can be looked up in it. A plain
    // number or a one-character text has no enumeration and is tested by its ordinal.
    Settle(a, TExpect{b.Enum, nullptr});
    if (a.Kind == vkEnum && b.Enum && a.Enum != b.Enum)
      m.Fail("Incompatible types: " + TypeText(a) + " and " + TypeText(b));
    out = TValue::Of(Variant(b.Bits.Has(Ordinal(m, a))));
    return;
  }
  if (op == opEq || op == opNe) {
    bool same = SameValue(m, a, b);
    out = TValue::Of(Variant(op == opEq ? same : !same));
    return;
  }
  if (a.Kind == vkSet || b.Kind == vkSet) {
    // Sets must stand on both sides and know only union and difference here; equality has already
    // been answered above.
    if (a.Kind != vkSet || b.Kind != vkSet || (op != opAdd && op != opSub))
      m.Fail("Invalid set operation");
    if (a.Enum && b.Enum && a.Enum != b.Enum)
      m.Fail("Incompatible types: " + TypeText(a) + " and " + TypeText(b));
    TValue r;
    r.Kind = vkSet;
    // An untyped set takes the element type of the other side. Word by word, 6 and 12 give 14 for
    // + and 2 for -.
    r.Enum = a.Enum ? a.Enum : b.Enum;
    for (int i = 0; i < 4; ++i)
      r.Bits.Words[i] =
          op == opAdd ? a.Bits.Words[i] | b.Bits.Words[i] : a.Bits.Words[i] & ~b.Bits.Words[i];
    out = std::move(r);
    return;
  }
  CheckSameEnum(m, a, b);
  const Variant &x = AsVariant(m, a), &y = AsVariant(m, b);
  // A text doubled in a loop would take all memory long before any bound.
  if (op == opAdd && x.IsString() && y.IsString() &&
      x.AsString().size() + y.AsString().size() > kMaxText)
    m.Fail("Text too long (more than " + std::to_string(kMaxText) + " characters)");
  Variant r = Compute(m, [&]() -> Variant {
    switch (op) {
    case opAdd: return x + y;
    case opSub: return x - y;
    case opMul: return x * y;
    case opDiv: return x / y;
    case opIntDiv: return Variants::IntDiv(x, y);
    case opMod: return Variants::Mod(x, y);
    case opAnd: return Variants::And(x, y);
    case opOr: return Variants::Or(x, y);
    case opLt: return Variant(x < y);
    case opLe: return Variant(x <= y);
    case opGt: return Variant(x > y);
    case opGe: return Variant(x >= y);
    // Not reached by "in", = and <>, which have returned above.
    default: return Variant();
    }
  });
  out = TValue::Of(std::move(r));
}

} // namespace ScriptEngine
