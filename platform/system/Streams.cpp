// Byte streams over memory and files.
#include "platform/system/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

// Measures by seeking to the end, then puts the position back, so a stream using this version must
// be able to seek.
int64_t TStream::Size() {
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// The answer for streams that do not override it; memory and file streams do.
void TStream::SetSize(int64_t) { throw EStreamError("Stream cannot change its size"); }

// All or nothing for the caller: a short read raises, though the bytes that did arrive are in the
// buffer and the position has moved. A count of 0 succeeds without calling Read.
void TStream::TransferRead(void *buffer, int64_t count) {
  if (count < 0 || (count != 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

void TStream::TransferWrite(const void *buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count))
    throw EWriteError("Stream write error");
}

int64_t TStream::ReadWindow(void *buffer, int64_t count) {
  // The cursor may stand beyond the end after a seek, which makes the difference negative, so it
  // is held at 0. With a limit of 10, a cursor at 8 and a count of 5, two bytes are read; with the
  // cursor at 15, none.
  int64_t n = std::clamp<int64_t>(readLimit_ - cursor_, 0, std::max<int64_t>(count, 0));
  if (n > 0)
    std::memcpy(buffer, window_ + cursor_, static_cast<size_t>(n));
  cursor_ += n;
  return n;
}

int64_t TStream::SeekWindow(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? cursor_ : readLimit_;
  // A target before the start becomes 0, but one past the end is kept, and TMemoryStream::Write
  // fills the gap.
  cursor_ = std::max<int64_t>(0, base + offset);
  return cursor_;
}

int64_t TStream::CopyFrom(TStream &source, int64_t count) {
  // A count of 0 means the whole source from its beginning; any other count is copied from where
  // the source stands.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t result = count;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 64 * 1024)));
  while (count > 0) {
    // The last block may be smaller: 150000 bytes go as 65536, 65536 and 18928.
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return result;
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void *buffer, int64_t count) { return ReadWindow(buffer, count); }

int64_t TMemoryStream::Write(const void *buffer, int64_t count) {
  if (count <= 0)
    return 0;
  int64_t end = cursor_ + count;
  // Growing comes first because it may move the memory that window_ points to.
  if (end > capacity_)
    Grow(end);
  // After a seek past the end, the skipped bytes must read as zeros, since the memory may be
  // uninitialised or hold data from before a shrink. With a limit of 10 and a cursor at 15, bytes
  // 10 to 14 are cleared.
  if (cursor_ > readLimit_)
    std::memset(window_ + readLimit_, 0, static_cast<size_t>(cursor_ - readLimit_));
  std::memcpy(window_ + cursor_, buffer, static_cast<size_t>(count));
  cursor_ = end;
  // Overwriting in the middle leaves the size alone; only writing past the end extends it.
  readLimit_ = std::max(readLimit_, end);
  OpenWindow();
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  SeekWindow(offset, origin);
  OpenWindow();
  return cursor_;
}

// Shrinking keeps the memory and pulls the cursor back to the new end; growing adds zero bytes. A
// negative size counts as 0.
void TMemoryStream::SetSize(int64_t size) {
  size = std::max<int64_t>(size, 0);
  if (size > capacity_)
    Grow(size);
  if (size > readLimit_)
    std::memset(window_ + readLimit_, 0, static_cast<size_t>(size - readLimit_));
  readLimit_ = size;
  cursor_ = std::min(cursor_, size);
  OpenWindow();
}

void TMemoryStream::Reserve(int64_t capacity) {
  if (capacity <= capacity_)
    return;
  // The new block is left uninitialised, so whoever raises readLimit_ must fill the added bytes
  // first. If the allocation throws, the stream is still unchanged.
  auto data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity));
  if (readLimit_ > 0)
    std::memcpy(data.get(), window_, static_cast<size_t>(readLimit_));
  // The copy above has to come first: this assignment frees the old block, which window_ still
  // points to.
  data_ = std::move(data);
  window_ = data_.get();
  capacity_ = capacity;
  OpenWindow();
}

// With 100 bytes held, a need of 101 reserves 200, while a need of 500 reserves just 500.
void TMemoryStream::Grow(int64_t needed) {
  // Doubling the size keeps appending linear, as a growing vector does.
  Reserve(std::max(needed, readLimit_ * 2));
}

void TMemoryStream::Clear() {
  // The memory stays, as a cleared vector keeps its capacity.
  readLimit_ = 0;
  cursor_ = 0;
  OpenWindow();
}

void TMemoryStream::LoadFromStream(TStream &source) {
  source.SetPosition(0);
  int64_t size = source.Size();
  // Makes room before the read and gives up the old contents, so an error while reading does not
  // bring them back.
  SetSize(size);
  source.ReadBuffer(window_, size);
  cursor_ = 0;
  OpenWindow();
}

void TMemoryStream::LoadFromFile(const std::string &fileName) {
  // Takes a shared lock for the length of the load, so the open fails while another process holds
  // the file locked for writing.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// Writes everything from the first byte, wherever the cursor stands, and does not move the cursor.
void TMemoryStream::SaveToStream(TStream &dest) { dest.WriteBuffer(window_, readLimit_); }

void TMemoryStream::SaveToFile(const std::string &fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
  // Closed explicitly because Close raises when the system reports an error, which the destructor
  // would drop.
  file.Close();
}

// ---- TBytesStream

int64_t TBytesStream::Read(void *buffer, int64_t count) { return ReadWindow(buffer, count); }

// Accepts nothing, so TransferWrite with a count above 0 raises EWriteError.
int64_t TBytesStream::Write(const void *, int64_t) { return 0; }

int64_t TBytesStream::Seek(int64_t offset, TSeekOrigin origin) {
  return SeekWindow(offset, origin);
}

// ---- TFileStream

TFileStream::TFileStream(const std::string &fileName, uint32_t mode) : fileName_(fileName) {
  // The second byte of mode tells creating from opening. For opening, the two lowest bits choose
  // the access and bits 4 to 7 the sharing.
  bool create = (mode & 0xFF00) == fmCreate;
  // Never truncated on opening: a file that someone else holds locked keeps
  // its bytes. Opened without blocking, so that a pipe is refused rather than
  // waited on.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (create)
    flags |= O_RDWR | O_CREAT;
  else
    switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  // Callers build the text with strerror beforehand, while errno still belongs to the failed call.
  auto fail = [&](const std::string &why) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
    if (create)
      throw EFCreateError("Cannot create file " + why);
    throw EFOpenError("Cannot open file " + why);
  };
  std::string quoted = "\"" + fileName + "\"";
  fd_ = ::open(fileName.c_str(), flags, 0666);
  if (fd_ < 0)
    fail(quoted + ". " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0)
    fail(quoted + ". " + std::strerror(errno));
  // Only a regular file has the bytes and size a stream reads; a writer may
  // still be given a device or a pipe.
  if (!S_ISREG(st.st_mode) && !create)
    fail(quoted + ". " + (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file"));
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  uint32_t share = create ? 0 : (mode & 0xF0);
  // Other sharing modes take no lock at all. The lock is advisory, so it holds off only programs
  // that also use flock.
  if (create || share == fmShareExclusive || share == fmShareDenyWrite) {
    // Writers hold an exclusive lock while they write, readers that deny
    // writing a shared one; a lock held elsewhere is a sharing violation.
    int op = (create || share == fmShareExclusive || (mode & 3) != fmOpenRead) ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes a conflict fail at once instead of waiting. Two readers that deny writing can
    // share the file, but a creator gets in only when no one holds a lock.
    if (::flock(fd_, op | LOCK_NB) != 0)
      fail(quoted + " is in use by another process");
  }
  // The old contents go only now that the lock is held. Devices and pipes have no length to cut,
  // so they are passed over.
  if (create && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0)
    fail(quoted + ". " + std::strerror(errno));
}

// Takes over an open descriptor, which the destructor will close; no lock is taken and the kind of
// file is not checked.
TFileStream::TFileStream(int fd, std::string fileName) : fd_(fd), fileName_(std::move(fileName)) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0)
    ::close(fd_);
}

void TFileStream::Close() {
  if (fd_ < 0)
    return;
  int fd = fd_;
  fd_ = -1;
  // The descriptor is gone whatever close answers, so it is never closed twice.
  if (::close(fd) != 0)
    throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
}

namespace {

// Up to count bytes through a system call that may move fewer at a time;
// call(done) moves the rest after the first done bytes. An interrupted call
// is made again; an error or the end stops.
template <typename Call> int64_t MoveAll(int64_t count, Call call) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = call(done);
    if (n < 0 && errno == EINTR)
      continue;
    // An error after some bytes looks the same as the end of the file: callers see only a smaller
    // count, which TransferRead and TransferWrite turn into an exception.
    if (n <= 0)
      break;
    done += n;
  }
  return done;
}

} // namespace

int64_t TFileStream::Read(void *buffer, int64_t count) {
  auto *p = static_cast<uint8_t *>(buffer);
  return MoveAll(count, [&](int64_t done) {
    return ::read(fd_, p + done, static_cast<size_t>(count - done));
  });
}

int64_t TFileStream::Write(const void *buffer, int64_t count) {
  auto *p = static_cast<const uint8_t *>(buffer);
  return MoveAll(count, [&](int64_t done) {
    return ::write(fd_, p + done, static_cast<size_t>(count - done));
  });
}

// pread leaves the file position alone, so calls can be mixed with Read without seeking back.
int64_t TFileStream::ReadAt(int64_t offset, void *buffer, int64_t count) {
  auto *p = static_cast<uint8_t *>(buffer);
  return MoveAll(count, [&](int64_t done) {
    return ::pread(fd_, p + done, static_cast<size_t>(count - done),
                   static_cast<off_t>(offset + done));
  });
}

int64_t TFileStream::WriteAt(int64_t offset, const void *buffer, int64_t count) {
  auto *p = static_cast<const uint8_t *>(buffer);
  return MoveAll(count, [&](int64_t done) {
    return ::pwrite(fd_, p + done, static_cast<size_t>(count - done),
                    static_cast<off_t>(offset + done));
  });
}

// Unlike SeekWindow, a target before the start raises instead of becoming 0, and so does a pipe,
// which cannot seek.
int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0)
    throw EStreamError("Seek error in \"" + fileName_ + "\"");
  return pos;
}

void TFileStream::CopyRange(TFileStream &source, int64_t offset, int64_t count) {
  auto from = static_cast<off_t>(offset);
  while (count > 0) {
    // Reading goes by from, which the system advances, so the source's own position stays put. The
    // null offset makes the bytes land at this stream's position and move it on.
    ssize_t n = ::copy_file_range(source.fd_, &from, fd_, nullptr, static_cast<size_t>(count), 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n > 0) {
      count -= n;
      continue;
    }
    // The source ended before count bytes were copied.
    if (n == 0)
      throw EReadError("Stream read error");
    // Files the system cannot copy between directly go through memory.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 256 * 1024)));
    // Continues from the current from and count, so bytes the system has already copied are not
    // repeated. This loop finishes the whole count, which also ends the outer one.
    while (count > 0) {
      auto want =
          static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(buffer.size())));
      ssize_t got = ::pread(source.fd_, buffer.data(), want, from);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        throw EReadError("Stream read error");
      WriteBuffer(buffer.data(), got);
      from += got;
      count -= got;
    }
  }
}

// Can be false for a stream made by creating or from a descriptor, as neither constructor path
// insists on a regular file.
bool TFileStream::IsRegularFile() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EStreamError("Cannot set the size of \"" + fileName_ + "\"");
  // ftruncate does not move the position; left past the new end, the next write would leave a gap
  // of zeros.
  if (Position() > size)
    Seek(size, soBeginning);
}
