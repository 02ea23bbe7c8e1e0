// Creation and upgrade of the payroll schema, on either backend.
//
// The database records its schema version in the table QXSCHEMA(VERSION). Numbered migrations run
// once each, in order; migration 1 creates every table of the dictionary: its fields as columns at
// their widths (texts VARCHAR(n), collated byte-wise; real; date; long; flag), the identity `ID`
// as primary key, and one index PFX_KEYNAME per key (unique where the key is marked so), whose
// texts ignore trailing blanks (migration 2 rebuilds the indexes of older databases that way).
// After the migrations, a sync step adds every table, column and key index that the dictionary
// has and the database lacks, so a change to the dictionary upgrades existing databases. Existing
// rows get blank texts, zero numbers and no date in added columns. Nothing is ever dropped.
#pragma once
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "suite/dictionary/schema.h"

namespace qx::dict {

// The schema version this build's migrations lead to.
int latestSchemaVersion();
// The version recorded in the database; 0 for a database without QXSCHEMA.
int schemaVersion(db::Connection& c);

// Brings db up to date with allTables(); safe to run again. Throws db::Error when the database
// rejects a step (that step's changes are rolled back).
void ensureSchema(db::Database& db);
// The same for the given tables instead of allTables().
void ensureSchema(db::Database& db, const std::vector<TableDef>& tables);

}  // namespace qx::dict
