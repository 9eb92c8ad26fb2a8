// The compound file around the workbook stream: header, the stream's sectors,
// the FAT, DIFAT sectors once the FAT outgrows the header's 109 entries, and
// one directory sector naming the root and the "Workbook" stream.
#include "writers/RLXLSFilter.h"

#include <cstring>

namespace {

constexpr uint32_t FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD,
                   DifSect = 0xFFFFFFFC;
constexpr int SectorSize = 512;
// Readers look for streams below the declared mini-stream cutoff in a mini
// stream, which this file has none of, so the stream never is shorter.
constexpr int64_t MinStreamSize = 4096;

void Put16(uint8_t *at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *at, uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

void DirEntry(uint8_t *at, const char *name, uint8_t type, uint32_t child, uint32_t start,
              uint32_t size) {
  size_t n = std::strlen(name);
  for (size_t i = 0; i < n; ++i)
    Put16(at + 2 * i, static_cast<uint8_t>(name[i]));
  Put16(at + 64, n ? static_cast<uint32_t>(2 * (n + 1)) : 0);
  at[66] = type;
  at[67] = n ? 1 : 0;
  Put32(at + 68, FreeSect);
  Put32(at + 72, FreeSect);
  Put32(at + 76, child);
  Put32(at + 116, start);
  Put32(at + 120, size);
}

} // namespace

namespace RLXLSFilter {

TRLXLSBufferedStream::~TRLXLSBufferedStream() = default;

int64_t TRLXLSBufferedStream::Read(void *buffer, int64_t count) {
  Flush();
  return target_.Read(buffer, count);
}

int64_t TRLXLSBufferedStream::Write(const void *buffer, int64_t count) {
  buffer_.append(static_cast<const char *>(buffer), static_cast<size_t>(count));
  if (buffer_.size() >= (1u << 20))
    Flush();
  return count;
}

int64_t TRLXLSBufferedStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == soCurrent && offset == 0)
    return target_.Seek(0, soCurrent) + static_cast<int64_t>(buffer_.size());
  Flush();
  return target_.Seek(offset, origin);
}

void TRLXLSBufferedStream::Flush() {
  if (buffer_.empty())
    return;
  target_.WriteBuffer(buffer_.data(), static_cast<int64_t>(buffer_.size()));
  buffer_.clear();
}

void WriteCompoundFile(TStream &out, TStream &source) {
  int64_t length = source.Size();
  int64_t padded = std::max(length, MinStreamSize);
  uint32_t w = static_cast<uint32_t>((padded + SectorSize - 1) / SectorSize);
  uint32_t f = 1, d = 0;
  for (;;) {
    d = f > 109 ? (f - 109 + 126) / 127 : 0;
    if (128ull * f >= uint64_t(w) + f + d + 1)
      break;
    ++f;
  }
  uint32_t firstFat = w, firstDif = w + f, dirSector = w + f + d;

  TRLXLSBufferedStream dest(out);
  uint8_t header[SectorSize] = {};
  static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header, signature, 8);
  Put16(header + 24, 0x003E);
  Put16(header + 26, 3);
  Put16(header + 28, 0xFFFE);
  Put16(header + 30, 9);
  Put16(header + 32, 6);
  Put32(header + 44, f);
  Put32(header + 48, dirSector);
  Put32(header + 56, 4096);
  Put32(header + 60, EndOfChain);
  Put32(header + 68, d ? firstDif : EndOfChain);
  Put32(header + 72, d);
  for (uint32_t i = 0; i < 109; ++i)
    Put32(header + 76 + 4 * i, i < f ? firstFat + i : FreeSect);
  dest.WriteBuffer(header, SectorSize);

  // The stream, its last sector padded with zero bytes.
  source.SetPosition(0);
  std::vector<uint8_t> chunk(64 * 1024);
  int64_t left = length;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    dest.WriteBuffer(chunk.data(), n);
    left -= n;
  }
  std::vector<uint8_t> zeros(static_cast<size_t>(int64_t(w) * SectorSize - length), 0);
  if (!zeros.empty())
    dest.WriteBuffer(zeros.data(), static_cast<int64_t>(zeros.size()));

  // FAT: the stream's chain, the FAT and DIFAT sectors, the directory.
  uint8_t sector[SectorSize];
  uint64_t total = 128ull * f;
  for (uint64_t e = 0; e < total; e += 128) {
    for (uint32_t k = 0; k < 128; ++k) {
      uint64_t i = e + k;
      uint32_t v = FreeSect;
      if (i + 1 < w)
        v = static_cast<uint32_t>(i + 1);
      else if (i + 1 == w)
        v = EndOfChain;
      else if (i < uint64_t(firstDif))
        v = FatSect;
      else if (i < uint64_t(dirSector))
        v = DifSect;
      else if (i == dirSector)
        v = EndOfChain;
      Put32(sector + 4 * k, v);
    }
    dest.WriteBuffer(sector, SectorSize);
  }
  // DIFAT: 127 further FAT sector numbers each, then the next DIFAT sector.
  for (uint32_t j = 0; j < d; ++j) {
    for (uint32_t k = 0; k < 127; ++k) {
      uint32_t fat = 109 + 127 * j + k;
      Put32(sector + 4 * k, fat < f ? firstFat + fat : FreeSect);
    }
    Put32(sector + 508, j + 1 < d ? firstDif + j + 1 : EndOfChain);
    dest.WriteBuffer(sector, SectorSize);
  }
  // Directory: the root, the workbook stream and two empty entries.
  std::memset(sector, 0, SectorSize);
  DirEntry(sector, "Root Entry", 5, 1, EndOfChain, 0);
  static const uint8_t rootClass[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  std::memcpy(sector + 80, rootClass, 16);
  DirEntry(sector + 128, "Workbook", 2, FreeSect, 0, static_cast<uint32_t>(padded));
  DirEntry(sector + 256, "", 0, FreeSect, 0, 0);
  DirEntry(sector + 384, "", 0, FreeSect, 0, 0);
  dest.WriteBuffer(sector, SectorSize);
  dest.Flush();
}

} // namespace RLXLSFilter
