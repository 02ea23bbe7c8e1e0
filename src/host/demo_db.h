// The demo payroll database: every table of the dictionary, filled with a small company whose
// data make every procedure of the module meaningful (a period to consolidate, groupings for every
// link, loans in every state, one user with every right).
//
// The data depend only on the seed: two runs with the same options give the same rows in the same
// order (same IDs), on either backend. The one exception is the demo user's password, drawn at
// random on every run and stored only as a crypto_pwhash_str hash.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace qx::host {

struct DemoOptions {
  int employees = 500;      // active, retired and on vacation, over three payrolls
  std::uint64_t seed = 1;
};

struct DemoResult {
  std::string user;      // "demo"
  std::string password;  // in the clear: shown once to the operator, nowhere else
  std::map<std::string, std::int64_t> rows;  // rows written per table
};

// The current payroll period of the demo (the one with about 40 movement rows per employee)
// for the fortnightly payrolls 01/01 and 01/02; the weekly payroll 02/01 is in period 04.
inline constexpr const char* kDemoYear = "2024";
inline constexpr const char* kDemoMonth = "06";
inline constexpr const char* kDemoPeriod = "02";
inline constexpr const char* kDemoCompany = "1";

// Creates the schema when missing and fills it, all rows in one transaction.
// REQUIRES: the tables of the dictionary hold no rows. employees >= 1.
// Throws db::Error when the database rejects a statement (nothing is then written).
DemoResult createDemoDatabase(db::Database& db, const DemoOptions& options);

// The tables of the dictionary (and the schema version table) that exist in db.
std::vector<std::string> existingPayrollTables(db::Database& db);
// Drops those tables; tables the dictionary does not know are left alone.
void dropPayrollTables(db::Database& db);

// `qxvrn demo-db --db DB [--employees N] [--seed S] [--force]`: replaces an existing payroll
// database only with --force or after a "s" on the terminal; prints the demo user's password
// once on stdout. Returns the exit status (0 done, 1 refused or failed, 2 bad arguments).
int demoDbMain(const std::vector<std::string>& args);

}  // namespace qx::host
