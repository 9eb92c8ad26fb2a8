// Developer tool: reads a binary report definition, prepares its first
// report and saves it once per output file; the extension chooses the writer
// (".pdf" the PDF writer), any other is written as a native page file.
// Usage: prepare_report DEFINITION OUTPUT...
// The tool opens no dataset itself: only those the definition opens are open.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/data/DataClasses.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/system/Streams.h"
#include "writers/RLPDFFilter.h"

namespace {

TRLCustomReport *FirstReport(TComponent &root) {
  for (int i = 0; i < root.ComponentCount(); ++i)
    if (auto *r = dynamic_cast<TRLCustomReport *>(root.Components(i)))
      return r;
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: prepare_report DEFINITION OUTPUT...\n"
                         "Prepares the definition's first report and saves it to each OUTPUT;\n"
                         "the extension chooses the writer (.pdf), any other gives a page file.\n"
                         "Datasets open only when the definition opens them (a stored\n"
                         "Active = True); a report over a closed dataset prints one empty page.\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "prepare_report: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    DataClasses::RegisterClasses();
    RLReport::RegisterClasses();
    // The writers are live before the definition is read, as in the server.
    TOwned<TRLPDFFilter> pdf{new TRLPDFFilter(nullptr)};
    TOwned<TComponent> root{new TComponent(nullptr)};
    TBytesStream stream(bytes);
    ComponentReader::ReadComponentRes(stream, root.get());
    TRLCustomReport *report = FirstReport(*root);
    if (!report) {
      std::fprintf(stderr, "prepare_report: %s holds no report\n", argv[1]);
      return 1;
    }
    for (int i = 2; i < argc; ++i) {
      report->SaveToFile(argv[i]);
      std::printf("%s: %d pages\n", argv[i], report->Pages()->PageCount());
    }
  } catch (const Exception &e) {
    std::fprintf(stderr, "prepare_report: %s\n", e.Message.c_str());
    return 1;
  }
  return 0;
}
