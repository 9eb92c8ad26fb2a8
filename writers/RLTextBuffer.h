// A growing text buffer for the writers that build their files out of many
// short pieces: a literal's length is known where it is written, a number is
// written in place, and each piece costs one bound check and one copy.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class TRLTextBuffer {
public:
  TRLTextBuffer() = default;
  TRLTextBuffer(const TRLTextBuffer &) = delete;
  TRLTextBuffer &operator=(const TRLTextBuffer &) = delete;

  // A string literal, copied without measuring it.
  template <size_t N> void Put(const char (&text)[N]) {
    constexpr size_t count = N - 1;
    if (count > Room())
      Grow(count);
    std::memcpy(end_, text, count);
    end_ += count;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  void Put(const char *text, size_t count) {
    if (count > Room())
      Grow(count);
    if (count)
      std::memcpy(end_, text, count);
    end_ += count;
  }
  void Put(char c) {
    if (end_ == limit_)
      Grow(1);
    *end_++ = c;
  }
  // A whole number in decimal, with a minus sign when below zero.
  void PutInt(int64_t value) {
    if (Room() < LongestInt)
      Grow(LongestInt);
    end_ = WriteInt(end_, value);
  }

  // Room for count more bytes, and where they go: pieces written there with
  // the static Write functions cost no check each, and Commit takes the end
  // of the last. A line of known longest length is built so.
  char *Reserve(size_t count) {
    if (count > Room())
      Grow(count);
    return end_;
  }
  void Commit(char *end) { end_ = end; }
  // The most bytes WriteInt writes: a sign and 19 digits.
  static constexpr size_t LongestInt = 20;
  template <size_t N> static char *Write(char *p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
  }
  static char *Write(char *p, std::string_view text) {
    if (!text.empty())
      std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }
  // PutInt at p; answers the place after the number.
  static char *WriteInt(char *p, int64_t value) {
    // Page coordinates and their twips mostly have five digits or fewer:
    // those are written here, pair by pair, the rest out of line.
    if (static_cast<uint64_t>(value) >= 100000)
      return WriteLongInt(p, value);
    auto v = static_cast<uint32_t>(value);
    if (v < 100) {
      if (v < 10) {
        *p = static_cast<char>('0' + v);
        return p + 1;
      }
      return PutPair(p, v);
    }
    if (v < 10000) {
      uint32_t high = v / 100;
      if (high < 10)
        *p++ = static_cast<char>('0' + high);
      else
        p = PutPair(p, high);
      return PutPair(p, v % 100);
    }
    *p++ = static_cast<char>('0' + v / 10000);
    p = PutPair(p, v / 100 % 100);
    return PutPair(p, v % 100);
  }

  const char *Data() const { return data_.get(); }
  size_t Size() const { return static_cast<size_t>(end_ - data_.get()); }
  bool Empty() const { return end_ == data_.get(); }
  char Back() const { return end_[-1]; }
  std::string_view View() const { return {Data(), Size()}; }
  std::string Str() const { return std::string(View()); }
  void Clear() { end_ = data_.get(); }

private:
  // The two digits of a number below 100 at p; answers the place after them.
  static char *PutPair(char *p, uint32_t value) {
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    std::memcpy(p, pairs + value * 2, 2);
    return p + 2;
  }
  size_t Room() const { return static_cast<size_t>(limit_ - end_); }
  // Room for count more bytes, at least doubling what is there.
  void Grow(size_t count);
  // WriteInt of any value.
  static char *WriteLongInt(char *p, int64_t value);

  std::unique_ptr<char[]> data_;
  char *end_ = nullptr, *limit_ = nullptr;
};
