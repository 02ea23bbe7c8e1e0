/*
 * Resolves table, field and key names, and turns a table definition into the shape from which SQL
 * is built. Field and key names are compared after withoutPrefix removes the table's own prefix,
 * so both spellings reach the same entry. A miss gives -1 from fieldIndex and nullptr from
 * findTable, while key and tableDef throw std::logic_error.
 */
#include "suite/dictionary/schema.h"

#include <stdexcept>

#include "platform/core/text.h"

namespace qx::dict {
namespace {

// "EMP:EMPLEADO" -> "EMPLEADO" when the part before the colon is the table's prefix.
std::string_view withoutPrefix(std::string_view name, std::string_view prefix) {
  // Another table's prefix stays on and the whole text is compared, so "CIA:EMPLEADO" does not
  // match the field EMPLEADO of EMP.
  auto colon = name.find(':');
  if (colon != std::string_view::npos && sameName(name.substr(0, colon), prefix))
    return name.substr(colon + 1);
  return name;
}

}  // namespace

int TableDef::fieldIndex(std::string_view name) const {
  name = withoutPrefix(name, prefix);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (sameName(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

const KeyDef& TableDef::key(std::string_view name) const {
  std::string_view n = withoutPrefix(name, prefix);
  // The stored key name may carry the prefix too, so it is stripped on both sides.
  for (const KeyDef& k : keys)
    if (sameName(withoutPrefix(k.name, prefix), n)) return k;
  throw std::logic_error("La tabla " + prefix + " no tiene la llave " + std::string(name));
}

std::string indexName(const TableDef& def, const KeyDef& key) {
  // In table EMP, a key named "EMP:LLAVE2" or plain "LLAVE2" gives "EMP_LLAVE2".
  return def.prefix + "_" + std::string(withoutPrefix(key.name, def.prefix));
}

db::TableShape shapeOf(const TableDef& def) {
  db::TableShape t;
  t.name = def.prefix;
  for (const FieldDef& f : def.fields) {
    db::ColumnKind k = db::ColumnKind::Text;
    switch (f.type) {
      case FieldType::Text: k = db::ColumnKind::Text; break;
      case FieldType::Real: k = db::ColumnKind::Real; break;
      case FieldType::Date: k = db::ColumnKind::Date; break;
      case FieldType::Long: k = db::ColumnKind::Integer; break;
      case FieldType::Flag: k = db::ColumnKind::Small; break;
    }
    t.columns.push_back({f.name, k, f.width});
  }
  for (const KeyDef& k : def.keys) t.indexes.push_back({indexName(def, k), k.fields, k.unique});
  return t;
}

const TableDef* findTable(std::string_view prefix) {
  for (const TableDef& t : allTables())
    if (sameName(t.prefix, prefix)) return &t;
  return nullptr;
}

const TableDef& tableDef(std::string_view prefix) {
  if (const TableDef* t = findTable(prefix)) return *t;
  throw std::logic_error("No existe la tabla " + std::string(prefix));
}

}  // namespace qx::dict
