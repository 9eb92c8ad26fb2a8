// Small services shared by the report engine and its writers: temporary files
// and their list, the engine log, the scratch bitmap that measures text,
// hexadecimal and bitmap routines, tokens and file filters, rectangle and
// point-array geometry, rotation, justification steps and stream text.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"

class TStream;
class TFileStream;
class TComponent;

// Every bitmap the engine and the writers make for their own use.
class TRLBitmap : public TBitmap {
  VLX_CLASS(TRLBitmap, TBitmap)
public:
  using TBitmap::TBitmap;
};

class TField;

namespace RLUtils {

using TCharSet = std::bitset<256>;
using TPointArray = std::vector<TPoint>;

// The folder of temporary files: "." until InitializeUnit sets it.
extern std::string TempDir;
// The engine log, relative to the current directory.
extern std::string LogFileName;
// Whether a preparation's error text goes to the log; nothing sets it.
extern bool LogErrors;
// Tab, line feed, carriage return and blank.
extern const TCharSet Blanks;

// Start-up and shutdown of the unit, called by the program around its body:
// the temporary folder is asked for and the old log deleted; at the end the
// temporary files are deleted and the scratch bitmap freed.
void InitializeUnit();
void FinalizeUnit();

// Reserves a new temporary file TempDir + "~fr" + number + ".tmp": the number
// comes from the process's random source and the file is created at once,
// empty, exclusive and readable by its owner only, drawing again when the
// name is taken. Returns its name.
std::string GetTempFileName();
// Reserves a temporary file as GetTempFileName does and keeps it open for
// reading and writing, so that nothing can take its place before it is used.
std::unique_ptr<TFileStream> CreateTempFile();
void RegisterTempFile(const std::string &fileName);
// Removes the first entry equal to the name, ignoring case.
void UnregisterTempFile(const std::string &fileName);
// Deletes every listed file (failures ignored) and forgets the list.
void ClearTempFiles();
// The registered names, in order (empty when there is no list).
std::vector<std::string> TempFiles();
void LogClear();
// Appends "time: text" and CR LF to the log; failures raise EInOutError.
void Log(const std::string &text);
std::string QueryTempDir();

std::string ByteToHex(uint8_t b);
// The same two upper-case digits, written at out.
inline void ByteToHex(uint8_t b, char *out) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out[0] = digits[b >> 4];
  out[1] = digits[b & 15];
}
uint8_t HexToByte(const std::string &s);
// Decodes hexadecimal text holding a form-file bitmap property (a 32-bit
// length, then a bitmap file) into a new bitmap that the caller owns.
std::unique_ptr<TRLBitmap> HexToBitmap(const std::string &hex);
std::unique_ptr<TBitmap> NewBitmap(int width, int height);
// The shared 1 x 1 bitmap whose canvas measures text.
TRLBitmap &ScratchBitmap();
template <class T> void FreeObj(T *&obj) {
  delete obj;
  obj = nullptr;
}
inline void FreePtr(void *&p) {
  std::free(p);
  p = nullptr;
}

bool IsInCharSet(char c, const TCharSet &set);
std::string Token(const std::string &text, int index, char separator);
std::string SetToken(const std::string &text, int index, const std::string &value);
std::string FormatFileExt(const std::string &ext);
std::string AddFileFilter(const std::string &filter, const std::string &description,
                          const std::string &ext);
std::string GetFileFilterExt(const std::string &filter, int index);
// Widens one gap between words of text by one blank, right to left; pos
// starts at the text's length. False when the text has no gap.
bool IterateJustification(std::string &text, int &pos);
void StreamWrite(TStream &stream, const std::string &s);
void StreamWriteLn(TStream &stream, const std::string &s);
// Class name without its "T" and the next number free among the owner's
// components of that prefix.
std::string NewComponentName(const TComponent &component);

TRect MoveRect(const TRect &r, int x, int y);
int RectWidth(const TRect &r);
int RectHeight(const TRect &r);
TRect ReduceRect(const TRect &a, const TRect &b);
TRect IncreaseRect(const TRect &a, const TRect &b);
TRect DiffRect(const TRect &a, const TRect &b);
// The largest rectangle of source's proportions in target; an empty source
// gives an empty rectangle.
TRect ScaleRect(const TRect &source, const TRect &target, bool center);
// Bounds of the points; no points give an empty rectangle.
TRect PointArrayBounds(const TPointArray &points);
TPoint PointArraySize(const TPointArray &points);
void RotatePointArray(TPointArray &points, double angle);
void FitPointArray(TPointArray &points, const TRect &target);
void StretchPointArray(TPointArray &points, const TRect &target);
void CenterPointArray(TPointArray &points, const TRect &target);
TPoint TextBounds(const std::string &text, const TFont &font, double angle);
// A new bitmap of the source rotated by angle degrees; the caller owns it.
std::unique_ptr<TRLBitmap> RotatedBitmap(const TBitmap &bitmap, double angle);
// Fills every pixel of dest from source rotated about center; an empty
// source leaves dest empty.
void RotateBitmap(const TBitmap &source, TBitmap &dest, TPoint center, TPoint offset, double angle);

// The printable text of a field: a blob without a text handler gives its
// contents, any other field its display text.
std::string FieldDisplayText(TField &field);

} // namespace RLUtils
