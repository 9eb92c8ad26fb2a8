// What the whole-program benchmarks over the table report share: the scratch
// SQLite table of ROWS numbered lines, and reading a file beside them.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DB.h"
#include "platform/data/DbDriver.h"
#include "platform/data/ZConnection.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "platform/system/Streams.h"

#ifndef VLX_SOURCE_DIR
#define VLX_SOURCE_DIR "."
#endif

namespace BenchTable {

inline double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

inline std::string ReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  if (!in)
    throw EFOpenError("cannot open " + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The database engine's page cache grows with the table up to its own bound;
// holding it to one size keeps the figures about the report alone.
inline void LimitDatabaseCache() { sqlite3_soft_heap_limit64(1 << 20); }

// The table LINES (K, NAME, ROWTEXT) of rows lines in the database file db.
inline void CreateLines(const std::string &db, long rows) {
  LimitDatabaseCache();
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

// The number of lines in the table LINES that CreateLines made in db.
inline long CountLines(const std::string &db) {
  auto driver = DbDriver::Connect({"sqlite", "", 0, db, "", "", "", {}});
  auto cursor = driver->Open("SELECT COUNT(*) FROM LINES", {});
  std::vector<DbDriver::TDbValue> row;
  if (!cursor->Fetch(row) || row.empty() || row[0].Null)
    throw Exception(db + ": no count of LINES");
  return static_cast<long>(row[0].Int);
}

inline std::string TableReportText() {
  return ReadFile(std::string(VLX_SOURCE_DIR) + "/bench/table_report.txt");
}

// The definition bench/table_report.txt (or a text made from it) read into
// root, its connection on db and its query open.
inline void LoadTableReport(TComponent *root, const std::string &db,
                            const std::string &text = TableReportText()) {
  std::string bytes = FormData::WriteResource(FormText::Parse(text));
  TBytesStream stream(bytes);
  ComponentReader::ReadComponentRes(stream, root);
  static_cast<TZConnection *>(root->FindComponent("Connection"))->Database = db;
  static_cast<TDataSet *>(root->FindComponent("Lines"))->Open();
}

} // namespace BenchTable
