// Reads a report definition (a resource file holding a "TPF0" component
// stream) into an existing root component: every object becomes an instance of
// its registered class, owned by the root and child of the enclosing object,
// with its properties set by name through the class registry.
//
//   TReader reader(bytes, size);          // or ComponentReader::ReadComponentRes(stream, root)
//   reader.OnFindMethod = ...;            // the script engine's method look-up
//   reader.ReadRootComponent(root);
//
// Order: each object is created, named, given its parent and put in the loading
// state before its properties are read; component references and events are
// resolved once the whole stream is read; then the root and every component
// read get Loaded(), in creation order. On a read error the components read so
// far stay with the root as they are (still loading, references unresolved);
// the components being read when it failed are freed. The reader tells where it
// stopped, and a caller that accepts what was read may finish it: references
// and events resolved among the components read, then Loaded.
//
// Errors (EReadError unless noted): "Invalid stream format", "Class X not found"
// (EClassNotFound), "Property X does not exist", "Invalid property value",
// "A component named X already exists" (EComponentError), "Stream read error".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/FormData.h"

class TStream;

// A component of a class this system registers as inert: it keeps what the
// stream gives it, as stored, and the components read inside it.
class TInertComponent : public TComponent {
public:
  TInertComponent(TComponent *owner, const TClassInfo &classInfo)
      : TComponent(owner), class_(&classInfo) {}
  using ClassSelf = TInertComponent;
  static const TClassInfo &StaticClass();
  const TClassInfo &ClassType() const override { return *class_; }

  // Stored properties in stream order, names as stored ("Font.Name").
  std::vector<TFormProperty> Properties;
  // The last stored value of a property, or none.
  const TFormValue *Property(std::string_view name) const;

  void SetParentComponent(TComponent *parent) override {
    parent_ = parent;
    ParentLinksChanged();
  }
  TComponent *GetParentComponent() const override { return parent_.Get(); }
  bool HasParent() const override { return true; }
  // The components read inside this one that are still there.
  std::vector<TComponent *> Children() const;
  void AddChild(TComponent *child);

private:
  const TClassInfo *class_;
  TComponentRef<TComponent> parent_;
  std::vector<std::unique_ptr<TComponentRef<TComponent>>> children_;
};

class TReader {
public:
  // Finds code for an event's method name that the root does not publish;
  // answers empty code when it knows none.
  using TFindMethodEvent =
      std::function<TMethodCode(TComponent *root, const std::string &name, const TPropInfo &event)>;

  TReader(const void *data, size_t size);
  ~TReader();

  TFindMethodEvent OnFindMethod;

  // Reads the resource header and the stream into root.
  void ReadRootComponent(TComponent *root);

  // An object that the reading was inside when it failed.
  struct TEnclosing {
    const TClassInfo *Class;
    std::string Name;
  };
  // Whether a reading into the root failed (a bad header leaves it false).
  bool Stopped() const { return stopped_; }
  // The objects the failed reading was inside, outermost first, the root not
  // counted: empty for a failure among the root's own properties or between
  // its components. They have been freed, as the failing one has.
  const std::vector<TEnclosing> &StoppedInside() const { return stoppedInside_; }
  // Finishes a reading that stopped: resolves the references and events of
  // the components read, then calls Loaded on them in creation order. Raises
  // "Invalid property value" for a name that is not among them.
  void FinishReading();
  // Byte offset reached, for messages.
  size_t Offset() const { return in_.Offset(); }

private:
  struct Fixup;
  void ReadComponent(TComponent *parent, int depth);
  void ReadData(TPersistent &instance, TComponent *component, int depth);
  void ReadProperty(TPersistent &instance, int depth);
  void SetValue(TPersistent &instance, const TPropInfo &prop, const TFormValue &value,
                const std::vector<const TCollectionItem *> &path, int depth);
  void ReadCollection(TCollection &collection, const TFormValue &value,
                      const std::vector<const TCollectionItem *> &path, int depth);
  void ApplyProperty(TPersistent &instance, const std::string &name, const TFormValue &value,
                     const std::vector<const TCollectionItem *> &path, int depth);
  void ResolveFixups();

  TFormBinaryReader in_;
  TComponent *root_ = nullptr;
  TComponent *owner_ = nullptr;   // owner of the objects being read (the root, or an inline one)
  TComponent *current_ = nullptr; // component whose properties are being read
  std::vector<std::unique_ptr<Fixup>> fixups_;
  std::vector<std::unique_ptr<TComponentRef<TComponent>>> loaded_; // in creation order
  std::vector<TEnclosing> reading_; // the components being read, outermost first
  bool stopped_ = false;
  std::vector<TEnclosing> stoppedInside_;
};

namespace ComponentReader {

// Whether a reading that failed with error may be finished as it stands.
using TStopEvent = std::function<bool(const TReader &reader, const Exception &error)>;

// Reads the rest of stream (a resource file) into root. When the reading
// fails, onStop (if given) may accept what was read: the reading is then
// finished (TReader::FinishReading) and the call returns normally.
void ReadComponentRes(TStream &stream, TComponent *root,
                      TReader::TFindMethodEvent findMethod = nullptr, TStopEvent onStop = nullptr);

// Registers a class of this name whose instances are inert components; an
// inert class of the name already registered is answered again.
const TClassInfo &RegisterInertClass(const std::string &className);
// The same with instances of a class derived from TInertComponent, which adds
// references of its own to what it keeps.
using TInertFactory = std::function<TInertComponent *(TComponent *owner, const TClassInfo &cls)>;
const TClassInfo &RegisterInertClass(const std::string &className, const TInertFactory &factory);

// Live modules (forms, data modules) by name, for references across modules
// ("FormDados.VConnection"). A module leaves the table when it is freed.
void AddModule(TComponent *module);
void RemoveModule(TComponent *module);
TComponent *FindModule(std::string_view name);

// Names a root may carry from the designer that this system does not use.
bool IsDesignerSetting(std::string_view propertyName);

} // namespace ComponentReader
