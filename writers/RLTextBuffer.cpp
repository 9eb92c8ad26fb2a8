// The growing text buffer of the writers: only its growth lives out of line,
// so that the many small appends stay short where they are written.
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
