// The SQLite driver of the data-access layer: the embedded default, whose
// Database is the file.
#pragma once

#include <memory>

#include "platform/data/DbDriver.h"

namespace DbSqlite {

std::unique_ptr<DbDriver::TDbConnectionDriver> Connect(const DbDriver::TDbConnectParams &params);

} // namespace DbSqlite
