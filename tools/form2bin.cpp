// Developer tool: turns the text form of a report definition into the binary
// resource file the server reads.  Usage: form2bin TEXT BINARY
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: form2bin TEXT BINARY\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "form2bin: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string bytes;
  try {
    bytes = FormData::WriteResource(FormText::Parse(text));
  } catch (const Exception &e) {
    std::fprintf(stderr, "form2bin: %s: %s\n", argv[1], e.Message.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "form2bin: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
