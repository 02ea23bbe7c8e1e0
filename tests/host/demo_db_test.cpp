/*
 * Builds demonstration databases on the test backends and checks them from outside with plain SQL:
 * equal seeds give equal rows, codes agree across tables, and the demo user's password is kept as
 * a hash. Most cases call createDemoDatabase with a number of employees and a seed, then read the
 * tables through count or checksum. The command cases go through runWithoutTerminal, which calls
 * demoDbMain inside this process with its input and output redirected, so that exit codes and
 * printed text can be compared.
 */
#include "host/demo_db.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "suite/dictionary/schema.h"
#include "support/test_db.h"

namespace qx::host {
namespace {

using db::Value;

// Takes the first column of the first row, so it suits SELECT COUNT(*) queries. A query without
// rows gives -1, which no count can equal, so an expected 0 fails as well.
std::int64_t count(db::Database& d, const std::string& sql, const std::vector<Value>& params = {}) {
  auto cur = d.connection().query(sql, params);
  return cur->next() ? cur->integer(0) : -1;
}

// FNV-1a over every column of every row, in ID order.
std::uint64_t checksum(db::Database& d, const std::string& table) {
  // An empty table returns this starting value unchanged, so two empty tables compare as equal.
  std::uint64_t h = 1469598103934665603ull;
  auto cur = d.connection().query("SELECT * FROM " + table + " ORDER BY ID");
  while (cur->next())
    for (int i = 0; i < cur->columns(); ++i) {
      // The bar closes each value: without it the columns "12","3" and "1","23" would hash alike.
      // Unsigned char keeps bytes above 127 from being sign-extended into the high bits of the
      // hash.
      for (unsigned char ch : cur->text(i) + "|") h = (h ^ ch) * 1099511628211ull;
    }
  return h;
}

// Runs with standard input on /dev/null, so the question is never asked of a real terminal.
int runWithoutTerminal(const std::vector<std::string>& args, std::string* out = nullptr) {
  // The duplicate keeps the real standard input open while its descriptor points elsewhere; it is
  // put back once the command has returned.
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, STDIN_FILENO);
  close(null);
  std::ostringstream capture;
  // Captures what this process writes through std::cout. The old buffer has to be back before
  // capture is destroyed, or later output would go to a buffer that no longer exists.
  std::streambuf* old = std::cout.rdbuf(capture.rdbuf());
  int rc = demoDbMain(args);
  std::cout.rdbuf(old);
  dup2(saved, STDIN_FILENO);
  close(saved);
  if (out) *out = capture.str();
  return rc;
}

class DemoDb : public test::BackendTest {};

// Two databases of 30 employees with seed 7 must agree in row counts and in the sums of ten
// tables, while seed 8 must change MLQ. The passwords differ although the seed is the same, so the
// seed alone does not determine them.
TEST_P(DemoDb, SameSeedSameRowsAndDifferentSeedDifferentRows) {
  const std::vector<std::string> tables = {"EMP", "MLQ", "AJE", "CAD", "ENL", "MSP", "PCD", "MPC", "VAC", "HSL"};
  DemoResult first = createDemoDatabase(db(), {30, 7});
  std::map<std::string, std::uint64_t> sums;
  for (const auto& t : tables) sums[t] = checksum(db(), t);

  auto again = test::openTestDatabase(GetParam());
  ASSERT_TRUE(again);
  DemoResult second = createDemoDatabase(again->db(), {30, 7});
  EXPECT_EQ(first.rows, second.rows);
  for (const auto& t : tables) EXPECT_EQ(sums[t], checksum(again->db(), t)) << t;
  EXPECT_NE(first.password, second.password);

  auto other = test::openTestDatabase(GetParam());
  ASSERT_TRUE(other);
  createDemoDatabase(other->db(), {30, 8});
  EXPECT_NE(sums["MLQ"], checksum(other->db(), "MLQ"));
}

TEST_P(DemoDb, RowsWrittenMatchTheTablesAndTheMovementIsConsistent) {
  DemoResult r = createDemoDatabase(db(), {40, 3});
  for (const auto& [table, rows] : r.rows) EXPECT_EQ(rows, count(db(), "SELECT COUNT(*) FROM " + table)) << table;
  EXPECT_EQ(40, count(db(), "SELECT COUNT(*) FROM EMP"));
  // About forty movement rows per employee over the three periods.
  std::int64_t mlq = count(db(), "SELECT COUNT(*) FROM MLQ");
  // For 40 employees the bounds are 1200 and 2000 rows, both excluded.
  EXPECT_GT(mlq, 40 * 30);
  EXPECT_LT(mlq, 40 * 50);
  // Every movement row names a known employee and concept, with the concept's kind.
  EXPECT_EQ(0, count(db(), "SELECT COUNT(*) FROM MLQ WHERE EMPLEADO NOT IN (SELECT EMPLEADO FROM EMP)"));
  // TIPO_C is compared together with the code, so a movement with a known concept but another kind
  // is counted too; a NOT IN on the code alone would miss it.
  EXPECT_EQ(0, count(db(), "SELECT COUNT(*) FROM MLQ M WHERE NOT EXISTS (SELECT 1 FROM CPT C WHERE "
                           "C.CONCEPTO = M.CONCEPTO AND C.TIPO_C = M.TIPO_C)"));
  EXPECT_EQ(0, count(db(), "SELECT COUNT(*) FROM CAD WHERE CONCEPTO NOT IN (SELECT CONCEPTO FROM CPT)"));
  // The current period of the fortnightly payroll has movement to consolidate.
  EXPECT_GT(count(db(), "SELECT COUNT(*) FROM MLQ WHERE TIPO = ? AND CLASE = ? AND ANO = ? AND MES = ? AND "
                        "PERIODO = ? AND ESTADO = ?",
                  {Value("01"), Value("01"), Value(kDemoYear), Value(kDemoMonth), Value(kDemoPeriod), Value("")}),
            0);
  // The period that has movement must also stand exactly once in CPR under the same five key
  // values.
  EXPECT_EQ(1, count(db(), "SELECT COUNT(*) FROM CPR WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? "
                           "AND PERIODO = ?",
                     {Value("01"), Value("01"), Value(kDemoYear), Value(kDemoMonth), Value(kDemoPeriod)}));
}

// Columns are picked by the prefix of their name, so a new AGRUP_ or ARH_ column is checked
// without a change to the loop. The totals of 10 and 8 must then be adapted; they also keep the
// test from passing when no name matched.
TEST_P(DemoDb, LinkParametersNameAGroupingWithMembersForEveryLink) {
  createDemoDatabase(db(), {5, 1});
  ASSERT_EQ(1, count(db(), "SELECT COUNT(*) FROM ENL"));
  auto cur = db().connection().query("SELECT * FROM ENL ORDER BY ID");
  ASSERT_TRUE(cur->next());
  int groupings = 0, paths = 0;
  for (int i = 0; i < cur->columns(); ++i) {
    std::string name = cur->columnName(i), value = cur->text(i);
    if (name.rfind("AGRUP_", 0) == 0) {
      ++groupings;
      EXPECT_EQ(1, count(db(), "SELECT COUNT(*) FROM AGC WHERE AGRUPACION = ?", {Value(value)})) << name;
      EXPECT_GT(count(db(), "SELECT COUNT(*) FROM CAD WHERE AGRUPACION = ?", {Value(value)}), 0) << name;
    }
    if (name.rfind("ARH_", 0) == 0) {
      ++paths;
      // A search backwards from position 0 can match only at the start, so 0 means the path begins
      // with this folder and anything else gives npos.
      EXPECT_EQ(0u, value.rfind(".\\salidas\\", 0)) << name << " = " << value;
    }
  }
  EXPECT_EQ(10, groupings);
  EXPECT_EQ(8, paths);
  // The join gives 1 when the REL_SINDICAL of ENL is found once in RSI; an unknown code would give
  // 0 and a repeated one more.
  EXPECT_EQ(1, count(db(), "SELECT COUNT(*) FROM RSI R, ENL E WHERE R.REL_SINDICAL = E.REL_SINDICAL"));
}

TEST_P(DemoDb, DemoUserHasEveryRightAndOnlyAHashOfThePassword) {
  DemoResult r = createDemoDatabase(db(), {5, 1});
  ASSERT_EQ(16u, r.password.size());
  auto cur = db().connection().query("SELECT CLAVE, COMPANIA, GRUPO, ACTIVO FROM USR WHERE USUARIO = ?", {Value("demo")});
  ASSERT_TRUE(cur->next());
  std::string hash = cur->text(0);
  // The salt is inside the stored string, so the hash cannot be compared with a freshly made one;
  // libsodium's check returns 0 on a match. The wrong word on the next line shows that the 0 is
  // not given to any input.
  EXPECT_EQ(0, crypto_pwhash_str_verify(hash.c_str(), r.password.c_str(), r.password.size()));
  EXPECT_NE(0, crypto_pwhash_str_verify(hash.c_str(), "otra", 4));
  EXPECT_EQ(kDemoCompany, cur->text(1));
  EXPECT_EQ(1, cur->integer(3));

  std::int64_t procedures = count(db(), "SELECT COUNT(*) FROM PRC");
  EXPECT_GT(procedures, 50);
  EXPECT_EQ(1, count(db(), "SELECT COUNT(*) FROM PRC WHERE PROCESO = ?", {Value("QSF045")}));
  EXPECT_EQ(procedures, count(db(), "SELECT COUNT(*) FROM DER WHERE USUARIO = ? AND A_ADI = 1 AND A_MOD = 1 AND "
                                    "A_BOR = 1",
                              {Value("demo")}));

  // The password is in no text column of any table.
  for (const dict::TableDef& t : dict::allTables())
    for (const dict::FieldDef& f : t.fields)
      if (f.type == dict::FieldType::Text) {
        // The fields come from the dictionary, so a text field added later is searched too. The
        // percent signs also find the password inside a longer value.
        EXPECT_EQ(0, count(db(), "SELECT COUNT(*) FROM " + t.prefix + " WHERE " + f.name + " LIKE ?",
                           {Value("%" + r.password + "%")}))
            << t.prefix << "." << f.name;
      }
}

TEST_P(DemoDb, CommandRefusesToReplaceWithoutForceAndReplacesWithIt) {
  const std::string& where = testDb().location();
  std::string out;
  ASSERT_EQ(0, runWithoutTerminal({"--db", where, "--employees", "6", "--seed", "2"}, &out));
  auto at = out.find("Usuario: demo  Clave: ");
  ASSERT_NE(std::string::npos, at) << out;
  // The label found above is 22 characters long, and the 16 after it are the password.
  std::string password = out.substr(at + 22, 16);
  EXPECT_EQ(6, count(db(), "SELECT COUNT(*) FROM EMP"));

  // A database with payroll tables is kept when nobody confirms.
  EXPECT_EQ(1, runWithoutTerminal({"--db", where, "--employees", "9"}));
  // Still 6 rows, and the first password still verifies below: the refused run changed neither the
  // employees nor the user.
  EXPECT_EQ(6, count(db(), "SELECT COUNT(*) FROM EMP"));
  auto cur = db().connection().query("SELECT CLAVE FROM USR WHERE USUARIO = ?", {Value("demo")});
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(0, crypto_pwhash_str_verify(cur->text(0).c_str(), password.c_str(), password.size()));
  // Ends the open read before the next run replaces the tables, since an unfinished query can hold
  // a lock on them.
  cur.reset();

  ASSERT_EQ(0, runWithoutTerminal({"--db", where, "--employees", "9", "--force"}));
  // The rows are replaced, not added: 9 employees and not 15, and still one row in ENL.
  EXPECT_EQ(9, count(db(), "SELECT COUNT(*) FROM EMP"));
  EXPECT_EQ(1, count(db(), "SELECT COUNT(*) FROM ENL"));
}

INSTANTIATE_TEST_SUITE_P(Db, DemoDb, test::allBackends(), test::backendName);

struct BadArgs {
  std::vector<std::string> args;
};
class DemoDbArgs : public ::testing::TestWithParam<BadArgs> {};

// Code 2 marks a wrong call, as distinct from the 1 of a replacement that nobody confirmed.
TEST_P(DemoDbArgs, BadArgumentsAreRefusedBeforeTouchingAnything) {
  EXPECT_EQ(2, runWithoutTerminal(GetParam().args));
}

// In order: no arguments, no --db, --db without a value, zero employees, a negative number, a seed
// that is not a number, and an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Host, DemoDbArgs,
    ::testing::Values(BadArgs{{}}, BadArgs{{"--employees", "5"}}, BadArgs{{"--db"}},
                      BadArgs{{"--db", "x.db", "--employees", "0"}}, BadArgs{{"--db", "x.db", "--employees", "-3"}},
                      BadArgs{{"--db", "x.db", "--seed", "uno"}}, BadArgs{{"--db", "x.db", "--otra"}}));

}  // namespace
}  // namespace qx::host
