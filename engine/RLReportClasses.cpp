// The run-time information of the control tree: the enumerations by name and
// every published property of the panel, the band and the detail grid with
// the default its constructor gives, in the order definitions store them.
#include <cmath>

#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"

// Enumerations that other units of the engine publish too.
namespace RLReport {

const TEnumInfo &TextAlignmentInfo() {
  static const TEnumInfo info("TRLTextAlignment",
                              {"taLeftJustify", "taRightJustify", "taCenter", "taJustify"});
  return info;
}
const TEnumInfo &TextLayoutInfo() {
  static const TEnumInfo info("TRLTextLayout", {"tlTop", "tlCenter", "tlBottom", "tlJustify"});
  return info;
}
const TEnumInfo &HoldStyleInfo() {
  static const TEnumInfo info("TRLHoldStyle",
                              {"hsAsColumn", "hsHorizontally", "hsVertically", "hsRelatively",
                               "hsCopyWidth", "hsCopyHeight", "hsCopySize"});
  return info;
}
const TEnumInfo &AnchorsInfo() {
  static const TEnumInfo info("TRLControlAnchorsType", {"fkLeft", "fkTop", "fkRight", "fkBottom"});
  return info;
}
const TEnumInfo &BehaviorInfo() {
  static const TEnumInfo info("TRLControlBehaviorType", {"beSiteExpander"});
  return info;
}
const TEnumInfo &PageBreakingInfo() {
  static const TEnumInfo info("TRLPageBreaking", {"pbNone", "pbBeforePrint", "pbAfterPrint"});
  return info;
}

} // namespace RLReport

namespace {

using namespace RLReport;
using RLReportPublish::As;

const TEnumInfo &CompletionInfo() {
  static const TEnumInfo info("TRLCompletionType",
                              {"ctNone", "ctFullPage", "ctMaxBands", "ctMinBands"});
  return info;
}
const TEnumInfo &BandOptionInfo() {
  static const TEnumInfo info("TRLBandOption", {"boOptimisticPageBreak"});
  return info;
}
const TEnumInfo &OrganizationInfo() {
  static const TEnumInfo info("TRLDetailGridOrganization", {"goInRows", "goInColumns"});
  return info;
}

// One published property of a report control class, by its streamed name.
template <class T> void Publish(TClassBuilder<T> &b, const std::string &name) {
  if (RLReportPublish::PublishControl(b, name))
    return;
  if (name == "AlignToBottom") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Boolean(name, As<T>(&TRLCustomBand::AlignToBottom)).Default(false);
  } else if (name == "AutoExpand") {
    b.Boolean(name, &T::AutoExpand, &T::SetAutoExpand).Default(false);
  } else if (name == "AutoSize") {
    b.Boolean(name, &T::AutoSize, &T::SetAutoSize).Default(false);
  } else if (name == "Background") {
    b.template Object<TRLBackground>(name, &T::Background, &T::SetBackground);
  } else if (name == "BandType") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Enum(name, RLReport::BandTypeInfo(), &T::BandType,
             [](T &c, int v) { c.SetBandType(static_cast<TRLBandType>(v)); });
  } else if (name == "CarbonCopies") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Integer(name, &T::CarbonCopies, &T::SetCarbonCopies).Default(1);
  } else if (name == "ColCount") {
    if constexpr (std::is_base_of_v<TRLCustomDetailGrid, T>)
      b.Integer(name, &T::ColCount, &T::SetColCount).Default(1);
  } else if (name == "ColSpacing") {
    if constexpr (std::is_base_of_v<TRLCustomDetailGrid, T>)
      b.Float(name, &T::ColSpacing, &T::SetColSpacing).StoredIf([](const T &c) {
        return c.ColCount() > 1;
      });
  } else if (name == "ColWidth") {
    if constexpr (std::is_base_of_v<TRLCustomDetailGrid, T>)
      b.Float(name, &T::ColWidth, &T::SetColWidth).StoredIf([](const T &c) {
        return c.ColCount() > 1;
      });
  } else if (name == "Completion") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Enum(name, CompletionInfo(), As<T>(&TRLCustomBand::Completion))
          .Default(static_cast<int>(ctNone));
  } else if (name == "Computable") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Boolean(name, As<T>(&TRLCustomBand::Computable)).Default(true);
  } else if (name == "Degrade") {
    b.template Object<TRLDegradeEffect>(name, &T::Degrade, &T::SetDegrade);
  } else if (name == "GroupIndex") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Integer(name, &T::GroupIndex, &T::SetGroupIndex).Default(0);
  } else if (name == "InsideMargins") {
    b.template Object<TRLMargins>(name, &T::InsideMargins, &T::SetInsideMargins);
  } else if (name == "IntegralHeight") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Boolean(name, As<T>(&TRLCustomBand::IntegralHeight)).Default(true);
  } else if (name == "Margins") {
    b.template Object<TRLMargins>(name, &T::Margins, &T::SetMargins);
  } else if (name == "Options") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Set(name, BandOptionInfo(), As<T>(&TRLCustomBand::Options)).Default(int64_t(0));
  } else if (name == "Organization") {
    if constexpr (std::is_base_of_v<TRLCustomDetailGrid, T>)
      b.Enum(name, OrganizationInfo(), As<T>(&TRLCustomDetailGrid::Organization))
          .Default(static_cast<int>(goInRows));
  } else if (name == "PageBreaking") {
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Enum(name, PageBreakingInfo(), As<T>(&TRLCustomBand::PageBreaking))
          .Default(static_cast<int>(pbNone));
  } else if (name == "BeforePrint") {
    b.Event(name, "TRLBeforePrintEvent", As<T>(&TRLCustomControl::BeforePrint));
  } else if (name == "OnDraw") {
    b.Event(name, "TRLOnDrawEvent", As<T>(&TRLCustomSite::OnDraw));
  } else
    throw EPropertyError("Property " + name + " is not known to the control classes");
}

template <class T>
TClassInfo BuildPublished(const std::string &className, const std::vector<std::string> &names) {
  TClassBuilder<T> b(className);
  for (const std::string &n : names)
    Publish(b, n);
  return b.Build();
}

} // namespace

VLX_PLAIN_CLASS(TRLCustomControl)
VLX_PLAIN_CLASS(TRLCustomSite)
VLX_PLAIN_CLASS(TRLCustomPanel)
VLX_PLAIN_CLASS(TRLCustomBandSet)
VLX_PLAIN_CLASS(TRLCustomBand)
VLX_PLAIN_CLASS(TRLCustomDetailGrid)

const TClassInfo &TRLPanel::StaticClass() {
  static const TClassInfo info = BuildPublished<TRLPanel>(
      "TRLPanel",
      {"Align",        "Alignment",       "Anchors",        "AutoExpand", "AutoSize",
       "Background",   "Behavior",        "Borders",        "Color",      "Degrade",
       "Font",         "FriendlyName",    "Holder",         "HoldStyle",  "InsideMargins",
       "Layout",       "Margins",         "ParentColor",    "ParentFont", "RealBounds",
       "SecondHolder", "SecondHoldStyle", "Transparent",    "Visible",    "AfterPrint",
       "BeforePrint",  "OnDraw",          "OnMeasureHeight"});
  return info;
}

const TClassInfo &TRLBand::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLBand> b("TRLBand");
    for (const char *n :
         {"AlignToBottom",  "AutoExpand",     "AutoSize",     "Background",   "BandType",
          "Borders",        "CarbonCopies",   "Color",        "Completion",   "Computable",
          "Degrade",        "Font",           "FriendlyName", "GroupIndex",   "InsideMargins",
          "IntegralHeight", "Margins",        "Options",      "PageBreaking", "ParentColor",
          "ParentFont",     "RealBounds",     "Transparent",  "Visible",      "AfterPrint",
          "BeforePrint",    "OnMeasureHeight"}) {
      Publish(b, n);
      std::string name = n;
      if (name == "AutoExpand")
        b.Default(true);
      else if (name == "BandType")
        b.Default(static_cast<int>(btDetail));
    }
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLDetailGrid::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLDetailGrid> b("TRLDetailGrid");
    for (const char *n :
         {"AutoExpand",     "AutoSize",   "Background",   "Borders",      "ColCount",
          "Color",          "ColSpacing", "ColWidth",     "Completion",   "Computable",
          "Degrade",        "Font",       "FriendlyName", "GroupIndex",   "InsideMargins",
          "IntegralHeight", "Margins",    "Organization", "PageBreaking", "ParentColor",
          "ParentFont",     "RealBounds", "Transparent",  "Visible",      "AfterPrint",
          "BeforePrint"}) {
      Publish(b, n);
      std::string name = n;
      if (name == "AutoExpand")
        b.Default(true);
    }
    return b.Build();
  }();
  return info;
}

namespace RLReport {

const TEnumInfo &ControlAlignInfo() { return RLReportSettings::ControlAlignInfo(); }

const TEnumInfo &BandTypeInfo() {
  static const TEnumInfo info("TRLBandType", {"btHeader", "btTitle", "btColumnHeader", "btDetail",
                                              "btColumnFooter", "btSummary", "btFooter"});
  return info;
}

TRect MarginsPixels(const TRLMargins &m) {
  return Rect(MMToPixels(m.LeftMargin()), MMToPixels(m.TopMargin()), MMToPixels(m.RightMargin()),
              MMToPixels(m.BottomMargin()));
}

} // namespace RLReport
