// The PostgreSQL driver of the data-access layer, over libpq; rows stream
// through a server-side cursor.
#pragma once

#include <memory>

#include "platform/data/DbDriver.h"

namespace DbPostgres {

std::unique_ptr<DbDriver::TDbConnectionDriver> Connect(const DbDriver::TDbConnectParams &params);

} // namespace DbPostgres
