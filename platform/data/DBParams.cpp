// Parameters of a statement: their kinds, taken from the first value when they
// have none, and the conversion of each value to its kind as the drivers bind it.
#include "platform/data/DB.h"

#include <cmath>

#include "platform/data/SqlParams.h"
#include "platform/system/Format.h"
#include "platform/system/Strings.h"

namespace {

// Keeps parameter values as variants and turns them into what a driver binds. A value set through
// SetValue or a typed setter settles the parameter's kind; ToDriver later picks a helper by the
// family of that kind, and the helper fills the driver value's Int, Float or Bytes. Text is parsed
// and other variants are read through their own accessors; a failure either way ends in an
// EDatabaseError. TParams holds the parameters and finds them by folded name.
const TEnumInfo &ParamTypeInfo() {
  static const TEnumInfo info("TParamType",
                              {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"});
  return info;
}

// A value its parameter's kind cannot take is an error before any driver sees it.
[[noreturn]] void CannotConvert(const TParam &p) {
  throw EDatabaseError("Could not convert '" + Variants::VarToStr(p.Value) + "' for parameter " +
                       p.Name + " to " + DB::FieldTypeName(p.DataType));
}

// Parsed text and converted numbers both end at the same range check, so the form in which a value
// was set makes no difference to what is refused.
void IntegerToDriver(const TParam &p, DbDriver::TDbValue &out) {
  if (p.Value.IsString()) {
    if (!TryStrToInt64(p.Value.AsString(), out.Int))
      CannotConvert(p);
  } else {
    out.Int = p.Value.AsInt64();
  }
  // Drivers differ in what they do with a wider value: refuse it here, alike for all.
  if (!DB::FitsIntegerKind(p.DataType, out.Int))
    CannotConvert(p);
}

// Amounts bind as integers scaled by 10,000, of kind ftBCD.
void AmountToDriver(const TParam &p, DbDriver::TDbParam &out) {
  // Set here because ftFMTBcd also takes this path and must go out under the kind that matches the
  // scaled integer.
  out.Type = ftBCD;
  if (!p.Value.IsString()) {
    out.Value.Int = p.Value.AsCurrency().Scaled;
    return;
  }
  // Text goes through a double before it is scaled: "12.5" gives d = 12.5 and then the integer
  // 125000.
  double d = 0;
  if (!TryStrToFloat(p.Value.AsString(), d))
    CannotConvert(p);
  out.Value.Int = Currency::FromDouble(d).Scaled;
}

void FloatToDriver(const TParam &p, DbDriver::TDbValue &out) {
  if (!p.Value.IsString())
    out.Float = p.Value.AsDouble();
  else if (!TryStrToFloat(p.Value.AsString(), out.Float))
    CannotConvert(p);
}

// Takes the whole driver parameter, not just its value, because the type may change too. Text is
// parsed by the parameter's kind, so the same text can be accepted for one kind and refused for
// another.
void DateToDriver(const TParam &p, DbDriver::TDbParam &out) {
  if (p.Value.IsString()) {
    const std::string s = p.Value.AsString();
    bool ok = p.DataType == ftDate   ? TryStrToDate(s, out.Value.Float)
              : p.DataType == ftTime ? TryStrToTime(s, out.Value.Float)
                                     : TryStrToDateTime(s, out.Value.Float);
    if (!ok)
      CannotConvert(p);
  } else {
    out.Value.Float = p.Value.AsDate();
  }
  // Both kinds carry the same day number in Float, so only the type is changed; ftDate and ftTime
  // keep the type that ToDriver copied.
  if (p.DataType == ftTimeStamp)
    out.Type = ftDateTime;
}

void BooleanToDriver(const TParam &p, DbDriver::TDbValue &out) {
  if (!p.Value.IsString()) {
    out.Int = p.Value.AsBoolean() ? 1 : 0;
    return;
  }
  const std::string s = p.Value.AsString();
  // Only these four texts are accepted, the words in either case; a text such as "yes" or "2" is
  // an error, not false.
  if (SameText(s, "True") || s == "1")
    out.Int = 1;
  else if (SameText(s, "False") || s == "0")
    out.Int = 0;
  else
    CannotConvert(p);
}

// No kind: a text binds as text of unspecified type; other values by their own kind.
void UntypedToDriver(const Variant &v, DbDriver::TDbParam &out) {
  // Goes by the type of the variant, since the parameter has no kind to go by. Integers of every
  // width listed go out as ftLargeint, so none of them needs a range check.
  switch (v.Type()) {
  case varSmallint:
  case varShortInt:
  case varInteger:
  case varInt64:
    out.Type = ftLargeint;
    out.Value.Int = v.AsInt64();
    break;
  case varBoolean:
    out.Type = ftBoolean;
    out.Value.Int = v.AsBoolean() ? 1 : 0;
    break;
  case varSingle:
  case varDouble:
  case varCurrency:
    out.Type = ftFloat;
    out.Value.Float = v.AsDouble();
    break;
  case varDate: {
    double d = v.AsDate();
    // A day number without a fraction counts as a plain date: 45000.0 goes out as ftDate and
    // 45000.5 as ftDateTime. A moment at exactly midnight is therefore bound as a date.
    out.Type = d == std::floor(d) ? ftDate : ftDateTime;
    out.Value.Float = d;
    break;
  }
  default: out.Type = ftUnknown; out.Value.Bytes = Variants::VarToStr(v);
  }
}

} // namespace

const TClassInfo &TParam::StaticClass() {
  static const TClassInfo info = TClassBuilder<TParam>("TParam")
                                     .Enum("DataType", FieldTypeInfo(), &TParam::DataType)
                                     .Default(static_cast<int>(ftUnknown))
                                     .String("Name", &TParam::Name)
                                     .Integer("NumericScale", &TParam::NumericScale)
                                     .Default(0)
                                     .Enum("ParamType", ParamTypeInfo(), &TParam::ParamType)
                                     .Default(static_cast<int>(ptUnknown))
                                     .Integer("Precision", &TParam::Precision)
                                     .Default(0)
                                     .Integer("Size", &TParam::Size)
                                     .Default(0)
                                     .VariantProp("Value", &TParam::Value, &TParam::SetValue)
                                     .Build();
  return info;
}

// The kind sticks once it is set: after a first value of 5 the kind is ftInteger, and a later text
// "7" keeps it and is parsed by ToDriver. An empty or null first value leaves ftUnknown, so the
// next value decides.
void TParam::SetValue(const Variant &v) {
  Value = v;
  // A parameter of no kind takes the kind of its first value.
  if (DataType == ftUnknown) {
    switch (v.Type()) {
    case varSmallint:
    case varShortInt: DataType = ftSmallint; break;
    case varInteger: DataType = ftInteger; break;
    case varInt64: DataType = ftLargeint; break;
    case varSingle:
    case varDouble: DataType = ftFloat; break;
    case varCurrency: DataType = ftCurrency; break;
    case varDate: DataType = ftDateTime; break;
    case varBoolean: DataType = ftBoolean; break;
    case varString: DataType = ftString; break;
    default: break;
    }
  }
}

// Unlike SetValue, the typed setters replace a kind that is already set, and they assign Value
// directly so that nothing is derived from the variant.
void TParam::SetAsDate(TDateTime v) {
  DataType = ftDate;
  Value = Variant::FromDate(v);
}

void TParam::SetAsDateTime(TDateTime v) {
  DataType = ftDateTime;
  Value = Variant::FromDate(v);
}

void TParam::SetAsString(const std::string &v) {
  DataType = ftString;
  Value = Variant(v);
}

void TParam::SetAsInteger(int32_t v) {
  DataType = ftInteger;
  Value = Variant(v);
}

void TParam::SetAsFloat(double v) {
  DataType = ftFloat;
  Value = Variant(v);
}

std::string TParam::AsString() const { return Variants::VarToStr(Value); }

DbDriver::TDbParam TParam::ToDriver() const {
  DbDriver::TDbParam p;
  p.Type = DataType;
  p.Name = Name;
  // A null keeps its name and kind but skips the conversions, which would have nothing to read;
  // the driver value stays null as it was constructed.
  if (Value.IsEmptyOrNull())
    return p;
  p.Value.Null = false;
  try {
    // Helpers that may change the type as well get the whole of p; the others get only its value
    // and leave the type equal to DataType.
    switch (DB::FamilyOf(DataType)) {
    case DB::famInteger: IntegerToDriver(*this, p.Value); break;
    case DB::famFloat:
      if (DataType == ftBCD || DataType == ftFMTBcd)
        AmountToDriver(*this, p);
      else
        FloatToDriver(*this, p.Value);
      break;
    case DB::famDate: DateToDriver(*this, p); break;
    case DB::famBoolean: BooleanToDriver(*this, p.Value); break;
    case DB::famText:
      // Every kind of the text family is bound as ftString, while a blob below keeps its own kind.
      p.Type = ftString;
      p.Value.Bytes = Variants::VarToStr(Value);
      break;
    case DB::famBlob: p.Value.Bytes = Variants::VarToStr(Value); break;
    default: UntypedToDriver(Value, p);
    }
  } catch (const EVariantError &) {
    // A variant that cannot be read as the wanted type reports the same error as a text that does
    // not parse.
    CannotConvert(*this);
  }
  return p;
}

const TClassInfo &TParams::StaticClass() {
  static const TClassInfo info = TClassBuilder<TParams>("TParams").Build();
  return info;
}

TParam *TParams::AddParam(const std::string &name) {
  // The cast relies on the collection creating its items as TParam. Names are not checked for
  // duplicates here.
  auto *p = static_cast<TParam *>(Add());
  p->Name = name;
  return p;
}

TParam *TParams::FindParam(const std::string &name) const {
  // Both sides are folded before they are compared; when several parameters share a folded name,
  // the first in the collection is returned.
  std::string key = SqlParams::FoldName(name);
  for (int i = 0; i < Count(); ++i)
    if (SqlParams::FoldName(Items(i)->Name) == key)
      return Items(i);
  return nullptr;
}

// For callers that need the parameter to exist; FindParam is the one to use where absence is a
// normal case, as it returns null.
TParam *TParams::ParamByName(const std::string &name) const {
  if (TParam *p = FindParam(name))
    return p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}
