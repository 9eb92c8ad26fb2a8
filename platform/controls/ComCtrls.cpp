// The page control's and the tab sheet's references.
#include "platform/controls/ComCtrls.h"

namespace ComCtrls {

// Registers the page control and the tab sheet with the component reader and turns the stored name
// of the active page into a live reference once loading is done.
TComponent *StoredReference(const TInertComponent &component, std::string_view property) {
  const TFormValue *value = component.Property(property);
  if (!value || value->Kind != vaIdent || !component.Owner())
    return nullptr;
  return component.Owner()->FindComponent(value->AsIdent());
}

const TClassInfo &RegisterPageControl() {
  return ComponentReader::RegisterInertClass(
      "TPageControl", [](TComponent *owner, const TClassInfo &cls) -> TInertComponent * {
        return new TPageControl(owner, cls);
      });
}

const TClassInfo &RegisterTabSheet() {
  return ComponentReader::RegisterInertClass(
      "TTabSheet", [](TComponent *owner, const TClassInfo &cls) -> TInertComponent * {
        return new TTabSheet(owner, cls);
      });
}

} // namespace ComCtrls

void TPageControl::Loaded() {
  TInertComponent::Loaded();
  // Looked up only now, because the page can be read after the page control itself; a value that
  // isn't an identifier gives null.
  ActivePage = ComCtrls::StoredReference(*this, "ActivePage");
}
