// The component model of the class library: persistent objects that can be
// assigned, components that own components and are named within their owner,
// non-owning references cleared by free notification, events, collections,
// small sets and the registry of streamable classes.
//
//   TComponent(owner)        joins owner's Components (creation order); the owner frees it
//   c->Free()                frees c: csDestroying is set on c and its components, every
//                            TComponentRef to it is cleared, components that asked for
//                            FreeNotification get Notification(c, opRemove), then c's own
//                            components are freed, last first, and c leaves its owner
//   SetName(n)               "A component named n already exists" among the owner's
//   FindComponent(n)         among the owned components, ignoring case
//   ComponentState           csLoading while a stream is read, csDestroying while freed
//   Loaded()                 called after a stream is read; clears csLoading
//   TComponentRef<T> ref     non-owning; clears itself when the component goes
//   TEvent<void(TObject *)>  Handler (std::function) plus the bound MethodName
//   TOwned<T>                a std::unique_ptr that frees with Free()
//   Classes::RegisterClass(T::StaticClass()), FindClass("TName"), GetClass("TName")
//
// A class whose components use it while they are freed (a parent they call back)
// should call DestroyComponents() first in its destructor, or be freed with Free().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/TypInfo.h"

class TWeakRef;

// The life of an object as weak references see it: Object is cleared when
// the object goes; the block lives while references hold it.
struct TObjectLife {
  TObject *Object;
  uint32_t Refs;
};

// The root of classes that carry run-time information. It keeps a small
// control block, made when a weak reference first asks, which its destructor
// clears, so that a weak reference never follows a freed object.
class TObject {
public:
  TObject() = default;
  // A copy is another object: it starts without weak references.
  TObject(const TObject &) noexcept {}
  TObject &operator=(const TObject &) noexcept { return *this; }
  virtual ~TObject();

private:
  friend class TWeakRef;
  mutable TObjectLife *life_ = nullptr;
};

// A reference that answers null once its object has gone (scripts hold objects
// so). Cheap to copy; single-threaded, as objects are.
class TWeakRef {
public:
  TWeakRef() = default;
  explicit TWeakRef(const TObject *object);
  TWeakRef(const TWeakRef &other) noexcept : life_(other.life_) {
    if (life_)
      ++life_->Refs;
  }
  TWeakRef(TWeakRef &&other) noexcept : life_(other.life_) { other.life_ = nullptr; }
  TWeakRef &operator=(const TWeakRef &other) noexcept;
  TWeakRef &operator=(TWeakRef &&other) noexcept;
  ~TWeakRef() { Release(); }

  // The object, or null when it was nil or has gone.
  TObject *Get() const { return life_ ? life_->Object : nullptr; }
  // Whether it was set to an object (that may have gone since).
  bool IsSet() const { return life_ != nullptr; }
  // Whether it was set to an object that has gone.
  bool Expired() const { return life_ && !life_->Object; }
  friend bool operator==(const TWeakRef &a, const TWeakRef &b) { return a.life_ == b.life_; }

private:
  void Release() noexcept;
  TObjectLife *life_ = nullptr;
};

template <class C> C *TypInfoCellObject(TObject *object) {
  if (!object)
    return nullptr;
  C *typed = dynamic_cast<C *>(object);
  if (!typed)
    throw EConvertError("Invalid class typecast");
  return typed;
}

// A set of up to 64 values of an enumeration E (value n is bit n).
template <class E> class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items)
      bits_ |= Bit(e);
  }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr uint64_t Bits() const { return bits_; }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet &Include(E e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TSet &Exclude(E e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.bits_ | b.bits_); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.bits_ & ~b.bits_); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.bits_ & b.bits_); }
  friend constexpr bool operator==(TSet a, TSet b) { return a.bits_ == b.bits_; }

private:
  static constexpr uint64_t Bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }
  uint64_t bits_ = 0;
};

// A set in a cell is its bits.
template <class E> struct TCellTraits<TSet<E>> {
  static constexpr TScriptKind Kind = skSet;
  static TSet<E> Load(const TScriptCell &cell) {
    return TSet<E>::FromBits(static_cast<uint64_t>(cell.Value.AsInt64()));
  }
  static TScriptCell Store(const TSet<E> &value) {
    return TScriptCell{Variant(static_cast<int64_t>(value.Bits())), nullptr};
  }
};

// Objects with published properties that can copy each other.
class TPersistent : public TObject {
public:
  using inherited = void;
  using ClassSelf = TPersistent;
  static const TClassInfo &StaticClass();
  virtual const TClassInfo &ClassType() const { return StaticClass(); }
  const std::string &ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const TClassInfo &c) const { return ClassType().InheritsFrom(c); }

  // Copies source into this object; the default asks source to AssignTo this,
  // whose default raises EConvertError "Cannot assign a TX to a TY".
  virtual void Assign(const TPersistent &source);
  // The object that owns this one, for naming paths (a component's owner,
  // a collection's owner, a sub-object's holder).
  virtual TPersistent *GetOwner() const { return nullptr; }

protected:
  virtual void AssignTo(TPersistent &dest) const;
  [[noreturn]] void AssignError(const TPersistent *source) const;
};

// Down-cast through the class information: a short walk of class pointers,
// far cheaper than dynamic_cast where the report tree is walked per record.
// T must declare its own class information, or its ancestor's would answer.
template <class T, class U> auto ClassCast(U *object) {
  static_assert(std::is_same_v<typename T::ClassSelf, T>, "T declares no class information");
  using Result = std::conditional_t<std::is_const_v<U>, const T, T>;
  return object && object->InheritsFrom(ClassInfoOf<T>()) ? static_cast<Result *>(object) : nullptr;
}

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

class TComponentRefBase;

// While one lives, the next component constructed on this thread is in the
// loading state from its constructor on, as a component a reader creates
// is: what its constructor would size or lay out waits for the stored values.
class TLoadingCreation {
public:
  TLoadingCreation();
  ~TLoadingCreation();
  TLoadingCreation(const TLoadingCreation &) = delete;
  TLoadingCreation &operator=(const TLoadingCreation &) = delete;
};

class TComponent : public TPersistent {
  VLX_CLASS(TComponent, TPersistent)
public:
  explicit TComponent(TComponent *owner);
  ~TComponent() override;
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  // Frees this component (see the top of this file). Safe on a null pointer.
  void Free();

  TComponent *Owner() const { return owner_; }
  TPersistent *GetOwner() const override { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent *Components(int index) const;
  // Position among the owner's components, -1 without an owner.
  int ComponentIndex() const;
  TComponent *FindComponent(std::string_view name) const;
  void InsertComponent(TComponent *component);
  void RemoveComponent(TComponent *component);
  // Frees the owned components, last first.
  void DestroyComponents();

  const std::string &Name() const { return name_; }
  // Raises EComponentError for a name that is not an identifier, or that
  // another component of the same owner has ("A component named X already exists").
  virtual void SetName(const std::string &name);
  int Tag = 0;

  TComponentState ComponentState;
  // Called once a stream has been read into the component; clears csLoading.
  virtual void Loaded();

  // Asks for Notification(this, opRemove) on other when this one goes (and
  // the other way round), as the platform pairs them.
  void FreeNotification(TComponent *other);
  void RemoveFreeNotification(TComponent *other);
  // opInsert when a component joins this one's owned list, opRemove when an
  // owned component leaves or a component this one watches goes.
  virtual void Notification(TComponent *component, TOperation operation);

  // The stream reader's hooks: the enclosing object of a component in a stream
  // (the parent control of a control, the dataset of a field), and the order
  // of a child among its parent's children.
  virtual void SetParentComponent(TComponent *parent);
  virtual TComponent *GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetChildOrder(TComponent *child, int order);

  // The designer's position of a non-visual component (stored as "Left" and "Top").
  int32_t DesignLeft = 0;
  int32_t DesignTop = 0;

  // Changes whenever a component of a control tree changes parent or starts
  // going away, so look-ups along parent links may keep their answers until then.
  static uint64_t ParentLinksGeneration() { return parentLinksGeneration_; }
  static void ParentLinksChanged() { ++parentLinksGeneration_; }

protected:
  // Sets csDestroying on this component and its components.
  void Destroying();

private:
  friend class TComponentRefBase;
  void BeforeDestruction();
  void RemoveNotification(TComponent *other);

  TComponent *owner_ = nullptr;
  std::string name_;
  std::vector<TComponent *> components_;
  std::vector<TComponent *> freeNotifies_;
  std::vector<TComponentRefBase *> refs_;
  bool destructionDone_ = false;
  static inline uint64_t parentLinksGeneration_ = 1;
};

struct TFree {
  void operator()(TComponent *c) const { c->Free(); }
};
template <class T> using TOwned = std::unique_ptr<T, TFree>;

// A non-owning reference to a component that clears itself when the component
// is freed. Not copyable: each holder keeps its own.
class TComponentRefBase {
public:
  TComponentRefBase() = default;
  ~TComponentRefBase() { Reset(nullptr); }
  TComponentRefBase(const TComponentRefBase &) = delete;
  TComponentRefBase &operator=(const TComponentRefBase &) = delete;

  TComponent *Component() const { return target_; }
  explicit operator bool() const { return target_ != nullptr; }
  // Called after the reference was cleared because its component went.
  std::function<void()> OnCleared;

protected:
  void Reset(TComponent *target);

private:
  friend class TComponent;
  TComponent *target_ = nullptr;
};

template <class T> class TComponentRef : public TComponentRefBase {
public:
  TComponentRef() = default;
  TComponentRef(T *target) { Reset(target); }
  TComponentRef &operator=(T *target) {
    Reset(target);
    return *this;
  }
  T *Get() const { return static_cast<T *>(Component()); }
  operator T *() const { return Get(); }
  T *operator->() const { return Get(); }
};

namespace ClassesDetail {

template <class A> TEventArg MakeArg(A &value) {
  using D = std::remove_cv_t<A>;
  TObject *object = nullptr;
  if constexpr (std::is_pointer_v<D> &&
                std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<D>>>)
    object = const_cast<TObject *>(static_cast<const TObject *>(value));
  return TEventArg{&typeid(D), const_cast<D *>(&value), object};
}

template <class Sig> struct Binder;
template <class R, class... A> struct Binder<R(A...)> {
  static std::function<R(A...)> Make(TMethodCode code) {
    return [code](A... args) -> R {
      TEventArgs list{MakeArg(args)...};
      code(list);
      if constexpr (!std::is_void_v<R>)
        return R();
    };
  }
  // Runs the own handler and the hooks over the same argument cells, so what
  // one handler writes back the next one sees.
  template <class Chain>
  static R Run(const Chain &chain, const std::function<R(A...)> &own, A... args) {
    TEventArgs list{MakeArg(args)...};
    if constexpr (std::is_void_v<R>) {
      chain.RunHooks(list, [&] {
        if (own)
          own(static_cast<A>(args)...);
      });
    } else {
      R result{};
      chain.RunHooks(list, [&] {
        if (own)
          result = own(static_cast<A>(args)...);
      });
      return result;
    }
  }
};

} // namespace ClassesDetail

// An event: a handler with the parameters the system passes (references where
// the handler writes back) and the name of the method it is bound to, and the
// hooks scripts set beside it (TEventBase::SetHook).
template <class Sig> class TEvent : public TEventBase {
public:
  std::function<Sig> Handler;

  void Bind(std::string name, TMethodCode code) override {
    MethodName = std::move(name);
    Handler = ClassesDetail::Binder<Sig>::Make(std::move(code));
  }
  void Set(std::string name, std::function<Sig> handler) {
    MethodName = std::move(name);
    Handler = std::move(handler);
  }
  void Clear() override {
    MethodName.clear();
    Handler = nullptr;
  }
  bool Assigned() const override { return static_cast<bool>(Handler) || HasHooks(); }
  explicit operator bool() const { return Assigned(); }
  template <class... A> auto operator()(A &&...args) const {
    if (!HasHooks())
      return Handler(std::forward<A>(args)...);
    return ClassesDetail::Binder<Sig>::Run(*this, Handler, std::forward<A>(args)...);
  }

private:
  template <class> friend struct ClassesDetail::Binder;
  template <class Own> void RunHooks(TEventArgs &args, Own &&own) const {
    RunChain(args, std::forward<Own>(own));
  }
};

using TNotifyEvent = TEvent<void(TObject *Sender)>;

class TCollection;

// An item of a collection; the collection owns it.
class TCollectionItem : public TPersistent {
  VLX_CLASS(TCollectionItem, TPersistent)
public:
  explicit TCollectionItem(TCollection *collection);
  ~TCollectionItem() override;

  TCollection *Collection() const { return collection_; }
  int Index() const;
  TPersistent *GetOwner() const override;

private:
  friend class TCollection;
  TCollection *collection_ = nullptr;
};

// An owned list of items of one class, as datasets' parameters are kept.
class TCollection : public TPersistent {
  VLX_CLASS(TCollection, TPersistent)
public:
  TCollection(const TClassInfo &itemClass, TPersistent *owner = nullptr);
  ~TCollection() override;

  const TClassInfo &ItemClass() const { return *itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem *Items(int index) const;
  // A new item of the item class, appended.
  TCollectionItem *Add();
  void Clear();
  void Assign(const TPersistent &source) override;
  TPersistent *GetOwner() const override { return owner_; }

private:
  friend class TCollectionItem;
  const TClassInfo *itemClass_;
  TPersistent *owner_;
  std::vector<TCollectionItem *> items_;
};

namespace Classes {

// Makes the class and its ancestors known by name; repeats do nothing. A
// different class of a name already taken raises EFilerError.
void RegisterClass(const TClassInfo &info);
void UnRegisterClass(const TClassInfo &info);
// None when the name is not registered; case is ignored.
const TClassInfo *GetClass(std::string_view name);
// Raises EClassNotFound "Class X not found".
const TClassInfo &FindClass(std::string_view name);
// Every registered class, by name.
std::vector<const TClassInfo *> RegisteredClasses();

// Whether text is an identifier (letter or "_", then letters, digits, "_").
bool IsValidIdent(std::string_view text);

} // namespace Classes
