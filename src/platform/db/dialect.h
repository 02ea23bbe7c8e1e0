// What differs between the SQL of SQLite and of PostgreSQL; used by the statement builder only.
#pragma once
#include <string>
#include <string_view>

#include "platform/db/statement.h"

namespace qx::db {

class Dialect {
 public:
  virtual ~Dialect() = default;
  // A table, column or index name: double-quoted, so that reserved words work.
  // REQUIRES: name holds no double quote (names come from the shapes, never from input).
  virtual std::string name(std::string_view n) const = 0;
  // A text column as it is sorted and indexed: trailing blanks ignored.
  virtual std::string textKey(const std::string& column) const = 0;
  // A comparison of a text column with a parameter, trailing blanks ignored, written so that
  // the planner still reads it through the index of textKey(): the column's side and the
  // parameter's side.
  virtual std::string textColumn(const std::string& column) const = 0;
  virtual const char* textValue() const = 0;
  // An expression the planner must not read through an index.
  virtual std::string unindexed(const std::string& expr) const = 0;
  // Appended to a date column of an order so that null (no date) sorts first when ascending.
  virtual const char* nullsFirst(bool descending) const = 0;
  virtual std::string columnType(const ColumnDef& c) const = 0;
  virtual const char* identityType() const = 0;
  virtual const char* dropTableTail() const = 0;
  // Catalogue queries, with the table name as their one parameter.
  virtual const char* tableExistsSql() const = 0;
  virtual const char* columnNamesSql() const = 0;
  virtual const char* indexNamesSql() const = 0;
  // How the catalogue spells a name the builder wrote.
  virtual std::string catalogueName(std::string_view n) const = 0;
  // "" where the transaction's own lock already does.
  virtual std::string lockTableSql(std::string_view table) const = 0;
  virtual bool savepointPerStatement() const = 0;
};

const Dialect& sqliteDialect();
const Dialect& postgresDialect();

}  // namespace qx::db
