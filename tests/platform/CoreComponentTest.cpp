// Components: ownership and freeing order, names, references and free
// notifications, loading state, events, collections, assignment and sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Classes.h"

namespace {

// Exercises component lifetime, naming, references, events, collections and sets. Many cases build
// small trees of logging components under a TOwned root, free parts of them and compare the shared
// g_log with the expected order of events. That log lives for the whole process, so a case that
// compares it must clear it first; cases that ignore it may leave entries behind.
std::vector<std::string> g_log;

// Logs what happens to it, so tests can see the order of events.
class TLogged : public TComponent {
  VLX_CLASS(TLogged, TComponent)
public:
  explicit TLogged(TComponent *owner) : TComponent(owner) {}
  // The derived body runs before the TComponent part is destroyed, so the name can still be read
  // here.
  ~TLogged() override { g_log.push_back("destroy " + Name()); }
  void Notification(TComponent *c, TOperation op) override {
    TComponent::Notification(c, op);
    // The component's own removal is skipped, so a "hears" entry always concerns another
    // component. The name of c is read during the call, which needs c to be still intact when the
    // notice goes out.
    if (op == opRemove && c != this)
      g_log.push_back(Name() + " hears " + c->Name() + " go");
  }
  // Logs only after the inherited call, so the entry marks the end of the base class's work.
  void Loaded() override {
    TComponent::Loaded();
    g_log.push_back("loaded " + Name());
  }
  TComponentRef<TComponent> Link;
};

} // namespace

// The info is a local static, built on the first call; later calls return the same object, so its
// address can serve as the identity of the class.
const TClassInfo &TLogged::StaticClass() {
  static const TClassInfo info = TClassBuilder<TLogged>("TLogged").Build();
  return info;
}

namespace {

// The new component belongs to the given owner, so callers keep a plain pointer and must not use
// it once the owner has gone. SetName can throw if a sibling already has the name.
TLogged *Make(TComponent *owner, const std::string &name) {
  auto *c = new TLogged(owner);
  c->SetName(name);
  return c;
}

TEST(CoreComponent, OwnerKeepsCreationOrderAndFreesLastFirst) {
  g_log.clear();
  {
    // The inner block ends the root's life before the log is compared; the pointers a, b and c die
    // with it.
    TOwned<TComponent> root(new TComponent(nullptr));
    auto *a = Make(root.get(), "A");
    auto *b = Make(root.get(), "B");
    auto *c = Make(root.get(), "C");
    ASSERT_EQ(root->ComponentCount(), 3);
    EXPECT_EQ(root->Components(0), a);
    EXPECT_EQ(root->Components(2), c);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(b->Owner(), root.get());
    EXPECT_EQ(root->FindComponent("b"), b); // case is ignored
    EXPECT_EQ(root->FindComponent(""), nullptr);
    EXPECT_EQ(root->FindComponent("D"), nullptr);
    // With three components the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_THROW(root->Components(3), EListError);
  }
  // Only destructions are expected here: when the owner goes, A and B log no notice about C even
  // though they outlive it.
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroy C", "destroy B", "destroy A"}));
}

TEST(CoreComponent, FreeingOneTellsItsSiblingsAndLeavesTheOwner) {
  g_log.clear();
  TOwned<TComponent> root(new TComponent(nullptr));
  auto *a = Make(root.get(), "A");
  auto *b = Make(root.get(), "B");
  b->Free();
  EXPECT_EQ(root->ComponentCount(), 1);
  // The notice comes before the destructor's entry, so listeners see B while it still exists. B's
  // own notice is filtered out in TLogged::Notification.
  EXPECT_EQ(g_log, (std::vector<std::string>{"A hears B go", "destroy B"}));
  EXPECT_EQ(a->ComponentIndex(), 0);
}

TEST(CoreComponent, Names) {
  TOwned<TComponent> root(new TComponent(nullptr));
  auto *a = Make(root.get(), "Label1");
  auto *b = new TComponent(root.get());
  struct Case {
    const char *name;
    const char *error; // nullptr: accepted
  } cases[] = {
      {"Label2", nullptr},
      {"label1", "A component named label1 already exists"},
      {"1abc", "'1abc' is not a valid component name"},
      {"a b", "'a b' is not a valid component name"},
      {"_x9", nullptr},
      {"", nullptr},
  };
  // The cases run in order on the same component, so each accepted name replaces the previous one.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error) {
      try {
        b->SetName(c.name);
        // ADD_FAILURE records the problem and lets the loop go on, whereas FAIL would return and
        // skip the remaining names.
        ADD_FAILURE() << "accepted";
      } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message, c.error);
      }
    } else {
      EXPECT_NO_THROW(b->SetName(c.name));
      EXPECT_EQ(b->Name(), c.name);
    }
  }
  a->SetName("LABEL1"); // the same name in other case is not a clash with itself
  EXPECT_EQ(a->Name(), "LABEL1");
  // Two unnamed components live side by side.
  new TComponent(root.get());
  // The count covers a, b and the new component. The last case left b with an empty name, so b and
  // the new one are the unnamed pair.
  EXPECT_EQ(root->ComponentCount(), 3);
}

TEST(CoreComponent, ReferenceClearsWhenItsComponentGoes) {
  TOwned<TComponent> root(new TComponent(nullptr));
  TOwned<TComponent> other(new TComponent(nullptr));
  auto *holder = Make(root.get(), "Holder");
  auto *target = Make(other.get(), "Target");
  int cleared = 0;
  // The counter is captured by reference and read after the target is freed. It must end at 1, so
  // assigning the target must not fire the callback.
  holder->Link.OnCleared = [&] { ++cleared; };
  holder->Link = target;
  EXPECT_EQ(holder->Link.Get(), target);
  target->Free();
  EXPECT_EQ(holder->Link.Get(), nullptr);
  EXPECT_FALSE(holder->Link);
  EXPECT_EQ(cleared, 1);

  // A holder that goes first leaves nothing behind in its target.
  auto *t2 = Make(other.get(), "T2");
  holder->Link = t2;
  holder->Free();
  t2->Free(); // would touch freed memory if the reference had stayed registered
  {
    // Two references share one target: one lets go by assignment, the other by leaving scope, and
    // the target outlives both.
    TComponentRef<TComponent> r1(root.get()), r2(root.get());
    r1 = nullptr;
  }
  EXPECT_EQ(root->ComponentCount(), 0);
}

TEST(CoreComponent, FreeNotificationAcrossOwners) {
  g_log.clear();
  TOwned<TComponent> form1(new TComponent(nullptr));
  TOwned<TComponent> form2(new TComponent(nullptr));
  auto *a = Make(form1.get(), "A");
  auto *b = Make(form2.get(), "B");
  // The two components have different owners, so A hears of B only because it registers here. The
  // caller is the listener and the argument is the component watched.
  a->FreeNotification(b);
  EXPECT_TRUE(a->ComponentState.Contains(csFreeNotification));
  b->Free();
  EXPECT_EQ(g_log, (std::vector<std::string>{"A hears B go", "destroy B"}));
  g_log.clear();
  auto *c = Make(form2.get(), "C");
  a->FreeNotification(c);
  // Withdrawing the registration leaves only C's own destruction in the log.
  a->RemoveFreeNotification(c);
  c->Free();
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroy C"}));
}

TEST(CoreComponent, DestroyingStateReachesOwnedComponents) {
  TOwned<TComponent> root(new TComponent(nullptr));
  auto *a = Make(root.get(), "A");
  auto *inner = Make(a, "Inner");
  bool innerDestroying = false;
  // A watcher that samples the state of one component at the moment of its removal notice; after
  // that the watched pointer must not be used.
  struct TWatch : TComponent {
    TWatch(TComponent *o, TComponent *watched, bool *flag)
        : TComponent(o), watched_(watched), flag_(flag) {}
    void Notification(TComponent *c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == opRemove && c == watched_)
        *flag_ = watched_->ComponentState.Contains(csDestroying);
    }
    TComponent *watched_;
    bool *flag_;
  };
  TOwned<TComponent> watcher(new TWatch(nullptr, inner, &innerDestroying));
  // The watcher has no owner in common with inner, so it must register explicitly.
  inner->FreeNotification(watcher.get());
  // Freeing a also takes down inner, which it owns. By the time the watcher is told, inner must
  // already carry csDestroying.
  a->Free();
  EXPECT_TRUE(innerDestroying);
}

TEST(CoreComponent, LoadedClearsLoading) {
  g_log.clear();
  TOwned<TLogged> c(new TLogged(nullptr));
  c->SetName("X");
  // The flag is set by hand, since nothing is streamed in here.
  c->ComponentState.Include(csLoading);
  c->Loaded();
  EXPECT_FALSE(c->ComponentState.Contains(csLoading));
  EXPECT_EQ(g_log, std::vector<std::string>{"loaded X"});
  // Destroys the component after the comparison, so its "destroy X" entry does not count.
  c.reset();
}

TEST(CoreComponent, Events) {
  TEvent<void(TObject *, int &, bool &)> ev;
  EXPECT_FALSE(ev);
  int seen = 0;
  // The handler reads 3 and writes 7 back through the reference, so the caller's v changes.
  ev.Set("Direct", [&](TObject *, int &v, bool &handled) {
    seen = v;
    v = 7;
    handled = true;
  });
  int v = 3;
  bool handled = false;
  ev(nullptr, v, handled);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(handled);

  // Generic code sees the arguments by type and writes back through references.
  TOwned<TComponent> sender(new TComponent(nullptr));
  // Binding replaces the direct handler: v goes from 7 to 8, where the old handler would have set
  // it to 7 again. The arguments arrive as typed pointers, so the type must match before a cast.
  ev.Bind("FromScript", [&](TEventArgs &args) {
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].Object, sender.get());
    EXPECT_EQ(*args[1].Type, typeid(int));
    *static_cast<int *>(args[1].Ptr) += 1;
    *static_cast<bool *>(args[2].Ptr) = false;
  });
  EXPECT_EQ(ev.MethodName, "FromScript");
  ev(sender.get(), v, handled);
  EXPECT_EQ(v, 8);
  EXPECT_FALSE(handled);
  ev.Clear();
  EXPECT_FALSE(ev.Assigned());
  EXPECT_TRUE(ev.MethodName.empty());
}

class TItem : public TCollectionItem {
  VLX_CLASS(TItem, TCollectionItem)
public:
  explicit TItem(TCollection *c) : TCollectionItem(c) {}
  // Copies the value only from another TItem; other sources go to the base class.
  void Assign(const TPersistent &source) override {
    if (auto *o = dynamic_cast<const TItem *>(&source)) {
      Value = o->Value;
      return;
    }
    TCollectionItem::Assign(source);
  }
  int Value = 0;
};

} // namespace

const TClassInfo &TItem::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TItem>("TItem").Integer("Value", &TItem::Value).Build();
  return info;
}

namespace {

TEST(CoreComponent, Collections) {
  // The collection is given the item class and creates its items from it, which is why the casts
  // to TItem below hold.
  TCollection items(TItem::StaticClass());
  auto *first = static_cast<TItem *>(items.Add());
  first->Value = 1;
  static_cast<TItem *>(items.Add())->Value = 2;
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Items(1)->Index(), 1);
  EXPECT_EQ(first->Collection(), &items);
  TCollection copy(TItem::StaticClass());
  copy.Assign(items);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TItem *>(copy.Items(1))->Value, 2);
  // Removing index 0 moves the second item down, so its Index becomes 0.
  delete first; // an item leaves its collection when freed
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Items(0)->Index(), 0);
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
  EXPECT_THROW(items.Items(0), EListError);
}

TEST(CoreComponent, AssignBetweenUnrelatedClassesFails) {
  TOwned<TComponent> c(new TComponent(nullptr));
  TCollection items(TItem::StaticClass());
  try {
    items.Assign(*c);
    FAIL();
  } catch (const EConvertError &e) {
    // The message names the source class first and the target second.
    EXPECT_EQ(e.Message, "Cannot assign a TComponent to a TCollection");
  }
}

TEST(CoreComponent, Sets) {
  TComponentState s{csLoading, csInline};
  EXPECT_TRUE(s.Contains(csInline));
  EXPECT_FALSE(s.Contains(csReading));
  // Each element occupies the bit numbered by its enum value.
  EXPECT_EQ(s.Bits(), (1u << csLoading) | (1u << csInline));
  s.Exclude(csLoading);
  EXPECT_EQ(s, TComponentState{csInline});
  // Plus is union and times is intersection; sets without a common element give an empty product.
  EXPECT_EQ(s + TComponentState{csReading}, (TComponentState{csInline, csReading}));
  EXPECT_TRUE((s * TComponentState{csReading}).Empty());
}

} // namespace
