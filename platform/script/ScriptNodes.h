// The compiled form of a script: values, declared types, expression and
// statement nodes with their names resolved, routines and the program, and
// the machine state they run on. Member look-ups on objects happen at run
// time, once per call site and class, through TMemberCache.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptLibrary.h"

namespace ScriptEngine {

// ---- Values

enum TValueKind : uint8_t {
  vkVariant,   // V holds it (numbers, texts, Booleans, dates, Null, Unassigned)
  vkObject,    // Obj (unset: nil)
  vkEnum,      // V the ordinal, Enum the type (Names: other types the name has)
  vkSet,       // Bits, Enum the element type when known
  vkRect,      // V an array Left, Top, Right, Bottom
  vkPoint,     // V an array X, Y
  vkClass,     // Class, or Exception for an exception class
  vkException, // a caught exception (V: class name and message) or one made to raise
};

struct TEnumName;

// Sets of ordinals 0..255 (enumeration elements, integers and characters).
struct TSetBits {
  std::array<uint64_t, 4> Words{};
  bool Has(int64_t n) const { return n >= 0 && n < 256 && (Words[n >> 6] >> (n & 63)) & 1; }
  void Add(int64_t n) { Words[n >> 6] |= uint64_t(1) << (n & 63); }
  bool operator==(const TSetBits &) const = default;
};

struct TValue {
  TValueKind Kind = vkVariant;
  Variant V;
  TWeakRef Obj;
  const TEnumInfo *Enum = nullptr;
  const TEnumName *Names = nullptr; // an enumeration name still open to its context
  TSetBits Bits;
  const TClassInfo *Class = nullptr;
  const TLibraryException *Exception = nullptr;
  std::shared_ptr<std::exception_ptr> Raised; // vkException: what a re-raise throws

  static TValue Of(Variant v) {
    TValue t;
    t.V = std::move(v);
    return t;
  }
  static TValue Object(const TObject *o) {
    TValue t;
    t.Kind = vkObject;
    if (o)
      t.Obj = TWeakRef(o);
    return t;
  }
};

// What a value meets: an enumeration or set type, or the identifiers of an
// integer type; names of enumerations take their type from it.
struct TExpect {
  const TEnumInfo *Enum = nullptr;
  const TIntIdentMap *Idents = nullptr;
};

// An enumeration or integer identifier name, with every type that has it.
struct TEnumName {
  std::string Name;
  std::vector<std::pair<const TEnumInfo *, int>> Enums;
  std::vector<std::pair<const TIntIdentMap *, int64_t>> Idents;
};

// ---- Declared types

enum TTypeKind : uint8_t {
  tyVariant,
  tyInteger,
  tyDouble,
  tyBoolean,
  tyString,
  tyDate,
  tyObject,
  tyEnum,
  tyRect,
  tyPoint,
};

struct TType {
  TTypeKind Kind = tyVariant;
  const TEnumInfo *Enum = nullptr;
  const TClassInfo *Class = nullptr; // tyObject: the declared class (none: TObject)
};

// ---- Nodes

class TMachine;

enum TFlow { flNormal, flBreak, flContinue, flExit };

struct TNode {
  int Line = 0;
  int Column = 0;
  virtual ~TNode() = default;
};

struct TExpr : TNode {
  virtual void Eval(TMachine &m, TValue &out) = 0;
  // Evaluates where the value meets expect (names of enumerations take its type).
  virtual void EvalAs(TMachine &m, TValue &out, const TExpect &) { Eval(m, out); }
  // A variable's storage, for by-reference arguments; none for other expressions.
  virtual TValue *Slot(TMachine &) { return nullptr; }
  virtual bool IsVariable() const { return false; }
  virtual bool IsEnumName() const { return false; }
  // Assignable designators write the value.
  virtual bool Assignable() const { return false; }
  virtual void Assign(TMachine &m, TValue &value);
  // Sets an event through this designator to a routine (-1: nil); false when
  // the designator is not an event.
  virtual bool AssignEvent(TMachine &, int) { return false; }
  // The class an object value has when the compiler knows it.
  virtual const TClassInfo *StaticClass() const { return nullptr; }
};
using TExprPtr = std::unique_ptr<TExpr>;

struct TStmt : TNode {
  virtual TFlow Exec(TMachine &m) = 0;
};
using TStmtPtr = std::unique_ptr<TStmt>;

// ---- Routines and program

struct TLocal {
  std::string Name;
  TType Type;
  bool ByRef = false; // a var parameter
  bool IsParam = false;
};

struct TRoutine {
  std::string Name;
  int Line = 0;
  bool IsFunction = false;
  TType ResultType;
  int ParamCount = 0;
  int ResultSlot = -1;       // functions: the slot of Result
  std::vector<TLocal> Slots; // parameters first, then Result, locals and hidden slots
  std::vector<TStmtPtr> Body;
};

struct TProgramData;

class TProgram {
public:
  std::string ScripterName;
  std::vector<std::string> Uses;
  std::vector<const TScriptLibrary *> Libraries;
  std::vector<TLocal> Globals;
  std::vector<std::unique_ptr<TRoutine>> Routines;
  std::unique_ptr<TRoutine> Main; // none without a main block
  std::vector<std::unique_ptr<TEnumName>> EnumNames;
  int FindRoutine(std::string_view name) const;
};

// ---- The machine

// Raised when a bound is reached: script handlers do not catch it.
class EScriptLimit : public EScriptError {
public:
  using EScriptError::EScriptError;
};

struct TFrame {
  TRoutine *Routine = nullptr;
  std::vector<TValue> Storage;
  std::vector<TValue *> Slots;
};

class TMachine {
public:
  TMachine(TatPascalScripter &scripter, TProgram &program);

  TatPascalScripter &Scripter;
  TProgram &Program;
  std::vector<TValue> Globals;
  TFrame *Frame = nullptr;
  int Depth = 0;          // nested script routine calls
  int64_t Statements = 0; // in the current entry
  int Entries = 0;        // nested entries (main block, calls, events)
  int Line = 0;           // of the statement running, for errors
  const char *StackLimit = nullptr;
  std::vector<std::exception_ptr> Handling; // exceptions whose except part runs
  std::vector<std::unique_ptr<TFrame>> FramePool;
  size_t PoolTop = 0;
  std::vector<TWeakRef> Created; // components the script created with an owner

  static TMachine &Of(TatPascalScripter &scripter) { return *scripter.machine_; }

  TValue &Local(int index) { return *Frame->Slots[index]; }

  // Counts a statement, checks the bounds and the native stack.
  void Step(int line) {
    Line = line;
    if (++Statements > Scripter.StatementLimit)
      Limit("Too many statements (more than " + std::to_string(Scripter.StatementLimit) + ")");
    CheckStack();
  }
  void CheckStack() {
    char here;
    if (StackLimit && &here < StackLimit)
      Limit("Stack overflow");
  }
  [[noreturn]] void Fail(const std::string &text) const;
  [[noreturn]] void Limit(const std::string &text) const;

  // Runs routine in its leased frame (the parameters set, by reference ones
  // pointing at the caller's storage) and answers its result.
  void Invoke(TRoutine &routine, TFrame &frame, TValue *result);
  // Runs fn as one entry: counts statements from zero at the outermost one,
  // turns engine faults into EScriptError with the line.
  template <class F> void Enter(F &&fn);
  // Runs routine as the handler of an event over its argument cells.
  void RunEvent(int routine, const TEventTypeInfo *type, const std::string &event,
                TEventArgs &args);
};

// A frame of the pool, taken for one call and given back after it; its
// locals start as the empty values of their types.
class TFrameLease {
public:
  TFrameLease(TMachine &m, TRoutine &routine);
  ~TFrameLease() { --m_.PoolTop; }
  TFrameLease(const TFrameLease &) = delete;
  TFrameLease &operator=(const TFrameLease &) = delete;
  TFrame &Frame() { return *f_; }

private:
  TMachine &m_;
  TFrame *f_;
};

// ---- Conversions and operators (ScriptValues.cpp)

// The empty value of a type: 0, '', False, Unassigned, nil...
TValue EmptyOf(const TType &type);
// Converts value to the type in place; raises EScriptError through m.
void Coerce(TMachine &m, TValue &value, const TType &type);
// Picks the type an enumeration name takes where it meets expect.
void Settle(TValue &value, const TExpect &expect);
// A value as a cell of the member type, and back.
void ToCell(TMachine &m, TValue &value, const TMemberType &type, TScriptCell &cell);
TValue FromCell(const TScriptCell &cell, const TMemberType &type);
// The Variant of a value for computing and converting (enumerations: the
// ordinal; objects and sets raise).
const Variant &AsVariant(TMachine &m, const TValue &value);
bool Truth(TMachine &m, const TValue &value);
// The object of an object value; raises when it has been freed.
TObject *LiveObject(TMachine &m, const TValue &value);
// An enumeration's, integer's or one-character text's ordinal.
int64_t Ordinal(TMachine &m, const TValue &value);
void Unary(TMachine &m, bool isNot, const TValue &a, TValue &out);

enum TBinaryOp {
  opAdd,
  opSub,
  opMul,
  opDiv,
  opIntDiv,
  opMod,
  opAnd,
  opOr,
  opEq,
  opNe,
  opLt,
  opLe,
  opGt,
  opGe,
  opIn,
};
void Binary(TMachine &m, TBinaryOp op, TValue &a, TValue &b, TValue &out);
bool SameValue(TMachine &m, const TValue &a, const TValue &b);
std::string TypeText(const TValue &value);

// Reads and writes properties and members of objects (ScriptMembers.cpp).
struct TMemberCache;

} // namespace ScriptEngine
