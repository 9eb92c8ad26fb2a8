// The component model: assignment, ownership, names, free notification,
// self-clearing references, collections and the class registry.
#include "platform/core/Classes.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Keeps components, their references and their collections consistent while objects come and go.
// Ownership, free notification and references each hold links on both sides, and the teardown in
// BeforeDestruction undoes them in a fixed order, so that no list keeps a pointer to a dead
// component. Weak references work apart from this, through a small counted block that outlives its
// object. The registry at the end maps class names to class information, regardless of ASCII
// letter case.
void EraseOne(std::vector<TComponent *> &list, TComponent *c) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end())
    list.erase(it);
}

} // namespace

// ---- TPersistent

const TClassInfo &TPersistent::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPersistent>("TPersistent").Build();
  return info;
}

// The default asks the source to write itself into this object. If the source has no override of
// AssignTo either, that call ends in AssignError on the destination, which names both classes.
void TPersistent::Assign(const TPersistent &source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent &dest) const { dest.AssignError(this); }

void TPersistent::AssignError(const TPersistent *source) const {
  std::string sourceName = source ? source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

// ---- TComponent

const TClassInfo &TComponent::StaticClass() {
  static const TClassInfo info = TClassBuilder<TComponent>("TComponent")
                                     .String("Name", &TComponent::Name, &TComponent::SetName)
                                     .Stored(false)
                                     .Integer("Tag", &TComponent::Tag)
                                     .Default(0)
                                     .Build();
  return info;
}

// ---- TObject and weak references

TObject::~TObject() {
  // The block must outlive the object while weak references hold it. With two of them Refs is 3;
  // this drops it to 2 with Object null, and the last reference to let go deletes the block.
  if (life_) {
    life_->Object = nullptr;
    if (--life_->Refs == 0)
      delete life_;
  }
}

TWeakRef::TWeakRef(const TObject *object) {
  if (!object)
    return;
  // Made at the first weak reference, so an object nobody refers to this way has no block. Refs
  // starts at 1 for the object and becomes 2 below.
  if (!object->life_)
    object->life_ = new TObjectLife{const_cast<TObject *>(object), 1}; // the object's own hold
  life_ = object->life_;
  ++life_->Refs;
}

TWeakRef &TWeakRef::operator=(const TWeakRef &other) noexcept {
  // Counting up before the release keeps the block alive in a self-assignment: a count of 1 goes
  // to 2 and back to 1, not to 0.
  if (other.life_)
    ++other.life_->Refs;
  Release();
  life_ = other.life_;
  return *this;
}

TWeakRef &TWeakRef::operator=(TWeakRef &&other) noexcept {
  // Moving onto itself would otherwise release the hold and lose the block.
  if (this != &other) {
    Release();
    life_ = other.life_;
    other.life_ = nullptr;
  }
  return *this;
}

void TWeakRef::Release() noexcept {
  if (life_ && --life_->Refs == 0)
    delete life_;
  life_ = nullptr;
}

const TEventTypeInfo &NotifyEventType() {
  static const TEventTypeInfo info{"TNotifyEvent", {EventParam<TObject *>("Sender")}};
  return info;
}

namespace {
thread_local bool loadingCreation = false;
} // namespace

TLoadingCreation::TLoadingCreation() { loadingCreation = true; }
// Clears the flag in case no component was constructed to consume it.
TLoadingCreation::~TLoadingCreation() { loadingCreation = false; }

TComponent::TComponent(TComponent *owner) {
  // Only the component being created: those its constructor makes in turn
  // are not being read.
  if (std::exchange(loadingCreation, false))
    ComponentState.Include(csLoading);
  // The owner's notification goes out from here, while the derived constructors have yet to run,
  // so receivers may use the new component only as a plain TComponent.
  if (owner)
    owner->InsertComponent(this);
}

TComponent::~TComponent() {
  ParentLinksChanged();
  // After Free this returns at once. On a plain delete the teardown may run only here, when the
  // derived parts are already gone and their overrides no longer answer.
  BeforeDestruction();
  // A reference set while the component was going is cleared as well.
  while (!refs_.empty()) {
    TComponentRefBase *r = refs_.back();
    refs_.pop_back();
    r->target_ = nullptr;
  }
}

void TComponent::Free() {
  // Runs the teardown while the object is still whole, so that overrides in derived classes take
  // part.
  BeforeDestruction();
  delete this;
}

void TComponent::BeforeDestruction() {
  if (destructionDone_)
    return;
  // Set before any callback, since one of them may lead back here.
  destructionDone_ = true;
  Destroying();
  // Each entry is taken off before its callback, and the list is looked at afresh each turn,
  // because OnCleared may add or drop references.
  while (!refs_.empty()) {
    TComponentRefBase *r = refs_.back();
    refs_.pop_back();
    r->target_ = nullptr;
    if (r->OnCleared)
      r->OnCleared();
  }
  while (!freeNotifies_.empty()) {
    TComponent *other = freeNotifies_.back();
    freeNotifies_.pop_back();
    // The link is held on both sides; dropping the other side first leaves it no pointer to this
    // component.
    EraseOne(other->freeNotifies_, this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // Leaving the owner comes last, after the owned components are gone; the owner and its other
  // components hear opRemove then.
  if (owner_)
    owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
  ParentLinksChanged();
  if (ComponentState.Contains(csDestroying))
    return;
  // Marks the whole owned tree before any of it is freed, so a component told of a removal can see
  // that it is going too. The check above ends repeated calls.
  ComponentState.Include(csDestroying);
  for (TComponent *c : components_)
    c->Destroying();
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // The last component goes first. Either branch clears its owner before Free, so its own
    // teardown doesn't call back into this list.
    TComponent *c = components_.back();
    // Components that asked to be told leave with a notification; the rest
    // go quietly, as all of them are going.
    if (c->ComponentState.Contains(csFreeNotification)) {
      RemoveComponent(c);
    } else {
      components_.pop_back();
      c->owner_ = nullptr;
    }
    c->Free();
  }
}

TComponent *TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[index];
}

int TComponent::ComponentIndex() const {
  if (!owner_)
    return -1;
  auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
  return it == owner_->components_.end() ? -1 : static_cast<int>(it - owner_->components_.begin());
}

// Searches the directly owned components only. An empty name finds nothing, so that any number of
// unnamed components can share an owner.
TComponent *TComponent::FindComponent(std::string_view name) const {
  if (name.empty())
    return nullptr;
  for (TComponent *c : components_)
    if (SameName(c->name_, name))
      return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent *component) {
  if (component->owner_ == this)
    return;
  // Checked before the component leaves its old owner, so a clash throws with both owners
  // unchanged.
  if (!component->name_.empty() && FindComponent(component->name_))
    throw EComponentError("A component named " + component->name_ + " already exists");
  if (component->owner_)
    component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  // Sent once the link stands, so the new component is itself among those that hear of the
  // insertion.
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent *component) {
  if (component->owner_ != this)
    return;
  // Sent while the component is still in the list, so it hears of its own removal along with the
  // others.
  Notification(component, opRemove);
  EraseOne(components_, component);
  component->owner_ = nullptr;
}

void TComponent::SetName(const std::string &name) {
  if (name == name_)
    return;
  if (!name.empty() && !Classes::IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  // A respelling that SameName takes as equal skips the search, which would find this very
  // component and refuse the change.
  if (owner_ && !SameName(name, name_) && owner_->FindComponent(name))
    throw EComponentError("A component named " + name + " already exists");
  name_ = name;
}

void TComponent::Loaded() { ComponentState.Exclude(csLoading); }

void TComponent::FreeNotification(TComponent *other) {
  if (!other || other == this)
    return;
  // Components of one owner hear of each other through the owner already.
  if (!owner_ || other->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
      // Stored before the call back, which ends the recursion: A stores B, B stores A, and A's
      // second call finds B already there.
      freeNotifies_.push_back(other);
      other->FreeNotification(this);
    }
  }
  // Set for components of one owner too, because DestroyComponents reads it to decide whether a
  // removal is announced.
  ComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent *other) {
  if (!other)
    return;
  RemoveNotification(other);
  other->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent *other) {
  EraseOne(freeNotifies_, other);
  if (freeNotifies_.empty())
    ComponentState.Exclude(csFreeNotification);
}

// Overrides need to call this version: it drops the free-notification link on removal and passes
// the news down to the owned components.
void TComponent::Notification(TComponent *component, TOperation operation) {
  if (operation == opRemove && component)
    RemoveFreeNotification(component);
  // Owned components hear of what their owner hears; the list may change meanwhile.
  for (size_t i = 0; i < components_.size(); ++i)
    components_[i]->Notification(component, operation);
}

void TComponent::SetParentComponent(TComponent *) {}

void TComponent::SetChildOrder(TComponent *, int) {}

// ---- TComponentRefBase

void TComponentRefBase::Reset(TComponent *target) {
  if (target == target_)
    return;
  if (target_) {
    auto &refs = target_->refs_;
    auto it = std::find(refs.begin(), refs.end(), this);
    if (it != refs.end())
      refs.erase(it);
  }
  target_ = target;
  if (target_)
    target_->refs_.push_back(this);
}

// ---- Collections

const TClassInfo &TCollectionItem::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCollectionItem>("TCollectionItem").Build();
  return info;
}

// An item enters the list from its own constructor, which Add relies on.
TCollectionItem::TCollectionItem(TCollection *collection) : collection_(collection) {
  if (collection_)
    collection_->items_.push_back(this);
}

// Takes the item out of its collection, unless Clear has already cut the link.
TCollectionItem::~TCollectionItem() {
  if (collection_) {
    auto &items = collection_->items_;
    auto it = std::find(items.begin(), items.end(), this);
    if (it != items.end())
      items.erase(it);
  }
}

int TCollectionItem::Index() const {
  if (!collection_)
    return -1;
  auto &items = collection_->items_;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

TPersistent *TCollectionItem::GetOwner() const { return collection_; }

const TClassInfo &TCollection::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCollection>("TCollection").Build();
  return info;
}

TCollection::TCollection(const TClassInfo &itemClass, TPersistent *owner)
    : itemClass_(&itemClass), owner_(owner) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem *TCollection::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[index];
}

TCollectionItem *TCollection::Add() {
  size_t before = items_.size();
  TPersistent *item = itemClass_->CreateItem(this);
  // The constructor must have appended exactly this item: with 3 items before, there must be 4,
  // the new one last. Otherwise the item is deleted, and its destructor removes it from the list
  // if it had joined.
  if (items_.size() != before + 1 || items_.back() != item) {
    delete item;
    throw EInvalidOperation("Invalid collection item class " + itemClass_->Name());
  }
  return items_.back();
}

void TCollection::Clear() {
  while (!items_.empty()) {
    TCollectionItem *item = items_.back();
    items_.pop_back();
    // The item is already off the list, so its destructor has nothing to look for.
    item->collection_ = nullptr;
    delete item;
  }
}

void TCollection::Assign(const TPersistent &source) {
  if (auto *other = dynamic_cast<const TCollection *>(&source)) {
    // Clearing first would empty the source as well.
    if (other == this)
      return;
    Clear();
    // Each copy is a new item of this collection's own item class, filled through that item's
    // Assign.
    for (TCollectionItem *item : other->items_)
      Add()->Assign(*item);
    return;
  }
  TPersistent::Assign(source);
}

// ---- Registry

namespace Classes {

namespace {

// Orders names with ASCII capitals folded to small letters, so "TLabel" and "TLABEL" are one key.
// When one name begins the other, the shorter comes first: "TEdit" before "TEditor".
struct NameLess {
  bool operator()(const std::string &a, const std::string &b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z')
        x += 32;
      if (y >= 'A' && y <= 'Z')
        y += 32;
      if (x != y)
        return x < y;
    }
    return a.size() < b.size();
  }
};

std::map<std::string, const TClassInfo *, NameLess> &Registry() {
  // Built on first use, so a registration made during static initialisation finds it ready.
  static std::map<std::string, const TClassInfo *, NameLess> registry;
  return registry;
}

} // namespace

// Registers the class and then its ancestors up to the first one known. Registering the same class
// twice does nothing, but a different class under a taken name throws.
void RegisterClass(const TClassInfo &info) {
  auto &registry = Registry();
  for (const TClassInfo *c = &info; c; c = c->Parent()) {
    auto it = registry.find(c->Name());
    if (it != registry.end()) {
      if (it->second == c)
        return; // its ancestors are there already
      throw EFilerError("A class named " + c->Name() + " already exists");
    }
    registry.emplace(c->Name(), c);
  }
}

// Removes this class alone, leaving its ancestors, and only if the name still stands for this very
// class information.
void UnRegisterClass(const TClassInfo &info) {
  auto &registry = Registry();
  auto it = registry.find(info.Name());
  if (it != registry.end() && it->second == &info)
    registry.erase(it);
}

// Gives null for an unknown name, where FindClass throws.
const TClassInfo *GetClass(std::string_view name) {
  auto &registry = Registry();
  auto it = registry.find(std::string(name));
  return it == registry.end() ? nullptr : it->second;
}

std::vector<const TClassInfo *> RegisteredClasses() {
  std::vector<const TClassInfo *> out;
  for (const auto &entry : Registry())
    out.push_back(entry.second);
  return out;
}

const TClassInfo &FindClass(std::string_view name) {
  const TClassInfo *info = GetClass(name);
  if (!info)
    throw EClassNotFound("Class " + std::string(name) + " not found");
  return *info;
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "Label1" passes, "1Label"
// and the empty text do not.
bool IsValidIdent(std::string_view text) {
  if (text.empty())
    return false;
  auto alpha = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (!alpha(text[0]))
    return false;
  for (unsigned char c : text)
    if (!alpha(c) && !(c >= '0' && c <= '9'))
      return false;
  return true;
}

} // namespace Classes
