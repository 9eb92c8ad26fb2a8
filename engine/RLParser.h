// Report formulas: the scanner, the tree builder and the evaluator of the small
// expression language that data formulas, group breaks and result controls use,
// with user functions, named values and identifiers resolved through hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Variant.h"

enum TRLParserTokenKind {
  tkNull,
  tkUnknown,
  tkIdentifier,
  tkValue,
  tkLiteral,
  tkOperator,
  tkEnterBrackets,
  tkExitBrackets,
  tkBracketsBreak,
  tkCodeEnter,
  tkCodeBreak,
  tkCodeExit
};

enum TRLParserOperation {
  opNull,
  opIdentifier,
  opValue,
  opLiteral,
  opSum,
  opSubtract,
  opMultiply,
  opDivide,
  opPower,
  opRoot,
  opPlus,
  opMinus,
  opNot,
  opGreater,
  opLess,
  opEqual,
  opInequal,
  opNotLess,
  opNotGreater,
  opOr,
  opAnd,
  opSet,
  opInline
};

enum TRLParserOption { poScanComponents };
using TRLParserOptions = TSet<TRLParserOption>;

class TRLExpressionParser;
class TRLParserFunction;

using TRLParserOnIdentifierEvent = TEvent<void(TObject *Sender, const std::string &Identifier,
                                               const Variant &Params, Variant &Result)>;
using TRLParserOnTokenEvent =
    TEvent<void(TObject *Sender, std::string &Token, TRLParserTokenKind &Kind)>;
using TRLParserOnException = TEvent<void(TObject *Sender, Exception &E, Variant &Result)>;
using TRLParserOnFindAgregateEvent = TEvent<void(TObject *Sender, TPersistent *Owner,
                                                 const std::string &Name, TPersistent *&Agregate)>;
using TRLParserOnGetAttributeEvent =
    TEvent<void(TObject *Sender, TPersistent *Owner, const std::string &Name, Variant &Value)>;
using TRLParserOnSetAttributeEvent =
    TEvent<void(TObject *Sender, TPersistent *Owner, const std::string &Name, const Variant &Value,
                bool &Handled)>;

// One node of a parsed formula. A node owns its children; freeing a node frees
// the whole subtree.
class TRLParserNode : public TObject {
public:
  TRLParserNode(TRLExpressionParser *parser, TRLParserOperation operation);
  ~TRLParserNode() override;
  TRLParserNode(const TRLParserNode &) = delete;
  TRLParserNode &operator=(const TRLParserNode &) = delete;

  int ChildCount() const { return static_cast<int>(Children.size()); }
  Variant Eval();

  TRLExpressionParser *Parser;
  TRLParserNode *ParentNode = nullptr;
  TRLParserOperation Operation;
  std::vector<std::unique_ptr<TRLParserNode>> Children;
  Variant Value;
  uint8_t Priority;
  bool Isolated = false;

private:
  friend class TRLExpressionParser;
  const Variant &Operand(int index, Variant &slot);
  int key_ = 0; // the identifier key handed out as IdentifierId
};

// Inline blocks are plain nodes of opInline; the class only keeps the name.
class TRLParserInlineNode : public TRLParserNode {
public:
  using TRLParserNode::TRLParserNode;
};

// One parameter of a user function.
class TRLParserParam : public TObject {
public:
  explicit TRLParserParam(TRLParserFunction *function);
  ~TRLParserParam() override;
  void Clear() { Value = Variant(); }

  TRLParserFunction *Function;
  std::string Name;
  Variant Value;
};

// Lists of owned items, found by position or by name ignoring case.
template <class T> class TRLParserList {
public:
  TRLParserList() = default;
  TRLParserList(const TRLParserList &) = delete;
  TRLParserList &operator=(const TRLParserList &) = delete;
  ~TRLParserList() { Clear(); }

  int Count() const { return static_cast<int>(Items.size()); }
  T *ByIndex(int index) const {
    if (index < 0 || index >= Count())
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return Items[static_cast<size_t>(index)];
  }
  T *operator[](int index) const { return ByIndex(index); }
  T *ByName(const std::string &name) const;
  // Frees every item; each item takes itself out of the list.
  void Clear() {
    while (!Items.empty())
      delete Items.back();
  }

  std::vector<T *> Items;
};

class TRLParserParamList : public TRLParserList<TRLParserParam> {
public:
  void Reset() {
    for (auto *param : Items)
      param->Clear();
  }
};

class TRLParserFunction : public TPersistent {
  VLX_CLASS(TRLParserFunction, TPersistent)
public:
  explicit TRLParserFunction(TRLExpressionParser *parser);
  ~TRLParserFunction() override;
  TRLParserFunction(const TRLParserFunction &) = delete;
  TRLParserFunction &operator=(const TRLParserFunction &) = delete;

  const std::string &GetExpression() const { return expression_; }
  void SetExpression(const std::string &value);
  void Invalidate();
  // The function's value for the given arguments (an array, one value or empty).
  Variant Evaluate(const Variant &params);

  TRLExpressionParser *Parser;
  std::string Name;
  TRLParserParamList Params;

private:
  std::string expression_;
  std::unique_ptr<TRLParserNode> tree_;
  int activeCalls_ = 0;
};

class TRLParserFunctionList : public TRLParserList<TRLParserFunction> {};

class TRLParserValue : public TPersistent {
  VLX_CLASS(TRLParserValue, TPersistent)
public:
  explicit TRLParserValue(TRLExpressionParser *parser);
  ~TRLParserValue() override;

  TRLExpressionParser *Parser;
  std::string Name;
  Variant Value;
};

class TRLParserValueList : public TRLParserList<TRLParserValue> {};

class TRLExpressionParser : public TComponent {
  VLX_CLASS(TRLExpressionParser, TComponent)
public:
  explicit TRLExpressionParser(TComponent *owner);
  ~TRLExpressionParser() override;

  Variant Evaluate(const std::string &text);
  TRLParserFunction *CreateFunction(const std::string &declaration, const std::string &expression);
  TRLParserValue *CreateValue(const std::string &name, const Variant &value);
  void Clear();
  void Invalidate();

  const std::string &GetExpression() const { return expression_; }
  void SetExpression(const std::string &value);
  int IdentifierId() const { return identifierId_; }

  TRLParserOptions Options{poScanComponents};
  TRLParserOnIdentifierEvent OnIdentifier;
  TRLParserOnIdentifierEvent OnUnknown;
  TRLParserOnTokenEvent OnToken;
  TRLParserOnException OnException;

  // Bound by the owning report.
  TRLParserOnIdentifierEvent OnResolveIdentifier;
  TRLParserOnTokenEvent OnTranslateToken;
  TRLParserOnFindAgregateEvent OnFindAgregate;
  TRLParserOnGetAttributeEvent OnGetAttribute;
  TRLParserOnSetAttributeEvent OnSetAttribute;

  TRLParserFunctionList FunctionList;
  TRLParserValueList ValueList;

  // How deep formulas may nest (brackets, blocks, calls, operands, prefix
  // operators) before the formula is refused; keeps any text from exhausting
  // the stack. Chains grouped to the left do not nest.
  static constexpr int MaxNesting = 1000;

private:
  friend class TRLParserNode;
  friend class TRLParserFunction;

  // Scanner.
  void StartScan(const std::string &text);
  int ReadChar();
  void PushBack(int ch) { pushed_ = ch; }
  int ReadNonBlank();
  TRLParserTokenKind NextToken(std::string &token);
  // The rest of a token after its first character.
  TRLParserTokenKind ScanWord(int ch, std::string &token);
  TRLParserTokenKind ScanNumber(int ch, std::string &token);
  TRLParserTokenKind ScanLiteral(int quote, std::string &token);
  TRLParserTokenKind ScanSymbol(int ch, std::string &token);
  // Tree builder.
  std::unique_ptr<TRLParserNode> ParseText(const std::string &text);
  std::unique_ptr<TRLParserNode> ParseExpression();
  std::unique_ptr<TRLParserNode> OperandNode(TRLParserTokenKind kind, const std::string &token);
  void AssignKeys(TRLParserNode *root);
  [[noreturn]] void RaiseAt(const char *message) const;
  // Evaluation.
  Variant EvalTree(TRLParserNode *tree);
  Variant EvalNode(TRLParserNode *node);
  Variant EvalLeftChain(TRLParserNode *top);
  // Binary operators of equal priority that group to the left.
  static bool GroupsLeft(TRLParserOperation op);
  Variant EvalIdentifier(TRLParserNode *node);
  Variant ResolveIdentifier(const std::string &name, const Variant &params);
  // Paths of components and published properties.
  bool ResolvePath(const std::string &path, TPersistent *&object, std::string &attribute);
  TPersistent *FindObject(TPersistent *current, const std::string &name);
  Variant GetAttribute(TPersistent *object, const std::string &name);
  bool SetAttribute(TPersistent *object, const std::string &name, const Variant &value);

  std::string expression_;
  std::unique_ptr<TRLParserNode> expressionTree_;
  int identifierId_ = 0;
  TRLParserParamList *activeParams_ = nullptr;
  int depth_ = 0;

  std::string text_;
  size_t position_ = 0; // characters taken from text_ so far
  int pushed_ = -1;
  int parseDepth_ = 0;
  std::string lastToken_;
  TRLParserTokenKind lastKind_ = tkNull;
};
