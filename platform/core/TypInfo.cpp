// Run-time class information: look-ups of names, enumerations, identifiers,
// properties, defined properties and published methods.
#include "platform/core/TypInfo.h"

#include "platform/core/Classes.h"
#include "platform/system/Strings.h"

// Answers questions about a class from tables held in its TClassInfo. Single look-ups start at the
// class itself and follow parent_ upwards, so the nearest declaration hides an ancestor's of the
// same name, and a failed search gives null. The listing methods go the other way, root class
// first. Names are compared through SameName, and results point into the tables, not at copies.
// The event part keeps hooks in a shared list that is replaced, not edited, on each change.
bool SameName(std::string_view a, std::string_view b) { return SameText(a, b); }

// The result is a reference, so an out-of-range value needs a string that outlives the call; it
// gets the static empty one.
const std::string &TEnumInfo::Name(int value) const {
  static const std::string none;
  if (value < 0 || value >= Count())
    return none;
  return names_[value];
}

// The position in names_ is the value, so the third name gives 2. An unknown name gives -1.
int TEnumInfo::Value(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (SameName(names_[i], name))
      return static_cast<int>(i);
  return -1;
}

// On a miss, value is left as the caller set it.
bool TIntIdentMap::IdentToInt(std::string_view name, int64_t &value) const {
  for (const auto &e : entries_)
    if (SameName(e.Name, name)) {
      value = e.Value;
      return true;
    }
  return false;
}

std::vector<std::string> TIntIdentMap::Names() const {
  std::vector<std::string> out;
  for (const auto &e : entries_)
    out.push_back(e.Name);
  return out;
}

// The first entry with the value wins. With A=1 and B=1, B converts to 1 but 1 converts back to A.
bool TIntIdentMap::IntToIdent(int64_t value, std::string &name) const {
  for (const auto &e : entries_)
    if (e.Value == value) {
      name = e.Name;
      return true;
    }
  return false;
}

void EventArgumentMismatch(const std::string &name) {
  throw EInvalidOperation("Event argument of an unexpected type " + name);
}

// Works on a copy of the list and then swaps the pointer, so a holder of the earlier list sees no
// change. With hooks A, B, a new C at hpTop gives C, A, B, and at another place A, B, C.
void TEventBase::SetHook(const void *setter, THookPlace place, TMethodCode code) {
  auto hooks = hooks_ ? std::make_shared<std::vector<TEventHook>>(*hooks_)
                      : std::make_shared<std::vector<TEventHook>>();
  for (TEventHook &h : *hooks)
    if (h.Setter == setter) {
      // A setter has one hook at most: setting it again swaps the code, keeps its position and
      // ignores place.
      h.Code = std::move(code);
      hooks_ = std::move(hooks);
      return;
    }
  TEventHook hook{setter, place, std::move(code)};
  if (place == hpTop)
    hooks->insert(hooks->begin(), std::move(hook));
  else
    hooks->push_back(std::move(hook));
  hooks_ = std::move(hooks);
}

void TEventBase::RemoveHook(const void *setter) {
  // Also guards the loop below, which dereferences hooks_ and would fail on a null list.
  if (!HasHook(setter))
    return;
  auto hooks = std::make_shared<std::vector<TEventHook>>();
  for (const TEventHook &h : *hooks_)
    if (h.Setter != setter)
      hooks->push_back(h);
  // Removing the last hook goes back to a null list, the state before the first SetHook.
  hooks_ = hooks->empty() ? nullptr : std::move(hooks);
}

bool TEventBase::HasHook(const void *setter) const {
  if (hooks_)
    for (const TEventHook &h : *hooks_)
      if (h.Setter == setter)
        return true;
  return false;
}

// Each kind has its own getter slot; kinds not named here share the ordinal one.
bool TPropInfo::Readable() const {
  switch (Kind) {
  case pkFloat: return static_cast<bool>(GetFloat);
  case pkString: return static_cast<bool>(GetStr);
  case pkVariant: return static_cast<bool>(GetVariant);
  case pkStrings: return static_cast<bool>(GetLines);
  case pkClass:
  case pkComponent: return static_cast<bool>(GetObject);
  case pkMethod: return static_cast<bool>(GetEvent);
  default: return static_cast<bool>(GetOrd);
  }
}

bool TPropInfo::Writable() const {
  switch (Kind) {
  case pkFloat: return static_cast<bool>(SetFloat);
  case pkString: return static_cast<bool>(SetStr);
  case pkVariant: return static_cast<bool>(SetVariant);
  case pkStrings: return static_cast<bool>(SetLines);
  // A getter alone is enough here, since the object it returns can be filled in place without
  // being replaced.
  case pkClass: return static_cast<bool>(SetObject) || static_cast<bool>(GetObject);
  case pkComponent: return static_cast<bool>(SetObject);
  // An event has no setter slot: GetEvent gives access for reading and binding alike.
  case pkMethod: return static_cast<bool>(GetEvent);
  default: return static_cast<bool>(SetOrd);
  }
}

// The class itself counts as a match.
bool TClassInfo::InheritsFrom(std::string_view className) const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    if (SameName(c->name_, className))
      return true;
  return false;
}

bool TClassInfo::IsComponent() const { return InheritsFrom(TComponent::StaticClass()); }

// Only this class's own factory is tried; an ancestor's would create an object of the wrong class.
TComponent *TClassInfo::CreateComponent(TComponent *owner) const {
  if (!componentFactory_)
    throw EInvalidOperation("Cannot create an instance of " + name_);
  return componentFactory_(owner);
}

TPersistent *TClassInfo::CreateItem(TCollection *collection) const {
  if (!itemFactory_)
    throw EInvalidOperation("Cannot create an instance of " + name_);
  return itemFactory_(collection);
}

TPersistent *TClassInfo::CreateObject() const {
  if (!objectFactory_)
    throw EInvalidOperation("Cannot create an instance of " + name_);
  return objectFactory_();
}

// Searches publicProps_ alone; properties in props_ are found by FindProperty.
const TPropInfo *TClassInfo::FindPublicProperty(std::string_view name) const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    for (const auto &p : c->publicProps_)
      if (SameName(p.Name, name))
        return &p;
  return nullptr;
}

const TMemberInfo *TClassInfo::FindMember(std::string_view name) const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    for (const auto &m : c->members_)
      if (SameName(m.Name, name))
        return &m;
  return nullptr;
}

const TMemberInfo *TClassInfo::DefaultProperty() const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    for (const auto &m : c->members_)
      if (m.IsDefault)
        return &m;
  return nullptr;
}

const TPropInfo *TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    for (const auto &p : c->props_)
      if (SameName(p.Name, name))
        return &p;
  return nullptr;
}

const TDefinedProp *TClassInfo::FindDefinedProperty(std::string_view name) const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    for (const auto &d : c->defined_)
      if (SameName(d.Name, name))
        return &d;
  return nullptr;
}

const TMethodInfo *TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo *c = this; c; c = c->parent_)
    for (const auto &m : c->methods_)
      if (SameName(m.Name, name))
        return &m;
  return nullptr;
}

// The chain is gathered from the class upwards and walked in reverse, so ancestors' entries come
// first.
std::vector<const TDefinedProp *> TClassInfo::DefinedProperties() const {
  std::vector<const TClassInfo *> chain;
  for (const TClassInfo *c = this; c; c = c->parent_)
    chain.push_back(c);
  std::vector<const TDefinedProp *> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto &d : (*it)->defined_)
      out.push_back(&d);
  return out;
}

// Each name appears once. If the ancestor declares Left, Top and the class declares Top, Width,
// the result is Left, the class's Top, Width.
std::vector<const TPropInfo *> TClassInfo::Properties() const {
  std::vector<const TClassInfo *> chain;
  for (const TClassInfo *c = this; c; c = c->parent_)
    chain.push_back(c);
  std::vector<const TPropInfo *> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto &p : (*it)->props_) {
      bool overridden = false;
      for (auto &q : out)
        if (SameName(q->Name, p.Name)) {
          q = &p; // a redeclaration keeps the ancestor's place
          overridden = true;
        }
      if (!overridden)
        out.push_back(&p);
    }
  return out;
}
