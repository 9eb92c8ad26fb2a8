// Native page files of versions 1 to 3: saving and loading a storage. The old
// pages that versions 1 and 2 hold are converted in RLMetaFileLegacy.cpp.
#include <algorithm>
#include <climits>
#include <cstring>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaFileIO.h"
#include "platform/system/Files.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;

namespace {

const std::string Signatures[4] = {"", std::string("Rudiri Metafile\x1A", 16),
                                   std::string("RPF2\x1A", 5),
                                   std::string("RLGraphicStorage3\x1A", 18)};

// Old pages keep the "Orientation" macro one lower than it is in memory.
std::string ShiftOrientationLine(const std::string &line, int delta, int notANumber) {
  size_t eq = line.find('=');
  if (eq == std::string::npos)
    return line;
  std::string name = Trim(line.substr(0, eq));
  if (!SameText(name, "Orientation"))
    return line;
  return name + "=" + IntToStr(StrToIntDef(Trim(line.substr(eq + 1)), notANumber) + delta);
}

int32_t Position32(int64_t position) {
  if (position > INT32_MAX)
    throw ERLPageFileError("Page file too large: a position exceeds 2 GB");
  return static_cast<int32_t>(position);
}

} // namespace

void TRLGraphicStorage::SetFileVersion(int32_t version) {
  if (version < 1 || version > 3)
    throw Exception("Invalid file version!");
  fileVersion_ = version;
}

// ---- saving

void TRLGraphicStorage::SaveToStream(TStream &stream) {
  FlushPages();
  if (fileVersion_ < 1 || fileVersion_ > 3)
    throw Exception("Incorrect file version \"" + IntToStr(fileVersion_) + "\"!");
  const int version = fileVersion_;
  stream.WriteBuffer(Signatures[version].data(), Signatures[version].size());
  if (version > 1) {
    WriteInt(stream, macros_.Count());
    for (int i = 0; i < macros_.Count(); ++i)
      WriteText(stream, version < 3 ? ShiftOrientationLine(macros_[i], -1, 1) : macros_[i]);
  }
  int count = PageCount();
  WriteInt(stream, count);
  int64_t table = stream.Position();
  // Placeholders go out in small blocks and each position is filled in as
  // its page is written, so saving needs no memory per page.
  const uint8_t zeros[4096] = {};
  for (int64_t left = int64_t(count) * 4; left > 0; left -= sizeof zeros)
    stream.WriteBuffer(zeros, std::min<int64_t>(left, sizeof zeros));
  int64_t base = stream.Position();
  for (int i = 0; i < count; ++i) {
    int64_t position = stream.Position();
    int32_t stored = Position32(version == 3 ? position : position - base);
    stream.Seek(table + int64_t(i) * 4, soBeginning);
    WriteInt(stream, stored);
    stream.Seek(position, soBeginning);
    std::string record;
    ReadPageRecord(i, record);
    if (version == 3) {
      // The record is the page's size and its bytes, as the file keeps them.
      stream.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
    } else {
      TBytesStream source(record.data() + 4, static_cast<int64_t>(record.size()) - 4);
      TMemoryStream old;
      WriteLegacyPage(source, old);
      stream.WriteBuffer(old.Memory(), old.Size());
    }
  }
}

void TRLGraphicStorage::SaveToFile(const std::string &fileName) {
  // Created (or replaced) under an exclusive lock; a file that could not be
  // written whole is not left behind as if it were a document.
  auto file = std::make_unique<TFileStream>(fileName, fmCreate);
  try {
    SaveToStream(*file);
    // What the system could not finish writing shows when the file closes.
    file->Close();
  } catch (...) {
    file.reset();
    DeleteFile(fileName);
    throw;
  }
}

// ---- loading

void TRLGraphicStorage::LoadFromStream(TStream &stream) {
  Clear();
  try {
    std::string signature = ReadSignature(stream);
    int version = 0;
    for (int v = 1; v <= 3; ++v)
      if (signature == Signatures[v])
        version = v;
    if (version == 0)
      throw ERLPageFileError("Corrupt file header \"" + signature + "\"!");
    fileVersion_ = version;
    if (version > 1) {
      int32_t lines = ReadCount(stream, 4, "a macro count");
      for (int32_t i = 0; i < lines; ++i) {
        std::string line = ReadText(stream);
        macros_.Add(version < 3 ? ShiftOrientationLine(line, 1, 0) : line);
      }
    }
    int32_t count = ReadCount(stream, 4, "a page count");
    std::vector<int64_t> positions(static_cast<size_t>(count));
    for (int64_t &p : positions)
      p = ReadInt(stream);
    int64_t base = version < 3 ? stream.Position() : 0;
    int64_t size = stream.Size();
    // Records of a page file never overlap, so together they cannot take more
    // bytes than the file has; pages that share bytes would copy without end.
    int64_t consumed = 0;
    NeedTempStream();
    for (int32_t i = 0; i < count; ++i) {
      int64_t position = positions[i] + base;
      if (positions[i] < 0 || position > size)
        Damaged("a page position");
      stream.Seek(position, soBeginning);
      // A record as the temporary file keeps it: the size, then the bytes.
      std::string record;
      if (version == 3) {
        int32_t pageSize = ReadInt(stream);
        if (pageSize < 0 || pageSize > stream.Remaining())
          Damaged("a page size");
        record.resize(static_cast<size_t>(pageSize) + 4);
        std::memcpy(record.data(), &pageSize, 4);
        stream.ReadBuffer(record.data() + 4, pageSize);
      } else {
        TMemoryStream converted;
        ReadLegacyPage(stream, converted);
        int32_t pageSize = static_cast<int32_t>(converted.Size());
        record.assign(reinterpret_cast<const char *>(&pageSize), 4);
        record.append(reinterpret_cast<const char *>(converted.Memory()),
                      static_cast<size_t>(pageSize));
      }
      consumed += stream.Position() - position;
      if (consumed > size)
        Damaged("the page records");
      int32_t pageSize = static_cast<int32_t>(record.size() - 4);
      int64_t at = AppendRecord(record.data(), static_cast<int64_t>(record.size()));
      pageDirectory_.push_back(TPageRecord{at, pageSize});
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void TRLGraphicStorage::LoadFromFile(const std::string &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}
