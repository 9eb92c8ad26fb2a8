// SQLite driver: statements step row by row; column kinds come from the
// declared types, or from the first row's values for expressions. Text is
// UTF-8 in the file; bytes that are not valid UTF-8 are taken as code page 1252.
#include "platform/data/DbSqlite.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>

#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

using namespace DbDriver;

namespace {

// Runs SQL on a SQLite file and turns its cells into typed values. A connection prepares and binds
// a statement, then hands it to a cursor, which finalizes it when destroyed. The cursor stays one
// step ahead: it steps once on construction, so that the first row's values can settle the kind of
// an expression, and Fetch reads the row it stands on before it steps again. Text is converted
// from code page 1252 to UTF-8 on the way in and back on the way out.
void AssignText(std::string &out, const unsigned char *text, int size) {
  std::string_view bytes(reinterpret_cast<const char *>(text), static_cast<size_t>(size));
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  // ASCII bytes are the same in both encodings, so they skip the conversion. The bytes C3 A9 are
  // valid UTF-8 and become the single byte E9; a lone E9 is not valid and is kept as it is.
  if (ascii || !Text1252::IsValidUtf8(bytes))
    out.assign(bytes.data(), bytes.size());
  else
    out = Text1252::FromUtf8(bytes);
}

std::string ToInternal(const unsigned char *text, int size) {
  std::string out;
  AssignText(out, text, size);
  return out;
}

class TSqliteConnection;

// Owns the statement but not the database handle, which it needs for error texts.
class TSqliteCursor : public TDbCursor {
public:
  TSqliteCursor(sqlite3 *db, sqlite3_stmt *stmt, const std::string &password)
      : db_(db), stmt_(stmt), password_(password) {
    // Must come before the columns are worked out: sqlite3_column_type has a value to look at only
    // while the statement stands on a row.
    pending_ = Step();
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
      // Null for a result column that is not a plain table column, such as count(*), and for a
      // table column declared without a type.
      const char *decl = sqlite3_column_decltype(stmt_, i);
      TDbColumn c;
      if (decl && *decl) {
        c = ColumnOfDeclaredType(decl);
      } else {
        // An expression: its kind is that of the first row's value.
        switch (pending_ ? sqlite3_column_type(stmt_, i) : SQLITE_TEXT) {
        case SQLITE_INTEGER: c.Type = ftLargeint; break;
        case SQLITE_FLOAT: c.Type = ftFloat; break;
        case SQLITE_BLOB: c.Type = ftBlob; break;
        default: c.Type = ftMemo;
        }
      }
      const char *name = sqlite3_column_name(stmt_, i);
      c.Name = name ? ToInternal(reinterpret_cast<const unsigned char *>(name),
                                 static_cast<int>(std::char_traits<char>::length(name)))
                    : "";
      columns_.push_back(c);
    }
  }
  ~TSqliteCursor() override { sqlite3_finalize(stmt_); }

  const std::vector<TDbColumn> &Columns() const override { return columns_; }

  bool Fetch(std::vector<TDbValue> &row) override {
    if (!pending_)
      return false;
    row.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
      ReadValue(static_cast<int>(i), columns_[i], row[i]);
    // Stepping invalidates the text and blob pointers of the current row, so it has to wait until
    // ReadValue has copied every cell.
    pending_ = Step();
    return true;
  }

private:
  // Returns true while the statement stands on a row. done_ is set on an error as well as at the
  // end, because a further sqlite3_step on a finished statement would start it again from the
  // beginning.
  bool Step() {
    if (done_)
      return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
      return true;
    done_ = true;
    if (rc != SQLITE_DONE)
      RaiseDriverError(sqlite3_errmsg(db_), password_);
    return false;
  }

  void ReadValue(int i, const TDbColumn &c, TDbValue &v) {
    // Read before any text is fetched: once SQLite has converted a cell, the type it reports is no
    // longer defined. The helpers therefore get it as an argument.
    int type = sqlite3_column_type(stmt_, i);
    // The caller's row is reused from one Fetch to the next, so nothing of the previous value may
    // remain.
    v.Int = 0;
    v.Float = 0;
    v.Bytes.clear();
    v.Null = type == SQLITE_NULL;
    if (v.Null)
      return;
    switch (c.Type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: v.Int = IntegerCell(i, type, c); break;
    case ftBoolean: v.Int = BooleanCell(i, type, c); break;
    case ftFloat:
    case ftCurrency: v.Float = FloatCell(i, type, c); break;
    case ftBCD: v.Int = ScaledCell(i, type, c); break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      // A number is taken as the date value itself, without conversion; other cells are parsed as
      // ISO text.
      if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        v.Float = sqlite3_column_double(stmt_, i);
      } else {
        const unsigned char *t = sqlite3_column_text(stmt_, i);
        std::string s(reinterpret_cast<const char *>(t),
                      static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
        try {
          v.Float = ParseIsoDateTime(s, c.Type);
        } catch (const EConvertError &e) {
          // Raised again as a database error, since the parser does not know which column the text
          // came from.
          throw EDatabaseError("Column " + c.Name + ": " + e.Message);
        }
      }
      break;
    case ftBlob: {
      const void *b = sqlite3_column_blob(stmt_, i);
      int n = sqlite3_column_bytes(stmt_, i);
      // SQLite returns a null pointer for a blob of length zero. Such a cell ends up with empty
      // Bytes but Null false, so it stays distinct from NULL.
      if (b && n > 0)
        v.Bytes.assign(static_cast<const char *>(b), static_cast<size_t>(n));
      break;
    }
    default: {
      // The text is fetched before its size, because sqlite3_column_bytes then counts the bytes of
      // the converted text.
      const unsigned char *t = sqlite3_column_text(stmt_, i);
      if (t)
        AssignText(v.Bytes, t, sqlite3_column_bytes(stmt_, i));
      if (c.FixedChar)
        while (!v.Bytes.empty() && v.Bytes.back() == ' ')
          v.Bytes.pop_back();
    }
    }
  }

  // A typed column may hold a value of any kind: what does not convert
  // exactly to the column's kind is an error naming the column, never 0 or a
  // cut number.
  [[noreturn]] static void NotA(const TDbColumn &c, const std::string &text, const char *kind) {
    throw EDatabaseError("Column " + c.Name + ": '" + text + "' is not " + kind);
  }

  // The text of a cell that is not a number; a blob has none.
  std::string CellText(int i, int type, const TDbColumn &c, const char *kind) {
    // SQLite would hand out the blob's bytes as text, so a blob holding the characters 12 would
    // otherwise pass for the number 12.
    if (type == SQLITE_BLOB)
      throw EDatabaseError("Column " + c.Name + ": a blob is not " + kind);
    return CellText(i);
  }

  // The number that a text cell is from its first character to its last.
  template <typename T> T NumberText(int i, int type, const TDbColumn &c, const char *kind) {
    std::string text = CellText(i, type, c, kind);
    T out{};
    // from_chars ignores the locale and skips no leading spaces. "12 " stops before the end, and
    // an integer of twenty nines is out of range; both are refused.
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
      NotA(c, text, kind);
    return out;
  }

  std::string CellText(int i) {
    const unsigned char *t = sqlite3_column_text(stmt_, i);
    return t ? std::string(reinterpret_cast<const char *>(t),
                           static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
             : std::string();
  }

  int64_t IntegerCell(int i, int type, const TDbColumn &c) {
    if (type == SQLITE_INTEGER)
      return sqlite3_column_int64(stmt_, i);
    if (type == SQLITE_FLOAT) {
      double d = sqlite3_column_double(stmt_, i);
      // The upper bound is strict because 2^63 is exact as a double but one too large for int64_t.
      // So 3.0 gives 3, while 3.5 and 2^63 raise the error.
      if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<int64_t>(d);
      NotA(c, CellText(i), "an integer");
    }
    return NumberText<int64_t>(i, type, c, "an integer");
  }

  int64_t BooleanCell(int i, int type, const TDbColumn &c) {
    // Numbers other than zero count as true, so 0.5 gives 1. Text is stricter: only true, false, 1
    // and 0 are accepted, the words in either case.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
      return sqlite3_column_double(stmt_, i) != 0;
    std::string text = CellText(i, type, c, "a Boolean");
    if (SameText(text, "true") || text == "1")
      return 1;
    if (SameText(text, "false") || text == "0")
      return 0;
    NotA(c, text, "a Boolean");
  }

  double FloatCell(int i, int type, const TDbColumn &c) {
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
      return sqlite3_column_double(stmt_, i);
    return NumberText<double>(i, type, c, "a number");
  }

  // An amount as the value times 10,000.
  int64_t ScaledCell(int i, int type, const TDbColumn &c) {
    int64_t scaled = 0;
    if (type == SQLITE_INTEGER) {
      // 12 becomes 120000. The largest whole amount that fits is 922337203685477; one more
      // overflows and is an error.
      if (__builtin_mul_overflow(sqlite3_column_int64(stmt_, i), int64_t{10000}, &scaled))
        NotA(c, CellText(i), "within the range of an amount");
      return scaled;
    }
    // The text of a stored REAL keeps the digits that were written.
    std::string text = CellText(i, type, c, "an amount");
    // Tried before any arithmetic on the double, which could bring in a binary rounding error.
    // Only a REAL goes on to the rounding below; text that fails here is an error.
    if (TextToScaled(text, scaled))
      return scaled;
    if (type != SQLITE_FLOAT)
      NotA(c, text, "an amount");
    // 1.23456 gives 12345.6 and is rounded to 12346.
    double d = std::nearbyint(sqlite3_column_double(stmt_, i) * 10000.0);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too;
    // the cast would be undefined for it.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      NotA(c, text, "within the range of an amount");
    return static_cast<int64_t>(d);
  }

  sqlite3 *db_;
  sqlite3_stmt *stmt_;
  std::string password_;
  std::vector<TDbColumn> columns_;
  // True while the statement stands on a row that Fetch has not yet handed out.
  bool pending_ = false;
  bool done_ = false;
};

// Owns the database handle. Its statements go through Prepare and a cursor, except for those that
// Execute runs without parameters.
class TSqliteConnection : public TDbConnectionDriver {
public:
  explicit TSqliteConnection(const TDbConnectParams &params) : password_(params.Password) {
    if (params.Database.empty())
      throw EDatabaseError("SQLite: no database file given");
    // The library expects the file name in UTF-8 and creates the file if it is missing. NOMUTEX
    // turns off the handle's own locking, so two threads must not use one connection at the same
    // time.
    int rc =
        sqlite3_open_v2(Text1252::ToUtf8(params.Database).c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and has to be closed.
      // The message is copied first, as closing frees it.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      RaiseDriverError("SQLite: cannot open database \"" + params.Database + "\": " + msg,
                       password_);
    }
    // Waits up to 5000 milliseconds for another connection's lock before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
  }
  // Unlike sqlite3_close, the v2 call puts off freeing the handle until its last statement is
  // finalized, so a cursor may be destroyed after its connection.
  ~TSqliteConnection() override { sqlite3_close_v2(db_); }

  // The statement already runs up to its first row here, so an error in that step comes from Open
  // and not from the first Fetch.
  std::unique_ptr<TDbCursor> Open(const std::string &sql,
                                  const std::vector<TDbParam> &params) override {
    sqlite3_stmt *stmt = Prepare(sql, params);
    return std::make_unique<TSqliteCursor>(db_, stmt, password_);
  }

  void Execute(const std::string &sql, const std::vector<TDbParam> &params) override {
    // sqlite3_exec runs all statements of a text separated by semicolons, whereas Prepare compiles
    // just the first one.
    if (params.empty()) {
      char *err = nullptr;
      if (sqlite3_exec(db_, Text1252::ToUtf8(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        RaiseDriverError(msg, password_);
      }
      return;
    }
    // The cursor's constructor takes the first step; fetching to the end completes the statement,
    // and rows it returns are dropped.
    TSqliteCursor cursor(db_, Prepare(sql, params), password_);
    std::vector<TDbValue> row;
    while (cursor.Fetch(row)) {
    }
  }

  // Outside an explicit transaction SQLite commits each statement by itself.
  void Commit() override {}

  // Each "?" takes the next position from left to right, so a name used twice in a statement needs
  // two entries in the parameter list.
  std::string Placeholder(int) const override { return "?"; }

private:
  sqlite3_stmt *Prepare(const std::string &sql, const std::vector<TDbParam> &params) {
    sqlite3_stmt *stmt = nullptr;
    std::string utf8 = Text1252::ToUtf8(sql);
    if (sqlite3_prepare_v2(db_, utf8.c_str(), static_cast<int>(utf8.size()), &stmt, nullptr) !=
        SQLITE_OK)
      RaiseDriverError(sqlite3_errmsg(db_), password_);
    // Blank text or a lone comment compiles without error but yields no statement.
    if (!stmt)
      throw EDatabaseError("SQLite: empty statement");
    int count = sqlite3_bind_parameter_count(stmt);
    // SQLite would treat an unbound parameter as NULL, so a wrong count is refused instead of
    // giving a silently different result.
    if (count != static_cast<int>(params.size())) {
      sqlite3_finalize(stmt);
      throw EDatabaseError("SQLite: the statement has " + std::to_string(count) + " parameters, " +
                           std::to_string(params.size()) + " given");
    }
    for (int i = 0; i < count; ++i) {
      // SQLite numbers parameters from 1, the vector from 0.
      int rc = Bind(stmt, i + 1, params[static_cast<size_t>(i)]);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseDriverError(sqlite3_errmsg(db_), password_);
      }
    }
    return stmt;
  }

  static int Bind(sqlite3_stmt *stmt, int index, const TDbParam &p) {
    const TDbValue &v = p.Value;
    if (v.Null)
      return sqlite3_bind_null(stmt, index);
    switch (p.Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean: return sqlite3_bind_int64(stmt, index, v.Int);
    case ftFloat:
    case ftCurrency: return sqlite3_bind_double(stmt, index, v.Float);
    // The reverse of ScaledCell: 123400 is bound as 12.34.
    case ftBCD: return sqlite3_bind_double(stmt, index, static_cast<double>(v.Int) / 10000.0);
    case ftDate:
    case ftTime:
    case ftDateTime: {
      // Stored dates are ISO texts; whole-second values compare as such.
      std::string t = FormatIsoDateTime(v.Float, p.Type);
      // 12:30:00.000 is bound as 12:30:00, while a fraction such as .500 stays.
      if (p.Type != ftDate && t.size() > 4 && t.compare(t.size() - 4, 4, ".000") == 0)
        t.resize(t.size() - 4);
      // SQLITE_TRANSIENT makes SQLite take its own copy; t is gone before the statement runs.
      return sqlite3_bind_text(stmt, index, t.c_str(), static_cast<int>(t.size()),
                               SQLITE_TRANSIENT);
    }
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftGraphic:
      return sqlite3_bind_blob(stmt, index, v.Bytes.data(), static_cast<int>(v.Bytes.size()),
                               SQLITE_TRANSIENT);
    // The remaining types are bound as text, converted to UTF-8 to match what the file holds.
    default: {
      std::string t = Text1252::ToUtf8(v.Bytes);
      return sqlite3_bind_text(stmt, index, t.c_str(), static_cast<int>(t.size()),
                               SQLITE_TRANSIENT);
    }
    }
  }

  sqlite3 *db_ = nullptr;
  std::string password_;
};

} // namespace

namespace DbSqlite {

std::unique_ptr<TDbConnectionDriver> Connect(const TDbConnectParams &params) {
  return std::make_unique<TSqliteConnection>(params);
}

} // namespace DbSqlite
