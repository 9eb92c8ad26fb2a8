// PostgreSQL driver over libpq. Queries run inside one read-committed
// transaction through server-side cursors fetched in small batches, so that
// several results can be read side by side and memory stays bounded.
#include "platform/data/DbPostgres.h"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/system/SharedLibrary.h"
#include "platform/system/Strings.h"
#include "platform/system/Text1252.h"

using namespace DbDriver;

namespace {

// The client library is loaded when the first PostgreSQL connection is made:
// it brings in TLS, Kerberos and LDAP libraries whose loading would cost every
// process of the service several milliseconds at start-up, used or not.
#define VLX_PQ_FUNCTIONS(X)                                                                        \
  X(PQclear)                                                                                       \
  X(PQconnectdbParams)                                                                             \
  X(PQerrorMessage)                                                                                \
  X(PQexec)                                                                                        \
  X(PQexecParams)                                                                                  \
  X(PQfinish)                                                                                      \
  X(PQfmod)                                                                                        \
  X(PQfname)                                                                                       \
  X(PQfreemem)                                                                                     \
  X(PQftype)                                                                                       \
  X(PQgetisnull)                                                                                   \
  X(PQgetlength)                                                                                   \
  X(PQgetvalue)                                                                                    \
  X(PQnfields)                                                                                     \
  X(PQntuples)                                                                                     \
  X(PQresultErrorMessage)                                                                          \
  X(PQresultStatus)                                                                                \
  X(PQsetNoticeProcessor)                                                                          \
  X(PQstatus)                                                                                      \
  X(PQunescapeBytea)

// The libpq calls below go through Pq(), the table built from the list above, so a function has to
// be added to that list before it can be used here.
VLX_SHARED_LIBRARY(TLibPq, Pq, VLX_PQ_FUNCTIONS, EDatabaseError, "PostgreSQL", "libpq.so.5")

// Type numbers of the server's built-in types.
enum : Oid {
  OidBool = 16,
  OidBytea = 17,
  OidChar = 18,
  OidName = 19,
  OidInt8 = 20,
  OidInt2 = 21,
  OidInt4 = 23,
  OidText = 25,
  OidOid = 26,
  OidFloat4 = 700,
  OidFloat8 = 701,
  OidMoney = 790,
  OidBpchar = 1042,
  OidVarchar = 1043,
  OidDate = 1082,
  OidTime = 1083,
  OidTimestamp = 1114,
  OidTimestampTz = 1184,
  OidTimeTz = 1266,
  OidNumeric = 1700,
};

// Serves both as the size of a FETCH and as the test for the end: a batch with fewer rows is the
// last. 600 rows arrive as 256, 256 and 88.
constexpr int RowsPerFetch = 256;

// Chooses the column type from the server's type number and its modifier, which is -1 when the
// type was declared without a length or precision. ReadValue() relies on this choice to interpret
// the text, so the two must be changed together.
TDbColumn ColumnOf(const PGresult *res, int i) {
  TDbColumn c;
  AssignFromUtf8(c.Name, Pq().PQfname(res, i));
  int mod = Pq().PQfmod(res, i);
  switch (Pq().PQftype(res, i)) {
  case OidBool: c.Type = ftBoolean; break;
  case OidInt2: c.Type = ftSmallint; break;
  case OidInt4: c.Type = ftInteger; break;
  case OidInt8:
  case OidOid: c.Type = ftLargeint; break;
  case OidFloat4:
  case OidFloat8: c.Type = ftFloat; break;
  case OidMoney: c.Type = ftCurrency; break;
  case OidNumeric:
    // The modifier packs precision and scale into two halves and adds 4. numeric(10,2) has 655366:
    // less 4 that is 655362, whose upper half is 10 and lower half 2. Without a modifier the scale
    // can differ from row to row, so the column becomes a float.
    if (mod >= 4) {
      c.Size = ((mod - 4) >> 16) & 0xFFFF;
      c.Scale = (mod - 4) & 0xFFFF;
      c.Type = c.Scale <= 4 && c.Size <= 18 ? ftBCD : ftFloat;
    } else {
      c.Type = ftFloat;
    }
    break;
  case OidDate: c.Type = ftDate; break;
  case OidTime:
  case OidTimeTz: c.Type = ftTime; break;
  case OidTimestamp:
  case OidTimestampTz: c.Type = ftDateTime; break;
  case OidBytea: c.Type = ftBlob; break;
  case OidText: c.Type = ftMemo; break;
  case OidBpchar:
    c.Type = ftString;
    c.FixedChar = true;
    // The modifier of a character type is its length plus 4, so char(10) has 14. A size of 0
    // stands for no declared limit.
    c.Size = mod >= 4 ? mod - 4 : 0;
    break;
  case OidChar:
    c.Type = ftString;
    c.FixedChar = true;
    c.Size = 1;
    break;
  case OidName:
    c.Type = ftString;
    // The server's identifiers hold at most 63 bytes in a standard build.
    c.Size = 63;
    break;
  case OidVarchar:
    c.Type = ftString;
    c.Size = mod >= 4 ? mod - 4 : 0;
    break;
  default: c.Type = ftMemo; // any other type arrives as its text
  }
  return c;
}

// Converts one value from the text form in which Run() requests results. The value is reset first,
// because the caller may reuse a row and a null must not keep the contents of the one before.
void ReadValue(const PGresult *res, int row, int col, const TDbColumn &c, TDbValue &v) {
  v.Int = 0;
  v.Float = 0;
  v.Bytes.clear();
  v.Null = Pq().PQgetisnull(res, row, col) != 0;
  if (v.Null)
    return;
  const char *t = Pq().PQgetvalue(res, row, col);
  size_t n = static_cast<size_t>(Pq().PQgetlength(res, row, col));
  switch (c.Type) {
  case ftBoolean: v.Int = t[0] == 't'; break;
  case ftSmallint:
  case ftInteger:
  case ftLargeint: std::from_chars(t, t + n, v.Int); break;
  case ftFloat:
    // When the text cannot be read as a number, infinity is set by its sign and anything else
    // becomes NaN; no error is raised.
    if (std::from_chars(t, t + n, v.Float).ec != std::errc()) {
      if (std::strstr(t, "Infinity"))
        v.Float = t[0] == '-' ? -HUGE_VAL : HUGE_VAL;
      else
        v.Float = NAN;
    }
    break;
  case ftCurrency: {
    // The server writes money in its monetary locale ("$1,234.56"): keep the number.
    std::string digits;
    // Currency signs and thousands separators drop out: "$1,234.56" becomes "1234.56". A negative
    // amount may be written in parentheses instead of with a minus, so "($5.00)" becomes "-5.00"
    // by the insertion below.
    for (size_t i = 0; i < n; ++i)
      if (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == '-')
        digits += t[i];
    if (n && t[0] == '(')
      digits.insert(digits.begin(), '-');
    std::from_chars(digits.data(), digits.data() + digits.size(), v.Float);
    break;
  }
  case ftBCD:
    // The declared precision does not guarantee that a value fits the 64-bit integer, so a refused
    // conversion is raised with the column's name instead of giving a wrong amount.
    if (!TextToScaled(std::string(t, n), v.Int))
      throw EDatabaseError("Column " + c.Name + ": '" + std::string(t, n) +
                           "' is out of the range of an amount");
    break;
  case ftDate:
  case ftTime:
  case ftDateTime: try { v.Float = ParseIsoDateTime(std::string(t, n), c.Type);
    } catch (const EConvertError &e) {
      throw EDatabaseError("Column " + c.Name + ": " + e.Message);
    }
    break;
  case ftBlob:
    // The server's hex form: "\x4869" has six characters, skips the first two and gives the two
    // bytes 0x48 and 0x69. Text without that prefix is in the older escape form, which libpq
    // decodes into memory that has to go back through PQfreemem.
    if (n >= 2 && t[0] == '\\' && t[1] == 'x') {
      v.Bytes.reserve((n - 2) / 2);
      for (size_t i = 2; i + 1 < n; i += 2)
        v.Bytes +=
            static_cast<char>(Strings::HexDigitValue(t[i]) * 16 + Strings::HexDigitValue(t[i + 1]));
    } else {
      size_t len = 0;
      unsigned char *raw = Pq().PQunescapeBytea(reinterpret_cast<const unsigned char *>(t), &len);
      if (raw) {
        v.Bytes.assign(reinterpret_cast<char *>(raw), len);
        Pq().PQfreemem(raw);
      }
    }
    break;
  default:
    AssignFromUtf8(v.Bytes, std::string_view(t, n));
    if (c.FixedChar)
      while (!v.Bytes.empty() && v.Bytes.back() == ' ')
        v.Bytes.pop_back();
  }
}

// Owns a PGresult.
struct TResult {
  // May be null, since PQclear accepts that. A move leaves null behind, so a result is cleared
  // once, and the move operations rule out copies that would clear it twice.
  PGresult *Res = nullptr;
  explicit TResult(PGresult *r = nullptr) : Res(r) {}
  TResult(TResult &&o) noexcept : Res(o.Res) { o.Res = nullptr; }
  TResult &operator=(TResult &&o) noexcept {
    if (this != &o) {
      Pq().PQclear(Res);
      Res = o.Res;
      o.Res = nullptr;
    }
    return *this;
  }
  ~TResult() { Pq().PQclear(Res); }
};

class TPgConnection;

// Reads a result row by row from the batch it holds and asks the connection for the next one when
// that is used up. It refers to the connection and calls it even in its destructor, so the
// connection must outlive it.
class TPgCursor : public TDbCursor {
public:
  // With an empty cursor name the whole result is already in first.
  TPgCursor(TPgConnection &conn, std::string name, TResult first);
  ~TPgCursor() override;

  const std::vector<TDbColumn> &Columns() const override { return columns_; }
  bool Fetch(std::vector<TDbValue> &row) override;

private:
  TPgConnection &conn_;
  std::string name_;
  // The number of the transaction the cursor was declared in, by which CloseCursor() can tell
  // whether the cursor still exists on the server.
  int transaction_;
  TResult batch_;
  // The next row to give out, counted within batch_ and not within the whole result.
  int row_ = 0;
  // True when no further batch is to be fetched after the one in batch_.
  bool last_ = false;
  std::vector<TDbColumn> columns_;
};

// One connection on which a transaction is opened by the first query that needs a cursor. Other
// statements run through Run() directly: inside that transaction if it is open, otherwise on their
// own, committed by the server as they finish. A failed statement rolls back the open transaction,
// and with it go the cursors declared there.
class TPgConnection : public TDbConnectionDriver {
public:
  explicit TPgConnection(const TDbConnectParams &params) : password_(params.Password) {
    // Settings that are empty are left out, so that libpq applies its own defaults for them. The
    // list also keeps the strings alive while the pointers taken from it below are in use.
    std::vector<std::pair<std::string, std::string>> kv;
    if (!params.HostName.empty())
      kv.emplace_back("host", Text1252::ToUtf8(params.HostName));
    if (params.Port > 0)
      kv.emplace_back("port", std::to_string(params.Port));
    if (!params.Database.empty())
      kv.emplace_back("dbname", Text1252::ToUtf8(params.Database));
    if (!params.User.empty())
      kv.emplace_back("user", Text1252::ToUtf8(params.User));
    if (!params.Password.empty())
      kv.emplace_back("password", Text1252::ToUtf8(params.Password));
    kv.emplace_back("client_encoding", "UTF8");
    // ISO dates are what ReadValue() hands to ParseIsoDateTime(), whatever the server's own
    // setting. The second option makes floats arrive with enough digits to read back the same
    // value.
    kv.emplace_back("options", "-c DateStyle=ISO,YMD -c extra_float_digits=1");
    kv.emplace_back("connect_timeout", PropertyValue(params.Properties, "connect_timeout", "15"));
    std::string ssl = PropertyValue(params.Properties, "sslmode");
    if (!ssl.empty())
      kv.emplace_back("sslmode", ssl);
    std::string app = PropertyValue(params.Properties, "application_name");
    if (!app.empty())
      kv.emplace_back("application_name", app);
    std::vector<const char *> keys, values;
    // Pointers are collected after the list is complete, since adding to it could move the
    // strings, and by reference, since a copy would be gone after each round. libpq finds the end
    // of both arrays by the null added below.
    for (auto &p : kv) {
      keys.push_back(p.first.c_str());
      values.push_back(p.second.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = Pq().PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn_ || Pq().PQstatus(conn_) != CONNECTION_OK) {
      // The message belongs to the connection and has to be copied before PQfinish() frees it.
      // Even a failed attempt usually returns an object to be freed, and the destructor does not
      // run when the constructor raises.
      std::string msg = conn_ ? Pq().PQerrorMessage(conn_) : "out of memory";
      Pq().PQfinish(conn_);
      conn_ = nullptr;
      RaiseDriverError("PostgreSQL: " + Text1252::FromUtf8(msg), password_);
    }
    // The server's notices are not errors, and this program writes no log.
    Pq().PQsetNoticeProcessor(
        conn_, [](void *, const char *) {}, nullptr);
    // The catalog is checked as a plain identifier before it gets here.
    if (!params.Catalog.empty())
      Run("SET search_path TO " + params.Catalog, {});
  }

  // Sends COMMIT with PQexec instead of Run(), which raises on failure and so cannot be used in a
  // destructor. A caller who has to know the outcome calls Commit() first.
  ~TPgConnection() override {
    // Statements commit as they would without a transaction.
    if (inTransaction_)
      Pq().PQclear(Pq().PQexec(conn_, "COMMIT"));
    Pq().PQfinish(conn_);
  }

  std::unique_ptr<TDbCursor> Open(const std::string &sql,
                                  const std::vector<TDbParam> &params) override {
    // Statements that do not start as a query cannot be declared as a cursor. They run at once,
    // and rows they return, as from INSERT with RETURNING, are held in memory by a cursor without
    // a name.
    if (!ReturnsRows(sql)) {
      TResult r = Run(sql, params);
      return std::make_unique<TPgCursor>(*this, "", std::move(r));
    }
    // A cursor of this kind exists only inside a transaction block, so the transaction must be
    // open before DECLARE. The running number in the name keeps cursors that are open side by side
    // apart.
    Begin();
    std::string name = "vlx_c" + std::to_string(++cursorCount_);
    Run("DECLARE " + name + " NO SCROLL CURSOR FOR " + sql, params);
    // The first batch is fetched right away, because the result of a FETCH describes the columns
    // even when it has no rows.
    return std::make_unique<TPgCursor>(*this, name, FetchBatch(name));
  }

  void Execute(const std::string &sql, const std::vector<TDbParam> &params) override {
    Run(sql, params);
  }

  void Commit() override {
    if (inTransaction_) {
      // Cleared before the call: if COMMIT fails, Run() must not send a ROLLBACK for a transaction
      // that is over. Open cursors end here as well; rows already in their batch can still be
      // read, but fetching another batch raises an error.
      inTransaction_ = false;
      Run("COMMIT", {});
    }
  }

  std::string Placeholder(int index) const override { return "$" + std::to_string(index + 1); }

  TResult FetchBatch(const std::string &name) {
    return Run("FETCH " + std::to_string(RowsPerFetch) + " FROM " + name, {});
  }

  int Transaction() const { return transaction_; }

  // A cursor lives until its transaction ends; closing one of an ended
  // transaction would fail the current one.
  void CloseCursor(const std::string &name, int transaction) {
    // The result is cleared without a look at it, as this is called from the cursor's destructor,
    // where an error could not be raised.
    if (inTransaction_ && transaction == transaction_)
      Pq().PQclear(Pq().PQexec(conn_, ("CLOSE " + name).c_str()));
  }

private:
  // Looks at the first word after blanks and opening parentheses, in either case, so "(select 1)"
  // counts as a query. A statement that begins with an SQL comment yields no word and is run
  // whole, without a cursor.
  static bool ReturnsRows(const std::string &sql) {
    size_t i = 0;
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '('))
      ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return word == "SELECT" || word == "WITH" || word == "VALUES" || word == "TABLE";
  }

  void Begin() {
    if (!inTransaction_) {
      Run("BEGIN ISOLATION LEVEL READ COMMITTED", {});
      // Set after BEGIN has succeeded, so a failure leaves no transaction on record. The new
      // number sets cursors declared from here on apart from those of earlier transactions.
      inTransaction_ = true;
      ++transaction_;
    }
  }

  // Sends one statement with its parameters and returns the result, or raises. The other methods
  // rely on a returned result being a success. An empty statement is reported by libpq with a
  // status of its own and raises too.
  TResult Run(const std::string &sql, const std::vector<TDbParam> &params) {
    std::vector<Oid> types;
    std::vector<std::string> texts;
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    texts.reserve(params.size());
    for (size_t k = 0; k < params.size(); ++k) {
      const TDbParam &p = params[k];
      // Type 0 leaves it to the server to infer the type from the statement; format 0 is text and
      // 1 is binary.
      Oid type = 0;
      int format = 0;
      const TDbValue &v = p.Value;
      std::string text;
      switch (p.Type) {
      case ftSmallint:
        type = OidInt2;
        text = std::to_string(v.Int);
        break;
      case ftInteger:
      case ftWord:
      case ftAutoInc:
        // Integers keep their width, so that functions of integer arguments resolve.
        type = v.Int >= INT32_MIN && v.Int <= INT32_MAX ? OidInt4 : OidInt8;
        text = std::to_string(v.Int);
        break;
      case ftLargeint:
        type = OidInt8;
        text = std::to_string(v.Int);
        break;
      case ftBoolean:
        type = OidBool;
        text = v.Int ? "t" : "f";
        break;
      case ftFloat:
      case ftCurrency: {
        type = OidFloat8;
        char buf[32];
        // Writes the shortest text that reads back as the same double, always with a decimal point
        // whatever the locale. It adds no terminator, hence the end pointer in the assignment.
        auto r = std::to_chars(buf, buf + sizeof buf, v.Float);
        text.assign(buf, r.ptr);
        break;
      }
      case ftBCD:
        // Sent as an exact decimal, so the amount does not pass through a binary float.
        type = OidNumeric;
        text = ScaledToText(v.Int);
        break;
      case ftDate:
        type = OidDate;
        text = FormatIsoDateTime(v.Float, ftDate);
        break;
      case ftTime:
        type = OidTime;
        text = FormatIsoDateTime(v.Float, ftTime);
        break;
      case ftDateTime:
        type = OidTimestamp;
        text = FormatIsoDateTime(v.Float, ftDateTime);
        break;
      case ftBlob:
      case ftBytes:
      case ftVarBytes:
      case ftGraphic:
        type = OidBytea;
        // In binary format the server takes the number of bytes from lengths, so zero bytes in the
        // data are kept and nothing needs escaping.
        format = 1;
        text = v.Bytes;
        break;
      default:
        // Text of unspecified type: the server reads it as what the statement needs.
        text = Text1252::ToUtf8(v.Bytes);
        // The server takes text up to its first NUL: the rest would be lost unseen.
        if (!v.Null && text.find('\0') != std::string::npos)
          throw EDatabaseError("PostgreSQL: the text of parameter " +
                               (p.Name.empty() ? "$" + std::to_string(k + 1) : p.Name) +
                               " holds a NUL character, which PostgreSQL text cannot hold");
      }
      types.push_back(type);
      formats.push_back(format);
      // libpq reads this for binary parameters; for text it goes by the terminating NUL.
      lengths.push_back(static_cast<int>(text.size()));
      texts.push_back(std::move(text));
    }
    // A second pass, because the addresses of the strings are final only once texts is filled. A
    // null pointer is what makes a parameter null, so a null and an empty text stay distinct.
    for (size_t i = 0; i < params.size(); ++i)
      values.push_back(params[i].Value.Null ? nullptr : texts[i].c_str());
    std::string utf8 = Text1252::ToUtf8(sql);
    // The closing 0 asks for results as text, the form ReadValue() expects. With this call libpq
    // accepts a single statement, not several separated by semicolons.
    TResult r(Pq().PQexecParams(conn_, utf8.c_str(), static_cast<int>(params.size()), types.data(),
                                values.data(), lengths.data(), formats.data(), 0));
    // No result object at all means that memory ran out or the statement could not be sent; it
    // counts as a failure, and the message then comes from the connection.
    ExecStatusType st = r.Res ? Pq().PQresultStatus(r.Res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      // Copied before the ROLLBACK below, which replaces the connection's error message.
      std::string msg = r.Res ? Pq().PQresultErrorMessage(r.Res) : Pq().PQerrorMessage(conn_);
      if (inTransaction_) {
        // A failed statement spoils the transaction; start afresh next time.
        Pq().PQclear(Pq().PQexec(conn_, "ROLLBACK"));
        inTransaction_ = false;
      }
      RaiseDriverError("PostgreSQL: " + Text1252::FromUtf8(msg), password_);
    }
    return r;
  }

  PGconn *conn_ = nullptr;
  std::string password_;
  bool inTransaction_ = false;
  // Goes up with each transaction begun and is not reset at its end, so a cursor's number matches
  // no later transaction.
  int transaction_ = 0;
  int cursorCount_ = 0;
};

// Must be built in the transaction that declared the cursor, since the number is read from the
// connection here. A command without a result has no fields and no rows, so Columns() stays empty
// and Fetch() returns false at once.
TPgCursor::TPgCursor(TPgConnection &conn, std::string name, TResult first)
    : conn_(conn), name_(std::move(name)), transaction_(conn.Transaction()),
      batch_(std::move(first)) {
  // A short first batch is already the whole result, which saves a small query a second trip to
  // the server.
  last_ = name_.empty() || Pq().PQntuples(batch_.Res) < RowsPerFetch;
  int n = Pq().PQnfields(batch_.Res);
  for (int i = 0; i < n; ++i)
    columns_.push_back(ColumnOf(batch_.Res, i));
}

TPgCursor::~TPgCursor() {
  // Closing frees the server's resources before the transaction ends. A result without a name has
  // nothing on the server to close.
  if (!name_.empty())
    conn_.CloseCursor(name_, transaction_);
}

bool TPgCursor::Fetch(std::vector<TDbValue> &row) {
  if (row_ >= Pq().PQntuples(batch_.Res)) {
    if (last_)
      return false;
    // The assignment clears the previous batch, so the cursor goes on holding just one. If
    // fetching raises, the old batch stays in place.
    batch_ = conn_.FetchBatch(name_);
    row_ = 0;
    last_ = Pq().PQntuples(batch_.Res) < RowsPerFetch;
    // Happens when the number of rows is a multiple of the batch size: after exactly 256 rows the
    // batch was full, so one more FETCH is needed to learn that nothing follows. last_ is true by
    // then, and later calls return false above.
    if (Pq().PQntuples(batch_.Res) == 0)
      return false;
  }
  row.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i)
    ReadValue(batch_.Res, row_, static_cast<int>(i), columns_[i], row[i]);
  ++row_;
  return true;
}

} // namespace

namespace DbPostgres {

// The constructor connects, so this returns an open connection or raises. No transaction is begun
// until a query needs a cursor.
std::unique_ptr<TDbConnectionDriver> Connect(const TDbConnectParams &params) {
  return std::make_unique<TPgConnection>(params);
}

} // namespace DbPostgres
