// Test databases of the data-access tests: connection settings for each of
// the three drivers (the servers come from the fixture scripts through the
// VLX_PG_* and VLX_FB_* variables), and one schema with the same rows on all.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/data/DbDriver.h"

namespace DataTestDb {

inline std::string Env(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

// False (and the test skipped, or failed under CI) when the server is not there.
inline bool Params(const std::string &driver, DbDriver::TDbConnectParams &p) {
  p = DbDriver::TDbConnectParams();
  if (driver == "sqlite") {
    p.Protocol = "sqlite-3";
    p.Database = testing::TempDir() + "vlx_data_" + std::to_string(getpid()) + ".db";
    return true;
  }
  std::string prefix = driver == "firebird" ? "VLX_FB_" : "VLX_PG_";
  p.Protocol = driver == "firebird" ? "firebird-1.5" : "postgresql-9";
  p.HostName = Env((prefix + "HOST").c_str());
  p.Port = std::atoi(Env((prefix + "PORT").c_str()).c_str());
  p.User = Env((prefix + "USER").c_str());
  p.Password = Env((prefix + "PASSWORD").c_str());
  p.Database = Env((prefix + "DATABASE").c_str());
  return !p.HostName.empty() && p.Port > 0;
}

// Skips without the server, except under CI, where a missing server fails.
#define VLX_REQUIRE_DB(driver, params)                                                             \
  do {                                                                                             \
    if (!DataTestDb::Params(driver, params)) {                                                     \
      if (DataTestDb::Env("CI") == "true")                                                         \
        FAIL() << "no " << driver << " server: start tests/fixtures/services.d";                   \
      GTEST_SKIP() << "no " << driver << " server: start tests/fixtures/services.d";               \
    }                                                                                              \
  } while (0)

// A table name of this process, so that parallel test processes never meet.
inline std::string Table(const std::string &stem) { return stem + std::to_string(getpid()); }

// Runs a schema change and commits it. Test processes run side by side and
// Firebird refuses concurrent changes of its system tables: try again a little later.
inline void Ddl(DbDriver::TDbConnectionDriver &conn, const std::string &sql, bool mayFail = false) {
  for (int attempt = 0;; ++attempt) {
    try {
      conn.Execute(sql);
      conn.Commit();
      return;
    } catch (const EDatabaseError &e) {
      bool conflict = e.Message.find("deadlock") != std::string::npos ||
                      e.Message.find("concurrent") != std::string::npos ||
                      e.Message.find("lock conflict") != std::string::npos ||
                      e.Message.find("in use") != std::string::npos;
      if (!conflict || attempt >= 50) {
        if (mayFail)
          return;
        throw;
      }
      usleep(static_cast<useconds_t>(20000 + (getpid() % 7) * 10000));
    }
  }
}

// Creates the table of the suite on conn and fills it with four rows:
// 1 full, 2 other values, 3 nulls but the key, 4 a name outside code page 1252.
inline void CreateItems(DbDriver::TDbConnectionDriver &conn, const std::string &driver,
                        const std::string &table) {
  std::string note = driver == "firebird" ? "BLOB SUB_TYPE TEXT" : "TEXT";
  std::string data = driver == "firebird"     ? "BLOB SUB_TYPE BINARY"
                     : driver == "postgresql" ? "BYTEA"
                                              : "BLOB";
  Ddl(conn, "DROP TABLE " + table, true);
  Ddl(conn,
      "CREATE TABLE " + table +
          " (id INTEGER NOT NULL, name VARCHAR(30), price NUMERIC(15,2), rate DOUBLE PRECISION,"
          " born DATE, stamp TIMESTAMP, flag BOOLEAN, code CHAR(5), note " +
          note + ", data " + data + ", big BIGINT)");
  using DbDriver::TDbParam;
  using DbDriver::TDbValue;
  auto P = [](TFieldType t, TDbValue v) {
    TDbParam p;
    p.Type = t;
    p.Value = std::move(v);
    return p;
  };
  std::string insert =
      "INSERT INTO " + table +
      " (id, name, price, rate, born, stamp, flag, code, note, data, big) VALUES (" +
      conn.Placeholder(0) + "," + conn.Placeholder(1) + "," + conn.Placeholder(2) + "," +
      conn.Placeholder(3) + "," + conn.Placeholder(4) + "," + conn.Placeholder(5) + "," +
      conn.Placeholder(6) + "," + conn.Placeholder(7) + "," + conn.Placeholder(8) + "," +
      conn.Placeholder(9) + "," + conn.Placeholder(10) + ")";
  double feb1 = DbDriver::EncodeDate(2008, 2, 1);
  conn.Execute(insert,
               {P(ftInteger, TDbValue::OfInt(1)),
                P(ftString, TDbValue::OfText("Ana L\xFA"
                                             "cia")),
                P(ftBCD, TDbValue::OfInt(125000)), P(ftFloat, TDbValue::OfFloat(1.25)),
                P(ftDate, TDbValue::OfFloat(feb1)),
                P(ftDateTime, TDbValue::OfFloat(feb1 + DbDriver::EncodeTime(10, 11, 12, 0))),
                P(ftBoolean, TDbValue::OfInt(1)), P(ftString, TDbValue::OfText("AB")),
                P(ftMemo, TDbValue::OfText("note \xE9")),
                P(ftBlob, TDbValue::OfText(std::string("\x00\x01\xFF", 3))),
                P(ftLargeint, TDbValue::OfInt(5000000000LL))});
  conn.Execute(insert, {P(ftInteger, TDbValue::OfInt(2)), P(ftString, TDbValue::OfText("Bruno")),
                        P(ftBCD, TDbValue::OfInt(-1000)), P(ftFloat, TDbValue::OfFloat(-3.5)),
                        P(ftDate, TDbValue::OfFloat(DbDriver::EncodeDate(1999, 12, 31))),
                        P(ftDateTime, TDbValue::OfFloat(DbDriver::EncodeDate(1999, 12, 31))),
                        P(ftBoolean, TDbValue::OfInt(0)), P(ftString, TDbValue::OfText("XYZ")),
                        P(ftMemo, TDbValue::OfText("")), P(ftBlob, TDbValue::OfText("")),
                        P(ftLargeint, TDbValue::OfInt(-7))});
  TDbValue null;
  conn.Execute(insert, {P(ftInteger, TDbValue::OfInt(3)), P(ftString, null), P(ftBCD, null),
                        P(ftFloat, null), P(ftDate, null), P(ftDateTime, null), P(ftBoolean, null),
                        P(ftString, null), P(ftMemo, null), P(ftBlob, null), P(ftLargeint, null)});
  // A name with a character that code page 1252 cannot hold (U+4E2D), made by the server.
  std::string wide = driver == "firebird"     ? "_utf8 x'E4B8AD' || 'b'"
                     : driver == "postgresql" ? "chr(20013) || 'b'"
                                              : "char(20013) || 'b'";
  conn.Execute("INSERT INTO " + table + " (id, name) VALUES (4, " + wide + ")");
  conn.Commit();
}

// Removes the SQLite file of a test once its connection is closed.
inline void RemoveFile(const DbDriver::TDbConnectParams &p) {
  if (p.Protocol.rfind("sqlite", 0) == 0 && !p.Database.empty())
    std::remove(p.Database.c_str());
}

inline void DropTable(DbDriver::TDbConnectionDriver &conn, const std::string &table) {
  try {
    conn.Commit();
  } catch (const EDatabaseError &) {
  }
  Ddl(conn, "DROP TABLE " + table, true);
}

} // namespace DataTestDb
