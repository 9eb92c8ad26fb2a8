// The start that the page-file fuzz targets share: any bytes either load into
// a storage or raise one of the system's exceptions and leave it cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Streams.h"

namespace FuzzPageFile {

// The storage the bytes load into, or none when they raise.
inline TRLGraphicStorage *Load(const uint8_t *data, size_t size) {
  // Page files go to the system's temporary folder, not the current one.
  static const bool tempDirSet = (RLUtils::TempDir = RLUtils::QueryTempDir(), true);
  (void)tempDirSet;
  TBytesStream in(data, static_cast<int64_t>(size));
  auto *storage = new TRLGraphicStorage();
  try {
    storage->LoadFromStream(in);
  } catch (const Exception &) {
    if (storage->PageCount() != 0 || storage->Macros().Count() != 0)
      __builtin_trap();
    storage->Free();
    return nullptr;
  }
  return storage;
}

} // namespace FuzzPageFile
