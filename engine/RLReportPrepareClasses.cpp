// The run-time information of the report, groups, sub-details, labels, data
// texts and images: every published property with its default, in the order
// definitions store them, and the registration of the engine's classes.
#include <cmath>
#include <utility>

#include "engine/RLBarcode.h"
#include "engine/RLParser.h"
#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"
#include "engine/RLRichText.h"
#include "pagemodel/RLConsts.h"
#include "platform/web/Forms.h"
#include "writers/RLFilters.h"

namespace {

using Forms::FormStyleInfo;
using Forms::PositionInfo;
using RLReportPublish::As;
using RLReportPublish::PublishControl;

// The names stand in the order of the enum's values, which defaults given as numbers rely on.
// Being a local static, the table is built on first use, so it is ready whichever class
// description asks for it first.
const TEnumInfo &FooterMeasuringInfo() {
  static const TEnumInfo info("TRLFooterMeasuring", {"fmNone", "fmAfterHeader", "fmBeforeDetail"});
  return info;
}
const TEnumInfo &RecordRangeInfo() {
  static const TEnumInfo info("TRLRecordRange",
                              {"rrAllRecords", "rrCurrentOnly", "rrUntilEof", "rrNextN"});
  return info;
}
const TEnumInfo &PrintQualityInfo() {
  static const TEnumInfo info("TRLPrintQuality", {"pqFullFeature", "pqFixedOnly"});
  return info;
}
const TEnumInfo &WindowStateInfo() {
  // Counted from 0, so the default of 2 in TRLPreviewOptions is wsMaximized.
  static const TEnumInfo info("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
  return info;
}
const TEnumInfo &BorderIconInfo() {
  // As a set, each name is one bit in this order: the default of 7 is 1 + 2 + 4, the first three
  // icons without biHelp.
  static const TEnumInfo info("TBorderIcon",
                              {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
  return info;
}
const TEnumInfo &PreviewDefaultsInfo() {
  // The default of 0 in TRLPreviewOptions is pdUseDefaults.
  static const TEnumInfo info("TRLPreviewOptionsDefaults", {"pdUseDefaults", "pdIgnoreDefaults"});
  return info;
}

// Sites: backgrounds, gradients and margins.
template <class T> bool PublishSite(TClassBuilder<T> &b, const std::string &name) {
  // For a class that is not a site the whole branch is dropped at compile time, because members
  // such as T::Background need not exist there. The function then answers false and Publish tries
  // the next group of names. PublishPager and PublishSkipper are built the same way.
  if constexpr (std::is_base_of_v<TRLCustomSite, T>) {
    if (name == "Background")
      b.template Object<TRLBackground>(name, &T::Background, &T::SetBackground);
    else if (name == "Degrade")
      b.template Object<TRLDegradeEffect>(name, &T::Degrade, &T::SetDegrade);
    else if (name == "InsideMargins")
      b.template Object<TRLMargins>(name, &T::InsideMargins, &T::SetInsideMargins);
    else if (name == "Margins")
      b.template Object<TRLMargins>(name, &T::Margins, &T::SetMargins);
    else if (name == "BeforePrint")
      b.Event(name, BeforePrintEventType(), As<T>(&TRLCustomControl::BeforePrint));
    else
      return false;
    return true;
  }
  return false;
}

template <class T> bool PublishPager(TClassBuilder<T> &b, const std::string &name) {
  if constexpr (std::is_base_of_v<TRLCustomPager, T>) {
    // A value equal to its default need not be stored, so each default here has to agree with what
    // the constructor sets. If only one of the two changes, definitions that leave the property
    // out load with another value than they were saved with.
    if (name == "AllowedBands")
      b.Set(name, RLReport::BandTypeInfo(), &T::AllowedBands, &T::SetAllowedBands)
          .Default(int64_t(0));
    else if (name == "FooterMeasuring")
      b.Enum(name, FooterMeasuringInfo(), As<T>(&TRLCustomPager::FooterMeasuring))
          .Default(static_cast<int>(fmNone));
    else if (name == "ForceMinBands")
      b.Boolean(name, As<T>(&TRLCustomPager::ForceMinBands)).Default(false);
    else if (name == "IntegralHeight")
      b.Boolean(name, &T::IntegralHeight, &T::SetIntegralHeight).Default(false);
    else if (name == "MaxBands")
      b.Integer(name, As<T>(&TRLCustomPager::MaxBands)).Default(0);
    else if (name == "MinBands")
      b.Integer(name, As<T>(&TRLCustomPager::MinBands)).Default(0);
    else if (name == "PageBreaking")
      b.Enum(name, RLReport::PageBreakingInfo(), As<T>(&TRLCustomPager::PageBreaking))
          .Default(static_cast<int>(pbNone));
    else
      return false;
    return true;
  }
  return false;
}

template <class T> bool PublishSkipper(TClassBuilder<T> &b, const std::string &name) {
  if constexpr (std::is_base_of_v<TRLCustomSkipper, T>) {
    // A reference to another component, read and written through the accessors, so that assigning
    // it runs the setter's own work.
    if (name == "DataSource")
      b.template ComponentBy<TDataSource>(name, &T::DataSource, &T::SetDataSource);
    else if (name == "RangeCount")
      b.Integer(name, As<T>(&TRLCustomSkipper::RangeCount)).StoredIf([](const T &c) {
        return c.RecordRange == rrNextN;
      });
    else if (name == "RecordRange")
      b.Enum(name, RecordRangeInfo(), As<T>(&TRLCustomSkipper::RecordRange))
          .Default(static_cast<int>(rrAllRecords));
    else if (name == "OnDataCount")
      b.Event(name, OnDataCountEventType(), As<T>(&TRLCustomSkipper::OnDataCount));
    else if (name == "OnDataRecord")
      b.Event(name, OnDataRecordEventType(), As<T>(&TRLCustomSkipper::OnDataRecord));
    else if (name == "OnNeedData")
      b.Event(name, OnNeedDataEventType(), As<T>(&TRLCustomSkipper::OnNeedData));
    else
      return false;
    return true;
  }
  return false;
}

template <class T> void Publish(TClassBuilder<T> &b, const std::string &name) {
  // Tried from left to right, and the first group that knows the name publishes it. A site's
  // BeforePrint is therefore settled by PublishSite and never reaches PublishControl.
  if (PublishSite(b, name) || PublishPager(b, name) || PublishSkipper(b, name) ||
      PublishControl(b, name))
    return;
  // A misspelt name in one of the lists below ends up here the first time the class description is
  // built, not when a definition is loaded. A static whose initializer throws stays unset, so the
  // next call tries again and throws again.
  throw EPropertyError("Property " + name + " is not known to the report classes");
}

template <class T> void PublishAll(TClassBuilder<T> &b, std::initializer_list<const char *> names) {
  // The order of the list is the order of publishing, and with it the order in definitions;
  // sorting a list anew changes what gets written.
  for (const char *n : names)
    Publish(b, n);
}

// Text controls stream their text event as "BeforePrint".
template <class T> void PublishTextEvents(TClassBuilder<T> &b) {
  // The stored name is BeforePrint but the member behind it is BeforeText, with its own event
  // type. Classes that call this must leave BeforePrint out of their own lists, or the name would
  // be published twice.
  b.Event("BeforePrint", BeforeTextEventType(), As<T>(&TRLCustomControl::BeforeText));
  Publish(b, "OnMeasureHeight");
}

} // namespace

const TClassInfo &TRLCompositeOptions::StaticClass() {
  // In these chains Default and StoredIf apply to the property named just before them, so a new
  // property has to go after the previous one's settings, not between them.
  static const TClassInfo info =
      TClassBuilder<TRLCompositeOptions>("TRLCompositeOptions")
          .Boolean("ResetPageNumber", &TRLCompositeOptions::ResetPageNumber)
          .Default(false)
          .Boolean("NumberPages", &TRLCompositeOptions::NumberPages)
          .Default(true)
          .Build();
  return info;
}

const TClassInfo &TRLPreviewOptions::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRLPreviewOptions>("TRLPreviewOptions")
          .Enum("WindowState", WindowStateInfo(), &TRLPreviewOptions::WindowState)
          .Default(2)
          .Enum("Position", PositionInfo(), &TRLPreviewOptions::Position)
          .Default(4)
          .Enum("FormStyle", FormStyleInfo(), &TRLPreviewOptions::FormStyle)
          .Default(0)
          .Boolean("ShowModal", &TRLPreviewOptions::ShowModal)
          .Default(false)
          .Set("BorderIcons", BorderIconInfo(), &TRLPreviewOptions::BorderIcons)
          .Default(int64_t(7))
          .String("HelpFile", &TRLPreviewOptions::HelpFile)
          .Default(std::string())
          .Integer("HelpContext", &TRLPreviewOptions::HelpContext)
          .Default(0)
          .String("Caption", &TRLPreviewOptions::Caption)
          .StoredIf([](const TRLPreviewOptions &o) {
            // The usual caption depends on the active language, so it cannot be a fixed default.
            // It is compared at the time of storing, and only a caption that differs from the
            // current language's text is written.
            return o.Caption != RLConsts::ActiveLocaleStrings.TextPreview;
          })
          .Enum("Defaults", PreviewDefaultsInfo(), &TRLPreviewOptions::Defaults)
          .Default(0)
          .Build();
  return info;
}

namespace {

const TEnumInfo &PrintBandResultInfo() {
  // PrintBands hands its result to report code by these names, so their order has to follow the
  // enum.
  static const TEnumInfo info("TRLPrintBandResult", {"brNoBands", "brPrinted", "brStackExit"});
  return info;
}
const TEnumInfo &ReportStateInfo() {
  // Used for ReportState, which report code can read but not set.
  static const TEnumInfo info("TRLReportState", {"rsAbout", "rsWriting", "rsClosing", "rsReady"});
  return info;
}

} // namespace

// The pager's public operations, which report code may call while it prepares.
const TClassInfo &TRLCustomPager::StaticClass() {
  using T = TRLCustomPager;
  // These three turn a member function without arguments into the callable the builder expects:
  // proc returns nothing, row an int and go a bool. The member pointer is captured by value,
  // because the callables live on in the static description after this function has returned.
  auto proc = [](void (T::*op)()) { return [op](T &t, TMemberCall &) { (t.*op)(); }; };
  auto row = [](int (T::*op)()) { return [op](T &t, TMemberCall &c) { c.Return((t.*op)()); }; };
  auto go = [](bool (T::*op)()) { return [op](T &t, TMemberCall &c) { c.Return((t.*op)()); }; };
  static const TClassInfo info =
      TClassBuilder<T>("TRLCustomPager")
          .Public()
          .PublicProperty("SortedBands", [](T &t) { return &t.SortedBands; })
          .Boolean("NewPageNeeded", [](const T &t) { return const_cast<T &>(t).NewPageNeeded(); })
          .PublicFunction(
              "PrintBands", {Param<TRLBandType>("BandType", &RLReport::BandTypeInfo())},
              MemberType<TRLPrintBandResult>(&PrintBandResultInfo()),
              [](T &t, TMemberCall &c) { c.Return(t.PrintBands(c.Arg<TRLBandType>(0))); })
          .PublicMethod("PrintBand", {Param<TRLCustomBand *>("Band")},
                        [](T &t, TMemberCall &c) {
                          // Report code may pass nil, and PrintBand takes a reference, so a
                          // missing band is passed over without an error.
                          if (auto *band = c.Arg<TRLCustomBand *>(0))
                            t.PrintBand(*band);
                        })
          .PublicMethod("PrintSite", {Param<TRLCustomSite *>("Site")},
                        [](T &t, TMemberCall &c) {
                          // Nil is passed over here as well, for the same reason.
                          if (auto *site = c.Arg<TRLCustomSite *>(0))
                            t.PrintSite(*site);
                        })
          .PublicMethod("PrintDetails", {}, proc(&T::PrintDetails))
          .PublicMethod("PrintHeaders", {}, proc(&T::PrintHeaders))
          .PublicMethod("PrintFooters", {Param<bool>("Summary")},
                        [](T &t, TMemberCall &c) { t.PrintFooters(c.Arg<bool>(0)); })
          .PublicMethod("PrintCompletion", {}, proc(&T::PrintCompletion))
          .PublicMethod("MeasureFooters", {}, proc(&T::MeasureFooters))
          .PublicFunction("GetRelativeFooterRow", {}, MemberType<int>(),
                          row(&T::GetRelativeFooterRow))
          .PublicFunction("GetRelativeSummaryRow", {}, MemberType<int>(),
                          row(&T::GetRelativeSummaryRow))
          .PublicFunction("GetRelativeColumnFooterRow", {}, MemberType<int>(),
                          row(&T::GetRelativeColumnFooterRow))
          .PublicFunction("GoFooterRow", {}, MemberType<bool>(), go(&T::GoFooterRow))
          .PublicFunction("GoSummaryRow", {}, MemberType<bool>(), go(&T::GoSummaryRow))
          .PublicFunction("GoColumnFooterRow", {}, MemberType<bool>(), go(&T::GoColumnFooterRow))
          .PublicMethod("InvalidatePage", {}, proc(&T::InvalidatePage))
          .PublicMethod("BeginDoc", {}, proc(&T::BeginDoc))
          .PublicMethod("EndDoc", {}, proc(&T::EndDoc))
          .PublicMethod("NewPage", {}, proc(&T::NewPage))
          .Build();
  return info;
}

VLX_PLAIN_CLASS(TRLCustomSkipper)
VLX_PLAIN_CLASS(TRLCustomGroup)
VLX_PLAIN_CLASS(TRLCustomSubDetail)
const TClassInfo &TRLPrinterMetricsView::StaticClass() {
  using T = TRLPrinterMetricsView;
  static const TClassInfo info = [] {
    // Report code sees the view under the name of the metrics it shows, not under its own class
    // name.
    TClassBuilder<T> b("TRLPrinterMetrics");
    b.Public();
    // Pairs each published name with the member it reads, so that one loop serves all of them. To
    // publish another int of the metrics, add a row here.
    const std::pair<const char *, int TRLPrinterMetrics::*> fields[] = {
        {"PPIX", &TRLPrinterMetrics::PPIX},
        {"PPIY", &TRLPrinterMetrics::PPIY},
        {"PhysicalWidth", &TRLPrinterMetrics::PhysicalWidth},
        {"PhysicalHeight", &TRLPrinterMetrics::PhysicalHeight},
        {"MarginLeft", &TRLPrinterMetrics::MarginLeft},
        {"MarginTop", &TRLPrinterMetrics::MarginTop},
        {"MarginRight", &TRLPrinterMetrics::MarginRight},
        {"MarginBottom", &TRLPrinterMetrics::MarginBottom},
        {"ClientWidth", &TRLPrinterMetrics::ClientWidth},
        {"ClientHeight", &TRLPrinterMetrics::ClientHeight},
    };
    for (const auto &entry : fields) {
      // Copied to a local so that the getter holds the member pointer itself. A reference into the
      // table would dangle, since the table is gone once the description is built.
      auto field = entry.second;
      // Only a getter is given, so report code can read the metrics but not change them. The value
      // is fetched from Metrics() at each read.
      b.Integer(entry.first, [field](const T &t) { return t.Metrics().*field; });
    }
    return b.Build();
  }();
  return info;
}

// The names report code uses of a report; PageIndex and the state are read only.
const TClassInfo &TRLCustomReport::StaticClass() {
  using T = TRLCustomReport;
  // Where a lambda stands in place of a member pointer, it decides the access: PageIndex,
  // ReportState and PrinterMetrics get a getter alone, while PriorReport also gets a setter that
  // goes through SetPriorReport. Arguments of the functions are taken by position, counted from 0,
  // in the order of their parameter lists.
  static const TClassInfo info =
      TClassBuilder<T>("TRLCustomReport")
          .Public()
          .Integer("PageIndex", [](const T &t) { return t.PageIndex; })
          .Integer("PageNumber", &T::PageNumber)
          .Enum("ReportState", ReportStateInfo(), [](const T &t) { return t.ReportState; })
          .Boolean("Canceled", &T::Canceled)
          .PublicProperty(
              "ReportDateTime", &T::ReportDateTime, [](T &t, double v) { t.ReportDateTime = v; },
              DateType())
          .PublicProperty(
              "PriorReport", [](T &t) { return t.PriorReport.Get(); },
              [](T &t, TRLCustomReport *r) { t.SetPriorReport(r); })
          .PublicProperty("Pages", &T::Pages)
          .PublicProperty("PrinterMetrics", [](T &t) { return &t.PrinterMetricsView(); })
          .PublicFunction("Prepare", {}, MemberType<bool>(),
                          [](T &t, TMemberCall &c) { c.Return(t.Prepare()); })
          .PublicFunction("Preview", {}, MemberType<bool>(),
                          [](T &t, TMemberCall &c) { c.Return(t.Preview()); })
          .PublicFunction("PreviewModal", {}, MemberType<bool>(),
                          [](T &t, TMemberCall &c) { c.Return(t.PreviewModal()); })
          .PublicMethod("ClosePreview", {}, [](T &t, TMemberCall &) { t.ClosePreview(); })
          .PublicFunction("ShowPrintDialog", {}, MemberType<bool>(),
                          [](T &t, TMemberCall &c) { c.Return(t.ShowPrintDialog()); })
          .PublicMethod("SaveToFile", {Param<std::string>("FileName")},
                        [](T &t, TMemberCall &c) { t.SaveToFile(c.Arg<std::string>(0)); })
          .PublicMethod("LoadFromFile", {Param<std::string>("FileName")},
                        [](T &t, TMemberCall &c) { t.LoadFromFile(c.Arg<std::string>(0)); })
          .PublicMethod("Clear", {}, [](T &t, TMemberCall &) { t.Clear(); })
          .PublicMethod("Cancel", {}, [](T &t, TMemberCall &) { t.Cancel(); })
          .PublicFunction("Parse",
                          {Param<TRLCustomControl *>("Control"), Param<std::string>("Expression")},
                          MemberType<Variant>(),
                          [](T &t, TMemberCall &c) {
                            // Argument 0 is the control and argument 1 the expression, as listed
                            // in the parameters above. The result goes back as a Variant, since
                            // its type depends on the expression.
                            c.Return(t.Parse(c.Arg<TRLCustomControl *>(0), c.Arg<std::string>(1)));
                          })
          .PublicMethod("SetProgressPhase", {Param<std::string>("Phase")},
                        [](T &t, TMemberCall &c) { t.SetProgressPhase(c.Arg<std::string>(0)); })
          .PublicMethod("SetProgressSize", {Param<int>("Size")},
                        [](T &t, TMemberCall &c) { t.SetProgressSize(c.Arg<int>(0)); })
          .PublicMethod("StepProgress", {}, [](T &t, TMemberCall &) { t.StepProgress(); })
          .Build();
  return info;
}
VLX_PLAIN_CLASS(TRLCustomLabel)
VLX_PLAIN_CLASS(TRLCustomAngleLabel)
VLX_PLAIN_CLASS(TRLCustomDBControl)
VLX_PLAIN_CLASS(TRLCustomDBText)
VLX_PLAIN_CLASS(TRLCustomImage)
VLX_PLAIN_CLASS(TRLCustomDBImage)

const TClassInfo &TRLGroup::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLGroup> b("TRLGroup");
    // Properties are published one after the other in stored order, which is why those of the
    // group itself stand between the shared ones instead of at the end.
    Publish(b, "AllowedBands");
    Publish(b, "Background");
    Publish(b, "Borders");
    Publish(b, "Color");
    // An empty string is the default, so a group without data fields stores nothing for it; the
    // formula below is treated alike.
    b.String("DataFields", &TRLGroup::DataFields, &TRLGroup::SetDataFields).Default(std::string());
    b.String("DataFormula", &TRLGroup::DataFormula, &TRLGroup::SetDataFormula)
        .Default(std::string());
    // Enabled is in this list but not in those of TRLSubDetail and TRLReport.
    PublishAll(b, {"Degrade", "Enabled", "Font", "FooterMeasuring", "ForceMinBands", "FriendlyName",
                   "InsideMargins", "IntegralHeight", "Margins", "MaxBands", "MinBands",
                   "PageBreaking", "ParentColor", "ParentFont", "RealBounds", "Transparent",
                   "Visible", "AfterPrint", "BeforePrint"});
    // The event is declared in TRLCustomGroup; As makes its member pointer one of TRLGroup, the
    // type this builder works with.
    b.Event("OnGetBreak", OnGetBreakEventType(), As<TRLGroup>(&TRLCustomGroup::OnGetBreak));
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLSubDetail::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLSubDetail> b("TRLSubDetail");
    // The names come from several groups: DataSource is settled by PublishSkipper, AllowedBands
    // and the band limits by PublishPager, and the margins by PublishSite.
    PublishAll(b, {"AllowedBands", "Background", "Borders", "Color", "DataSource", "Degrade",
                   "Font", "FooterMeasuring", "ForceMinBands", "FriendlyName", "InsideMargins",
                   "IntegralHeight", "Margins", "MaxBands", "MinBands", "PageBreaking",
                   "ParentColor", "ParentFont"});
    // Read straight from the member but written through SetPositioning, so that loading a
    // definition takes the same path as a change made in code. The setter gets the number from the
    // enum table and casts it back to a band type.
    b.Enum("Positioning", RLReport::BandTypeInfo(),
           As<TRLSubDetail>(&TRLCustomSubDetail::Positioning),
           [](TRLSubDetail &c, int v) { c.SetPositioning(static_cast<TRLBandType>(v)); })
        .Default(static_cast<int>(btDetail));
    // RangeCount comes before RecordRange, so on loading the count is already set when the range
    // that uses it arrives. It is written only when the range is rrNextN.
    PublishAll(b, {"RangeCount", "RealBounds", "RecordRange", "Transparent", "Visible",
                   "AfterPrint", "BeforePrint", "OnDataCount", "OnDataRecord", "OnNeedData"});
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLReport::StaticClass() {
  static const TClassInfo info = [] {
    using T = TRLReport;
    TClassBuilder<T> b("TRLReport");
    Publish(b, "AllowedBands");
    // Published here directly because it belongs to the report alone; the shared lists go on
    // around it to keep the stored order.
    b.Boolean("AdjustableMargins", &T::AdjustableMargins, &T::SetAdjustableMargins).Default(false);
    PublishAll(b, {"Background", "Borders"});
    // A report has its own default, white, and writes its colour only while it does not take the
    // parent's. Idents lets definitions use colour names in place of numbers.
    b.Integer("Color", &T::Color, [](T &c, int v) { c.SetColor(v); })
        .Idents(::ColorIdents())
        .Default(static_cast<int>(clWhite))
        .StoredIf([](const T &c) { return !c.ParentColor(); });
    // An object with properties of its own: its description, with its own defaults, is the one
    // built by TRLCompositeOptions::StaticClass.
    b.template Object<TRLCompositeOptions>("CompositeOptions", &T::CompositeOptions,
                                           &T::SetCompositeOptions);
    Publish(b, "DataSource");
    b.template ComponentBy<TRLCustomPrintFilter>("DefaultFilter", &T::DefaultFilter,
                                                 &T::SetDefaultFilter);
    Publish(b, "Degrade");
    // Numbering starts at 1 unless the definition says otherwise.
    b.Integer("FirstPageNumber", As<T>(&TRLCustomReport::FirstPageNumber)).Default(1);
    PublishAll(b, {"Font", "FooterMeasuring", "ForceMinBands"});
    b.Boolean("ForcePrepare", As<T>(&TRLCustomReport::ForcePrepare)).Default(true);
    PublishAll(b, {"FriendlyName", "InsideMargins", "Margins", "MaxBands", "MinBands"});
    // Links this report to the one that follows it. The reference is read through GetNextReport
    // and set through SetNextReport, not through a member.
    b.template ComponentBy<TRLCustomReport>("NextReport", &T::GetNextReport, &T::SetNextReport);
    b.template Object<TRLPageSetup>("PageSetup", &T::PageSetup, &T::SetPageSetup);
    // Given here with an explicit default of false, as is ParentFont, instead of being passed to
    // Publish by name as the group and the sub-detail do.
    b.Boolean("ParentColor", &T::ParentColor, &T::SetParentColor).Default(false);
    b.Boolean("ParentFont", &T::ParentFont, &T::SetParentFont).Default(false);
    b.template Object<TRLPreviewOptions>("PreviewOptions", &T::PreviewOptions,
                                         &T::SetPreviewOptions);
    b.Boolean("PrintDialog", As<T>(&TRLCustomReport::PrintDialog)).Default(true);
    b.Boolean("PrintEmpty", As<T>(&TRLCustomReport::PrintEmpty)).Default(true);
    b.Enum("PrintQuality", PrintQualityInfo(), As<T>(&TRLCustomReport::PrintQuality))
        .Default(static_cast<int>(pqFullFeature));
    // For a report too, RangeCount is written only with the range rrNextN.
    PublishAll(b, {"RangeCount", "RealBounds", "RecordRange"});
    b.Boolean("ShowDesigners", As<T>(&TRLCustomReport::ShowDesigners)).Default(true);
    b.Boolean("ShowExplosion", As<T>(&TRLCustomReport::ShowExplosion)).Default(false);
    b.Boolean("ShowProgress", As<T>(&TRLCustomReport::ShowProgress)).Default(true);
    b.Boolean("ShowTracks", As<T>(&TRLCustomReport::ShowTracks)).Default(true);
    b.String("Title", &T::Title, &T::SetTitle).Default(std::string());
    // A job title that is empty or the same as the title says nothing new and is not stored: with
    // both set to "Sales" only Title is written.
    b.String("JobTitle", &T::JobTitle, &T::SetJobTitle).StoredIf([](const T &c) {
      return !c.JobTitle().empty() && c.JobTitle() != c.Title();
    });
    b.template ComponentBy<TRLExpressionParser>("ExpressionParser", &T::ExpressionParser,
                                                &T::SetExpressionParser);
    PublishAll(
        b, {"Transparent", "Visible", "AfterPrint", "BeforePrint", "OnDataCount", "OnDataRecord"});
    // Has the event type of the text controls' BeforeText, so one handler signature serves both.
    b.Event("OnFilterText", BeforeTextEventType(), As<T>(&TRLCustomReport::OnFilterText));
    Publish(b, "OnNeedData");
    // The event type is given by its plain name here, where the other events use a type function.
    b.Event("OnPageEnding", "TNotifyEvent", As<T>(&TRLCustomReport::OnPageEnding));
    b.Event("OnPageStarting", "TNotifyEvent", As<T>(&TRLCustomReport::OnPageStarting));
    return b.Build();
  }();
  return info;
}

namespace {

template <class T> void PublishLabelCommon(TClassBuilder<T> &b, bool caption) {
  // The start shared by TRLLabel and TRLDBText, in stored order. The caption is left out for data
  // texts, which take their text from a field or formula.
  PublishAll(b, {"Align", "Alignment", "Anchors"});
  // Labels size themselves by default, while PublishImage gives the same property a default of
  // false.
  b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
  PublishAll(b, {"Behavior", "Borders"});
  if (caption)
    Publish(b, "Caption");
}

} // namespace

const TClassInfo &TRLLabel::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLLabel> b("TRLLabel");
    PublishLabelCommon(b, true);
    PublishAll(b, {"Color", "Font", "FriendlyName", "Holder", "HoldStyle", "Layout", "ParentColor",
                   "ParentFont", "RealBounds", "SecondHolder", "SecondHoldStyle", "Transparent",
                   "Visible", "AfterPrint"});
    // Comes last, so the text event follows AfterPrint, and it supplies the BeforePrint that the
    // list above leaves out.
    PublishTextEvents(b);
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLAngleLabel::StaticClass() {
  static const TClassInfo info = [] {
    using T = TRLAngleLabel;
    TClassBuilder<T> b("TRLAngleLabel");
    // PublishLabelCommon cannot be used here: Angle and AngleBorders are stored between Alignment
    // and Anchors, in the middle of what it publishes.
    PublishAll(b, {"Align", "Alignment"});
    b.Float("Angle", &T::Angle, &T::SetAngle).StoredIf([](const T &c) {
      return std::fabs(c.Angle() - std::round(c.Angle())) < 0.1;
    });
    // Off by default, so it is written only for labels that turn it on.
    b.Boolean("AngleBorders", &T::AngleBorders, &T::SetAngleBorders).Default(false);
    Publish(b, "Anchors");
    b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
    PublishAll(b, {"Behavior", "Borders", "Caption", "Color", "Font", "FriendlyName", "Holder",
                   "HoldStyle", "Layout", "ParentColor", "ParentFont", "RealBounds", "SecondHolder",
                   "SecondHoldStyle", "Transparent", "Visible", "AfterPrint"});
    PublishTextEvents(b);
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLDBText::StaticClass() {
  static const TClassInfo info = [] {
    using T = TRLDBText;
    TClassBuilder<T> b("TRLDBText");
    // False leaves out Caption; the text properties of this class follow further down.
    PublishLabelCommon(b, false);
    Publish(b, "Color");
    // The field and the formula both default to empty, so a data text writes only the one that is
    // set.
    b.String("DataField", &T::DataField, &T::SetDataField).Default(std::string());
    b.String("DataFormula", &T::DataFormula, &T::SetDataFormula).Default(std::string());
    b.template ComponentBy<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource);
    b.String("DisplayMask", &T::DisplayMask, &T::SetDisplayMask).Default(std::string());
    PublishAll(b, {"Font", "FriendlyName", "Holder", "HoldStyle", "Layout", "ParentColor",
                   "ParentFont", "RealBounds", "SecondHolder", "SecondHoldStyle"});
    // Stands after the holder properties because that is its place in the stored order, although
    // it belongs with the data properties above.
    b.String("Text", &T::Text, &T::SetText).Default(std::string());
    PublishAll(b, {"Transparent", "Visible", "AfterPrint"});
    PublishTextEvents(b);
    return b.Build();
  }();
  return info;
}

namespace {

template <class T> void PublishImage(TClassBuilder<T> &b, bool picture) {
  PublishAll(b, {"Align", "Anchors"});
  b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(false);
  PublishAll(b, {"Behavior", "Borders"});
  b.Boolean("Center", &T::Center, &T::SetCenter).Default(false);
  // Tested at compile time, because TRLImage need not have DataField or DataSource at all.
  if constexpr (std::is_base_of_v<TRLCustomDBImage, T>) {
    b.String("DataField", &T::DataField, &T::SetDataField).Default(std::string());
    b.template ComponentBy<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource);
  }
  PublishAll(b, {"Font", "FriendlyName", "Holder", "HoldStyle"});
  // An ordinary test, so this line is compiled for both classes and each must have Picture with
  // its setter. For a data image the flag only keeps the property from being published.
  if (picture)
    b.template Object<TPicture>("Picture", &T::Picture, &T::SetPicture);
  Publish(b, "RealBounds");
  b.Boolean("Scaled", &T::Scaled, &T::SetScaled).Default(false);
  PublishAll(b, {"SecondHolder", "SecondHoldStyle"});
  b.Boolean("Stretch", &T::Stretch, &T::SetStretch).Default(false);
  PublishAll(b, {"Transparent", "Visible", "AfterPrint"});
  // Images use the BeforePrint event itself, with the event type of the sites, and so do not go
  // through PublishTextEvents.
  b.Event("BeforePrint", BeforePrintEventType(), As<T>(&TRLCustomControl::BeforePrint));
  Publish(b, "OnMeasureHeight");
}

} // namespace

const TClassInfo &TRLImage::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLImage> b("TRLImage");
    PublishImage(b, true);
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLDBImage::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLDBImage> b("TRLDBImage");
    // The picture of a data image is not published, so a definition holds the field and source to
    // take it from, not the image data.
    PublishImage(b, false);
    return b.Build();
  }();
  return info;
}

namespace RLReport {

void RegisterClasses() {
  // Definitions refer to classes by name, so this has to run before the first one is loaded. Each
  // call also builds the class description, which means that a property name unknown to Publish
  // throws here, and the classes after it stay unregistered.
  Classes::RegisterClass(TRLPanel::StaticClass());
  Classes::RegisterClass(TRLBand::StaticClass());
  Classes::RegisterClass(TRLDetailGrid::StaticClass());
  Classes::RegisterClass(TRLReport::StaticClass());
  Classes::RegisterClass(TRLGroup::StaticClass());
  Classes::RegisterClass(TRLSubDetail::StaticClass());
  Classes::RegisterClass(TRLLabel::StaticClass());
  Classes::RegisterClass(TRLAngleLabel::StaticClass());
  Classes::RegisterClass(TRLDBText::StaticClass());
  Classes::RegisterClass(TRLImage::StaticClass());
  Classes::RegisterClass(TRLDBImage::StaticClass());
  // Not a control placed on a page, but TRLReport refers to one through ExpressionParser, so
  // definitions can contain it.
  Classes::RegisterClass(TRLExpressionParser::StaticClass());
  // System information and aggregate results.
  Classes::RegisterClass(TRLSystemInfo::StaticClass());
  Classes::RegisterClass(TRLDBResult::StaticClass());
  // Multi-line text.
  Classes::RegisterClass(TRLMemo::StaticClass());
  // The descriptions of both memos are built in the memo source, with the help of
  // PublishMultiLine.
  Classes::RegisterClass(TRLDBMemo::StaticClass());
  // Shapes.
  Classes::RegisterClass(TRLDraw::StaticClass());
  // Barcodes.
  RLBarcode::RegisterClasses();
  // Rich text.
  RLRichText::RegisterClasses();
}

} // namespace RLReport
