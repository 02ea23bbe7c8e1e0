// The two backends behind open(); internal to the database layer.
#pragma once
#include <memory>
#include <string>

#include "platform/db/database.h"

namespace qx::db {

std::unique_ptr<Connection> connectSqlite(const std::string& path, bool create);
std::unique_ptr<Connection> connectPostgres(const std::string& url);

}  // namespace qx::db
