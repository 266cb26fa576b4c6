// The database backends, one file each, chosen by DbConnection::Open.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db.h"

namespace plat {

std::unique_ptr<DbConnection> OpenSqlite(std::string_view file, std::string& error);
std::unique_ptr<DbConnection> OpenPostgres(std::string_view conninfo, std::string& error);

}  // namespace plat
