// The engine utilities: temporary-file list, log, scratch bitmap, text and
// filter routines, geometry and bitmap rotation.
#include "pagemodel/RLUtils.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include "platform/core/Classes.h"
#include "platform/data/DB.h"
#include "platform/system/DateTime.h"
#include "platform/system/Files.h"
#include "platform/system/Format.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

// Keeps a little state for the whole process (temporary folder, log name, list of files to delete,
// one scratch bitmap) and builds text and geometry helpers around it. InitializeUnit sets the
// folder and deletes the old log; FinalizeUnit deletes the listed files, so a temporary file must
// be registered to be cleared away. Geometry rests on PointArrayBounds and Round: rotated text and
// rotated bitmaps are both sized by turning four corners and taking their bounds, after which
// RotateBitmap fills the pixels.
VLX_PLAIN_CLASS(TRLBitmap)

namespace RLUtils {

std::string TempDir = ".";
std::string LogFileName = "rlib.log";
bool LogErrors = false;
const TCharSet Blanks = [] {
  TCharSet s;
  s.set(9);
  s.set(10);
  s.set(13);
  s.set(32);
  return s;
}();

namespace {

std::unique_ptr<std::vector<std::string>> g_tempFiles;
// Built by ScratchBitmap on first use; a reference to it dies when InitializeUnit or FinalizeUnit
// resets it.
std::unique_ptr<TRLBitmap> g_scratch;

// Rounds to the nearest integer, halves to even, within the int range.
int Round(double v) {
  if (std::isnan(v))
    return 0;
  double r = std::nearbyint(v);
  // Casting a double outside int's range is undefined, so such values stop at the nearest limit
  // first; NaN is caught above because it would fail both tests.
  if (r >= double(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (r <= double(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Where char is signed, a byte above 127 would turn into a huge index without the cast and make
// test throw.
bool IsBlank(char c) { return Blanks.test(static_cast<unsigned char>(c)); }

// One step of the justification walk over 1-based positions.
bool JustifyStep(std::string &text, int &pos) {
  while (pos > 0 && IsBlank(text[pos - 1]))
    --pos;
  while (pos > 0) {
    if (IsBlank(text[pos - 1])) {
      while (pos > 0 && IsBlank(text[pos - 1]))
        --pos;
      if (pos > 0) {
        text.insert(static_cast<size_t>(pos), 1, ' ');
        return true;
      }
      return false;
    }
    --pos;
  }
  return false;
}

} // namespace

void InitializeUnit() {
  TempDir = QueryTempDir();
  g_scratch.reset();
  LogClear();
}

void FinalizeUnit() {
  ClearTempFiles();
  g_scratch.reset();
}

std::string GetTempFileName() { return CreateTempFile()->FileName(); }

std::unique_ptr<TFileStream> CreateTempFile() {
  std::string prefix = TempDir.empty() ? "" : IncludeTrailingPathDelimiter(TempDir);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = prefix + "~fr" + IntToStr(Random(2147483647)) + ".tmp";
    // O_CREAT with O_EXCL tests and creates in one step, so two processes can't both get the same
    // name; O_CLOEXEC keeps the descriptor out of programs started by exec.
    int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
      return std::make_unique<TFileStream>(fd, name);
    // Only a taken name is worth another draw; a missing folder or lack of rights would fail
    // again.
    if (errno != EEXIST)
      throw EInOutError("Cannot create temporary file " + name);
  }
  throw EInOutError("Cannot create temporary file in " + prefix);
}

// A name registered twice is listed twice, and UnregisterTempFile takes out one entry per call.
void RegisterTempFile(const std::string &fileName) {
  if (!g_tempFiles)
    g_tempFiles = std::make_unique<std::vector<std::string>>();
  g_tempFiles->push_back(fileName);
}

void UnregisterTempFile(const std::string &fileName) {
  if (!g_tempFiles)
    return;
  for (auto it = g_tempFiles->begin(); it != g_tempFiles->end(); ++it)
    if (AnsiSameText(*it, fileName)) {
      g_tempFiles->erase(it);
      return;
    }
}

void ClearTempFiles() {
  if (!g_tempFiles)
    return;
  for (const std::string &name : *g_tempFiles)
    DeleteFile(name);
  g_tempFiles.reset();
}

std::vector<std::string> TempFiles() {
  return g_tempFiles ? *g_tempFiles : std::vector<std::string>{};
}

void LogClear() {
  if (FileExists(LogFileName))
    DeleteFile(LogFileName);
}

void Log(const std::string &text) {
  std::string line = TimeToStr(Now()) + ": " + text + "\r\n";
  int fd = ::open(LogFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    throw EInOutError("Cannot open log file " + LogFileName);
  ssize_t written = ::write(fd, line.data(), line.size());
  // Closed before the result is tested, so the descriptor is released on the failing path too.
  bool closed = ::close(fd) == 0;
  if (written != static_cast<ssize_t>(line.size()) || !closed)
    throw EInOutError("Cannot write log file " + LogFileName);
}

std::string QueryTempDir() { return GetTempDir(); }

std::string ByteToHex(uint8_t b) {
  char digits[2];
  ByteToHex(b, digits);
  return std::string(digits, 2);
}

uint8_t HexToByte(const std::string &s) {
  // A position past the end counts as -1, and the mask keeps the sum in a byte: "1F" gives 16 * 1
  // + 15 = 31, "A" alone gives 16 * 10 - 1 = 159.
  auto digit = [&](size_t i) { return i < s.size() ? Strings::HexDigitValue(s[i]) : -1; };
  return static_cast<uint8_t>((16 * digit(0) + digit(1)) & 0xFF);
}

std::unique_ptr<TRLBitmap> HexToBitmap(const std::string &hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(HexToByte(hex.substr(i, 2))));
  TBytesStream stream(bytes);
  auto bitmap = std::make_unique<TRLBitmap>();
  bitmap->ReadData(stream);
  return bitmap;
}

std::unique_ptr<TBitmap> NewBitmap(int width, int height) {
  return std::make_unique<TBitmap>(width, height);
}

TRLBitmap &ScratchBitmap() {
  if (!g_scratch)
    g_scratch = std::make_unique<TRLBitmap>(1, 1);
  return *g_scratch;
}

bool IsInCharSet(char c, const TCharSet &set) { return set.test(static_cast<unsigned char>(c)); }

// Positions count from 1: index 2 of "a|b|c" is "b". An empty token, a missing one and an index
// below 1 all give "", so the caller can't tell them apart.
std::string Token(const std::string &text, int index, char separator) {
  int current = 1;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (current == index)
      return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos || end + 1 >= text.size())
      return "";
    start = end + 1;
    ++current;
  }
}

// Splits at "|", pads with empty tokens, replaces and joins: position 4 of "a|b" set to "x" gives
// "a|b||x". A final separator isn't put back, so "a|b|" with position 1 set to "x" gives "x|b".
std::string SetToken(const std::string &text, int index, const std::string &value) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('|', start);
    tokens.push_back(
        text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
    if (start == text.size())
      break; // a final separator starts no token
  }
  if (index < 1)
    return text;
  if (int(tokens.size()) < index)
    tokens.resize(size_t(index));
  tokens[size_t(index - 1)] = value;
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i)
    out += (i ? "|" : "") + tokens[i];
  return out;
}

std::string FormatFileExt(const std::string &ext) {
  if (ext.empty() || ext[0] == '.')
    return ext;
  return "." + ext;
}

// Adds two tokens per filter: "Text" and "txt" on an empty filter give "Text (*.txt)|*.txt".
// Descriptions thus stand at odd positions, which GetFileFilterExt relies on.
std::string AddFileFilter(const std::string &filter, const std::string &description,
                          const std::string &ext) {
  std::string e = FormatFileExt(ext);
  return filter + (filter.empty() ? "" : "|") + description + " (*" + e + ")|*" + e;
}

std::string GetFileFilterExt(const std::string &filter, int index) {
  if (index == 0)
    index = 1;
  std::string s;
  for (int i = 1; i <= index; i += 2) {
    s = Token(filter, i, '|');
    if (size_t p = s.find('('); p != std::string::npos)
      s.erase(0, p + 1);
    if (size_t p = s.find(')'); p != std::string::npos)
      s.erase(p);
  }
  // "Text (*.txt)" has shrunk to "*.txt" by now; cutting through the first dot leaves "txt", and
  // FormatFileExt puts the dot back.
  if (size_t p = s.find('.'); p != std::string::npos)
    s.erase(0, p + 1);
  return FormatFileExt(s);
}

bool IterateJustification(std::string &text, int &pos) {
  if (pos > int(text.size()))
    pos = int(text.size());
  if (JustifyStep(text, pos))
    return true;
  // No gap is left of pos, so a new round starts at the right end. A second false means the text
  // has no gap at all, and pos stays at 0.
  pos = int(text.size());
  return JustifyStep(text, pos);
}

void StreamWrite(TStream &stream, const std::string &s) {
  if (!s.empty())
    stream.WriteBuffer(s.data(), int64_t(s.size()));
}

void StreamWriteLn(TStream &stream, const std::string &s) {
  StreamWrite(stream, s);
  StreamWrite(stream, "\r\n");
}

// Takes one more than the highest number in use, so holes aren't refilled: a TPanel beside Panel1
// and Panel7 becomes Panel8.
std::string NewComponentName(const TComponent &component) {
  std::string prefix = component.ClassName();
  if (!prefix.empty() && Text1252::UpperByte(static_cast<unsigned char>(prefix[0])) == 'T')
    prefix.erase(0, 1);
  int highest = 0;
  // Without an owner there are no siblings to count.
  if (TComponent *owner = component.Owner())
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      const std::string &name = owner->Components(i)->Name();
      if (name.size() >= prefix.size() && AnsiSameText(name.substr(0, prefix.size()), prefix)) {
        int n = StrToIntDef(name.substr(prefix.size()), 0);
        if (n > highest)
          highest = n;
      }
    }
  // Added in 64 bits, since highest can be the largest int.
  return prefix + IntToStr(int64_t(highest) + 1);
}

TRect MoveRect(const TRect &r, int x, int y) {
  return Rect(x, y, x + r.Right - r.Left, y + r.Bottom - r.Top);
}
int RectWidth(const TRect &r) { return r.Right - r.Left; }
int RectHeight(const TRect &r) { return r.Bottom - r.Top; }
// b holds four margins, not a place: (0, 0, 100, 50) less (10, 5, 10, 5) gives (10, 5, 90, 45).
// IncreaseRect with the same b undoes it.
TRect ReduceRect(const TRect &a, const TRect &b) {
  return Rect(a.Left + b.Left, a.Top + b.Top, a.Right - b.Right, a.Bottom - b.Bottom);
}
TRect IncreaseRect(const TRect &a, const TRect &b) {
  return Rect(a.Left - b.Left, a.Top - b.Top, a.Right + b.Right, a.Bottom + b.Bottom);
}
TRect DiffRect(const TRect &a, const TRect &b) { return ReduceRect(a, b); }

TRect ScaleRect(const TRect &source, const TRect &target, bool center) {
  int sw = RectWidth(source), sh = RectHeight(source);
  int tw = RectWidth(target), th = RectHeight(target);
  if (sw == 0 || sh == 0)
    return TRect{};
  int w, h;
  // The axis with the smaller factor fills the target. For 200 x 100 in 100 x 100 the factors are
  // 0.5 and 1, so w is 100, h is 50, and centring puts it 25 below the top.
  if (double(tw) / sw > double(th) / sh) {
    h = th;
    w = Round(double(sw) * th / sh);
  } else {
    w = tw;
    h = Round(double(sh) * tw / sw);
  }
  TRect r = Rect(target.Left, target.Top, target.Left + w, target.Top + h);
  if (center)
    r = MoveRect(r, target.Left + (tw - w) / 2, target.Top + (th - h) / 2);
  return r;
}

TRect PointArrayBounds(const TPointArray &points) {
  if (points.empty())
    return TRect{};
  TRect b = Rect(points[0].X, points[0].Y, points[0].X, points[0].Y);
  for (const TPoint &p : points) {
    b.Left = std::min(b.Left, p.X);
    b.Top = std::min(b.Top, p.Y);
    b.Right = std::max(b.Right, p.X);
    b.Bottom = std::max(b.Bottom, p.Y);
  }
  return b;
}

TPoint PointArraySize(const TPointArray &points) {
  TRect b = PointArrayBounds(points);
  return Point(RectWidth(b), RectHeight(b));
}

// Turns the points about their mean, rounded to whole units. At 90 degrees the offset (1, 0) from
// the centre becomes (0, -1), which is up where y grows downwards. Results are rounded, so
// repeated turns add up their errors.
void RotatePointArray(TPointArray &points, double angle) {
  if (points.empty())
    return;
  double a = -angle * M_PI / 180, sx = 0, sy = 0;
  for (const TPoint &p : points) {
    sx += p.X;
    sy += p.Y;
  }
  int cx = Round(sx / double(points.size())), cy = Round(sy / double(points.size()));
  double c = std::cos(a), s = std::sin(a);
  for (TPoint &p : points) {
    double x = p.X - cx, y = p.Y - cy;
    p = Point(cx + Round(x * c - y * s), cy + Round(x * s + y * c));
  }
}

namespace {
// An axis on which the points don't differ has no scale and gives 0, which the two callers replace
// in their own ways.
void Factors(const TPointArray &points, const TRect &target, TRect &b, double &fx, double &fy) {
  b = PointArrayBounds(points);
  fx = RectWidth(b) != 0 ? double(RectWidth(target)) / RectWidth(b) : 0;
  fy = RectHeight(b) != 0 ? double(RectHeight(target)) / RectHeight(b) : 0;
}
} // namespace

void FitPointArray(TPointArray &points, const TRect &target) {
  TRect b;
  double fx, fy;
  Factors(points, target, b, fx, fy);
  if (fx == 0)
    fx = fy;
  if (fy == 0)
    fy = fx;
  if (fx == 0 || fy == 0)
    return;
  // The smaller factor keeps the proportions: points spanning 10 x 5 in a 100 x 100 target have
  // factors 10 and 20, and end as 100 x 50 from its top left corner.
  double f = std::min(fx, fy);
  for (TPoint &p : points)
    p = Point(Round((p.X - b.Left) * f) + target.Left, Round((p.Y - b.Top) * f) + target.Top);
}

// Scales each axis on its own, so proportions can change. Unlike in FitPointArray, a single point
// moves too: its differences are 0, so it lands on the target's top left corner.
void StretchPointArray(TPointArray &points, const TRect &target) {
  TRect b;
  double fx, fy;
  Factors(points, target, b, fx, fy);
  if (fx == 0)
    fx = 1;
  if (fy == 0)
    fy = 1;
  for (TPoint &p : points)
    p = Point(Round((p.X - b.Left) * fx) + target.Left, Round((p.Y - b.Top) * fy) + target.Top);
}

void CenterPointArray(TPointArray &points, const TRect &target) {
  TRect b = PointArrayBounds(points);
  int dx = target.Left + (RectWidth(target) - RectWidth(b)) / 2 - b.Left;
  int dy = target.Top + (RectHeight(target) - RectHeight(b)) / 2 - b.Top;
  for (TPoint &p : points)
    p = Point(p.X + dx, p.Y + dy);
}

TPoint TextBounds(const std::string &text, const TFont &font, double angle) {
  TCanvas &canvas = ScratchBitmap().Canvas();
  // The scratch canvas keeps the last caller's font, so it must be set before measuring.
  canvas.Font.Assign(font);
  int w = canvas.TextWidth(text), h = canvas.TextHeight(text);
  if (angle == 0)
    return Point(w, h);
  TPointArray corners{Point(0, 0), Point(w, 0), Point(w, h), Point(0, h)};
  RotatePointArray(corners, angle);
  return PointArraySize(corners);
}

std::unique_ptr<TRLBitmap> RotatedBitmap(const TBitmap &bitmap, double angle) {
  int w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0)
    return std::make_unique<TRLBitmap>();
  TPointArray corners{Point(0, 0), Point(w - 1, 0), Point(w - 1, h - 1), Point(0, h - 1)};
  RotatePointArray(corners, angle);
  TRect b = PointArrayBounds(corners);
  auto result = std::make_unique<TRLBitmap>(RectWidth(b), RectHeight(b));
  result->SetTransparent(bitmap.Transparent());
  result->SetTransparentColor(bitmap.TransparentMode() == tmFixed ? bitmap.TransparentColor()
                                                                  : clDefault);
  result->SetTransparentMode(bitmap.TransparentMode());
  // The offset brings the top left corner of the turned bounds, which can be negative, to pixel 0,
  // 0.
  RotateBitmap(bitmap, *result, Point(w / 2, h / 2), Point(-b.Left, -b.Top), angle);
  return result;
}

// Works backwards: for each pixel of dest it computes the source pixel that lands there, which
// leaves no holes. The two must be different bitmaps, since source is read while dest is written.
void RotateBitmap(const TBitmap &source, TBitmap &dest, TPoint center, TPoint offset,
                  double angle) {
  if (source.Empty()) {
    dest.SetSize(0, 0);
    return;
  }
  // The angle isn't negated as in RotatePointArray, because this is the inverse turn.
  double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  uint32_t background = source.ScanLine(0)[0];
  int sw = source.Width(), sh = source.Height();
  for (int r = 0; r < dest.Height(); ++r) {
    uint32_t *row = dest.ScanLine(r);
    double gy = (double(r) - offset.Y - center.Y) * 2 + 1;
    for (int i = 0; i < dest.Width(); ++i) {
      // Doubling and adding 1 addresses pixel centres in half-pixel units. Unturned, 3 columns
      // from the centre gives 7, and (7 - 1) / 2 is 3 again; at 90 degrees, column 3 and row 0
      // give m = -1 and n = 3.
      double gx = (double(i) - offset.X - center.X) * 2 + 1;
      int m = (Round(c * gx - s * gy) - 1) / 2;
      int n = (Round(s * gx + c * gy) - 1) / 2;
      // Summed in 64 bits so that a far centre can't overflow before the bounds test.
      int64_t x = int64_t(center.X) + m, y = int64_t(center.Y) + n;
      row[i] = x < 0 || y < 0 || x >= sw || y >= sh ? background : source.ScanLine(int(y))[x];
    }
  }
}

std::string FieldDisplayText(TField &field) {
  if (ClassCast<TBlobField>(&field) && !field.OnGetText)
    return field.AsString();
  return field.DisplayText();
}

} // namespace RLUtils
