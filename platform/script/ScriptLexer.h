// The script language's tokens: identifiers and keywords (case ignored),
// numbers, texts in code page 1252 with '' and #n, symbols; comments {..},
// (*..*) and // are skipped. Each token keeps its line and column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ScriptEngine {

enum TTokenKind {
  tkEnd,
  tkIdent,
  tkInteger,
  tkReal,
  tkText,
  // symbols
  tkPlus,
  tkMinus,
  tkStar,
  tkSlash,
  tkEqual,
  tkNotEqual,
  tkLess,
  tkLessEqual,
  tkGreater,
  tkGreaterEqual,
  tkAssign,
  tkColon,
  tkSemicolon,
  tkComma,
  tkDot,
  tkDotDot,
  tkLParen,
  tkRParen,
  tkLBracket,
  tkRBracket,
  // keywords
  kwAnd,
  kwBegin,
  kwCase,
  kwConst,
  kwDiv,
  kwDo,
  kwDownto,
  kwElse,
  kwEnd,
  kwExcept,
  kwFinally,
  kwFor,
  kwFunction,
  kwIf,
  kwIn,
  kwMod,
  kwNil,
  kwNot,
  kwOf,
  kwOn,
  kwOr,
  kwProcedure,
  kwRaise,
  kwRepeat,
  kwThen,
  kwTo,
  kwTry,
  kwUntil,
  kwUses,
  kwVar,
  kwWhile,
  kwWith,
};

struct TToken {
  TTokenKind Kind = tkEnd;
  std::string Text; // identifiers as written, texts decoded
  int64_t Int = 0;
  double Real = 0;
  int Line = 1;
  int Column = 1;
};

// A fault in the text: where, and what.
struct TLexError {
  int Line;
  int Column;
  std::string Text;
};

// Splits source into tokens ending with tkEnd; raises TLexError. Text after a
// "." that follows "end" at the outermost level is not read.
std::vector<TToken> Tokenize(const std::string &source);

const char *TokenName(TTokenKind kind);

} // namespace ScriptEngine
