// Checks on the text of an XML document that the XML parser lets through:
// only characters that XML 1.0 allows, written or referenced, and nothing but
// markup around the document element. The same scan counts elements and
// attributes, so that a reader can refuse a document before building its tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace XmlCheck {

struct TXmlScan {
  size_t Elements = 0;
  size_t Attributes = 0;
  // The first fault found (empty when none) and the byte offset where it lies.
  std::string Fault;
  size_t FaultOffset = 0;
};

// Scans a UTF-8 document; bytes that are not UTF-8 pass as they are. Markup
// that is not well-formed is the parser's to refuse: the scan reports no
// fault for it, and its counts are then only an estimate.
TXmlScan Scan(std::string_view utf8);

// The characters of XML 1.0: tab, line feed, carriage return, and U+0020 to
// U+10FFFF without the surrogates, U+FFFE and U+FFFF.
bool IsXmlChar(char32_t ch);

} // namespace XmlCheck
