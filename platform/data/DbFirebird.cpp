// Firebird driver over the client library's DSQL calls. The attachment talks
// UTF-8, so the server converts every column's character set and the layer
// turns it into code page 1252; statements share one read-committed
// transaction, so several cursors can be read side by side.
#include "platform/data/DbFirebird.h"

#include <ibase.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/system/Text1252.h"

using namespace DbDriver;

namespace {

// Days from 17 November 1858, the server's day zero, to 30 December 1899.
constexpr double DayShift = 15018.0;
// The server counts time in these units. A value's fraction times this number gives its time of
// day, so 0.5 becomes 432000000, which is noon; reading divides by the same number.
constexpr double TimeUnits = 864000000.0; // a day in 1/10,000 seconds
// Compared with the low byte of a text column's subtype to find how many bytes a character may
// take, and given as the subtype of text parameters.
constexpr short kCharsetUtf8 = 4;

// Turns a status vector into readable text. Each call of fb_interpret writes one message and moves
// p on to the next until it returns 0, so the messages end up on lines of their own, in the
// server's order.
std::string StatusText(const ISC_STATUS *status) {
  std::string text;
  char buf[1024];
  const ISC_STATUS *p = status;
  while (fb_interpret(buf, sizeof buf, &p) > 0) {
    if (!text.empty())
      text += "\n";
    text += buf;
  }
  return Text1252::FromUtf8(text.empty() ? "unknown Firebird error" : text);
}

// An XSQLDA with a buffer for each variable.
class TSqlda {
public:
  // Makes room for n variables, but no storage for their values: a describe call has to fill in
  // types and lengths before Allocate() can size the buffers.
  explicit TSqlda(int n) { Resize(n); }
  ~TSqlda() { std::free(da_); }
  TSqlda(const TSqlda &) = delete;
  TSqlda &operator=(const TSqlda &) = delete;

  // Starts again from a zeroed descriptor, so what was described before is lost and the statement
  // must be described anew. At least one variable is allotted, even for a statement without
  // parameters. The freed pointer is replaced at once by the result of calloc, so a failed
  // allocation leaves null there, which the destructor can free.
  void Resize(int n) {
    std::free(da_);
    if (n < 1)
      n = 1;
    da_ = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!da_)
      throw EOutOfMemory("Out of memory");
    da_->version = SQLDA_VERSION1;
    // sqln is the room there is, sqld the number the statement needs. The library fills no more
    // than sqln variables but reports the full sqld, and Open() compares the two.
    da_->sqln = static_cast<ISC_SHORT>(n);
  }
  XSQLDA *Get() { return da_; }
  XSQLVAR &Var(int i) { return da_->sqlvar[i]; }
  int Count() const { return da_->sqld; }

  // Points each variable at storage of its described size.
  void Allocate() {
    // Both vectors get their final size before addresses into them are handed out below; growing
    // either of them later would leave sqldata or sqlind pointing at freed memory.
    buffers_.assign(static_cast<size_t>(Count()), {});
    nulls_.assign(static_cast<size_t>(Count()), 0);
    for (int i = 0; i < Count(); ++i) {
      XSQLVAR &v = Var(i);
      // The lowest bit of sqltype is the "may be null" flag and is masked off before comparing. A
      // varying text needs two more bytes for the length in front of it: with sqllen 40 the size
      // is 42, and 50 bytes are set aside.
      size_t size = static_cast<size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
      buffers_[static_cast<size_t>(i)].assign(size + 8, '\0');
      v.sqldata = buffers_[static_cast<size_t>(i)].data();
      v.sqlind = &nulls_[static_cast<size_t>(i)];
      // With the flag set, the indicator in sqlind is in force for the variable, so a null can be
      // passed either way whatever the description said.
      v.sqltype |= 1;
    }
  }
  // Storage of its own for an input variable.
  char *Store(int i, size_t size) {
    // The assignment below may move the buffer, so the caller has to put the returned pointer into
    // sqldata; the one set by Allocate() may no longer be valid.
    std::string &b = buffers_[static_cast<size_t>(i)];
    b.assign(size + 8, '\0');
    return b.data();
  }

private:
  XSQLDA *da_ = nullptr;
  std::vector<std::string> buffers_;
  std::vector<short> nulls_;
};

class TFbConnection;

// A statement that has already been executed, together with the descriptor its rows arrive in.
// Open() creates it and hands over the statement handle, which the destructor drops. It keeps a
// reference to the connection for errors and blobs, so the connection must outlive it.
class TFbCursor : public TDbCursor {
public:
  TFbCursor(TFbConnection &conn, isc_stmt_handle stmt, std::unique_ptr<TSqlda> out, bool select,
            bool singleton);
  ~TFbCursor() override;

  const std::vector<TDbColumn> &Columns() const override { return columns_; }
  bool Fetch(std::vector<TDbValue> &row) override;

private:
  void ReadValue(int i, TDbValue &v);
  // Blobs are read through the connection, segment by segment.
  void ReadBlob(const XSQLVAR &var, const TDbColumn &c, TDbValue &v);

  TFbConnection &conn_;
  isc_stmt_handle stmt_;
  std::unique_ptr<TSqlda> out_;
  bool select_;
  bool singleton_; // an executed procedure's one row, already in out_
  // Set once the row of a singleton has been given out or the server has reported the end, so that
  // further calls of Fetch() return false without asking the server again.
  bool done_ = false;
  std::vector<TDbColumn> columns_;
};

// One attachment with at most one transaction. Begin() starts the transaction when a statement
// needs it, and Commit() or the destructor ends it; cursors borrow both handles through Db() and
// Tr(). Errors of the client library leave through Fail() or RaiseDriverError() as exceptions.
class TFbConnection : public TDbConnectionDriver {
public:
  explicit TFbConnection(const TDbConnectParams &params) : password_(params.Password) {
    std::string target = Text1252::ToUtf8(params.Database);
    // The target has the form host/port:database. A host "alpha" with port 3051 and database
    // "stock" gives "alpha/3051:stock"; without a port the slash is left out too, and without a
    // host the database name stands alone.
    if (!params.HostName.empty())
      target = Text1252::ToUtf8(params.HostName) +
               (params.Port > 0 ? "/" + std::to_string(params.Port) : "") + ":" + target;
    // The parameter block is one version byte followed by entries of an item code, a length byte
    // and the value. It holds binary bytes, so its size is passed along with it and no terminator
    // is relied on.
    std::string dpb;
    dpb += static_cast<char>(isc_dpb_version1);
    AddDpb(dpb, isc_dpb_user_name, Text1252::ToUtf8(params.User));
    AddDpb(dpb, isc_dpb_password, Text1252::ToUtf8(params.Password));
    AddDpb(dpb, isc_dpb_lc_ctype, "UTF8");
    std::string role = PropertyValue(params.Properties, "rolename");
    if (!role.empty())
      AddDpb(dpb, isc_dpb_sql_role_name, Text1252::ToUtf8(role));
    std::string timeout = PropertyValue(params.Properties, "connect_timeout", "15");
    // A text that is not a number reads as 0, and with 0 or less the entry is left out, so the
    // library's own setting applies.
    int seconds = std::atoi(timeout.c_str());
    if (seconds > 0) {
      dpb += static_cast<char>(isc_dpb_connect_timeout);
      dpb += static_cast<char>(4);
      // The number goes out as four bytes, lowest first, whatever the byte order of the machine:
      // 300 becomes 44, 1, 0, 0.
      for (int k = 0; k < 4; ++k)
        dpb += static_cast<char>((seconds >> (8 * k)) & 0xFF);
    }
    ISC_STATUS_ARRAY status;
    if (isc_attach_database(status, static_cast<short>(target.size()), target.c_str(), &db_,
                            static_cast<short>(dpb.size()), dpb.data()))
      RaiseDriverError("Firebird: " + StatusText(status), password_);
  }

  // The transaction has to end first, since the server refuses to detach while one is active.
  // Errors are not raised here because a destructor must not throw; a caller who needs to know
  // whether the work was kept calls Commit() beforehand.
  ~TFbConnection() override {
    ISC_STATUS_ARRAY status;
    // Statements commit as they would without a transaction.
    if (tr_ && isc_commit_transaction(status, &tr_))
      isc_rollback_transaction(status, &tr_);
    isc_detach_database(status, &db_);
  }

  std::unique_ptr<TDbCursor> Open(const std::string &sql,
                                  const std::vector<TDbParam> &params) override {
    // Preparing needs a transaction handle, so one is started before anything else. It stays open
    // after the statement, and later statements join it until Commit().
    Begin();
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = 0;
    if (isc_dsql_allocate_statement(status, &db_, &stmt))
      Fail(status);
    // Until a cursor owns the statement, whatever raises in this block must drop it, which the
    // handler at the end does.
    try {
      // Room for twenty columns is a first guess that spares most narrow queries the second
      // describe call.
      auto out = std::make_unique<TSqlda>(20);
      std::string utf8 = Text1252::ToUtf8(sql);
      if (isc_dsql_prepare(status, &tr_, &stmt, static_cast<unsigned short>(utf8.size()),
                           utf8.c_str(), SQL_DIALECT_V6, out->Get()))
        Fail(status);
      // A query of 35 columns reports sqld 35 against sqln 20. The descriptor is then enlarged and
      // described again, because Allocate() and the cursor walk through sqld variables and would
      // run past the end of the smaller one.
      if (out->Count() > out->Get()->sqln) {
        out->Resize(out->Count());
        if (isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, out->Get()))
          Fail(status);
      }
      out->Allocate();
      int type = StatementType(stmt);
      TSqlda in(static_cast<int>(params.size()));
      if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, in.Get()))
        Fail(status);
      // This check must come before Allocate(): if the statement has more parameters than were
      // given, sqld exceeds the room in the descriptor.
      if (in.Count() != static_cast<int>(params.size()))
        throw EDatabaseError("Firebird: the statement has " + std::to_string(in.Count()) +
                             " parameters, " + std::to_string(params.size()) + " given");
      in.Allocate();
      for (int i = 0; i < in.Count(); ++i)
        BindInput(in, i, params[static_cast<size_t>(i)]);
      // A select leaves a cursor open on the server for Fetch() to read. Another statement with
      // output columns, such as an executed procedure, returns its one row during execution, so
      // out has to be passed to the execute call itself.
      bool select = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
      bool singleton = !select && out->Count() > 0;
      if (singleton) {
        if (isc_dsql_execute2(status, &tr_, &stmt, SQL_DIALECT_V6, in.Count() ? in.Get() : nullptr,
                              out->Get()))
          Fail(status);
      } else if (isc_dsql_execute(status, &tr_, &stmt, SQL_DIALECT_V6,
                                  in.Count() ? in.Get() : nullptr)) {
        Fail(status);
      }
      // Moving the pointer leaves the descriptor and its buffers where they are, so the addresses
      // stored in it stay valid. If building the cursor raises, its destructor does not run, and
      // the handler below still drops the statement.
      return std::make_unique<TFbCursor>(*this, stmt, std::move(out), select, singleton);
    } catch (...) {
      isc_dsql_free_statement(status, &stmt, DSQL_drop);
      throw;
    }
  }

  void Execute(const std::string &sql, const std::vector<TDbParam> &params) override {
    // The statement has run by the time Open() returns. The cursor it gives back is discarded at
    // once, and its destructor drops the statement; the changes wait in the transaction for
    // Commit().
    Open(sql, params);
  }

  void Commit() override {
    if (!tr_)
      return;
    ISC_STATUS_ARRAY status;
    // The handle is cleared on both ways out, so the next statement starts a new transaction in
    // Begin(). After a failure the message is taken from the status vector first, and the rollback
    // gets a vector of its own.
    if (isc_commit_transaction(status, &tr_)) {
      // What could not be committed is undone, so that nothing half-done stays open.
      std::string text = StatusText(status);
      ISC_STATUS_ARRAY ignored;
      isc_rollback_transaction(ignored, &tr_);
      tr_ = 0;
      RaiseDriverError("Firebird: " + text, password_);
    }
    tr_ = 0;
  }

  std::string Placeholder(int) const override { return "?"; }

  [[noreturn]] void Fail(const ISC_STATUS *status) {
    RaiseDriverError("Firebird: " + StatusText(status), password_);
  }

  isc_db_handle *Db() { return &db_; }
  isc_tr_handle *Tr() { return &tr_; }

private:
  static void AddDpb(std::string &dpb, char item, const std::string &value) {
    // The length of an entry is a single byte, so a longer value would be cut to a wrong length
    // and the rest of the block misread.
    if (value.size() > 255)
      throw EDatabaseError("Firebird: a connection setting is longer than 255 bytes");
    dpb += item;
    dpb += static_cast<char>(value.size());
    dpb += value;
  }

  void Begin() {
    if (tr_)
      return;
    // With rec_version a reader gets the latest committed version of a row while another
    // transaction is changing it; with wait a conflicting write waits for the other transaction to
    // end instead of failing at once.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                               isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    if (isc_start_transaction(status, &tr_, 1, &db_, static_cast<unsigned short>(sizeof tpb), tpb))
      Fail(status);
  }

  // Asks the server what kind of statement was prepared. The answer is the item code, a length in
  // two bytes, lowest first, and then the value in that many bytes. If the answer starts with
  // another code the result is 0, which Open() treats as not a select.
  int StatementType(isc_stmt_handle &stmt) {
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_stmt_type;
    char buf[16];
    if (isc_dsql_sql_info(status, &stmt, 1, &item, sizeof buf, buf))
      Fail(status);
    if (buf[0] != isc_info_sql_stmt_type)
      return 0;
    int len = isc_vax_integer(buf + 1, 2);
    return isc_vax_integer(buf + 3, static_cast<short>(len));
  }

  // Replaces the described type of a parameter by the type of the value at hand and leaves the
  // conversion to the server. Allocate() must have run, since the indicator is written through
  // sqlind. A null goes through the same branches, but its indicator of -1 makes the server
  // disregard the data.
  void BindInput(TSqlda &in, int i, const TDbParam &p) {
    XSQLVAR &var = in.Var(i);
    const TDbValue &v = p.Value;
    *var.sqlind = v.Null ? -1 : 0;
    // Taken before put() overwrites sqltype, for the Boolean case below still needs to know what
    // the statement expects.
    short described = static_cast<short>(var.sqltype & ~1);
    var.sqlscale = 0;
    auto put = [&](short type, const void *data, size_t size) {
      var.sqltype = static_cast<short>(type | 1);
      var.sqllen = static_cast<short>(size);
      var.sqldata = in.Store(i, size);
      std::memcpy(var.sqldata, data, size);
    };
    switch (p.Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      ISC_INT64 x = v.Int;
      put(SQL_INT64, &x, sizeof x);
      break;
    }
    case ftBoolean:
      // A parameter described as something other than Boolean, such as a small integer used as a
      // flag, gets 1 or 0 instead.
      if (described == SQL_BOOLEAN) {
        FB_BOOLEAN b = v.Int ? FB_TRUE : FB_FALSE;
        put(SQL_BOOLEAN, &b, sizeof b);
      } else {
        short s = v.Int ? 1 : 0;
        put(SQL_SHORT, &s, sizeof s);
      }
      break;
    case ftFloat:
    case ftCurrency: {
      double d = v.Float;
      put(SQL_DOUBLE, &d, sizeof d);
      break;
    }
    case ftBCD: {
      ISC_INT64 x = v.Int;
      put(SQL_INT64, &x, sizeof x);
      // The integer holds 1/10,000 units, and the scale tells the server so: 12.34 is sent as
      // 123400 with scale -4, without passing through a float.
      var.sqlscale = -4;
      break;
    }
    case ftDate: {
      // Both counts are in days and differ only in their day zero: 1 January 2000 is 36526 here
      // and 51544 for the server.
      ISC_DATE d = static_cast<ISC_DATE>(std::floor(v.Float) + DayShift);
      put(SQL_TYPE_DATE, &d, sizeof d);
      break;
    }
    case ftTime: {
      double frac = v.Float - std::floor(v.Float);
      ISC_TIME t = static_cast<ISC_TIME>(std::llround(frac * TimeUnits));
      put(SQL_TYPE_TIME, &t, sizeof t);
      break;
    }
    case ftDateTime: {
      ISC_TIMESTAMP ts;
      // Rounding down, not toward zero, keeps the time part from becoming negative: -0.25 gives
      // day -1 and a fraction of 0.75. ReadDateTime() adds the two parts up again to -0.25.
      double day = std::floor(v.Float);
      ts.timestamp_date = static_cast<ISC_DATE>(day + DayShift);
      ts.timestamp_time = static_cast<ISC_TIME>(std::llround((v.Float - day) * TimeUnits));
      put(SQL_TIMESTAMP, &ts, sizeof ts);
      break;
    }
    default: {
      // Text: the server converts it to the type the statement needs.
      std::string bytes =
          p.Type == ftBlob || p.Type == ftBytes || p.Type == ftVarBytes || p.Type == ftGraphic
              ? v.Bytes
              : Text1252::ToUtf8(v.Bytes);
      // put() stores the size in sqllen, a signed short, so a longer value could not be described
      // correctly.
      if (bytes.size() > 32765)
        throw EDatabaseError("Firebird: a parameter value is longer than 32765 bytes");
      put(SQL_TEXT, bytes.data(), bytes.size());
      var.sqlsubtype = p.Type == ftBlob ? 1 : kCharsetUtf8;
    }
    }
  }

  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
  std::string password_;
};

// Translates the description of the output into columns; no row is fetched here. The types chosen
// here steer ReadExact() and ReadBlob() later, so a change on one side has to be matched on the
// other.
TFbCursor::TFbCursor(TFbConnection &conn, isc_stmt_handle stmt, std::unique_ptr<TSqlda> out,
                     bool select, bool singleton)
    : conn_(conn), stmt_(stmt), out_(std::move(out)), select_(select), singleton_(singleton) {
  for (int i = 0; i < out_->Count(); ++i) {
    XSQLVAR &v = out_->Var(i);
    TDbColumn c;
    // The name is taken by its length, as the field need not end in a NUL.
    std::string name(v.aliasname, static_cast<size_t>(v.aliasname_length));
    c.Name = Text1252::FromUtf8(name);
    // The server gives decimals as a negative scale, so -2 becomes 2 here. Up to four decimals fit
    // an amount in 1/10,000; with more the column becomes a float.
    int scale = -v.sqlscale;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (scale > 0) {
        c.Scale = scale;
        c.Type = scale <= 4 ? ftBCD : ftFloat;
      } else {
        c.Type = (v.sqltype & ~1) == SQL_SHORT  ? ftSmallint
                 : (v.sqltype & ~1) == SQL_LONG ? ftInteger
                                                : ftLargeint;
      }
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: c.Type = ftFloat; break;
    case SQL_TEXT:
    case SQL_VARYING: {
      c.Type = ftString;
      c.FixedChar = (v.sqltype & ~1) == SQL_TEXT;
      // The low byte of the subtype is the character set. The length is in bytes at the widest
      // character, so 40 bytes of UTF-8 make a column of 10 characters.
      int charset = v.sqlsubtype & 0xFF;
      int perChar = charset == kCharsetUtf8 ? 4 : charset == 3 ? 3 : 1;
      c.Size = v.sqllen / perChar;
      break;
    }
    case SQL_TIMESTAMP: c.Type = ftDateTime; break;
    case SQL_TYPE_DATE: c.Type = ftDate; break;
    case SQL_TYPE_TIME: c.Type = ftTime; break;
    case SQL_BLOB: c.Type = v.sqlsubtype == 1 ? ftMemo : ftBlob; break;
    case SQL_BOOLEAN: c.Type = ftBoolean; break;
    default: c.Type = ftString;
    }
    columns_.push_back(c);
  }
}

TFbCursor::~TFbCursor() {
  ISC_STATUS_ARRAY status;
  isc_dsql_free_statement(status, &stmt_, DSQL_drop);
}

// Fills row with the next row and returns false at the end. A statement without output columns
// ends at once, and a singleton gives its row without a call to the server.
bool TFbCursor::Fetch(std::vector<TDbValue> &row) {
  if (done_ || columns_.empty())
    return false;
  if (singleton_) {
    done_ = true;
  } else {
    if (!select_)
      return false;
    ISC_STATUS_ARRAY status;
    ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, SQL_DIALECT_V6, out_->Get());
    // 100 is the fetch call's code for "no more rows"; any other value but 0 is an error.
    if (rc == 100) {
      done_ = true;
      return false;
    }
    if (rc)
      conn_.Fail(status);
  }
  row.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i)
    ReadValue(static_cast<int>(i), row[i]);
  return true;
}

// The column readers, one per family of the server's types; each is handed
// a value that is not null and was cleared beforehand.

int64_t ReadInteger(const XSQLVAR &var) {
  // The bytes are copied out because the buffer is plain character storage, which may not be read
  // directly as a wider type.
  switch (var.sqltype & ~1) {
  case SQL_SHORT: {
    ISC_SHORT x;
    std::memcpy(&x, var.sqldata, sizeof x);
    return x;
  }
  case SQL_LONG: {
    ISC_LONG x;
    std::memcpy(&x, var.sqldata, sizeof x);
    return x;
  }
  default: {
    ISC_INT64 x;
    std::memcpy(&x, var.sqldata, sizeof x);
    return x;
  }
  }
}

// Integers with a scale are exact numbers: amounts in 1/10,000 while the
// scale allows, floats beyond.
void ReadExact(const XSQLVAR &var, const TDbColumn &c, TDbValue &v) {
  int64_t x = ReadInteger(var);
  if (c.Type == ftBCD) {
    // Raises the value from the column's scale to four decimals: 12.34 with scale 2 arrives as
    // 1234 and is multiplied by 10 twice, giving 123400. A wide integer can overflow on the way,
    // which raises an error rather than wrapping round.
    for (int k = c.Scale; k < 4; ++k)
      if (__builtin_mul_overflow(x, int64_t{10}, &x))
        throw EDatabaseError("Column " + c.Name + ": the value is out of the range of an amount");
    v.Int = x;
  } else if (c.Type == ftFloat) {
    v.Float = static_cast<double>(x) / std::pow(10.0, c.Scale);
  } else {
    v.Int = x;
  }
}

void ReadFloat(const XSQLVAR &var, TDbValue &v) {
  if ((var.sqltype & ~1) == SQL_FLOAT) {
    float f;
    std::memcpy(&f, var.sqldata, sizeof f);
    v.Float = f;
  } else {
    std::memcpy(&v.Float, var.sqldata, sizeof v.Float);
  }
}

// Fixed texts come padded with blanks; varying ones carry their length.
void ReadText(const XSQLVAR &var, TDbValue &v) {
  if ((var.sqltype & ~1) == SQL_TEXT) {
    // The length covers the padding, so blanks are stripped after decoding. Blanks that were
    // stored on purpose at the end go too, and a value of nothing but blanks becomes empty.
    AssignFromUtf8(v.Bytes, std::string_view(var.sqldata, static_cast<size_t>(var.sqllen)));
    while (!v.Bytes.empty() && v.Bytes.back() == ' ')
      v.Bytes.pop_back();
    return;
  }
  ISC_USHORT len;
  std::memcpy(&len, var.sqldata, sizeof len);
  // Keeps the read within the buffer, which was sized from sqllen, whatever the length in front of
  // the text says.
  if (len > static_cast<ISC_USHORT>(var.sqllen))
    len = static_cast<ISC_USHORT>(var.sqllen);
  AssignFromUtf8(v.Bytes, std::string_view(var.sqldata + 2, len));
}

void ReadDateTime(const XSQLVAR &var, TDbValue &v) {
  switch (var.sqltype & ~1) {
  case SQL_TIMESTAMP: {
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, var.sqldata, sizeof ts);
    v.Float = ts.timestamp_date - DayShift + ts.timestamp_time / TimeUnits;
    break;
  }
  case SQL_TYPE_DATE: {
    ISC_DATE x;
    std::memcpy(&x, var.sqldata, sizeof x);
    v.Float = x - DayShift;
    break;
  }
  default: {
    ISC_TIME x;
    std::memcpy(&x, var.sqldata, sizeof x);
    v.Float = x / TimeUnits;
  }
  }
}

// The row holds just the blob's id; the contents are fetched here with further calls. They need
// the connection's current transaction, so rows with blobs have to be read before Commit().
void TFbCursor::ReadBlob(const XSQLVAR &var, const TDbColumn &c, TDbValue &v) {
  ISC_QUAD id;
  std::memcpy(&id, var.sqldata, sizeof id);
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  if (isc_open_blob2(status, conn_.Db(), conn_.Tr(), &blob, &id, 0, nullptr))
    conn_.Fail(status);
  char buf[16384];
  std::string bytes;
  for (;;) {
    unsigned short got = 0;
    ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buf, buf);
    // isc_segment means that the segment was longer than the buffer and the rest follows with the
    // next call, so the part received is kept and the loop goes on.
    if (rc && rc != isc_segment) {
      if (rc == isc_segstr_eof)
        break;
      isc_close_blob(status, &blob);
      conn_.Fail(status);
    }
    bytes.append(buf, got);
  }
  isc_close_blob(status, &blob);
  if (c.Type == ftMemo)
    AssignFromUtf8(v.Bytes, bytes);
  else
    v.Bytes = std::move(bytes);
}

void TFbCursor::ReadValue(int i, TDbValue &v) {
  XSQLVAR &var = out_->Var(i);
  const TDbColumn &c = columns_[static_cast<size_t>(i)];
  // The caller may pass the same row again and again, so the previous row's contents are cleared
  // before the null check; otherwise a null would still carry an old value.
  v.Int = 0;
  v.Float = 0;
  v.Bytes.clear();
  v.Null = (var.sqltype & 1) && *var.sqlind < 0;
  if (v.Null)
    return;
  switch (var.sqltype & ~1) {
  case SQL_SHORT:
  case SQL_LONG:
  case SQL_INT64: ReadExact(var, c, v); break;
  case SQL_FLOAT:
  case SQL_DOUBLE:
  case SQL_D_FLOAT: ReadFloat(var, v); break;
  case SQL_TEXT:
  case SQL_VARYING: ReadText(var, v); break;
  case SQL_TIMESTAMP:
  case SQL_TYPE_DATE:
  case SQL_TYPE_TIME: ReadDateTime(var, v); break;
  case SQL_BOOLEAN: v.Int = *reinterpret_cast<const unsigned char *>(var.sqldata) ? 1 : 0; break;
  case SQL_BLOB: ReadBlob(var, c, v); break;
  default: AssignFromUtf8(v.Bytes, std::string_view(var.sqldata, static_cast<size_t>(var.sqllen)));
  }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The client library keeps the big numbers of its login handshake (SRP, in
// libtommath) until the process ends; they are not this program's leaks.
extern "C" const char *__lsan_default_suppressions() {
  // One pattern to a line: a leak whose allocation passed through either library is left out of
  // the report of LeakSanitizer, which calls this function itself.
  return "leak:libtommath.so\nleak:libfbclient.so\n";
}
#endif

namespace DbFirebird {

// The constructor attaches, so the caller gets a working connection or an exception. No
// transaction is open yet.
std::unique_ptr<TDbConnectionDriver> Connect(const TDbConnectParams &params) {
  return std::make_unique<TFbConnection>(params);
}

} // namespace DbFirebird
