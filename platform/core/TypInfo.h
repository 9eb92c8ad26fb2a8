// Run-time class information: what each streamable class publishes (its name,
// ancestor, factory, published properties, defined properties and published
// methods), declared once per class, read by the definition reader, the
// expression parser and the script engine alike.
//
// A class declares itself with VLX_CLASS in its body and builds its information
// once in its source file:
//
//   class TMyLabel : public TComponent {
//     VLX_CLASS(TMyLabel, TComponent)
//   public:
//     explicit TMyLabel(TComponent *owner);
//     int Width() const; void SetWidth(int);
//     TAlignment Alignment; TEvent<void(TObject *)> OnClick; TComponentRef<TDataSource> Source;
//   };
//
//   const TClassInfo &TMyLabel::StaticClass() {
//     static const TClassInfo info = TClassBuilder<TMyLabel>("TMyLabel")
//       .Integer("Width", &TMyLabel::Width, &TMyLabel::SetWidth).Default(65)
//       .Enum("Alignment", AlignmentInfo, &TMyLabel::Alignment)       // a field works as well
//       .Component("Source", &TMyLabel::Source)
//       .Event("OnClick", "TNotifyEvent", &TMyLabel::OnClick)
//       .Build();
//     return info;
//   }
//
// Declarations: Integer, Int64, Float, String, Boolean, Enum (with a TEnumInfo),
// Set (a TSet or bits, with the element TEnumInfo), VariantProp, Strings (a
// TStrings held by the class, or lines through a getter and setter), Object<C> (an owned
// sub-object), Component (a TComponentRef field) or ComponentBy<C> (getter and setter), Event, and
// the class's Defined properties and published Methods. Getters and setters are member functions,
// member fields or lambdas taking the object (and the value); without a setter a field is written
// directly, a getter function makes the property read-only. A declaration may be followed by
// Default(value), NoDefault(), Stored(false), StoredIf(predicate) or Idents(map). A defined
// property that shares its name with a published one that is not stored is read as defined.
// Registering a class (Classes::RegisterClass) registers its ancestors; look-ups ignore case.
//
// Scripts reach the published properties and, declared beside them, the public members:
//   .Public().Integer("PageIndex", &T::PageIndex).Published()     // public, not streamed
//   .PublicProperty("ClientRect", &T::ClientRect)                 // any type cells convert
//   .IndexedProperty("Printed", {Param<TRLBandType>("BandType", &BandTypeInfo)},
//                    MemberType<bool>(), read, write).DefaultProperty()
//   .PublicMethod("NewPage", {}, [](T &t, TMemberCall &) { t.NewPage(); })
//   .PublicFunction("FindParentBand", {}, MemberType<TRLCustomBand *>(),
//                   [](T &t, TMemberCall &c) { c.Return(t.FindParentBand()); })
//   .Event("BeforePrint", BeforePrintEventType, &T::BeforePrint)  // parameters declared once
//   .String("Password", ...).HiddenFromScripts()                  // never read nor written
//   .Constructor()                                                // scripts may create it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/system/StringList.h"

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TClassInfo;
class TFormValue;
class TStream;

// Case-insensitive comparison of ASCII names (identifiers, class and property names).
bool SameName(std::string_view a, std::string_view b);

// The value names of an enumeration type ("poPortrait", "poLandscape"), also the
// elements of a set type. Names are looked up per type, since prefixes repeat.
class TEnumInfo {
public:
  TEnumInfo(std::string typeName, std::vector<std::string> names)
      : typeName_(std::move(typeName)), names_(std::move(names)) {}
  const std::string &TypeName() const { return typeName_; }
  int Count() const { return static_cast<int>(names_.size()); }
  // "" for a value out of range.
  const std::string &Name(int value) const;
  // -1 for an unknown name; case is ignored.
  int Value(std::string_view name) const;

private:
  std::string typeName_;
  std::vector<std::string> names_;
};

// Identifiers that integer properties of a type accept in place of numbers
// ("clWhite" for a colour, "DEFAULT_CHARSET" for a character set).
class TIntIdentMap {
public:
  struct Entry {
    int64_t Value;
    const char *Name;
  };
  TIntIdentMap(std::string typeName, std::vector<Entry> entries)
      : typeName_(std::move(typeName)), entries_(std::move(entries)) {}
  const std::string &TypeName() const { return typeName_; }
  bool IdentToInt(std::string_view name, int64_t &value) const;
  bool IntToIdent(int64_t value, std::string &name) const;
  std::vector<std::string> Names() const;

private:
  std::string typeName_;
  std::vector<Entry> entries_;
};

enum TPropKind {
  pkInteger,     // 32-bit integer
  pkInt64,       // 64-bit integer
  pkFloat,       // double (singles, currency and dates convert)
  pkString,      // code page 1252 text
  pkBoolean,     // False / True
  pkEnumeration, // a value of EnumType, stored by name
  pkSet,         // a set of EnumType elements, as bits (element n = bit n)
  pkVariant,     // any variant value
  pkStrings,     // a string list, as its lines (stored as the sub-property "Strings")
  pkClass,       // an owned sub-object (fonts, pictures, collections): read through it
  pkComponent,   // a non-owning reference to a component of ClassType
  pkMethod,      // an event: a bound method name and its handler
};

// A generic event argument, as scripts and published methods see them.
struct TEventArg {
  const std::type_info *Type; // the parameter's type without reference and const
  void *Ptr;                  // the argument; writable when the parameter is a reference
  TObject *Object;            // the argument as an object, for object parameters
};
using TEventArgs = std::vector<TEventArg>;
// Code an event can be bound to without knowing its parameter list.
using TMethodCode = std::function<void(TEventArgs &)>;

// Where a script's hook on an event runs beside the event's own handler:
// after it, before it, or in its place while the hook is set.
enum THookPlace { hpBottom, hpTop, hpReplace };

// A hook that a script set on an event; Setter tells whose it is.
struct TEventHook {
  const void *Setter;
  THookPlace Place;
  TMethodCode Code;
};

// The part of an event member that streams and scripts use: its method name,
// binding it to generic code (its own handler), and the hooks scripts add.
class TEventBase {
public:
  virtual ~TEventBase() = default;
  std::string MethodName;
  virtual void Bind(std::string name, TMethodCode code) = 0;
  virtual void Clear() = 0;
  virtual bool Assigned() const = 0;

  // Sets setter's hook; a hook it set already is replaced in place. Hooks on
  // top run before the own handler (the last set first), hooks at the bottom
  // after it (in the order set); a replacing hook hides the own handler.
  void SetHook(const void *setter, THookPlace place, TMethodCode code);
  void RemoveHook(const void *setter);
  bool HasHooks() const { return hooks_ && !hooks_->empty(); }
  bool HasHook(const void *setter) const;

protected:
  // Runs the chain over one list of argument cells; own runs the own handler.
  // The chain is kept while it runs, so a hook may change the hooks.
  template <class Own> void RunChain(TEventArgs &args, Own &&own) const {
    std::shared_ptr<const std::vector<TEventHook>> chain = hooks_;
    bool hidden = false;
    for (const TEventHook &h : *chain)
      if (h.Place == hpTop)
        h.Code(args);
      else if (h.Place == hpReplace)
        hidden = true;
    if (!hidden)
      own();
    for (const TEventHook &h : *chain)
      if (h.Place == hpReplace)
        h.Code(args);
    for (const TEventHook &h : *chain)
      if (h.Place == hpBottom)
        h.Code(args);
  }

private:
  // Replaced, never changed, so that a running chain keeps its copy.
  std::shared_ptr<const std::vector<TEventHook>> hooks_;
};

// ---- What scripts reach beyond published properties

// The kinds of values scripts exchange with members, routines and events.
enum TScriptKind {
  skNone,        // no value (a procedure's result)
  skInteger,     // 32-bit integer
  skInt64,       // 64-bit integer
  skFloat,       // double
  skDate,        // a real of the date subtype
  skString,      // code page 1252 text
  skBoolean,     // False / True
  skEnumeration, // a value of EnumType, as its ordinal
  skSet,         // a set of EnumType elements, as bits
  skVariant,     // any variant value
  skObject,      // an object (of ClassFn's class when given)
  skRect,        // a TRect: Left, Top, Right, Bottom
  skPoint,       // a TPoint: X, Y
};

// An object of a cell as C: null stays null; another class raises EConvertError
// (defined in Classes.h, where objects are complete).
template <class C> C *TypInfoCellObject(TObject *object);

// A generic argument or result cell. Scalars, enumerations (ordinal) and sets
// (bits) are in Value; records are an array of their integer fields in
// declaration order; objects are in Object.
struct TScriptCell {
  Variant Value;
  TObject *Object = nullptr;
};

// Converts between a C++ type and a cell: Kind, Load(cell) and Store(value).
// Specialised beside the types it knows (TSet in Classes.h, TRect and TPoint
// in platform/graphics/Graphics.h).
template <class A, class = void> struct TCellTraits {
  static constexpr TScriptKind Kind = std::is_same_v<A, bool> ? skBoolean
                                      : std::is_enum_v<A>     ? skEnumeration
                                      : std::is_integral_v<A>
                                          ? (sizeof(A) > 4 ? skInt64 : skInteger)
                                      : std::is_floating_point_v<A>    ? skFloat
                                      : std::is_same_v<A, std::string> ? skString
                                      : std::is_same_v<A, Variant>     ? skVariant
                                      : std::is_pointer_v<A>           ? skObject
                                                                       : skNone;
  static_assert(Kind != skNone, "no cell conversion for this type");
  static A Load(const TScriptCell &cell) {
    if constexpr (std::is_same_v<A, bool>)
      return cell.Value.AsBoolean();
    else if constexpr (std::is_enum_v<A>)
      return static_cast<A>(cell.Value.AsInteger());
    else if constexpr (std::is_integral_v<A>)
      return static_cast<A>(sizeof(A) > 4 ? cell.Value.AsInt64() : cell.Value.AsInteger());
    else if constexpr (std::is_floating_point_v<A>)
      return static_cast<A>(cell.Value.AsDouble());
    else if constexpr (std::is_same_v<A, std::string>)
      return cell.Value.AsString();
    else if constexpr (std::is_same_v<A, Variant>)
      return cell.Value;
    else
      return TypInfoCellObject<std::remove_cv_t<std::remove_pointer_t<A>>>(cell.Object);
  }
  static TScriptCell Store(const A &value) {
    TScriptCell cell;
    if constexpr (std::is_same_v<A, bool>)
      cell.Value = Variant(value);
    else if constexpr (std::is_enum_v<A>)
      cell.Value = Variant(static_cast<int32_t>(value));
    else if constexpr (std::is_integral_v<A>) {
      if constexpr (sizeof(A) > 4)
        cell.Value = Variant(static_cast<int64_t>(value));
      else
        cell.Value = Variant(static_cast<int32_t>(value));
    } else if constexpr (std::is_floating_point_v<A>)
      cell.Value = Variant(static_cast<double>(value));
    else if constexpr (std::is_same_v<A, std::string> || std::is_same_v<A, Variant>)
      cell.Value = Variant(value);
    else
      cell.Object = const_cast<TObject *>(static_cast<const TObject *>(value));
    return cell;
  }
};

// The type of a parameter, result or property as scripts see it.
struct TMemberType {
  TScriptKind Kind = skNone;
  const TEnumInfo *EnumType = nullptr;      // skEnumeration, skSet
  const TClassInfo &(*ClassFn)() = nullptr; // skObject: the class, when known
  const TIntIdentMap *Idents = nullptr;     // skInteger: identifiers it accepts
  const TClassInfo *ObjectClass() const { return ClassFn ? &ClassFn() : nullptr; }
};

// The member type of C++ type A; enumerations and sets need their TEnumInfo.
template <class A> TMemberType MemberType(const TEnumInfo *enumType = nullptr) {
  TMemberType t;
  t.Kind = TCellTraits<A>::Kind;
  t.EnumType = enumType;
  if constexpr (std::is_pointer_v<A>) {
    using C = std::remove_cv_t<std::remove_pointer_t<A>>;
    if constexpr (requires { &C::StaticClass; })
      t.ClassFn = &C::StaticClass;
  }
  return t;
}
inline TMemberType DateType() { return TMemberType{skDate}; }

// A parameter of a method, routine or indexed property.
struct TMemberParam {
  std::string Name;
  TMemberType Type;
  bool ByRef = false;    // written back into the caller's variable
  bool Optional = false; // may be left out, from the last (call.Args is then shorter)
};
template <class A> TMemberParam Param(std::string name, const TEnumInfo *enumType = nullptr) {
  return TMemberParam{std::move(name), MemberType<A>(enumType), false, false};
}
template <class A> TMemberParam VarParam(std::string name, const TEnumInfo *enumType = nullptr) {
  return TMemberParam{std::move(name), MemberType<A>(enumType), true, false};
}
template <class A> TMemberParam OptParam(std::string name, const TEnumInfo *enumType = nullptr) {
  return TMemberParam{std::move(name), MemberType<A>(enumType), false, true};
}

// One call of a member or routine: the arguments in parameter order (by
// reference ones are read back from here after the call) and the result. For
// a property, Args are its index arguments and Result the value read, or the
// value to write.
class TMemberCall {
public:
  std::vector<TScriptCell> Args;
  TScriptCell Result;
  // Objects the code made that the caller takes over (a scripter frees them with itself).
  std::vector<TObject *> Adopt;

  template <class A> A Arg(size_t index) const { return TCellTraits<A>::Load(Args.at(index)); }
  template <class A> void SetArg(size_t index, const A &value) {
    Args.at(index) = TCellTraits<A>::Store(value);
  }
  template <class A> void Return(const A &value) { Result = TCellTraits<A>::Store(value); }
  template <class A> A Value() const { return TCellTraits<A>::Load(Result); }
};
using TMemberCode = std::function<void(TPersistent &self, TMemberCall &call)>;

// A public method or a public (possibly indexed) property that scripts reach.
struct TMemberInfo {
  enum TMemberKind { mkMethod, mkProperty };
  std::string Name;
  TMemberKind Kind = mkMethod;
  std::vector<TMemberParam> Params; // a method's parameters, a property's index parameters
  TMemberType Type;                 // the result (skNone: a procedure) or the property's type
  TMemberCode Call;                 // runs the method, or reads the property into Result
  TMemberCode Write;                // writes Result into the property; none: read-only
  bool IsDefault = false;           // the default indexed property (Obj[i])
};

// A parameter of an event type, as the system passes it.
struct TEventParam {
  std::string Name;
  TMemberType Type;
  bool WrittenBack = false; // a reference the handler may change
  // Reads the argument into a cell, and writes a cell back into it.
  void (*Load)(const TEventArg &arg, TScriptCell &cell) = nullptr;
  void (*Store)(const TScriptCell &cell, const TEventArg &arg) = nullptr;
};

// Raises EInvalidOperation: an event argument of another type than declared.
[[noreturn]] void EventArgumentMismatch(const std::string &name);

// A parameter of C++ type A (the event signature's type without reference).
template <class A>
TEventParam EventParam(std::string name, bool writtenBack = false,
                       const TEnumInfo *enumType = nullptr) {
  TEventParam p;
  p.Name = std::move(name);
  p.Type = MemberType<A>(enumType);
  p.WrittenBack = writtenBack;
  if constexpr (std::is_pointer_v<A>) {
    p.Load = [](const TEventArg &arg, TScriptCell &cell) {
      cell = TScriptCell();
      cell.Object = arg.Object;
    };
  } else {
    p.Load = [](const TEventArg &arg, TScriptCell &cell) {
      if (*arg.Type != typeid(A))
        EventArgumentMismatch(arg.Type->name());
      cell = TCellTraits<A>::Store(*static_cast<const A *>(arg.Ptr));
    };
    p.Store = [](const TScriptCell &cell, const TEventArg &arg) {
      if (*arg.Type != typeid(A))
        EventArgumentMismatch(arg.Type->name());
      *static_cast<A *>(arg.Ptr) = TCellTraits<A>::Load(cell);
    };
  }
  return p;
}

// The parameter list of an event type ("TNotifyEvent": Sender), declared once
// per type and reached from each event property of the type.
struct TEventTypeInfo {
  std::string Name;
  std::vector<TEventParam> Params;
};
// The TNotifyEvent type: Sender.
const TEventTypeInfo &NotifyEventType();

struct TPropInfo {
  std::string Name;
  TPropKind Kind = pkInteger;
  const TEnumInfo *EnumType = nullptr;  // pkEnumeration, pkSet
  const TIntIdentMap *Idents = nullptr; // pkInteger, pkInt64: identifiers it accepts
  // pkClass, pkComponent: the class of the object; a function, since a class
  // may refer to its own kind (a control's buddy control).
  const TClassInfo &(*ClassFn)() = nullptr;
  std::string MethodType;                    // pkMethod: the event type's name
  const TEventTypeInfo *EventType = nullptr; // pkMethod: its parameters, when declared
  bool ScriptHidden = false;                 // scripts can neither read nor write it (secrets)
  Variant Default;                           // empty when there is none
  std::function<bool(const TPersistent &)> IsStored; // none: always stored

  std::function<int64_t(const TPersistent &)> GetOrd; // integers, Booleans, enumerations, sets
  std::function<void(TPersistent &, int64_t)> SetOrd;
  std::function<double(const TPersistent &)> GetFloat;
  std::function<void(TPersistent &, double)> SetFloat;
  std::function<std::string(const TPersistent &)> GetStr;
  std::function<void(TPersistent &, const std::string &)> SetStr;
  std::function<Variant(const TPersistent &)> GetVariant;
  std::function<void(TPersistent &, const Variant &)> SetVariant;
  std::function<std::vector<std::string>(const TPersistent &)> GetLines;
  std::function<void(TPersistent &, const std::vector<std::string> &)> SetLines;
  std::function<TPersistent *(const TPersistent &)> GetObject; // pkClass, pkComponent
  std::function<void(TPersistent &, TPersistent *)> SetObject;
  std::function<TEventBase *(TPersistent &)> GetEvent; // pkMethod

  const TClassInfo *ObjectClass() const { return ClassFn ? &ClassFn() : nullptr; }
  bool Readable() const;
  bool Writable() const;
  bool Stored(const TPersistent &object) const { return !IsStored || IsStored(object); }
};

// A property the class reads itself from a stream (the platform's defined
// properties): a picture's "Data", a component's design position.
struct TDefinedProp {
  std::string Name;
  // Gets the stored value; binary values arrive as kind vaBinary with their bytes.
  std::function<void(TPersistent &, const TFormValue &)> Read;
  // Gives the value to store and answers whether the property is written at
  // all (a value equal to its default is not); none when the class only reads it.
  std::function<bool(const TPersistent &, TFormValue &)> Write;
};

// A published method, callable by name with generic arguments (events in
// definitions name them).
struct TMethodInfo {
  std::string Name;
  std::function<void(TPersistent &, TEventArgs &)> Code;
};

class TClassInfo {
public:
  using ComponentFactory = std::function<TComponent *(TComponent *owner)>;
  using ItemFactory = std::function<TPersistent *(TCollection *collection)>;
  using ObjectFactory = std::function<TPersistent *()>;

  TClassInfo(std::string name, const TClassInfo *parent) : name_(std::move(name)), parent_(parent) {
    if (parent) {
      ancestors_ = parent->ancestors_;
      ancestors_.push_back(parent);
    }
  }

  const std::string &Name() const { return name_; }
  const TClassInfo *Parent() const { return parent_; }
  // One look-up at the other class's depth: casts ask this on every walk of
  // the report tree.
  bool InheritsFrom(const TClassInfo &other) const {
    size_t depth = other.ancestors_.size();
    return &other == this || (depth < ancestors_.size() && ancestors_[depth] == &other);
  }
  bool InheritsFrom(std::string_view className) const;
  bool IsComponent() const;
  // Inert classes stand for controls this system does not draw: they keep what
  // a stream gives them without interpreting it.
  bool Inert() const { return inert_; }

  bool CanCreateComponent() const { return static_cast<bool>(componentFactory_); }
  TComponent *CreateComponent(TComponent *owner) const;
  bool CanCreateItem() const { return static_cast<bool>(itemFactory_); }
  TPersistent *CreateItem(TCollection *collection) const;
  // Objects that scripts may create without an owner (Constructor()).
  bool CanCreateObject() const { return static_cast<bool>(objectFactory_); }
  TPersistent *CreateObject() const;

  // Own and inherited declarations; the most derived one of a name wins.
  const TPropInfo *FindProperty(std::string_view name) const;
  const TDefinedProp *FindDefinedProperty(std::string_view name) const;
  const TMethodInfo *FindMethod(std::string_view name) const;
  // Defined properties, the ancestors' first, in declaration order.
  std::vector<const TDefinedProp *> DefinedProperties() const;
  // Published properties, the ancestors' first.
  std::vector<const TPropInfo *> Properties() const;

  const std::vector<TPropInfo> &OwnProperties() const { return props_; }
  // What scripts reach beyond the published properties, this class's own:
  // public properties declared like published ones (not streamed), and public
  // methods and indexed properties.
  const std::vector<TPropInfo> &OwnPublicProperties() const { return publicProps_; }
  const std::vector<TMemberInfo> &OwnMembers() const { return members_; }
  // Own and inherited; the most derived one of a name wins.
  const TPropInfo *FindPublicProperty(std::string_view name) const;
  const TMemberInfo *FindMember(std::string_view name) const;
  // The default indexed property, own or inherited; none when there is none.
  const TMemberInfo *DefaultProperty() const;

private:
  template <class T> friend class TClassBuilder;
  friend class TInertClassBuilder;

  std::string name_;
  const TClassInfo *parent_;
  // The ancestors from the root down to the parent.
  std::vector<const TClassInfo *> ancestors_;
  bool inert_ = false;
  ComponentFactory componentFactory_;
  ItemFactory itemFactory_;
  std::vector<TPropInfo> props_;
  std::vector<TDefinedProp> defined_;
  std::vector<TMethodInfo> methods_;
  std::vector<TPropInfo> publicProps_;
  std::vector<TMemberInfo> members_;
  ObjectFactory objectFactory_;
};

// A class's information behind one guarded reference: StaticClass is a long
// function that builds it, while casts and ClassType ask for it on every walk
// of a report tree.
template <class T> const TClassInfo &ClassInfoOf() {
  static const TClassInfo &info = T::StaticClass();
  return info;
}

// Declares a class's run-time information; place it first in the class body.
// It leaves the access at public.
#define VLX_CLASS(Name, Base)                                                                      \
public:                                                                                            \
  using inherited = Base;                                                                          \
  using ClassSelf = Name;                                                                          \
  static const TClassInfo &StaticClass();                                                          \
  const TClassInfo &ClassType() const override { return ClassInfoOf<Name>(); }

namespace TypInfoDetail {

// Reads a member through a member function, a member field or a callable.
template <class T, class G> decltype(auto) Get(G get, const T &object) {
  if constexpr (std::is_member_object_pointer_v<G>)
    return (object.*get);
  else
    return std::invoke(get, object);
}

// Reads through a member function (const or not), a member field or a callable.
template <class T, class G> decltype(auto) GetMutable(G get, T &object) {
  if constexpr (std::is_member_object_pointer_v<G>)
    return (object.*get);
  else
    return std::invoke(get, object);
}

// Writes through a member function, a member field or a callable.
template <class T, class S, class V> void Set(S set, T &object, V &&value) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    using Field = std::remove_reference_t<decltype(object.*set)>;
    object.*set = static_cast<Field>(value);
  } else {
    std::invoke(set, object, std::forward<V>(value));
  }
}

// Bits of a set value: an integer, or any type with Bits() (TSet).
template <class V> int64_t SetBits(const V &v) {
  if constexpr (std::is_integral_v<V>)
    return static_cast<int64_t>(v);
  else
    return static_cast<int64_t>(v.Bits());
}

} // namespace TypInfoDetail

template <class C> class TComponentRef;

// Builds the information of class T; T::inherited gives the ancestor.
template <class T> class TClassBuilder {
public:
  explicit TClassBuilder(std::string name) {
    const TClassInfo *parent = nullptr;
    if constexpr (!std::is_same_v<typename T::inherited, void>)
      parent = &T::inherited::StaticClass();
    info_ = std::make_unique<TClassInfo>(std::move(name), parent);
    // Only components and collection items are made by class; other objects
    // constructible from a pointer (sub-objects taking their owner) are not.
    if constexpr (!std::is_abstract_v<T> && std::is_convertible_v<T *, TComponent *> &&
                  std::is_constructible_v<T, TComponent *>)
      info_->componentFactory_ = [](TComponent *owner) -> TComponent * { return new T(owner); };
    if constexpr (!std::is_abstract_v<T> && std::is_convertible_v<T *, TCollectionItem *> &&
                  std::is_constructible_v<T, TCollection *>)
      info_->itemFactory_ = [](TCollection *c) -> TPersistent * { return new T(c); };
  }

  template <class G, class S = std::nullptr_t>
  TClassBuilder &Integer(std::string name, G get, S set = nullptr) {
    return Ordinal(std::move(name), pkInteger, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TClassBuilder &Int64(std::string name, G get, S set = nullptr) {
    return Ordinal(std::move(name), pkInt64, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TClassBuilder &Boolean(std::string name, G get, S set = nullptr) {
    return Ordinal(std::move(name), pkBoolean, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TClassBuilder &Enum(std::string name, const TEnumInfo &type, G get, S set = nullptr) {
    Ordinal(std::move(name), pkEnumeration, get, set);
    Last().EnumType = &type;
    return *this;
  }
  // The getter returns, and the setter takes, a TSet or an integer of bits.
  template <class G, class S = std::nullptr_t>
  TClassBuilder &Set(std::string name, const TEnumInfo &type, G get, S set = nullptr) {
    using V = ValueType<G>;
    TPropInfo &p = Add(std::move(name), pkSet);
    p.EnumType = &type;
    p.GetOrd = [get](const TPersistent &o) {
      return TypInfoDetail::SetBits(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (HasSetter<G, S>())
      p.SetOrd = [get, set](TPersistent &o, int64_t bits) {
        if constexpr (std::is_integral_v<V>)
          Write(get, set, Self(o), static_cast<V>(bits));
        else
          Write(get, set, Self(o), V::FromBits(static_cast<uint64_t>(bits)));
      };
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassBuilder &Float(std::string name, G get, S set = nullptr) {
    using V = ValueType<G>;
    TPropInfo &p = Add(std::move(name), pkFloat);
    p.GetFloat = [get](const TPersistent &o) {
      return static_cast<double>(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (HasSetter<G, S>())
      p.SetFloat = [get, set](TPersistent &o, double v) {
        Write(get, set, Self(o), static_cast<V>(v));
      };
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassBuilder &String(std::string name, G get, S set = nullptr) {
    TPropInfo &p = Add(std::move(name), pkString);
    p.GetStr = [get](const TPersistent &o) {
      return std::string(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (HasSetter<G, S>())
      p.SetStr = [get, set](TPersistent &o, const std::string &v) { Write(get, set, Self(o), v); };
    return *this;
  }
  template <class G, class S = std::nullptr_t>
  TClassBuilder &VariantProp(std::string name, G get, S set = nullptr) {
    TPropInfo &p = Add(std::move(name), pkVariant);
    p.GetVariant = [get](const TPersistent &o) {
      return Variant(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (HasSetter<G, S>())
      p.SetVariant = [get, set](TPersistent &o, const Variant &v) { Write(get, set, Self(o), v); };
    return *this;
  }
  // A string list: a TStrings the class holds (a field, or a getter answering a
  // reference or pointer to it), or a getter giving its lines as a
  // std::vector<std::string> with a setter replacing them.
  template <class G, class S = std::nullptr_t>
  TClassBuilder &Strings(std::string name, G get, S set = nullptr) {
    using V = std::remove_pointer_t<ValueType<G>>;
    TPropInfo &p = Add(std::move(name), pkStrings);
    if constexpr (std::is_base_of_v<TStrings, std::remove_cv_t<V>>) {
      p.GetLines = [get](const TPersistent &o) {
        const TStrings &list = Deref(TypInfoDetail::Get(get, Self(o)));
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i)
          lines.push_back(list.Get(i));
        return lines;
      };
      p.SetLines = [get](TPersistent &o, const std::vector<std::string> &lines) {
        TStrings &list = const_cast<TStrings &>(Deref(TypInfoDetail::Get(get, Self(o))));
        list.Clear();
        for (const auto &line : lines)
          list.Add(line);
      };
    } else {
      p.GetLines = [get](const TPersistent &o) {
        return std::vector<std::string>(TypInfoDetail::Get(get, Self(o)));
      };
      if constexpr (HasSetter<G, S>())
        p.SetLines = [get, set](TPersistent &o, const std::vector<std::string> &lines) {
          Write(get, set, Self(o), lines);
        };
    }
    return *this;
  }
  // An owned sub-object of class C; the getter returns a pointer or a reference
  // to it. Without a setter the property is read through, as fonts and pictures are.
  template <class C, class G, class S = std::nullptr_t>
  TClassBuilder &Object(std::string name, G get, S set = nullptr) {
    TPropInfo &p = Add(std::move(name), pkClass);
    p.ClassFn = &C::StaticClass;
    p.GetObject = [get](const TPersistent &o) -> TPersistent * {
      return ObjectPointer(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      p.SetObject = [set](TPersistent &o, TPersistent *value) {
        TypInfoDetail::Set(set, Self(o), dynamic_cast<C *>(value));
      };
    return *this;
  }
  // A component reference held in a TComponentRef<C> field.
  template <class C> TClassBuilder &Component(std::string name, TComponentRef<C> T::*field) {
    TPropInfo &p = Add(std::move(name), pkComponent);
    p.ClassFn = &C::StaticClass;
    p.GetObject = [field](const TPersistent &o) -> TPersistent * { return (Self(o).*field).Get(); };
    p.SetObject = [field](TPersistent &o, TPersistent *value) {
      Self(o).*field = dynamic_cast<C *>(value);
    };
    return *this;
  }
  // A component reference through a getter returning C* and a setter taking C*.
  template <class C, class G, class S = std::nullptr_t>
  TClassBuilder &ComponentBy(std::string name, G get, S set = nullptr) {
    TPropInfo &p = Add(std::move(name), pkComponent);
    p.ClassFn = &C::StaticClass;
    p.GetObject = [get](const TPersistent &o) -> TPersistent * {
      return static_cast<C *>(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      p.SetObject = [set](TPersistent &o, TPersistent *value) {
        TypInfoDetail::Set(set, Self(o), dynamic_cast<C *>(value));
      };
    return *this;
  }
  // An event held in a TEvent<...> field; methodType names its type ("TNotifyEvent").
  template <class E> TClassBuilder &Event(std::string name, std::string methodType, E T::*field) {
    TPropInfo &p = Add(std::move(name), pkMethod);
    if (methodType == NotifyEventType().Name)
      p.EventType = &NotifyEventType();
    p.MethodType = std::move(methodType);
    p.GetEvent = [field](TPersistent &o) -> TEventBase * { return &(Self(o).*field); };
    return *this;
  }
  // An event whose type declares its parameters, so that scripts can set it.
  template <class E>
  TClassBuilder &Event(std::string name, const TEventTypeInfo &type, E T::*field) {
    Event(std::move(name), type.Name, field);
    Last().EventType = &type;
    return *this;
  }

  // ---- Script members

  // The property declarations that follow are public: scripts reach them,
  // streams do not. Published() returns to published declarations.
  TClassBuilder &Public() {
    public_ = true;
    return *this;
  }
  TClassBuilder &Published() {
    public_ = false;
    return *this;
  }
  // A public property of any type cells convert (records, objects, dates
  // through type); read-only without a setter.
  template <class G, class S = std::nullptr_t>
  TClassBuilder &PublicProperty(std::string name, G get, S set = nullptr,
                                TMemberType type = MemberType<MutableValueType<G>>()) {
    using V = MutableValueType<G>;
    TMemberInfo m;
    m.Name = std::move(name);
    m.Kind = TMemberInfo::mkProperty;
    m.Type = type;
    m.Call = [get](TPersistent &o, TMemberCall &c) {
      c.Result = TCellTraits<V>::Store(TypInfoDetail::GetMutable(get, Self(o)));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      m.Write = [set](TPersistent &o, TMemberCall &c) {
        TypInfoDetail::Set(set, Self(o), TCellTraits<V>::Load(c.Result));
      };
    info_->members_.push_back(std::move(m));
    return *this;
  }
  // An indexed property: read fills call.Result from call.Args, write (none:
  // read-only) stores call.Result.
  TClassBuilder &IndexedProperty(std::string name, std::vector<TMemberParam> index,
                                 TMemberType type, std::function<void(T &, TMemberCall &)> read,
                                 std::function<void(T &, TMemberCall &)> write = nullptr) {
    TMemberInfo m;
    m.Name = std::move(name);
    m.Kind = TMemberInfo::mkProperty;
    m.Params = std::move(index);
    m.Type = type;
    m.Call = [read](TPersistent &o, TMemberCall &c) { read(Self(o), c); };
    if (write)
      m.Write = [write](TPersistent &o, TMemberCall &c) { write(Self(o), c); };
    info_->members_.push_back(std::move(m));
    return *this;
  }
  // Makes the last indexed property the default one (Obj[i]).
  TClassBuilder &DefaultProperty() {
    info_->members_.back().IsDefault = true;
    return *this;
  }
  // A public method without a result, and one with (call.Return(...)).
  TClassBuilder &PublicMethod(std::string name, std::vector<TMemberParam> params,
                              std::function<void(T &, TMemberCall &)> code) {
    return PublicFunction(std::move(name), std::move(params), TMemberType{}, std::move(code));
  }
  TClassBuilder &PublicFunction(std::string name, std::vector<TMemberParam> params,
                                TMemberType result, std::function<void(T &, TMemberCall &)> code) {
    TMemberInfo m;
    m.Name = std::move(name);
    m.Params = std::move(params);
    m.Type = result;
    m.Call = [code](TPersistent &o, TMemberCall &c) { code(Self(o), c); };
    info_->members_.push_back(std::move(m));
    return *this;
  }
  // Lets scripts create the object without an owner (default construction, or make).
  TClassBuilder &Constructor() {
    info_->objectFactory_ = []() -> TPersistent * { return new T(); };
    return *this;
  }
  TClassBuilder &Constructor(std::function<T *()> make) {
    info_->objectFactory_ = [make]() -> TPersistent * { return make(); };
    return *this;
  }

  // A defined property, read by the class itself.
  TClassBuilder &Defined(std::string name, std::function<void(T &, const TFormValue &)> read) {
    info_->defined_.push_back(
        {std::move(name), [read](TPersistent &o, const TFormValue &v) { read(Self(o), v); }, {}});
    return *this;
  }
  // A defined property the class also writes: write fills the value and
  // answers whether it is stored.
  TClassBuilder &Defined(std::string name, std::function<void(T &, const TFormValue &)> read,
                         std::function<bool(const T &, TFormValue &)> write) {
    Defined(std::move(name), std::move(read));
    info_->defined_.back().Write = [write](const TPersistent &o, TFormValue &v) {
      return write(Self(o), v);
    };
    return *this;
  }
  // A published method.
  TClassBuilder &Method(std::string name, std::function<void(T &, TEventArgs &)> code) {
    info_->methods_.push_back(
        {std::move(name), [code](TPersistent &o, TEventArgs &a) { code(Self(o), a); }});
    return *this;
  }

  // Modifiers of the last declared property.
  TClassBuilder &Default(Variant value) {
    Last().Default = std::move(value);
    return *this;
  }
  TClassBuilder &NoDefault() {
    Last().Default = Variant();
    return *this;
  }
  TClassBuilder &Stored(bool stored) {
    Last().IsStored = [stored](const TPersistent &) { return stored; };
    return *this;
  }
  TClassBuilder &StoredIf(std::function<bool(const T &)> stored) {
    Last().IsStored = [stored](const TPersistent &o) { return stored(Self(o)); };
    return *this;
  }
  TClassBuilder &Idents(const TIntIdentMap &idents) {
    Last().Idents = &idents;
    return *this;
  }
  // Scripts can neither read nor write the last declared property.
  TClassBuilder &HiddenFromScripts() {
    Last().ScriptHidden = true;
    return *this;
  }

  TClassInfo Build() { return std::move(*info_); }

private:
  static T &Self(TPersistent &o) { return static_cast<T &>(o); }
  static const T &Self(const TPersistent &o) { return static_cast<const T &>(o); }

  template <class G>
  using ValueType = std::remove_cvref_t<decltype(TypInfoDetail::Get(std::declval<G>(),
                                                                    std::declval<const T &>()))>;

  // A property is writable through its setter, or directly when its getter is a field.
  template <class G, class S> static constexpr bool HasSetter() {
    return !std::is_null_pointer_v<S> || std::is_member_object_pointer_v<G>;
  }
  template <class G, class S, class V> static void Write(G get, S set, T &self, V &&value) {
    if constexpr (!std::is_null_pointer_v<S>)
      TypInfoDetail::Set(set, self, std::forward<V>(value));
    else
      TypInfoDetail::Set(get, self, std::forward<V>(value));
  }

  template <class P> static const TStrings &Deref(const P &value) {
    if constexpr (std::is_pointer_v<P>)
      return *value;
    else
      return value;
  }

  template <class P> static TPersistent *ObjectPointer(P &&value) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<P>>)
      return const_cast<TPersistent *>(static_cast<const TPersistent *>(value));
    else
      return const_cast<TPersistent *>(static_cast<const TPersistent *>(&value));
  }

  template <class G>
  using MutableValueType = std::remove_cvref_t<decltype(TypInfoDetail::GetMutable(
      std::declval<G>(), std::declval<T &>()))>;

  std::vector<TPropInfo> &Props() { return public_ ? info_->publicProps_ : info_->props_; }
  TPropInfo &Add(std::string name, TPropKind kind) {
    Props().emplace_back();
    TPropInfo &p = Props().back();
    p.Name = std::move(name);
    p.Kind = kind;
    return p;
  }
  TPropInfo &Last() { return Props().back(); }

  template <class G, class S>
  TClassBuilder &Ordinal(std::string name, TPropKind kind, G get, S set) {
    using V = ValueType<G>;
    TPropInfo &p = Add(std::move(name), kind);
    p.GetOrd = [get](const TPersistent &o) {
      return static_cast<int64_t>(TypInfoDetail::Get(get, Self(o)));
    };
    if constexpr (HasSetter<G, S>())
      p.SetOrd = [get, set](TPersistent &o, int64_t v) {
        if constexpr (std::is_same_v<V, bool>)
          Write(get, set, Self(o), v != 0);
        else
          Write(get, set, Self(o), static_cast<V>(v));
      };
    return *this;
  }

  std::unique_ptr<TClassInfo> info_;
  bool public_ = false;
};

// Defines StaticClass() of a class that publishes nothing beyond its ancestors.
#define VLX_PLAIN_CLASS(Name)                                                                      \
  const TClassInfo &Name::StaticClass() {                                                          \
    static const TClassInfo info = TClassBuilder<Name>(#Name).Build();                             \
    return info;                                                                                   \
  }
