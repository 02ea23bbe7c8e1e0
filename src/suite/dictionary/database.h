// The one payroll database the module works on, chosen by the host.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/db/database.h"

namespace qx::dict {

// Makes db the module's database (nullptr: none). Table access objects that use the module's
// database switch to the new one at their next operation.
void useDatabase(std::shared_ptr<db::Database> db);
// The module's database. Throws std::logic_error when the host has set none.
std::shared_ptr<db::Database> database();
// Changes each time useDatabase() is called (lets access objects notice a new database cheaply).
std::uint64_t databaseGeneration();

}  // namespace qx::dict
