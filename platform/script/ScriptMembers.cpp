// Members of objects as scripts reach them through the class registry:
// published and public properties, public methods and indexed properties,
// events set to routines, record and exception fields, Create of classes and
// Free of what the script owns. Each call site resolves a member once per
// class it meets.
#include "platform/script/ScriptTree.h"

namespace ScriptEngine {

namespace {

// Runs the member and index nodes of a script's expression tree against live objects. A node
// evaluates its base, checks through Target that a live persistent object is behind it, and
// resolves the name in the node's cache; the kind of the resolved entry then picks a property
// access, a member call, a free or the class name. Values cross to registered members as cells and
// come back the same way. Arguments are evaluated before the object is looked up for the call,
// since script code run by them can free it. Created objects go either to the scripter or to the
// list in the machine that FreeObject consults.
constexpr size_t kCacheEntries = 8;

// The order must match the arrays in V of vkRect and vkPoint values, because the position found
// here is used directly as the index into V.
const char *const kRectFields[] = {"Left", "Top", "Right", "Bottom"};
const char *const kPointFields[] = {"X", "Y"};

// Treats every kind other than vkRect as a point, so callers check the kind first. "Right" on a
// rectangle gives 2, on a point -1.
int FieldIndex(const TValue &record, const std::string &name) {
  if (record.Kind == vkRect) {
    for (int i = 0; i < 4; ++i)
      if (SameName(kRectFields[i], name))
        return i;
  } else {
    for (int i = 0; i < 2; ++i)
      if (SameName(kPointFields[i], name))
        return i;
  }
  return -1;
}

// The object of an object value, as a persistent whose class scripts read.
TPersistent *Target(TMachine &m, const TValue &base, const std::string &member) {
  // Does not return null: a value that is no object, a freed object, nil and an object that is not
  // a TPersistent each raise. Callers use the result without a test.
  if (base.Kind != vkObject)
    m.Fail("Cannot reach " + member + " of " + TypeText(base) + ": not an object");
  TObject *o = LiveObject(m, base);
  if (!o)
    m.Fail("Cannot reach " + member + " of nil");
  auto *p = dynamic_cast<TPersistent *>(o);
  if (!p)
    m.Fail("Unknown member " + member);
  return p;
}

// Reading, writing and setting events all pass through this check, so a new way to reach a
// property has to call it too.
void CheckVisible(TMachine &m, const TPersistent &p, const TPropInfo &prop) {
  if (prop.ScriptHidden)
    m.Fail("The property " + prop.Name + " of " + p.ClassName() +
           " cannot be read or written by scripts");
}

void ReadProp(TMachine &m, TPersistent &p, const TPropInfo &prop, TValue &out) {
  CheckVisible(m, p, prop);
  if (prop.Kind == pkMethod)
    m.Fail("The event " + prop.Name + " cannot be read");
  if (!prop.Readable())
    m.Fail("The property " + prop.Name + " cannot be read");
  // Clears whatever out held before, since the cases below set only the fields their kind needs.
  out = TValue();
  switch (prop.Kind) {
  case pkInteger: out.V = Variant(static_cast<int32_t>(prop.GetOrd(p))); break;
  case pkInt64: out.V = Variant(static_cast<int64_t>(prop.GetOrd(p))); break;
  case pkBoolean: out.V = Variant(prop.GetOrd(p) != 0); break;
  case pkEnumeration:
    out.Kind = vkEnum;
    out.Enum = prop.EnumType;
    out.V = Variant(static_cast<int32_t>(prop.GetOrd(p)));
    break;
  case pkSet:
    out.Kind = vkSet;
    out.Enum = prop.EnumType;
    // The ordinal of a set property is a bit mask with one bit per element, which is the layout of
    // the first word: an element with ordinal 5 is bit 5. Elements from 64 up would belong to the
    // later words and do not occur here.
    out.Bits.Words[0] = static_cast<uint64_t>(prop.GetOrd(p));
    break;
  case pkFloat: out.V = Variant(prop.GetFloat(p)); break;
  case pkString: out.V = Variant(prop.GetStr(p)); break;
  case pkVariant: out.V = prop.GetVariant(p); break;
  // Lines are joined into one text through TStringList; WriteProp splits a text by the same class,
  // so both directions agree on line breaks.
  case pkStrings: {
    TStringList list;
    for (const std::string &line : prop.GetLines(p))
      list.Add(line);
    out.V = Variant(list.Text());
    break;
  }
  case pkClass:
  // A null object becomes an object value with Obj unset, which is nil to the script.
  case pkComponent: out = TValue::Object(prop.GetObject(p)); break;
  default: break;
  }
}

// Converts value in place to the type of the property before the setter runs, so a failed
// conversion leaves the property untouched.
void WriteProp(TMachine &m, TPersistent &p, const TPropInfo &prop, TValue &value) {
  CheckVisible(m, p, prop);
  if (prop.Kind == pkMethod)
    m.Fail("Assign a routine or nil to the event " + prop.Name);
  // An object property of kind pkClass counts as writable only when it has a SetObject setter; the
  // other kinds answer through Writable.
  bool writable = prop.Kind == pkClass ? static_cast<bool>(prop.SetObject) : prop.Writable();
  if (!writable)
    m.Fail("The property " + prop.Name + " is read-only");
  switch (prop.Kind) {
  case pkInteger:
    // An identifier name must be settled against the property's own identifiers before Coerce, as
    // the same name may stand for different numbers in other integer types.
    Settle(value, TExpect{nullptr, prop.Idents});
    Coerce(m, value, TType{tyInteger});
    prop.SetOrd(p, value.V.AsInteger());
    return;
  // TType has no 64-bit integer kind, so the value is converted through a cell instead of Coerce.
  case pkInt64: {
    Settle(value, TExpect{nullptr, prop.Idents});
    TScriptCell cell;
    ToCell(m, value, TMemberType{skInt64}, cell);
    prop.SetOrd(p, cell.Value.AsInt64());
    return;
  }
  case pkBoolean:
    Coerce(m, value, TType{tyBoolean});
    prop.SetOrd(p, value.V.AsBoolean() ? 1 : 0);
    return;
  case pkEnumeration:
    Coerce(m, value, TType{tyEnum, prop.EnumType});
    prop.SetOrd(p, value.V.AsInteger());
    return;
  // Sets have no TType kind either; the cell delivers the bit mask that the setter takes as its
  // ordinal.
  case pkSet: {
    TScriptCell cell;
    ToCell(m, value, TMemberType{skSet, prop.EnumType}, cell);
    prop.SetOrd(p, cell.Value.AsInt64());
    return;
  }
  case pkFloat:
    Coerce(m, value, TType{tyDouble});
    prop.SetFloat(p, value.V.AsDouble());
    return;
  case pkString:
    Coerce(m, value, TType{tyString});
    prop.SetStr(p, value.V.AsString());
    return;
  case pkVariant: prop.SetVariant(p, AsVariant(m, value)); return;
  case pkStrings: {
    Coerce(m, value, TType{tyString});
    TStringList list;
    list.SetText(value.V.AsString());
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
      lines.push_back(list.Get(i));
    prop.SetLines(p, lines);
    return;
  }
  case pkClass:
  case pkComponent: {
    if (value.Kind != vkObject)
      m.Fail("An object is expected for " + prop.Name + ", not " + TypeText(value));
    TObject *o = LiveObject(m, value);
    // For nil the cast gives null, the class test below is skipped, and the setter receives a null
    // pointer.
    auto *object = dynamic_cast<TPersistent *>(o);
    if (o && (!object || (prop.ObjectClass() && !object->InheritsFrom(*prop.ObjectClass()))))
      m.Fail("A " + prop.ObjectClass()->Name() + " is expected for " + prop.Name);
    prop.SetObject(p, object);
    return;
  }
  default: return;
  }
}

// Counts the parameters without a default; together with the full parameter count it gives the
// accepted range. Three parameters with one optional accept two or three arguments.
size_t RequiredParams(const TMemberInfo &member) {
  size_t n = 0;
  for (const auto &p : member.Params)
    if (!p.Optional)
      ++n;
  return n;
}

void CheckArgCount(TMachine &m, const TMemberInfo &member, size_t given) {
  if (given < RequiredParams(member) || given > member.Params.size())
    m.Fail("Wrong number of arguments for " + member.Name + ": " + std::to_string(given) +
           " given, " + std::to_string(member.Params.size()) + " expected");
}

// Evaluates the arguments of a member's parameters into cells.
void ArgumentCells(TMachine &m, const TMemberInfo &member, std::vector<TExprPtr> &args,
                   TMemberCall &call) {
  CheckArgCount(m, member, args.size());
  // Only the given arguments get cells, so a member sees from the size of Args which optional ones
  // were left out.
  call.Args.resize(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const TMemberParam &p = member.Params[i];
    // CallMember writes the cell back through Assign after the call, which needs a variable to
    // write to.
    if (p.ByRef && !args[i]->IsVariable())
      m.Fail("The argument for var parameter " + p.Name + " must be a variable");
    TValue v;
    // The parameter's enumeration or identifiers go along, so that a bare name that several types
    // share takes the meaning this parameter gives it.
    args[i]->EvalAs(m, v, TExpect{p.Type.EnumType, p.Type.Idents});
    ToCell(m, v, p.Type, call.Args[i]);
  }
}

// Hands the objects a call left in Adopt to the scripter, which owns them from then on. The list
// is emptied so that no object is adopted twice.
void AdoptAll(TMachine &m, TMemberCall &call) {
  for (TObject *o : call.Adopt)
    m.Scripter.Adopt(std::unique_ptr<TObject>(o));
  call.Adopt.clear();
}

// Calls a method, or reads an indexed property, of the object base holds.
void CallMember(TMachine &m, const TValue &base, const TMemberInfo &member,
                std::vector<TExprPtr> &args, TValue &out) {
  TMemberCall call;
  ArgumentCells(m, member, args, call);
  TPersistent *p = Target(m, base, member.Name); // the arguments may have freed it
  // The destructor makes the adoption happen on every way out, so objects already handed over by
  // the member are not lost when the call or the copying back below raises.
  struct Adopt {
    TMachine &m;
    TMemberCall &call;
    ~Adopt() { AdoptAll(m, call); }
  } adopt{m, call};
  member.Call(*p, call);
  // By-reference parameters are copied in and out: the variable changes only after the member has
  // returned, and keeps its old value when the call raises.
  for (size_t i = 0; i < args.size(); ++i)
    if (member.Params[i].ByRef) {
      TValue v = FromCell(call.Args[i], member.Params[i].Type);
      args[i]->Assign(m, v);
    }
  out = FromCell(call.Result, member.Type);
}

// Indexes travel in Args, and the new value travels in Result, the cell that a read would fill.
// The object is looked up last, after the script code in the indexes has run.
void WriteIndexed(TMachine &m, const TValue &base, const TMemberInfo &member,
                  std::vector<TExprPtr> &args, TValue &value) {
  if (!member.Write)
    m.Fail("The property " + member.Name + " is read-only");
  TMemberCall call;
  ArgumentCells(m, member, args, call);
  ToCell(m, value, member.Type, call.Result);
  TPersistent *p = Target(m, base, member.Name);
  member.Write(*p, call);
}

// Frees only what the script made: objects held by the scripter first, then components listed in
// Created. Other objects raise, which keeps scripts from destroying those of the host program.
void FreeObject(TMachine &m, TPersistent *p) {
  if (m.Scripter.Release(p))
    return;
  TWeakRef ref(p);
  for (auto it = m.Created.begin(); it != m.Created.end(); ++it)
    if (*it == ref) {
      // The entry leaves the list before Free runs, so code triggered by the destruction does not
      // find it there. The cast below holds because Create puts only components into this list.
      m.Created.erase(it);
      static_cast<TComponent *>(p)->Free();
      return;
    }
  m.Fail("Cannot free a " + p->ClassName() + " that the script did not create");
}

// Create of a class (an exception class gives an exception to raise).
void Create(TMachine &m, const TValue &cls, std::vector<TExprPtr> &args, TValue &out) {
  // A class value carries either Exception or Class. This branch must return before Class is
  // dereferenced below.
  if (cls.Exception) {
    if (args.size() != 1)
      m.Fail("Wrong number of arguments for Create: " + std::to_string(args.size()) +
             " given, 1 expected");
    TValue msg;
    args[0]->Eval(m, msg);
    Coerce(m, msg, TType{tyString});
    out = TValue();
    out.Kind = vkException;
    out.Exception = cls.Exception;
    // Element 0 is the class name and element 1 the message; TMemberExpr::Eval reads ClassName and
    // Message from these positions.
    out.V = Variant::Array({Variant(cls.Exception->Name), msg.V});
    return;
  }
  const TClassInfo &c = *cls.Class;
  if (c.CanCreateComponent()) {
    if (args.size() != 1)
      m.Fail("Wrong number of arguments for " + c.Name() +
             ".Create: " + std::to_string(args.size()) + " given, 1 expected");
    TValue owner;
    args[0]->Eval(m, owner);
    if (owner.Kind != vkObject)
      m.Fail("The owner must be a component, not " + TypeText(owner));
    // A nil owner is accepted and gives null here, while an object that is not a component raises.
    TObject *o = LiveObject(m, owner);
    auto *ownerComponent = dynamic_cast<TComponent *>(o);
    if (o && !ownerComponent)
      m.Fail("The owner must be a component");
    // Ownership follows the owner argument. Without an owner the scripter adopts the component;
    // with one, the owner keeps it and Created holds just a weak reference, enough for the script
    // to free it later.
    TComponent *made = c.CreateComponent(ownerComponent);
    if (!ownerComponent)
      m.Scripter.Adopt(std::unique_ptr<TObject>(made));
    else
      m.Created.push_back(TWeakRef(made));
    out = TValue::Object(made);
    return;
  }
  if (c.CanCreateObject()) {
    if (!args.empty())
      m.Fail("Wrong number of arguments for " + c.Name() +
             ".Create: " + std::to_string(args.size()) + " given, 0 expected");
    TPersistent *made = c.CreateObject();
    m.Scripter.Adopt(std::unique_ptr<TObject>(made));
    out = TValue::Object(made);
    return;
  }
  m.Fail("Scripts cannot create a " + c.Name());
}

} // namespace

// Entries are matched by class alone, so one cache must be asked for one name only; each node
// passes its own Name. Unknown names are stored as well, which spares repeating a failed search.
const TResolved &TMemberCache::Resolve(const TClassInfo &cls, const std::string &name) {
  for (const TResolved &e : Entries)
    if (e.Class == &cls)
      return e;
  TResolved r;
  r.Class = &cls;
  // The order decides which meaning wins: a registered member or property called Free or ClassName
  // hides the built-in one of that name.
  if (const TMemberInfo *member = cls.FindMember(name)) {
    r.Kind = TResolved::rkMember;
    r.Member = member;
  } else if (const TPropInfo *prop = cls.FindProperty(name)) {
    r.Kind = TResolved::rkProperty;
    r.Prop = prop;
  } else if (const TPropInfo *pub = cls.FindPublicProperty(name)) {
    r.Kind = TResolved::rkProperty;
    r.Prop = pub;
  } else if (SameName(name, "Free") || SameName(name, "Destroy")) {
    r.Kind = TResolved::rkFree;
  } else if (SameName(name, "ClassName")) {
    r.Kind = TResolved::rkClassName;
  }
  // A site meeting many classes keeps the first few.
  if (Entries.size() == kCacheEntries)
    Entries.pop_back();
  // With eight entries stored, a ninth class takes the place of the last one and the first seven
  // stay. The returned reference points into the cache, so use it before anything resolves at this
  // site again.
  Entries.push_back(r);
  return Entries.back();
}

// Records, exceptions and classes are answered from the value itself; what remains must be an
// object and goes through the registry.
void TMemberExpr::Eval(TMachine &m, TValue &out) {
  TValue base;
  Base->Eval(m, base);
  switch (base.Kind) {
  case vkRect:
  case vkPoint: {
    int i = FieldIndex(base, Name);
    if (i < 0 || HasArgs)
      m.Fail("Unknown field " + Name + " of " + TypeText(base));
    out = TValue::Of(base.V[i]);
    return;
  }
  case vkException:
    if (SameName(Name, "Message") && !HasArgs)
      out = TValue::Of(base.V[1]);
    else if (SameName(Name, "ClassName") && !HasArgs)
      out = TValue::Of(base.V[0]);
    else
      m.Fail("Unknown member " + Name + " of an exception");
    return;
  case vkClass:
    if (SameName(Name, "Create"))
      Create(m, base, Args, out);
    else if (SameName(Name, "ClassName") && !HasArgs)
      out = TValue::Of(Variant(base.Class ? base.Class->Name() : base.Exception->Name));
    else
      m.Fail("Unknown member " + Name + " of a class");
    return;
  default: break;
  }
  TPersistent *p = Target(m, base, Name);
  const TResolved &r = Cache.Resolve(p->ClassType(), Name);
  switch (r.Kind) {
  case TResolved::rkProperty:
    // Tests the argument list rather than HasArgs, so a property is refused only when there are
    // actual arguments.
    if (!Args.empty())
      m.Fail(Name + " is not a method");
    ReadProp(m, *p, *r.Prop, out);
    return;
  case TResolved::rkMember: CallMember(m, base, *r.Member, Args, out); return;
  case TResolved::rkFree:
    if (!Args.empty())
      m.Fail("Wrong number of arguments for " + Name);
    // Values elsewhere in the script hold weak references, so using the freed object through them
    // raises in LiveObject.
    FreeObject(m, p);
    out = TValue();
    return;
  case TResolved::rkClassName: out = TValue::Of(Variant(p->ClassName())); return;
  default: m.Fail("Unknown member " + Name + " of " + p->ClassName());
  }
}

void TMemberExpr::Assign(TMachine &m, TValue &value) {
  TValue base;
  Base->Eval(m, base);
  if (base.Kind == vkRect || base.Kind == vkPoint) {
    int i = FieldIndex(base, Name);
    if (i < 0)
      m.Fail("Unknown field " + Name + " of " + TypeText(base));
    // base is a copy, so the field has to be written in the variable's own storage. An expression
    // without storage, such as a computed record, is refused because the change would be lost.
    TValue *slot = Base->Slot(m);
    if (!slot)
      m.Fail("Cannot assign to a field of a record value; assign the record");
    Coerce(m, value, TType{tyInteger});
    // For a rectangle, assigning 5 to Right stores it in V[2] and leaves the other three fields
    // alone.
    slot->V[i] = value.V;
    return;
  }
  TPersistent *p = Target(m, base, Name);
  const TResolved &r = Cache.Resolve(p->ClassType(), Name);
  if (r.Kind == TResolved::rkProperty && !HasArgs) {
    // WriteProp takes a plain property without arguments; a registered member is assignable only
    // if it is a property, not a method.
    WriteProp(m, *p, *r.Prop, value);
  } else if (r.Kind == TResolved::rkMember && r.Member->Kind == TMemberInfo::mkProperty) {
    WriteIndexed(m, base, *r.Member, Args, value);
  } else if (r.Kind == TResolved::rkNone) {
    m.Fail("Unknown member " + Name + " of " + p->ClassName());
  } else {
    m.Fail("Cannot assign to " + Name);
  }
}

void TMemberExpr::AssignFrom(TMachine &m, TExpr &rhs) {
  TValue value;
  // Only a bare enumeration name needs the target's type first. Other right sides are evaluated
  // before the base of the target.
  if (!rhs.IsEnumName()) {
    rhs.Eval(m, value);
    Assign(m, value);
    return;
  }
  // Names of enumerations on the right take the type of the member.
  TExpect expect;
  TValue base;
  Base->Eval(m, base);
  // When the base is nil or no persistent object, expect stays empty and Assign below reports the
  // error.
  if (base.Kind == vkObject)
    if (TObject *o = LiveObject(m, base))
      if (auto *p = dynamic_cast<TPersistent *>(o)) {
        const TResolved &r = Cache.Resolve(p->ClassType(), Name);
        if (r.Kind == TResolved::rkProperty)
          expect = TExpect{r.Prop->EnumType, r.Prop->Idents};
        else if (r.Kind == TResolved::rkMember)
          expect = TExpect{r.Member->Type.EnumType, r.Member->Type.Idents};
      }
  rhs.EvalAs(m, value, expect);
  Assign(m, value);
}

// Answers false when the target is no event, leaving the caller to treat the assignment as an
// ordinary one.
bool TMemberExpr::AssignEvent(TMachine &m, int routine) {
  TValue base;
  Base->Eval(m, base);
  if (base.Kind != vkObject)
    return false;
  TPersistent *p = Target(m, base, Name);
  if (p->ClassType().Inert()) {
    auto *c = dynamic_cast<TComponent *>(p);
    m.Fail("The events of " + (c ? c->Name() : p->ClassName()) + " (" + p->ClassName() +
           ") cannot be set: this system keeps it without running it");
  }
  const TResolved &r = Cache.Resolve(p->ClassType(), Name);
  if (r.Kind != TResolved::rkProperty || r.Prop->Kind != pkMethod)
    return false;
  CheckVisible(m, *p, *r.Prop);
  TEventBase *event = r.Prop->GetEvent(*p);
  // A routine of -1 gives null code, which is how assigning nil reaches the broker.
  TMethodCode code = routine >= 0 ? MakeEventCode(m, routine, *r.Prop) : nullptr;
  m.Scripter.EventBroker().SetEvent(*p, *event, std::move(code));
  return true;
}

namespace {

// Base[index] on a value: a character of a text, an item of an array, the
// default indexed property of an object.
void IndexValue(TMachine &m, const TValue &base, std::vector<TExprPtr> &args, TValue &out) {
  // Objects come first because a default property may take several indexes; CallMember checks
  // their number. Texts and arrays below take exactly one.
  if (base.Kind == vkObject) {
    TPersistent *p = Target(m, base, "[]");
    const TMemberInfo *dp = p->ClassType().DefaultProperty();
    if (!dp)
      m.Fail("A " + p->ClassName() + " has no default property");
    CallMember(m, base, *dp, args, out);
    return;
  }
  if (args.size() != 1)
    m.Fail("One index expected");
  TValue ix;
  args[0]->Eval(m, ix);
  Coerce(m, ix, TType{tyInteger});
  int i = ix.V.AsInteger();
  if (base.Kind == vkVariant && base.V.IsString()) {
    const std::string s = base.V.AsString();
    // Texts count from 1 and by bytes of the string: in "abc" index 1 gives "a", while 0 and 4
    // raise.
    if (i < 1 || i > static_cast<int>(s.size()))
      m.Fail("Index out of range: " + std::to_string(i));
    out = TValue::Of(Variant(std::string(1, s[i - 1])));
    return;
  }
  if (base.Kind == vkVariant && base.V.IsArray()) {
    // Arrays keep their own bounds, so the index is used as given, without the shift that texts
    // need.
    if (i < base.V.ArrayLowBound() || i > base.V.ArrayHighBound())
      m.Fail("Index out of range: " + std::to_string(i));
    out = TValue::Of(base.V[i]);
    return;
  }
  m.Fail("Cannot index " + TypeText(base));
}

} // namespace

void TIndexExpr::Eval(TMachine &m, TValue &out) {
  // Obj.Prop[i]: an indexed property, or the value of Prop indexed.
  if (auto *member = dynamic_cast<TMemberExpr *>(Base.get()); member && !member->HasArgs) {
    TValue base;
    member->Base->Eval(m, base);
    if (base.Kind == vkObject) {
      TPersistent *p = Target(m, base, member->Name);
      const TResolved &r = member->Cache.Resolve(p->ClassType(), member->Name);
      // A property with parameters cannot be read without its indexes, so it takes the brackets as
      // arguments. One without parameters is read first, and the brackets then apply to its value.
      if (r.Kind == TResolved::rkMember && r.Member->Kind == TMemberInfo::mkProperty &&
          !r.Member->Params.empty()) {
        CallMember(m, base, *r.Member, Args, out);
        return;
      }
    }
  }
  TValue base;
  Base->Eval(m, base);
  IndexValue(m, base, Args, out);
}

// Tries three targets in order: an indexed property named before the brackets, a text or array
// held in a variable, and the default property of an object.
void TIndexExpr::Assign(TMachine &m, TValue &value) {
  if (auto *member = dynamic_cast<TMemberExpr *>(Base.get()); member && !member->HasArgs) {
    TValue base;
    member->Base->Eval(m, base);
    if (base.Kind == vkObject) {
      TPersistent *p = Target(m, base, member->Name);
      const TResolved &r = member->Cache.Resolve(p->ClassType(), member->Name);
      if (r.Kind == TResolved::rkMember && r.Member->Kind == TMemberInfo::mkProperty &&
          !r.Member->Params.empty()) {
        WriteIndexed(m, base, *r.Member, Args, value);
        return;
      }
    }
  }
  // Works on the variable's storage, so that the changed item stays in the variable instead of in
  // a temporary copy.
  if (TValue *slot = Base->Slot(m);
      slot && slot->Kind == vkVariant && (slot->V.IsString() || slot->V.IsArray())) {
    if (Args.size() != 1)
      m.Fail("One index expected");
    TValue ix;
    Args[0]->Eval(m, ix);
    Coerce(m, ix, TType{tyInteger});
    int i = ix.V.AsInteger();
    if (slot->V.IsArray()) {
      if (i < slot->V.ArrayLowBound() || i > slot->V.ArrayHighBound())
        m.Fail("Index out of range: " + std::to_string(i));
      slot->V[i] = AsVariant(m, value);
      return;
    }
    std::string s = slot->V.AsString();
    if (i < 1 || i > static_cast<int>(s.size()))
      m.Fail("Index out of range: " + std::to_string(i));
    Coerce(m, value, TType{tyString});
    const std::string c = value.V.AsString();
    // Replacing exactly one byte keeps the length of the text: "cat" with "b" at index 1 becomes
    // "bat". An empty or longer text raises before the variable is touched.
    if (c.size() != 1)
      m.Fail("A character is expected");
    s[i - 1] = c[0];
    slot->V = Variant(std::move(s));
    return;
  }
  TValue base;
  Base->Eval(m, base);
  // Only objects can still be assigned to here; a text or array that has no storage ends in this
  // error.
  if (base.Kind != vkObject)
    m.Fail("Cannot assign to an item of " + TypeText(base));
  TPersistent *p = Target(m, base, "[]");
  const TMemberInfo *dp = p->ClassType().DefaultProperty();
  if (!dp)
    m.Fail("A " + p->ClassName() + " has no default property");
  WriteIndexed(m, base, *dp, Args, value);
}

} // namespace ScriptEngine
