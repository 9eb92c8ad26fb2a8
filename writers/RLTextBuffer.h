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
    constexpr size_t longest = 20; // a sign and 19 digits
    if (Room() < longest)
      Grow(longest);
    uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0)
      *end_++ = '-';
    // Page coordinates mostly have four digits or fewer.
    size_t digits = rest < 10 ? 1 : rest < 100 ? 2 : rest < 1000 ? 3 : 4;
    for (uint64_t v = rest / 10000; v != 0; v /= 10)
      ++digits;
    end_ += digits;
    // Written from the last digit back, two at a time.
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    char *p = end_;
    for (; rest >= 100; rest /= 100) {
      p -= 2;
      std::memcpy(p, pairs + rest % 100 * 2, 2);
    }
    if (rest >= 10)
      std::memcpy(p - 2, pairs + rest * 2, 2);
    else
      p[-1] = static_cast<char>('0' + rest);
  }

  const char *Data() const { return data_.get(); }
  size_t Size() const { return static_cast<size_t>(end_ - data_.get()); }
  bool Empty() const { return end_ == data_.get(); }
  char Back() const { return end_[-1]; }
  std::string_view View() const { return {Data(), Size()}; }
  std::string Str() const { return std::string(View()); }
  void Clear() { end_ = data_.get(); }

private:
  size_t Room() const { return static_cast<size_t>(limit_ - end_); }
  // Room for count more bytes, at least doubling what is there.
  void Grow(size_t count);

  std::unique_ptr<char[]> data_;
  char *end_ = nullptr, *limit_ = nullptr;
};
