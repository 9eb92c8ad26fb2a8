// The page-turning button.
#include "service/UBotaoActivePage.h"

void TBotaoActivePage::Loaded() {
  TInertComponent::Loaded();
  // A stored name that leads to a component of another type becomes null through the cast. Without
  // a page control Click does nothing; without a page it sets a null ActivePage.
  SetPageControl(dynamic_cast<TPageControl *>(ComCtrls::StoredReference(*this, "PageControl")));
  SetActivePage(dynamic_cast<TTabSheet *>(ComCtrls::StoredReference(*this, "ActivePage")));
}

void TBotaoActivePage::Click() {
  if (PageControl())
    PageControl()->ActivePage = ActivePage();
}

namespace UBotaoActivePage {

const TClassInfo &RegisterClass() {
  return ComponentReader::RegisterInertClass(
      "TBotaoActivePage", [](TComponent *owner, const TClassInfo &cls) -> TInertComponent * {
        return new TBotaoActivePage(owner, cls);
      });
}

} // namespace UBotaoActivePage
