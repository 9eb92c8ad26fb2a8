// The run-time information of the control tree: the enumerations by name and
// every published property of the panel, the band and the detail grid with
// the default its constructor gives, in the order definitions store them.
#include <cmath>

#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"

// Enumerations that other units of the engine publish too.
namespace RLReport {

// The accessors in this group build their description on the first call and return the same object
// afterwards, so callers may keep the reference. The names carry no numbers, which means that
// their order has to follow the values of the C++ enumeration.
const TEnumInfo &TextAlignmentInfo() {
  static const TEnumInfo info("TRLTextAlignment",
                              {"taLeftJustify", "taRightJustify", "taCenter", "taJustify"});
  return info;
}
const TEnumInfo &TextLayoutInfo() {
  static const TEnumInfo info("TRLTextLayout", {"tlTop", "tlCenter", "tlBottom", "tlJustify"});
  return info;
}
// A new hold style has to be entered at the position its enumeration value has, because the names
// after it would otherwise shift to other values.
const TEnumInfo &HoldStyleInfo() {
  static const TEnumInfo info("TRLHoldStyle",
                              {"hsAsColumn", "hsHorizontally", "hsVertically", "hsRelatively",
                               "hsCopyWidth", "hsCopyHeight", "hsCopySize"});
  return info;
}
// These are the elements of a set rather than the choices of a single value, so several of them
// may hold at once.
const TEnumInfo &AnchorsInfo() {
  static const TEnumInfo info("TRLControlAnchorsType", {"fkLeft", "fkTop", "fkRight", "fkBottom"});
  return info;
}
const TEnumInfo &BehaviorInfo() {
  static const TEnumInfo info("TRLControlBehaviorType", {"beSiteExpander"});
  return info;
}
// TRLCustomBand::WriteSurface acts on pbBeforePrint, and SurfaceClosed acts on pbAfterPrint by
// invalidating the report's page.
const TEnumInfo &PageBreakingInfo() {
  static const TEnumInfo info("TRLPageBreaking", {"pbNone", "pbBeforePrint", "pbAfterPrint"});
  return info;
}

} // namespace RLReport

namespace {

using namespace RLReport;
using RLReportPublish::As;

// This and the next two descriptions are used by the property table below alone, so they stay
// local to the unit.
const TEnumInfo &CompletionInfo() {
  static const TEnumInfo info("TRLCompletionType",
                              {"ctNone", "ctFullPage", "ctMaxBands", "ctMinBands"});
  return info;
}
// Describes the elements of the band's Options set. Its one element makes TRLCustomBand::CheckFit
// skip the early test of the whole height and leaves the page decision to WriteSurface.
const TEnumInfo &BandOptionInfo() {
  static const TEnumInfo info("TRLBandOption", {"boOptimisticPageBreak"});
  return info;
}
// The order decides how grid cells advance: along the row first, or down the column first.
const TEnumInfo &OrganizationInfo() {
  static const TEnumInfo info("TRLDetailGridOrganization", {"goInRows", "goInColumns"});
  return info;
}

// One published property of a report control class, by its streamed name.
template <class T> void Publish(TClassBuilder<T> &b, const std::string &name) {
  // Properties common to the controls are handled there, and the chain below sees just the names
  // it does not take. A name known to neither ends in EPropertyError, so a misspelt entry in the
  // lists further down shows up when that class's information is first built.
  if (RLReportPublish::PublishControl(b, name))
    return;
  if (name == "AlignToBottom") {
    // The condition is settled at compile time, so the band member is not even named for a panel,
    // where it would not compile. A band name given for a panel is still matched and simply adds
    // nothing. As<T> is needed because the member pointer belongs to TRLCustomBand and the builder
    // works on T.
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Boolean(name, As<T>(&TRLCustomBand::AlignToBottom)).Default(false);
  } else if (name == "AutoExpand") {
    // This is the default of a plain control. The band and the grid, whose constructor switches
    // AutoExpand on, replace it with true right after publishing the name.
    b.Boolean(name, &T::AutoExpand, &T::SetAutoExpand).Default(false);
  } else if (name == "AutoSize") {
    b.Boolean(name, &T::AutoSize, &T::SetAutoSize).Default(false);
  } else if (name == "Background") {
    b.template Object<TRLBackground>(name, &T::Background, &T::SetBackground);
  } else if (name == "BandType") {
    // No default is given here; TRLBand adds btDetail itself. The setter receives a plain integer
    // and has to turn it back into the enumeration before SetBandType can realign the band.
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Enum(name, RLReport::BandTypeInfo(), &T::BandType,
             [](T &c, int v) { c.SetBandType(static_cast<TRLBandType>(v)); });
  } else if (name == "CarbonCopies") {
    // The default is also the lowest value that SetCarbonCopies lets through, so smaller numbers
    // in a definition end up as 1.
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Integer(name, &T::CarbonCopies, &T::SetCarbonCopies).Default(1);
  } else if (name == "ColCount") {
    if constexpr (std::is_base_of_v<TRLCustomDetailGrid, T>)
      b.Integer(name, &T::ColCount, &T::SetColCount).Default(1);
  } else if (name == "ColSpacing") {
    // The value is stored by the number of columns, not by a default. With one column the spacing
    // has no effect: GetCellRect multiplies it by ColCount - 1, which is 0, and by the column
    // index, which is 0 too.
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
    // Computable starts as true, and a band that clears it is neither passed to ComputeDetail nor
    // counted in DetailsInSurface.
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
    // With this default, a band that does not fit is moved whole to a new page when one can hold
    // it, instead of being cut.
    if constexpr (std::is_base_of_v<TRLCustomBand, T>)
      b.Boolean(name, As<T>(&TRLCustomBand::IntegralHeight)).Default(true);
  } else if (name == "Margins") {
    b.template Object<TRLMargins>(name, &T::Margins, &T::SetMargins);
  } else if (name == "Options") {
    // The default is given as a bit mask, so 0 stands for the empty set.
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
    // An event is described by the type of its parameters, which must agree with the arguments the
    // control passes when it calls the handler.
    b.Event(name, BeforePrintEventType(), As<T>(&TRLCustomControl::BeforePrint));
  } else if (name == "OnDraw") {
    b.Event(name, OnDrawEventType(), As<T>(&TRLCustomSite::OnDraw));
  } else
    throw EPropertyError("Property " + name + " is not known to the control classes");
}

} // namespace

namespace RLReport {

const TEnumInfo &AutoSizeDirInfo() {
  static const TEnumInfo info("TRLAutoSizeDirType", {"asWidthDir", "asHeightDir"});
  return info;
}
// The states are held as a set, because a control can be in several at once, for instance printing
// while its bounds are being restored.
const TEnumInfo &ControlStateInfo() {
  static const TEnumInfo info("TRLControlStateType",
                              {"stPrinting", "stAligningControls", "stAdjustingHoldeds",
                               "stAdjustingBounds", "stExpandingParent", "stRestoringBounds",
                               "stMeasuringHeights"});
  return info;
}
// Besides its use as an ordinary enumeration, this description is handed to the RecordAction
// parameter of the data record event. raBlankAndRetain makes the controls below that skipper print
// without text.
const TEnumInfo &RecordActionInfo() {
  static const TEnumInfo info("TRLRecordAction",
                              {"raUseIt", "raIgnoreIt", "raUseAndRetain", "raBlankAndRetain"});
  return info;
}

} // namespace RLReport

// The flag true after a parameter's name marks one that the handler may change and the caller
// reads back. TRLCustomControl::CanPrint passes PrintIt this way and gives up the print when it
// returns false.
const TEventTypeInfo &BeforePrintEventType() {
  static const TEventTypeInfo info{
      "TRLBeforePrintEvent", {EventParam<TObject *>("Sender"), EventParam<bool>("PrintIt", true)}};
  return info;
}
// Nothing can be changed here, as the control has already been printed when the handler runs.
const TEventTypeInfo &AfterPrintEventType() {
  static const TEventTypeInfo info{"TRLAfterPrintEvent", {EventParam<TObject *>("Sender")}};
  return info;
}
// Both the text and the decision come back to CanPrint. The changed text becomes the caption,
// provided that no later handler refuses the print.
const TEventTypeInfo &BeforeTextEventType() {
  static const TEventTypeInfo info{"TRLBeforeTextEvent",
                                   {EventParam<TObject *>("Sender"),
                                    EventParam<std::string>("Text", true),
                                    EventParam<bool>("PrintIt", true)}};
  return info;
}
// The handler may replace the value, its text and the decision to compute, so these three are
// passed back while the sender is not.
const TEventTypeInfo &OnComputeEventType() {
  static const TEventTypeInfo info{
      "TRLOnComputeEvent",
      {EventParam<TObject *>("Sender"), EventParam<Variant>("Value", true),
       EventParam<std::string>("Text", true), EventParam<bool>("ComputeIt", true)}};
  return info;
}
// None of the parameters is passed back. The handler works by drawing on the surface it is given,
// which arrives as a pointer and so is the caller's own object.
const TEventTypeInfo &OnDrawEventType() {
  static const TEventTypeInfo info{"TRLOnDrawEvent",
                                   {EventParam<TObject *>("Sender"),
                                    EventParam<TRLGraphicSurface *>("Surface"),
                                    EventParam<TRect>("Rect")}};
  return info;
}
const TEventTypeInfo &OnDataCountEventType() {
  static const TEventTypeInfo info{
      "TRLOnDataCountEvent", {EventParam<TObject *>("Sender"), EventParam<int>("DataCount", true)}};
  return info;
}
const TEventTypeInfo &OnNeedDataEventType() {
  static const TEventTypeInfo info{
      "TRLOnNeedDataEvent", {EventParam<TObject *>("Sender"), EventParam<bool>("MoreData", true)}};
  return info;
}
// The record and copy numbers are for reading, whereas Eof and RecordAction return the handler's
// answer. The enumeration's description goes along with RecordAction so that its values are known
// by name.
const TEventTypeInfo &OnDataRecordEventType() {
  static const TEventTypeInfo info{
      "TRLOnDataRecordEvent",
      {EventParam<TObject *>("Sender"), EventParam<int>("RecNo"), EventParam<int>("CopyNo"),
       EventParam<bool>("Eof", true),
       EventParam<TRLRecordAction>("RecordAction", true, &RLReport::RecordActionInfo())}};
  return info;
}
const TEventTypeInfo &OnGetBreakEventType() {
  static const TEventTypeInfo info{
      "TRLOnGetBreakEvent", {EventParam<TObject *>("Sender"), EventParam<bool>("BreakIt", true)}};
  return info;
}

// Valid indexes run from 0 to Count - 1. With 3 entries, both -1 and 3 raise EListError instead of
// reading outside the list.
TRLCustomControl *TRLControlList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return (*items_)[index];
}

// Items is marked as the default property, so that a script can index the list object directly.
// The call goes through the method above and keeps its range check.
const TClassInfo &TRLControlList::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRLControlList>("TRLControlList")
          .Public()
          .Integer("Count", &TRLControlList::Count)
          .IndexedProperty(
              "Items", {Param<int>("Index")}, MemberType<TRLCustomControl *>(),
              [](TRLControlList &l, TMemberCall &c) { c.Return(l.Items(c.Arg<int>(0))); })
          .DefaultProperty()
          .Build();
  return info;
}

// What report code reaches of every control beyond its published properties.
const TClassInfo &TRLCustomControl::StaticClass() {
  using T = TRLCustomControl;
  // Wraps a search function into the form a script call needs, returning whatever object it finds.
  // The Find functions may give null; the Request functions return a reference, whose address is
  // taken, and raise an error when nothing is found.
  auto object = [](auto find) { return [find](T &t, TMemberCall &c) { c.Return(find(t)); }; };
  // These members are public and not published: code can reach them, but they are not part of the
  // property lists that the concrete classes build. Holdeds and MasterReport are given a getter
  // alone, so they can be read and not assigned. The fields holding points and rectangles need
  // small setters, since the builder takes functions for writing them.
  static const TClassInfo info =
      TClassBuilder<T>("TRLCustomControl")
          .Public()
          .Set("AutoSizeDir", RLReport::AutoSizeDirInfo(), &T::AutoSizeDir)
          .Boolean("AutoExpand", &T::AutoExpand, &T::SetAutoExpand)
          .Boolean("AutoTrunc", &T::AutoTrunc, &T::SetAutoTrunc)
          .Set("ControlState", RLReport::ControlStateInfo(), &T::ControlState)
          .Integer("ClientHeight", &T::ClientHeight, &T::SetClientHeight)
          .Integer("ClientWidth", &T::ClientWidth, &T::SetClientWidth)
          .PublicProperty("HolderOffset", &T::HolderOffset,
                          [](T &t, TPoint p) { t.HolderOffset = p; })
          .PublicProperty("SecondHolderOffset", &T::SecondHolderOffset,
                          [](T &t, TPoint p) { t.SecondHolderOffset = p; })
          .PublicProperty("OldBoundsRect", &T::OldBoundsRect,
                          [](T &t, TRect r) { t.OldBoundsRect = r; })
          .PublicProperty("PeekBoundsRect", &T::PeekBoundsRect,
                          [](T &t, TRect r) { t.PeekBoundsRect = r; })
          .PublicProperty("ClientRect", &T::ClientRect, [](T &t, TRect r) { t.SetClientRect(r); })
          .PublicProperty("Holdeds", [](T &t) { return &t.HoldedList(); })
          .PublicProperty("MasterReport", &T::MasterReport)
          // A control a script creates takes its place by its parent.
          .PublicProperty(
              "Parent", [](T &t) { return t.Parent(); },
              [](T &t, TComponent *parent) { t.SetParent(parent); })
          .PublicMethod("SetBounds",
                        {Param<int>("ALeft"), Param<int>("ATop"), Param<int>("AWidth"),
                         Param<int>("AHeight")},
                        [](T &t, TMemberCall &c) {
                          // The arguments are taken by position, so their order must stay the same
                          // as in the parameter list just above: left, top, width, height.
                          t.SetBounds(c.Arg<int>(0), c.Arg<int>(1), c.Arg<int>(2), c.Arg<int>(3));
                        })
          .PublicFunction("IsMeasurable", {}, MemberType<bool>(),
                          [](T &t, TMemberCall &c) { c.Return(t.IsMeasurable()); })
          .PublicMethod("MeasureHeight", {}, [](T &t, TMemberCall &) { t.MeasureHeight(); })
          .PublicMethod("PushBoundsRect", {}, [](T &t, TMemberCall &) { t.PushBoundsRect(); })
          .PublicMethod("PopBoundsRect", {}, [](T &t, TMemberCall &) { t.PopBoundsRect(); })
          .PublicMethod("Print", {}, [](T &t, TMemberCall &) { t.Print(); })
          .PublicMethod("Realign", {}, [](T &t, TMemberCall &) { t.Realign(); })
          .PublicFunction("FindParentSite", {}, MemberType<TRLCustomSite *>(),
                          object([](T &t) { return t.FindParentSite(); }))
          .PublicFunction("FindParentBand", {}, MemberType<TRLCustomBand *>(),
                          object([](T &t) { return t.FindParentBand(); }))
          .PublicFunction("FindParentGroup", {}, MemberType<TRLCustomGroup *>(),
                          object([](T &t) { return t.FindParentGroup(); }))
          .PublicFunction("FindParentPager", {}, MemberType<TRLCustomPager *>(),
                          object([](T &t) { return t.FindParentPager(); }))
          .PublicFunction("FindParentSkipper", {}, MemberType<TRLCustomSkipper *>(),
                          object([](T &t) { return t.FindParentSkipper(); }))
          .PublicFunction("FindParentReport", {}, MemberType<TRLCustomReport *>(),
                          object([](T &t) { return t.FindParentReport(); }))
          .PublicFunction("FindParentSurface", {}, MemberType<TRLGraphicSurface *>(),
                          object([](T &t) { return t.FindParentSurface(); }))
          .PublicFunction("RequestParentPager", {}, MemberType<TRLCustomPager *>(),
                          object([](T &t) { return &t.RequestParentPager(); }))
          .PublicFunction("RequestParentSkipper", {}, MemberType<TRLCustomSkipper *>(),
                          object([](T &t) { return &t.RequestParentSkipper(); }))
          .PublicFunction("RequestParentReport", {}, MemberType<TRLCustomReport *>(),
                          object([](T &t) { return &t.RequestParentReport(); }))
          .PublicFunction("RequestParentSurface", {}, MemberType<TRLGraphicSurface *>(),
                          object([](T &t) { return &t.RequestParentSurface(); }))
          .Build();
  return info;
}

const TClassInfo &TRLCustomSite::StaticClass() {
  using T = TRLCustomSite;
  // Adds what scripts may do with a site beyond an ordinary control. The surface is handed out as
  // a pointer to the site's own object, so drawing on it changes the site directly.
  static const TClassInfo info =
      TClassBuilder<T>("TRLCustomSite")
          .Public()
          .PublicProperty("Surface", [](T &t) { return &t.OpenedSurface(); })
          .PublicMethod("OpenSurface", {}, [](T &t, TMemberCall &) { t.OpenSurface(); })
          .PublicMethod("CloseSurface", {}, [](T &t, TMemberCall &) { t.CloseSurface(); })
          .PublicMethod("DrawClient", {}, [](T &t, TMemberCall &) { t.DrawClient(); })
          .PublicMethod("Initialize", {}, [](T &t, TMemberCall &) { t.Initialize(); })
          .PublicMethod("ComputeDetail", {Param<TRLCustomControl *>("Caller")},
                        [](T &t, TMemberCall &c) { t.ComputeDetail(c.Arg<TRLCustomControl *>(0)); })
          .Build();
  return info;
}

// No member lists are written for these intermediate classes. The band properties are added by
// TRLBand and TRLDetailGrid, each choosing from the shared Publish function the names it offers.
VLX_PLAIN_CLASS(TRLCustomPanel)
VLX_PLAIN_CLASS(TRLCustomBandSet)
VLX_PLAIN_CLASS(TRLCustomBand)

const TClassInfo &TRLCustomDetailGrid::StaticClass() {
  // Both indexes have getters without setters. The grid moves through its cells itself while
  // printing, and a change from outside would upset the position it keeps in GridTop and
  // GridBottom.
  static const TClassInfo info =
      TClassBuilder<TRLCustomDetailGrid>("TRLCustomDetailGrid")
          .Public()
          .Integer("ColIndex", [](const TRLCustomDetailGrid &g) { return g.ColIndex; })
          .Integer("RowIndex", [](const TRLCustomDetailGrid &g) { return g.RowIndex; })
          .Build();
  return info;
}

const TClassInfo &TRLPanel::StaticClass() {
  // The names are published in the order given, which is the order definitions store them in, so a
  // new property must be inserted at its proper place and not simply appended. The panel needs no
  // defaults of its own, so it can use the common routine instead of a loop.
  static const TClassInfo info = RLReportPublish::BuildFromNames<TRLPanel>(
      "TRLPanel", Publish<TRLPanel>,
      {"Align",        "Alignment",       "Anchors",        "AutoExpand", "AutoSize",
       "Background",   "Behavior",        "Borders",        "Color",      "Degrade",
       "Font",         "FriendlyName",    "Holder",         "HoldStyle",  "InsideMargins",
       "Layout",       "Margins",         "ParentColor",    "ParentFont", "RealBounds",
       "SecondHolder", "SecondHoldStyle", "Transparent",    "Visible",    "AfterPrint",
       "BeforePrint",  "OnDraw",          "OnMeasureHeight"});
  return info;
}

const TClassInfo &TRLBand::StaticClass() {
  // Calling the lambda at once lets the loop run inside the initialisation of the static object,
  // so the information is built a single time even though it takes several statements.
  static const TClassInfo info = [] {
    TClassBuilder<TRLBand> b("TRLBand");
    // The order is again the stored one. CarbonCopies comes before GroupIndex, and setting a group
    // index replaces the copy count with that of a band already in the group, so swapping the two
    // could change the result.
    for (const char *n :
         {"AlignToBottom",  "AutoExpand",     "AutoSize",     "Background",   "BandType",
          "Borders",        "CarbonCopies",   "Color",        "Completion",   "Computable",
          "Degrade",        "Font",           "FriendlyName", "GroupIndex",   "InsideMargins",
          "IntegralHeight", "Margins",        "Options",      "PageBreaking", "ParentColor",
          "ParentFont",     "RealBounds",     "Transparent",  "Visible",      "AfterPrint",
          "BeforePrint",    "OnMeasureHeight"}) {
      // Default applies to the property added last, so the corrections below have to follow this
      // call within the same pass.
      Publish(b, n);
      std::string name = n;
      // The replaced defaults must agree with the constructors: TRLCustomBand switches AutoExpand
      // on, while the shared table says false. BandType has no default in that table at all.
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
  // The grid offers fewer names than the band. BandType is absent because the constructor fixes it
  // to btDetail, and AlignToBottom, CarbonCopies and Options are left out too. A grid that joins a
  // group still takes over its copy count through SetGroupIndex.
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
      // BandType needs no correction here, unlike in TRLBand, since the grid does not publish it.
      if (name == "AutoExpand")
        b.Default(true);
    }
    return b.Build();
  }();
  return info;
}

namespace RLReport {

// The description belongs to the settings unit and is passed on, so both places share one object
// instead of keeping two lists in step.
const TEnumInfo &ControlAlignInfo() { return RLReportSettings::ControlAlignInfo(); }

// The order must match the name table in TRLCustomBand::GetBandTypeName, which is indexed by the
// same values but leaves out the prefix.
const TEnumInfo &BandTypeInfo() {
  static const TEnumInfo info("TRLBandType", {"btHeader", "btTitle", "btColumnHeader", "btDetail",
                                              "btColumnFooter", "btSummary", "btFooter"});
  return info;
}

TRect MarginsPixels(const TRLMargins &m) { return m.Pixels(); }

} // namespace RLReport
