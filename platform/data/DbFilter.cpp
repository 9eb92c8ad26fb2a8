// Recursive-descent parser of dataset filters into a small tree, and its
// evaluation on one row. Depth is bounded so that no input can exhaust the stack.
#include "platform/data/DbFilter.h"

#include <cctype>
#include <charconv>

#include "platform/data/SqlParams.h"

namespace DbFilter {

// ParseComparison tests the range from Eq to IsNotNull by position, so the comparisons and null
// tests must stay together in this order.
enum class TOp { Or, And, Not, Eq, Ne, Lt, Gt, Le, Ge, IsNull, IsNotNull, Field, Literal };

// A node owns its operands. Not, IsNull and IsNotNull use A alone; Field is an index into the
// filter's list of field names and stays -1 on other nodes.
struct TNode {
  TOp Op = TOp::Literal;
  std::unique_ptr<TNode> A, B;
  int Field = -1;
  TFilterValue Value;
  // For = and <>: the side that is a quoted text ending in "*", a prefix to
  // match; decided by the text of the filter, never by a field's value.
  enum TPattern { ptNone, ptLeft, ptRight } Pattern = ptNone;
};

namespace {

// Counted in parser calls, not parentheses: each pair passes through five methods, so 39 nested
// pairs still parse and the 40th fails. Each NOT costs one level.
constexpr int MaxDepth = 200;
// Bounds what MaxDepth does not see: "a AND b AND c" is parsed by a loop at constant depth, yet it
// builds a tree that leans left, down which TEval recurses.
constexpr int MaxNodes = 2000;

struct TToken {
  enum TKind { tkEnd, tkName, tkNumber, tkText, tkOp, tkLParen, tkRParen } Kind = tkEnd;
  std::string Text;
  double Number = 0;
  size_t Pos = 0;
};

// Works with one token of lookahead in tok_. Each precedence level calls the next tighter one: OR,
// AND, NOT, comparison, operand. So "a = 1 OR b = 2 AND NOT c" becomes Or(a = 1, And(b = 2,
// Not(c))). The text is held by reference and must outlive the parser; names of fields are added
// to the caller's list as they are met.
class TParser {
public:
  TParser(const std::string &text, std::vector<std::string> &fields)
      : text_(text), fields_(fields) {
    Next();
  }

  // Anything left after a complete expression is an error, as in "a = 1 b". An empty filter fails
  // too, since ParseOperand finds no operand.
  std::unique_ptr<TNode> Parse() {
    auto node = ParseOr(0);
    if (tok_.Kind != TToken::tkEnd)
      Fail("unexpected text");
    return node;
  }

private:
  [[noreturn]] void Fail(const std::string &what) {
    throw EFilterError("Filter expression incorrectly formed: " + what + " at position " +
                       std::to_string(tok_.Pos + 1) + " of \"" + text_ + "\"");
  }

  // The word must be given in its folded form. A quoted or bracketed name never counts as a
  // keyword, so a field called Or can be written [Or].
  bool IsWord(const char *w) const {
    return tok_.Kind == TToken::tkName && !quotedName_ && SqlParams::FoldName(tok_.Text) == w;
  }

  void Next() {
    const std::string &s = text_;
    size_t &i = pos_;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
      ++i;
    // A fresh token has kind tkEnd, so returning at the end of the text is enough, however often
    // Next is called there. Pos is set before reading, so an error inside a token points at its
    // start.
    tok_ = TToken();
    tok_.Pos = i;
    quotedName_ = false;
    if (i >= s.size())
      return;
    char c = s[i];
    if (c == '(' || c == ')') {
      tok_.Kind = c == '(' ? TToken::tkLParen : TToken::tkRParen;
      ++i;
    } else if (c == '\'') {
      tok_.Kind = TToken::tkText;
      ++i;
      for (;;) {
        if (i >= s.size())
          Fail("unterminated text");
        if (s[i] == '\'') {
          // A doubled quote stands for one quote within the text: 'it''s' reads as it's.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            tok_.Text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        tok_.Text += s[i++];
      }
    } else if (c == '"' || c == '[') {
      char close = c == '"' ? '"' : ']';
      size_t end = s.find(close, i + 1);
      if (end == std::string::npos)
        Fail("unterminated field name");
      tok_.Kind = TToken::tkName;
      tok_.Text = s.substr(i + 1, end - i - 1);
      quotedName_ = true;
      i = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               ((c == '.' || c == '-') && i + 1 < s.size() &&
                (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'))) {
      // There is no arithmetic in filters, so a minus is only ever the sign of the number that
      // follows it.
      size_t start = i;
      if (c == '-')
        ++i;
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
        ++i;
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is taken only when a digit follows; otherwise the "e" is left to start the
        // next token.
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
          ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        }
      }
      tok_.Kind = TToken::tkNumber;
      // The loop above gathers digits and points freely, so "1.2.3" arrives here whole and is
      // refused because the conversion stops after "1.2".
      auto r = std::from_chars(s.data() + start, s.data() + i, tok_.Number);
      if (r.ec != std::errc() || r.ptr != s.data() + i)
        Fail("bad number");
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
               static_cast<unsigned char>(c) >= 0xC0) {
      size_t start = i;
      // A point belongs to the name, so T.Name is one field name and not two tokens.
      while (i < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$' ||
              s[i] == '.' || static_cast<unsigned char>(s[i]) >= 0xC0))
        ++i;
      tok_.Kind = TToken::tkName;
      tok_.Text = s.substr(start, i - start);
    } else {
      // The two-character operators must come first, or "<=" would be read as "<" and leave a
      // stray "=".
      static const char *ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
      for (const char *op : ops) {
        size_t len = std::char_traits<char>::length(op);
        if (s.compare(i, len, op) == 0) {
          tok_.Kind = TToken::tkOp;
          tok_.Text = op;
          i += len;
          return;
        }
      }
      Fail("unexpected character");
    }
  }

  std::unique_ptr<TNode> Binary(TOp op, std::unique_ptr<TNode> a, std::unique_ptr<TNode> b) {
    // Evaluation recurses through the tree: keep it small.
    if (++nodes_ > MaxNodes)
      Fail("expression too long");
    auto n = std::make_unique<TNode>();
    n->Op = op;
    n->A = std::move(a);
    n->B = std::move(b);
    return n;
  }

  void Enter(int depth) {
    if (depth > MaxDepth)
      Fail("expression nested too deeply");
  }

  std::unique_ptr<TNode> ParseOr(int depth) {
    Enter(depth);
    auto left = ParseAnd(depth + 1);
    while (IsWord("OR")) {
      Next();
      left = Binary(TOp::Or, std::move(left), ParseAnd(depth + 1));
    }
    return left;
  }

  std::unique_ptr<TNode> ParseAnd(int depth) {
    Enter(depth);
    auto left = ParseNot(depth + 1);
    while (IsWord("AND")) {
      Next();
      left = Binary(TOp::And, std::move(left), ParseNot(depth + 1));
    }
    return left;
  }

  std::unique_ptr<TNode> ParseNot(int depth) {
    Enter(depth);
    // NOT takes in the whole comparison after it: NOT a = 1 means NOT (a = 1).
    if (IsWord("NOT")) {
      Next();
      return Binary(TOp::Not, ParseNot(depth + 1), nullptr);
    }
    return ParseComparison(depth + 1);
  }

  std::unique_ptr<TNode> ParseComparison(int depth) {
    Enter(depth);
    auto left = ParseOperand(depth + 1);
    if (IsWord("IS")) {
      Next();
      bool negate = false;
      if (IsWord("NOT")) {
        negate = true;
        Next();
      }
      if (!IsWord("NULL"))
        Fail("NULL expected");
      Next();
      return Binary(negate ? TOp::IsNotNull : TOp::IsNull, std::move(left), nullptr);
    }
    // A condition in parentheses also arrives here as the operand, which is why the results of the
    // logical operators and comparisons pass as well as fields.
    if (tok_.Kind != TToken::tkOp) {
      // A lone operand is a condition only when it is a (Boolean) field.
      if (left->Op != TOp::Field && left->Op != TOp::Or && left->Op != TOp::And &&
          left->Op != TOp::Not && !(left->Op >= TOp::Eq && left->Op <= TOp::IsNotNull))
        Fail("comparison expected");
      return left;
    }
    // Copied because Next replaces the token.
    std::string op = tok_.Text;
    Next();
    auto right = ParseOperand(depth + 1);
    TOp code = op == "="                    ? TOp::Eq
               : (op == "<>" || op == "!=") ? TOp::Ne
               : op == "<"                  ? TOp::Lt
               : op == ">"                  ? TOp::Gt
               : op == "<="                 ? TOp::Le
                                            : TOp::Ge;
    auto pattern = [](const TNode &n) {
      return n.Op == TOp::Literal && n.Value.Kind == TFilterValue::fvText &&
             !n.Value.Text.empty() && n.Value.Text.back() == '*';
    };
    // Only = and <> know patterns; with < or > the asterisk is an ordinary character. When both
    // sides qualify, the right one is the pattern.
    TNode::TPattern side = TNode::ptNone;
    if (code == TOp::Eq || code == TOp::Ne)
      side = pattern(*right) ? TNode::ptRight : pattern(*left) ? TNode::ptLeft : TNode::ptNone;
    auto n = Binary(code, std::move(left), std::move(right));
    n->Pattern = side;
    return n;
  }

  std::unique_ptr<TNode> ParseOperand(int depth) {
    Enter(depth);
    auto n = std::make_unique<TNode>();
    switch (tok_.Kind) {
    case TToken::tkLParen: {
      Next();
      auto inner = ParseOr(depth + 1);
      if (tok_.Kind != TToken::tkRParen)
        Fail("')' expected");
      Next();
      return inner;
    }
    case TToken::tkNumber:
      n->Value.Kind = TFilterValue::fvNumber;
      n->Value.Number = tok_.Number;
      break;
    case TToken::tkText:
      n->Value.Kind = TFilterValue::fvText;
      n->Value.Text = tok_.Text;
      break;
    case TToken::tkName:
      // A comparison with the word NULL is false whatever the field holds, because Compare gives
      // up on nulls; only IS NULL finds them.
      if (!quotedName_ && (IsWord("NULL"))) {
        n->Value.Kind = TFilterValue::fvNull;
      } else if (!quotedName_ && (IsWord("TRUE") || IsWord("FALSE"))) {
        n->Value.Kind = TFilterValue::fvBoolean;
        n->Value.Number = IsWord("TRUE") ? 1 : 0;
      } else if (!quotedName_ && (IsWord("AND") || IsWord("OR") || IsWord("NOT") || IsWord("IS"))) {
        Fail("operand expected");
      } else {
        n->Op = TOp::Field;
        // A name met again, in any case, reuses its index, so the caller sees one entry per field
        // in the spelling used first.
        std::string folded = SqlParams::FoldName(tok_.Text);
        for (size_t k = 0; k < fields_.size(); ++k)
          if (SqlParams::FoldName(fields_[k]) == folded)
            n->Field = static_cast<int>(k);
        if (n->Field < 0) {
          n->Field = static_cast<int>(fields_.size());
          fields_.push_back(tok_.Text);
        }
      }
      break;
    default: Fail("operand expected");
    }
    Next();
    return n;
  }

  const std::string &text_;
  std::vector<std::string> &fields_;
  size_t pos_ = 0;
  int nodes_ = 0;
  TToken tok_;
  bool quotedName_ = false;
};

struct TEval {
  const std::function<TFilterValue(int)> &Field;
  const std::function<double(const std::string &)> &ParseDate;
  const TFilterOptions &Options;

  // A condition used as an operand counts as a Boolean, which lets (a = 1) = TRUE be evaluated.
  TFilterValue Value(const TNode &n) const {
    if (n.Op == TOp::Field)
      return Field(n.Field);
    if (n.Op == TOp::Literal)
      return n.Value;
    TFilterValue v;
    v.Kind = TFilterValue::fvBoolean;
    v.Number = Test(n) ? 1 : 0;
    return v;
  }

  static std::string Fold(const std::string &s) { return SqlParams::FoldName(s); }

  // -1, 0, 1; false when the two cannot be compared (a null among them).
  bool Compare(TFilterValue a, TFilterValue b, int &result, TNode::TPattern pattern) const {
    if (a.Kind == TFilterValue::fvNull || b.Kind == TFilterValue::fvNull)
      return false;
    // A text next to a date is a date; next to a number, a number.
    auto adapt = [&](TFilterValue &text, const TFilterValue &other) {
      if (text.Kind != TFilterValue::fvText)
        return;
      if (other.Kind == TFilterValue::fvDate) {
        text.Number = ParseDate(text.Text);
        text.Kind = TFilterValue::fvDate;
      } else if (other.Kind == TFilterValue::fvNumber || other.Kind == TFilterValue::fvBoolean) {
        double d = 0;
        std::string t = text.Text;
        // The whole text must be a number: '', ' 5' and '5x' all raise.
        auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
          throw EFilterError("'" + text.Text + "' is not a valid number");
        text.Number = d;
        text.Kind = TFilterValue::fvNumber;
      }
    };
    adapt(a, b);
    adapt(b, a);
    if (a.Kind == TFilterValue::fvText && b.Kind == TFilterValue::fvText) {
      std::string x = Options.CaseInsensitive ? Fold(a.Text) : a.Text;
      std::string y = Options.CaseInsensitive ? Fold(b.Text) : b.Text;
      // The swap brings the pattern into y, whose asterisk is then cut off: 'Ab*' leaves "Ab",
      // which equals the first two characters of "Abc". A lone '*' matches any text that is not
      // null. The result is only 0 or 1, enough because just = and <> carry a pattern.
      if (pattern != TNode::ptNone && !Options.NoPartialCompare) {
        if (pattern == TNode::ptLeft)
          std::swap(x, y);
        y.pop_back();
        result = x.compare(0, y.size(), y) == 0 ? 0 : 1;
        return true;
      }
      int c = x.compare(y);
      result = c < 0 ? -1 : c > 0 ? 1 : 0;
      return true;
    }
    if (a.Kind == TFilterValue::fvText || b.Kind == TFilterValue::fvText)
      throw EFilterError("Type mismatch in filter expression");
    result = a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
    return true;
  }

  // Logic has two values, not three. With a null, a <> 1 is false, but NOT (a = 1) is true because
  // it inverts a false comparison. OR and AND stop at the first side that decides, so a type error
  // on the other side is then not raised.
  bool Test(const TNode &n) const {
    switch (n.Op) {
    case TOp::Or: return Test(*n.A) || Test(*n.B);
    case TOp::And: return Test(*n.A) && Test(*n.B);
    case TOp::Not: return !Test(*n.A);
    case TOp::IsNull: return Value(*n.A).Kind == TFilterValue::fvNull;
    case TOp::IsNotNull: return Value(*n.A).Kind != TFilterValue::fvNull;
    case TOp::Field:
    case TOp::Literal: {
      TFilterValue v = Value(n);
      if (v.Kind == TFilterValue::fvNull)
        return false;
      if (v.Kind == TFilterValue::fvText)
        throw EFilterError("Type mismatch in filter expression");
      return v.Number != 0;
    }
    default: {
      int c = 0;
      if (!Compare(Value(*n.A), Value(*n.B), c, n.Pattern))
        return false;
      switch (n.Op) {
      case TOp::Eq: return c == 0;
      case TOp::Ne: return c != 0;
      case TOp::Lt: return c < 0;
      case TOp::Gt: return c > 0;
      case TOp::Le: return c <= 0;
      default: return c >= 0;
      }
    }
    }
  }
};

} // namespace

// The nodes keep copies of their texts, so the filter does not depend on the string passed in. A
// malformed filter raises from here.
TFilter::TFilter(const std::string &text) {
  TParser parser(text, fields_);
  root_ = parser.Parse();
}

TFilter::~TFilter() {
  // Tear down iteratively: a long chain of AND would otherwise recurse deeply.
  std::vector<std::unique_ptr<TNode>> stack;
  if (root_)
    stack.push_back(std::move(root_));
  while (!stack.empty()) {
    // The children move to the stack before the node is destroyed at the end of the pass, so no
    // deletion reaches further than one node.
    auto n = std::move(stack.back());
    stack.pop_back();
    if (n->A)
      stack.push_back(std::move(n->A));
    if (n->B)
      stack.push_back(std::move(n->B));
  }
}

// The field callback receives an index into the filter's own list of names, not a dataset column
// number. Errors of type and number surface here, row by row, since the parser does not know the
// kinds of the fields.
bool TFilter::Matches(const std::function<TFilterValue(int)> &field,
                      const std::function<double(const std::string &)> &parseDate,
                      const TFilterOptions &options) const {
  TEval eval{field, parseDate, options};
  return eval.Test(*root_);
}

} // namespace DbFilter
