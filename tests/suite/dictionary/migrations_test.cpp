/*
 * Checks that ensureSchema() brings a database up to the table definitions it is given, on each
 * backend. It creates missing tables, columns and indexes, keeps the rows already there, records
 * the schema version and may be repeated. Tables opened afterwards with the new definitions then
 * read and write the new columns and enforce the new keys.
 */
#include "suite/dictionary/migrations.h"

#include <gtest/gtest.h>

#include "platform/core/text.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/table.h"
#include "support/test_db.h"
#include "tiny_tables.h"

namespace qx::dict {
namespace {

using testing::CapturingReporter;

class MigrationsTest : public test::BackendTest {};

TEST_P(MigrationsTest, OlderDatabaseGainsNewTablesColumnsAndKeys) {
  TableDef v1{"QMA", {{"CODE", FieldType::Text, 4}, {"AMT", FieldType::Real, 0}}, {{"QMALLAVE", {"CODE"}, false}}};
  // A database that was never set up counts as version 0.
  EXPECT_EQ(schemaVersion(db().connection()), 0);
  ensureSchema(db(), {v1});
  EXPECT_EQ(schemaVersion(db().connection()), latestSchemaVersion());
  {
    Table t(v1, database());
    t.rec().setText("CODE", "OLD");
    t.rec().setReal("AMT", 3);
    ASSERT_TRUE(t.add());
  }

  // The dictionary changes: a new column, a new unique key, a new table.
  TableDef v2 = v1;
  v2.fields.push_back({"NOTE", FieldType::Text, 30});
  v2.fields.push_back({"WHEN", FieldType::Date, 0});
  v2.fields.push_back({"N", FieldType::Long, 0});
  v2.keys.push_back({"QMALLAVE2", {"NOTE", "CODE"}, true});
  TableDef other{"QMB", {{"X", FieldType::Flag, 0}}, {}};
  ensureSchema(db(), {v2, other});
  ensureSchema(db(), {v2, other});  // again: nothing left to do, nothing fails

  Table t(v2, database());
  t.rec().setText("CODE", "OLD");
  ASSERT_TRUE(t.fetch("QMALLAVE"));
  EXPECT_EQ(t.rec().real("AMT"), 3.0);
  EXPECT_EQ(t.rec().text("NOTE"), "");  // added columns: blank, no date, zero
  EXPECT_EQ(t.rec().date("WHEN"), 0);
  EXPECT_EQ(t.rec().lng("N"), 0);
  // Gives the stored row the pair nota/OLD, which the add() below repeats to hit the unique key
  // QMALLAVE2. QMALLAVE itself is not unique and would let a second OLD in.
  t.rec().setText("NOTE", "nota");
  EXPECT_TRUE(t.put());

  CapturingReporter rep;
  setSharedErrorReporter(&rep);
  t.rec().clear();
  t.rec().setText("CODE", "OLD");
  t.rec().setText("NOTE", "nota");
  EXPECT_FALSE(t.add());  // the new unique index is in force
  setSharedErrorReporter(nullptr);
  EXPECT_EQ(rep.codes, std::vector<int>{kDuplicateKey});

  Table b(other, database());
  // A flag is a byte, not a truth value: 200 must come back as 200.
  b.rec().setFlag("X", 200);
  ASSERT_TRUE(b.add());
  b.setNatural();
  ASSERT_TRUE(b.next());
  EXPECT_EQ(b.rec().flag("X"), 200);
}

TEST_P(MigrationsTest, ColumnsKeepTheirWidthsAndTypes) {
  ensureSchema(db(), {testing::tinyTable()});
  db::Connection& c = db().connection();
  // PostgreSQL folds unquoted names to lower case, hence 'qtt' and 'name'. Collation C compares
  // bytes, and the server must refuse an 11th character; SQLite does not enforce declared text
  // widths, so it is left out here.
  if (GetParam() == db::Backend::PostgreSQL) {
    auto cur = c.query("SELECT character_maximum_length, collation_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND table_name = 'qtt' AND column_name = 'name'");
    ASSERT_TRUE(cur->next());
    EXPECT_EQ(cur->integer(0), 10);
    EXPECT_EQ(cur->text(1), "C");
    EXPECT_THROW(c.execute("INSERT INTO QTT (NAME, NUM) VALUES (?, 1)", {std::string("12345678901")}), db::Error);
  }
  auto idx = GetParam() == db::Backend::PostgreSQL
      ? c.query("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = 'qtt' "
                "ORDER BY indexname")
      : c.query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'QTT' AND name LIKE 'QTT%' "
                "ORDER BY name");
  std::string names;
  while (idx->next()) names += upper(idx->text(0)) + " ";
  // The sorted names must contain the three key indexes side by side; searching instead of
  // comparing allows other indexes before or after them.
  EXPECT_NE(names.find("QTT_QTTLLAVE QTT_QTTLLAVE2 QTT_QTTLLAVE3"), std::string::npos) << names;
}

TEST_P(MigrationsTest, WholeDictionaryOnAnEmptyDatabase) {
  ensureSchema(db());
  ensureSchema(db());
  EXPECT_EQ(schemaVersion(db().connection()), latestSchemaVersion());
  // table() works on the database set here, so the setting is cleared again at the end of the
  // test.
  useDatabase(database());
  Table& emp = table("emp");
  EXPECT_EQ(&emp, &table("EMP"));
  emp.rec().clear();
  emp.rec().setText("EMP:EMPLEADO", "E1");
  emp.rec().setDate("EMP:F_ANTIGUEDAD", 80000);
  EXPECT_TRUE(emp.add());
  emp.rec().clear();
  emp.rec().setText("EMPLEADO", "E1");
  EXPECT_TRUE(emp.fetch("EMP:EMPLLAVE"));
  EXPECT_EQ(emp.rec().date("F_ANTIGUEDAD"), 80000);
  for (const TableDef& t : allTables()) EXPECT_EQ(Table(t, database()).count(), t.prefix == "EMP" ? 1 : 0) << t.prefix;
  useDatabase(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Db, MigrationsTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::dict
