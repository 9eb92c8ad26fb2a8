// The growing text buffer of the writers: only its growth and the rarer long
// numbers live out of line, so that the many small appends stay short where
// they are written.
#include "writers/RLTextBuffer.h"

void TRLTextBuffer::Grow(size_t count) {
  size_t size = Size(), capacity = static_cast<size_t>(limit_ - data_.get());
  size_t wanted = std::max(size + count, capacity ? capacity * 2 : size_t{4096});
  std::unique_ptr<char[]> grown(new char[wanted]);
  if (size)
    std::memcpy(grown.get(), data_.get(), size);
  data_ = std::move(grown);
  end_ = data_.get() + size;
  limit_ = data_.get() + wanted;
}

char *TRLTextBuffer::WriteLongInt(char *p, int64_t value) {
  uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (value < 0)
    *p++ = '-';
  size_t digits = 1;
  for (uint64_t v = rest / 10; v != 0; v /= 10)
    ++digits;
  char *end = p + digits;
  // Written from the last digit back, two at a time.
  p = end;
  for (; rest >= 100; rest /= 100) {
    p -= 2;
    PutPair(p, static_cast<uint32_t>(rest % 100));
  }
  if (rest >= 10)
    PutPair(p - 2, static_cast<uint32_t>(rest));
  else
    p[-1] = static_cast<char>('0' + rest);
  return end;
}
