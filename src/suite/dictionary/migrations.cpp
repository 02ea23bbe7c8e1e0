/*
 * Brings a database to the current schema in stages. ensureSchema creates the version table with
 * its single row, runs the migrations numbered above the recorded version, then lets sync add what
 * the table definitions have and the database lacks. Each migration has its own transaction, so
 * after a failure the next call resumes from the last recorded version.
 */
#include "suite/dictionary/migrations.h"

#include <functional>
#include <set>

#include "platform/core/text.h"
#include "platform/db/statement.h"

namespace qx::dict {
namespace {

void createIndexes(db::Connection& c, const db::TableShape& t) {
  for (const db::IndexDef& i : t.indexes) c.exec(db::createIndex(c.dialect(), t, i).sql);
}

void createTable(db::Connection& c, const TableDef& def) {
  db::TableShape t = shapeOf(def);
  c.exec(db::createTable(c.dialect(), t).sql);
  createIndexes(c, t);
}

void sync(db::Connection& c, const std::vector<TableDef>& tables) {
  for (const TableDef& def : tables) {
    if (!db::tableExists(c, def.prefix)) {
      createTable(c, def);
      continue;
    }
    db::TableShape t = shapeOf(def);
    std::set<std::string> have;
    for (std::string& n : db::columnNames(c, def.prefix)) have.insert(std::move(n));
    // The lookup uses the upper-cased name, so columnNames has to return upper case for a column
    // to match.
    for (const db::ColumnDef& col : t.columns)
      if (!have.count(upper(col.name))) c.exec(db::addColumn(c.dialect(), t, col).sql);
    // Runs for existing tables on each call, and so puts back the indexes that migration 2 drops.
    createIndexes(c, t);
  }
}

// The schema-version table: one row, no identity.
const db::TableShape& versionTable() {
  static const db::TableShape t{"QXSCHEMA", {{"VERSION", db::ColumnKind::Integer, 0}}, {}, false};
  return t;
}

struct Migration {
  int version;
  std::function<void(db::Connection&, const std::vector<TableDef>&)> run;
};

const std::vector<Migration>& migrations() {
  // Versions must ascend: latestSchemaVersion takes the last entry, and a lower number placed
  // after a higher one would be skipped as already done.
  static const std::vector<Migration> list = {
      {1, [](db::Connection& c, const std::vector<TableDef>& tables) {
         for (const TableDef& t : tables) createTable(c, t);
       }},
      // Keys ignore trailing blanks of texts, as every comparison does: the indexes are built
      // again that way by the sync step.
      {2, [](db::Connection& c, const std::vector<TableDef>& tables) {
         for (const TableDef& t : tables)
           for (const KeyDef& k : t.keys) c.exec(db::dropIndex(c.dialect(), indexName(t, k)).sql);
       }},
  };
  return list;
}

void setVersion(db::Connection& c, int v) {
  c.execute(db::Update(versionTable()).set(0, static_cast<std::int64_t>(v)).build(c.dialect()));
}

}  // namespace

int latestSchemaVersion() { return migrations().back().version; }

int schemaVersion(db::Connection& c) {
  if (!db::tableExists(c, versionTable().name)) return 0;
  auto cur = c.query(db::Select(versionTable()).max(0).build(c.dialect()));
  return cur->next() ? static_cast<int>(cur->integer(0)) : 0;
}

void ensureSchema(db::Database& db) { ensureSchema(db, allTables()); }

void ensureSchema(db::Database& db, const std::vector<TableDef>& tables) {
  db::Connection& c = db.connection();
  {
    db::Transaction tx(c);
    const db::Dialect& d = c.dialect();
    c.exec(db::createTable(d, versionTable()).sql);
    auto cur = c.query(db::Select(versionTable()).count().build(d));
    bool empty = cur->next() && cur->integer(0) == 0;
    cur.reset();
    // setVersion only updates, so without this row no version would be recorded.
    if (empty) {
      db::Statement s = db::Insert(versionTable()).build(d);
      s.params = {db::Value(std::int64_t{0})};
      c.execute(s);
    }
    tx.commit();
  }
  for (const Migration& m : migrations()) {
    db::Transaction tx(c);
    db::lockTable(c, versionTable().name);
    // Read under the lock, so a concurrent run that had to wait sees the version just recorded and
    // skips the step. Leaving here destroys tx without a commit.
    if (schemaVersion(c) >= m.version) continue;
    m.run(c, tables);
    // Shares the migration's transaction, so a step and its number are kept or lost together.
    setVersion(c, m.version);
    tx.commit();
  }
  db::Transaction tx(c);
  db::lockTable(c, versionTable().name);
  sync(c, tables);
  tx.commit();
}

}  // namespace qx::dict
