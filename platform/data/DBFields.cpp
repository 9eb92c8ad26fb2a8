// The fields of a dataset: the texts and values of each field kind under the
// process's format settings, field definitions, and the names, families and
// field classes of the kinds.
#include "platform/data/DB.h"

#include <cmath>

#include "platform/system/Format.h"
#include "platform/system/Strings.h"

using DbDriver::TDbColumn;
using DbDriver::TDbValue;
using namespace DB;

const TEnumInfo &FieldTypeInfo() {
  static const TEnumInfo info(
      "TFieldType",
      {"ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
       "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
       "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
       "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
       "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
       "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
       "ftTimeStamp",  "ftFMTBcd"});
  return info;
}

namespace {

const TEnumInfo &FieldKindInfo() {
  static const TEnumInfo info(
      "TFieldKind", {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"});
  return info;
}
const TEnumInfo &AlignmentInfo() {
  static const TEnumInfo info("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  return info;
}
const TEnumInfo &ProviderFlagInfo() {
  static const TEnumInfo info("TProviderFlags", {"pfInUpdate", "pfInWhere", "pfInKey", "pfHidden"});
  return info;
}
const TEnumInfo &FieldAttributeInfo() {
  static const TEnumInfo info("TFieldAttributes", {"faHiddenCol", "faReadonly", "faRequired",
                                                   "faLink", "faUnNamed", "faFixed"});
  return info;
}

bool IsTextColumn(TFieldType t) {
  return FamilyOf(t) == famText || t == ftMemo || t == ftFmtMemo || t == ftOraClob;
}

// A raw value as a number, whatever kind of column holds it.
double RawDouble(const TDbValue &v, TFieldType column) {
  switch (FamilyOf(column)) {
  case famInteger:
  case famBoolean: return static_cast<double>(v.Int);
  case famFloat: return column == ftBCD ? static_cast<double>(v.Int) / 10000.0 : v.Float;
  case famDate: return v.Float;
  default: {
    double d = 0;
    if (!TryStrToFloat(v.Bytes, d))
      throw EConvertError("'" + v.Bytes + "' is not a valid floating point value");
    return d;
  }
  }
}

int64_t RawInt(const TDbValue &v, TFieldType column) {
  switch (FamilyOf(column)) {
  case famInteger:
  case famBoolean: return v.Int;
  case famFloat:
  case famDate: return static_cast<int64_t>(std::llround(RawDouble(v, column)));
  default: return StrToInt64(v.Bytes);
  }
}

// A value that the field's kind cannot hold is an error, never a wrapped number.
[[noreturn]] void OutOfRange(const TField &f) {
  TDataSet *d = f.DataSet();
  throw EDatabaseError((d && !d->Name().empty() ? d->Name() + ": " : "") + "Field '" + f.FieldName +
                       "' holds a value out of the range of " + DB::FieldTypeName(f.DataType()));
}

int64_t FittedInt(const TField &f, const TDbValue &v, TFieldType column) {
  int64_t x = RawInt(v, column);
  if (!FitsIntegerKind(f.DataType(), x))
    OutOfRange(f);
  return x;
}

int64_t RawScaled(const TField &f, const TDbValue &v, TFieldType column) {
  if (column == ftBCD)
    return v.Int;
  int64_t scaled = 0;
  if (FamilyOf(column) == famInteger) {
    if (__builtin_mul_overflow(v.Int, int64_t{10000}, &scaled))
      OutOfRange(f);
    return scaled;
  }
  double d = std::nearbyint(RawDouble(v, column) * 10000.0);
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    OutOfRange(f);
  return static_cast<int64_t>(d);
}

std::string ScaledText(int64_t scaled) {
  std::string s = DbDriver::ScaledToText(scaled);
  for (char &c : s)
    if (c == '.')
      c = FormatSettings.DecimalSeparator;
  return s;
}

} // namespace

// ---- TField

const TClassInfo &TField::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TField>("TField")
          .Enum("Alignment", AlignmentInfo(), &TField::Alignment)
          .Default(static_cast<int>(taLeftJustify))
          .String("CustomConstraint", &TField::CustomConstraint)
          .String("ConstraintErrorMessage", &TField::ConstraintErrorMessage)
          .String("DefaultExpression", &TField::DefaultExpression)
          .String("DisplayLabel", &TField::StoredDisplayLabel, &TField::SetDisplayLabel)
          .Integer("DisplayWidth", &TField::DisplayWidth)
          .Enum("FieldKind", FieldKindInfo(), &TField::FieldKind)
          .Default(static_cast<int>(fkData))
          .String("FieldName", &TField::FieldName)
          .String("ImportedConstraint", &TField::ImportedConstraint)
          .Integer("Index", &TField::Index)
          .Stored(false)
          .Public()
          .VariantProp("Value", &TField::Value)
          .Published()
          .String("KeyFields", &TField::KeyFields)
          .Boolean("LookupCache", &TField::LookupCache)
          .Default(false)
          .Component("LookupDataSet", &TField::LookupDataSet)
          .String("LookupKeyFields", &TField::LookupKeyFields)
          .String("LookupResultField", &TField::LookupResultField)
          .String("Origin", &TField::Origin)
          .Set("ProviderFlags", ProviderFlagInfo(), &TField::ProviderFlags)
          .Boolean("ReadOnly", &TField::ReadOnly)
          .Default(false)
          .Boolean("Required", &TField::Required)
          .Default(false)
          .Integer("Size", &TField::Size)
          .Default(0)
          .Boolean("Visible", &TField::Visible)
          .Default(true)
          .String("EditMask", &TField::EditMask)
          // Older definitions say what kind of field it is with these two.
          .Boolean(
              "Calculated", [](const TField &f) { return f.FieldKind == fkCalculated; },
              [](TField &f, bool v) {
                if (v)
                  f.FieldKind = fkCalculated;
              })
          .Stored(false)
          .Boolean(
              "Lookup", [](const TField &f) { return f.FieldKind == fkLookup; },
              [](TField &f, bool v) {
                if (v)
                  f.FieldKind = fkLookup;
              })
          .Stored(false)
          .Event("OnChange", FieldNotifyEventType(), &TField::OnChange)
          .Event("OnGetText", FieldGetTextEventType(), &TField::OnGetText)
          .Event("OnSetText", FieldSetTextEventType(), &TField::OnSetText)
          .Event("OnValidate", FieldNotifyEventType(), &TField::OnValidate)
          .Build();
  return info;
}

TField::TField(TComponent *owner) : TComponent(owner) {}

TField::~TField() {
  if (TDataSet *d = DataSet())
    d->RemoveField(this);
}

void TField::SetDataSet(TDataSet *dataSet) {
  if (dataSet == DataSet())
    return;
  if (TDataSet *old = DataSet())
    old->RemoveField(this);
  dataSetRef_ = dataSet;
  if (dataSet)
    dataSet->AddField(this);
}

void TField::SetParentComponent(TComponent *parent) {
  if (auto *d = dynamic_cast<TDataSet *>(parent))
    SetDataSet(d);
}

TComponent *TField::GetParentComponent() const { return DataSet(); }

void TField::BindColumn(int column, const TDbColumn &info) {
  column_ = column;
  columnType_ = info.Type;
  columnScale_ = info.Scale;
}

bool TField::AcceptsColumn(TFieldType columnType) const {
  TFieldFamily mine = FamilyOf(DataType());
  TFieldFamily theirs = FamilyOf(columnType);
  if (mine == theirs)
    return true;
  // Text and memo columns both hold text.
  if ((mine == famText || DataType() == ftMemo) && IsTextColumn(columnType))
    return true;
  // A float or amount field shows integers too.
  return mine == famFloat && theirs == famInteger;
}

const TDbValue *TField::Raw() const {
  TDataSet *d = DataSet();
  if (!d || column_ < 0)
    return nullptr;
  return d->RawValue(column_);
}

bool TField::IsNull() const {
  const TDbValue *v = Raw();
  return !v || v->Null;
}

std::string TField::AsString() const {
  const TDbValue *v = Raw();
  if (!v || v->Null)
    return "";
  TFieldType t = DataType();
  switch (FamilyOf(t)) {
  case famInteger: return IntToStr(FittedInt(*this, *v, columnType_));
  case famFloat:
    if (t == ftBCD || t == ftFMTBcd)
      return ScaledText(RawScaled(*this, *v, columnType_));
    return FloatToStr(RawDouble(*v, columnType_));
  case famBoolean: {
    const auto *b = dynamic_cast<const TBooleanField *>(this);
    std::string values = b && !b->DisplayValues.empty() ? b->DisplayValues : "True;False";
    size_t semi = values.find(';');
    bool value = RawInt(*v, columnType_) != 0;
    if (semi == std::string::npos)
      return value ? values : "";
    return value ? values.substr(0, semi) : values.substr(semi + 1);
  }
  case famDate: {
    double d = RawDouble(*v, columnType_);
    if (t == ftDate)
      return DateToStr(d);
    if (t == ftTime)
      return TimeToStr(d);
    return DateTimeToStr(d);
  }
  default:
    if (FamilyOf(columnType_) == famText || FamilyOf(columnType_) == famBlob)
      return v->Bytes;
    // A text field over a column of another kind shows that kind's text.
    if (FamilyOf(columnType_) == famInteger)
      return IntToStr(v->Int);
    if (columnType_ == ftBCD)
      return ScaledText(v->Int);
    if (FamilyOf(columnType_) == famDate)
      return DateTimeToStr(v->Float);
    if (FamilyOf(columnType_) == famBoolean)
      return v->Int ? "True" : "False";
    return FloatToStr(v->Float);
  }
}

Variant TField::AsVariant() const {
  const TDbValue *v = Raw();
  if (!v || v->Null)
    return Variant::Null();
  switch (DataType()) {
  case ftSmallint: return Variant(static_cast<int16_t>(FittedInt(*this, *v, columnType_)));
  case ftInteger:
  case ftWord:
  case ftAutoInc: return Variant(static_cast<int32_t>(FittedInt(*this, *v, columnType_)));
  case ftLargeint: return Variant(static_cast<long long>(RawInt(*v, columnType_)));
  case ftFloat:
  case ftCurrency: return Variant(RawDouble(*v, columnType_));
  case ftBCD:
  case ftFMTBcd: return Variant(Currency::FromScaled(RawScaled(*this, *v, columnType_)));
  case ftBoolean: return Variant(RawInt(*v, columnType_) != 0);
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: return Variant::FromDate(RawDouble(*v, columnType_));
  default: return Variant(AsString());
  }
}

int32_t TField::AsInteger() const { return IsNull() ? 0 : AsVariant().AsInteger(); }
int64_t TField::AsLargeInt() const { return IsNull() ? 0 : AsVariant().AsInt64(); }
double TField::AsFloat() const { return IsNull() ? 0 : AsVariant().AsDouble(); }
Currency TField::AsCurrency() const { return IsNull() ? Currency() : AsVariant().AsCurrency(); }
TDateTime TField::AsDateTime() const { return IsNull() ? 0 : AsVariant().AsDate(); }
bool TField::AsBoolean() const { return !IsNull() && AsVariant().AsBoolean(); }

std::string TField::DisplayText() const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField *>(this), text, true);
    return text;
  }
  return GetText(true);
}

std::string TField::Text() const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField *>(this), text, false);
    return text;
  }
  return GetText(false);
}

std::string TNumericField::GetText(bool display) const {
  if (IsNull())
    return "";
  const std::string &format = display || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (format.empty())
    return AsString();
  return FormatFloat(format, AsFloat());
}

std::string TFloatField::GetText(bool display) const {
  if (IsNull())
    return "";
  const std::string &format = display || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (!format.empty())
    return FormatFloat(format, AsFloat());
  int precision = Precision < 2 ? 2 : Precision > 15 ? 15 : Precision;
  if (Currency && display)
    return FloatToStrF(AsFloat(), ffCurrency, precision, FormatSettings.CurrencyDecimals);
  return FloatToStrF(AsFloat(), ffGeneral, precision, 0);
}

std::string TBCDField::GetText(bool display) const {
  if (IsNull())
    return "";
  const std::string &format = display || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (!format.empty())
    return FormatFloat(format, AsFloat());
  if (Currency && display)
    return FloatToStrF(AsFloat(), ffCurrency, 18, FormatSettings.CurrencyDecimals);
  return AsString();
}

std::string TDateTimeField::GetText(bool display) const {
  if (IsNull())
    return "";
  if (display && !DisplayFormat.empty())
    return FormatDateTime(DisplayFormat, AsDateTime());
  return AsString();
}

std::string TBinaryField::GetText(bool) const {
  std::string name = DataType() == ftVarBytes ? "VARBYTES" : "BYTES";
  return "(" + (IsNull() ? LowerCase(name) : name) + ")";
}

std::string TBlobField::GetText(bool display) const {
  if (!display)
    return AsString();
  std::string name = DataType() == ftMemo      ? "MEMO"
                     : DataType() == ftGraphic ? "GRAPHIC"
                     : DataType() == ftFmtMemo ? "FMTMEMO"
                                               : "BLOB";
  return "(" + (IsNull() ? LowerCase(name) : name) + ")";
}

// ---- Field classes' stored properties

const TClassInfo &TStringField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TStringField>("TStringField")
                                     .Integer("Size", &TStringField::Size)
                                     .Default(20)
                                     .Boolean("FixedChar", &TStringField::FixedChar)
                                     .Default(false)
                                     .Boolean("Transliterate", &TStringField::Transliterate)
                                     .Default(true)
                                     .Build();
  return info;
}

const TClassInfo &TWideStringField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWideStringField>("TWideStringField").Build();
  return info;
}

const TClassInfo &TNumericField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TNumericField>("TNumericField")
                                     .Enum("Alignment", AlignmentInfo(), &TNumericField::Alignment)
                                     .Default(static_cast<int>(taRightJustify))
                                     .String("DisplayFormat", &TNumericField::DisplayFormat)
                                     .String("EditFormat", &TNumericField::EditFormat)
                                     .Build();
  return info;
}

const TClassInfo &TIntegerField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TIntegerField>("TIntegerField")
                                     .Integer("MaxValue", &TIntegerField::MaxValue)
                                     .Default(0)
                                     .Integer("MinValue", &TIntegerField::MinValue)
                                     .Default(0)
                                     .Build();
  return info;
}

const TClassInfo &TSmallintField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TSmallintField>("TSmallintField").Build();
  return info;
}

const TClassInfo &TWordField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWordField>("TWordField").Build();
  return info;
}

const TClassInfo &TAutoIncField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TAutoIncField>("TAutoIncField").Build();
  return info;
}

const TClassInfo &TLargeintField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TLargeintField>("TLargeintField")
                                     .Int64("MaxValue", &TLargeintField::MaxValue)
                                     .Default(0)
                                     .Int64("MinValue", &TLargeintField::MinValue)
                                     .Default(0)
                                     .Build();
  return info;
}

const TClassInfo &TFloatField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFloatField>("TFloatField")
                                     .Boolean("Currency", &TFloatField::Currency)
                                     .Default(false)
                                     .Float("MaxValue", &TFloatField::MaxValue)
                                     .Default(0.0)
                                     .Float("MinValue", &TFloatField::MinValue)
                                     .Default(0.0)
                                     .Integer("Precision", &TFloatField::Precision)
                                     .Default(15)
                                     .Build();
  return info;
}

const TClassInfo &TCurrencyField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCurrencyField>("TCurrencyField")
                                     .Boolean("Currency", &TCurrencyField::Currency)
                                     .Default(true)
                                     .Build();
  return info;
}

const TClassInfo &TBCDField::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TBCDField>("TBCDField")
          .Boolean("Currency", &TBCDField::Currency)
          .Default(false)
          .Float(
              "MaxValue", [](const TBCDField &f) { return f.MaxValue.ToDouble(); },
              [](TBCDField &f, double v) { f.MaxValue = ::Currency::FromDouble(v); })
          .Default(0.0)
          .Float(
              "MinValue", [](const TBCDField &f) { return f.MinValue.ToDouble(); },
              [](TBCDField &f, double v) { f.MinValue = ::Currency::FromDouble(v); })
          .Default(0.0)
          .Integer("Precision", &TBCDField::Precision)
          .Default(0)
          .Integer("Size", &TBCDField::Size)
          .Default(4)
          .Build();
  return info;
}

const TClassInfo &TBooleanField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBooleanField>("TBooleanField")
                                     .String("DisplayValues", &TBooleanField::DisplayValues)
                                     .Build();
  return info;
}

const TClassInfo &TDateTimeField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDateTimeField>("TDateTimeField")
                                     .String("DisplayFormat", &TDateTimeField::DisplayFormat)
                                     .Build();
  return info;
}

const TClassInfo &TDateField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDateField>("TDateField").Build();
  return info;
}

const TClassInfo &TTimeField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTimeField>("TTimeField").Build();
  return info;
}

const TClassInfo &TBinaryField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBinaryField>("TBinaryField")
                                     .Integer("Size", &TBinaryField::Size)
                                     .Default(16)
                                     .Build();
  return info;
}

const TClassInfo &TBytesField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBytesField>("TBytesField").Build();
  return info;
}

const TClassInfo &TVarBytesField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TVarBytesField>("TVarBytesField").Build();
  return info;
}

const TClassInfo &TBlobField::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TBlobField>("TBlobField")
          // The kind comes from the class; a stored BlobType is taken and kept aside.
          .Enum(
              "BlobType", FieldTypeInfo(), [](const TBlobField &f) { return f.BlobType(); },
              [](TBlobField &, int) {})
          .Stored(false)
          .Integer("GraphicHeader", &TBlobField::GraphicHeader)
          .Default(0)
          .Boolean("Transliterate", &TBlobField::Transliterate)
          .Build();
  return info;
}

const TClassInfo &TMemoField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMemoField>("TMemoField").Build();
  return info;
}

const TClassInfo &TGraphicField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGraphicField>("TGraphicField").Build();
  return info;
}

const TClassInfo &TObjectField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TObjectField>("TObjectField").Build();
  return info;
}

const TClassInfo &TArrayField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TArrayField>("TArrayField").Build();
  return info;
}

const TClassInfo &TVariantField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TVariantField>("TVariantField").Build();
  return info;
}

const TClassInfo &TInterfaceField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TInterfaceField>("TInterfaceField").Build();
  return info;
}

// ---- Field definitions

const TClassInfo &TFieldDef::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TFieldDef>("TFieldDef")
          .String("Name", &TFieldDef::Name)
          .Set("Attributes", FieldAttributeInfo(), &TFieldDef::Attributes)
          .Enum("DataType", FieldTypeInfo(), &TFieldDef::DataType)
          .Default(static_cast<int>(ftUnknown))
          .Integer("Precision", &TFieldDef::Precision)
          .Default(0)
          .Integer("Size", &TFieldDef::Size)
          .Default(0)
          .Build();
  return info;
}

// ---- Routines

namespace DB {

TFieldFamily FamilyOf(TFieldType t) {
  switch (t) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftLargeint: return famInteger;
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftFMTBcd: return famFloat;
  case ftString:
  case ftFixedChar:
  case ftWideString:
  case ftGuid: return famText;
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: return famDate;
  case ftBoolean: return famBoolean;
  case ftBlob:
  case ftMemo:
  case ftGraphic:
  case ftFmtMemo:
  case ftBytes:
  case ftVarBytes:
  case ftTypedBinary:
  case ftOraBlob:
  case ftOraClob: return famBlob;
  default: return famNone;
  }
}

// The range of an integer kind; the widest for the others.
bool FitsIntegerKind(TFieldType kind, int64_t x) {
  switch (kind) {
  case ftSmallint: return x >= INT16_MIN && x <= INT16_MAX;
  case ftWord: return x >= 0 && x <= UINT16_MAX;
  case ftInteger:
  case ftAutoInc: return x >= INT32_MIN && x <= INT32_MAX;
  default: return true;
  }
}

const TClassInfo &DefaultFieldClass(TFieldType type) {
  switch (type) {
  case ftSmallint: return TSmallintField::StaticClass();
  case ftInteger: return TIntegerField::StaticClass();
  case ftWord: return TWordField::StaticClass();
  case ftAutoInc: return TAutoIncField::StaticClass();
  case ftLargeint: return TLargeintField::StaticClass();
  case ftBoolean: return TBooleanField::StaticClass();
  case ftFloat: return TFloatField::StaticClass();
  case ftCurrency: return TCurrencyField::StaticClass();
  case ftBCD:
  case ftFMTBcd: return TBCDField::StaticClass();
  case ftDate: return TDateField::StaticClass();
  case ftTime: return TTimeField::StaticClass();
  case ftDateTime:
  case ftTimeStamp: return TDateTimeField::StaticClass();
  case ftBytes: return TBytesField::StaticClass();
  case ftVarBytes: return TVarBytesField::StaticClass();
  case ftMemo:
  case ftFmtMemo:
  case ftOraClob: return TMemoField::StaticClass();
  case ftGraphic: return TGraphicField::StaticClass();
  case ftBlob:
  case ftTypedBinary:
  case ftOraBlob: return TBlobField::StaticClass();
  case ftWideString: return TWideStringField::StaticClass();
  case ftArray: return TArrayField::StaticClass();
  case ftVariant: return TVariantField::StaticClass();
  default: return TStringField::StaticClass();
  }
}

std::string FieldTypeName(TFieldType type) {
  const std::string &n = FieldTypeInfo().Name(static_cast<int>(type));
  return n.size() > 2 ? n.substr(2) : "Unknown";
}

} // namespace DB
