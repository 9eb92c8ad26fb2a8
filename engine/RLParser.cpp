// Formula evaluation: the parser component, its user functions and named
// values, the evaluation of a parsed tree and the chain of sources that give
// identifiers their values.
#include "engine/RLParser.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/system/Strings.h"

namespace {

// Evaluates parsed formula trees and manages the functions and values they can name. Evaluate
// parses a text and passes the tree through EvalTree to EvalNode, which works by operation,
// sending left-grouped operators to EvalLeftChain and names to EvalIdentifier and
// ResolveIdentifier. A user function met there parses its own expression and enters EvalNode
// again. The nesting depth, active parameters and current identifier id are shared through the
// parser, and small guard objects put them back even when an exception passes. Parameters,
// functions and values enter their owner's list when constructed and leave it when destroyed.
template <class T> void RemoveItem(std::vector<T *> &items, T *item) {
  for (auto it = items.begin(); it != items.end(); ++it)
    if (*it == item) {
      // Erasing invalidates the iterator, so the search ends here; only the first match is
      // removed.
      items.erase(it);
      return;
    }
}

// Counts one level of evaluation and refuses formulas nested beyond the limit,
// so that neither deep trees nor functions that call themselves exhaust the stack.
struct NestingGuard {
  int &depth;
  explicit NestingGuard(int &d) : depth(d) {
    // A constructor that throws gets no destructor call, so the count is taken back by hand before
    // the exception leaves.
    if (++depth > TRLExpressionParser::MaxNesting) {
      --depth;
      throw EAbort("Expression nested too deeply");
    }
  }
  ~NestingGuard() { --depth; }
};

} // namespace

// Searches in list order without regard to case and gives the first match, or null. Callers rely
// on the null to go on to the next source.
template <class T> T *TRLParserList<T>::ByName(const std::string &name) const {
  for (T *item : Items)
    if (AnsiSameText(item->Name, name))
      return item;
  return nullptr;
}

// The lists are declared in the header but their look-up lives here.
template class TRLParserList<TRLParserParam>;
template class TRLParserList<TRLParserFunction>;
template class TRLParserList<TRLParserValue>;

// ---------------------------------------------------------------- nodes

TRLParserNode::TRLParserNode(TRLExpressionParser *parser, TRLParserOperation operation)
    : Parser(parser), Operation(operation) {
  // The table is indexed by the operation and has 23 entries. A new TRLParserOperation needs its
  // priority at the matching position, or every later operation reads the wrong one.
  static const uint8_t priorities[] = {255, 255, 255, 255, 9, 10, 11, 12, 13, 14, 15, 16,
                                       17,  3,   4,   1,   2, 5,  6,  7,  8,  0,  255};
  Priority = priorities[operation];
}

TRLParserNode::~TRLParserNode() {
  // Frees the subtree without recursion: trees may be as deep as their text is long.
  std::vector<std::unique_ptr<TRLParserNode>> pending;
  // Each node hands its children to the pending list before it dies, so its own destructor finds
  // none. A sum of ten thousand terms is then freed in a loop instead of ten thousand nested
  // destructor calls.
  pending.swap(Children);
  while (!pending.empty()) {
    std::unique_ptr<TRLParserNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto &child : node->Children)
      pending.push_back(std::move(child));
    node->Children.clear();
  }
}

// Evaluates the child anew on each call and stores the value in the caller's slot, so the returned
// reference lives only as long as that slot. A missing operand, as in "1 +", raises a list error.
const Variant &TRLParserNode::Operand(int index, Variant &slot) {
  if (index >= ChildCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  slot = Children[static_cast<size_t>(index)]->Eval();
  return slot;
}

Variant TRLParserNode::Eval() { return Parser->EvalNode(this); }

// ---------------------------------------------------------------- functions, values

TRLParserParam::TRLParserParam(TRLParserFunction *function) : Function(function) {
  // The order of construction becomes the order of the arguments, as Evaluate fills the parameters
  // by position.
  if (Function)
    Function->Params.Items.push_back(this);
}

TRLParserParam::~TRLParserParam() {
  if (Function)
    RemoveItem(Function->Params.Items, this);
}

TRLParserFunction::TRLParserFunction(TRLExpressionParser *parser) : Parser(parser) {
  if (Parser)
    Parser->FunctionList.Items.push_back(this);
}

TRLParserFunction::~TRLParserFunction() {
  // The function leaves the parser's list before its tree and parameters go, so a look-up cannot
  // find it half taken down.
  if (Parser)
    RemoveItem(Parser->FunctionList.Items, this);
  Invalidate();
  Params.Clear();
}

// Only stores the text and drops the old tree; parsing waits until the next Evaluate, and that is
// also when a syntax error shows.
void TRLParserFunction::SetExpression(const std::string &value) {
  if (value == expression_)
    return;
  expression_ = value;
  Invalidate();
}

void TRLParserFunction::Invalidate() { tree_.reset(); }

Variant TRLParserFunction::Evaluate(const Variant &params) {
  // A call inside a call of the same function keeps the outer call's arguments.
  std::vector<Variant> outer;
  // The parameters belong to the function, not to the call, so a recursive call would overwrite
  // them. The outermost call has nothing to keep and leaves this vector empty.
  if (activeCalls_ > 0)
    for (auto *param : Params.Items)
      outer.push_back(param->Value);
  Params.Reset();
  // Array items go to the parameters by position. With two parameters, a third argument is
  // ignored; with one argument, the second parameter stays as Reset left it. A value that is not
  // an array goes to the first parameter.
  if (params.IsArray()) {
    const auto &items = params.Items();
    for (size_t i = 0; i < items.size() && i < Params.Items.size(); ++i)
      Params.Items[i]->Value = items[i];
  } else if (!params.IsEmpty() && !Params.Items.empty()) {
    Params.Items[0]->Value = params;
  }

  TRLParserParamList *saved = Parser->activeParams_;
  ++activeCalls_;
  // Declared before the try block, so its destructor runs after the handler in the catch:
  // OnException still sees this call's arguments, and the caller's are put back on every way out.
  struct Restore {
    TRLParserFunction *self;
    TRLParserParamList *saved;
    std::vector<Variant> &outer;
    ~Restore() {
      self->Parser->activeParams_ = saved;
      --self->activeCalls_;
      for (size_t i = 0; i < outer.size() && i < self->Params.Items.size(); ++i)
        self->Params.Items[i]->Value = outer[i];
    }
  } restore{this, saved, outer};

  Variant result;
  try {
    // The tree is parsed once and kept for later calls until Invalidate drops it.
    if (!tree_)
      tree_ = Parser->ParseText(expression_);
    // From here on names resolve against this function's parameters only; those of a calling
    // function are out of sight until the call returns.
    Parser->activeParams_ = &Params;
    NestingGuard nesting(Parser->depth_);
    result = tree_ ? Parser->EvalNode(tree_.get()) : Variant();
  } catch (Exception &e) {
    // Without a handler the exception goes on to the caller. With one, the handler may set a
    // result, and the surrounding formula continues with that value.
    if (!Parser->OnException)
      throw;
    result = Variant();
    Parser->OnException(Parser, e, result);
  }
  return result;
}

TRLParserValue::TRLParserValue(TRLExpressionParser *parser) : Parser(parser) {
  if (Parser)
    Parser->ValueList.Items.push_back(this);
}

TRLParserValue::~TRLParserValue() {
  if (Parser)
    RemoveItem(Parser->ValueList.Items, this);
}

// ---------------------------------------------------------------- the parser

TRLExpressionParser::TRLExpressionParser(TComponent *owner) : TComponent(owner) {}

// Functions and values reach back into these lists through Parser when they are destroyed, so the
// lists are emptied while the parser is still whole.
TRLExpressionParser::~TRLExpressionParser() {
  Invalidate();
  Clear();
}

void TRLExpressionParser::SetExpression(const std::string &value) {
  if (value == expression_)
    return;
  expression_ = value;
  Invalidate();
}

void TRLExpressionParser::Invalidate() { expressionTree_.reset(); }

void TRLExpressionParser::Clear() {
  FunctionList.Clear();
  ValueList.Clear();
}

// Parses the text on each call and leaves the stored expression and its tree alone. An exception
// from ParseText goes straight to the caller, because OnException in EvalTree covers only the
// evaluation.
Variant TRLExpressionParser::Evaluate(const std::string &text) {
  std::unique_ptr<TRLParserNode> tree = ParseText(text);
  return EvalTree(tree.get());
}

// No tree gives an empty value, not an error.
Variant TRLExpressionParser::EvalTree(TRLParserNode *tree) {
  Variant result;
  if (!tree)
    return result;
  try {
    result = EvalNode(tree);
  } catch (Exception &e) {
    if (!OnException)
      throw;
    result = Variant();
    OnException(this, e, result);
  }
  return result;
}

// Reads the whole declaration before touching the function list, so one that raises an error
// leaves an earlier function of that name in place. "Area(w, h)" gives the name Area and the
// parameters w and h, in that order.
TRLParserFunction *TRLExpressionParser::CreateFunction(const std::string &declaration,
                                                       const std::string &expression) {
  auto isBlank = [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; };
  auto isStart = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
  };
  // Digits and dots are allowed after the first character only; the checks with isStart before
  // each readName see to that.
  auto isNameChar = [&](char ch) { return isStart(ch) || (ch >= '0' && ch <= '9') || ch == '.'; };
  const std::string &s = declaration;
  size_t i = 0, n = s.size();
  auto skipBlanks = [&] {
    while (i < n && isBlank(s[i]))
      ++i;
  };
  auto readName = [&] {
    size_t start = i;
    while (i < n && isNameChar(s[i]))
      ++i;
    return s.substr(start, i - start);
  };

  skipBlanks();
  if (i >= n)
    throw EAbort("Identifier name expected!");
  if (!isStart(s[i]))
    throw EAbort("Identifier expected!");
  std::string name = readName();
  skipBlanks();
  if (i >= n || s[i] != '(')
    throw EAbort("Brackets expected!");
  ++i;
  std::vector<std::string> params;
  for (;;) {
    skipBlanks();
    // A comma promises another parameter; only the list's start may close it.
    if (params.empty() && (i >= n || s[i] == ')'))
      break;
    if (i >= n || !isStart(s[i]))
      throw EAbort("Identifier expected!");
    params.push_back(readName());
    skipBlanks();
    if (i >= n)
      throw EAbort("Unclosed brackets!");
    if (s[i] == ')')
      break;
    if (s[i] != ',')
      throw EAbort("Sintax error!");
    ++i;
  }

  // A function of the same name, in any case, is replaced; its destructor takes it out of the
  // list. Deleting null when there is none does nothing.
  delete FunctionList.ByName(name);
  auto *function = new TRLParserFunction(this);
  function->Name = name;
  function->SetExpression(expression);
  // Each parameter adds itself to the function's list in its constructor, so the pointer need not
  // be kept here.
  for (const auto &param : params)
    (new TRLParserParam(function))->Name = param;
  return function;
}

// Replaces a value of the same name, so a pointer returned earlier for that name is no longer
// valid afterwards.
TRLParserValue *TRLExpressionParser::CreateValue(const std::string &name, const Variant &value) {
  delete ValueList.ByName(name);
  auto *item = new TRLParserValue(this);
  item->Name = name;
  item->Value = value;
  return item;
}

// ---------------------------------------------------------------- evaluation

namespace {

// A power or root of finite operands that is not finite raises the math error
// the platform's floating point would, as a division by zero does.
Variant FinitePower(double base, double exponent, bool finiteOperands) {
  double result = std::pow(base, exponent);
  // Infinite operands may give an infinite result without an error. With finite ones, -8 to the
  // power 0.5 is not a number and raises the invalid operation, 0 to the power -1 the division by
  // zero, and 10 to the power 400 the overflow.
  if (!std::isfinite(result) && finiteOperands) {
    if (std::isnan(result))
      throw EInvalidOp("Invalid floating point operation");
    if (base == 0)
      throw EZeroDivide("Floating point division by zero");
    throw EOverflow("Floating point overflow");
  }
  return Variant(result);
}

Variant BinaryValue(TRLParserOperation op, const Variant &a, const Variant &b) {
  switch (op) {
  case opSum: return a + b;
  case opSubtract: return a - b;
  case opMultiply: return a * b;
  case opDivide: return a / b;
  case opPower: {
    double base = a.AsDouble(), exponent = b.AsDouble();
    return FinitePower(base, exponent, std::isfinite(base) && std::isfinite(exponent));
  }
  case opRoot: {
    double base = a.AsDouble(), degree = b.AsDouble();
    // The root is the power of the reciprocal: the third root of 27 is 27 to the power 1/3, about
    // 3. The finite test looks at the degree itself, since the reciprocal of an infinite degree
    // would be a finite 0.
    return FinitePower(base, (Variant(1) / b).AsDouble(),
                       std::isfinite(base) && std::isfinite(degree));
  }
  case opGreater: return Variant(a > b);
  case opLess: return Variant(a < b);
  case opEqual: return Variant(a == b);
  case opInequal: return Variant(a != b);
  case opNotLess: return Variant(a >= b);
  case opNotGreater: return Variant(a <= b);
  // Both operands arrive here already evaluated, so "or" and "and" do not skip the second one when
  // the first decides the result.
  case opOr: return Variants::Or(a, b);
  case opAnd: return Variants::And(a, b);
  default: return Variant();
  }
}

} // namespace

// Each entry takes one level of the nesting limit, which user functions share through depth_, so
// recursion across functions is counted as well.
Variant TRLExpressionParser::EvalNode(TRLParserNode *node) {
  NestingGuard nesting(depth_);
  if (GroupsLeft(node->Operation))
    return EvalLeftChain(node);
  // Operands are read first to last: identifiers may have effects (totals,
  // assignments) and the missing operand of "1 +" is the second one.
  Variant a, b;
  switch (node->Operation) {
  case opNull: return Variant();
  case opValue:
  case opLiteral: return node->Value;
  case opIdentifier: return EvalIdentifier(node);
  case opPower:
    node->Operand(0, a);
    node->Operand(1, b);
    return BinaryValue(opPower, a, b);
  case opPlus: return node->Operand(0, a);
  case opMinus: return -node->Operand(0, a);
  case opNot: return Variants::Not(node->Operand(0, a));
  // The left side is not evaluated; only its name is used. The right side is worked out before
  // anything is stored, so an error there leaves the old value. The assigned value is also the
  // result of the expression.
  case opSet: {
    if (node->ChildCount() < 1)
      throw EListError("List index out of bounds (0)");
    TRLParserNode *target = node->Children[0].get();
    if (target->Operation != opIdentifier)
      throw EAbort("Left side cannot be Assigned");
    Variant result = node->Operand(1, b);
    std::string name = target->Value.AsString();
    bool handled = false;
    // With component scanning on, a name that resolves to an object's attribute is set there. If
    // that does not succeed, a named value is created or replaced.
    if (Options.Contains(poScanComponents)) {
      TPersistent *object = nullptr;
      std::string attribute;
      if (ResolvePath(name, object, attribute))
        handled = SetAttribute(object, attribute, result);
    }
    if (!handled)
      CreateValue(name, result);
    return result;
  }
  case opInline: {
    Variant result;
    // Children are read by index: a statement may not change the block, but
    // an index survives where an iterator would not.
    for (int i = 0; i < node->ChildCount(); ++i)
      result = node->Children[static_cast<size_t>(i)]->Eval();
    return result;
  }
  default: break; // the operators that group to the left are chains, above
  }
  return Variant();
}

// A chain grouped to the left, as in a long sum, is as deep as it is long: it
// is walked down its first operands and worked out from the innermost one up,
// so only the operands themselves take a level of the nesting limit.
Variant TRLExpressionParser::EvalLeftChain(TRLParserNode *top) {
  std::vector<TRLParserNode *> chain{top};
  // Collects the operators from the outermost to the innermost and stops at a first operand that
  // is not itself such an operator.
  for (TRLParserNode *n = top; n->ChildCount() > 0 && GroupsLeft(n->Children[0]->Operation);)
    chain.push_back(n = n->Children[0].get());
  Variant value, operand;
  chain.back()->Operand(0, value);
  // In 10 - 3 - 2 the value starts as 10, the inner node makes it 7 and the outer one 5. Each node
  // applies its own operation, so mixed chains such as a * b + c work the same way.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->Operand(1, operand);
    value = BinaryValue((*it)->Operation, value, operand);
  }
  return value;
}

Variant TRLExpressionParser::EvalIdentifier(TRLParserNode *node) {
  const std::string name = node->Value.AsString();
  // "if" is settled before any argument is evaluated, so only the chosen branch runs; this is what
  // lets a recursive function come to an end. It also means that no function or event can take
  // over this name.
  if (SameText(name, "if")) {
    if (node->ChildCount() != 3)
      throw EAbort("Wrong number of arguments");
    bool condition = node->Children[0]->Eval().AsBoolean();
    return node->Children[condition ? 1 : 2]->Eval();
  }
  Variant params;
  // A name without arguments passes an empty value, while even a single argument is passed as an
  // array of one.
  if (node->ChildCount() > 0) {
    std::vector<Variant> values;
    values.reserve(node->Children.size());
    for (int i = 0; i < node->ChildCount(); ++i)
      values.push_back(node->Children[static_cast<size_t>(i)]->Eval());
    params = Variant::Array(std::move(values));
  }
  struct Restore {
    int &id;
    int saved;
    ~Restore() { id = saved; }
  } restore{identifierId_, identifierId_};
  // The id is set only after the arguments are evaluated, since identifiers among them set it too.
  // The guard brings back the id of the enclosing identifier, also after an exception.
  identifierId_ = node->key_;
  Variant result = ResolveIdentifier(name, params);
  // An empty value is the sign that no source knew the name, so a user function whose result is
  // empty ends in this error as well.
  if (result.IsEmpty())
    throw EAbort("Undefined identifier \"" + name + "\"");
  return result;
}

// Asks the sources in a fixed order and stops at the first that knows the name: OnIdentifier, the
// active parameters, functions, values, the built-in names, then the fallbacks at the end.
Variant TRLExpressionParser::ResolveIdentifier(const std::string &name, const Variant &params) {
  Variant result;
  if (OnIdentifier) {
    OnIdentifier(this, name, params, result);
    if (!result.IsEmpty())
      return result;
  }
  // Parameters hide functions and values of the same name while a function runs. A parameter that
  // is found ends the search even if its value is empty.
  if (activeParams_)
    if (TRLParserParam *param = activeParams_->ByName(name))
      return param->Value;
  if (TRLParserFunction *function = FunctionList.ByName(name))
    return function->Evaluate(params);
  if (TRLParserValue *value = ValueList.ByName(name))
    return value->Value;

  // The built-in names come after the user's own, so a value called "pi" takes the place of the
  // constant.
  if (SameText(name, "pi"))
    return Variant(std::numbers::pi);
  if (SameText(name, "true"))
    return Variant(true);
  if (SameText(name, "false"))
    return Variant(false);
  bool minor = SameText(name, "minor");
  if (minor || SameText(name, "major")) {
    Variant best;
    for (int i = params.ArrayLowBound(); i <= params.ArrayHighBound(); ++i) {
      const Variant &item = params[i];
      // The first item seeds the result and later ones replace it only when strictly better, so
      // among equals the first stays. For minor(4, 2, 7) the result goes from 4 to 2 and remains
      // there.
      if (best.IsEmpty() || (minor ? item < best : item > best))
        best = item;
    }
    return best;
  }

  result = Variant();
  if (OnResolveIdentifier)
    OnResolveIdentifier(this, name, params, result);
  // Components are searched only if OnResolveIdentifier left the result empty, and OnUnknown gets
  // the last chance after both. What is still empty then is returned as it is, and EvalIdentifier
  // raises the error.
  if (result.IsEmpty() && Options.Contains(poScanComponents)) {
    TPersistent *object = nullptr;
    std::string attribute;
    if (ResolvePath(name, object, attribute))
      result = GetAttribute(object, attribute);
  }
  if (result.IsEmpty() && OnUnknown)
    OnUnknown(this, name, params, result);
  return result;
}
