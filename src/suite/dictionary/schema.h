// The tables of the payroll database as the module knows them: fields with their types and widths,
// and the keys the module reads by. Column names are the field names without the prefix.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/statement.h"

namespace qx::dict {

enum class FieldType {
  Text,  // text n: VARCHAR(n), stored without trailing blanks, compared with them ignored
  Real,  // 8-byte floating point
  Date,  // calendar date, a day number in record buffers (0 = none), SQL DATE in the database
  Long,  // 32-bit signed integer
  Flag,  // one-byte true/false (also used for byte-sized codes 0..255)
};

struct FieldDef {
  std::string name;  // column name, e.g. "EMPLEADO"
  FieldType type = FieldType::Text;
  int width = 0;     // characters, for Text
};

struct KeyDef {
  std::string name;                 // e.g. "EMPLLAVE2"
  std::vector<std::string> fields;  // column names, most significant first
  bool unique = false;              // the module's keys admit duplicates unless marked
};

struct TableDef {
  std::string prefix;  // table name, e.g. "EMP"
  std::vector<FieldDef> fields;
  std::vector<KeyDef> keys;

  // Index of the field named name (case-insensitive); -1 when absent.
  int fieldIndex(std::string_view name) const;
  // REQUIRES: the key exists (case-insensitive, with or without the "PFX:" prefix).
  const KeyDef& key(std::string_view name) const;
};

// The table as the statement builder sees it: field i is column i; key K is the index PFX_K.
db::TableShape shapeOf(const TableDef& def);
// The name of a key's index in the database: prefix, underscore, key name without "PFX:".
std::string indexName(const TableDef& def, const KeyDef& key);

// Every table of the database: the payroll tables the module uses, the module's own tables and
// the suite's tables behind the services. Every table also has an identity column `ID`
// (row order; the first `ENL` row is the one the module reads).
const std::vector<TableDef>& allTables();
// REQUIRES: prefix names a table of allTables() (case-insensitive).
const TableDef& tableDef(std::string_view prefix);
// nullptr when there is no such table.
const TableDef* findTable(std::string_view prefix);

}  // namespace qx::dict
