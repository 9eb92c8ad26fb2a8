// Aggregate results: a data text whose value is accumulated over the detail
// records of a report or group (sum, count, average, extremes, first and last),
// with the aggregate functions its formula may call, one total per call site.
#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Strings.h"

namespace {

bool IsEmptyOrNull(const Variant &v) { return v.IsEmptyOrNull(); }

// The first argument of a call; unassigned for a call without one.
Variant FirstArgument(const Variant &params) {
  // A call with a single argument may hand it over bare instead of in an array, so a non-array is
  // taken as the argument itself.
  if (!params.IsArray())
    return params;
  // An array without elements has its high bound below its low bound; indexing it would read past
  // its end.
  if (params.ArrayHighBound() < params.ArrayLowBound())
    return Variant();
  return params[params.ArrayLowBound()];
}

// The total as a real, the argument added by the variant arithmetic, so that a
// text that is no number raises the conversion error.
double AddAsReal(double total, const Variant &argument) {
  return (Variant(total) + argument).AsDouble();
}

} // namespace

TRLCustomDBResult::TRLCustomDBResult(TComponent *owner) : TRLCustomDBText(owner) { Initialize(); }

// Only the choice of figure changes. The accumulated figures stay as they are, because
// ComputeDetail keeps all of them up to date whichever one is chosen.
void TRLCustomDBResult::SetInfo(TRLResultInfo value) {
  if (value == info_)
    return;
  info_ = value;
  MakeCaption();
}

// Picks one of the running figures and computes nothing from the records. Before the first
// accepted record the average is 0.0 rather than a division by zero, while first, last, min and
// max show what Initialize read from the current record.
Variant TRLCustomDBResult::Value() const {
  switch (info_) {
  case riAverage: return Variant(ValueCount == 0 ? 0.0 : SumValue / ValueCount);
  case riCount: return Variant(ValueCount);
  case riFirst: return FirstValue;
  case riLast: return LastValue;
  case riMax: return MaxValue;
  case riMin: return MinValue;
  case riSum: return Variant(SumValue);
  case riFirstText: return Variant(FirstText);
  case riLastText: return Variant(LastText);
  case riSimple: return SimpleValue;
  }
  return Variant();
}

// A formula takes precedence over the field. Without a formula, a missing, inactive or exhausted
// data set leaves the null value and empty text set at the start.
void TRLCustomDBResult::GetCurrentValue(Variant &value, std::string &text) {
  value = Variant::Null();
  text.clear();
  if (!DataFormula().empty()) {
    value = RequestParentReport().Parse(this, DataFormula());
    // The replacement comes before the text is made, so that value and text agree. A null field is
    // not replaced here; ComputeDetail does that.
    if (IsEmptyOrNull(value) && ComputeNulls)
      value = RLReport::EmptyFieldValue(Field());
    text = Variants::VarToStr(value);
    return;
  }
  TDataSet *set = DataSet();
  if (!set || !set->Active() || set->Eof())
    return;
  if (TField *f = Field()) {
    value = f->AsVariant();
    text = RLUtils::FieldDisplayText(*f);
  }
}

// Clears the accumulation, then reads the current record so that Value has something to show
// before any detail is computed. ValueCount stays 0, which makes the first accepted record in
// ComputeDetail overwrite that preview.
void TRLCustomDBResult::Initialize() {
  NullValue = RLReport::EmptyFieldValue(Field());
  ValueCount = 0;
  SumValue = 0;
  MaxValue = MinValue = LastValue = FirstValue = SimpleValue = NullValue;
  FirstText.clear();
  LastText.clear();
  // Cleared before GetCurrentValue, since evaluating the formula may register its call sites
  // again.
  builtIns_.clear();
  GetCurrentValue(FirstValue, FirstText);
  MinValue = MaxValue = LastValue = SimpleValue = FirstValue;
  LastText = FirstText;
  // The record current at a reset may be one the data loop then skips: its
  // value must not stay in the extremes.
  for (TRLDBResultBuiltIn &b : builtIns_) {
    // This also keeps a record from counting twice: ComputeDetail evaluates the formula again
    // right after a reset, so a sum over a value of 5 would otherwise start at 10. FirstSeen needs
    // no clearing, because a CallCount of 0 makes the next call overwrite it.
    b.CallCount = 0;
    b.Total = 0;
    b.Largest = Variant::Null();
    b.Smallest = Variant::Null();
  }
}

void TRLCustomDBResult::ComputeDetail(TRLCustomControl * /*caller*/) {
  // A reset asked for by PerformPrint happens here, before the new record is read, so the record
  // that triggers it already belongs to the new accumulation.
  if (ResetPending) {
    Initialize();
    ResetPending = false;
  }
  Variant value;
  std::string text;
  GetCurrentValue(value, text);
  bool computeIt = true;
  // The handler can reject the record through computeIt. The formula has been evaluated by then,
  // so totals kept per call site have already moved on.
  if (OnCompute) {
    OnCompute(this, value, text, computeIt);
    if (!computeIt)
      return;
  }
  // With ComputeNulls off, a null record leaves no trace, not even in ValueCount. With it on, the
  // record counts with the field's empty value.
  if (IsEmptyOrNull(value)) {
    if (!ComputeNulls)
      return;
    value = RLReport::EmptyFieldValue(Field());
  }
  SimpleValue = value;
  // A count of 1 marks the first accepted record, the one that replaces the preview left by
  // Initialize.
  if (++ValueCount == 1) {
    FirstValue = value;
    FirstText = text;
  }
  LastValue = value;
  LastText = text;
  // A value that is not numeric is still counted and compared, but adds nothing to the sum.
  if (value.IsNumeric())
    SumValue = AddAsReal(SumValue, value);
  // The count test drops the preview: if Initialize read 50 from a record that was then skipped
  // and the first accepted value is 10, the maximum becomes 10, not 50.
  if (ValueCount == 1 || value > MaxValue)
    MaxValue = value;
  if (ValueCount == 1 || value < MinValue)
    MinValue = value;
}

// The reset is only noted here and carried out by the next ComputeDetail, so the printed figure
// can still be read after printing.
void TRLCustomDBResult::PerformPrint() {
  TRLCustomDBText::PerformPrint();
  if (ResetAfterPrint)
    ResetPending = true;
}

// While the report is being prepared this is the real figure; otherwise it is a descriptive
// caption such as "(Sum Price)".
std::string TRLCustomDBResult::GetDataText() {
  if (IsPreparing()) {
    Variant v = Value();
    if (IsEmptyOrNull(v))
      return std::string();
    // Counts and the first and last texts go out as they are; the other figures pass through
    // FormatValue.
    if (info_ == riCount || info_ == riFirstText || info_ == riLastText)
      return Variants::VarToStr(v);
    return FormatValue(v);
  }
  std::string t;
  // The label comes from the friendly name, then the field, then the formula in its own
  // parentheses: a sum over A+B reads "(Sum (A+B))".
  if (!FriendlyName().empty())
    t = FriendlyName();
  else if (!DataField().empty())
    t = GetFieldLabel();
  else if (!DataFormula().empty())
    t = "(" + DataFormula() + ")";
  switch (info_) {
  case riAverage: return "(Average " + t + ")";
  case riCount: return "(Count)";
  case riFirst: return "(First " + t + ")";
  case riLast: return "(Last " + t + ")";
  case riMax: return "(Max " + t + ")";
  case riMin: return "(Min " + t + ")";
  case riSum: return "(Sum " + t + ")";
  case riFirstText: return "(FirstText " + t + ")";
  case riLastText: return "(LastText " + t + ")";
  case riSimple: return "(Simple " + t + ")";
  }
  return std::string();
}

// The attribute name is ignored; whatever is asked for, the answer is the accumulated figure.
Variant TRLCustomDBResult::GetAttribute(const std::string &) { return Value(); }

// Finds the totals of one call site, or adds a zeroed entry for a new key. The reference points
// into builtIns_ and must not be kept past Initialize, which empties the list.
TRLDBResultBuiltIn &TRLCustomDBResult::BuiltIn(int key) {
  for (TRLDBResultBuiltIn &b : builtIns_)
    if (b.NodeKey == key)
      return b;
  builtIns_.push_back(TRLDBResultBuiltIn{});
  builtIns_.back().NodeKey = key;
  return builtIns_.back();
}

// The key tells call sites apart, so two sums in one formula keep separate totals. Each call takes
// in one argument and returns the figure so far.
Variant TRLCustomDBResult::ComputeBuiltIn(int key, const std::string &name, const Variant &params) {
  enum { fnCount, fnSum, fnMin, fnMax, fnAvg, fnFirst, fnLast, fnNone } fn = fnNone;
  // The order must match the enum above, because the index found is cast straight to it.
  static const char *const names[] = {"count", "sum", "min", "max", "avg", "first", "last"};
  for (int i = 0; i < fnNone; ++i)
    if (SameText(name, names[i]))
      fn = static_cast<decltype(fn)>(i);
  // An unknown name leaves before BuiltIn is called, so it creates no entry.
  if (fn == fnNone)
    return Variant();
  TRLDBResultBuiltIn &b = BuiltIn(key);
  Variant argument = FirstArgument(params);
  // A null argument (a null field when nulls are not computed) has no value to
  // add or compare: the totals and extremes keep what they hold.
  bool skip = argument.IsNull();
  switch (fn) {
  // Count ignores its argument, so calls with a null count too.
  case fnCount: return Variant(++b.CallCount);
  case fnSum:
    if (!skip)
      b.Total = AddAsReal(b.Total, argument);
    return Variant(b.Total);
  // Smallest is null until a value arrives, so the first one is taken without a comparison.
  case fnMin:
    if (!skip && (IsEmptyOrNull(b.Smallest) || argument < b.Smallest))
      b.Smallest = argument;
    return b.Smallest;
  case fnMax:
    if (!skip && (IsEmptyOrNull(b.Largest) || argument > b.Largest))
      b.Largest = argument;
    return b.Largest;
  // Null arguments enter neither the sum nor the count: 10, null, 20 gives 30 / 2 = 15. Until a
  // value arrives the result is null.
  case fnAvg:
    if (!skip) {
      ++b.CallCount;
      b.Total = AddAsReal(b.Total, argument);
    }
    return b.CallCount == 0 ? Variant::Null() : Variant(b.Total / b.CallCount);
  // First and last take the argument as it comes, null included, so a null in the first call
  // remains the first value.
  case fnFirst:
    if (b.CallCount++ == 0)
      b.FirstSeen = argument;
    return b.FirstSeen;
  case fnLast: b.LastSeen = argument; return b.LastSeen;
  case fnNone: break;
  }
  return Variant();
}

// ---- class information

namespace {

using RLReportPublish::As;
using RLReportPublish::PublishControls;

const TEnumInfo &ResultInfoInfo() {
  static const TEnumInfo info("TRLResultInfo",
                              {"riAverage", "riCount", "riFirst", "riLast", "riMax", "riMin",
                               "riSum", "riFirstText", "riLastText", "riSimple"});
  return info;
}

} // namespace

VLX_PLAIN_CLASS(TRLCustomDBResult)

const TClassInfo &TRLDBResult::StaticClass() {
  static const TClassInfo info = [] {
    using T = TRLDBResult;
    TClassBuilder<T> b("TRLDBResult");
    PublishControls(b, {"Align", "Alignment", "Anchors"});
    b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
    PublishControls(b, {"Behavior", "Borders", "Color"});
    b.Boolean("ComputeNulls", As<T>(&TRLCustomDBResult::ComputeNulls)).Default(true);
    b.String("DataField", &T::DataField, &T::SetDataField).Default(std::string());
    b.String("DataFormula", &T::DataFormula, &T::SetDataFormula).Default(std::string());
    b.template ComponentBy<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource);
    b.String("DisplayMask", &T::DisplayMask, &T::SetDisplayMask).Default(std::string());
    PublishControls(b, {"Font", "FriendlyName", "Holder", "HoldStyle"});
    b.Enum("Info", ResultInfoInfo(), &T::Info, [](T &c, int v) {
       c.SetInfo(static_cast<TRLResultInfo>(v));
     }).Default(static_cast<int>(riSimple));
    PublishControls(b, {"Layout", "ParentColor", "ParentFont", "RealBounds"});
    b.Boolean("ResetAfterPrint", As<T>(&TRLCustomDBResult::ResetAfterPrint)).Default(false);
    PublishControls(b, {"SecondHolder", "SecondHoldStyle"});
    b.String("Text", &T::Text, &T::SetText).Default(std::string());
    PublishControls(b, {"Transparent", "Visible", "AfterPrint"});
    // The published name differs from the member behind it: the BeforePrint event is held in
    // BeforeText.
    b.Event("BeforePrint", BeforeTextEventType(), As<T>(&TRLCustomControl::BeforeText));
    b.Event("OnCompute", OnComputeEventType(), As<T>(&TRLCustomDBResult::OnCompute));
    PublishControls(b, {"OnMeasureHeight"});
    return b.Build();
  }();
  return info;
}
