// The page control and its tab sheets. Nothing draws them here: they keep
// what a definition stores, as inert components do, except that the page
// control's active page and a sheet's page control are real references,
// which a button that turns pages sets and reads.
#pragma once

#include "platform/streaming/ComponentReader.h"

class TPageControl : public TInertComponent {
public:
  using TInertComponent::TInertComponent;
  TComponentRef<TComponent> ActivePage;
  // The stored ActivePage names a component of the owner.
  void Loaded() override;
};

class TTabSheet : public TInertComponent {
public:
  using TInertComponent::TInertComponent;
  // The page control the sheet is read inside.
  TPageControl *PageControl() const { return dynamic_cast<TPageControl *>(GetParentComponent()); }
};

namespace ComCtrls {

// The component of owner that a stored reference property names; null when
// there is none.
TComponent *StoredReference(const TInertComponent &component, std::string_view property);

const TClassInfo &RegisterPageControl();
const TClassInfo &RegisterTabSheet();

} // namespace ComCtrls
