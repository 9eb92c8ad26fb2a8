// The scan behind the XML checks: one pass that tells markup from text,
// following the parser's reading of character references, and one over the
// raw bytes for characters that XML does not allow anywhere.
#include "platform/system/XmlCheck.h"

#include "platform/system/Strings.h"

namespace XmlCheck {

namespace {

constexpr size_t npos = std::string_view::npos;
// Any code beyond Unicode: the parser wraps such a value, the scan stops here.
constexpr char32_t BeyondUnicode = 0x110000;

class TScanner {
public:
  explicit TScanner(std::string_view text) : s_(text) {}

  TXmlScan Run() {
    CheckRawCharacters();
    size_t i = s_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < s_.size()) {
      if (s_[i] != '<') {
        size_t end = s_.find('<', i);
        if (end == npos)
          end = s_.size();
        Text(i, end);
        i = end;
      } else if (s_.compare(i, 4, "<!--") == 0) {
        i = SkipPast(i + 4, "-->");
      } else if (s_.compare(i, 9, "<![CDATA[") == 0) {
        if (depth_ <= 0)
          Fail(i, "Text outside the document element");
        i = SkipPast(i + 9, "]]>");
      } else if (s_.compare(i, 2, "<?") == 0) {
        i = SkipPast(i + 2, "?>");
      } else if (s_.compare(i, 2, "<!") == 0) {
        i = SkipDeclaration(i + 2);
      } else if (s_.compare(i, 2, "</") == 0) {
        --depth_;
        i = SkipPast(i + 2, ">");
      } else {
        i = StartTag(i);
      }
    }
    return result_;
  }

private:
  // Keeps the fault that comes first in the document.
  void Fail(size_t at, const char *what) {
    if (result_.Fault.empty() || at < result_.FaultOffset) {
      result_.Fault = what;
      result_.FaultOffset = at;
    }
  }

  // U+FFFE and U+FFFF are the only characters outside XML that UTF-8 writes
  // without a control byte; surrogates are no UTF-8 at all.
  void CheckRawCharacters() {
    for (size_t i = 0; i < s_.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(s_[i]);
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
        Fail(i, "A control character that XML does not allow");
        return;
      }
      if (b == 0xEF && i + 2 < s_.size() && s_[i + 1] == '\xBF' &&
          (s_[i + 2] == '\xBE' || s_[i + 2] == '\xBF')) {
        Fail(i, "A character that XML does not allow");
        return;
      }
    }
  }

  void Text(size_t from, size_t to) {
    if (depth_ <= 0) {
      size_t printed = s_.find_first_not_of(" \t\r\n", from);
      if (printed < to)
        Fail(printed, "Text outside the document element");
    }
    CheckReferences(from, to);
  }

  // "&#" decimal digits ";" or "&#x" hexadecimal digits ";", as the parser
  // decodes them; anything else it leaves as written.
  void CheckReferences(size_t from, size_t to) {
    std::string_view run = s_.substr(0, to);
    for (size_t k = run.find('&', from); k != npos; k = run.find('&', k + 1)) {
      size_t j = k + 1;
      if (j >= to || s_[j] != '#')
        continue;
      bool hex = ++j < to && s_[j] == 'x';
      if (hex)
        ++j;
      char32_t code = 0;
      size_t digits = 0;
      for (; j < to; ++j, ++digits) {
        char c = s_[j];
        int d = hex ? Strings::HexDigitValue(c) : c >= '0' && c <= '9' ? c - '0' : -1;
        if (d < 0)
          break;
        code = code >= BeyondUnicode ? BeyondUnicode : code * (hex ? 16 : 10) + d;
      }
      if (j < to && s_[j] == ';' && digits > 0 && !IsXmlChar(code))
        Fail(k, "A reference to a character that XML does not allow");
    }
  }

  size_t SkipPast(size_t from, std::string_view end) const {
    size_t at = s_.find(end, from);
    return at == npos ? s_.size() : at + end.size();
  }

  // A document type declaration, with quoted texts, comments and an internal subset.
  size_t SkipDeclaration(size_t from) const {
    int brackets = 0;
    for (size_t j = from; j < s_.size();) {
      char c = s_[j];
      if (c == '"' || c == '\'') {
        size_t close = s_.find(c, j + 1);
        j = close == npos ? s_.size() : close + 1;
      } else if (s_.compare(j, 4, "<!--") == 0) {
        j = SkipPast(j + 4, "-->");
      } else {
        if (c == '[')
          ++brackets;
        else if (c == ']')
          --brackets;
        else if (c == '>' && brackets <= 0)
          return j + 1;
        ++j;
      }
    }
    return s_.size();
  }

  // Counts the element and its attributes (one "=" each outside the quoted values).
  size_t StartTag(size_t from) {
    ++result_.Elements;
    size_t j = from + 1;
    while (j < s_.size() && s_[j] != '>') {
      char c = s_[j];
      if (c == '"' || c == '\'') {
        size_t close = s_.find(c, j + 1);
        if (close == npos)
          close = s_.size();
        CheckReferences(j + 1, close);
        j = close + 1;
        continue;
      }
      if (c == '=')
        ++result_.Attributes;
      ++j;
    }
    if (j >= s_.size())
      return s_.size();
    if (s_[j - 1] != '/')
      ++depth_;
    return j + 1;
  }

  std::string_view s_;
  TXmlScan result_;
  long depth_ = 0;
};

} // namespace

TXmlScan Scan(std::string_view utf8) { return TScanner(utf8).Run(); }

bool IsXmlChar(char32_t ch) {
  return ch == '\t' || ch == '\n' || ch == '\r' || (ch >= 0x20 && ch <= 0xD7FF) ||
         (ch >= 0xE000 && ch <= 0xFFFD) || (ch >= 0x10000 && ch <= 0x10FFFF);
}

} // namespace XmlCheck
