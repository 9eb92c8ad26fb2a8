// Helpers of the writer tests: an A4 storage, running the outside PDF readers
// (qpdf, pdftotext, pdffonts, pdftoppm) and reading the pages pdftoppm
// renders, for the PDF writer's documents and those LibreOffice converts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "pagemodel/RLMetaFile.h"
#include "tests/TestTools.h"
#include "writers/RLPDFWriter.h"

namespace PdfTestTools {

namespace fs = std::filesystem;

using TestTools::ReadFile;
using TestTools::TTempFolder;

// An A4 portrait storage kept alive by the owner's link.
inline TRLGraphicStorage *A4Storage(TComponent *owner) {
  auto *storage = new TRLGraphicStorage(owner);
  storage->SetPaperWidth(210);
  storage->SetPaperHeight(297);
  return storage;
}

inline std::string Quote(const std::string &s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CommandResult {
  int Status = -1;
  std::string Output;
};

// Runs a shell command, standard error joined to standard output.
inline CommandResult RunCommand(const std::string &command) {
  CommandResult r;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    r.Output.append(buf, n);
  int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// qpdf --check must pass without a warning.
inline void ExpectQpdfClean(const fs::path &pdf) {
  CommandResult r = RunCommand("qpdf --check " + Quote(pdf.string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  EXPECT_EQ(r.Output.find("WARNING"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("No syntax or stream encoding errors"), std::string::npos) << r.Output;
}

// The same for a document held in memory.
inline void ExpectQpdfCleanBytes(const std::string &pdf) {
  TTempFolder dir;
  fs::path file = dir / "check.pdf";
  TestTools::WriteFile(file, pdf);
  ExpectQpdfClean(file);
}

// The text a reader sees on page Page (all pages when 0), in reading order.
inline std::string PdfText(const fs::path &pdf, int page = 0) {
  std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  CommandResult r = RunCommand("pdftotext -layout" + range + " " + Quote(pdf.string()) + " -");
  EXPECT_EQ(r.Status, 0) << r.Output;
  return r.Output;
}

inline std::string PdfFonts(const fs::path &pdf) {
  CommandResult r = RunCommand("pdffonts " + Quote(pdf.string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  return r.Output;
}

// A page rendered by pdftoppm, read from its binary PPM (P6).
struct Raster {
  int Width = 0, Height = 0;
  std::string Pixels;
  TRLPDFColor At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * Width + x) * 3;
    return {static_cast<uint8_t>(Pixels[i]), static_cast<uint8_t>(Pixels[i + 1]),
            static_cast<uint8_t>(Pixels[i + 2])};
  }
};

// The first page at 96 dpi without anti-aliasing, so every pixel is inked or not.
inline Raster RenderFirstPage(const fs::path &pdf) {
  TTempFolder dir;
  CommandResult r = RunCommand("pdftoppm -r 96 -aa no -aaVector no -singlefile -f 1 -l 1 " +
                               Quote(pdf.string()) + " " + Quote((dir / "page").string()));
  EXPECT_EQ(r.Status, 0) << r.Output;
  std::string data = ReadFile(dir / "page.ppm");
  Raster page;
  int maxValue = 0, consumed = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &page.Width, &page.Height, &maxValue, &consumed) !=
      3)
    return page;
  page.Pixels = data.substr(consumed + 1);
  return page;
}

} // namespace PdfTestTools
