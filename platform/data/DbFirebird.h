// The Firebird driver of the data-access layer, over the client library
// (libfbclient) with HostName, Port and Database.
#pragma once

#include <memory>

#include "platform/data/DbDriver.h"

namespace DbFirebird {

std::unique_ptr<DbDriver::TDbConnectionDriver> Connect(const DbDriver::TDbConnectParams &params);

} // namespace DbFirebird
