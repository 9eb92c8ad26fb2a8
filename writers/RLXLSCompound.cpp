// The compound file around the workbook stream: header, the stream's sectors,
// the FAT, DIFAT sectors once the FAT outgrows the header's 109 entries, and
// one directory sector naming the root and the "Workbook" stream.
#include "writers/RLXLSFilter.h"

#include <algorithm>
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

constexpr int64_t BufferSize = 1 << 20;

TRLXLSBufferedStream::TRLXLSBufferedStream(TStream &target)
    : target_(target), buffer_(new uint8_t[BufferSize]), base_(target.Position()) {
  window_ = buffer_.get();
  writeLimit_ = BufferSize;
}

TRLXLSBufferedStream::~TRLXLSBufferedStream() = default;

int64_t TRLXLSBufferedStream::Read(void *buffer, int64_t count) {
  Flush();
  int64_t n = target_.Read(buffer, count);
  base_ += n;
  return n;
}

int64_t TRLXLSBufferedStream::Write(const void *buffer, int64_t count) {
  // Only reached when the window has no room for the bytes.
  Flush();
  if (count >= BufferSize) {
    target_.WriteBuffer(buffer, count);
    base_ += count;
  } else if (count > 0) {
    std::memcpy(window_, buffer, static_cast<size_t>(count));
    cursor_ = readLimit_ = count;
  }
  return count;
}

int64_t TRLXLSBufferedStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == soEnd) {
    Flush();
    return base_ = target_.Seek(offset, soEnd);
  }
  int64_t to = origin == soBeginning ? offset : base_ + cursor_ + offset;
  if (to >= base_ && to <= base_ + readLimit_) {
    cursor_ = to - base_;
    return to;
  }
  Flush();
  return base_ = target_.Seek(to, soBeginning);
}

void TRLXLSBufferedStream::Flush() {
  if (readLimit_ == 0)
    return;
  target_.WriteBuffer(window_, readLimit_);
  // A patch left the position inside the gathered bytes.
  if (cursor_ != readLimit_)
    target_.Seek(base_ + cursor_, soBeginning);
  base_ += cursor_;
  cursor_ = readLimit_ = 0;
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
  out.WriteBuffer(header, SectorSize);

  // The stream, inside the system where both are files.
  auto *outFile = dynamic_cast<TFileStream *>(&out);
  auto *sourceFile = dynamic_cast<TFileStream *>(&source);
  if (outFile && sourceFile) {
    outFile->CopyRange(*sourceFile, 0, length);
  } else {
    source.SetPosition(0);
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(length, 1 << 20)));
    for (int64_t left = length; left > 0;) {
      int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
      source.ReadBuffer(chunk.data(), n);
      out.WriteBuffer(chunk.data(), n);
      left -= n;
    }
  }

  // The rest in one write: the last stream sector's zero padding, the FAT
  // (the stream's chain, the FAT and DIFAT sectors, the directory), DIFAT
  // and the directory.
  size_t padding = static_cast<size_t>(int64_t(w) * SectorSize - length);
  std::vector<uint8_t> tail(padding + size_t(f + d + 1) * SectorSize, 0);
  uint8_t *sector = tail.data() + padding;
  uint64_t total = 128ull * f;
  for (uint64_t i = 0; i < total; ++i) {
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
    Put32(sector + 4 * i, v);
  }
  sector += total * 4;
  // DIFAT: 127 further FAT sector numbers each, then the next DIFAT sector.
  for (uint32_t j = 0; j < d; ++j, sector += SectorSize) {
    for (uint32_t k = 0; k < 127; ++k) {
      uint32_t fat = 109 + 127 * j + k;
      Put32(sector + 4 * k, fat < f ? firstFat + fat : FreeSect);
    }
    Put32(sector + 508, j + 1 < d ? firstDif + j + 1 : EndOfChain);
  }
  // Directory: the root, the workbook stream and two empty entries.
  DirEntry(sector, "Root Entry", 5, 1, EndOfChain, 0);
  static const uint8_t rootClass[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  std::memcpy(sector + 80, rootClass, 16);
  DirEntry(sector + 128, "Workbook", 2, FreeSect, 0, static_cast<uint32_t>(padded));
  DirEntry(sector + 256, "", 0, FreeSect, 0, 0);
  DirEntry(sector + 384, "", 0, FreeSect, 0, 0);
  out.WriteBuffer(tail.data(), static_cast<int64_t>(tail.size()));
}

} // namespace RLXLSFilter
