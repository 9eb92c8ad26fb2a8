// Object numbering of the PDF writer: the byte count of what it wrote, the
// object numbers it hands out and reserves, the offsets of the objects and the
// cross-reference table with the trailer that lists them.
#include "writers/RLPDFWriter.h"

#include <algorithm>
#include <cstdio>

using namespace RLPDFFilter;

// Keeps the bookkeeping that lets a PDF be written front to back. Sequential and reserved numbers
// come from one range without clashing, and opening an object records the current byte count as
// its offset. Recent offsets stay in a window in memory while older ones go to a temporary file,
// so memory stays small on long documents. The cross-reference table is written last: it walks all
// numbers in order and throws if one handed out was never written. A separate list packs ascending
// numbers into a few bytes each.
void TRLPDFNumberList::Clear() {
  steps_.clear();
  count_ = last_ = 0;
}

// Stores the distance from the previous number, seven bits per byte, lowest first, with the top
// bit set while more follow. A first number of 300 becomes the bytes 172 and 2. As last_ starts at
// 0, zero and negative numbers are refused too.
void TRLPDFNumberList::Add(int n) {
  if (n <= last_)
    throw EInvalidOperation("PDF object numbers must ascend");
  unsigned step = static_cast<unsigned>(n - last_);
  while (step >= 128) {
    steps_.push_back(static_cast<uint8_t>(step | 128));
    step >>= 7;
  }
  steps_.push_back(static_cast<uint8_t>(step));
  last_ = n;
  ++count_;
}

void TRLPDFXref::Clear() {
  spill_.reset();
  base_ = 1;
  window_.clear();
  holes_.clear();
  late_.clear();
}

void TRLPDFXref::Set(int n, int64_t offset) {
  auto twice = [n] {
    return EInvalidOperation("PDF object " + std::to_string(n) + " written twice");
  };
  // This number's slot is already in the file, which is not rewritten: only a number spilled as a
  // hole may still come, and it goes to late_. Spills append holes in ascending order, which the
  // binary search relies on.
  if (n < base_) {
    if (!std::binary_search(holes_.begin(), holes_.end(), n))
      throw twice();
    for (const auto &entry : late_)
      if (entry.first == n)
        throw twice();
    late_.push_back({n, offset});
    return;
  }
  size_t i = static_cast<size_t>(n - base_);
  // Skipped numbers get -1, meaning not written yet, since 0 is a valid offset.
  if (i >= window_.size())
    window_.resize(i + 1, -1);
  if (window_[i] >= 0)
    throw twice();
  window_[i] = offset;
  if (window_.size() >= 2 * Window)
    Spill();
}

// Moves the older Window entries out and keeps the newer ones, so numbers reserved shortly before
// can still be filled in memory. Entry k of the file, counted from 0, belongs to object k + 1.
void TRLPDFXref::Spill() {
  if (!spill_) {
    spill_.reset(std::tmpfile());
    if (!spill_)
      throw EInOutError("Cannot create the temporary file of the cross-reference table");
  }
  int64_t entries[Window];
  for (size_t i = 0; i < Window; ++i) {
    entries[i] = window_[i];
    if (entries[i] < 0)
      holes_.push_back(base_ + static_cast<int>(i));
  }
  if (std::fwrite(entries, sizeof entries[0], Window, spill_.get()) != Window)
    throw EWriteError("Stream write error");
  window_.erase(window_.begin(), window_.begin() + Window);
  base_ += static_cast<int>(Window);
}

void TRLPDFXref::ForEach(int highest, const std::function<void(int64_t)> &f) {
  auto missing = [](int n) {
    return EInvalidOperation("PDF object " + std::to_string(n) + " was never written");
  };
  int n = 1;
  if (spill_) {
    // The stream was last written to; C requires a flush or a reposition before reading it.
    std::fflush(spill_.get());
    std::rewind(spill_.get());
    int64_t entries[1024];
    size_t got;
    while (n < base_ && (got = std::fread(entries, sizeof entries[0], 1024, spill_.get())) > 0)
      for (size_t i = 0; i < got && n <= highest; ++i, ++n) {
        int64_t offset = entries[i];
        if (offset < 0) {
          auto late = std::find_if(late_.begin(), late_.end(),
                                   [n](const auto &entry) { return entry.first == n; });
          if (late == late_.end())
            throw missing(n);
          offset = late->second;
        }
        f(offset);
      }
    if (n < base_ && n <= highest)
      throw EReadError("Stream read error");
  }
  // Here n equals base_ unless highest was already passed, so the window is read from its first
  // slot.
  for (; n <= highest; ++n) {
    size_t i = static_cast<size_t>(n - base_);
    if (i >= window_.size() || window_[i] < 0)
      throw missing(n);
    f(window_[i]);
  }
}

void TRLPDFWriter::Put(const char *p, size_t n) {
  buffer_.append(p, n);
  MaybeFlush();
}

void TRLPDFWriter::WriteText(std::string_view s) {
  if (!s.empty())
    Put(s.data(), s.size());
}

void TRLPDFWriter::WriteLine(std::string_view s) {
  buffer_.append(s);
  buffer_.append("\r\n", 2);
  MaybeFlush();
}

void TRLPDFWriter::Flush() {
  if (buffer_.empty())
    return;
  out_.WriteBuffer(buffer_.data(), static_cast<int64_t>(buffer_.size()));
  // Flushed bytes move into this total before the buffer is emptied, so offsets keep counting from
  // the start of the output.
  flushed_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

int TRLPDFWriter::HighestObjectNumber() const { return std::max(lastSequential_, maxReserved_); }

int TRLPDFWriter::ReserveObjectNumber() {
  int n = HighestObjectNumber() + 1;
  maxReserved_ = n;
  outstanding_.push_back(n);
  return n;
}

// With 3 as the last sequential number and 4 and 5 reserved, this returns 6 and forgets both
// reservations, which stay valid for whoever holds them.
int TRLPDFWriter::NewObjectNumber() {
  int n = lastSequential_ + 1;
  // Outstanding reservations are ascending and every one is above the last
  // sequential number when made, so the front is the only one to look at.
  while (!outstanding_.empty() && outstanding_.front() <= n) {
    if (outstanding_.front() == n)
      ++n;
    outstanding_.pop_front();
  }
  lastSequential_ = n;
  return n;
}

void TRLPDFWriter::SetOffset(int n) {
  if (n <= 0 || n > HighestObjectNumber())
    throw EInvalidOperation("PDF object number " + std::to_string(n) + " was never handed out");
  offsets_.Set(n, ByteCount());
}

int TRLPDFWriter::OpenObject(int n, std::string_view opening) {
  if (n == 0)
    n = NewObjectNumber();
  // Must come before the number is appended, as the offset has to point at its first digit.
  SetOffset(n);
  AppendInt(buffer_, n);
  WriteLine(opening);
  return n;
}

int TRLPDFWriter::BeginObject(int n) { return OpenObject(n, " 0 obj <<"); }

void TRLPDFWriter::EndObject() { WriteLine(">> endobj"); }

int TRLPDFWriter::BeginPlainObject(int n) { return OpenObject(n, " 0 obj"); }

void TRLPDFWriter::EndPlainObject() { WriteLine("endobj"); }

int64_t TRLPDFWriter::BeginStream() {
  WriteLine(">>");
  WriteLine("stream");
  return ByteCount();
}

// Takes the count before the closing keyword, so subtracting the result of BeginStream gives the
// length of the data alone.
int64_t TRLPDFWriter::EndStream() {
  int64_t end = ByteCount();
  WriteLine("endstream");
  WriteLine("endobj");
  return end;
}

void TRLPDFWriter::EndStreamWithLength(int lengthNumber, int64_t start) {
  int64_t end = EndStream();
  // The length is known only now, so it follows as an object of its own: data from 1000 to 1250
  // gives 250.
  BeginPlainObject(lengthNumber);
  WriteLine(std::to_string(end - start));
  EndPlainObject();
}

void TRLPDFWriter::WriteCrossReference() {
  int highest = HighestObjectNumber();
  // Taken before the keyword is written, because startxref must give the position of the keyword
  // itself.
  int64_t xref = ByteCount();
  WriteLine("xref");
  WriteLine("0 " + std::to_string(highest + 1));
  WriteLine("0000000000 65535 f");
  offsets_.ForEach(highest, [&](int64_t offset) {
    // Ten digits, zero-padded, as long as a file's offsets have ten digits.
    if (offset < 0 || offset > 9999999999) {
      char entry[40];
      std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(offset));
      WriteText(entry);
      return;
    }
    // Entries are exactly 20 bytes, line end included, so readers can find one by its number.
    // Offset 1234 overwrites the last zeros and gives 0000001234.
    char entry[] = "0000000000 00000 n\r\n";
    DigitsBefore(entry + 10, static_cast<uint64_t>(offset));
    Put(entry, sizeof entry - 1);
  });
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size " + std::to_string(highest + 1));
  WriteLine("/Root " + Ref(catalog_));
  WriteLine("/Info " + Ref(info_));
  WriteLine(">>");
  WriteLine("startxref");
  WriteLine(std::to_string(xref));
  WriteLine("%%EOF");
}
