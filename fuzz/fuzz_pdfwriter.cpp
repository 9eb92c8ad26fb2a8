// Fuzzes the PDF writer over page files: every page that loads is written, and
// a document the writer completes ends with a cross-reference table whose
// every entry points at the first byte of its object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzPageFile.h"
#include "writers/RLPDFWriter.h"

namespace {

// The decimal number at S[at] up to the next line end; -1 when there is none.
int64_t NumberLine(const std::string &s, size_t at, size_t &next) {
  size_t end = s.find("\r\n", at);
  if (end == std::string::npos || end == at || end - at > 18)
    return -1;
  int64_t n = 0;
  for (size_t i = at; i < end; ++i) {
    if (s[i] < '0' || s[i] > '9')
      return -1;
    n = n * 10 + (s[i] - '0');
  }
  next = end + 2;
  return n;
}

void CheckCrossReference(const std::string &pdf) {
  static const std::string tail = "\r\n%%EOF\r\n";
  if (pdf.size() < tail.size() || pdf.compare(pdf.size() - tail.size(), tail.size(), tail) != 0)
    __builtin_trap();
  size_t start = pdf.rfind("\r\nstartxref\r\n");
  if (start == std::string::npos)
    __builtin_trap();
  size_t next = 0;
  int64_t xref = NumberLine(pdf, start + 13, next);
  if (xref < 0 || next != pdf.size() - tail.size() + 2 ||
      pdf.compare(static_cast<size_t>(xref), 8, "xref\r\n0 ") != 0)
    __builtin_trap();
  int64_t count = NumberLine(pdf, static_cast<size_t>(xref) + 8, next);
  if (count < 1 || pdf.compare(next, 20, "0000000000 65535 f\r\n") != 0)
    __builtin_trap();
  for (int64_t n = 1; n < count; ++n) {
    size_t entry = next + 20 * static_cast<size_t>(n);
    if (entry + 20 > pdf.size() || pdf.compare(entry + 10, 10, " 00000 n\r\n") != 0)
      __builtin_trap();
    size_t offset = std::stoul(pdf.substr(entry, 10));
    std::string object = std::to_string(n) + " 0 obj";
    if (offset < 2 || pdf.compare(offset - 2, 2, "\r\n") != 0 ||
        pdf.compare(offset, object.size(), object) != 0)
      __builtin_trap();
  }
  if (pdf.compare(next + 20 * static_cast<size_t>(count), 9, "trailer\r\n") != 0)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TRLGraphicStorage *storage = FuzzPageFile::Load(data, size);
  if (!storage)
    return 0;
  TMemoryStream out;
  try {
    TRLPDFWriter w(out);
    w.BeginDocument(storage->OrientedWidth(), storage->OrientedHeight(), {}, "D:20260101000000");
    for (int i = 0; i < storage->PageCount(); ++i) {
      TRLGraphicSurface *page = nullptr;
      try {
        page = storage->Pages(i);
      } catch (const Exception &) {
        continue; // a damaged page is not written
      }
      if (page)
        RLPDFFilter::DrawPage(w, *page, ifJPeg);
    }
    RLPDFFilter::WriteFonts(w);
    w.EndDocument();
  } catch (const Exception &) {
    // A damaged picture fails the document, as it fails a run.
    storage->Free();
    return 0;
  }
  storage->Free();
  CheckCrossReference(out.AsString());
  return 0;
}
