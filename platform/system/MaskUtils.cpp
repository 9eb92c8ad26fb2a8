// Formatting a value with an edit mask.
#include "platform/system/MaskUtils.h"

#include <vector>

namespace {

enum TMaskCharType {
  mcNone,
  mcLiteral,
  mcIntlLiteral,
  mcDirective,
  mcMask,
  mcMaskOpt,
  mcFieldSeparator,
  mcField
};

// Type of the mask character at index i, by the class library's rules: the
// separator ";" and the fields after it count only in the last four characters.
TMaskCharType CharType(std::string_view m, size_t i) {
  if (i >= m.size())
    return mcNone;
  char c = m[i];
  if (i >= 1 && m[i - 1] == '\\' && !(i >= 2 && m[i - 2] == '\\'))
    return mcLiteral;
  bool inTail = m.size() >= 4 && i + 4 >= m.size();
  if (c == ';' && inTail)
    return mcFieldSeparator;
  if (inTail && i >= 1 && m[i - 1] == ';' && !(i >= 2 && m[i - 2] == '\\'))
    return mcField;
  switch (c) {
  case ':':
  case '/': return mcIntlLiteral;
  case '!':
  case '>':
  case '<':
  case '\\': return mcDirective;
  case 'l':
  case 'a':
  case 'c':
  case '#':
  case '9': return mcMaskOpt;
  case 'L':
  case 'A':
  case 'C':
  case '0': return mcMask;
  default: return mcLiteral;
  }
}

bool IsLiteral(TMaskCharType t) { return t == mcLiteral || t == mcIntlLiteral; }
bool IsPlace(TMaskCharType t) { return t == mcMask || t == mcMaskOpt; }

char LiteralChar(char c, const TFormatSettings &fs) {
  if (c == ':')
    return fs.TimeSeparator;
  if (c == '/')
    return fs.DateSeparator;
  return c;
}

// Whether the literals are part of the value: the field after the last
// separators, "0" meaning they are not.
bool SavesLiterals(std::string_view m) {
  if (m.size() < 4)
    return true;
  std::vector<size_t> separators;
  for (size_t i = m.size(); i-- > 0 && i + 5 > m.size();)
    if (CharType(m, i) == mcFieldSeparator)
      separators.push_back(i);
  if (separators.empty())
    return true;
  size_t sep = separators.size() >= 2 ? separators[1] : separators[0];
  return !(sep + 1 < m.size() && m[sep + 1] == '0');
}

bool Reversed(std::string_view m) {
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] == '!' && CharType(m, i) == mcDirective)
      return true;
  return false;
}

// The value holds only the characters: literals go in between.
std::string InsertLiterals(std::string_view m, std::string_view value, const TFormatSettings &fs) {
  std::string out(value);
  if (!Reversed(m)) {
    size_t at = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      TMaskCharType t = CharType(m, i);
      if (IsLiteral(t)) {
        out.insert(out.begin() + std::min(at, out.size()), LiteralChar(m[i], fs));
        ++at;
      } else if (IsPlace(t)) {
        if (at >= out.size())
          out += ' ';
        ++at;
      }
    }
    return out;
  }
  // From the right: the value's last characters take the last places, and
  // places left over at the start get blanks.
  size_t left = out.size(); // characters of the value not yet placed
  for (size_t i = m.size(); i-- > 0;) {
    TMaskCharType t = CharType(m, i);
    if (IsLiteral(t)) {
      out.insert(out.begin() + left, LiteralChar(m[i], fs));
    } else if (IsPlace(t)) {
      if (left == 0)
        out.insert(out.begin(), ' ');
      else
        --left;
    }
  }
  return out;
}

// The value holds the literals: each stretch between them is padded to the
// number of places the mask gives it.
std::string PadStretches(std::string_view m, std::string_view value, const TFormatSettings &fs) {
  bool reversed = Reversed(m);
  std::string out;
  size_t start = 0; // where the current stretch of the value begins
  size_t places = 0;
  auto stretch = [&](size_t end) {
    std::string piece(value.substr(std::min(start, value.size()), end > start ? end - start : 0));
    if (piece.size() < places)
      piece.insert(reversed ? 0 : piece.size(), places - piece.size(), ' ');
    out += piece;
    places = 0;
  };
  for (size_t i = 0; i < m.size(); ++i) {
    TMaskCharType t = CharType(m, i);
    if (IsPlace(t)) {
      ++places;
    } else if (IsLiteral(t)) {
      char literal = LiteralChar(m[i], fs);
      size_t found = start <= value.size() ? value.find(literal, start) : std::string_view::npos;
      size_t end = found == std::string_view::npos ? value.size() : found;
      stretch(end);
      out += literal;
      start = found == std::string_view::npos ? value.size() : found + 1;
    }
  }
  stretch(value.size());
  return out;
}

} // namespace

std::string FormatMaskText(std::string_view editMask, std::string_view value,
                           const TFormatSettings &fs) {
  return SavesLiterals(editMask) ? PadStretches(editMask, value, fs)
                                 : InsertLiterals(editMask, value, fs);
}
