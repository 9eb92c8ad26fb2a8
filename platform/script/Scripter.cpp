// The script components, their event broker, their registration for
// streaming and the definition reader's method look-up.
#include "platform/script/Scripter.h"

#include <algorithm>

#include "platform/script/ScriptEngine.h"

namespace {

std::string PlaceText(const std::string &name, int line, int column) {
  std::string text = name.empty() ? std::string("Script") : name;
  text += " (line " + std::to_string(line);
  if (column > 0)
    text += ", column " + std::to_string(column);
  return text + ")";
}

THookPlace PlaceOf(TEventSetMode mode) {
  switch (mode) {
  case esAddEventOnTop: return hpTop;
  case esAddEventOnBottom: return hpBottom;
  default: return hpReplace;
  }
}

// A component is released through its own Free, other objects by delete. Null is harmless, as it
// fails the cast and deleting null does nothing.
void FreeObject(TObject *object) {
  if (auto *component = dynamic_cast<TComponent *>(object))
    component->Free();
  else
    delete object;
}

} // namespace

// The base class is initialised before the members, so the message is built from scripterName and
// text before either is moved from.
EScriptError::EScriptError(std::string scripterName, int line, int column, std::string text)
    : Exception(PlaceText(scripterName, line, column) + ": " + text),
      ScripterName(std::move(scripterName)), Line(line), Column(column), Text(std::move(text)) {}

// ---- TatEventBroker

TatEventBroker::~TatEventBroker() { RestoreEvents(); }

// The list is moved out first, so the loop isn't disturbed if entries_ changes meanwhile, and a
// second call finds nothing to do. Event is a bare pointer and is used only while its holder
// lives.
void TatEventBroker::RestoreEvents() {
  auto entries = std::move(entries_);
  entries_.clear();
  for (const Entry &e : entries)
    if (e.Holder.Get())
      e.Event->RemoveHook(&scripter_);
}

void TatEventBroker::SetEvent(TObject &holder, TEventBase &event, TMethodCode code) {
  TWeakRef ref(&holder);
  // Both the event's address and its holder must match, because a new object may occupy the
  // address of a freed one.
  auto known = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry &e) { return e.Event == &event && e.Holder == ref; });
  // Empty code takes the hook away and forgets the entry.
  if (!code) {
    event.RemoveHook(&scripter_);
    if (known != entries_.end())
      entries_.erase(known);
    return;
  }
  event.SetHook(&scripter_, PlaceOf(scripter_.EventSetMode), std::move(code));
  // Setting the same event again replaces the code but adds no second entry.
  if (known == entries_.end())
    entries_.push_back({std::move(ref), &event});
}

// Entries of freed holders may still be in the list, so only live ones count.
int TatEventBroker::HookCount() const {
  int n = 0;
  for (const Entry &e : entries_)
    if (e.Holder.Get())
      ++n;
  return n;
}

// ---- TatPascalScripter

const TClassInfo &TatPascalScripter::StaticClass() {
  static const TClassInfo info = TClassBuilder<TatPascalScripter>("TatPascalScripter")
                                     .Strings("SourceCode", &TatPascalScripter::SourceCode)
                                     .Build();
  return info;
}

VLX_PLAIN_CLASS(TatPascalFormScripter)

TatPascalScripter::TatPascalScripter(TComponent *owner) : TComponent(owner), broker_(*this) {}

TatPascalScripter::~TatPascalScripter() {
  // Hooks go first, while the machine their code runs on still exists; the machine goes before the
  // program it was made from. Adopted objects are freed last, newest first, from a moved list, so
  // a Release call made meanwhile finds nothing to free twice.
  broker_.RestoreEvents();
  machine_.reset();
  program_.reset();
  auto owned = std::move(owned_);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    FreeObject(it->release());
}

void TatPascalScripter::Compile() {
  // A finished program is kept, so a later change of SourceCode has no effect while it is set. If
  // compiling throws, program_ stays empty and the next call tries again.
  if (program_)
    return;
  program_.reset(ScriptEngine::Compile(*this, SourceCode.Text()));
  machine_.reset(ScriptEngine::NewMachine(*this, *program_));
}

void TatPascalScripter::RunMainBlock() {
  Compile();
  ScriptEngine::RunMain(*machine_);
}

int TatPascalScripter::RoutineParamCount(std::string_view name) {
  Compile();
  return ScriptEngine::ParamCount(*program_, name);
}

Variant TatPascalScripter::CallRoutine(std::string_view name, std::vector<Variant> &args) {
  Compile();
  return ScriptEngine::Call(*machine_, name, args);
}

TMethodCode TatPascalScripter::RoutineMethod(const std::string &name, const TPropInfo &event) {
  Compile();
  return ScriptEngine::EventCode(*machine_, name, event);
}

// The scripter owns the object from here on, until Release or the destructor frees it.
void TatPascalScripter::Adopt(std::unique_ptr<TObject> object) {
  owned_.push_back(std::move(object));
}

bool TatPascalScripter::Release(TObject *object) {
  auto it = std::find_if(owned_.begin(), owned_.end(),
                         [&](const std::unique_ptr<TObject> &o) { return o.get() == object; });
  if (it == owned_.end())
    return false;
  // The entry is removed before the object is freed, so the list never holds a pointer to an
  // object being destroyed. An object that wasn't adopted is left alone and gives false.
  TObject *raw = it->release();
  owned_.erase(it);
  FreeObject(raw);
  return true;
}

namespace Scripting {

void RegisterClasses() {
  Classes::RegisterClass(TatPascalScripter::StaticClass());
  Classes::RegisterClass(TatPascalFormScripter::StaticClass());
  ComponentReader::RegisterInertClass("TatBasicFormScripter");
  ComponentReader::RegisterInertClass("TatScriptDebugger");
}

TReader::TFindMethodEvent MethodLookup() {
  return [](TComponent *root, const std::string &name, const TPropInfo &event) -> TMethodCode {
    // The first form scripter directly under root that has the routine wins; a negative parameter
    // count means it has none. Asking compiles the script, so SourceCode must be loaded by then,
    // and a script error can surface here.
    for (int i = 0; i < root->ComponentCount(); ++i)
      if (auto *scripter = ClassCast<TatPascalFormScripter>(root->Components(i)))
        if (scripter->RoutineParamCount(name) >= 0)
          return scripter->RoutineMethod(name, event);
    return nullptr;
  };
}

} // namespace Scripting
