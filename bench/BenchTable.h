// What the whole-program benchmarks over the table report share: the scratch
// SQLite table of ROWS numbered lines, and reading a file beside them.
#pragma once

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/data/DbDriver.h"

namespace BenchTable {

inline std::string ReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  if (!in)
    throw EFOpenError("cannot open " + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The table LINES (K, NAME, ROWTEXT) of rows lines in the database file db.
inline void CreateLines(const std::string &db, long rows) {
  // The database engine's page cache grows with the table up to its own bound;
  // holding it to one size keeps the figures about the report alone.
  sqlite3_soft_heap_limit64(1 << 20);
  auto driver = DbDriver::Connect({"sqlite", "", 0, db, "", "", "", {}});
  // A scratch table: its creation needs no journal and need not wait for the disk.
  driver->Execute("PRAGMA synchronous = OFF");
  driver->Execute("PRAGMA journal_mode = OFF");
  driver->Execute(
      "CREATE TABLE LINES (K INTEGER PRIMARY KEY, NAME VARCHAR(20), ROWTEXT VARCHAR(20))");
  driver->Execute("WITH RECURSIVE r(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < " +
                  std::to_string(rows) +
                  ") INSERT INTO LINES SELECT k, 'Line ' || k, 'Row ' || k FROM r");
}

} // namespace BenchTable
