// The script machine: frames and calls with their bounds, the statements,
// the expressions other than member access, and events bound to routines.
#include <pthread.h>

#include "platform/script/ScriptTree.h"

namespace ScriptEngine {

namespace {

// Runs a compiled program by walking its nodes: Exec carries out a statement and returns a TFlow
// telling lists and loops whether to go on, and Eval fills a TValue. Control comes in through
// RunMain, Call or RunEvent, which pass through Enter, lease a frame, fill its parameters and let
// Invoke run the body. The current frame, line and call depth are shared in TMachine. Script
// errors travel as C++ exceptions, so destructors restore that state on every way out.
constexpr int kMaxCalls = 200;
// Counts leased frames, not running calls: a call takes its frame before evaluating its arguments,
// so f(f(f(1))) holds three frames before the first body runs.
constexpr size_t kMaxPendingFrames = 20000;

// The lowest address the machine lets the native stack reach from here: a
// quarter of what is left (at least 512 KiB) stays free for the code that
// scripts call.
const char *StackFloor() {
  // The thread's stack, asked once per thread: for the main thread the
  // answer is read from /proc.
  thread_local const char *low = [] {
    const char *bottom = nullptr;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void *addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0)
        bottom = static_cast<const char *>(addr);
      pthread_attr_destroy(&attr);
    }
    return bottom;
  }();
  // The address of a local stands for the current depth of the stack, which grows down towards
  // low.
  char here;
  if (!low || &here <= low)
    return nullptr;
  size_t left = static_cast<size_t>(&here - low);
  // With 8 MiB left, 2 MiB stay free; with 1 MiB left, the 512 KiB minimum applies. With 600 KiB
  // left, the cap of one half gives 300 KiB, which keeps the floor below the current address.
  size_t keep = std::max<size_t>(left / 4, 512 * 1024);
  return low + std::min(keep, left / 2);
}

// The value holds the class name at index 0 and the message at index 1, where TRaiseStmt reads it.
// Raised keeps the original exception so that raising the value again preserves its C++ type.
// Something thrown that is no std::exception gets the name "Exception" and an empty message.
TValue ExceptionValue(const std::exception_ptr &ep) {
  std::string name = "Exception", message;
  try {
    std::rethrow_exception(ep);
  } catch (const Exception &e) {
    name = e.ClassName();
    message = e.Message;
  } catch (const std::exception &e) {
    message = e.what();
  } catch (...) {
  }
  TValue v;
  v.Kind = vkException;
  v.V = Variant::Array({Variant(name), Variant(message)});
  v.Raised = std::make_shared<std::exception_ptr>(ep);
  return v;
}

bool Matches(const TLibraryException &cls, const std::exception_ptr &ep) {
  // An exception_ptr can be examined only by throwing it again.
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception &e) {
    return cls.Matches(e);
  } catch (...) {
    return false;
  }
}

// An event argument whose type the event does not declare, by its C++ type.
bool LoadByType(const TEventArg &arg, TValue &v) {
  const std::type_info &t = *arg.Type;
  if (t == typeid(bool))
    v = TValue::Of(Variant(*static_cast<const bool *>(arg.Ptr)));
  else if (t == typeid(int))
    v = TValue::Of(Variant(*static_cast<const int *>(arg.Ptr)));
  else if (t == typeid(int64_t))
    v = TValue::Of(Variant(*static_cast<const int64_t *>(arg.Ptr)));
  else if (t == typeid(double))
    v = TValue::Of(Variant(*static_cast<const double *>(arg.Ptr)));
  else if (t == typeid(std::string))
    v = TValue::Of(Variant(*static_cast<const std::string *>(arg.Ptr)));
  else if (t == typeid(Variant))
    v = TValue::Of(*static_cast<const Variant *>(arg.Ptr));
  else {
    v = TValue::Object(arg.Object);
    return false;
  }
  return true;
}

void StoreByType(TMachine &m, TValue &v, const TEventArg &arg) {
  const std::type_info &t = *arg.Type;
  const Variant &x = AsVariant(m, v);
  // Conversions work on a copy, so storing the argument does not change the type of the routine's
  // own variable.
  TValue c = v;
  if (t == typeid(bool)) {
    Coerce(m, c, TType{tyBoolean});
    *static_cast<bool *>(arg.Ptr) = c.V.AsBoolean();
  } else if (t == typeid(int)) {
    Coerce(m, c, TType{tyInteger});
    *static_cast<int *>(arg.Ptr) = c.V.AsInteger();
  } else if (t == typeid(int64_t)) {
    *static_cast<int64_t *>(arg.Ptr) = x.AsInt64();
  } else if (t == typeid(double)) {
    Coerce(m, c, TType{tyDouble});
    *static_cast<double *>(arg.Ptr) = c.V.AsDouble();
  } else if (t == typeid(std::string)) {
    Coerce(m, c, TType{tyString});
    *static_cast<std::string *>(arg.Ptr) = c.V.AsString();
  } else if (t == typeid(Variant)) {
    *static_cast<Variant *>(arg.Ptr) = x;
  }
}

} // namespace

// ---- Machine

TMachine::TMachine(TatPascalScripter &scripter, TProgram &program)
    : Scripter(scripter), Program(program) {
  // Globals are set up once per machine, not per run, so their values last from one call or event
  // to the next.
  for (const TLocal &g : program.Globals)
    Globals.push_back(EmptyOf(g.Type));
}

void TMachine::Fail(const std::string &text) const {
  throw EScriptError(Scripter.Name(), Line, 0, text);
}

// A separate exception type because TTryStmt passes it through its except part: a script cannot
// swallow the breach of a limit and carry on.
void TMachine::Limit(const std::string &text) const {
  throw EScriptLimit(Scripter.Name(), Line, 0, text);
}

template <class F> void TMachine::Enter(F &&fn) {
  // Only the outermost entry resets the count and measures the stack. When a script calls code
  // that fires an event back into the script, the inner run goes on with the same allowance
  // instead of a fresh one.
  if (Entries == 0) {
    Statements = 0;
    StackLimit = StackFloor();
  }
  ++Entries;
  struct Leave {
    TMachine &m;
    ~Leave() { --m.Entries; }
  } leave{*this};
  fn();
}

TFrameLease::TFrameLease(TMachine &m, TRoutine &routine) : m_(m) {
  if (m.PoolTop >= kMaxPendingFrames)
    m.Limit("Too many nested calls");
  if (m.PoolTop == m.FramePool.size())
    m.FramePool.push_back(std::make_unique<TFrame>());
  // The pool owns frames by pointer, so its growth does not move the frames that outer calls are
  // using.
  f_ = m.FramePool[m.PoolTop++].get();
  f_->Routine = &routine;
  size_t n = routine.Slots.size();
  f_->Storage.resize(n);
  f_->Slots.resize(n);
  for (size_t i = 0; i < n; ++i) {
    f_->Slots[i] = &f_->Storage[i];
    // A pooled frame still holds values from its last use, so locals are emptied here. Parameters
    // are not: the caller must fill them before Invoke.
    if (!routine.Slots[i].IsParam)
      f_->Storage[i] = EmptyOf(routine.Slots[i].Type);
  }
}

void TMachine::Invoke(TRoutine &routine, TFrame &f, TValue *result) {
  if (Depth >= kMaxCalls)
    Limit("Too many nested calls (more than " + std::to_string(kMaxCalls) + ")");
  CheckStack();
  struct Restore {
    TMachine &m;
    TFrame *frame;
    int line;
    ~Restore() {
      m.Frame = frame;
      --m.Depth;
      m.Line = line;
    }
  } restore{*this, Frame, Line};
  // Set only after restore exists, because its destructor lowers Depth. The checks above throw
  // before either has changed.
  Frame = &f;
  ++Depth;
  // The returned flow is dropped, so an exit ends this routine and not its caller.
  RunList(*this, routine.Body);
  if (result) {
    if (routine.IsFunction)
      *result = std::move(*f.Slots[routine.ResultSlot]);
    else
      *result = TValue();
  }
}

void TMachine::RunEvent(int index, const TEventTypeInfo *type, const std::string &event,
                        TEventArgs &args) {
  Enter([&] {
    TRoutine &r = *Program.Routines[index];
    // Checked on each firing as well as in MakeEventCode, which can compare counts only when the
    // event has type information.
    if (static_cast<int>(args.size()) != r.ParamCount)
      Fail("Routine " + r.Name + " has " + std::to_string(r.ParamCount) + " parameter(s), event " +
           event + " passes " + std::to_string(args.size()));
    TFrameLease lease(*this, r);
    TFrame &f = lease.Frame();
    for (int i = 0; i < r.ParamCount; ++i) {
      if (type) {
        TScriptCell cell;
        type->Params[i].Load(args[i], cell);
        f.Storage[i] = FromCell(cell, type->Params[i].Type);
      } else {
        LoadByType(args[i], f.Storage[i]);
      }
      Coerce(*this, f.Storage[i], r.Slots[i].Type);
    }
    Invoke(r, f, nullptr);
    // Write-back happens only if the routine ends without an exception. A described event stores
    // just the parameters it marks; otherwise each parameter holding a plain value is stored by
    // its C++ type.
    for (int i = 0; i < r.ParamCount; ++i) {
      if (type) {
        const TEventParam &p = type->Params[i];
        if (!p.WrittenBack || !p.Store)
          continue;
        TScriptCell cell;
        ToCell(*this, *f.Slots[i], p.Type, cell);
        p.Store(cell, args[i]);
      } else if (f.Slots[i]->Kind == vkVariant) {
        StoreByType(*this, *f.Slots[i], args[i]);
      }
    }
  });
}

TMethodCode MakeEventCode(TMachine &m, int routine, const TPropInfo &event) {
  TRoutine &r = *m.Program.Routines[routine];
  const TEventTypeInfo *type = event.EventType;
  if (type && static_cast<int>(type->Params.size()) != r.ParamCount) {
    std::string text = "Routine " + r.Name + " has " + std::to_string(r.ParamCount) +
                       " parameter(s), event " + event.Name + " (" + type->Name + ") has " +
                       std::to_string(type->Params.size());
    // While a script runs, the current line is the one binding the event; otherwise the best
    // position is the routine's own line.
    if (m.Entries > 0)
      m.Fail(text);
    throw EScriptError(m.Scripter.Name(), r.Line, 0, text);
  }
  // The handler may outlive the scripter, so it holds a weak reference and looks up the machine at
  // each firing. It keeps the routine's index, not a pointer.
  TWeakRef scripter(&m.Scripter);
  std::string name = event.Name;
  return [scripter, routine, type, name](TEventArgs &args) {
    auto *s = static_cast<TatPascalScripter *>(scripter.Get());
    if (!s)
      return; // the script has gone with its scripter
    TMachine::Of(*s).RunEvent(routine, type, name, args);
  };
}

// ---- Statements

TFlow RunList(TMachine &m, std::vector<TStmtPtr> &list) {
  for (auto &s : list) {
    TFlow f = s->Exec(m);
    if (f != flNormal)
      return f;
  }
  return flNormal;
}

namespace {

// An absent statement, such as a missing else, counts as done normally. RunList has no such test,
// so its lists must hold no null entries.
TFlow RunOne(TMachine &m, TStmtPtr &s) { return s ? s->Exec(m) : flNormal; }

} // namespace

TFlow TExprStmt::Exec(TMachine &m) {
  m.Step(Line);
  TValue v;
  E->Eval(m, v);
  return flNormal;
}

TFlow TAssignStmt::Exec(TMachine &m) {
  m.Step(Line);
  // If the target declines the routine as an event handler, the statement goes on as an ordinary
  // assignment.
  if (EventRoutine != -2 && Target->AssignEvent(m, EventRoutine))
    return flNormal;
  if (Member) {
    Member->AssignFrom(m, *Value);
    return flNormal;
  }
  TValue v;
  if (Var && Var->Type.Kind == tyEnum)
    Value->EvalAs(m, v, TExpect{Var->Type.Enum, nullptr});
  else
    Value->Eval(m, v);
  Target->Assign(m, v);
  return flNormal;
}

TFlow TBlockStmt::Exec(TMachine &m) {
  m.Step(Line);
  return RunList(m, Body);
}

TFlow TIfStmt::Exec(TMachine &m) {
  m.Step(Line);
  TValue c;
  Cond->Eval(m, c);
  return Truth(m, c) ? RunOne(m, Then) : RunOne(m, Else);
}

TFlow TWhileStmt::Exec(TMachine &m) {
  for (;;) {
    // Inside the loop, so that even a loop with an empty body passes through Step on each round.
    m.Step(Line);
    TValue c;
    Cond->Eval(m, c);
    if (!Truth(m, c))
      return flNormal;
    TFlow f = RunOne(m, Body);
    if (f == flBreak)
      return flNormal;
    if (f == flExit)
      return f;
  }
}

TFlow TRepeatStmt::Exec(TMachine &m) {
  for (;;) {
    m.Step(Line);
    TFlow f = RunList(m, Body);
    if (f == flBreak)
      return flNormal;
    if (f == flExit)
      return f;
    TValue c;
    Cond->Eval(m, c);
    if (Truth(m, c))
      return flNormal;
  }
}

TFlow TForStmt::Exec(TMachine &m) {
  m.Step(Line);
  TValue a, b;
  From->Eval(m, a);
  Coerce(m, a, TType{tyInteger});
  To->Eval(m, b);
  Coerce(m, b, TType{tyInteger});
  int32_t from = a.V.AsInteger(), to = b.V.AsInteger();
  if (Down ? from < to : from > to)
    return flNormal;
  // The end test sits at the bottom, before the step, so a loop up to the largest 32-bit integer
  // ends without overflowing. Both bounds are evaluated once, and i is separate from the script's
  // variable, so assigning to that variable in the body does not change the number of rounds.
  for (int32_t i = from;; i += Down ? -1 : 1) {
    Var->Ref(m) = TValue::Of(Variant(i));
    m.Step(Line);
    TFlow f = RunOne(m, Body);
    if (f == flBreak)
      return flNormal;
    if (f == flExit)
      return f;
    if (i == to)
      return flNormal;
  }
}

TFlow TCaseStmt::Exec(TMachine &m) {
  m.Step(Line);
  TValue sel;
  Selector->Eval(m, sel);
  // An enumerated selector gives its type to the labels, so bare names in them can be resolved.
  // Labels are evaluated in order until the first match.
  TExpect expect{sel.Kind == vkEnum ? sel.Enum : nullptr, nullptr};
  for (Branch &b : Branches)
    for (auto &[lo, hi] : b.Labels) {
      TValue l;
      lo->EvalAs(m, l, expect);
      bool match;
      if (hi) {
        TValue h;
        hi->EvalAs(m, h, expect);
        int64_t n = Ordinal(m, sel);
        match = n >= Ordinal(m, l) && n <= Ordinal(m, h);
      } else {
        match = SameValue(m, sel, l);
      }
      if (match)
        return RunOne(m, b.Body);
    }
  return HasElse ? RunList(m, Else) : flNormal;
}

TFlow TWithStmt::Exec(TMachine &m) {
  m.Step(Line);
  // The value is evaluated once into a local slot, before the body runs.
  if (Slot >= 0)
    Value->Eval(m, m.Local(Slot));
  return RunOne(m, Body);
}

TFlow TTryStmt::Exec(TMachine &m) {
  m.Step(Line);
  if (Finally) {
    TFlow f;
    try {
      f = RunList(m, Body);
    } catch (...) {
      // If this part raises an exception itself, that one replaces the original; a break or exit
      // from it is dropped and the original goes on. After a normal body, by contrast, its break
      // or exit overrides the body's flow.
      RunList(m, After);
      throw;
    }
    TFlow after = RunList(m, After);
    return after != flNormal ? after : f;
  }
  std::exception_ptr caught;
  try {
    return RunList(m, Body);
  } catch (const EScriptLimit &) {
    throw;
  } catch (...) {
    caught = std::current_exception();
  }
  // A stack, because a handler may contain another try: a bare raise throws the innermost entry
  // again. Pop removes it even when the handler raises.
  m.Handling.push_back(caught);
  struct Pop {
    TMachine &m;
    ~Pop() { m.Handling.pop_back(); }
  } pop{m};
  if (Handlers.empty())
    return RunList(m, After);
  // The first matching class wins, so a handler for an ancestor hides a later one for its
  // descendant.
  for (Handler &h : Handlers)
    if (Matches(*h.Class, caught)) {
      if (h.Slot >= 0)
        m.Local(h.Slot) = ExceptionValue(caught);
      return RunOne(m, h.Body);
    }
  if (HasElse)
    return RunList(m, Else);
  std::rethrow_exception(caught);
}

TFlow TRaiseStmt::Exec(TMachine &m) {
  m.Step(Line);
  if (!E) {
    if (m.Handling.empty())
      m.Fail("No exception to raise again");
    std::rethrow_exception(m.Handling.back());
  }
  TValue v;
  E->Eval(m, v);
  if (v.Kind != vkException)
    m.Fail("An exception object is expected, not " + TypeText(v));
  // A caught exception is thrown again as the original object; one newly created by the script is
  // thrown by its class with the message.
  if (v.Raised)
    std::rethrow_exception(*v.Raised);
  v.Exception->Raise(v.V[1].AsString());
  return flNormal;
}

// ---- Expressions

void TExpr::Assign(TMachine &m, TValue &) { m.Fail("Cannot assign to this expression"); }

void TVarRef::Assign(TMachine &m, TValue &value) {
  // Converting first means that a failed conversion leaves the variable as it was.
  Coerce(m, value, Type);
  Ref(m) = std::move(value);
}

void TComponentName::Eval(TMachine &m, TValue &out) {
  // The reference is weak: once the component is gone, the name is looked up again on the form, so
  // a new component of the same name is found.
  TObject *o = Found.Get();
  if (!o) {
    TComponent *form = m.Scripter.Form();
    TComponent *c = form ? form->FindComponent(Name) : nullptr;
    if (!c)
      m.Fail("The component " + Name + " has been freed");
    Found = TWeakRef(c);
    o = c;
  }
  out = TValue::Object(o);
}

void TTypecast::Eval(TMachine &m, TValue &out) { Arg->Eval(m, out); }

void TEnumNameExpr::EvalAs(TMachine &, TValue &out, const TExpect &expect) {
  out = TValue();
  // A name may belong to several enumerations. The first is taken provisionally, and Settle
  // receives all candidates with the expected type.
  if (!Names->Enums.empty()) {
    out.Kind = vkEnum;
    out.Enum = Names->Enums[0].first;
    out.V = Variant(Names->Enums[0].second);
  } else {
    int64_t n = Names->Idents[0].second;
    out.V = n >= INT32_MIN && n <= INT32_MAX ? Variant(static_cast<int32_t>(n)) : Variant(n);
  }
  out.Names = Names;
  Settle(out, expect);
}

void TUnaryExpr::Eval(TMachine &m, TValue &out) {
  TValue a;
  A->Eval(m, a);
  Unary(m, Not, a, out);
}

void TBinaryExpr::Eval(TMachine &m, TValue &out) {
  TValue a, b;
  if (Op == opAnd || Op == opOr) {
    A->Eval(m, a);
    // Only a Boolean left side can skip the right one: False and X gives False without evaluating
    // X. Other operands need both sides.
    if (a.Kind == vkVariant && a.V.Type() == varBoolean) {
      bool x = a.V.AsBoolean();
      if (Op == opAnd ? !x : x) {
        out = TValue::Of(Variant(x));
        return;
      }
    }
    B->Eval(m, b);
  } else if (A->IsEnumName() && !B->IsEnumName()) {
    // A name takes the type of the value it is compared with.
    B->Eval(m, b);
    A->EvalAs(m, a, TExpect{b.Enum, nullptr});
  } else {
    A->Eval(m, a);
    B->EvalAs(m, b, TExpect{a.Enum, nullptr});
  }
  Binary(m, Op, a, b, out);
}

void TSetExpr::EvalAs(TMachine &m, TValue &out, const TExpect &expect) {
  TValue set;
  set.Kind = vkSet;
  // Without an expected type, the first enumerated element fixes the set's type, and later
  // elements must agree with it.
  set.Enum = expect.Enum;
  auto element = [&](TExpr &e) {
    TValue v;
    e.EvalAs(m, v, TExpect{set.Enum, nullptr});
    if (v.Kind == vkEnum) {
      if (!set.Enum)
        set.Enum = v.Enum;
      else if (v.Enum != set.Enum)
        m.Fail("Incompatible types: " + TypeText(v) + " in a set of " + set.Enum->TypeName());
    }
    int64_t n = Ordinal(m, v);
    if (n < 0 || n > 255)
      m.Fail("Set element out of range: " + std::to_string(n));
    return n;
  };
  for (auto &[lo, hi] : Items) {
    int64_t a = element(*lo), b = hi ? element(*hi) : a;
    // [1, 3..5] adds 1, 3, 4 and 5; a reversed range such as 5..3 adds nothing.
    for (int64_t n = a; n <= b; ++n)
      set.Bits.Add(n);
  }
  out = std::move(set);
}

void TCallExpr::Eval(TMachine &m, TValue &out) {
  TRoutine &r = *m.Program.Routines[Routine];
  if (Bare && (r.ParamCount > 0 || !r.IsFunction))
    m.Fail(r.Name + " is a routine, not a value");
  TFrameLease lease(m, r);
  TFrame &f = lease.Frame();
  // Arguments are evaluated while the caller's frame is still current; Invoke switches frames
  // afterwards. A by-reference slot points at the caller's variable, so the routine's writes reach
  // it at once.
  for (int i = 0; i < r.ParamCount; ++i) {
    const TLocal &p = r.Slots[i];
    if (p.ByRef) {
      f.Slots[i] = Args[i]->Slot(m);
    } else {
      Args[i]->EvalAs(m, f.Storage[i], TExpect{p.Type.Enum, nullptr});
      Coerce(m, f.Storage[i], p.Type);
    }
  }
  m.Invoke(r, f, &out);
}

void TLibraryCall::Eval(TMachine &m, TValue &out) {
  TMemberCall call;
  call.Args.resize(Args.size());
  for (size_t i = 0; i < Args.size(); ++i) {
    const TMemberParam &p = Routine->Params[i];
    TValue v;
    Args[i]->EvalAs(m, v, TExpect{p.Type.EnumType, p.Type.Idents});
    ToCell(m, v, p.Type, call.Args[i]);
  }
  // Must exist before the code runs: objects listed in call.Adopt are handed to the scripter even
  // if the code, or the write-back after it, throws.
  struct Adopt {
    TMachine &m;
    TMemberCall &call;
    ~Adopt() {
      for (TObject *o : call.Adopt)
        m.Scripter.Adopt(std::unique_ptr<TObject>(o));
    }
  } adopt{m, call};
  Routine->Code(call);
  for (size_t i = 0; i < Args.size(); ++i)
    if (Routine->Params[i].ByRef) {
      TValue v = FromCell(call.Args[i], Routine->Params[i].Type);
      Args[i]->Assign(m, v);
    }
  out = FromCell(call.Result, Routine->Result);
}

// ---- The engine's entry points

TMachine *NewMachine(TatPascalScripter &scripter, TProgram &program) {
  // Ownership passes to the caller.
  return new TMachine(scripter, program);
}

void RunMain(TMachine &m) {
  if (!m.Program.Main)
    return;
  m.Enter([&] {
    // Gives errors raised before the first statement a line to report.
    m.Line = m.Program.Main->Line;
    TFrameLease lease(m, *m.Program.Main);
    m.Invoke(*m.Program.Main, lease.Frame(), nullptr);
  });
}

Variant Call(TMachine &m, std::string_view name, std::vector<Variant> &args) {
  int index = m.Program.FindRoutine(name);
  if (index < 0)
    throw EScriptError(m.Scripter.Name(), 0, 0, "Unknown routine " + std::string(name));
  TRoutine &r = *m.Program.Routines[index];
  if (static_cast<int>(args.size()) != r.ParamCount)
    throw EScriptError(m.Scripter.Name(), r.Line, 0,
                       "Wrong number of arguments for " + r.Name + ": " +
                           std::to_string(args.size()) + " given, " + std::to_string(r.ParamCount) +
                           " expected");
  Variant result;
  m.Enter([&] {
    m.Line = r.Line;
    TFrameLease lease(m, r);
    TFrame &f = lease.Frame();
    for (int i = 0; i < r.ParamCount; ++i) {
      f.Storage[i] = TValue::Of(args[i]);
      Coerce(m, f.Storage[i], r.Slots[i].Type);
    }
    TValue out;
    m.Invoke(r, f, &out);
    // Skipped if the routine raises, leaving args as passed. Only plain and enumerated values go
    // back; for other kinds the argument keeps its old value, and likewise the result stays an
    // empty Variant.
    for (int i = 0; i < r.ParamCount; ++i)
      if (r.Slots[i].ByRef && (f.Slots[i]->Kind == vkVariant || f.Slots[i]->Kind == vkEnum))
        args[i] = f.Slots[i]->V;
    if (out.Kind == vkVariant || out.Kind == vkEnum)
      result = out.V;
  });
  return result;
}

TMethodCode EventCode(TMachine &m, const std::string &name, const TPropInfo &event) {
  int index = m.Program.FindRoutine(name);
  if (index < 0)
    return nullptr;
  return MakeEventCode(m, index, event);
}

} // namespace ScriptEngine
