// Byte streams of the class library: the abstract stream with exact reads and
// writes, a memory stream and a file stream with 64-bit positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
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
  // "Stream write error" when fewer bytes move.
  void ReadBuffer(void *buffer, int64_t count);
  void WriteBuffer(const void *buffer, int64_t count);
  // Copies count bytes from source (all of it from its start when count is 0).
  int64_t CopyFrom(TStream &source, int64_t count);

  // Little-endian values, as every stored format here keeps them.
  template <typename T> T ReadValue() {
    T value;
    ReadBuffer(&value, sizeof value);
    return value;
  }
  template <typename T> void WriteValue(T value) { WriteBuffer(&value, sizeof value); }
};

class TMemoryStream : public TStream {
public:
  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;

  void Clear();
  void LoadFromStream(TStream &source);
  void LoadFromFile(const std::string &fileName);
  void SaveToStream(TStream &dest);
  void SaveToFile(const std::string &fileName);

  uint8_t *Memory() { return data_.data(); }
  const std::vector<uint8_t> &Bytes() const { return data_; }
  std::string AsString() const { return std::string(data_.begin(), data_.end()); }

private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// A read-only stream over bytes it does not own.
class TBytesStream : public TStream {
public:
  TBytesStream(const void *data, int64_t size)
      : data_(static_cast<const uint8_t *>(data)), size_(size) {}
  explicit TBytesStream(const std::string &bytes) : TBytesStream(bytes.data(), bytes.size()) {}
  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }

private:
  const uint8_t *data_;
  int64_t size_;
  int64_t position_ = 0;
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
  // fmCreate creates or truncates the file; an exclusive share mode takes an
  // exclusive lock on it for the life of the stream. Raises EFCreateError or
  // EFOpenError naming the file.
  TFileStream(const std::string &fileName, uint32_t mode);
  // Adopts a descriptor that the caller opened.
  TFileStream(int fd, std::string fileName);
  ~TFileStream() override;
  TFileStream(const TFileStream &) = delete;
  TFileStream &operator=(const TFileStream &) = delete;

  int64_t Read(void *buffer, int64_t count) override;
  int64_t Write(const void *buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const std::string &FileName() const { return fileName_; }
  int Handle() const { return fd_; }

private:
  int fd_ = -1;
  std::string fileName_;
};
