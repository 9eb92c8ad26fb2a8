// The button that turns a page control to its page. The bitmap button's
// other settings are kept as stored, as an inert component keeps them.
#pragma once

#include "platform/controls/ComCtrls.h"

class TBotaoActivePage : public TInertComponent {
public:
  TBotaoActivePage(TComponent *owner, const TClassInfo &cls) : TInertComponent(owner, cls) {}

  TPageControl *PageControl() const { return pageControl_.Get(); }
  void SetPageControl(TPageControl *value) {
    if (value != pageControl_.Get())
      pageControl_ = value;
  }
  TTabSheet *ActivePage() const { return activePage_.Get(); }
  void SetActivePage(TTabSheet *value) {
    if (value != activePage_.Get())
      activePage_ = value;
  }

  // The stored PageControl and ActivePage name components of the owner.
  void Loaded() override;
  // Selects ActivePage (no page when it is nil) on PageControl, when set. The
  // button's own click, its OnClick and modal result, never fire.
  void Click();

private:
  TComponentRef<TPageControl> pageControl_;
  TComponentRef<TTabSheet> activePage_;
};

namespace UBotaoActivePage {

const TClassInfo &RegisterClass();

} // namespace UBotaoActivePage
