// The script components a report definition holds: TatPascalScripter keeps a
// script (its SourceCode lines), compiled once on first use; the form scripter
// runs its main block and lets the script set events of the form's components
// through its event broker. The method look-up binds definition events to
// script routines.
//
//   scripter->EventBroker().RestoreEvents();        // removes this scripter's hooks
//   scripter->EventSetMode = esAddEventOnBottom;    // a hook runs after the own handler
//   scripter->RunMainBlock();                       // nothing without a main block
//   ComponentReader::ReadComponentRes(stream, form, Scripting::MethodLookup());
//
// Errors: compile errors and engine faults at run time raise EScriptError,
// naming the scripter and the line (and column when compiling); an exception
// raised by a routine or member the script calls passes through unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/system/StringList.h"

namespace ScriptEngine {
class TProgram;
class TMachine;
void Delete(TProgram *program);
void Delete(TMachine *machine);
struct TDeleter {
  template <class T> void operator()(T *p) const { Delete(p); }
};
} // namespace ScriptEngine

// A compile error or a fault of the engine at run time. Column is 0 for run-time faults.
class EScriptError : public Exception {
public:
  EScriptError(std::string scripterName, int line, int column, std::string text);
  const char *ClassName() const override { return "EScriptError"; }

  std::string ScripterName;
  int Line;
  int Column;
  std::string Text; // the message without the place
};

// How an event that a script sets joins the event's own handler.
enum TEventSetMode { esReplaceEvent, esAddEventOnTop, esAddEventOnBottom };

class TatPascalScripter;

// The events a scripter's scripts have set.
class TatEventBroker {
public:
  explicit TatEventBroker(TatPascalScripter &scripter) : scripter_(scripter) {}
  ~TatEventBroker();
  TatEventBroker(const TatEventBroker &) = delete;
  TatEventBroker &operator=(const TatEventBroker &) = delete;

  // Removes every hook this scripter has set; each event keeps its own handler.
  void RestoreEvents();
  // Sets this scripter's hook on event (a member of holder) in the current
  // mode, replacing its earlier hook in place; empty code removes it.
  void SetEvent(TObject &holder, TEventBase &event, TMethodCode code);
  // The events holding a hook of this scripter.
  int HookCount() const;

private:
  struct Entry {
    TWeakRef Holder;
    TEventBase *Event;
  };
  TatPascalScripter &scripter_;
  std::vector<Entry> entries_;
};

// A script component: holds a script, which the runner never runs.
class TatPascalScripter : public TComponent {
  VLX_CLASS(TatPascalScripter, TComponent)
public:
  explicit TatPascalScripter(TComponent *owner);
  ~TatPascalScripter() override;

  // The script's text; changing it after the first use has no effect.
  TStringList SourceCode;
  TEventSetMode EventSetMode = esReplaceEvent;
  // Statements one entry (the main block, one routine or event call) may run.
  int64_t StatementLimit = 100000000;

  // Compiles the script if it was not compiled yet; raises EScriptError.
  void Compile();
  bool Compiled() const { return static_cast<bool>(program_); }
  // Runs the main block; a script without one does nothing.
  void RunMainBlock();
  // Whether the script declares a routine of the name, and its parameter count (-1: none).
  int RoutineParamCount(std::string_view name);
  // Calls a routine with arguments (by reference ones are written back) and
  // answers its result (empty for a procedure). Raises EScriptError for an
  // unknown routine or a wrong argument count.
  Variant CallRoutine(std::string_view name, std::vector<Variant> &args);
  // Code that binds an event of type event (its parameters declared by its
  // event type) to the routine; raises EScriptError when the routine is
  // unknown or its parameter count differs from the event's.
  TMethodCode RoutineMethod(const std::string &name, const TPropInfo &event);

  TatEventBroker &EventBroker() { return broker_; }
  // The form whose components the script names: the owner.
  TComponent *Form() const { return Owner(); }
  // Objects the script created without an owner; they are freed with the scripter.
  void Adopt(std::unique_ptr<TObject> object);
  // Frees an adopted object; false when it is not one of them.
  bool Release(TObject *object);

private:
  friend class ScriptEngine::TMachine;
  TatEventBroker broker_;
  std::unique_ptr<ScriptEngine::TProgram, ScriptEngine::TDeleter> program_;
  std::unique_ptr<ScriptEngine::TMachine, ScriptEngine::TDeleter> machine_;
  std::vector<std::unique_ptr<TObject>> owned_;
};

// The script component that runs: the report runner calls its main block.
class TatPascalFormScripter : public TatPascalScripter {
  VLX_CLASS(TatPascalFormScripter, TatPascalScripter)
public:
  explicit TatPascalFormScripter(TComponent *owner) : TatPascalScripter(owner) {}
};

namespace Scripting {

// Registers TatPascalScripter and TatPascalFormScripter for streaming, and
// TatBasicFormScripter and TatScriptDebugger as inert (they keep what a
// definition stores and do nothing).
void RegisterClasses();

// The definition reader's method look-up: for an event name the root does not
// publish, the first routine of that name among the root's form scripters, in
// component order, bound as the component's own handler. A routine whose
// parameter count differs from the event's raises EScriptError naming both.
TReader::TFindMethodEvent MethodLookup();

} // namespace Scripting
