// Byte streams of the class library: the abstract stream with exact reads and
// writes, a memory stream and a file stream with 64-bit positions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
  TStream() = default;
  virtual ~TStream() = default;

  // Reads or writes up to count bytes; returns how many moved.
  virtual int64_t Read(void *buffer, int64_t count) = 0;
  virtual int64_t Write(const void *buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size);
  // Bytes between the position and the end.
  int64_t Remaining() { return Size() - Position(); }

  // Exact transfers: raise EReadError "Stream read error" or EWriteError
  // "Stream write error" when fewer bytes move. Within a memory window they
  // are a copy; anything else goes to Read or Write.
  void ReadBuffer(void *buffer, int64_t count) {
    if (count > 0 && count <= readLimit_ - cursor_) {
      std::memcpy(buffer, window_ + cursor_, static_cast<size_t>(count));
      cursor_ += count;
      return;
    }
    TransferRead(buffer, count);
  }
  void WriteBuffer(const void *buffer, int64_t count) {
    if (count > 0 && count <= writeLimit_ - cursor_) {
      std::memcpy(window_ + cursor_, buffer, static_cast<size_t>(count));
      cursor_ += count;
      readLimit_ = std::max(readLimit_, cursor_);
      return;
    }
    TransferWrite(buffer, count);
  }
  // The next count bytes where the stream keeps them, the position moved past
  // them, for reading without a copy; valid until the stream next changes.
  // None, the position unmoved, when they are not all in a memory window.
  const uint8_t *ReadInPlace(int64_t count) {
    if (count < 0 || count > readLimit_ - cursor_ || window_ == nullptr)
      return nullptr;
    const uint8_t *at = window_ + cursor_;
    cursor_ += count;
    return at;
  }
  // Copies count bytes from source (all of it from its start when count is 0).
  int64_t CopyFrom(TStream &source, int64_t count);

  // Little-endian values, as every stored format here keeps them.
  template <typename T> T ReadValue() {
    T value;
    ReadBuffer(&value, sizeof value);
    return value;
  }
  template <typename T> void WriteValue(T value) { WriteBuffer(&value, sizeof value); }

protected:
  // A stream that keeps its bytes in memory lends them to the transfers above
  // through a window: its position is cursor_ (an offset into window_), bytes
  // up to readLimit_ can be read and up to writeLimit_ written there without a
  // virtual call. A write that ends past readLimit_ moves it along, so such a
  // stream takes readLimit_ as its size. Limits at or below cursor_ send every
  // transfer to Read and Write; a stream without a window leaves them at 0.
  uint8_t *window_ = nullptr;
  int64_t cursor_ = 0;
  int64_t readLimit_ = 0;
  int64_t writeLimit_ = 0;

  TStream(const TStream &) = default;
  TStream &operator=(const TStream &) = default;
  // Read and Seek of a stream whose bytes all lie in its window, up to readLimit_.
  int64_t ReadWindow(void *buffer, int64_t count);
  int64_t SeekWindow(int64_t offset, TSeekOrigin origin);

private:
  void TransferRead(void *buffer, int64_t count);
  void TransferWrite(const void *buffer, int64_t count);
};

// Bytes in memory: the position is the window's cursor, the size its read
// limit, and the capacity beyond the size its write limit.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  // The window points into the stream's own bytes, which a copy must not share.
  TMemoryStream(const TMemoryStream &) = delete;
  TMemoryStream &operator=(const TMemoryStream &) = delete;

  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return readLimit_; }
  void SetSize(int64_t size) override;
  // Room for capacity bytes, so that writing up to there allocates nothing.
  void Reserve(int64_t capacity);

  void Clear();
  void LoadFromStream(TStream &source);
  void LoadFromFile(const std::string &fileName);
  void SaveToStream(TStream &dest);
  void SaveToFile(const std::string &fileName);

  uint8_t *Memory() { return window_; }
  std::span<const uint8_t> Bytes() const {
    return std::span<const uint8_t>(window_, static_cast<size_t>(readLimit_));
  }
  std::string AsString() const {
    return std::string(reinterpret_cast<const char *>(window_), static_cast<size_t>(readLimit_));
  }

private:
  void Grow(int64_t needed);
  // Writes go through the window only from within the bytes: past the end
  // there is a gap that Write fills with zeros first.
  void OpenWindow() { writeLimit_ = cursor_ <= readLimit_ ? capacity_ : 0; }

  std::unique_ptr<uint8_t[]> data_;
  int64_t capacity_ = 0;
};

// A read-only stream over bytes it does not own.
class TBytesStream : public TStream {
public:
  TBytesStream(const void *data, int64_t size) {
    // Never written through: the write limit stays 0.
    window_ = const_cast<uint8_t *>(static_cast<const uint8_t *>(data));
    readLimit_ = size;
  }
  explicit TBytesStream(const std::string &bytes) : TBytesStream(bytes.data(), bytes.size()) {}
  TBytesStream(const TBytesStream &) = default;
  TBytesStream &operator=(const TBytesStream &) = default;
  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return readLimit_; }
};

// File modes as the class library combines them: an open mode or fmCreate,
// or'ed with a share mode.
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareCompat = 0x0000;
constexpr uint32_t fmShareExclusive = 0x0010;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmShareDenyRead = 0x0030;
constexpr uint32_t fmShareDenyNone = 0x0040;
constexpr uint32_t fmCreate = 0xFF00;

class TFileStream : public TStream {
public:
  // fmCreate creates the file or, once it holds the file's exclusive lock,
  // empties it; an exclusive share mode takes an exclusive lock on it for the
  // life of the stream. Opening anything but a regular file (creating may be
  // given a device or a pipe) raises, as does a lock held elsewhere:
  // EFCreateError or EFOpenError naming the file.
  TFileStream(const std::string &fileName, uint32_t mode);
  // Adopts a descriptor that the caller opened.
  TFileStream(int fd, std::string fileName);
  // Closes without raising: a writer that must know its bytes reached the
  // file calls Close first.
  ~TFileStream() override;
  TFileStream(const TFileStream &) = delete;
  TFileStream &operator=(const TFileStream &) = delete;

  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  // Up to count bytes read from, or written at, the byte offset, without
  // moving the position; as many as moved.
  int64_t ReadAt(int64_t offset, void *buffer, int64_t count);
  int64_t WriteAt(int64_t offset, const void *buffer, int64_t count);
  // Appends count bytes of source, from its byte offset on, at this stream's
  // position, copied inside the system where it can (the source's position
  // stays). A short source raises EReadError, a failed write EWriteError.
  void CopyRange(TFileStream &source, int64_t offset, int64_t count);
  // Closes the file; what the system could not finish writing raises
  // EWriteError naming the file. Closing again does nothing.
  void Close();

  const std::string &FileName() const { return fileName_; }
  int Handle() const { return fd_; }
  // Whether the open file is a plain file: only such a file is a writer's to
  // remove when its document fails; a device or a pipe never is.
  bool IsRegularFile() const;

private:
  int fd_ = -1;
  std::string fileName_;
};
