// The table definitions by area, joined by allTables(), and the shorthand they are written in.
#pragma once
#include <string>
#include <vector>

#include "suite/dictionary/schema.h"

namespace qx::dict::tables {

std::vector<TableDef> payrollTables();  // employees, organisation, movement, concepts, absences
std::vector<TableDef> loanTables();     // loan requests, payroll loans, classes, history, templates
std::vector<TableDef> moduleTables();   // the module's own configuration: ENL, CCM, DEN, CPI, NIP
std::vector<TableDef> suiteTables();    // users, rights, restrictions, log, counters, settings

inline FieldDef text(std::string name, int width) { return {std::move(name), FieldType::Text, width}; }
inline FieldDef real(std::string name) { return {std::move(name), FieldType::Real, 0}; }
inline FieldDef date(std::string name) { return {std::move(name), FieldType::Date, 0}; }
inline FieldDef lng(std::string name) { return {std::move(name), FieldType::Long, 0}; }
inline FieldDef flag(std::string name) { return {std::move(name), FieldType::Flag, 0}; }

inline KeyDef key(std::string name, std::vector<std::string> fields) {
  return {std::move(name), std::move(fields), false};
}
inline KeyDef unique(std::string name, std::vector<std::string> fields) {
  return {std::move(name), std::move(fields), true};
}

}  // namespace qx::dict::tables
