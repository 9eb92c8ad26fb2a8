// Parser and printer of the text form of component streams.
#include "platform/streaming/FormText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/core/TypInfo.h"
#include "platform/core/VariantText.h"
#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

namespace {

// Turns the text form of a component tree into objects and back. Parsing is recursive descent over
// one cursor and line count that all the parsing methods share: the whole text is checked as UTF-8
// first, then objects read properties and child objects until "end", and the first character of a
// value chooses how it is read. An error throws at once with the current line, so no partial tree
// is returned. Printing walks the tree the other way, appending to one string with the indent
// level passed down. Strings pass through code points in both directions, which lets characters
// outside printable ASCII travel as number codes.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using Strings::HexDigitValue;

// The value of code points: code page 1252 text when every character fits,
// else a wide string.
TFormValue TextValue(const std::u32string &chars) {
  std::string bytes;
  bytes.reserve(chars.size());
  bool fits = true;
  for (char32_t c : chars) {
    // Surrogates can arrive here through number codes such as #55357. They are no characters of
    // the code page, so they force the wide form.
    int b = (c >= 0xD800 && c <= 0xDFFF) ? -1 : Text1252::FromUnicode(c);
    if (b < 0) {
      fits = false;
      break;
    }
    bytes += static_cast<char>(b);
  }
  // Empty text also ends here and gives an empty vaString.
  if (fits)
    return TFormValue::String(std::move(bytes));
  std::u16string wide;
  for (char32_t c : chars) {
    if (c >= 0x10000) {
      c -= 0x10000;
      // Characters above FFFF become a surrogate pair: 1F600 less 10000 is F600, whose upper bits
      // 3D give D83D and whose lower ten bits 200 give DE00.
      wide += static_cast<char16_t>(0xD800 + (c >> 10));
      wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      // A surrogate given by number is kept as a single unit, so #55357#56832 yields the same two
      // units as the character 1F600.
      wide += static_cast<char16_t>(c);
    }
  }
  return TFormValue::WideString(std::move(wide));
}

// A parser reads one text once: the cursor and line are not reset. It holds a view, so the text
// must outlive it.
class Parser {
public:
  explicit Parser(std::string_view text) : s_(text) {}

  TFormObject ParseRoot() {
    // This must come first: the string parser decodes characters without testing for bad bytes.
    CheckUtf8();
    SkipBlanks();
    TFormObject root = ParseObject(0);
    SkipBlanks();
    if (p_ < s_.size())
      Error("Text after the end of the object");
    return root;
  }

private:
  [[noreturn]] void Error(const std::string &message) const {
    throw EParserError(message + " on line " + std::to_string(line_));
  }

  void CheckUtf8() {
    int line = 1;
    for (size_t i = 0; i < s_.size();) {
      if (s_[i] == '\n')
        ++line;
      size_t start = i;
      char32_t c = Text1252::DecodeUtf8(s_, i);
      // The decoder answers FFFD for malformed bytes, but the text may also contain that character
      // properly encoded. Comparing the three source bytes tells the two apart.
      if (c == 0xFFFD && s_.substr(start, 3) != "\xEF\xBF\xBD") {
        // The member line is set only on failure; otherwise it must stay at 1 for the parse that
        // follows.
        line_ = line;
        Error("Invalid UTF-8 text");
      }
    }
  }

  void SkipBlanks() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      // Line breaks are consumed only here, so every method that moves over blanks must come
      // through this one to keep error lines right. A carriage return is a plain blank, so a CR LF
      // pair counts once.
      if (c == '\n')
        ++line_;
      else if (c != ' ' && c != '\t' && c != '\r')
        break;
      ++p_;
    }
  }

  bool Peek(char c) {
    // Blanks are consumed even when the answer is no, so a caller that cares about adjacency has
    // to save the position first.
    SkipBlanks();
    return p_ < s_.size() && s_[p_] == c;
  }

  void Expect(char c) {
    if (!Peek(c))
      Error(std::string("\"") + c + "\" expected");
    ++p_;
  }

  bool PeekIdent() {
    SkipBlanks();
    return p_ < s_.size() && IsIdentStart(s_[p_]);
  }

  // An identifier, possibly dotted ("Font.Name", "FormDados.VConnection").
  std::string ReadIdent() {
    if (!PeekIdent())
      Error("Identifier expected");
    size_t start = p_;
    for (;;) {
      while (p_ < s_.size() && IsIdentChar(s_[p_]))
        ++p_;
      // A dot belongs to the name only when an identifier can start after it: "Font.Name" is one
      // name, while "Font.1" stops after "Font".
      if (p_ + 1 < s_.size() && s_[p_] == '.' && IsIdentStart(s_[p_ + 1]))
        ++p_;
      else
        break;
    }
    return std::string(s_.substr(start, p_ - start));
  }

  // The identifier ahead, without consuming it.
  std::string PeekWord() {
    // Position and line are saved and restored together; otherwise the line breaks skipped here
    // would be counted again on the real read.
    size_t savedP = p_;
    int savedLine = line_;
    std::string word = PeekIdent() ? ReadIdent() : std::string();
    p_ = savedP;
    line_ = savedLine;
    return word;
  }

  void CheckDepth(int depth) const {
    // The limit is the one the binary reader uses, and it also bounds the recursion of this
    // parser.
    if (depth > FormData::MaxDepth)
      Error("Nesting too deep");
  }

  static bool IsObjectWord(const std::string &w) {
    return SameName(w, "object") || SameName(w, "inherited") || SameName(w, "inline");
  }

  TFormObject ParseObject(int depth) {
    CheckDepth(depth);
    TFormObject o;
    std::string keyword = ReadIdent();
    if (SameName(keyword, "inherited"))
      o.Flags |= ffInherited;
    else if (SameName(keyword, "inline"))
      o.Flags |= ffInline;
    else if (!SameName(keyword, "object"))
      Error("\"object\" expected");
    std::string first = ReadIdent();
    // Only the colon shows what the first word was: "Box1: TBox" gives a name and a class, while
    // "TBox" alone is the class and the name stays empty.
    if (Peek(':')) {
      ++p_;
      o.Name = first;
      o.ClassName = ReadIdent();
    } else {
      o.ClassName = first;
    }
    // Names are stored with a one-byte length, so longer ones are refused here, with a line
    // number, and not later when the stream is written.
    if (o.Name.size() > 255 || o.ClassName.size() > 255)
      Error("Name too long");
    if (Peek('[')) {
      ++p_;
      o.Position = ParseInteger32();
      // The flag is added to the one from the keyword, so an inherited or inline object can carry
      // a position too.
      o.Flags |= ffChildPos;
      Expect(']');
    }
    for (;;) {
      // The word is only looked at, because ParseObject and ParseProperty each read it again
      // themselves. As the keywords are tested first, a property cannot bear one of their names.
      std::string word = PeekWord();
      if (word.empty())
        Error("\"end\" expected");
      if (SameName(word, "end")) {
        ReadIdent();
        break;
      }
      if (IsObjectWord(word)) {
        // Children and properties may alternate in the text, but they go to separate lists; order
        // is kept within each list and not between them.
        o.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      o.Properties.push_back(ParseProperty(depth));
    }
    return o;
  }

  TFormProperty ParseProperty(int depth) {
    TFormProperty prop;
    prop.Name = ReadIdent();
    if (prop.Name.size() > 255)
      Error("Name too long");
    Expect('=');
    prop.Value = ParseValue(depth);
    return prop;
  }

  TFormValue ParseInteger32() {
    SkipBlanks();
    TFormValue v = ParseNumber();
    // Integer picks the smallest kind, so this range leaves vaInt8, vaInt16 or vaInt32, the kinds
    // the binary reader accepts for a position or an item order. Texts such as 1.5 or 3s fail too.
    if (!v.IsInteger() || v.Int < INT32_MIN || v.Int > INT32_MAX)
      Error("Integer expected");
    return v;
  }

  TFormValue ParseValue(int depth) {
    CheckDepth(depth);
    SkipBlanks();
    if (p_ >= s_.size())
      Error("Value expected");
    char c = s_[p_];
    if (c == '\'' || c == '#')
      return ParseString();
    // A number begins with a digit or a minus, so "+5" and ".5" are not values.
    if (c == '-' || IsDigit(c))
      return ParseNumber();
    if (c == '[')
      return ParseSet();
    if (c == '(') {
      ++p_;
      TFormValue list = TFormValue::Of(vaList);
      // Items are separated by blanks alone; a comma would be taken as the start of a value and
      // refused.
      while (!Peek(')')) {
        list.List.push_back(ParseValue(depth + 1));
        // Its kind is the byte that ends a list in the stream.
        if (list.List.back().Kind == vaNull)
          Error("Null cannot stand in a list");
      }
      ++p_;
      return list;
    }
    if (c == '{')
      return ParseBinary();
    if (c == '<')
      return ParseCollection(depth);
    if (IsIdentStart(c)) {
      std::string word = ReadIdent();
      if (SameName(word, "True"))
        return TFormValue::Of(vaTrue);
      if (SameName(word, "False"))
        return TFormValue::Of(vaFalse);
      if (SameName(word, "nil"))
        return TFormValue::Of(vaNil);
      if (SameName(word, "Null"))
        return TFormValue::Of(vaNull);
      if (word.size() > 255)
        Error("Name too long");
      return TFormValue::Ident(std::move(word));
    }
    Error(std::string("Unexpected character \"") + c + "\"");
  }

  TFormValue ParseString() {
    std::u32string chars;
    // Each round takes one part, a quoted run or a number code, and adds it to the same
    // characters, so 'a'#10'b' is one string of three characters.
    for (;;) {
      if (p_ < s_.size() && s_[p_] == '\'') {
        ++p_;
        for (;;) {
          if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r')
            Error("Unterminated string");
          if (s_[p_] == '\'') {
            // Two quotes in a row stand for one, so 'It''s' gives It's; a single quote ends the
            // run.
            if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
              chars += U'\'';
              p_ += 2;
              continue;
            }
            ++p_;
            break;
          }
          chars += Text1252::DecodeUtf8(s_, p_);
        }
      } else if (p_ < s_.size() && s_[p_] == '#') {
        ++p_;
        uint32_t code = 0;
        size_t start = p_;
        bool hex = p_ < s_.size() && s_[p_] == '$';
        // The start moves past the "$", so "#$" without digits is caught by the empty check below.
        // #$41 and #65 are the same character.
        if (hex)
          ++start, ++p_;
        while (p_ < s_.size() && (hex ? HexDigitValue(s_[p_]) >= 0 : IsDigit(s_[p_]))) {
          code = code * (hex ? 16 : 10) +
                 static_cast<uint32_t>(hex ? HexDigitValue(s_[p_]) : s_[p_] - '0');
          // Testing after each digit keeps code small enough that the next multiplication by 16
          // cannot overflow 32 bits, however many digits follow.
          if (code > 0x10FFFF)
            Error("Character code out of range");
          ++p_;
        }
        if (p_ == start)
          Error("Character code expected");
        chars += static_cast<char32_t>(code);
      } else {
        break;
      }
      // A "+" joins the next part, also across lines.
      size_t savedP = p_;
      int savedLine = line_;
      if (Peek('+')) {
        ++p_;
        SkipBlanks();
        if (p_ < s_.size() && (s_[p_] == '\'' || s_[p_] == '#'))
          continue;
        Error("String expected");
      }
      // No "+" followed, so the skipped blanks are given back. Only a part that touches the
      // previous one continues the string: in a list, 'a' 'b' are two items.
      p_ = savedP;
      line_ = savedLine;
      if (p_ < s_.size() && (s_[p_] == '\'' || s_[p_] == '#'))
        continue;
      break;
    }
    TFormValue v = TextValue(chars);
    // vaLString stores its length in four bytes.
    if (v.Kind == vaLString && v.Bytes.size() > UINT32_MAX)
      Error("String too long");
    return v;
  }

  TFormValue ParseNumber() {
    size_t start = p_;
    if (p_ < s_.size() && s_[p_] == '-')
      ++p_;
    size_t digits = p_;
    while (p_ < s_.size() && IsDigit(s_[p_]))
      ++p_;
    if (p_ == digits)
      Error("Number expected");
    bool isFloat = false;
    if (p_ < s_.size() && s_[p_] == '.') {
      ++p_;
      size_t frac = p_;
      while (p_ < s_.size() && IsDigit(s_[p_]))
        ++p_;
      if (p_ == frac)
        Error("Digits expected after the decimal point");
      isFloat = true;
    }
    bool exponent = false;
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      // An "e" without digits after it is handed back: "12e" reads as the integer 12 and leaves
      // the "e" as the next word.
      size_t save = p_++;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-'))
        ++p_;
      size_t expDigits = p_;
      while (p_ < s_.size() && IsDigit(s_[p_]))
        ++p_;
      if (p_ == expDigits)
        p_ = save; // not an exponent after all
      else
        isFloat = exponent = true;
    }
    std::string_view number = s_.substr(start, p_ - start);
    char suffix = 0;
    // The letter counts as a suffix only when no identifier character follows: "5s" is a single,
    // while "5sec" is the integer 5 followed by a word.
    if (p_ < s_.size() &&
        (s_[p_] == 's' || s_[p_] == 'c' || s_[p_] == 'd' || s_[p_] == 'S' || s_[p_] == 'C' ||
         s_[p_] == 'D') &&
        !(p_ + 1 < s_.size() && IsIdentChar(s_[p_ + 1]))) {
      suffix = static_cast<char>(s_[p_] | 0x20);
      ++p_;
    }
    const char *first = number.data(), *last = number.data() + number.size();
    if (suffix == 'c') {
      if (exponent)
        Error("Currency takes no exponent");
      // Currency is computed from the digits themselves, so no binary rounding can touch the
      // decimals.
      return TFormValue::Currency(ParseCurrency(number));
    }
    if (suffix == 's') {
      float f;
      // from_chars ignores the locale and reports values beyond the type's range, so 1e39s fails
      // as it exceeds the largest float.
      auto r = std::from_chars(first, last, f);
      if (r.ec != std::errc() || r.ptr != last || !std::isfinite(f))
        Error("Number out of range");
      return TFormValue::Single(f);
    }
    if (suffix == 'd') {
      double d;
      auto r = std::from_chars(first, last, d);
      if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d))
        Error("Number out of range");
      return TFormValue::Date(d);
    }
    if (isFloat) {
      // A number with a point or an exponent and no suffix keeps the full extended precision and
      // does not pass through a double.
      std::array<uint8_t, 10> extended;
      if (!FormData::DecimalToExtended(number, extended))
        Error("Number out of range");
      return TFormValue::ExtendedFloat(extended);
    }
    int64_t i;
    // The minus is part of the text parsed, so the lowest 64-bit integer is accepted, while
    // 9223372036854775808 is out of range.
    auto r = std::from_chars(first, last, i);
    if (r.ec != std::errc() || r.ptr != last)
      Error("Number out of range");
    return TFormValue::Integer(i);
  }

  int64_t ParseCurrency(std::string_view number) {
    bool negative = !number.empty() && number[0] == '-';
    if (negative)
      number.remove_prefix(1);
    size_t point = number.find('.');
    std::string_view whole = number.substr(0, point);
    std::string_view frac = point == std::string_view::npos ? "" : number.substr(point + 1);
    if (frac.size() > 4)
      Error("Currency has at most four decimals");
    // 128 bits leave room for the scaling: the whole part is held to 2^63, and four more digits
    // multiply it by 10,000. Checking inside the loop keeps a long run of digits from overflowing.
    __int128 v = 0;
    for (char c : whole) {
      v = v * 10 + (c - '0');
      if (v > (__int128(1) << 63))
        Error("Number out of range");
    }
    // Missing decimals count as zeros, so the result is always in ten-thousandths: "-12.5" goes
    // from 12 through 125 to 125000, then becomes -125000.
    for (size_t i = 0; i < 4; ++i)
      v = v * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    if (negative)
      v = -v;
    // The range is tested after the sign is applied, since the negative side reaches one step
    // further.
    if (v > INT64_MAX || v < INT64_MIN)
      Error("Number out of range");
    return static_cast<int64_t>(v);
  }

  TFormValue ParseSet() {
    ++p_; // [
    TFormValue v = TFormValue::Of(vaSet);
    // The empty set is settled before the loop, which requires a name after "[" and after each
    // comma; "[a,]" is therefore an error.
    if (Peek(']')) {
      ++p_;
      return v;
    }
    for (;;) {
      std::string name = ReadIdent();
      if (name.size() > 255)
        Error("Name too long");
      v.Names.push_back(std::move(name));
      if (Peek(']')) {
        ++p_;
        return v;
      }
      Expect(',');
    }
  }

  TFormValue ParseBinary() {
    ++p_; // {
    std::string bytes;
    // Holds the first digit of a pair until the second arrives, -1 when none is waiting. Blanks
    // may stand even inside a pair: "4 1" gives the byte 41.
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (p_ >= s_.size())
        Error("\"}\" expected");
      char c = s_[p_++];
      if (c == '}')
        break;
      int h = HexDigitValue(c);
      if (h < 0)
        Error("Hexadecimal digit expected");
      if (high < 0) {
        high = h;
      } else {
        bytes += static_cast<char>(high * 16 + h);
        high = -1;
      }
    }
    if (high >= 0)
      Error("Odd number of hexadecimal digits");
    return TFormValue::Binary(std::move(bytes));
  }

  TFormValue ParseCollection(int depth) {
    ++p_; // <
    TFormValue v = TFormValue::Of(vaCollection);
    for (;;) {
      if (Peek('>')) {
        ++p_;
        return v;
      }
      std::string word = ReadIdent();
      if (!SameName(word, "item"))
        Error("\"item\" expected");
      TFormItem item;
      if (Peek('[')) {
        ++p_;
        item.HasOrder = true;
        item.Order = ParseInteger32();
        Expect(']');
      }
      for (;;) {
        std::string next = PeekWord();
        if (next.empty())
          Error("\"end\" expected");
        if (SameName(next, "end")) {
          ReadIdent();
          break;
        }
        // The depth grows by one for an item's values, as in the binary reader, so nested
        // collections reach the limit.
        item.Properties.push_back(ParseProperty(depth + 1));
      }
      v.Items.push_back(std::move(item));
    }
  }

  std::string_view s_;
  size_t p_ = 0;
  // The line that p_ stands on; code that puts p_ back over blanks must put this back as well.
  int line_ = 1;
};

// ---- printing

std::string Indent(int level) { return std::string(static_cast<size_t>(level) * 2, ' '); }

// The shortest text of a float, with a point when it would read as an integer.
std::string FloatText(std::string s) {
  // Empty text is how ExtendedToDecimal and the double overload report infinities and NaNs, which
  // the parser could not read.
  if (s.empty())
    throw EWriteError("A value that is not a finite number has no text form");
  // Without the point, "5" would be parsed as an integer, so it becomes "5.0". "1e+20" needs none,
  // as its exponent already makes it a float.
  if (s.find_first_of(".e") == std::string::npos)
    s += ".0";
  return s;
}

std::string FloatText(double d) {
  if (!std::isfinite(d))
    return FloatText(std::string());
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return FloatText(std::string(buf, r.ptr));
}

std::u32string CodePoints(const TFormValue &v) {
  std::u32string out;
  switch (v.Kind) {
  case vaString:
  case vaLString:
    for (unsigned char b : v.Bytes)
      out += Text1252::ToUnicode(b);
    break;
  case vaUTF8String:
    for (size_t i = 0; i < v.Bytes.size();)
      out += Text1252::DecodeUtf8(v.Bytes, i);
    break;
  default:
    for (size_t i = 0; i < v.Wide.size(); ++i) {
      char32_t c = v.Wide[i];
      // Pairs join into one character: D83D DE00 gives 10000 + F400 + 200 = 1F600. An unpaired
      // surrogate stays as it is, prints as a number code and is parsed back to the same unit.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.Wide.size() && v.Wide[i + 1] >= 0xDC00 &&
          v.Wide[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (v.Wide[i + 1] - 0xDC00);
        ++i;
      }
      out += c;
    }
  }
  return out;
}

// Quoted runs of printable ASCII and #n codes for the rest, in lines of about
// 64 characters joined by "+".
void PrintString(std::string &out, const std::u32string &chars, int level) {
  if (chars.empty()) {
    out += "''";
    return;
  }
  bool quoted = false;
  size_t lineLength = 0;
  for (char32_t c : chars) {
    // The test stands before the next character is added, so a "+" is never left at the end. It
    // counts characters and not printed width, so number codes make a line longer.
    if (lineLength >= 64) {
      // An open quote must be closed before the break, since the parser refuses a line break
      // inside quotes.
      if (quoted)
        out += '\'';
      quoted = false;
      out += " +\n" + Indent(level + 1);
      lineLength = 0;
    }
    if (c >= 32 && c < 127) {
      if (!quoted)
        out += '\'';
      quoted = true;
      out += static_cast<char>(c);
      if (c == '\'')
        out += '\'';
    } else {
      if (quoted)
        out += '\'';
      quoted = false;
      out += '#' + std::to_string(static_cast<uint32_t>(c));
    }
    ++lineLength;
  }
  if (quoted)
    out += '\'';
}

// Declared ahead because values and properties call each other: a collection prints the properties
// of its items.
void PrintProperties(std::string &out, const std::vector<TFormProperty> &props, int level);

void PrintValue(std::string &out, const TFormValue &v, int level) {
  switch (v.Kind) {
  case vaNull: out += "Null"; break;
  case vaNil: out += "nil"; break;
  case vaFalse: out += "False"; break;
  case vaTrue: out += "True"; break;
  case vaInt8:
  case vaInt16:
  case vaInt32:
  case vaInt64: out += std::to_string(v.Int); break;
  // Printed from the stored bytes, since Float may already be rounded.
  case vaExtended: out += FloatText(FormData::ExtendedToDecimal(v.Extended)); break;
  // The text has no mark for this kind, so the parser reads the number back as vaExtended.
  case vaDouble: out += FloatText(v.Float); break;
  case vaSingle: {
    float f = static_cast<float>(v.Float);
    if (!std::isfinite(f))
      throw EWriteError("A value that is not a finite number has no text form");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    out.append(buf, r.ptr);
    // The suffix alone marks the kind, so no point is added: 5 prints as "5s".
    out += 's';
    break;
  }
  case vaCurrency: out += VariantText::ScaledCurrencyToText(v.Int, '.') + "c"; break;
  case vaDate: {
    std::string s = FloatText(v.Float);
    // The suffix makes the added point needless, so 45000 prints as "45000d" and not "45000.0d".
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
      s.resize(s.size() - 2);
    out += s + "d";
    break;
  }
  case vaString:
  case vaLString:
  case vaWString:
  case vaUTF8String: PrintString(out, CodePoints(v), level); break;
  case vaIdent: out += v.Bytes; break;
  case vaSet:
    out += '[';
    for (size_t i = 0; i < v.Names.size(); ++i)
      out += (i ? ", " : "") + v.Names[i];
    out += ']';
    break;
  case vaList:
    out += '(';
    for (const auto &item : v.List) {
      out += '\n' + Indent(level + 1);
      PrintValue(out, item, level + 1);
    }
    out += ')';
    break;
  case vaBinary: {
    static const char hex[] = "0123456789ABCDEF";
    out += '{';
    for (size_t i = 0; i < v.Bytes.size(); ++i) {
      if (i % 32 == 0)
        out += '\n' + Indent(level + 1);
      // The byte must be unsigned, or values from 80 hexadecimal up would give a negative index.
      unsigned char b = v.Bytes[i];
      out += hex[b >> 4];
      out += hex[b & 15];
    }
    out += '}';
    break;
  }
  case vaCollection:
    out += '<';
    for (const auto &item : v.Items) {
      out += '\n' + Indent(level + 1) + "item";
      if (item.HasOrder)
        out += " [" + std::to_string(item.Order.Int) + "]";
      out += '\n';
      PrintProperties(out, item.Properties, level + 2);
      out += Indent(level + 1) + "end";
    }
    out += '>';
    break;
  }
}

void PrintProperties(std::string &out, const std::vector<TFormProperty> &props, int level) {
  for (const auto &p : props) {
    out += Indent(level) + p.Name + " = ";
    PrintValue(out, p.Value, level);
    out += '\n';
  }
}

void PrintObject(std::string &out, const TFormObject &o, int level) {
  out += Indent(level);
  // The text has one keyword per object, so ffInherited wins when both flags are set.
  out += (o.Flags & ffInherited) ? "inherited " : (o.Flags & ffInline) ? "inline " : "object ";
  if (!o.Name.empty())
    out += o.Name + ": ";
  out += o.ClassName;
  if (o.Flags & ffChildPos)
    out += " [" + std::to_string(o.Position.Int) + "]";
  out += '\n';
  PrintProperties(out, o.Properties, level + 1);
  for (const auto &child : o.Children)
    PrintObject(out, child, level + 1);
  out += Indent(level) + "end\n";
}

} // namespace

namespace FormText {

TFormObject Parse(std::string_view text) { return Parser(text).ParseRoot(); }

std::string Print(const TFormObject &object) {
  std::string out;
  PrintObject(out, object, 0);
  return out;
}

} // namespace FormText
