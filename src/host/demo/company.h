// The demo company's rows: a small company whose data make every procedure of the module
// meaningful (a period to consolidate, groupings for every link, loans in every state, one user
// with every right). The rows depend only on the seed, except the user's password.
#pragma once
#include "host/demo_db.h"
#include "platform/db/database.h"

namespace qx::host::demo {

// Writes every row of the company through c, in the caller's transaction; the user, its
// password and the rows per table go to result.
void writeCompany(db::Connection& c, const DemoOptions& options, DemoResult& result);

}  // namespace qx::host::demo
