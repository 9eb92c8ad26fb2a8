// A SQLite file made by the sqlite3 shell from a script, for the tests of
// data controls that read a real table through the platform's connection.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"
#include "tests/TestTools.h"
#include "tests/writers/PdfTestTools.h"

// Queried by the report through the platform's own connection.
class TSqliteFixture {
public:
  TSqliteFixture(TComponent *owner, const std::string &script) {
    file_ = (folder_ / "data.db").string();
    std::string sql = (folder_ / "make.sql").string();
    TestTools::WriteFile(sql, script);
    auto r = PdfTestTools::RunCommand("sqlite3 " + PdfTestTools::Quote(file_) + " < " +
                                      PdfTestTools::Quote(sql));
    EXPECT_EQ(r.Status, 0) << r.Output;
    conn_ = new TZConnection(owner);
    conn_->Protocol = "sqlite-3";
    conn_->Database = file_;
    owner_ = owner;
  }
  TDataSource *Query(const std::string &sql) {
    auto *query = new TZQuery(owner_);
    query->SetConnection(conn_);
    query->SetSQLText(sql);
    auto *source = new TDataSource(owner_);
    source->SetDataSet(query);
    query->Open();
    return source;
  }
  // One number the sqlite3 shell computes over the same file.
  double Reference(const std::string &sql) const {
    auto r = PdfTestTools::RunCommand("sqlite3 " + PdfTestTools::Quote(file_) + " " +
                                      PdfTestTools::Quote(sql));
    EXPECT_EQ(r.Status, 0) << r.Output;
    return std::atof(r.Output.c_str());
  }
  const std::string &File() const { return file_; }

private:
  TestTools::TTempFolder folder_{"vlx-results"};
  std::string file_;
  TZConnection *conn_ = nullptr;
  TComponent *owner_ = nullptr;
};
