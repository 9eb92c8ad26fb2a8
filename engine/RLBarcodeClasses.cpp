// The run-time information of the barcode controls: every published property
// with its default, in the order definitions store them.
#include "engine/RLBarcode.h"
#include "engine/RLReportPublish.h"

namespace {

using RLReportPublish::As;

// Builds the run-time class information of the two concrete barcode controls. Each StaticClass
// hands RLReportPublish::BuildFromNames a list of property names together with Publish, which
// turns a name into a typed accessor pair with its default. The small functions at the top supply
// the enumerator names; they keep the order of the enums in the header because the setters cast a
// plain int back to the enum. RegisterClasses then passes both class descriptions to the class
// registry.
const TEnumInfo &CheckSumMethodInfo() {
  static const TEnumInfo info("TRLBarcodeCheckSumMethod", {"cmNone", "cmModule10"});
  return info;
}
// The names follow the declaration order of TRLBarcodeInvalidCode, so icCrossOut stands second and
// has the value 1; a new enumerator needs its name at the same position.
const TEnumInfo &InvalidCodeInfo() {
  static const TEnumInfo info("TRLBarcodeInvalidCode",
                              {"icEmptyRect", "icCrossOut", "icDrawAnyway"});
  return info;
}
const TEnumInfo &OrientationInfo() {
  static const TEnumInfo info("TRLBarcodeOrientation",
                              {"boLeftToRight", "boBottomToTop", "boTopToBottom"});
  return info;
}
const TEnumInfo &TextOptionInfo() {
  static const TEnumInfo info("TRLBarcodeTextOption", {"boNone", "boCode", "boType", "boBoth"});
  return info;
}

// Adds one property to the builder for each call. PublishControl is asked first and returns true
// for a name it has dealt with; the rest are compared here one by one. A name that neither knows
// raises EPropertyError instead of being skipped.
template <class T> void Publish(TClassBuilder<T> &b, const std::string &name) {
  if (RLReportPublish::PublishControl(b, name))
    return;
  // The defaults from here on must agree with the state of a new control: AutoSize is switched on
  // by the constructor, and the others repeat the member initializers in the header, such as 1 for
  // Module, cmModule10 for CheckSumMethod and 2 in the Ratio condition. Change both places
  // together.
  if (name == "AutoSize")
    b.Boolean(name, &T::AutoSize, &T::SetAutoSize).Default(true);
  else if (name == "BarcodeType")
    b.Enum(name, RLBarcode::BarcodeTypeEnumInfo(), &T::BarcodeType, [](T &c, int v) {
       c.SetBarcodeType(static_cast<TRLBarcodeType>(v));
     }).Default(static_cast<int>(bcCode2OF5Interleaved));
  else if (name == "BarColor")
    b.Integer(name, &T::BarColor, [](T &c, int v) { c.SetBarColor(v); })
        .Idents(::ColorIdents())
        .Default(static_cast<int>(clBlack));
  else if (name == "CheckSum")
    b.Boolean(name, &T::CheckSum, &T::SetCheckSum).Default(false);
  else if (name == "CheckSumMethod")
    b.Enum(name, CheckSumMethodInfo(), &T::CheckSumMethod, [](T &c, int v) {
       c.SetCheckSumMethod(static_cast<TRLBarcodeCheckSumMethod>(v));
     }).Default(static_cast<int>(cmModule10));
  else if (name == "InvalidCode")
    b.Enum(name, InvalidCodeInfo(), &T::InvalidCode, [](T &c, int v) {
       c.SetInvalidCode(static_cast<TRLBarcodeInvalidCode>(v));
     }).Default(static_cast<int>(icEmptyRect));
  else if (name == "Margins")
    b.template Object<TRLMargins>(name, &T::Margins, &T::SetMargins);
  else if (name == "Module")
    b.Integer(name, &T::Module, &T::SetModule).Default(1);
  else if (name == "Orientation")
    b.Enum(name, OrientationInfo(), &T::Orientation, [](T &c, int v) {
       c.SetOrientation(static_cast<TRLBarcodeOrientation>(v));
     }).Default(static_cast<int>(boLeftToRight));
  else if (name == "Ratio")
    b.Float(name, &T::Ratio, &T::SetRatio).StoredIf([](const T &c) { return c.Ratio() != 2; });
  else if (name == "ShowText")
    b.Enum(name, TextOptionInfo(), &T::ShowText, [](T &c, int v) {
       c.SetShowText(static_cast<TRLBarcodeTextOption>(v));
     }).Default(static_cast<int>(boNone));
  else if (name == "BeforePrint")
    b.Event(name, BeforeTextEventType(), As<T>(&TRLCustomControl::BeforeText));
  else if (name == "DataField") {
    // Publish is instantiated for both classes, but only those derived from TRLCustomDBBarcode
    // have these accessors. The compile-time test keeps &T::DataField out of the TRLBarcode
    // instantiation, which would not compile with it.
    if constexpr (std::is_base_of_v<TRLCustomDBBarcode, T>)
      b.String(name, &T::DataField, &T::SetDataField).Default(std::string());
  } else if (name == "DataFormula") {
    if constexpr (std::is_base_of_v<TRLCustomDBBarcode, T>)
      b.String(name, &T::DataFormula, &T::SetDataFormula).Default(std::string());
  } else if (name == "DataSource") {
    // The data source is a reference to another component, not a plain value, so it is published
    // by component type and has no default.
    if constexpr (std::is_base_of_v<TRLCustomDBBarcode, T>)
      b.template ComponentBy<TDataSource>(name, &T::DataSource, &T::SetDataSource);
  } else
    throw EPropertyError("Property " + name + " is not known to the barcode classes");
}

} // namespace

// The two base classes take their class information from the macro. The concrete classes below
// write StaticClass out because they bring a property list.
VLX_PLAIN_CLASS(TRLCustomBarcode)
VLX_PLAIN_CLASS(TRLCustomDBBarcode)

const TClassInfo &TRLBarcode::StaticClass() {
  // The function-local static is built on the first call and shared by later ones. Caption is in
  // this list since the user types the text to encode.
  static const TClassInfo info = RLReportPublish::BuildFromNames<TRLBarcode>(
      "TRLBarcode", Publish<TRLBarcode>,
      {"Align",      "Alignment",    "Anchors",         "AutoSize",    "BarcodeType",    "BarColor",
       "Behavior",   "Borders",      "Caption",         "CheckSum",    "CheckSumMethod", "Color",
       "Font",       "FriendlyName", "Holder",          "HoldStyle",   "InvalidCode",    "Layout",
       "Margins",    "Module",       "Orientation",     "ParentColor", "ParentFont",     "Ratio",
       "RealBounds", "SecondHolder", "SecondHoldStyle", "ShowText",    "Transparent",    "Visible",
       "AfterPrint", "BeforePrint",  "OnMeasureHeight"});
  return info;
}

const TClassInfo &TRLDBBarcode::StaticClass() {
  // Caption is left out here, as BuildCaption supplies the text from the binding; DataField,
  // DataFormula and DataSource are listed instead.
  static const TClassInfo info = RLReportPublish::BuildFromNames<TRLDBBarcode>(
      "TRLDBBarcode", Publish<TRLDBBarcode>,
      {"Align",        "Alignment",  "Anchors",      "AutoSize",        "BarcodeType",
       "BarColor",     "Behavior",   "Borders",      "CheckSum",        "CheckSumMethod",
       "Color",        "DataField",  "DataFormula",  "DataSource",      "Font",
       "FriendlyName", "Holder",     "HoldStyle",    "InvalidCode",     "Layout",
       "Margins",      "Module",     "Orientation",  "ParentColor",     "ParentFont",
       "Ratio",        "RealBounds", "SecondHolder", "SecondHoldStyle", "ShowText",
       "Transparent",  "Visible",    "AfterPrint",   "BeforePrint",     "OnMeasureHeight"});
  return info;
}

namespace RLBarcode {

void RegisterClasses() {
  // Calling StaticClass also constructs the class information if nothing has asked for it before.
  Classes::RegisterClass(TRLBarcode::StaticClass());
  Classes::RegisterClass(TRLDBBarcode::StaticClass());
}

} // namespace RLBarcode
