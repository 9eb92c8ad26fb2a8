// The driver layer under the datasets: one connection and one streaming cursor
// interface that SQLite, Firebird and PostgreSQL each implement, with the
// column kinds and the plain values that rows and parameters carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"

// Field kinds of the class library, in its order.
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd
};

namespace DbDriver {

// A value as drivers give and take it. Which member holds it follows the
// kind: integers and Booleans (0 / 1) in Int; ftBCD and ftCurrency-scaled
// amounts in Int as the value times 10,000; floats and dates (days since
// 30 December 1899, the time as the fraction) in Float; text (code page 1252)
// and blob bytes in Bytes.
struct TDbValue {
  bool Null = true;
  int64_t Int = 0;
  double Float = 0;
  std::string Bytes;

  void Clear() {
    Null = true;
    Int = 0;
    Float = 0;
    Bytes.clear();
  }
  static TDbValue OfInt(int64_t v) {
    TDbValue r;
    r.Null = false;
    r.Int = v;
    return r;
  }
  static TDbValue OfFloat(double v) {
    TDbValue r;
    r.Null = false;
    r.Float = v;
    return r;
  }
  static TDbValue OfText(std::string v) {
    TDbValue r;
    r.Null = false;
    r.Bytes = std::move(v);
    return r;
  }
};

struct TDbColumn {
  std::string Name; // code page 1252
  TFieldType Type = ftUnknown;
  int Size = 0;  // characters of a string column, 0 when unbounded
  int Scale = 0; // decimals of an exact numeric column
  bool FixedChar = false;
};

// One bound parameter. ftUnknown binds Value.Bytes as text of unspecified
// type, so that the server converts it to what the statement needs.
struct TDbParam {
  TFieldType Type = ftUnknown;
  TDbValue Value;
  std::string Name; // for errors; empty when the caller has none
};

// Rows of one statement, fetched one at a time from the driver.
class TDbCursor {
public:
  virtual ~TDbCursor() = default;
  virtual const std::vector<TDbColumn> &Columns() const = 0;
  // Fills row with the next row's values; false at the end (row untouched).
  virtual bool Fetch(std::vector<TDbValue> &row) = 0;
};

struct TDbConnectParams {
  std::string Protocol;
  std::string HostName;
  int Port = 0;
  std::string Database;
  std::string User;
  std::string Password;
  std::string Catalog;
  std::vector<std::string> Properties; // name=value lines
};

class TDbConnectionDriver {
public:
  virtual ~TDbConnectionDriver() = default;
  // Runs sql (placeholders already in the driver's form, see Placeholder)
  // and streams its rows; a statement without a result gives no columns.
  virtual std::unique_ptr<TDbCursor> Open(const std::string &sql,
                                          const std::vector<TDbParam> &params) = 0;
  // Runs a statement that returns no rows.
  virtual void Execute(const std::string &sql, const std::vector<TDbParam> &params = {}) = 0;
  virtual void Commit() = 0;
  // The driver's form of the placeholder for the index-th occurrence (from 0).
  virtual std::string Placeholder(int index) const = 0;
};

// Chooses the driver by protocol: "sqlite", "sqlite-3"; every "firebird-" and
// "interbase-" protocol; every "postgresql" protocol. Raises EDatabaseError
// naming an unknown protocol, and driver errors without the password.
std::unique_ptr<TDbConnectionDriver> Connect(const TDbConnectParams &params);

// The value of name in name=value lines (names without regard to case), or fallback.
std::string PropertyValue(const std::vector<std::string> &properties, const std::string &name,
                          const std::string &fallback = "");

// Raises EDatabaseError with text from a driver, every occurrence of the
// password replaced so that it is never shown.
[[noreturn]] void RaiseDriverError(std::string text, const std::string &password);

// Dates as days since 30 December 1899. Raise EConvertError when invalid.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(double date, int &year, int &month, int &day);
void DecodeTime(double date, int &hour, int &minute, int &second, int &msec);
// ISO texts: "YYYY-MM-DD", "HH:MM:SS[.fff]", "YYYY-MM-DD[ |T]HH:MM:SS[.fff]".
// Parsing raises EConvertError naming the text.
double ParseIsoDateTime(const std::string &text, TFieldType type);
std::string FormatIsoDateTime(double value, TFieldType type);
// The reader under both: a date (or, for ftTime, a time of day) at s[pos],
// then for dates an optional time after " " or "T"; pos moves past it. The
// packet form also takes "YYYYMMDD" and milliseconds right after the seconds
// ("20080201T10:11:12500"), as data packets write them. False on text that
// does not fit.
bool ReadIsoDateTime(const std::string &s, size_t &pos, TFieldType type, bool packetForm,
                     double &out);

// Field kind of a declared SQL type name such as "VARCHAR(30)" or
// "NUMERIC(15,2)"; size and scale come from the parentheses.
TDbColumn ColumnOfDeclaredType(const std::string &declared);

// Sets out to the code page 1252 text of UTF-8 bytes ("?" for what it cannot
// hold), reusing out's storage; plain ASCII is copied as it is. Bytes that are
// not valid UTF-8 (a column without a character set in an old database) are
// taken as code page 1252 already.
void AssignFromUtf8(std::string &out, std::string_view utf8);

// Text of a scaled amount (value times 10,000) in the plain "1234.5" form.
std::string ScaledToText(int64_t scaled);
// Parses "-1234.5678" into the value times 10,000; false when not a number.
bool TextToScaled(const std::string &text, int64_t &scaled);

} // namespace DbDriver
