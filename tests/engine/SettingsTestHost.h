// Helpers of the settings-object tests: a component that owns one of each
// settings object and logs what they tell it, and the platform writer's rule
// of which properties a definition holds (stored, and not equal to the default),
// and pictures made from bitmaps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/RLReportSettings.h"
#include "platform/streaming/FormData.h"

namespace SettingsTest {

// Stands in for the control, site or report that owns settings objects.
class THost : public TComponent, public TRLSettingsOwner, public TRLPageSetupOwner {
  VLX_CLASS(THost, TComponent)
public:
  explicit THost(TComponent *owner)
      : TComponent(owner), Borders(this), Margins(this), PageSetup(this), RealBounds(this),
        Background(this), Degrade(this) {}

  void SettingsAdjustBounds() override { Log.push_back("AdjustBounds"); }
  void SettingsRepaint() override { Log.push_back("Repaint"); }
  bool SettingsFullFeature() const override { return FullFeature; }
  TColor SettingsColor() const override { return Color; }
  void SettingsLoadMetrics() override { Log.push_back("LoadMetrics"); }

  // Joins the log into one line, then empties it.
  std::string TakeLog() {
    std::string line;
    for (const auto &entry : Log)
      line += (line.empty() ? "" : " ") + entry;
    Log.clear();
    return line;
  }

  TRLBorders Borders;
  TRLMargins Margins;
  TRLPageSetup PageSetup;
  TRLRealBounds RealBounds;
  TRLBackground Background;
  TRLDegradeEffect Degrade;
  std::vector<std::string> Log;
  bool FullFeature = true;
  TColor Color = clWhite;
};

inline const TClassInfo &THost::StaticClass() {
  static const TClassInfo info = TClassBuilder<THost>("TSettingsHost")
                                     .Object<TRLBorders>("Borders", &THost::Borders)
                                     .Object<TRLMargins>("Margins", &THost::Margins)
                                     .Object<TRLPageSetup>("PageSetup", &THost::PageSetup)
                                     .Object<TRLRealBounds>("RealBounds", &THost::RealBounds)
                                     .Object<TRLBackground>("Background", &THost::Background)
                                     .Object<TRLDegradeEffect>("Degrade", &THost::Degrade)
                                     .Build();
  return info;
}

// The properties a definition of object holds, named by path, as the
// platform's writer chooses them: published ones that are stored and differ
// from their default, then the defined ones the class writes.
inline void StoredProperties(const TPersistent &object, const std::string &prefix,
                             std::vector<TFormProperty> &out) {
  for (const TPropInfo *p : object.ClassType().Properties()) {
    if (!p->Stored(object))
      continue;
    std::string name = prefix + p->Name;
    switch (p->Kind) {
    case pkClass:
      if (TPersistent *sub = p->GetObject(object))
        StoredProperties(*sub, name + ".", out);
      break;
    case pkInteger: {
      int64_t v = p->GetOrd(object);
      if (!p->Default.IsEmpty() && v == p->Default.AsInt64())
        break;
      std::string ident;
      if (p->Idents && p->Idents->IntToIdent(v, ident))
        out.push_back({name, TFormValue::Ident(ident)});
      else
        out.push_back({name, TFormValue::Integer(v)});
      break;
    }
    case pkBoolean: {
      bool v = p->GetOrd(object) != 0;
      if (!p->Default.IsEmpty() && v == p->Default.AsBoolean())
        break;
      out.push_back({name, TFormValue::Boolean(v)});
      break;
    }
    case pkEnumeration: {
      int64_t v = p->GetOrd(object);
      if (!p->Default.IsEmpty() && v == p->Default.AsInt64())
        break;
      out.push_back({name, TFormValue::Ident(p->EnumType->Name(int(v)))});
      break;
    }
    case pkFloat: {
      double v = p->GetFloat(object);
      if (v == (p->Default.IsEmpty() ? 0.0 : p->Default.AsDouble()))
        break;
      out.push_back({name, TFormValue::ExtendedFloat(v)});
      break;
    }
    default: break;
    }
  }
  for (const TDefinedProp *d : object.ClassType().DefinedProperties()) {
    TFormValue value;
    if (d->Write && d->Write(object, value))
      out.push_back({prefix + d->Name, value});
  }
}

inline std::vector<std::string> StoredNames(const TPersistent &object) {
  std::vector<TFormProperty> props;
  StoredProperties(object, "", props);
  std::vector<std::string> names;
  for (const auto &p : props)
    names.push_back(p.Name);
  return names;
}

// A picture holding bitmap, as a background's picture property holds one.
inline std::unique_ptr<TPicture> PictureOf(std::unique_ptr<TBitmap> bitmap) {
  auto picture = std::make_unique<TPicture>();
  picture->SetGraphic(std::move(bitmap));
  return picture;
}

} // namespace SettingsTest
