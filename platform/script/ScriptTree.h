// The node classes of a compiled script: what the compiler builds and the
// machine runs. Expressions evaluate into values; designators also assign;
// member nodes resolve their member once per class they meet.
#pragma once

#include "platform/script/ScriptNodes.h"

namespace ScriptEngine {

struct TLiteral : TExpr {
  TValue Value;
  void Eval(TMachine &, TValue &out) override { out = Value; }
};

// A parameter, local, Result, hidden slot (Global false) or a global.
struct TVarRef : TExpr {
  bool Global = false;
  int Index = 0;
  TType Type;
  TValue &Ref(TMachine &m) { return Global ? m.Globals[Index] : m.Local(Index); }
  void Eval(TMachine &m, TValue &out) override { out = Ref(m); }
  TValue *Slot(TMachine &m) override { return &Ref(m); }
  bool IsVariable() const override { return true; }
  bool Assignable() const override { return true; }
  void Assign(TMachine &m, TValue &value) override;
  const TClassInfo *StaticClass() const override { return Type.Class; }
};

// A component of the form, found by name again when it has gone.
struct TComponentName : TExpr {
  std::string Name;
  const TClassInfo *Class = nullptr;
  TWeakRef Found;
  void Eval(TMachine &m, TValue &out) override;
  const TClassInfo *StaticClass() const override { return Class; }
};

// A class (or exception class) name as a value: Create, ClassName.
struct TClassName : TExpr {
  const TClassInfo *Class = nullptr;
  const TLibraryException *Exception = nullptr;
  void Eval(TMachine &, TValue &out) override {
    out = TValue();
    out.Kind = vkClass;
    out.Class = Class;
    out.Exception = Exception;
  }
};

// A class name applied to one value: no change at run time.
struct TTypecast : TExpr {
  const TClassInfo *Class = nullptr;
  TExprPtr Arg;
  void Eval(TMachine &m, TValue &out) override;
  const TClassInfo *StaticClass() const override { return Class; }
};

// An enumeration or identifier name; its type comes from what it meets.
struct TEnumNameExpr : TExpr {
  const TEnumName *Names = nullptr;
  void Eval(TMachine &m, TValue &out) override { EvalAs(m, out, TExpect{}); }
  void EvalAs(TMachine &m, TValue &out, const TExpect &expect) override;
  bool IsEnumName() const override { return true; }
};

struct TUnaryExpr : TExpr {
  bool Not = false; // else negation
  TExprPtr A;
  void Eval(TMachine &m, TValue &out) override;
};

struct TBinaryExpr : TExpr {
  TBinaryOp Op = opAdd;
  TExprPtr A, B;
  void Eval(TMachine &m, TValue &out) override;
};

// Set constructor [a, b..c]; elements take the element type it meets.
struct TSetExpr : TExpr {
  std::vector<std::pair<TExprPtr, TExprPtr>> Items; // second: range end, or none
  void Eval(TMachine &m, TValue &out) override { EvalAs(m, out, TExpect{}); }
  void EvalAs(TMachine &m, TValue &out, const TExpect &expect) override;
  bool IsEnumName() const override { return true; } // wants its context too
};

// A call of a script routine. Bare: a routine name without arguments on the
// right of an assignment, which sets an event when the target is one.
struct TCallExpr : TExpr {
  int Routine = 0;
  std::vector<TExprPtr> Args;
  bool Bare = false;
  void Eval(TMachine &m, TValue &out) override;
};

struct TLibraryCall : TExpr {
  const TLibraryRoutine *Routine = nullptr;
  std::vector<TExprPtr> Args;
  void Eval(TMachine &m, TValue &out) override;
};

// The member cache of a call site: the member resolved per class met.
struct TResolved {
  enum TKind { rkNone, rkProperty, rkMember, rkFree, rkClassName };
  const TClassInfo *Class = nullptr;
  TKind Kind = rkNone;
  const TPropInfo *Prop = nullptr;
  const TMemberInfo *Member = nullptr;
};
struct TMemberCache {
  std::vector<TResolved> Entries;
  const TResolved &Resolve(const TClassInfo &cls, const std::string &name);
};

// Base.Name[(Args)]: a property, public member, method, record field,
// exception field, or Create of a class.
struct TMemberExpr : TExpr {
  TExprPtr Base;
  std::string Name;
  std::vector<TExprPtr> Args;
  bool HasArgs = false;
  const TClassInfo *Known = nullptr; // the member's object class when the base's is known
  TMemberCache Cache;
  void Eval(TMachine &m, TValue &out) override;
  bool Assignable() const override { return true; }
  void Assign(TMachine &m, TValue &value) override;
  bool AssignEvent(TMachine &m, int routine) override;
  const TClassInfo *StaticClass() const override { return Known; }
  // Assigns rhs, evaluated where it meets the member's type.
  void AssignFrom(TMachine &m, TExpr &rhs);
};

// Base[Args]: a character of a text, the default indexed property of an
// object, an item of a variant array.
struct TIndexExpr : TExpr {
  TExprPtr Base;
  std::vector<TExprPtr> Args;
  TMemberCache Cache;
  void Eval(TMachine &m, TValue &out) override;
  bool Assignable() const override { return true; }
  void Assign(TMachine &m, TValue &value) override;
};

// ---- Statements

struct TExprStmt : TStmt {
  TExprPtr E;
  TFlow Exec(TMachine &m) override;
};

struct TAssignStmt : TStmt {
  TExprPtr Target, Value;
  int EventRoutine = -2; // a routine (>= 0) or nil (-1) that may set an event; -2 none
  TFlow Exec(TMachine &m) override;
  // What Target is, found once.
  TMemberExpr *Member = nullptr;
  TVarRef *Var = nullptr;
};

struct TBlockStmt : TStmt {
  std::vector<TStmtPtr> Body;
  TFlow Exec(TMachine &m) override;
};

struct TIfStmt : TStmt {
  TExprPtr Cond;
  TStmtPtr Then, Else;
  TFlow Exec(TMachine &m) override;
};

struct TWhileStmt : TStmt {
  TExprPtr Cond;
  TStmtPtr Body;
  TFlow Exec(TMachine &m) override;
};

struct TRepeatStmt : TStmt {
  std::vector<TStmtPtr> Body;
  TExprPtr Cond;
  TFlow Exec(TMachine &m) override;
};

struct TForStmt : TStmt {
  std::unique_ptr<TVarRef> Var;
  TExprPtr From, To;
  bool Down = false;
  int EndSlot = 0;
  TStmtPtr Body;
  TFlow Exec(TMachine &m) override;
};

struct TCaseStmt : TStmt {
  struct Branch {
    std::vector<std::pair<TExprPtr, TExprPtr>> Labels; // second: range end, or none
    TStmtPtr Body;
  };
  TExprPtr Selector;
  std::vector<Branch> Branches;
  std::vector<TStmtPtr> Else;
  bool HasElse = false;
  TFlow Exec(TMachine &m) override;
};

struct TWithStmt : TStmt {
  int Slot = -1; // the hidden slot holding the value, -1 when the value is a variable
  TExprPtr Value;
  TStmtPtr Body;
  TFlow Exec(TMachine &m) override;
};

struct TTryStmt : TStmt {
  struct Handler {
    const TLibraryException *Class = nullptr;
    int Slot = -1; // E's slot, -1 without a name
    TStmtPtr Body;
  };
  std::vector<TStmtPtr> Body;
  bool Finally = false;
  std::vector<TStmtPtr> After; // the finally part, or the except part without handlers
  std::vector<Handler> Handlers;
  std::vector<TStmtPtr> Else;
  bool HasElse = false;
  TFlow Exec(TMachine &m) override;
};

struct TRaiseStmt : TStmt {
  TExprPtr E; // none: raise again
  TFlow Exec(TMachine &m) override;
};

struct TFlowStmt : TStmt {
  TFlow Flow = flExit;
  TFlow Exec(TMachine &m) override {
    m.Step(Line);
    return Flow;
  }
};

TFlow RunList(TMachine &m, std::vector<TStmtPtr> &list);

// Event code binding an event of type type (none: by argument types) to routine.
TMethodCode MakeEventCode(TMachine &m, int routine, const TPropInfo &event);

} // namespace ScriptEngine
