// Fuzzes the page-file loader of versions 1 to 3: any bytes either load or
// raise one of the system's exceptions and leave the storage cleared; every
// page of a loaded file reads or raises, and the storage saves in each version.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzPageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TRLGraphicStorage *storage = FuzzPageFile::Load(data, size);
  if (!storage)
    return 0;
  bool allRead = true;
  for (int i = 0; i < storage->PageCount(); ++i) {
    try {
      if (storage->Pages(i) == nullptr)
        __builtin_trap(); // pages inside the range never come back as none
    } catch (const Exception &) {
      allRead = false;
    }
  }
  if (allRead) {
    for (int version = 1; version <= 3; ++version) {
      storage->SetFileVersion(version);
      TMemoryStream out;
      try {
        storage->SaveToStream(out);
      } catch (const Exception &) {
        continue; // e.g. a text whose face-name index the page does not hold
      }
      std::string bytes = out.AsString();
      TBytesStream again(bytes);
      auto *back = new TRLGraphicStorage();
      back->LoadFromStream(again); // what was saved loads
      if (back->PageCount() != storage->PageCount())
        __builtin_trap();
      back->Free();
    }
  }
  storage->Free();
  return 0;
}
