// Fields, parameters, datasets and data sources: the texts and values of each
// field kind under the process's format settings, the conversion of parameter
// values to their kinds, and the forward walk of a dataset over its cursor.
#include "platform/data/DB.h"

#include <algorithm>
#include <cmath>

#include "platform/data/SqlParams.h"
#include "platform/system/Format.h"
#include "platform/system/Strings.h"

using DbDriver::TDbColumn;
using DbDriver::TDbCursor;
using DbDriver::TDbValue;

// Turns raw cursor values into typed field values and texts, and parameter values into what a
// driver binds. An open dataset holds one current row and ties its data fields to column numbers;
// a field stores no value but reads that row whenever asked, so its answers change as the dataset
// moves. Conversions go by families of kinds, with the field's kind choosing the result and the
// column's kind choosing how the raw value is read. Fields are attached while the dataset is
// closed, and Open must come before First and Next. Opening and moving end by notifying the data
// sources, which pass the news to their listeners.
const TEnumInfo &FieldTypeInfo() {
  // The order is the numbering: FieldTypeName looks a name up by the enumerator's integer value,
  // so an entry moved or left out would misname the kinds after it.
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

// Like the tables below, a function-local static built on first call, so that the StaticClass
// functions can use it whatever order static objects are initialised in.
const TEnumInfo &FieldKindInfo() {
  static const TEnumInfo info(
      "TFieldKind", {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"});
  return info;
}
const TEnumInfo &AlignmentInfo() {
  static const TEnumInfo info("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  return info;
}
const TEnumInfo &ParamTypeInfo() {
  static const TEnumInfo info("TParamType",
                              {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"});
  return info;
}
const TEnumInfo &FilterOptionInfo() {
  static const TEnumInfo info("TFilterOptions", {"foCaseInsensitive", "foNoPartialCompare"});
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

// Groups the field kinds by how a raw value is carried: integers and booleans in Int, floats and
// dates in Float, texts and blobs in Bytes. The exception is ftBCD, which is in the float family
// but travels in Int as the amount times 10,000.
enum TFamily { famNone, famInteger, famFloat, famText, famDate, famBoolean, famBlob };

// Memo kinds count as blobs here although their bytes are text; code that cares asks IsTextColumn.
// Kinds without a case, such as ftVariant, get famNone and are handled by the default branches of
// the callers.
TFamily FamilyOf(TFieldType t) {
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

// Wider than the text family, because memo and clob columns sit in the blob family but still hold
// readable text.
bool IsTextColumn(TFieldType t) {
  return FamilyOf(t) == famText || t == ftMemo || t == ftFmtMemo || t == ftOraClob;
}

// A raw value as a number, whatever kind of column holds it.
double RawDouble(const TDbValue &v, TFieldType column) {
  // The column's kind decides which member is read, not the field's. A BCD column with Int 12345
  // gives 1.2345; text, blob and other columns are parsed, and a text that is no number throws.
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

// Fractions are rounded to the nearest integer with halves away from zero, not cut off: 2.5 gives
// 3 and -2.5 gives -3. A BCD column takes the same way through a double, so Int 25000 also gives
// 3.
int64_t RawInt(const TDbValue &v, TFieldType column) {
  switch (FamilyOf(column)) {
  case famInteger:
  case famBoolean: return v.Int;
  case famFloat:
  case famDate: return static_cast<int64_t>(std::llround(RawDouble(v, column)));
  default: return StrToInt64(v.Bytes);
  }
}

// The range of an integer kind; the widest for the others.
bool FitsIntegerKind(TFieldType kind, int64_t x) {
  // Kinds without a case, ftLargeint among them, accept the whole 64-bit range.
  switch (kind) {
  case ftSmallint: return x >= INT16_MIN && x <= INT16_MAX;
  case ftWord: return x >= 0 && x <= UINT16_MAX;
  case ftInteger:
  case ftAutoInc: return x >= INT32_MIN && x <= INT32_MAX;
  default: return true;
  }
}

// A value that the field's kind cannot hold is an error, never a wrapped number.
[[noreturn]] void OutOfRange(const TField &f) {
  // A field may have no dataset, or one without a name; the message then starts directly with the
  // field.
  TDataSet *d = f.DataSet();
  throw EDatabaseError((d && !d->Name().empty() ? d->Name() + ": " : "") + "Field '" + f.FieldName +
                       "' holds a value out of the range of " + DB::FieldTypeName(f.DataType()));
}

// The range checked is that of the field, not of the column: 40000 from an integer column passes
// in an ftInteger field but throws in an ftSmallint field, whose limit is 32767.
int64_t FittedInt(const TField &f, const TDbValue &v, TFieldType column) {
  int64_t x = RawInt(v, column);
  if (!FitsIntegerKind(f.DataType(), x))
    OutOfRange(f);
  return x;
}

// Gives an amount as an integer scaled by 10,000. A BCD column is already in that form and passes
// untouched, so none of its digits goes through a double.
int64_t RawScaled(const TField &f, const TDbValue &v, TFieldType column) {
  if (column == ftBCD)
    return v.Int;
  int64_t scaled = 0;
  if (FamilyOf(column) == famInteger) {
    // The multiplication is checked because a large integer does not fit once scaled:
    // 922337203685477 still passes, 922337203685478 throws.
    if (__builtin_mul_overflow(v.Int, int64_t{10000}, &scaled))
      OutOfRange(f);
    return scaled;
  }
  // Digits beyond the fourth decimal are rounded: 12.34567 becomes 123456.7 and then 123457.
  double d = std::nearbyint(RawDouble(v, column) * 10000.0);
  // Written as a negation so that NaN, which fails both comparisons, is refused too. The upper
  // bound is exclusive because 2^63 itself does not fit, while -2^63 does; converting a double
  // outside this range to int64_t would be undefined.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    OutOfRange(f);
  return static_cast<int64_t>(d);
}

// Swaps the point in the driver layer's text for the separator of the format settings, so that
// amounts read like the other numbers shown to users.
std::string ScaledText(int64_t scaled) {
  std::string s = DbDriver::ScaledToText(scaled);
  for (char &c : s)
    if (c == '.')
      c = FormatSettings.DecimalSeparator;
  return s;
}

// Names of fields, columns and parameters are compared only after this folding, and it must be
// applied to both sides of a comparison.
std::string Folded(const std::string &s) { return SqlParams::FoldName(s); }

} // namespace

// ---- TField

const TClassInfo &TField::StaticClass() {
  // Most properties bind straight to a member. DisplayLabel goes through a getter and a setter,
  // and the two older flags at the end are computed from FieldKind and have no member of their
  // own.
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
                // Only true has an effect. A definition with Calculated true followed by Lookup
                // false therefore stays fkCalculated instead of being reset by the second flag.
                if (v)
                  f.FieldKind = fkCalculated;
              })
          .Stored(false)
          .Boolean(
              "Lookup", [](const TField &f) { return f.FieldKind == fkLookup; },
              [](TField &f, bool v) {
                // The same rule as for Calculated; if both flags are true, the one read last
                // decides.
                if (v)
                  f.FieldKind = fkLookup;
              })
          .Stored(false)
          .Event("OnChange", "TFieldNotifyEvent", &TField::OnChange)
          .Event("OnGetText", "TFieldGetTextEvent", &TField::OnGetText)
          .Event("OnSetText", "TFieldSetTextEvent", &TField::OnSetText)
          .Event("OnValidate", "TFieldNotifyEvent", &TField::OnValidate)
          .Build();
  return info;
}

TField::TField(TComponent *owner) : TComponent(owner) {}

TField::~TField() {
  // Leaves the dataset's lists before the memory goes, or the dataset would keep a dangling
  // pointer. A field without a dataset has nothing to undo.
  if (TDataSet *d = DataSet())
    d->RemoveField(this);
}

void TField::SetDataSet(TDataSet *dataSet) {
  // Nothing happens when the dataset stays the same, so the field keeps its place in the dataset's
  // field order.
  if (dataSet == DataSet())
    return;
  // The old dataset lets go first, so that the field is never listed by two datasets at once.
  if (TDataSet *old = DataSet())
    old->RemoveField(this);
  dataSetRef_ = dataSet;
  if (dataSet)
    dataSet->AddField(this);
}

void TField::SetParentComponent(TComponent *parent) {
  // A parent that is not a dataset is ignored and the field keeps the dataset it has.
  if (auto *d = dynamic_cast<TDataSet *>(parent))
    SetDataSet(d);
}

// The parent is the dataset, which need not be the component given to the constructor as owner.
TComponent *TField::GetParentComponent() const { return DataSet(); }

// Column -1 unbinds the field: Raw then finds no value and the field reads as null. The column's
// type is kept because each later conversion depends on it.
void TField::BindColumn(int column, const TDbColumn &info) {
  column_ = column;
  columnType_ = info.Type;
  columnScale_ = info.Scale;
}

// Decides by family, so a narrow field may sit on a wider column, such as ftSmallint on
// ftLargeint; whether a value fits is checked when it is read. The rule is one-sided for numbers:
// a float field takes an integer column, an integer field does not take a float column.
bool TField::AcceptsColumn(TFieldType columnType) const {
  TFamily mine = FamilyOf(DataType());
  TFamily theirs = FamilyOf(columnType);
  if (mine == theirs)
    return true;
  // Text and memo columns both hold text.
  if ((mine == famText || DataType() == ftMemo) && IsTextColumn(columnType))
    return true;
  // A float or amount field shows integers too.
  return mine == famFloat && theirs == famInteger;
}

// Null means no dataset, no bound column or no current row. The pointer leads into the dataset's
// current row, so use it at once and do not keep it across a move.
const TDbValue *TField::Raw() const {
  TDataSet *d = DataSet();
  if (!d || column_ < 0)
    return nullptr;
  return d->RawValue(column_);
}

// A missing row or column and a database null look the same to the caller.
bool TField::IsNull() const {
  const TDbValue *v = Raw();
  return !v || v->Null;
}

std::string TField::AsString() const {
  const TDbValue *v = Raw();
  if (!v || v->Null)
    return "";
  // The field's family selects the form of the text, while the column's type tells the helpers how
  // to read the raw value. The two can differ, for instance for a float field over an integer
  // column.
  TFieldType t = DataType();
  switch (FamilyOf(t)) {
  case famInteger: return IntToStr(FittedInt(*this, *v, columnType_));
  case famFloat:
    // Amounts are written from the scaled integer rather than from a double, so a BCD column shows
    // exactly the digits it holds.
    if (t == ftBCD || t == ftFMTBcd)
      return ScaledText(RawScaled(*this, *v, columnType_));
    return FloatToStr(RawDouble(*v, columnType_));
  case famBoolean: {
    // The field can be of boolean kind without being a TBooleanField; it then gets the default
    // pair, as does one with no DisplayValues.
    const auto *b = dynamic_cast<const TBooleanField *>(this);
    std::string values = b && !b->DisplayValues.empty() ? b->DisplayValues : "True;False";
    // The first semicolon splits the pair: "Yes;No" shows Yes or No. Without a semicolon the whole
    // text stands for true and false shows as empty, so "Yes" gives "Yes" or "".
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
    // Text, blob and unclassified fields arrive here. When the column holds text or bytes they
    // pass through unchanged, with no format setting applied.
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

// The variant's type follows the field's kind and not the column's, so code that reads the field
// sees one type whichever column is behind it. Null is passed on as a null variant.
Variant TField::AsVariant() const {
  const TDbValue *v = Raw();
  if (!v || v->Null)
    return Variant::Null();
  switch (DataType()) {
  // Range-checked before the cast, which would otherwise wrap without notice. ftWord takes the
  // 32-bit case below, since 65535 does not fit a signed 16-bit integer.
  case ftSmallint: return Variant(static_cast<int16_t>(FittedInt(*this, *v, columnType_)));
  case ftInteger:
  case ftWord:
  case ftAutoInc: return Variant(static_cast<int32_t>(FittedInt(*this, *v, columnType_)));
  // Needs no range check, because the raw integer already has the full width of this kind.
  case ftLargeint: return Variant(static_cast<long long>(RawInt(*v, columnType_)));
  case ftFloat:
  // Despite its name, ftCurrency yields a double; only the BCD kinds yield a Currency, built from
  // the scaled integer.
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

// These typed readers go through AsVariant and return zero, or false, for a null. A caller that
// must tell a null from a real zero has to ask IsNull first.
int32_t TField::AsInteger() const { return IsNull() ? 0 : AsVariant().AsInteger(); }
int64_t TField::AsLargeInt() const { return IsNull() ? 0 : AsVariant().AsInt64(); }
double TField::AsFloat() const { return IsNull() ? 0 : AsVariant().AsDouble(); }
Currency TField::AsCurrency() const { return IsNull() ? Currency() : AsVariant().AsCurrency(); }
TDateTime TField::AsDateTime() const { return IsNull() ? 0 : AsVariant().AsDate(); }
bool TField::AsBoolean() const { return !IsNull() && AsVariant().AsBoolean(); }

std::string TField::DisplayText() const {
  // A handler replaces the built-in text completely: it starts from an empty string, GetText is
  // not called, and what it leaves is the result, for null values too. The last argument is true
  // for display and false for editing.
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField *>(this), text, true);
    return text;
  }
  return GetText(true);
}

std::string TField::Text() const {
  // As in DisplayText, but asks for the text to edit. An installed handler therefore serves both
  // purposes and has to look at its last argument to tell them apart.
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
  // Reads as (display or no EditFormat) ? DisplayFormat : EditFormat. Editing falls back to the
  // display format, but display never uses the edit format.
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
  // Kept within 2 to 15 significant digits, 15 being what a double can be relied on to hold: a
  // Precision of 0 works as 2, and 20 as 15.
  int precision = Precision < 2 ? 2 : Precision > 15 ? 15 : Precision;
  // Currency notation is for display only; the editing text stays a plain number that can be
  // parsed again.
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
  // A format or currency notation works from a double. Without either, AsString below keeps the
  // exact scaled digits.
  if (Currency && display)
    return FloatToStrF(AsFloat(), ffCurrency, 18, FormatSettings.CurrencyDecimals);
  return AsString();
}

std::string TDateTimeField::GetText(bool display) const {
  if (IsNull())
    return "";
  // There is no separate edit format for dates, so the editing text, and display without a format,
  // use the standard text of the field's kind.
  if (display && !DisplayFormat.empty())
    return FormatDateTime(DisplayFormat, AsDateTime());
  return AsString();
}

std::string TBinaryField::GetText(bool) const {
  // The content is never shown, only a marker whose case tells whether there is any: "(BYTES)" for
  // a value and "(bytes)" for null.
  std::string name = DataType() == ftVarBytes ? "VARBYTES" : "BYTES";
  return "(" + (IsNull() ? LowerCase(name) : name) + ")";
}

std::string TBlobField::GetText(bool display) const {
  // Only display gets a marker such as "(MEMO)", or "(memo)" when null. The editing text is the
  // real content.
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
  // Size is registered again because its default here is 20, where the base field has 0.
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
  // Registers Alignment again to make right the default for numbers, in place of the base field's
  // left.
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
  // Registers only Currency anew, with true as its default where the float field has false.
  static const TClassInfo info = TClassBuilder<TCurrencyField>("TCurrencyField")
                                     .Boolean("Currency", &TCurrencyField::Currency)
                                     .Default(true)
                                     .Build();
  return info;
}

const TClassInfo &TBCDField::StaticClass() {
  // The limits are held as Currency but published as floating point, so both need conversion
  // functions. The leading :: is required because the member named Currency hides the type inside
  // this class.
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

// ---- Field definitions and parameters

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

const TClassInfo &TParam::StaticClass() {
  // Value is written through SetValue, so setting it as a property can also settle the kind of a
  // parameter whose DataType is still ftUnknown.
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

void TParam::SetValue(const Variant &v) {
  Value = v;
  // A parameter of no kind takes the kind of its first value.
  if (DataType == ftUnknown) {
    // Null, empty and other types without a case leave the kind unknown, so the next value still
    // gets to decide. Once a kind is set, later values do not change it and are converted in
    // ToDriver. A varCurrency gives ftCurrency, which is bound as a double and not as a scaled
    // amount.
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

// Unlike SetValue, this and the setters below always replace the kind, whatever it was. Date and
// date-time store the same sort of variant and differ only in DataType.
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

// Converts the stored value to the declared kind and puts it into the member the driver layer
// reads for that kind. A value that does not convert ends as an EDatabaseError naming the
// parameter.
DbDriver::TDbParam TParam::ToDriver() const {
  DbDriver::TDbParam p;
  p.Type = DataType;
  p.Name = Name;
  // Only the type and name are set for an empty or null value. The type changes further down are
  // skipped as well, so a null ftFMTBcd or ftTimeStamp keeps its declared type.
  if (Value.IsEmptyOrNull())
    return p;
  p.Value.Null = false;
  // Texts are parsed with the Try routines, so a failure can be reported with the parameter's
  // name; other values use the variant's own conversions.
  const bool text = Value.IsString();
  const std::string s = text ? Value.AsString() : "";
  // Always throws, and the code after each check relies on that: execution goes on only with a
  // converted value.
  auto fail = [&](const std::string &kind) -> void {
    throw EDatabaseError("Could not convert '" + Variants::VarToStr(Value) + "' for parameter " +
                         Name + " to " + kind);
  };
  try {
    switch (FamilyOf(DataType)) {
    case famInteger:
      if (text) {
        if (!TryStrToInt64(s, p.Value.Int))
          fail(DB::FieldTypeName(DataType));
      } else {
        p.Value.Int = Value.AsInt64();
      }
      // Drivers differ in what they do with a wider value: refuse it here, alike for all.
      if (!FitsIntegerKind(DataType, p.Value.Int))
        fail(DB::FieldTypeName(DataType));
      break;
    case famFloat:
      if (DataType == ftBCD || DataType == ftFMTBcd) {
        double d = 0;
        if (text ? !TryStrToFloat(s, d) : false)
          fail(DB::FieldTypeName(DataType));
        // Both BCD kinds go to the driver as ftBCD with a scaled integer: the value 12.5 is sent
        // as 125000.
        p.Type = ftBCD;
        p.Value.Int = text ? Currency::FromDouble(d).Scaled : Value.AsCurrency().Scaled;
      } else {
        if (text ? !TryStrToFloat(s, p.Value.Float) : false)
          fail(DB::FieldTypeName(DataType));
        if (!text)
          p.Value.Float = Value.AsDouble();
      }
      break;
    case famDate:
      if (text) {
        // The declared kind picks the parser, so a text for an ftDate parameter has to be a date
        // by itself, while the kinds other than date and time take the date-time parser.
        bool ok = DataType == ftDate   ? TryStrToDate(s, p.Value.Float)
                  : DataType == ftTime ? TryStrToTime(s, p.Value.Float)
                                       : TryStrToDateTime(s, p.Value.Float);
        if (!ok)
          fail(DB::FieldTypeName(DataType));
      } else {
        p.Value.Float = Value.AsDate();
      }
      // Timestamps are bound under the same type as ftDateTime, which carries its value in Float
      // in the same way.
      if (DataType == ftTimeStamp)
        p.Type = ftDateTime;
      break;
    case famBoolean:
      if (text) {
        // Only True and False in any letter case, 1 and 0 are understood; another text, such as
        // "yes", is an error and not taken as false.
        if (SameText(s, "True") || s == "1")
          p.Value.Int = 1;
        else if (SameText(s, "False") || s == "0")
          p.Value.Int = 0;
        else
          fail("Boolean");
      } else {
        p.Value.Int = Value.AsBoolean() ? 1 : 0;
      }
      break;
    case famText:
      // All text kinds, ftGuid and ftWideString included, are bound as plain strings. Blob kinds
      // below keep their own type but are also sent as the variant's text.
      p.Type = ftString;
      p.Value.Bytes = Variants::VarToStr(Value);
      break;
    case famBlob: p.Value.Bytes = Variants::VarToStr(Value); break;
    default:
      // No kind: a text binds as text of unspecified type; other values by their own kind.
      switch (Value.Type()) {
      case varSmallint:
      case varShortInt:
      case varInteger:
      case varInt64:
        // Without a declared kind there is no range to enforce, so integers of each listed width
        // are sent as 64-bit.
        p.Type = ftLargeint;
        p.Value.Int = Value.AsInt64();
        break;
      case varBoolean:
        p.Type = ftBoolean;
        p.Value.Int = Value.AsBoolean() ? 1 : 0;
        break;
      case varSingle:
      case varDouble:
      case varCurrency:
        p.Type = ftFloat;
        p.Value.Float = Value.AsDouble();
        break;
      case varDate: {
        double d = Value.AsDate();
        // A value without a time part is bound as a pure date: 45000.0 becomes ftDate and 45000.5
        // ftDateTime. A moment at exactly midnight therefore counts as a date.
        p.Type = d == std::floor(d) ? ftDate : ftDateTime;
        p.Value.Float = d;
        break;
      }
      default: p.Type = ftUnknown; p.Value.Bytes = Variants::VarToStr(Value);
      }
    }
  } catch (const EVariantError &) {
    // Gives failures of the variant's own conversions the same form as failed parsing, so callers
    // see one kind of error with the parameter's name in it.
    fail(DB::FieldTypeName(DataType));
  }
  return p;
}

const TClassInfo &TParams::StaticClass() {
  static const TClassInfo info = TClassBuilder<TParams>("TParams").Build();
  return info;
}

// The collection creates the item and keeps it; the returned pointer is for filling it in. Names
// are not checked for duplicates, and a lookup by name finds the first.
TParam *TParams::AddParam(const std::string &name) {
  auto *p = static_cast<TParam *>(Add());
  p->Name = name;
  return p;
}

TParam *TParams::FindParam(const std::string &name) const {
  // The searched name is folded once and each item's name as the search reaches it. No match gives
  // null, whereas ParamByName throws.
  std::string key = Folded(name);
  for (int i = 0; i < Count(); ++i)
    if (Folded(Items(i)->Name) == key)
      return Items(i);
  return nullptr;
}

TParam *TParams::ParamByName(const std::string &name) const {
  if (TParam *p = FindParam(name))
    return p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

// ---- TDataSet

const TClassInfo &TDataSet::StaticClass() {
  // Active is written through SetActive, so a true read from a definition waits until loading is
  // done. FieldDefs has only a getter, because the collection is part of the dataset and is filled
  // in place.
  static const TClassInfo info =
      TClassBuilder<TDataSet>("TDataSet")
          .Boolean("Active", &TDataSet::Active, &TDataSet::SetActive)
          .Default(false)
          .Boolean("AutoCalcFields", &TDataSet::AutoCalcFields)
          .Default(true)
          .Object<TCollection>("FieldDefs", [](const TDataSet &d) { return &d.FieldDefs; })
          .String("Filter", &TDataSet::Filter)
          .Boolean("Filtered", &TDataSet::Filtered)
          .Default(false)
          .Set("FilterOptions", FilterOptionInfo(), &TDataSet::FilterOptions)
          .Boolean("ObjectView", &TDataSet::ObjectView)
          .Default(false)
          .Event("BeforeOpen", "TDataSetNotifyEvent", &TDataSet::BeforeOpen)
          .Event("AfterOpen", "TDataSetNotifyEvent", &TDataSet::AfterOpen)
          .Event("BeforeClose", "TDataSetNotifyEvent", &TDataSet::BeforeClose)
          .Event("AfterClose", "TDataSetNotifyEvent", &TDataSet::AfterClose)
          .Event("BeforeInsert", "TDataSetNotifyEvent", &TDataSet::BeforeInsert)
          .Event("AfterInsert", "TDataSetNotifyEvent", &TDataSet::AfterInsert)
          .Event("BeforeEdit", "TDataSetNotifyEvent", &TDataSet::BeforeEdit)
          .Event("AfterEdit", "TDataSetNotifyEvent", &TDataSet::AfterEdit)
          .Event("BeforePost", "TDataSetNotifyEvent", &TDataSet::BeforePost)
          .Event("AfterPost", "TDataSetNotifyEvent", &TDataSet::AfterPost)
          .Event("BeforeCancel", "TDataSetNotifyEvent", &TDataSet::BeforeCancel)
          .Event("AfterCancel", "TDataSetNotifyEvent", &TDataSet::AfterCancel)
          .Event("BeforeDelete", "TDataSetNotifyEvent", &TDataSet::BeforeDelete)
          .Event("AfterDelete", "TDataSetNotifyEvent", &TDataSet::AfterDelete)
          .Event("BeforeScroll", "TDataSetNotifyEvent", &TDataSet::BeforeScroll)
          .Event("AfterScroll", "TDataSetNotifyEvent", &TDataSet::AfterScroll)
          .Event("BeforeRefresh", "TDataSetNotifyEvent", &TDataSet::BeforeRefresh)
          .Event("AfterRefresh", "TDataSetNotifyEvent", &TDataSet::AfterRefresh)
          .Event("OnCalcFields", "TDataSetNotifyEvent", &TDataSet::OnCalcFields)
          .Event("OnDeleteError", "TDataSetErrorEvent", &TDataSet::OnDeleteError)
          .Event("OnEditError", "TDataSetErrorEvent", &TDataSet::OnEditError)
          .Event("OnFilterRecord", "TFilterRecordEvent", &TDataSet::OnFilterRecord)
          .Event("OnNewRecord", "TDataSetNotifyEvent", &TDataSet::OnNewRecord)
          .Event("OnPostError", "TDataSetErrorEvent", &TDataSet::OnPostError)
          .Build();
  return info;
}

TDataSet::TDataSet(TComponent *owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // The cursor and state are cleared first, so that whatever runs while the fields and sources are
  // detached meets a closed dataset without a current row.
  cursor_.reset();
  hasRow_ = false;
  state_ = dsInactive;
  DestroyDynamicFields();
  // Loops over a copy, because SetDataSet(nullptr) calls back into RemoveField, which erases from
  // persistent_. The sources below need the same care.
  for (TField *f : std::vector<TField *>(persistent_))
    f->SetDataSet(nullptr);
  for (TDataSource *s : std::vector<TDataSource *>(sources_))
    s->SetDataSet(nullptr);
  // Done here while this object is still a TDataSet; in the base destructor its field lists and
  // its Notification override would already be gone.
  DestroyComponents();
}

void TDataSet::SetActive(bool value) {
  // During loading the properties and fields may not be complete, so the wish is only noted and
  // Loaded carries it out.
  if (Loading()) {
    streamedActive_ = value;
    return;
  }
  if (value)
    Open();
  else
    Close();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    // Cleared before opening, so that a failed opening is not tried again by a later call of
    // Loaded.
    streamedActive_ = false;
    Open();
  }
}

// Builds the parts in the order they need each other: filter, cursor, fields, first row. A failure
// in this sequence puts the dataset back to closed and passes the error on.
void TDataSet::Open() {
  if (Active())
    return;
  if (Loading()) {
    streamedActive_ = true;
    return;
  }
  // Called before the try block: if the handler throws, nothing has been set up yet and nothing
  // needs undoing.
  if (BeforeOpen)
    BeforeOpen(this);
  try {
    // A filter that cannot be parsed fails the opening before anything runs.
    filter_.reset();
    // The filter text is parsed only here, so a new Filter text takes effect at the next opening.
    // Filtered itself is looked at again for each row in Accept.
    if (Filtered && !Filter.empty())
      filter_ = std::make_unique<DbFilter::TFilter>(Filter);
    cursor_ = OpenCursor();
    // Must precede the first fetch, because the filter reads its values through the fields.
    CreateFields(cursor_->Columns());
    // Looks up each field of the filter now, so that a wrong name fails the opening even when the
    // query returns no rows.
    if (filter_)
      for (const std::string &name : filter_->FieldNames())
        FieldByName(name);
    // Set before the first fetch, since fetching may call the OnFilterRecord handler, which should
    // find the dataset in browse state.
    state_ = dsBrowse;
    recNo_ = 0;
    fetched_ = 0;
    hasRow_ = FetchNext();
    if (hasRow_)
      recNo_ = fetched_ = 1;
    // An empty result sets both ends at once, so a loop that runs until the end never starts.
    eof_ = bof_ = !hasRow_;
    // Tells First that the first row is still current and the query need not run again.
    atStart_ = true;
  } catch (...) {
    cursor_.reset();
    filter_.reset();
    hasRow_ = false;
    state_ = dsInactive;
    DestroyDynamicFields();
    // DestroyDynamicFields has emptied fields_, so the definition's fields are put back; they must
    // remain reachable by name while the dataset is closed.
    fields_ = persistent_;
    CloseCursor();
    throw;
  }
  // Outside the try block, so an error from this handler reaches the caller with the dataset left
  // open.
  if (AfterOpen)
    AfterOpen(this);
  DataChanged();
}

void TDataSet::Close() {
  if (!Active())
    return;
  // A dataset that is being freed closes without calling handlers that may be gone.
  const bool quiet = ComponentState.Contains(csDestroying);
  if (BeforeClose && !quiet)
    BeforeClose(this);
  cursor_.reset();
  filter_.reset();
  hasRow_ = false;
  eof_ = bof_ = true;
  state_ = dsInactive;
  // Called once the cursor is released and the state is inactive, in the same order as on the
  // failure path of Open.
  CloseCursor();
  DestroyDynamicFields();
  fields_ = persistent_;
  // The definition's fields outlive the cursor. Unbinding them makes them read as null and not
  // through the column numbers of the last query.
  for (TField *f : persistent_)
    f->BindColumn(-1, TDbColumn());
  if (AfterClose && !quiet)
    AfterClose(this);
}

void TDataSet::First() {
  if (!Active())
    throw EDatabaseError("Cannot perform this operation on a closed dataset");
  if (BeforeScroll)
    BeforeScroll(this);
  if (!atStart_) {
    // The rows stream forward only: start the query again. When that fails
    // the dataset has no cursor left, so it closes before the error goes on.
    try {
      // Fields are bound by column number and are not bound again here, so a rerun with another
      // number of columns cannot be accepted.
      size_t columns = cursor_->Columns().size();
      // The old cursor is released before the query starts again, so two are never open at once.
      cursor_.reset();
      cursor_ = OpenCursor();
      if (cursor_->Columns().size() != columns)
        throw EDatabaseError(Name() + ": the columns changed when the query ran again");
      fetched_ = 0;
      hasRow_ = FetchNext();
      // Counting begins anew: after walking 50 rows, First takes the record number and the count
      // of fetched rows back to 1, or to 0 if the result is now empty.
      recNo_ = fetched_ = hasRow_ ? 1 : 0;
      atStart_ = true;
    } catch (...) {
      Close();
      throw;
    }
  }
  eof_ = !hasRow_;
  bof_ = true;
  if (AfterScroll)
    AfterScroll(this);
  DataChanged();
}

void TDataSet::Next() {
  if (!Active())
    throw EDatabaseError("Cannot perform this operation on a closed dataset");
  // At the end a further call does nothing at all, and no scroll events are fired.
  if (eof_)
    return;
  if (BeforeScroll)
    BeforeScroll(this);
  // Cleared before fetching, because the cursor has moved on even if the fetch fails, and First
  // then has to run the query again.
  atStart_ = false;
  bof_ = false;
  if (FetchNext()) {
    // With three rows, the calls after opening give record 2, then 3; the third call finds no row,
    // sets the end and leaves the number at 3. A loop until the end thus sees each row once.
    ++recNo_;
    if (recNo_ > fetched_)
      fetched_ = recNo_;
  } else {
    // The last record stays current, as formulas read it after the loop.
    eof_ = true;
  }
  if (AfterScroll)
    AfterScroll(this);
  DataChanged();
}

int TDataSet::RecordCount() const {
  if (!Active())
    return 0;
  // Counts the rows fetched so far, not the size of the result: 1 right after opening a query of
  // 100 rows, and 100 only once they have been walked. Rows rejected by the filter are not
  // counted.
  return fetched_;
}

bool TDataSet::FetchNext() {
  // Candidates are read into next_ and become current once accepted, so
  // that a rejected or missing row never replaces the current one.
  for (;;) {
    // At the end of the cursor the current row and hasRow_ are left as they were, which is what
    // lets Next keep the last record readable.
    if (!cursor_->Fetch(next_))
      return false;
    // The candidate has to be in row_ while it is judged, because fields, and so the filter and
    // its handler, read only from there.
    std::swap(row_, next_);
    bool hadRow = hasRow_;
    hasRow_ = true;
    bool accepted = false;
    try {
      accepted = Accept();
    } catch (...) {
      // Puts the previous row back before the error goes on, so a filter that throws leaves the
      // current record unchanged.
      std::swap(row_, next_);
      hasRow_ = hadRow;
      throw;
    }
    if (accepted)
      return true;
    // Takes the rejected candidate out again; the next fetch reuses its buffer, and the row from
    // before the call is current once more.
    std::swap(row_, next_);
    hasRow_ = hadRow;
  }
}

bool TDataSet::Accept() {
  // Switches off both the filter expression and the OnFilterRecord handler. When on, a row must
  // pass both, with the expression tried first and the handler asked only about rows it lets
  // through.
  if (!Filtered)
    return true;
  if (filter_) {
    // Supplies a value by its position in the filter's own list of names. Amounts are compared as
    // doubles; kinds that are not numbers, dates or booleans are compared by their text.
    auto field = [&](int k) {
      DbFilter::TFilterValue v;
      TField *f = FieldByName(filter_->FieldNames()[static_cast<size_t>(k)]);
      // A null returns the value in its initial state, with no kind set, rather than as a zero or
      // an empty text.
      if (f->IsNull())
        return v;
      switch (FamilyOf(f->DataType())) {
      case famInteger:
      case famFloat:
        v.Kind = DbFilter::TFilterValue::fvNumber;
        v.Number = f->AsFloat();
        break;
      case famDate:
        v.Kind = DbFilter::TFilterValue::fvDate;
        v.Number = f->AsDateTime();
        break;
      case famBoolean:
        v.Kind = DbFilter::TFilterValue::fvBoolean;
        v.Number = f->AsBoolean() ? 1 : 0;
        break;
      default: v.Kind = DbFilter::TFilterValue::fvText; v.Text = f->AsString();
      }
      return v;
    };
    auto date = [](const std::string &s) {
      TDateTime d = 0;
      // A plain date is tried first, then a date with time. A constant that is neither throws,
      // which ends the fetch instead of rejecting the row.
      if (!TryStrToDate(s, d) && !TryStrToDateTime(s, d))
        throw EDatabaseError("'" + s + "' is not a valid date");
      return d;
    };
    DbFilter::TFilterOptions options;
    options.CaseInsensitive = FilterOptions.Contains(foCaseInsensitive);
    options.NoPartialCompare = FilterOptions.Contains(foNoPartialCompare);
    if (!filter_->Matches(field, date, options))
      return false;
  }
  if (OnFilterRecord) {
    // Starts as true, so a handler that does not touch it lets the row through.
    bool accept = true;
    OnFilterRecord(this, accept);
    return accept;
  }
  return true;
}

const TDbValue *TDataSet::RawValue(int column) const {
  // Guards against a missing row and against column numbers outside it, -1 for an unbound field
  // included. The pointer is good only until the next fetch.
  if (!hasRow_ || column < 0 || static_cast<size_t>(column) >= row_.size())
    return nullptr;
  return &row_[static_cast<size_t>(column)];
}

TField *TDataSet::FindField(const std::string &name) const {
  std::string key = Folded(name);
  // Goes through the fields in order and returns the first match, so a second column of the same
  // name can be reached only by position.
  for (TField *f : fields_)
    if (Folded(f->FieldName) == key)
      return f;
  return nullptr;
}

TField *TDataSet::FieldByName(const std::string &name) const {
  if (TField *f = FindField(name))
    return f;
  throw EDatabaseError((Name().empty() ? "" : Name() + ": ") + "Field '" + name + "' not found");
}

// Fills fields_ in one of two ways: with persistent fields, those are bound to columns and further
// columns stay unused; without them, one field is made per column.
void TDataSet::CreateFields(const std::vector<TDbColumn> &columns) {
  DestroyDynamicFields();
  if (!persistent_.empty()) {
    // Only the definition's fields exist; each finds its column by name.
    for (TField *f : persistent_) {
      int found = -1;
      for (size_t i = 0; i < columns.size(); ++i)
        if (Folded(columns[i].Name) == Folded(f->FieldName)) {
          found = static_cast<int>(i);
          break;
        }
      // Calculated, lookup and other non-data fields get no column even when one has the same
      // name, so they read as null here.
      if (f->FieldKind != fkData) {
        f->BindColumn(-1, TDbColumn());
        continue;
      }
      if (found < 0)
        throw EDatabaseError(Name() + ": Field '" + f->FieldName + "' not found");
      const TDbColumn &c = columns[static_cast<size_t>(found)];
      if (!f->AcceptsColumn(c.Type))
        throw EDatabaseError("Type mismatch for field '" + f->FieldName +
                             "', expecting: " + DB::FieldTypeName(f->DataType()) +
                             " actual: " + DB::FieldTypeName(c.Type));
      f->BindColumn(found, c);
    }
    // The order is that of the definition, not that of the query's columns.
    fields_ = persistent_;
    return;
  }
  fields_.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    const TDbColumn &c = columns[i];
    // The dataset frees its dynamic fields itself, when it closes or goes.
    auto *f = static_cast<TField *>(DB::DefaultFieldClass(c.Type).CreateComponent(nullptr));
    f->FieldName = c.Name;
    // Set directly because SetDataSet would call AddField, which would list the field among the
    // persistent ones. The field's destructor uses this reference to find the dataset.
    f->dataSetRef_ = this; // a field of the open dataset, not of the definition
    // Only text fields take the column's size, and a size of zero keeps the default of the field's
    // class.
    if (c.Size > 0 && (FamilyOf(c.Type) == famText))
      f->Size = c.Size;
    if (auto *s = dynamic_cast<TStringField *>(f))
      s->FixedChar = c.FixedChar;
    if (auto *b = dynamic_cast<TBCDField *>(f)) {
      // For amounts Size means the number of decimals and Precision the number of digits: a column
      // with size 10 and scale 2 gives Size 2 and Precision 10.
      b->Size = c.Scale;
      b->Precision = c.Size;
    }
    f->BindColumn(static_cast<int>(i), c);
    // Listed twice on purpose: dynamic_ records what the dataset has to free, fields_ is what
    // lookups go through.
    dynamic_.push_back(f);
    fields_.push_back(f);
  }
}

void TDataSet::DestroyDynamicFields() {
  std::vector<TField *> gone;
  // The list is moved aside first, because each freed field calls RemoveField from its destructor
  // and that erases from dynamic_. fields_ is left empty, so callers that stay in use must fill it
  // again.
  gone.swap(dynamic_);
  fields_.clear();
  for (TField *f : gone)
    f->Free();
}

void TDataSet::AddField(TField *field) {
  if (std::find(persistent_.begin(), persistent_.end(), field) != persistent_.end())
    return;
  if (std::find(dynamic_.begin(), dynamic_.end(), field) != dynamic_.end())
    return;
  // Columns are bound only during opening, so a field added later would have none.
  if (Active())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  persistent_.push_back(field);
  // While the dataset is closed, fields_ mirrors the persistent fields, so lookups by name work
  // before opening.
  fields_ = persistent_;
}

void TDataSet::RemoveField(TField *field) {
  // Erases from all three lists, as the caller does not say which kind of field it is; a list
  // without the field is left unchanged.
  auto drop = [field](std::vector<TField *> &v) {
    v.erase(std::remove(v.begin(), v.end(), field), v.end());
  };
  drop(persistent_);
  drop(dynamic_);
  drop(fields_);
}

void TDataSet::AddDataSource(TDataSource *source) {
  // Adding a source twice has no effect, so it is notified once per change. The dataset does not
  // own its sources.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only fields matter here: a removed one must leave the lists even if it was not detached
  // through SetDataSet.
  if (operation == opRemove)
    if (auto *f = dynamic_cast<TField *>(component))
      RemoveField(f);
}

void TDataSet::DataChanged() {
  // Walks a copy, since a notified source may lead to sources being attached or detached, which
  // would invalidate iterators into the list.
  for (TDataSource *s : std::vector<TDataSource *>(sources_))
    s->NotifyDataChange();
}

// ---- TDataSource

const TClassInfo &TDataSource::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDataSource>("TDataSource")
          .Boolean("AutoEdit", &TDataSource::AutoEdit)
          .Default(true)
          .ComponentBy<TDataSet>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
          .Boolean("Enabled", &TDataSource::Enabled)
          .Default(true)
          .Event("OnDataChange", "TDataChangeEvent", &TDataSource::OnDataChange)
          .Event("OnStateChange", "TNotifyEvent", &TDataSource::OnStateChange)
          .Event("OnUpdateData", "TNotifyEvent", &TDataSource::OnUpdateData)
          .Build();
  return info;
}

TDataSource::TDataSource(TComponent *owner) : TComponent(owner) {}

// Leaves the dataset's list, which would otherwise keep a pointer to a freed source.
TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet *dataSet) {
  if (dataSet == dataSet_.Get())
    return;
  // The old dataset is left before the new one is joined, so changes arrive from one dataset only.
  // The dataset's destructor calls this with null.
  if (TDataSet *old = dataSet_.Get())
    old->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet)
    dataSet->AddDataSource(this);
}

void TDataSource::AddListener(TDataSet *detail, std::function<void()> changed) {
  // One listener per detail dataset: registering again replaces the earlier callback instead of
  // calling both.
  RemoveListener(detail);
  listeners_.push_back({detail, std::move(changed)});
}

void TDataSource::RemoveListener(TDataSet *detail) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [detail](const TListener &l) { return l.Detail == detail; }),
                   listeners_.end());
}

void TDataSource::NotifyDataChange() {
  // A disabled source silences its listeners as well as its event, and the missed change is not
  // delivered later.
  if (!Enabled)
    return;
  // A callback may add or remove listeners, so the round runs over a copy. The listeners come
  // before OnDataChange, so the handler runs after the details have reacted.
  std::vector<TListener> copy = listeners_;
  for (const TListener &l : copy)
    l.Changed();
  if (OnDataChange)
    OnDataChange(this, nullptr);
}

// ---- Routines

namespace DB {

const TClassInfo &DefaultFieldClass(TFieldType type) {
  // CreateFields uses this for queries without persistent fields. Related kinds share a class, and
  // the default gives a string field to text kinds such as ftFixedChar and ftGuid and to kinds
  // without a class of their own.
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
  // Cuts off the two-letter prefix for use in messages: ftSmallint reads as "Smallint". A name too
  // short to have anything after the prefix gives "Unknown".
  const std::string &n = FieldTypeInfo().Name(static_cast<int>(type));
  return n.size() > 2 ? n.substr(2) : "Unknown";
}

} // namespace DB
