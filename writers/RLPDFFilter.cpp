// The PDF writer: number and string formatting, object numbering and the
// document's fixed objects, font objects and image objects.
#include "writers/RLPDFFilter.h"

#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaVCL.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"
#include "platform/system/Text1252.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace RLPDFFilter {

namespace {

// Writes N backwards from END, two digits at a time; returns the first character.
char *DigitsBefore(char *end, uint64_t n) {
  static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                  "25262728293031323334353637383940414243444546474849"
                                  "50515253545556575859606162636465666768697071727374"
                                  "75767778798081828384858687888990919293949596979899";
  while (n >= 100) {
    const char *pair = pairs + 2 * (n % 100);
    n /= 100;
    *--end = pair[1];
    *--end = pair[0];
  }
  if (n >= 10) {
    *--end = pairs[2 * n + 1];
    *--end = pairs[2 * n];
  } else
    *--end = static_cast<char>('0' + n);
  return end;
}

} // namespace

// Most numbers of a page are whole pixels in points or lie far from a rounding
// tie; for those the nearest ten-thousandth is computed exactly in integers.
// Returns false where only the exact decimal expansion can decide.
bool AppendNumFast(std::string &out, double x) {
  double scaled = std::fabs(x * 10000);
  if (!(scaled < 1e12))
    return false;
  // Below 2^40 both the whole part and the remainder are exact in double.
  auto n = static_cast<int64_t>(scaled);
  double rest = scaled - static_cast<double>(n), distance = rest;
  if (rest > 0.5) {
    ++n;
    distance = 1 - rest;
  }
  if (!(distance < 0.49))
    return false;
  char buf[32];
  char *end = buf + sizeof buf;
  char *p = end;
  int64_t whole = n / 10000;
  int frac = static_cast<int>(n % 10000);
  if (frac != 0) {
    int digits = 4;
    while (frac % 10 == 0) {
      frac /= 10;
      --digits;
    }
    for (int i = 0; i < digits; ++i, frac /= 10)
      *--p = static_cast<char>('0' + frac % 10);
    *--p = '.';
  }
  p = DigitsBefore(p, static_cast<uint64_t>(whole));
  if (std::signbit(x))
    *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
  return true;
}

void AppendNum(std::string &out, double x) {
  if (AppendNumFast(out, x))
    return;
  // Room for the largest double in fixed notation with its four decimals.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 4);
  if (r.ec != std::errc())
    throw EConvertError("Number out of range for PDF");
  char *end = r.ptr;
  char *dot = static_cast<char *>(std::memchr(buf, '.', end - buf));
  if (dot) {
    while (end[-1] == '0')
      --end;
    if (end[-1] == '.')
      --end;
  }
  out.append(buf, static_cast<size_t>(end - buf));
}

void AppendPt(std::string &out, double pixels) { AppendNum(out, pixels / 96 * 72); }

namespace {

// Room that PutWholePt needs: 19 digits, sign and fraction for any int64.
constexpr size_t WholePtRoom = 32;

// Writes the text of AppendWholePt at P; returns its end.
char *PutWholePt(char *p, int64_t pixels) {
  // Within this range pixels / 96 * 72 lies so close to the exact three
  // quarters that it rounds to them; beyond it the double's own digits count.
  constexpr int64_t exact = int64_t(1) << 26;
  if (pixels <= -exact || pixels >= exact) {
    std::string s;
    AppendPt(s, static_cast<double>(pixels));
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }
  if (pixels < 0) {
    *p++ = '-';
    pixels = -pixels;
  }
  uint64_t quarters = 3 * static_cast<uint64_t>(pixels);
  uint64_t whole = quarters / 4;
  int digits = 1;
  for (uint64_t rest = whole; rest >= 10; rest /= 10)
    ++digits;
  DigitsBefore(p + digits, whole);
  p += digits;
  // Three bytes are copied whatever the length; the room allows it.
  static constexpr char fractions[4][4] = {"", ".25", ".5", ".75"};
  static constexpr uint8_t lengths[4] = {0, 3, 2, 3};
  std::memcpy(p, fractions[quarters % 4], 3);
  return p + lengths[quarters % 4];
}

} // namespace

void AppendWholePt(std::string &out, int64_t pixels) {
  char buf[WholePtRoom];
  out.append(buf, static_cast<size_t>(PutWholePt(buf, pixels) - buf));
}

void AppendInt(std::string &out, int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<size_t>(r.ptr - buf));
}

std::string Num(double x) {
  std::string s;
  AppendNum(s, x);
  return s;
}

std::string Pt(double pixels) { return Num(pixels / 96 * 72); }

std::string Ref(int n) { return std::to_string(n) + " 0 R"; }

void AppendEscapedString(std::string &out, std::string_view s) {
  // Runs of plain characters go across in one piece.
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    bool delimiter = c == '(' || c == ')' || c == '\\';
    if (!delimiter && c >= 32 && c != 127)
      continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    if (delimiter) {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.append(escaped, 2);
    } else {
      const char octal[4] = {'\\', static_cast<char>('0' + (c >> 6)),
                             static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7))};
      out.append(octal, 4);
    }
  }
  out.append(s.data() + plain, s.size() - plain);
}

std::string EscapeString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  AppendEscapedString(out, s);
  return out;
}

std::string TextString(std::string_view s) {
  bool ascii =
      std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
  if (ascii)
    return "(" + EscapeString(s) + ")";
  // Readers take other bytes as their own encoding, not as code page 1252:
  // such a string goes as UTF-16BE with its byte-order mark, in hexadecimal.
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  out.reserve(5 + 4 * s.size() + 1);
  for (unsigned char c : s) {
    char32_t u = Text1252::ToUnicode(c);
    for (int shift = 12; shift >= 0; shift -= 4)
      out += hex[(u >> shift) & 15];
  }
  out += '>';
  return out;
}

std::string EscapeName(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    bool delimiter =
        std::string_view("()<>[]{}/%#").find(static_cast<char>(c)) != std::string_view::npos;
    if (c < 33 || c > 126 || delimiter) {
      out += '#';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else
      out += static_cast<char>(c);
  }
  return out;
}

std::string_view DashPattern(int penStyle) {
  switch (penStyle) {
  case 2: return "[3] 0 d";
  case 3: return "[1] 0 d";
  case 4: return "[2 1] 0 d";
  case 5: return "[3 5] 6 d";
  default:
    // Solid, inside frame, clear and unknown styles: a solid pattern, so no
    // dash of an earlier object stays in force.
    return "[] 0 d";
  }
}

std::string CreationTime(const std::tm &local) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

const char *const StandardFontNames[14] = {
    "Courier",          "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",        "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Symbol",           "Times-Roman",    "Times-Bold",        "Times-Italic",
    "Times-BoldItalic", "ZapfDingbats"};

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z')
      x -= 32;
    if (y >= 'a' && y <= 'z')
      y -= 32;
    if (x != y)
      return false;
  }
  return true;
}

std::string WithoutBlanks(std::string_view name) {
  std::string s;
  s.reserve(name.size());
  for (char c : name)
    if (c != ' ')
      s += c;
  return s;
}

} // namespace

std::string StandardBaseFont(std::string_view name, uint8_t style) {
  std::string base = WithoutBlanks(name);
  for (const char *standard : StandardFontNames) {
    if (!SameText(base, standard))
      continue;
    std::string_view canonical = standard;
    int variant = (style & 1) + (style & 2); // 0 regular, 1 bold, 2 italic, 3 both
    if (canonical == "Courier" || canonical == "Helvetica") {
      static const char *const suffix[4] = {"", "-Bold", "-Oblique", "-BoldOblique"};
      return std::string(canonical) + suffix[variant];
    }
    if (canonical == "Times-Roman") {
      static const char *const times[4] = {"Times-Roman", "Times-Bold", "Times-Italic",
                                           "Times-BoldItalic"};
      return times[variant];
    }
    return std::string(canonical);
  }
  return "";
}

bool IsSymbolicStandardFont(std::string_view baseFont) {
  return baseFont == "Symbol" || baseFont == "ZapfDingbats";
}

std::string TrueTypeBaseFont(std::string_view name, uint8_t style) {
  std::string suffix;
  bool bold = style & 1, italic = style & 2;
  if (bold && italic)
    suffix += ",BoldItalic";
  else if (bold)
    suffix += ",Bold";
  else if (italic)
    suffix += ",Italic";
  if (style & 4)
    suffix += ",Underline";
  if (style & 8)
    suffix += ",StrikeOut";
  std::string base = WithoutBlanks(name);
  // A name token holds at least one and at most 127 bytes; a long name is
  // cut before its suffix, between escapes, so the style still shows.
  if (base.empty())
    base = "Unnamed";
  std::string token = EscapeName(base);
  const size_t room = 127 - suffix.size();
  if (token.size() > room) {
    size_t cut = room;
    if (cut >= 1 && token[cut - 1] == '#')
      cut -= 1;
    else if (cut >= 2 && token[cut - 2] == '#')
      cut -= 2;
    token.resize(cut);
  }
  return token + suffix;
}

} // namespace RLPDFFilter

using namespace RLPDFFilter;

const TClassInfo &TRLPDFFilterDocumentInfo::StaticClass() {
  using T = TRLPDFFilterDocumentInfo;
  static const TClassInfo info = TClassBuilder<T>("TRLPDFFilterDocumentInfo")
                                     .String("Title", &T::Title)
                                     .String("Subject", &T::Subject)
                                     .String("Author", &T::Author)
                                     .String("KeyWords", &T::KeyWords)
                                     .String("Creator", &T::Creator)
                                     .String("Producer", &T::Producer)
                                     .Build();
  return info;
}

void TRLPDFFilterDocumentInfo::Assign(const TPersistent &source) {
  if (auto *info = dynamic_cast<const TRLPDFFilterDocumentInfo *>(&source))
    AssignInfo(info);
  else
    inherited::Assign(source);
}

void TRLPDFFilterDocumentInfo::AssignInfo(const TRLPDFFilterDocumentInfo *source) {
  static const TRLPDFFilterDocumentInfo empty;
  const TRLPDFFilterDocumentInfo &from = source ? *source : empty;
  Title = from.Title;
  Subject = from.Subject;
  Author = from.Author;
  KeyWords = from.KeyWords;
  Creator = from.Creator;
  Producer = from.Producer;
}

void TRLPDFNumberList::Clear() {
  steps_.clear();
  count_ = last_ = 0;
}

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

TRLPDFXref::~TRLPDFXref() {
  if (spill_)
    std::fclose(spill_);
}

void TRLPDFXref::Clear() {
  if (spill_)
    std::fclose(spill_);
  spill_ = nullptr;
  base_ = 1;
  window_.clear();
  holes_.clear();
  late_.clear();
}

void TRLPDFXref::Set(int n, int64_t offset) {
  auto twice = [n] {
    return EInvalidOperation("PDF object " + std::to_string(n) + " written twice");
  };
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
  if (i >= window_.size())
    window_.resize(i + 1, -1);
  if (window_[i] >= 0)
    throw twice();
  window_[i] = offset;
  if (window_.size() >= 2 * Window)
    Spill();
}

void TRLPDFXref::Spill() {
  if (!spill_) {
    spill_ = std::tmpfile();
    if (!spill_)
      throw EInOutError("Cannot create the temporary file of the cross-reference table");
  }
  int64_t entries[Window];
  for (size_t i = 0; i < Window; ++i) {
    entries[i] = window_[i];
    if (entries[i] < 0)
      holes_.push_back(base_ + static_cast<int>(i));
  }
  if (std::fwrite(entries, sizeof entries[0], Window, spill_) != Window)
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
    std::fflush(spill_);
    std::rewind(spill_);
    int64_t entries[1024];
    size_t got;
    while (n < base_ && (got = std::fread(entries, sizeof entries[0], 1024, spill_)) > 0)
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
  for (; n <= highest; ++n) {
    size_t i = static_cast<size_t>(n - base_);
    if (i >= window_.size() || window_[i] < 0)
      throw missing(n);
    f(window_[i]);
  }
}

namespace RLPDFFilter {

namespace {

// The measured face of a meta font, as a canvas at 96 pixels per inch gets it.
const FontMetrics::TSizedFont &MeasuredFace(const std::string &name, uint8_t style, int32_t size) {
  TFont f;
  f.SetName(name);
  f.SetStyle(style);
  f.SetSize(size);
  return f.Metrics();
}

} // namespace

// A report repeats its few fonts on every row and often one picture, so the
// measured faces and the last picture made ready are kept for the document.
struct TDrawCache {
  struct TFace {
    std::string Name;
    uint8_t Style;
    int32_t Size;
    // The font service keeps its faces for the life of the process.
    const FontMetrics::TSizedFont *Metrics;
    int OneWidth;
    // The font at an em of 1000 pixels, whose advances are the widths a reader
    // takes for it, under the name the font table keeps.
    const FontMetrics::TSizedFont *Units;

    // The text in those widths; codes outside the font's range have none.
    int64_t FontWidth(std::string_view text) const {
      const FontMetrics::TTextMetric &tm = Units->TextMetric();
      int64_t width = 0;
      for (unsigned char c : text)
        if (c >= tm.FirstChar && c <= tm.LastChar)
          width += Units->CharWidth(c);
      return width;
    }
  };
  std::vector<TFace> Faces;
  size_t LastFace = 0;

  const TFace &Face(const std::string &name, uint8_t style, int32_t size) {
    auto same = [&](const TFace &f) {
      return f.Style == style && f.Size == size && f.Name == name;
    };
    if (LastFace < Faces.size() && same(Faces[LastFace]))
      return Faces[LastFace];
    auto found = std::find_if(Faces.begin(), Faces.end(), same);
    if (found == Faces.end()) {
      const FontMetrics::TSizedFont &m = MeasuredFace(name, style, size);
      // 750 points at 96 pixels per inch, as the font objects measure it.
      const FontMetrics::TSizedFont &units =
          MeasuredFace(name.substr(0, TRLPDFWriter::FontNameLimit), style, 750);
      found = Faces.insert(Faces.end(), {name, style, size, &m, m.TextWidth("1"), &units});
    }
    LastFace = static_cast<size_t>(found - Faces.begin());
    return *found;
  }

  // Pictures larger than this are not held a second time.
  static constexpr size_t PictureLimit = 4 << 20;
  std::string PictureData;
  TRLPDFFilterImageFormat PictureFormat = ifJPeg;
  TPreparedImage Picture;
  bool HasPicture = false;

  const TPreparedImage *PictureOf(const std::string &data, TRLPDFFilterImageFormat format) const {
    return HasPicture && PictureFormat == format && PictureData == data ? &Picture : nullptr;
  }
  const TPreparedImage &KeepPicture(const std::string &data, TRLPDFFilterImageFormat format,
                                    TPreparedImage picture) {
    PictureData = data;
    PictureFormat = format;
    Picture = std::move(picture);
    HasPicture = true;
    return Picture;
  }
};

} // namespace RLPDFFilter

TRLPDFWriter::TRLPDFWriter(TStream &output) : out_(output) { buffer_.reserve(FlushSize + 4096); }

TRLPDFWriter::~TRLPDFWriter() = default;

TDrawCache &TRLPDFWriter::DrawCache() {
  if (!drawCache_)
    drawCache_ = std::make_unique<TDrawCache>();
  return *drawCache_;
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

int TRLPDFWriter::BeginObject(int n) {
  if (n == 0)
    n = NewObjectNumber();
  SetOffset(n);
  AppendInt(buffer_, n);
  WriteLine(" 0 obj <<");
  return n;
}

void TRLPDFWriter::EndObject() { WriteLine(">> endobj"); }

int TRLPDFWriter::BeginPlainObject(int n) {
  if (n == 0)
    n = NewObjectNumber();
  SetOffset(n);
  AppendInt(buffer_, n);
  WriteLine(" 0 obj");
  return n;
}

void TRLPDFWriter::EndPlainObject() { WriteLine("endobj"); }

int64_t TRLPDFWriter::BeginStream() {
  WriteLine(">>");
  WriteLine("stream");
  return ByteCount();
}

int64_t TRLPDFWriter::EndStream() {
  int64_t end = ByteCount();
  WriteLine("endstream");
  WriteLine("endobj");
  return end;
}

void TRLPDFWriter::AppendPoint(std::string &out, double x, double y) const {
  AppendPt(out, x);
  out += ' ';
  AppendPt(out, pageHeight_ - y);
}

namespace {

// A whole number of pixels in points, and a whole number, for TOperatorText.
struct WholePt {
  int64_t Pixels;
};
struct Int {
  int64_t Value;
};

// Gathers the text of an operator or two on the stack, so that it joins the
// output in one piece instead of number by number; when it runs short of
// room it passes on what it holds.
class TOperatorText {
public:
  explicit TOperatorText(std::string &out) : out_(out) {}
  TOperatorText(const TOperatorText &) = delete;
  TOperatorText &operator=(const TOperatorText &) = delete;
  // Whatever is still held joins the output.
  ~TOperatorText() { Done(); }

  template <size_t N> TOperatorText &operator<<(const char (&literal)[N]) {
    static_assert(N <= sizeof buf_);
    if (Room() < N - 1)
      Done();
    std::memcpy(p_, literal, N - 1);
    p_ += N - 1;
    return *this;
  }
  TOperatorText &operator<<(std::string_view s) {
    if (s.size() > Room())
      Done();
    if (s.size() > Room())
      out_.append(s);
    else {
      std::memcpy(p_, s.data(), s.size());
      p_ += s.size();
    }
    return *this;
  }
  TOperatorText &operator<<(char c) {
    if (Room() < 1)
      Done();
    *p_++ = c;
    return *this;
  }
  TOperatorText &operator<<(WholePt pt) {
    if (Room() < WholePtRoom)
      Done();
    p_ = PutWholePt(p_, pt.Pixels);
    return *this;
  }
  TOperatorText &operator<<(Int n) {
    if (Room() < 24)
      Done();
    p_ = std::to_chars(p_, p_ + 24, n.Value).ptr;
    return *this;
  }
  // Adds what is held to the output.
  void Done() {
    out_.append(buf_, static_cast<size_t>(p_ - buf_));
    p_ = buf_;
  }

private:
  size_t Room() const { return static_cast<size_t>(buf_ + sizeof buf_ - p_); }

  std::string &out_;
  char buf_[256];
  char *p_ = buf_;
};

// The 256 fractions c / 255 a colour component can be, formatted once.
struct TComponentTexts {
  std::string Text[256];
  TComponentTexts() {
    for (int c = 0; c < 256; ++c)
      AppendNum(Text[c], c / 255.0);
  }
};

bool SamePen(const TRLPDFPen &a, const TRLPDFPen &b) {
  return a.Style == b.Style && a.Width == b.Width && a.Color.Red == b.Color.Red &&
         a.Color.Green == b.Color.Green && a.Color.Blue == b.Color.Blue;
}

bool SameColor(const TRLPDFColor &a, const TRLPDFColor &b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

} // namespace

// Differences are taken in 64 bits, so no bounds of a damaged page overflow.
void TRLPDFWriter::AppendRect(std::string &out, int left, int top, int right, int bottom) const {
  TOperatorText ops(out);
  ops << WholePt{left} << ' ' << WholePt{int64_t(pageHeight_) - bottom} << ' '
      << WholePt{int64_t(right) - left} << ' ' << WholePt{int64_t(bottom) - top};
}

void TRLPDFWriter::AppendColor(std::string &out, const TRLPDFColor &c) {
  static const TComponentTexts components;
  TOperatorText ops(out);
  ops << components.Text[c.Red] << ' ' << components.Text[c.Green] << ' '
      << components.Text[c.Blue];
}

std::string TRLPDFWriter::Point(double x, double y) const {
  std::string s;
  AppendPoint(s, x, y);
  return s;
}

std::string TRLPDFWriter::Rect(int left, int top, int right, int bottom) const {
  std::string s;
  AppendRect(s, left, top, right, bottom);
  return s;
}

std::string TRLPDFWriter::Color(const TRLPDFColor &c) {
  std::string s;
  AppendColor(s, c);
  return s;
}

void TRLPDFWriter::WriteStrokeSettings(const TRLPDFPen &pen) {
  if (strokeText_.empty() || !SamePen(pen, strokePen_)) {
    strokePen_ = pen;
    strokeText_.clear();
    TOperatorText ops(strokeText_);
    // A damaged page may hold a negative width, which no reader accepts.
    ops << WholePt{IsClearPen(pen) || pen.Width < 0 ? 0 : pen.Width} << " w\r\n0 J\r\n"
        << DashPattern(pen.Style) << "\r\n";
    ops.Done();
    AppendColor(strokeText_, pen.Color);
    strokeText_ += " RG\r\n";
  }
  buffer_ += strokeText_;
}

void TRLPDFWriter::WriteFillColor(const TRLPDFColor &color) {
  if (fillText_.empty() || !SameColor(color, fillColor_)) {
    fillColor_ = color;
    fillText_.clear();
    AppendColor(fillText_, color);
    fillText_ += " rg\r\n";
  }
  buffer_ += fillText_;
}

void TRLPDFWriter::WriteRectPath(int left, int top, int right, int bottom) {
  AppendRect(buffer_, left, top, right, bottom);
  buffer_ += " re\r\n";
}

bool TRLPDFWriter::BeginShape(const TRLPDFPen &pen, const TRLPDFBrush &brush) {
  bool stroke = !IsClearPen(pen), fill = !IsClearBrush(brush);
  if (stroke)
    WriteStrokeSettings(pen);
  if (fill)
    WriteFillColor(brush.Color);
  return stroke || fill;
}

const char *TRLPDFWriter::PaintOperator(const TRLPDFPen &pen, const TRLPDFBrush &brush) {
  if (IsClearBrush(brush))
    return "s";
  if (IsClearPen(pen))
    return "f";
  return "b";
}

void TRLPDFWriter::WritePixel(int left, int top, int right, int bottom, const TRLPDFColor &color) {
  buffer_ += "0 w\r\n0 J\r\n";
  WriteFillColor(color);
  WriteRectPath(left, top, right, bottom);
  buffer_ += "f\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteLineObject(const TRLPDFPen &pen, int x1, int y1, int x2, int y2) {
  if (IsClearPen(pen))
    return;
  WriteStrokeSettings(pen);
  TOperatorText ops(buffer_);
  ops << WholePt{x1} << ' ' << WholePt{int64_t(pageHeight_) - y1} << " m\r\n"
      << WholePt{x2} << ' ' << WholePt{int64_t(pageHeight_) - y2} << " l\r\nS\r\n";
  ops.Done();
  MaybeFlush();
}

void TRLPDFWriter::WriteRectangle(const TRLPDFPen &pen, const TRLPDFBrush &brush, int left, int top,
                                  int right, int bottom) {
  // Rectangles are filled only, so a frame keeps exactly the width of its bounds.
  if (IsClearBrush(brush))
    return;
  WriteStrokeSettings(pen);
  WriteFillColor(brush.Color);
  WriteRectPath(left, top, right, bottom);
  buffer_ += "f\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteFillRect(const TRLPDFBrush &brush, int left, int top, int right,
                                 int bottom) {
  if (IsClearBrush(brush))
    return;
  buffer_ += "0 w\r\n";
  WriteFillColor(brush.Color);
  WriteRectPath(left, top, right, bottom);
  buffer_ += "f\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteEllipse(const TRLPDFPen &pen, const TRLPDFBrush &brush, int left, int top,
                                int right, int bottom) {
  if (!BeginShape(pen, brush))
    return;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < 36; ++i) {
    double t = i * 2 * pi / 36;
    double x = std::cos(t) * (double(right) - left) / 2 + (double(left) + right) / 2;
    double y = std::sin(t) * (double(bottom) - top) / 2 + (double(top) + bottom) / 2;
    AppendPoint(buffer_, x, y);
    buffer_ += i == 0 ? " m " : " l ";
  }
  buffer_ += PaintOperator(pen, brush);
  buffer_ += "\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteSetClip(int left, int top, int right, int bottom) {
  ++clipDepth_;
  buffer_ += "q\r\n";
  WriteRectPath(left, top, right, bottom);
  buffer_ += "W n\r\n";
  MaybeFlush();
}

// A reset without a clip before it restores nothing, so the saves of the
// page stay balanced.
void TRLPDFWriter::WriteResetClip() {
  if (clipDepth_ == 0)
    return;
  --clipDepth_;
  WriteLine("Q");
}

void TRLPDFWriter::WriteTextObject(const TRLPDFText &t) {
  // Pixel arithmetic in 64 bits: integer divisions as the page does them,
  // without overflow for the bounds of a damaged page.
  const int64_t w1 = t.OneWidth, left = t.Left, top = t.Top, right = t.Right, bottom = t.Bottom;
  const int64_t tw = t.TextWidth, th = t.TextHeight;
  buffer_ += "q\r\n";
  WriteFillColor(t.Color);
  TOperatorText ops(buffer_);
  if (!(t.Flags & 1)) {
    // The clip gives the text room of one "1" on the side it may run over.
    int64_t l = left, r = right;
    switch (t.Alignment) {
    case 1: r = right + w1; break;
    case 2: l = left - w1; break;
    case 3:
    case 4:
      l = left - w1 / 2;
      r = right + w1 / 2;
      break;
    default: break;
    }
    ops << WholePt{l} << ' ' << WholePt{pageHeight_ - bottom} << ' ' << WholePt{r - l} << ' '
        << WholePt{bottom - top} << " re\r\nW n\r\n";
  }
  int64_t x;
  switch (t.Alignment) {
  case 2: x = right - tw - w1; break;
  case 3: x = (left + right - tw) / 2; break;
  default: x = t.OriginX; break;
  }
  const int64_t h = pageHeight_;
  int64_t b;
  switch (t.Layout) {
  case 1: b = h - (top + th); break;
  case 3: b = h - ((top + bottom - th) / 2 + th); break;
  default: b = h - bottom; break;
  }
  b += th / 4;
  int font = RegisterFont(t.FontName, t.FontStyle);
  // The size is the em the page measured at, and the scale takes the font's
  // widths to the hinted advances, so a reader draws the text as wide as the
  // page laid it out.
  ops << "BT\r\n/F" << Int{font} << ' ' << WholePt{t.PixelEm} << " Tf\r\n";
  ops.Done();
  if (t.PixelEm > 0 && t.FontWidth > 0) {
    std::string scale;
    AppendNum(scale, 100000.0 * static_cast<double>(tw) /
                         (static_cast<double>(t.PixelEm) * static_cast<double>(t.FontWidth)));
    if (scale != "100") {
      buffer_ += scale;
      buffer_ += " Tz\r\n";
    }
  }
  ops << WholePt{x} << ' ' << WholePt{b} << " Td\r\n(";
  ops.Done();
  AppendEscapedString(buffer_, t.Text);
  buffer_ += ") Tj\r\nET\r\nQ\r\n";
  MaybeFlush();
}

void TRLPDFWriter::WriteImagePlacement(int index, int left, int top, int right, int bottom) {
  if (index <= 0)
    return;
  TOperatorText ops(buffer_);
  ops << "q\r\n1 0 0 1 " << WholePt{left} << ' ' << WholePt{int64_t(pageHeight_) - bottom}
      << " cm\r\n"
      << WholePt{int64_t(right) - left} << " 0 0 " << WholePt{int64_t(bottom) - top}
      << " 0 0 cm\r\n/Image" << Int{index} << " Do\r\nQ\r\n";
  ops.Done();
  MaybeFlush();
}

void TRLPDFWriter::BeginDocument(int widthPx, int heightPx, const TRLPDFFilterDocumentInfo &info,
                                 const std::string &creationTime) {
  docWidth_ = widthPx;
  docHeight_ = heightPx;
  pageHeight_ = heightPx;
  flushed_ = 0;
  buffer_.clear();
  offsets_.Clear();
  lastSequential_ = maxReserved_ = 0;
  outstanding_.clear();
  pages_.Clear();
  fonts_.clear();
  images_.Clear();
  drawCache_.reset();

  WriteLine("%PDF-1.2");
  info_ = BeginObject(0);
  WriteLine("/CreationDate(" + EscapeString(creationTime) + ")");
  const std::pair<const char *, const std::string *> entries[] = {
      {"/Title", &info.Title},       {"/Subject", &info.Subject}, {"/Author", &info.Author},
      {"/Keywords", &info.KeyWords}, {"/Creator", &info.Creator}, {"/Producer", &info.Producer}};
  for (const auto &[key, value] : entries)
    if (!value->empty())
      WriteLine(key + TextString(*value));
  EndObject();

  catalog_ = BeginObject(0);
  WriteLine("/Type/Catalog");
  pageTree_ = ReserveObjectNumber();
  WriteLine("/Pages " + Ref(pageTree_));
  EndObject();
  resources_ = ReserveObjectNumber();
}

void TRLPDFWriter::BeginPage(int widthPx, int heightPx) {
  pageHeight_ = heightPx;
  pages_.Add(BeginObject(0));
  WriteLine("/Type/Page");
  WriteLine("/Parent " + Ref(pageTree_));
  WriteLine("/Resources " + Ref(resources_));
  WriteLine("/MediaBox [ 0 0 " + Pt(widthPx) + " " + Pt(heightPx) + " ]");
  contents_ = ReserveObjectNumber();
  clipDepth_ = 0;
  WriteLine("/Contents " + Ref(contents_));
  EndObject();
  length_ = ReserveObjectNumber();
  BeginObject(contents_);
  WriteLine("/Length " + Ref(length_));
  streamStart_ = BeginStream();
}

void TRLPDFWriter::EndPage() {
  // Clips never reset are closed with the page.
  for (; clipDepth_ > 0; --clipDepth_)
    WriteLine("Q");
  int64_t end = EndStream();
  BeginPlainObject(length_);
  WriteLine(std::to_string(end - streamStart_));
  EndPlainObject();
}

int TRLPDFWriter::RegisterFont(std::string_view name, uint8_t style) {
  std::string_view cut = name.substr(0, FontNameLimit);
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].Style == style && SameText(fonts_[i].Name, cut))
      return static_cast<int>(i) + 1;
  fonts_.push_back({std::string(cut), style, ReserveObjectNumber()});
  return static_cast<int>(fonts_.size());
}

bool TRLPDFWriter::WriteStandardFont(int index) {
  const TRLPDFFontEntry &font = fonts_.at(index - 1);
  std::string base = StandardBaseFont(font.Name, font.Style);
  if (base.empty())
    return false;
  BeginObject(font.Number);
  WriteText("/Type/Font/Subtype");
  WriteText("/Type1/Name/F" + std::to_string(index) + "/BaseFont/" + EscapeName(base));
  if (!IsSymbolicStandardFont(base))
    WriteText("/Encoding/WinAnsiEncoding");
  WriteLine("");
  EndObject();
  return true;
}

void TRLPDFWriter::WriteTrueTypeFont(int index, const TRLPDFFontMetrics &m) {
  const TRLPDFFontEntry &font = fonts_.at(index - 1);
  if (m.FirstChar < 0 || m.LastChar > 255 || m.FirstChar > m.LastChar)
    throw EInvalidOperation("Font \"" + font.Name + "\" defines no character range");
  std::string base = TrueTypeBaseFont(font.Name, font.Style);
  BeginObject(font.Number);
  WriteText("/Type/Font/Subtype");
  WriteLine("/TrueType/Name/F" + std::to_string(index) + "/BaseFont/" + base);
  WriteLine("/FirstChar " + std::to_string(m.FirstChar));
  WriteLine("/LastChar " + std::to_string(m.LastChar));
  WriteLine("/Widths [");
  std::string widths;
  for (int c = m.FirstChar; c <= m.LastChar; ++c) {
    if (c > m.FirstChar && (c - m.FirstChar) % 18 == 0)
      widths += "\r\n";
    widths += std::to_string(m.Widths[c]) + " ";
  }
  WriteLine(widths);
  WriteLine("]");
  int descriptor = ReserveObjectNumber();
  WriteLine("/FontDescriptor " + Ref(descriptor));
  WriteText("/Encoding/WinAnsiEncoding");
  WriteLine("");
  EndObject();

  BeginObject(descriptor);
  WriteLine("/Type/FontDescriptor");
  WriteLine("/FontName/" + base);
  WriteLine("/Flags " + std::to_string(m.Flags));
  WriteLine("/FontBBox [ " + std::to_string(m.BBoxLeft) + " " + std::to_string(m.BBoxBottom) + " " +
            std::to_string(m.BBoxRight) + " " + std::to_string(m.BBoxTop) + " ]");
  WriteLine("/MissingWidth 0");
  WriteLine("/StemV 73");
  WriteLine("/StemH 73");
  WriteLine("/ItalicAngle " + std::to_string(m.ItalicAngle));
  WriteLine("/CapHeight " + std::to_string(m.CapHeight));
  WriteLine("/XHeight " + std::to_string(m.XHeight));
  WriteLine("/Ascent " + std::to_string(m.Ascent));
  // The metrics measure the descent downwards; PDF wants it below the baseline.
  WriteLine("/Descent " + std::to_string(-m.Descent));
  WriteLine("/Leading " + std::to_string(m.Leading));
  WriteLine("/MaxWidth " + std::to_string(m.MaxWidth));
  WriteLine("/AvgWidth " + std::to_string(m.AvgWidth));
  EndObject();
}

int TRLPDFWriter::WriteBitmapImage(int width, int height, const uint8_t *rgb) {
  static const char hex[] = "0123456789ABCDEF";
  int length = ReserveObjectNumber();
  images_.Add(BeginObject(0));
  int index = images_.Count();
  WriteLine("/Type/XObject");
  WriteLine("/Subtype/Image");
  WriteLine("/Width " + std::to_string(width));
  WriteLine("/Height " + std::to_string(height));
  WriteLine("/ColorSpace/DeviceRGB");
  WriteLine("/BitsPerComponent 8");
  WriteLine("/Length " + Ref(length));
  WriteLine("/Filter [/ASCIIHexDecode]");
  int64_t start = BeginStream();
  // 14 pixels make 84 digits, the first count at or past 80: one line each.
  char line[14 * 6 + 2];
  int used = 0;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  for (size_t i = 0; i < count; ++i) {
    line[used++] = hex[rgb[i] >> 4];
    line[used++] = hex[rgb[i] & 15];
    if (used >= 80 && i % 3 == 2) {
      line[used++] = '\r';
      line[used++] = '\n';
      Put(line, used);
      used = 0;
    }
  }
  if (used)
    Put(line, used);
  WriteLine(">");
  int64_t end = EndStream();
  BeginPlainObject(length);
  WriteLine(std::to_string(end - start));
  EndPlainObject();
  return index;
}

int TRLPDFWriter::WriteJPEGImage(int width, int height, bool gray, const std::string &jpegBytes) {
  int length = ReserveObjectNumber();
  images_.Add(BeginObject(0));
  int index = images_.Count();
  WriteLine("/Type/XObject/Subtype/Image");
  WriteLine("/Width " + std::to_string(width));
  WriteLine("/Height " + std::to_string(height));
  WriteLine(gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
  WriteLine("/BitsPerComponent 8");
  WriteLine("/Length " + Ref(length));
  WriteLine("/Filter/DCTDecode");
  int64_t start = BeginStream();
  WriteText(jpegBytes);
  WriteLine("");
  int64_t end = EndStream();
  BeginPlainObject(length);
  WriteLine(std::to_string(end - start));
  EndPlainObject();
  return index;
}

void TRLPDFWriter::EndDocument() {
  BeginObject(resources_);
  WriteLine("/ProcSet [ /PDF/Text/ImageB ]");
  WriteLine("/Font <<");
  for (size_t i = 0; i < fonts_.size(); ++i)
    WriteLine("/F" + std::to_string(i + 1) + " " + Ref(fonts_[i].Number));
  WriteLine(">>");
  WriteLine("/XObject <<");
  int image = 0;
  images_.ForEach([&](int n) { WriteLine("/Image" + std::to_string(++image) + " " + Ref(n)); });
  WriteLine(">>");
  EndObject();

  BeginObject(pageTree_);
  WriteLine("/Type/Pages");
  WriteLine("/Count " + std::to_string(pages_.Count()));
  WriteLine("/MediaBox [ 0 0 " + Pt(docWidth_) + " " + Pt(docHeight_) + " ]");
  WriteText("/Kids [ ");
  pages_.ForEach([&](int p) {
    AppendInt(buffer_, p);
    WriteText(" 0 R ");
  });
  WriteLine("]");
  EndObject();

  int highest = HighestObjectNumber();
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
  Flush();
}

// ---------------------------------------------------------------- pages

namespace RLPDFFilter {

namespace {

TRLPDFColor PdfColor(const TRLMetaColor &c) { return {c.Red, c.Green, c.Blue}; }
TRLPDFPen PdfPen(const TRLMetaPen &p) { return {p.Style, p.Width, PdfColor(p.Color)}; }
TRLPDFBrush PdfBrush(const TRLMetaBrush &b) { return {b.Style, PdfColor(b.Color)}; }

// The picture as a 32-bit bitmap: a bitmap as it is, an icon over white,
// anything else drawn onto a new (white) bitmap.
const TBitmap &AsBitmap(const TGraphic &graphic, std::unique_ptr<TBitmap> &made) {
  if (auto *bitmap = dynamic_cast<const TBitmap *>(&graphic))
    return *bitmap;
  if (auto *jpeg = dynamic_cast<const TJPEGImage *>(&graphic))
    return jpeg->Bitmap();
  int w = graphic.Width(), h = graphic.Height();
  made = std::make_unique<TBitmap>(w, h);
  if (auto *icon = dynamic_cast<const TIcon *>(&graphic)) {
    const std::vector<uint32_t> &pixels = icon->Pixels();
    const std::vector<bool> &mask = icon->Mask();
    for (int y = 0; y < h; ++y) {
      uint32_t *row = made->ScanLine(y);
      for (int x = 0; x < w; ++x) {
        size_t i = static_cast<size_t>(y) * w + x;
        bool uncovered = i < mask.size() && mask[i];
        row[x] = uncovered || i >= pixels.size() ? 0xFFFFFFu : pixels[i] & 0xFFFFFFu;
      }
    }
  } else
    graphic.Draw(made->Canvas(), TRect{0, 0, w, h});
  return *made;
}

} // namespace

TTextSize MeasureText(const std::string &text, const TRLMetaFont &font) {
  const FontMetrics::TSizedFont &m = MeasuredFace(font.Name(), font.Style, font.Size);
  return {m.TextWidth(text), m.CellHeight()};
}

TPreparedImage PrepareImage(const TGraphic &graphic, TRLPDFFilterImageFormat format) {
  TPreparedImage image;
  if (graphic.Width() <= 0 || graphic.Height() <= 0)
    return image;
  if (format == ifOriginal)
    format = dynamic_cast<const TJPEGImage *>(&graphic) ? ifJPeg : ifBitmap;
  if (format != ifBitmap && format != ifJPeg)
    throw EInvalidGraphic("Unknown imageformat");
  std::unique_ptr<TBitmap> made;
  const TBitmap &bitmap = AsBitmap(graphic, made);
  image.Width = bitmap.Width();
  image.Height = bitmap.Height();
  if (format == ifJPeg) {
    image.Jpeg = true;
    // The JPEG picture's default settings, as a picture assigned from a bitmap has them.
    static const int quality = TJPEGImage().CompressionQuality;
    image.Bytes = Jpeg::Encode(bitmap, quality);
    return image;
  }
  image.Bytes.resize(static_cast<size_t>(image.Width) * image.Height * 3);
  char *out = image.Bytes.data();
  for (int y = 0; y < image.Height; ++y) {
    const uint32_t *row = bitmap.ScanLine(y);
    for (int x = 0; x < image.Width; ++x) {
      *out++ = static_cast<char>(row[x] >> 16);
      *out++ = static_cast<char>(row[x] >> 8);
      *out++ = static_cast<char>(row[x]);
    }
  }
  return image;
}

int WriteImage(TRLPDFWriter &writer, const TRLImageObject &object, TRLPDFFilterImageFormat format) {
  TDrawCache &cache = writer.DrawCache();
  TPreparedImage uncached;
  const TPreparedImage *picture = cache.PictureOf(object.Data, format);
  if (!picture) {
    // Everything that can fail happens before the image object is begun.
    std::unique_ptr<TGraphic> graphic = RLMetaVCL::ImageDataToGraphic(object.Data);
    if (!graphic)
      return 0;
    uncached = PrepareImage(*graphic, format);
    graphic.reset();
    if (object.Data.size() <= TDrawCache::PictureLimit)
      picture = &cache.KeepPicture(object.Data, format, std::move(uncached));
    else
      picture = &uncached;
  }
  const TPreparedImage &image = *picture;
  if (image.Width <= 0 || image.Height <= 0)
    return 0;
  if (image.Jpeg)
    return writer.WriteJPEGImage(image.Width, image.Height, false, image.Bytes);
  return writer.WriteBitmapImage(image.Width, image.Height,
                                 reinterpret_cast<const uint8_t *>(image.Bytes.data()));
}

void DrawPage(TRLPDFWriter &w, TRLGraphicSurface &page, TRLPDFFilterImageFormat format) {
  using namespace RLMetaFile;
  const int count = page.ObjectCount();
  for (int i = 0; i < count; ++i)
    if (auto *image = ObjectAs<TRLImageObject>(page.Objects(i)))
      image->Tag = WriteImage(w, *image, format);
  w.BeginPage(page.Width, page.Height);
  TDrawCache &cache = w.DrawCache();
  TRLPDFText t;
  for (int i = 0; i < count; ++i) {
    TRLGraphicObject *obj = page.Objects(i);
    if (!obj)
      continue;
    const TRLMetaRect &r = obj->BoundsRect;
    switch (obj->Kind()) {
    case TRLPixelObject::KindCode:
      w.WritePixel(r.Left, r.Top, r.Right, r.Bottom,
                   PdfColor(static_cast<TRLPixelObject *>(obj)->Color));
      break;
    case TRLLineObject::KindCode: {
      auto *line = static_cast<TRLLineObject *>(obj);
      w.WriteLineObject(PdfPen(line->Pen), line->FromPoint.X, line->FromPoint.Y, line->ToPoint.X,
                        line->ToPoint.Y);
      break;
    }
    case TRLRectangleObject::KindCode: {
      auto *rect = static_cast<TRLRectangleObject *>(obj);
      w.WriteRectangle(PdfPen(rect->Pen), PdfBrush(rect->Brush), r.Left, r.Top, r.Right, r.Bottom);
      break;
    }
    case TRLTextObject::KindCode: {
      auto *text = static_cast<TRLTextObject *>(obj);
      t.Left = r.Left, t.Top = r.Top, t.Right = r.Right, t.Bottom = r.Bottom;
      t.OriginX = text->Origin.X;
      t.Alignment = text->Alignment;
      t.Layout = text->Layout;
      t.Flags = text->TextFlags;
      t.Text = text->DisplayText();
      t.Color = PdfColor(text->Font.Color);
      t.FontName = text->Font.Name();
      t.FontStyle = text->Font.Style;
      const TDrawCache::TFace &face = cache.Face(t.FontName, t.FontStyle, text->Font.Size);
      t.PixelEm = face.Metrics->PixelEm();
      t.FontWidth = face.FontWidth(t.Text);
      t.OneWidth = face.OneWidth;
      t.TextWidth = face.Metrics->TextWidth(t.Text);
      t.TextHeight = face.Metrics->CellHeight();
      w.WriteTextObject(t);
      break;
    }
    case TRLFillRectObject::KindCode:
      w.WriteFillRect(PdfBrush(static_cast<TRLFillRectObject *>(obj)->Brush), r.Left, r.Top,
                      r.Right, r.Bottom);
      break;
    case TRLEllipseObject::KindCode: {
      auto *ellipse = static_cast<TRLEllipseObject *>(obj);
      w.WriteEllipse(PdfPen(ellipse->Pen), PdfBrush(ellipse->Brush), r.Left, r.Top, r.Right,
                     r.Bottom);
      break;
    }
    case TRLPolygonObject::KindCode: {
      auto *polygon = static_cast<TRLPolygonObject *>(obj);
      w.WritePolygon(PdfPen(polygon->Pen), PdfBrush(polygon->Brush), polygon->Points);
      break;
    }
    case TRLPolylineObject::KindCode: {
      auto *polyline = static_cast<TRLPolylineObject *>(obj);
      w.WritePolyline(PdfPen(polyline->Pen), polyline->Points);
      break;
    }
    case TRLImageObject::KindCode:
      w.WriteImagePlacement(static_cast<TRLImageObject *>(obj)->Tag, r.Left, r.Top, r.Right,
                            r.Bottom);
      break;
    case TRLSetClipRectObject::KindCode: w.WriteSetClip(r.Left, r.Top, r.Right, r.Bottom); break;
    case TRLResetClipRectObject::KindCode: w.WriteResetClip(); break;
    default: break;
    }
  }
  w.EndPage();
}

void WriteFonts(TRLPDFWriter &w) {
  TRLMetaFontMetrics metrics;
  const int count = static_cast<int>(w.Fonts().size());
  for (int i = 1; i <= count; ++i) {
    if (w.WriteStandardFont(i))
      continue;
    const TRLPDFFontEntry &font = w.Fonts()[i - 1];
    RLMetaVCL::LoadFontMetrics(font.Name, font.Style, metrics);
    TRLPDFFontMetrics m;
    m.FirstChar = metrics.FirstChar;
    m.LastChar = metrics.LastChar;
    std::copy(std::begin(metrics.Widths), std::end(metrics.Widths), m.Widths);
    const TRLMetaFontDescriptor &d = metrics.FontDescriptor;
    m.Flags = d.Flags;
    m.BBoxLeft = d.FontBBox.Left, m.BBoxTop = d.FontBBox.Top;
    m.BBoxRight = d.FontBBox.Right, m.BBoxBottom = d.FontBBox.Bottom;
    m.ItalicAngle = d.ItalicAngle, m.CapHeight = d.CapHeight, m.XHeight = d.XHeight;
    m.Ascent = d.Ascent, m.Descent = d.Descent, m.Leading = d.Leading;
    m.MaxWidth = d.MaxWidth, m.AvgWidth = d.AvgWidth;
    w.WriteTrueTypeFont(i, m);
  }
}

} // namespace RLPDFFilter

// ---------------------------------------------------------------- the filter

const TEnumInfo &RLPDFFilter::ImageFormatInfo() {
  static const TEnumInfo info("TRLPDFFilterImageFormat", {"ifBitmap", "ifJPeg", "ifOriginal"});
  return info;
}

TRLPDFFilterDocumentInfo &TRLPDFFilter::DefaultDocumentInfo() {
  static TRLPDFFilterDocumentInfo defaults = [] {
    TRLPDFFilterDocumentInfo info;
    info.Creator = "Vellix Report Server";
    info.Producer = "Vellix Report Server PDF writer";
    return info;
  }();
  return defaults;
}

const TClassInfo &TRLPDFFilter::StaticClass() {
  using T = TRLPDFFilter;
  static const TClassInfo info =
      TClassBuilder<T>("TRLPDFFilter")
          .Object<TRLPDFFilterDocumentInfo>(
              "DocumentInfo", [](const T &f) { return f.DocumentInfo(); },
              [](T &f, TRLPDFFilterDocumentInfo *value) { f.SetDocumentInfo(value); })
          .String("FileName", &T::FileName)
          .String("DisplayName", &T::GetDisplayName, &T::SetDisplayName)
          .StoredIf([](const T &f) { return f.DisplayNameStored(); })
          .Enum("ImageFormat", RLPDFFilter::ImageFormatInfo(), &T::ImageFormat)
          .Default(static_cast<int>(ifJPeg))
          .Build();
  return info;
}

TRLPDFFilter::TRLPDFFilter(TComponent *owner)
    : TRLCustomSaveFilter(owner), info_(std::make_unique<TRLPDFFilterDocumentInfo>()) {
  DefaultExt = ".pdf";
  SetDisplayName(RLConsts::ActiveLocaleStrings.TextPDFDocument);
  info_->AssignInfo(&DefaultDocumentInfo());
}

TRLPDFFilter::~TRLPDFFilter() { Abandon(); }

void TRLPDFFilter::Abandon() {
  writer_.reset();
  if (!file_)
    return;
  // Removed while the lock is still held, so nobody opens the broken file;
  // only a regular file is ours to remove, never a device or pipe it was given.
  struct stat st {};
  if (::fstat(file_->Handle(), &st) == 0 && S_ISREG(st.st_mode))
    ::unlink(file_->FileName().c_str());
  file_.reset();
}

void TRLPDFFilter::InternalBeginDoc() {
  TRLGraphicStorage *pages = Pages();
  int width = pages ? pages->OrientedWidth() : 0;
  int height = pages ? pages->OrientedHeight() : 0;
  Abandon();
  failed_ = false;
  file_ = std::make_unique<TFileStream>(FileName, fmCreate);
  try {
    writer_ = std::make_unique<TRLPDFWriter>(*file_);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    writer_->BeginDocument(width, height, *info_, RLPDFFilter::CreationTime(local));
  } catch (...) {
    Abandon();
    throw;
  }
}

void TRLPDFFilter::InternalDrawPage(TRLGraphicSurface *page) {
  if (!writer_ || failed_ || !page)
    return;
  try {
    RLPDFFilter::DrawPage(*writer_, *page, ImageFormat);
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TRLPDFFilter::InternalEndDoc() {
  if (!writer_)
    return;
  if (failed_) {
    Abandon();
    return;
  }
  try {
    RLPDFFilter::WriteFonts(*writer_);
    writer_->EndDocument();
    writer_.reset();
    file_.reset();
  } catch (...) {
    Abandon();
    throw;
  }
}
