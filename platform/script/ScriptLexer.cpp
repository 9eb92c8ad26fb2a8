// The script language's tokenizer over code page 1252 text.
#include "platform/script/ScriptLexer.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/TypInfo.h"

namespace ScriptEngine {

namespace {

// Turns script text into a flat list of tokens in one forward pass. Tokenize builds a Lexer, whose
// Run alternates SkipBlank, which drops white space and comments, with Next, which reads one token
// and hands numbers and quoted text to Number and Text. They share the cursor pos_ and the line
// start from which columns are computed. A fault throws TLexError, so the caller gets a complete
// list or none. The keyword table serves both ways: spelling to kind while reading, kind to
// spelling in TokenName.
struct Keyword {
  const char *Name;
  TTokenKind Kind;
};

// A keyword added to TTokenKind needs a row here too: without one the word is read as an
// identifier and TokenName answers "?".
const Keyword kKeywords[] = {
    {"and", kwAnd},
    {"begin", kwBegin},
    {"case", kwCase},
    {"const", kwConst},
    {"div", kwDiv},
    {"do", kwDo},
    {"downto", kwDownto},
    {"else", kwElse},
    {"end", kwEnd},
    {"except", kwExcept},
    {"finally", kwFinally},
    {"for", kwFor},
    {"function", kwFunction},
    {"if", kwIf},
    {"in", kwIn},
    {"mod", kwMod},
    {"nil", kwNil},
    {"not", kwNot},
    {"of", kwOf},
    {"on", kwOn},
    {"or", kwOr},
    {"procedure", kwProcedure},
    {"raise", kwRaise},
    {"repeat", kwRepeat},
    {"then", kwThen},
    {"to", kwTo},
    {"try", kwTry},
    {"until", kwUntil},
    {"uses", kwUses},
    {"var", kwVar},
    {"while", kwWhile},
    {"with", kwWith},
};

// ASCII only: an accented letter of the code page is accepted inside texts and comments, but
// anywhere else it reaches Next's default case as an illegal character.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Lexer {
public:
  explicit Lexer(const std::string &s) : s_(s) {}

  std::vector<TToken> Run() {
    std::vector<TToken> out;
    int depth = 0; // begin/try/case ... end nesting, to find the final "end."
    for (;;) {
      SkipBlank();
      TToken t;
      // The position is taken after the blanks and before Next moves the cursor, so tokens and
      // their errors point at the first character.
      t.Line = line_;
      t.Column = Column();
      if (pos_ >= s_.size()) {
        t.Kind = tkEnd;
        out.push_back(std::move(t));
        return out;
      }
      Next(t);
      if (t.Kind == kwBegin || t.Kind == kwTry || t.Kind == kwCase)
        ++depth;
      else if (t.Kind == kwEnd && depth > 0)
        --depth;
      // Tested before the push, while out.back() is still the token ahead of the dot. In "begin
      // end. rest" the depth goes 1, 0, so the dot is final and "rest" is never read.
      bool finalDot = t.Kind == tkDot && depth == 0 && !out.empty() && out.back().Kind == kwEnd;
      out.push_back(std::move(t));
      if (finalDot) {
        TToken end;
        end.Line = line_;
        end.Column = Column();
        out.push_back(std::move(end));
        return out;
      }
    }
  }

private:
  [[noreturn]] void Fail(int line, int column, std::string text) {
    throw TLexError{line, column, std::move(text)};
  }
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }
  char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  // Call it only once pos_ has passed the line feed, since lineStart_ must be the new line's first
  // character for Column to give 1 there.
  void NewLine() {
    ++line_;
    lineStart_ = pos_;
  }

  void SkipBlank() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++pos_;
        NewLine();
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
        ++pos_;
      } else if (c == '/' && At(pos_ + 1) == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n')
          ++pos_;
      } else if (c == '{') {
        SkipUntil("}", 1);
      } else if (c == '(' && At(pos_ + 1) == '*') {
        SkipUntil("*)", 2);
      } else {
        return;
      }
    }
  }
  // Comments do not nest: the first closing mark ends them. The opening mark is skipped whole
  // first, so the star in "(*)" cannot also serve as the close. An unterminated comment is
  // reported where it opened, hence the saved position.
  void SkipUntil(const char *close, size_t openLength) {
    int line = line_, column = Column();
    pos_ += openLength;
    size_t n = std::char_traits<char>::length(close);
    while (pos_ < s_.size() && s_.compare(pos_, n, close) != 0) {
      if (s_[pos_] == '\n') {
        ++pos_;
        NewLine();
      } else {
        ++pos_;
      }
    }
    if (pos_ >= s_.size())
      Fail(line, column, "Unterminated comment");
    pos_ += n;
  }

  void Next(TToken &t) {
    char c = s_[pos_];
    if (IsLetter(c)) {
      size_t start = pos_;
      while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_])))
        ++pos_;
      t.Text = s_.substr(start, pos_ - start);
      t.Kind = tkIdent;
      for (const Keyword &k : kKeywords)
        if (SameName(k.Name, t.Text)) {
          t.Kind = k.Kind;
          break;
        }
      return;
    }
    if (IsDigit(c))
      return Number(t);
    if (c == '$') {
      size_t start = ++pos_;
      uint64_t v = 0;
      while (pos_ < s_.size() && IsHex(s_[pos_])) {
        // The top four bits must be free before another digit shifts in. Sixteen digits therefore
        // fit, and $FFFFFFFFFFFFFFFF becomes -1 in the cast below; a seventeenth significant digit
        // fails.
        if (v >> 60)
          Fail(t.Line, t.Column, "Integer constant too large");
        char h = s_[pos_++];
        v = v * 16 + (IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
      }
      if (pos_ == start)
        Fail(t.Line, t.Column, "Hexadecimal digits expected");
      t.Kind = tkInteger;
      t.Int = static_cast<int64_t>(v);
      return;
    }
    if (c == '\'' || c == '#')
      return Text(t);
    ++pos_;
    char d = At(pos_);
    switch (c) {
    case '+': t.Kind = tkPlus; return;
    case '-': t.Kind = tkMinus; return;
    case '*': t.Kind = tkStar; return;
    case '/': t.Kind = tkSlash; return;
    case '=': t.Kind = tkEqual; return;
    case ',': t.Kind = tkComma; return;
    case ';': t.Kind = tkSemicolon; return;
    case '(': t.Kind = tkLParen; return;
    case ')': t.Kind = tkRParen; return;
    case '[': t.Kind = tkLBracket; return;
    case ']': t.Kind = tkRBracket; return;
    case '<':
      if (d == '>') {
        ++pos_;
        t.Kind = tkNotEqual;
      } else if (d == '=') {
        ++pos_;
        t.Kind = tkLessEqual;
      } else {
        t.Kind = tkLess;
      }
      return;
    case '>': t.Kind = d == '=' ? (++pos_, tkGreaterEqual) : tkGreater; return;
    case ':': t.Kind = d == '=' ? (++pos_, tkAssign) : tkColon; return;
    case '.': t.Kind = d == '.' ? (++pos_, tkDotDot) : tkDot; return;
    default: Fail(t.Line, t.Column, "Illegal character");
    }
  }

  void Number(TToken &t) {
    size_t start = pos_;
    while (pos_ < s_.size() && IsDigit(s_[pos_]))
      ++pos_;
    bool real = false;
    // The dot belongs to the number only when a digit follows, so "1..5" gives 1, '..' and 5.
    if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) {
      real = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_]))
        ++pos_;
    }
    // Without a digit after the "e" or its sign, the letter is left for the next token: "2e" is
    // the integer 2 and the identifier e. The step of two passes the "e" and the sign or first
    // digit.
    if ((At(pos_) == 'e' || At(pos_) == 'E') &&
        (IsDigit(At(pos_ + 1)) ||
         ((At(pos_ + 1) == '+' || At(pos_ + 1) == '-') && IsDigit(At(pos_ + 2))))) {
      real = true;
      pos_ += 2;
      while (pos_ < s_.size() && IsDigit(s_[pos_]))
        ++pos_;
    }
    std::string text = s_.substr(start, pos_ - start);
    if (real) {
      t.Kind = tkReal;
      t.Real = std::strtod(text.c_str(), nullptr);
      if (!std::isfinite(t.Real))
        Fail(t.Line, t.Column, "Real constant out of range");
      return;
    }
    uint64_t v = 0;
    for (char ch : text) {
      // Keeps the multiplication from wrapping. A value equal to the bound may still take one
      // digit too many, as in 9223372036854775808, which the check after the loop refuses.
      if (v > (UINT64_MAX >> 1) / 10)
        Fail(t.Line, t.Column, "Integer constant too large");
      v = v * 10 + (ch - '0');
    }
    if (v > static_cast<uint64_t>(INT64_MAX))
      Fail(t.Line, t.Column, "Integer constant too large");
    t.Kind = tkInteger;
    t.Int = static_cast<int64_t>(v);
  }

  // Joins adjacent quoted parts and character codes into one token: 'it''s'#33 yields it's! as a
  // single text. A blank between parts ends the token.
  void Text(TToken &t) {
    t.Kind = tkText;
    for (;;) {
      char c = At(pos_);
      if (c == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r')
            Fail(t.Line, t.Column, "Unterminated string");
          if (s_[pos_] == '\'') {
            if (At(pos_ + 1) == '\'') {
              t.Text += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          t.Text += s_[pos_++];
        }
      } else if (c == '#') {
        ++pos_;
        int code = 0;
        size_t start = pos_;
        if (At(pos_) == '$') {
          ++pos_;
          // Stopping at 256 keeps code small however many digits follow; #300 stops at 300 and is
          // refused below.
          while (IsHex(At(pos_)) && code < 256) {
            char h = s_[pos_++];
            code = code * 16 + (IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
          }
        } else {
          while (IsDigit(At(pos_)) && code < 256)
            code = code * 10 + (s_[pos_++] - '0');
        }
        if (pos_ == start || code > 255)
          Fail(t.Line, t.Column, "Invalid character code");
        t.Text += static_cast<char>(code);
      } else {
        return;
      }
    }
  }

  // Only a reference, so the source must outlive the Lexer.
  const std::string &s_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
};

} // namespace

std::vector<TToken> Tokenize(const std::string &source) { return Lexer(source).Run(); }

const char *TokenName(TTokenKind kind) {
  switch (kind) {
  case tkEnd: return "end of text";
  case tkIdent: return "identifier";
  case tkInteger: return "integer";
  case tkReal: return "real";
  case tkText: return "text";
  case tkPlus: return "'+'";
  case tkMinus: return "'-'";
  case tkStar: return "'*'";
  case tkSlash: return "'/'";
  case tkEqual: return "'='";
  case tkNotEqual: return "'<>'";
  case tkLess: return "'<'";
  case tkLessEqual: return "'<='";
  case tkGreater: return "'>'";
  case tkGreaterEqual: return "'>='";
  case tkAssign: return "':='";
  case tkColon: return "':'";
  case tkSemicolon: return "';'";
  case tkComma: return "','";
  case tkDot: return "'.'";
  case tkDotDot: return "'..'";
  case tkLParen: return "'('";
  case tkRParen: return "')'";
  case tkLBracket: return "'['";
  case tkRBracket: return "']'";
  default: break;
  }
  for (const Keyword &k : kKeywords)
    if (k.Kind == kind)
      return k.Name;
  return "?";
}

} // namespace ScriptEngine
