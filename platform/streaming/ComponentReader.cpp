// The component stream reader: creates, names and parents each object, sets
// its properties through the class registry, resolves references and events
// once the stream is read, and calls Loaded in creation order.
#include "platform/streaming/ComponentReader.h"

#include <algorithm>

#include "platform/system/Streams.h"

// Builds the run-time information of inert classes, which have no C++ class of their own.
class TInertClassBuilder {
public:
  // The factory below captures the address of the new class information, so the object must keep
  // that address for as long as instances are created. Returning it in a unique_ptr allows this:
  // moving the pointer into a list does not move the object.
  static std::unique_ptr<TClassInfo> Make(const std::string &name,
                                          const ComponentReader::TInertFactory &factory = nullptr) {
    auto info = std::make_unique<TClassInfo>(name, &TInertComponent::StaticClass());
    const TClassInfo *self = info.get();
    info->inert_ = true;
    info->componentFactory_ = [self, factory](TComponent *owner) -> TComponent * {
      return factory ? factory(owner, *self) : new TInertComponent(owner, *self);
    };
    return info;
  }
};

namespace {

// The chart pack's parts (series, tools, functions) are read as inert objects
// inside an inert chart, whatever their class: the pack is not built here.
bool InsideInertChart(const TComponent *parent) {
  // Climbs from parent to parent and stops at the first one that is not an inert component, so a
  // chart further out than that is not found. A null parent ends the loop at once and answers
  // false.
  for (auto *c = dynamic_cast<const TInertComponent *>(parent); c;
       c = dynamic_cast<const TInertComponent *>(c->GetParentComponent()))
    if (c->ClassType().Name() == "TChart" || c->ClassType().Name() == "TDBChart")
      return true;
  return false;
}

// An inert class of the name for chart parts, kept out of the class registry.
const TClassInfo &ChartPartClass(const std::string &className) {
  // The list is static because each component keeps a pointer to its class information. Growing
  // the vector moves only the unique_ptrs, so references answered earlier stay valid.
  static std::vector<std::unique_ptr<TClassInfo>> parts;
  for (const auto &p : parts)
    if (p->Name() == className)
      return *p;
  parts.push_back(TInertClassBuilder::Make(className));
  return *parts.back();
}

[[noreturn]] void PropertyError(const std::string &name) {
  throw EReadError("Property " + name + " does not exist");
}

[[noreturn]] void ReadOnlyError() { throw EReadError("Property is read-only"); }

// Cuts a stored name at its dots: "Font.Name" gives Font and Name. The result has at least one
// part, even for an empty name, so callers may use the first and last part without a check.
std::vector<std::string> SplitDots(const std::string &name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos)
      return parts;
    start = dot + 1;
  }
}

// The ordinal that a stored value gives an integer, boolean, enumeration or set property.
int64_t OrdinalValue(const TPropInfo &prop, const TFormValue &value) {
  switch (prop.Kind) {
  case pkInteger:
  case pkInt64: {
    int64_t v;
    // An identifier is accepted only when the property has a table of named constants that knows
    // it; that call fills v.
    if (value.IsInteger())
      v = value.Int;
    else if (value.Kind == vaIdent && prop.Idents && prop.Idents->IdentToInt(value.Bytes, v))
      ;
    else
      FormData::InvalidPropertyValue();
    // The value is held in 64 bits up to here, so a number too large for a 32-bit property is
    // refused instead of being cut off. For pkInt64 the full range is allowed.
    if (prop.Kind == pkInteger && (v < INT32_MIN || v > INT32_MAX))
      FormData::InvalidPropertyValue();
    return v;
  }
  case pkBoolean: {
    bool b;
    if (value.Kind == vaTrue || value.Kind == vaFalse)
      b = value.Kind == vaTrue;
    else if (value.Kind == vaIdent &&
             (SameName(value.Bytes, "True") || SameName(value.Bytes, "False")))
      b = SameName(value.Bytes, "True");
    else
      FormData::InvalidPropertyValue();
    return b ? 1 : 0;
  }
  case pkEnumeration: {
    if (value.Kind != vaIdent && value.Kind != vaTrue && value.Kind != vaFalse)
      FormData::InvalidPropertyValue();
    // A property without an enumeration type gets -1, the same as an unknown name, and both are
    // refused below.
    int v = prop.EnumType ? prop.EnumType->Value(value.AsIdent()) : -1;
    if (v < 0)
      FormData::InvalidPropertyValue();
    return v;
  }
  case pkSet: {
    if (value.Kind != vaSet || !prop.EnumType)
      FormData::InvalidPropertyValue();
    uint64_t bits = 0;
    // Each name sets the bit of its ordinal: names with the ordinals 0 and 3 give 1 + 8 = 9, and
    // an empty set gives 0. Ordinals from 64 on are refused because the shift would be undefined
    // for a 64-bit word.
    for (const auto &n : value.Names) {
      int v = prop.EnumType->Value(n);
      if (v < 0 || v >= 64)
        FormData::InvalidPropertyValue();
      bits |= uint64_t(1) << v;
    }
    return static_cast<int64_t>(bits);
  }
  default: FormData::InvalidPropertyValue();
  }
}

using RefList = std::vector<std::unique_ptr<TComponentRef<TComponent>>>;

// A function-local static is built on first use, so modules can be added while other static
// objects are still being initialised. The entries are references that do not own the module and
// answer null once it is gone.
RefList &Modules() {
  static RefList modules;
  return modules;
}

} // namespace

// ---- TInertComponent

const TClassInfo &TInertComponent::StaticClass() {
  static const TClassInfo info = TClassInfo("TInertComponent", &TComponent::StaticClass());
  return info;
}

// Searches from the end so that the last of several stored values of one name wins. The answer
// points into Properties and is valid only until that list changes.
const TFormValue *TInertComponent::Property(std::string_view name) const {
  for (auto it = Properties.rbegin(); it != Properties.rend(); ++it)
    if (SameName(it->Name, name))
      return &it->Value;
  return nullptr;
}

std::vector<TComponent *> TInertComponent::Children() const {
  std::vector<TComponent *> out;
  for (const auto &r : children_)
    if (r->Get())
      out.push_back(r->Get());
  return out;
}

void TInertComponent::AddChild(TComponent *child) {
  children_.push_back(std::make_unique<TComponentRef<TComponent>>(child));
}

// ---- TReader

struct TReader::Fixup {
  // A pending reference is dropped when its Holder is gone, since Instance is a plain pointer to
  // the holder itself or to something within it. Items of a collection can go while the holder
  // lives; Path exists to catch that case.
  TComponentRef<TComponent> Holder; // the component whose property this is
  TComponentRef<TComponent> LookupRoot;
  TPersistent *Instance = nullptr;
  const TPropInfo *Prop = nullptr;
  std::string Name;
  std::vector<const TCollectionItem *> Path; // collection items the instance lies in
};

TReader::TReader(const void *data, size_t size) : in_(data, size) {}

// Defined here, where Fixup is a complete type: the header only declares it, and destroying the
// list of unique_ptr<Fixup> needs its definition.
TReader::~TReader() = default;

// Reads the header and the root's prefix, then the root's properties and children through
// ReadData, and at last calls FinishReading. Only a failure within ReadData marks the reader as
// stopped; one in the header or while resolving references does not.
void TReader::ReadRootComponent(TComponent *root) {
  in_.ReadResourceHeader();
  in_.ReadSignature();
  uint8_t flags;
  TFormValue position;
  in_.ReadPrefix(flags, position);
  in_.ReadStr(); // the stored class name is not compared
  std::string name = in_.ReadStr();
  root_ = owner_ = current_ = root;
  root->ComponentState.Include(csLoading).Include(csReading);
  if (!name.empty() && !SameName(name, root->Name())) {
    // Another live module or another component of the root's owner keeps
    // that name; this one takes the next free one.
    auto taken = [root](const std::string &n) {
      TComponent *module = ComponentReader::FindModule(n);
      TComponent *sibling = root->Owner() ? root->Owner()->FindComponent(n) : nullptr;
      return (module && module != root) || (sibling && sibling != root);
    };
    // Tries numbered names until one is free: if Form1 and Form1_1 are taken, the root becomes
    // Form1_2.
    std::string unique = name;
    for (int i = 1; taken(unique); ++i)
      unique = name + "_" + std::to_string(i);
    root->SetName(unique);
  }
  // The root is entered before its children are read, which puts its Loaded call ahead of theirs.
  loaded_.push_back(std::make_unique<TComponentRef<TComponent>>(root));
  try {
    ReadData(*root, root, 0);
  } catch (...) {
    // What was being read when it failed is still on the stack.
    stopped_ = true;
    // ReadComponent removes its entry from reading_ only on success, so the entries left are the
    // path to the failure. They hold class pointers and names rather than components, and so can
    // still be read after the components are freed.
    stoppedInside_ = reading_;
    throw;
  }
  FinishReading();
}

// Resolves the references first and calls Loaded afterwards, so that Loaded finds references and
// events in place. If resolving raises an exception, no component has had its Loaded call.
void TReader::FinishReading() {
  if (!root_)
    throw EReadError("Invalid stream format");
  root_->ComponentState.Exclude(csReading);
  ResolveFixups();
  // The list is moved out first: a Loaded method that leads back here finds an empty list, and no
  // component in it is called twice.
  auto loaded = std::move(loaded_);
  loaded_.clear();
  for (auto &ref : loaded)
    if (TComponent *c = ref->Get()) // one freed meanwhile is skipped
      c->Loaded();
}

// The stream holds two lists per object, the properties and then the child components, each closed
// by an end mark. An object's own properties are therefore all applied before its first child is
// created.
void TReader::ReadData(TPersistent &instance, TComponent *component, int depth) {
  while (!in_.EndOfList())
    ReadProperty(instance, depth);
  in_.ReadListEnd();
  while (!in_.EndOfList())
    ReadComponent(component, depth + 1);
  in_.ReadListEnd();
}

void TReader::ReadComponent(TComponent *parent, int depth) {
  // The limit bounds the recursion through ReadData, so a stream nested too deeply ends in an
  // error instead of exhausting the stack.
  if (depth > FormData::MaxDepth)
    throw EReadError("Invalid stream format");
  uint8_t flags;
  TFormValue position;
  in_.ReadPrefix(flags, position);
  std::string className = in_.ReadStr();
  std::string name = in_.ReadStr();

  TComponent *component;
  bool created = false;
  if (flags & ffInherited) {
    // An inherited object must already exist under the current owner; the stream only changes its
    // properties. As it was not created here, it is not freed if the reading fails.
    component = owner_->FindComponent(name);
    if (!component)
      throw EReadError("Ancestor for '" + name + "' not found");
  } else {
    // A registered class comes first, even inside a chart; only names the registry does not know
    // fall back to a chart part.
    const TClassInfo *cls = Classes::GetClass(className);
    if (!cls && InsideInertChart(parent))
      cls = &ChartPartClass(className);
    if (!cls || !cls->IsComponent() || !cls->CanCreateComponent())
      throw EClassNotFound("Class " + className + " not found");
    {
      TLoadingCreation loading;
      component = cls->CreateComponent(owner_);
    }
    created = true;
  }
  // The guard becomes null if the component is freed while it is being read, which keeps the
  // failure path from freeing it a second time.
  TComponentRef<TComponent> guard(component);
  TComponent *savedOwner = owner_, *savedCurrent = current_;
  try {
    component->ComponentState.Include(csLoading).Include(csReading);
    if (flags & ffInline)
      component->ComponentState.Include(csInline);
    if (created)
      component->SetName(name);
    component->SetParentComponent(parent);
    if (auto *inert = dynamic_cast<TInertComponent *>(parent))
      inert->AddChild(component);
    if ((flags & ffChildPos) && parent)
      parent->SetChildOrder(component, static_cast<int>(position.Int));
    // An inherited object may already be in the list, for instance when it was read earlier in the
    // same stream. A second entry would give it two Loaded calls.
    if (std::none_of(loaded_.begin(), loaded_.end(),
                     [&](const auto &r) { return r->Get() == component; }))
      loaded_.push_back(std::make_unique<TComponentRef<TComponent>>(component));
    // Objects inside an inline component belong to it, and names are looked up there first. The
    // switch comes after the component's own creation, which still used the outer owner.
    if (flags & ffInline)
      owner_ = component;
    current_ = component;
    // Entered only now, so a failure while naming or parenting the component leaves it out of the
    // path and only the enclosing objects are listed.
    reading_.push_back({&component->ClassType(), component->Name()});
    ReadData(*component, component, depth);
    reading_.pop_back();
    owner_ = savedOwner;
    current_ = savedCurrent;
    // Only the reading state ends here. The loading state is left in place, as references are
    // still unresolved.
    component->ComponentState.Exclude(csReading);
  } catch (...) {
    // The exception passes outward through each nested call, so enclosing components created by
    // this stream are freed in turn, innermost first. reading_ is left as it is on purpose,
    // because ReadRootComponent copies it afterwards.
    owner_ = savedOwner;
    current_ = savedCurrent;
    if (created && guard.Get())
      guard.Get()->Free();
    throw;
  }
}

void TReader::ReadProperty(TPersistent &instance, int depth) {
  std::string name = in_.ReadStr();
  // The whole value is taken from the stream before it is applied. The empty path passed below
  // means that the instance does not lie in a collection item.
  TFormValue value = in_.ReadValue(depth);
  ApplyProperty(instance, name, value, {}, depth);
}

void TReader::ApplyProperty(TPersistent &instance, const std::string &name, const TFormValue &value,
                            const std::vector<const TCollectionItem *> &path, int depth) {
  // An inert component keeps the dotted name undivided and checks nothing, so unknown properties
  // cause no error there.
  if (auto *inert = dynamic_cast<TInertComponent *>(&instance)) {
    inert->Properties.push_back({name, value});
    return;
  }
  // All parts but the last are followed from object to object, and the last is set on the object
  // reached: for "Font.Name" the loop moves to the Font object and Name is set there.
  std::vector<std::string> parts = SplitDots(name);
  TPersistent *target = &instance;
  // Only the first part is tested, so "Font.Name" is skipped as a whole on a root without a Font.
  // The same name on another component raises an error.
  if (target == root_ && !root_->ClassType().FindProperty(parts[0]) &&
      !root_->ClassType().FindDefinedProperty(parts[0]) &&
      ComponentReader::IsDesignerSetting(parts[0]))
    return; // the designer's own settings of the root
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const TPropInfo *p = target->ClassType().FindProperty(parts[i]);
    // A string list is handled while its own part is current, because it is written as a whole
    // through SetLines and not entered like a sub-object.
    if (p && p->Kind == pkStrings && i + 2 == parts.size() && SameName(parts[i + 1], "Strings")) {
      if (value.Kind != vaList)
        FormData::InvalidPropertyValue();
      if (!p->SetLines)
        ReadOnlyError();
      std::vector<std::string> lines;
      lines.reserve(value.List.size());
      for (const auto &line : value.List)
        lines.push_back(line.AsText());
      p->SetLines(*target, lines);
      return;
    }
    if (p && p->Kind == pkStrings)
      PropertyError(parts[i + 1]); // a string list stores nothing but its Strings
    if (!p || p->Kind != pkClass)
      PropertyError(parts[i]);
    target = p->GetObject(*target);
    if (!target)
      FormData::InvalidPropertyValue();
  }
  const std::string &last = parts.back();
  if (const TPropInfo *p = target->ClassType().FindProperty(last)) {
    // A published property that is not stored but written by the class as a
    // defined one of the same name is read back the same way.
    const TDefinedProp *d =
        p->Stored(*target) ? nullptr : target->ClassType().FindDefinedProperty(last);
    if (d)
      d->Read(*target, value);
    else
      SetValue(*target, *p, value, path, depth);
    return;
  }
  if (const TDefinedProp *d = target->ClassType().FindDefinedProperty(last)) {
    d->Read(*target, value);
    return;
  }
  // Reached only when the class neither publishes nor defines the name, so a component with a Left
  // or Top of its own has been served above.
  if (parts.size() == 1 && (SameName(last, "Left") || SameName(last, "Top"))) {
    if (auto *c = dynamic_cast<TComponent *>(target)) {
      // The design position of a non-visual component.
      int64_t v = value.AsInteger();
      if (v < INT32_MIN || v > INT32_MAX)
        FormData::InvalidPropertyValue();
      (SameName(last, "Left") ? c->DesignLeft : c->DesignTop) = static_cast<int32_t>(v);
      return;
    }
  }
  PropertyError(last);
}

// A missing setter marks a read-only property. For most kinds the value is checked first, so a
// wrong value for a read-only property is reported as an invalid value.
void TReader::SetValue(TPersistent &instance, const TPropInfo &prop, const TFormValue &value,
                       const std::vector<const TCollectionItem *> &path, int depth) {
  switch (prop.Kind) {
  case pkInteger:
  case pkInt64:
  case pkBoolean:
  case pkEnumeration:
  case pkSet: {
    int64_t v = OrdinalValue(prop, value);
    if (!prop.SetOrd)
      ReadOnlyError();
    prop.SetOrd(instance, v);
    return;
  }
  case pkFloat:
    // Whole numbers may be stored as integers, so both forms are accepted for a floating-point
    // property.
    if (!value.IsInteger() && !value.IsFloat())
      FormData::InvalidPropertyValue();
    if (!prop.SetFloat)
      ReadOnlyError();
    prop.SetFloat(instance, value.AsFloat());
    return;
  case pkString:
    if (!value.IsText())
      FormData::InvalidPropertyValue();
    if (!prop.SetStr)
      ReadOnlyError();
    prop.SetStr(instance, value.AsText());
    return;
  case pkVariant:
    if (!prop.SetVariant)
      ReadOnlyError();
    prop.SetVariant(instance, value.AsVariant());
    return;
  case pkStrings: FormData::InvalidPropertyValue();
  case pkClass:
    if (value.Kind == vaCollection) {
      // The existing collection object is filled in place, so the property needs no setter for
      // this.
      auto *collection = dynamic_cast<TCollection *>(prop.GetObject(instance));
      if (!collection)
        FormData::InvalidPropertyValue();
      ReadCollection(*collection, value, path, depth);
      return;
    }
    if (value.Kind == vaNil && prop.SetObject) {
      prop.SetObject(instance, nullptr);
      return;
    }
    FormData::InvalidPropertyValue();
  case pkComponent:
  case pkMethod: {
    // Nil names nothing that has to be looked up, so it is applied at once instead of waiting for
    // the end of the stream.
    if (value.Kind == vaNil) {
      if (prop.Kind == pkMethod)
        prop.GetEvent(instance)->Clear();
      else if (prop.SetObject)
        prop.SetObject(instance, nullptr);
      else
        ReadOnlyError();
      return;
    }
    if (value.Kind != vaIdent)
      FormData::InvalidPropertyValue();
    if (prop.Kind == pkComponent && !prop.SetObject)
      ReadOnlyError();
    // The name may belong to a component that comes later in the stream, so the assignment is put
    // off until ResolveFixups. Holder is the component being read, because the instance itself may
    // be a sub-object or a collection item.
    auto fixup = std::make_unique<Fixup>();
    fixup->Holder = current_;
    fixup->LookupRoot = owner_;
    fixup->Instance = &instance;
    fixup->Prop = &prop;
    fixup->Name = value.Bytes;
    fixup->Path = path;
    fixups_.push_back(std::move(fixup));
    return;
  }
  }
}

void TReader::ReadCollection(TCollection &collection, const TFormValue &value,
                             const std::vector<const TCollectionItem *> &path, int depth) {
  // An empty stored collection leaves the existing items alone; any other replaces them all.
  if (value.Items.empty())
    return;
  // Pending references inside the items about to go would point at freed objects.
  std::vector<const TCollectionItem *> going;
  for (int i = 0; i < collection.Count(); ++i)
    going.push_back(collection.Items(i));
  // Must run before Clear. It compares addresses only, and the path also names the outer items, so
  // references in a collection nested inside a departing item are dropped too.
  fixups_.erase(std::remove_if(fixups_.begin(), fixups_.end(),
                               [&](const std::unique_ptr<Fixup> &f) {
                                 for (const TCollectionItem *item : f->Path)
                                   if (std::find(going.begin(), going.end(), item) != going.end())
                                     return true;
                                 return false;
                               }),
                fixups_.end());
  collection.Clear();
  for (const TFormItem &stored : value.Items) {
    TCollectionItem *item = collection.Add();
    std::vector<const TCollectionItem *> itemPath = path;
    // The path grows with each nesting level: an item within an item carries both, the outer one
    // first.
    itemPath.push_back(item);
    for (const TFormProperty &p : stored.Properties)
      ApplyProperty(*item, p.Name, p.Value, itemPath, depth + 1);
  }
}

void TReader::ResolveFixups() {
  auto fixups = std::move(fixups_);
  fixups_.clear();
  for (const auto &f : fixups) {
    if (!f->Holder)
      continue; // its component has gone meanwhile
    if (f->Prop->Kind == pkComponent) {
      std::vector<std::string> parts = SplitDots(f->Name);
      // The search goes from the inline owner that was current during reading, to the root, to the
      // root's own name when more parts follow, and last to the live modules. For
      // "FormDados.VConnection" the first part can find a module, and the loop below then finds
      // VConnection in it.
      TComponent *lookup = f->LookupRoot ? f->LookupRoot.Get() : root_;
      TComponent *c = lookup->FindComponent(parts[0]);
      if (!c && lookup != root_)
        c = root_->FindComponent(parts[0]);
      if (!c && parts.size() > 1 && SameName(parts[0], root_->Name()))
        c = root_;
      if (!c)
        c = ComponentReader::FindModule(parts[0]);
      for (size_t i = 1; c && i < parts.size(); ++i)
        c = c->FindComponent(parts[i]);
      // The class is checked before the setter runs, as the setter receives a plain TComponent
      // pointer. A missing step in a dotted name also ends here, with c null.
      if (!c || !c->ClassType().InheritsFrom(*f->Prop->ObjectClass()))
        FormData::InvalidPropertyValue();
      f->Prop->SetObject(*f->Instance, c);
    } else {
      TMethodCode code;
      // A method published by the root takes precedence over the look-up that the caller supplied.
      if (const TMethodInfo *m = root_->ClassType().FindMethod(f->Name)) {
        TComponent *root = root_;
        // The code keeps a plain pointer to the root, so it may be called only while the root
        // lives.
        code = [m, root](TEventArgs &args) { m->Code(*root, args); };
      } else if (OnFindMethod) {
        code = OnFindMethod(root_, f->Name, *f->Prop);
      }
      if (!code)
        FormData::InvalidPropertyValue();
      f->Prop->GetEvent(*f->Instance)->Bind(f->Name, std::move(code));
    }
  }
}

// ---- ComponentReader

namespace ComponentReader {

void ReadComponentRes(TStream &stream, TComponent *root, TReader::TFindMethodEvent findMethod,
                      TStopEvent onStop) {
  int64_t size = stream.Remaining();
  if (size < 0)
    throw EReadError("Stream read error");
  // The remaining bytes are read in one go, and the buffer is declared before the reader so that
  // it outlives it.
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), size);
  TReader reader(bytes.data(), bytes.size());
  reader.OnFindMethod = std::move(findMethod);
  try {
    reader.ReadRootComponent(root);
    return;
  } catch (const Exception &e) {
    // The caller is asked only about a failure amid the root's data. Bad headers and names that
    // cannot be resolved are passed on, as is the original exception when the caller declines.
    if (!onStop || !reader.Stopped() || !onStop(reader, e))
      throw;
  }
  // Outside the try block, so an error while finishing goes straight to the caller and onStop is
  // not asked again.
  reader.FinishReading();
}

const TClassInfo &RegisterInertClass(const std::string &className) {
  return RegisterInertClass(className, nullptr);
}

const TClassInfo &RegisterInertClass(const std::string &className, const TInertFactory &factory) {
  static std::vector<std::unique_ptr<TClassInfo>> inertClasses;
  // For a name already registered as inert, the existing class is answered and the factory given
  // now is ignored. A name held by a class that is not inert is an error, so real classes cannot
  // be replaced.
  if (const TClassInfo *existing = Classes::GetClass(className)) {
    if (existing->Inert())
      return *existing;
    throw EFilerError("A class named " + className + " already exists");
  }
  // The static list takes ownership before the class is registered, so the registry refers to an
  // object that stays for the rest of the program.
  inertClasses.push_back(TInertClassBuilder::Make(className, factory));
  Classes::RegisterClass(*inertClasses.back());
  return *inertClasses.back();
}

void AddModule(TComponent *module) {
  if (!module || FindModule(module->Name()) == module)
    return;
  auto &modules = Modules();
  // The test by name above does not suffice: with two modules of one name it finds only the first,
  // and the second would be entered again on each call.
  for (const auto &m : modules)
    if (m->Get() == module)
      return;
  modules.push_back(std::make_unique<TComponentRef<TComponent>>(module));
}

void RemoveModule(TComponent *module) {
  auto &modules = Modules();
  // Entries whose module is already gone are swept out as well.
  modules.erase(std::remove_if(modules.begin(), modules.end(),
                               [&](const auto &m) { return !m->Get() || m->Get() == module; }),
                modules.end());
}

TComponent *FindModule(std::string_view name) {
  // Unnamed modules may be in the table, and an empty name must not match one of them.
  if (name.empty())
    return nullptr;
  // When several live modules share a name, the one added first is answered.
  for (const auto &m : Modules())
    if (m->Get() && SameName(m->Get()->Name(), name))
      return m->Get();
  return nullptr;
}

bool IsDesignerSetting(std::string_view name) {
  static const char *const settings[] = {
      "Left",           "Top",           "Width",       "Height",         "ClientWidth",
      "ClientHeight",   "PixelsPerInch", "TextHeight",  "OldCreateOrder", "Caption",
      "Color",          "Font",          "Position",    "Scaled",         "Visible",
      "WindowState",    "FormStyle",     "BorderStyle", "BorderIcons",    "HorzScrollBar",
      "VertScrollBar",  "AutoScroll",    "KeyPreview",  "DesignSize",     "HorizontalOffset",
      "VerticalOffset", "PPI",           "ParentFont",  "Ctl3D",          "ShowHint"};
  for (const char *s : settings)
    if (SameName(s, name))
      return true;
  return false;
}

} // namespace ComponentReader
