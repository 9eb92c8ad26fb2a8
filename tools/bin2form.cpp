// Developer tool: turns a binary report definition (a resource file) into its
// text form.  Usage: bin2form BINARY TEXT
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"

// Loads the whole binary into memory, then reads the resource header, the signature and the root
// object in that order, since each read starts where the last one stopped. The output is opened
// only once the text is complete, so a definition that fails to read leaves an existing TEXT file
// as it was.
int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bin2form BINARY TEXT\n");
    return 2;
  }
  TMemoryStream bytes;
  try {
    bytes.LoadFromFile(argv[1]);
  } catch (const Exception &e) {
    std::fprintf(stderr, "bin2form: cannot open %s: %s\n", argv[1], e.Message.c_str());
    return 1;
  }
  // Declared outside the try block so that the handler can still ask it for the offset.
  TFormBinaryReader reader(bytes.Memory(), static_cast<size_t>(bytes.Size()));
  std::string text;
  try {
    reader.ReadResourceHeader();
    reader.ReadSignature();
    text = FormText::Print(reader.ReadObject());
  } catch (const Exception &e) {
    std::fprintf(stderr, "bin2form: %s: %s at byte offset %zu\n", argv[1], e.Message.c_str(),
                 reader.Offset());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Tested after the close, which flushes the buffer and can itself fail.
  if (!out) {
    std::fprintf(stderr, "bin2form: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
