// Weak references to objects, and the hooks scripts set on events: their order
// beside the own handler under each set mode, shared argument cells, removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/script/Scripter.h"

namespace {

TEST(WeakRef, AnswersNullOnceTheObjectHasGone) {
  auto *c = new TComponent(nullptr);
  TWeakRef a(c), b = a;
  EXPECT_EQ(a.Get(), c);
  EXPECT_TRUE(a == b);
  c->Free();
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_TRUE(b.Expired());
  TWeakRef none;
  EXPECT_FALSE(none.IsSet());
  EXPECT_FALSE(none.Expired());
}

TEST(EventHooks, RunBesideTheOwnHandlerInEachMode) {
  struct Case {
    TEventSetMode Mode;
    std::string Order;
  } cases[] = {
      {esAddEventOnBottom, "own,hook"},
      {esAddEventOnTop, "hook,own"},
      {esReplaceEvent, "hook"},
  };
  for (const Case &c : cases) {
    TComponent form(nullptr);
    auto *scripter = new TatPascalFormScripter(&form);
    TEvent<void(TObject *, bool &)> ev;
    std::string order;
    ev.Set("Own", [&](TObject *, bool &printIt) {
      order += order.empty() ? "own" : ",own";
      printIt = false;
    });
    scripter->EventSetMode = c.Mode;
    bool seen = true;
    scripter->EventBroker().SetEvent(form, ev, [&](TEventArgs &args) {
      order += order.empty() ? "hook" : ",hook";
      if (c.Mode == esAddEventOnBottom)
        seen = *static_cast<bool *>(args[1].Ptr);
    });
    bool printIt = true;
    ev(&form, printIt);
    EXPECT_EQ(order, c.Order) << c.Mode;
    if (c.Mode == esAddEventOnBottom) {
      EXPECT_FALSE(seen);
    }
    scripter->EventBroker().RestoreEvents();
    order.clear();
    ev(&form, printIt);
    EXPECT_EQ(order, "own");
    EXPECT_FALSE(ev.HasHooks());
  }
}

} // namespace
