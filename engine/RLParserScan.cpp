// Formula scanner and tree builder: turns the text of a formula into tokens and
// the tokens into a tree of nodes ordered by operator priority.
#include <algorithm>
#include <charconv>
#include <memory>
#include <unordered_set>
#include <utility>

#include "engine/RLParser.h"

namespace {

bool IsBlank(int ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }
bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsNameChar(int ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_' || ch == '.'; }

bool SameWord(const std::string &a, const char *b) {
  size_t n = a.size();
  for (size_t i = 0; i < n; ++i) {
    if (b[i] == 0)
      return false;
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (x != y)
      return false;
  }
  return b[n] == 0;
}

TRLParserOperation BinaryOperation(const std::string &text) {
  static const struct {
    const char *text;
    TRLParserOperation op;
  } table[] = {{"+", opSum},         {"-", opSubtract}, {"*", opMultiply}, {"/", opDivide},
               {"^", opPower},       {"\\", opRoot},    {">", opGreater},  {"<", opLess},
               {"=", opEqual},       {"<>", opInequal}, {"#", opInequal},  {">=", opNotLess},
               {"<=", opNotGreater}, {"|", opOr},       {"&", opAnd},      {":=", opSet}};
  for (const auto &entry : table)
    if (text == entry.text)
      return entry.op;
  return opNull; // a binary "!" and any unknown operator text
}

bool IsOperand(TRLParserOperation op) {
  return op == opIdentifier || op == opValue || op == opLiteral;
}

} // namespace

void TRLExpressionParser::StartScan(const std::string &text) {
  text_ = text;
  position_ = 0;
  pushed_ = -1;
  lastToken_.clear();
  lastKind_ = tkNull;
}

int TRLExpressionParser::ReadChar() {
  if (pushed_ >= 0) {
    int ch = pushed_;
    pushed_ = -1;
    return ch;
  }
  if (position_ >= text_.size())
    return -1;
  return static_cast<unsigned char>(text_[position_++]);
}

int TRLExpressionParser::ReadNonBlank() {
  int ch = ReadChar();
  while (IsBlank(ch))
    ch = ReadChar();
  return ch;
}

void TRLExpressionParser::RaiseAt(const char *message) const {
  std::string text(message);
  text += std::to_string(position_);
  text += '!';
  throw EAbort(text);
}

TRLParserTokenKind TRLExpressionParser::NextToken(std::string &token) {
  TRLParserTokenKind kind;
  token.clear();
  int ch = ReadNonBlank();
  if (ch < 0)
    kind = tkNull;
  else if (IsLetter(ch) || ch == '_')
    kind = ScanWord(ch, token);
  else if (IsDigit(ch))
    kind = ScanNumber(ch, token);
  else if (ch == '"' || ch == '\'')
    kind = ScanLiteral(ch, token);
  else
    kind = ScanSymbol(ch, token);
  if (kind >= tkUnknown && kind <= tkOperator) {
    if (OnTranslateToken)
      OnTranslateToken(this, token, kind);
    if (OnToken)
      OnToken(this, token, kind);
  }
  lastToken_ = token;
  lastKind_ = kind;
  return kind;
}

// A name, or a word that stands for an operator or a block's start or end.
TRLParserTokenKind TRLExpressionParser::ScanWord(int ch, std::string &token) {
  do {
    token += static_cast<char>(ch);
    ch = ReadChar();
  } while (IsNameChar(ch));
  if (ch >= 0)
    PushBack(ch);
  static const struct {
    const char *word, *text;
    TRLParserTokenKind kind;
  } words[] = {{"not", "!", tkOperator}, {"and", "&", tkOperator},    {"or", "|", tkOperator},
               {"div", "/", tkOperator}, {"begin", "{", tkCodeEnter}, {"end", "}", tkCodeExit}};
  for (const auto &word : words)
    if (SameWord(token, word.word)) {
      token = word.text;
      return word.kind;
    }
  return tkIdentifier;
}

TRLParserTokenKind TRLExpressionParser::ScanNumber(int ch, std::string &token) {
  bool dot = false, exponent = false, sign = false;
  for (;;) {
    token += static_cast<char>(ch);
    ch = ReadChar();
    if (IsDigit(ch))
      continue;
    if (ch == '.') {
      if (dot || exponent)
        RaiseAt("Incorrect number format at ");
      dot = true;
    } else if (ch == 'e' || ch == 'E') {
      if (exponent)
        RaiseAt("Incorrect number format at ");
      exponent = true;
    } else if (ch == '+' || ch == '-') {
      if (!exponent) {
        PushBack(ch); // the sign belongs to the next token
        break;
      }
      if (sign)
        RaiseAt("Incorrect number format at ");
      sign = true;
    } else {
      if (ch >= 0)
        PushBack(ch);
      break;
    }
  }
  return tkValue;
}

// A doubled quote, blanks between the two allowed, stands for one quote.
TRLParserTokenKind TRLExpressionParser::ScanLiteral(int quote, std::string &token) {
  for (;;) {
    int ch = ReadChar();
    if (ch < 0)
      break; // an unclosed literal ends with the text
    if (ch != quote) {
      token += static_cast<char>(ch);
      continue;
    }
    int next = ReadNonBlank();
    if (next != quote) {
      if (next >= 0)
        PushBack(next);
      break;
    }
    token += static_cast<char>(quote);
  }
  return tkLiteral;
}

// Operators, brackets and the punctuation of blocks and parameter lists.
TRLParserTokenKind TRLExpressionParser::ScanSymbol(int ch, std::string &token) {
  token += static_cast<char>(ch);
  if (std::string_view("!#&*+-/<=>^|\\").find(static_cast<char>(ch)) != std::string_view::npos) {
    if (ch == '<' || ch == '>') {
      int next = ReadNonBlank();
      if (next == '=' || (ch == '<' && next == '>'))
        token += static_cast<char>(next);
      else if (next >= 0)
        PushBack(next);
    }
    return tkOperator;
  }
  switch (ch) {
  case ':': {
    int next = ReadNonBlank();
    if (next == '=') {
      token += '=';
      return tkOperator;
    }
    if (next >= 0)
      PushBack(next);
    return tkUnknown;
  }
  case '(': return tkEnterBrackets;
  case ')': return tkExitBrackets;
  case ',': return tkBracketsBreak;
  case '{': return tkCodeEnter;
  case ';': return tkCodeBreak;
  case '}': return tkCodeExit;
  default: return tkUnknown;
  }
}

namespace {

// The builder's view of one sub-expression: the root it owns and the current node.
struct TreeBuilder {
  std::unique_ptr<TRLParserNode> Root;
  TRLParserNode *Current = nullptr;

  // A node becomes a child of the current node, or the root when there is none
  // (a root left without a current node is dropped).
  void Attach(std::unique_ptr<TRLParserNode> node) {
    if (Current) {
      node->ParentNode = Current;
      Current->Children.push_back(std::move(node));
    } else {
      Root = std::move(node);
    }
  }

  // The node takes the place of another, which becomes its child; in the
  // former parent it goes to the end of the children.
  void PutAbove(std::unique_ptr<TRLParserNode> node, TRLParserNode *below) {
    TRLParserNode *parent = below->ParentNode;
    std::unique_ptr<TRLParserNode> moved;
    if (parent) {
      auto &siblings = parent->Children;
      auto it = std::find_if(siblings.begin(), siblings.end(),
                             [&](const auto &child) { return child.get() == below; });
      moved = std::move(*it);
      siblings.erase(it);
    } else {
      moved = std::move(Root); // a node without a parent is the root
    }
    below->ParentNode = node.get();
    node->Children.push_back(std::move(moved));
    node->ParentNode = parent;
    if (parent)
      parent->Children.push_back(std::move(node));
    else
      Root = std::move(node);
  }

  void AddOperator(std::unique_ptr<TRLParserNode> node, bool groupsLeft) {
    auto binds = [&](const TRLParserNode *n) {
      return n->Priority > node->Priority || (groupsLeft && n->Priority == node->Priority);
    };
    if (!Current) {
      Attach(std::move(node));
      return;
    }
    TRLParserNode *n = Current, *passed = nullptr;
    while (binds(n) && n->ParentNode) {
      passed = n;
      n = n->ParentNode;
    }
    if (binds(n))
      PutAbove(std::move(node), n);
    else if (passed)
      PutAbove(std::move(node), passed);
    else {
      node->ParentNode = n;
      n->Children.push_back(std::move(node));
    }
  }
};

} // namespace

// Binary operators of equal priority group to the left (10-2-3 is 5); the power
// groups to the right (2^3^2 is 512), an assignment assigns the value of the
// assignment to its right, and prefix operators nest into each other.
bool TRLExpressionParser::GroupsLeft(TRLParserOperation op) {
  return (op >= opSum && op <= opRoot && op != opPower) || (op >= opGreater && op <= opAnd);
}

// The node of an identifier, a number or a literal.
std::unique_ptr<TRLParserNode> TRLExpressionParser::OperandNode(TRLParserTokenKind kind,
                                                                const std::string &token) {
  auto op = kind == tkIdentifier ? opIdentifier : kind == tkValue ? opValue : opLiteral;
  Variant value(token);
  if (op == opValue) {
    // Number tokens never follow the decimal separator setting; what does
    // not read as a whole number keeps the value of its longest prefix,
    // but a number beyond the range of doubles has no value to keep.
    double number = 0;
    if (std::from_chars(token.data(), token.data() + token.size(), number).ec ==
        std::errc::result_out_of_range)
      RaiseAt("Incorrect number format at ");
    value = Variant(number);
  }
  auto node = std::make_unique<TRLParserNode>(this, op);
  node->Value = std::move(value);
  return node;
}

std::unique_ptr<TRLParserNode> TRLExpressionParser::ParseExpression() {
  struct DepthGuard {
    int &depth;
    ~DepthGuard() { --depth; }
  } guard{++parseDepth_};
  if (parseDepth_ > MaxNesting)
    RaiseAt("Expression nested too deeply at ");

  TreeBuilder tree;
  std::string token;
  for (;;) {
    TRLParserTokenKind kind = NextToken(token);
    switch (kind) {
    case tkIdentifier:
    case tkValue:
    case tkLiteral: {
      std::unique_ptr<TRLParserNode> node = OperandNode(kind, token);
      TRLParserNode *added = node.get();
      tree.Attach(std::move(node));
      tree.Current = added;
      break;
    }
    case tkOperator: {
      const TRLParserNode *n = tree.Current;
      bool unary = (token == "!" || token == "+" || token == "-") &&
                   (!n || (!IsOperand(n->Operation) && !n->Isolated));
      TRLParserOperation op;
      if (unary)
        op = token == "!" ? opNot : token == "+" ? opPlus : opMinus;
      else
        op = BinaryOperation(token);
      auto node = std::make_unique<TRLParserNode>(this, op);
      TRLParserNode *added = node.get();
      tree.AddOperator(std::move(node), !unary && GroupsLeft(op));
      tree.Current = added;
      break;
    }
    case tkEnterBrackets: {
      bool call = tree.Current && tree.Current->Operation == opIdentifier;
      TRLParserNode *last = nullptr;
      for (;;) {
        std::unique_ptr<TRLParserNode> sub = ParseExpression();
        last = sub.get();
        if (sub)
          tree.Attach(std::move(sub));
        if (lastKind_ == tkBracketsBreak) {
          if (!call)
            RaiseAt("Parameter list not suported at ");
        } else if (lastKind_ != tkExitBrackets) {
          RaiseAt("Brackets expected at ");
        } else {
          break;
        }
      }
      if (!call)
        tree.Current = last;
      break;
    }
    case tkCodeEnter: {
      auto owned = std::make_unique<TRLParserInlineNode>(this, opInline);
      TRLParserNode *block = owned.get();
      bool call = tree.Current && tree.Current->Operation == opIdentifier;
      tree.Attach(std::move(owned));
      if (!call)
        tree.Current = block;
      for (;;) {
        if (std::unique_ptr<TRLParserNode> statement = ParseExpression()) {
          statement->ParentNode = block;
          block->Children.push_back(std::move(statement));
        }
        if (lastKind_ == tkCodeExit)
          break;
        if (lastKind_ != tkCodeBreak)
          RaiseAt("Inline expected at ");
      }
      break;
    }
    case tkUnknown: break;
    default: // tkNull, tkExitBrackets, tkBracketsBreak, tkCodeBreak, tkCodeExit
      if (tree.Root) {
        tree.Root->Priority = 255;
        tree.Root->Isolated = true;
      }
      return std::move(tree.Root);
    }
  }
}

std::unique_ptr<TRLParserNode> TRLExpressionParser::ParseText(const std::string &text) {
  StartScan(text);
  parseDepth_ = 0;
  std::unique_ptr<TRLParserNode> root = ParseExpression();
  AssignKeys(root.get());
  return root;
}

// Keys follow the node's place in the tree: the index among its siblings + 1,
// added up along the way from the root. Where two identifiers would get the
// same sum, the later one (in reading order) gets a key above every sum of the
// tree, so each call that may hold a total keeps one of its own, and the same
// text parsed again gives every node the same key.
void TRLExpressionParser::AssignKeys(TRLParserNode *root) {
  if (!root)
    return;
  std::vector<std::pair<TRLParserNode *, int64_t>> stack{{root, 0}}, identifiers;
  int64_t highest = 0;
  while (!stack.empty()) {
    auto [node, key] = stack.back();
    stack.pop_back();
    if (node->Operation == opIdentifier) {
      identifiers.emplace_back(node, key);
      highest = std::max(highest, key);
    }
    for (size_t i = node->Children.size(); i-- > 0;)
      stack.emplace_back(node->Children[i].get(), key + static_cast<int64_t>(i) + 1);
  }
  std::unordered_set<int64_t> used;
  for (auto &[node, key] : identifiers) {
    if (!used.insert(key).second)
      key = ++highest;
    node->key_ = static_cast<int>(std::min<int64_t>(key, INT32_MAX));
  }
}
