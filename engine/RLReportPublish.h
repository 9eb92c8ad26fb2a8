// Publishing the properties that every report control class shares, for the
// units that build the class information of the control classes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/RLReport.h"

namespace RLReportPublish {

// Events and fields of a base class, seen as members of the class registered.
template <class T, class M, class B> M T::*As(M B::*member) { return member; }

// The properties every report control class shares, by streamed name.
template <class T> bool PublishControl(TClassBuilder<T> &b, const std::string &name) {
  if (name == "Align")
    b.Enum(name, RLReport::ControlAlignInfo(), &T::Align, [](T &c, int v) {
       c.SetAlign(static_cast<TRLControlAlign>(v));
     }).Default(static_cast<int>(faNone));
  else if (name == "Alignment")
    b.Enum(name, RLReport::TextAlignmentInfo(), &T::Alignment, [](T &c, int v) {
       c.SetAlignment(static_cast<TRLTextAlignment>(v));
     }).Default(static_cast<int>(taLeftJustify));
  else if (name == "Anchors")
    b.Set(name, RLReport::AnchorsInfo(), &T::Anchors, &T::SetAnchors).Default(int64_t(0));
  else if (name == "Behavior")
    b.Set(name, RLReport::BehaviorInfo(), As<T>(&TRLCustomControl::Behavior)).Default(int64_t(0));
  else if (name == "Borders")
    b.template Object<TRLBorders>(name, &T::Borders, &T::SetBorders);
  else if (name == "Caption")
    b.String(name, &T::Caption, &T::SetCaption).StoredIf([](const T &c) {
      return c.IsCaptionStored();
    });
  else if (name == "Color")
    b.Integer(name, &T::Color, [](T &c, int v) { c.SetColor(v); })
        .Idents(::ColorIdents())
        .StoredIf([](const T &c) { return !c.ParentColor(); });
  else if (name == "Font")
    b.template Object<TControlFont>(name, [](const T &c) -> const TControlFont * {
       return &const_cast<T &>(c).FontObject();
     }).StoredIf([](const T &c) { return !c.ParentFont(); });
  else if (name == "FriendlyName")
    b.String(name, &T::FriendlyName, &T::SetFriendlyName).StoredIf([](const T &c) {
      return !c.FriendlyName().empty() && c.FriendlyName() != c.Name();
    });
  else if (name == "Holder")
    b.template ComponentBy<TRLCustomControl>(name, &T::Holder, &T::SetHolder);
  else if (name == "HoldStyle")
    b.Enum(name, RLReport::HoldStyleInfo(), &T::HoldStyle, [](T &c, int v) {
       c.SetHoldStyle(static_cast<TRLHoldStyle>(v));
     }).Default(static_cast<int>(hsAsColumn));
  else if (name == "Layout")
    b.Enum(name, RLReport::TextLayoutInfo(), &T::Layout, [](T &c, int v) {
       c.SetLayout(static_cast<TRLTextLayout>(v));
     }).Default(static_cast<int>(tlTop));
  else if (name == "ParentColor")
    b.Boolean(name, &T::ParentColor, &T::SetParentColor).Default(true);
  else if (name == "ParentFont")
    b.Boolean(name, &T::ParentFont, &T::SetParentFont).Default(true);
  else if (name == "RealBounds")
    b.template Object<TRLRealBounds>(name, &T::RealBounds, &T::SetRealBounds);
  else if (name == "SecondHolder")
    b.template ComponentBy<TRLCustomControl>(name, &T::SecondHolder, &T::SetSecondHolder);
  else if (name == "SecondHoldStyle")
    b.Enum(name, RLReport::HoldStyleInfo(), &T::SecondHoldStyle, [](T &c, int v) {
       c.SetSecondHoldStyle(static_cast<TRLHoldStyle>(v));
     }).Default(static_cast<int>(hsAsColumn));
  else if (name == "Transparent")
    b.Boolean(name, &T::Transparent, &T::SetTransparent).Default(true);
  else if (name == "Visible")
    b.Boolean(name, &T::Visible, &T::SetVisible).Default(true);
  else if (name == "Enabled")
    b.Boolean(name, &T::Enabled, &T::SetEnabled).Default(true);
  else if (name == "AfterPrint")
    b.Event(name, AfterPrintEventType(), As<T>(&TRLCustomControl::AfterPrint));
  else if (name == "OnMeasureHeight")
    b.Event(name, "TNotifyEvent", As<T>(&TRLCustomControl::OnMeasureHeight));
  else
    return false;
  return true;
}

// Several of the shared properties, in the order given; a name that is none
// of them is a fault of the class's list.
template <class T>
void PublishControls(TClassBuilder<T> &b, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (!PublishControl(b, n))
      throw EPropertyError(std::string("Property ") + n + " is not shared by report controls");
}

// The memos' list, for memos and the rich text controls derived from them;
// data fields come with the data classes, lines with the others.
template <class T> void PublishMultiLine(TClassBuilder<T> &b, int64_t behaviorDefault) {
  PublishControls(b, {"Align", "Alignment", "Anchors"});
  b.Boolean("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(true);
  PublishControls(b, {"Behavior"});
  b.Default(behaviorDefault);
  PublishControls(b, {"Borders", "Color"});
  if constexpr (std::is_base_of_v<TRLCustomDBMemo, T>) {
    b.String("DataField", &T::DataField, &T::SetDataField).Default(std::string());
    b.String("DataFormula", &T::DataFormula, &T::SetDataFormula).Default(std::string());
    b.template ComponentBy<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource);
  }
  PublishControls(b, {"Font", "FriendlyName", "Holder", "HoldStyle"});
  b.Boolean("IntegralHeight", &T::IntegralHeight, &T::SetIntegralHeight).Default(false);
  PublishControls(b, {"Layout"});
  if constexpr (std::is_base_of_v<TRLCustomMemo, T>)
    b.Strings("Lines", &T::LineList, &T::SetLineList);
  PublishControls(b, {"ParentColor", "ParentFont", "RealBounds", "SecondHolder", "SecondHoldStyle",
                      "Transparent", "Visible"});
  b.Boolean("WordWrap", &T::WordWrap, &T::SetWordWrap).Default(true);
  PublishControls(b, {"AfterPrint"});
  b.Event("BeforePrint", BeforeTextEventType(), As<T>(&TRLCustomControl::BeforeText));
  PublishControls(b, {"OnMeasureHeight"});
}

// A class's information from its published names in declaration order;
// publish declares one name on the builder.
template <class T, class P>
TClassInfo BuildFromNames(const std::string &className, P publish,
                          const std::vector<std::string> &names) {
  TClassBuilder<T> b(className);
  for (const std::string &n : names)
    publish(b, n);
  return b.Build();
}

} // namespace RLReportPublish
