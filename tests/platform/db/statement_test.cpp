/*
 * Runs the SQL builder against a real database for each backend under test and checks the rows
 * that come back, not the SQL text. The fixture makes one small table with two indexes and five
 * rows whose IDs, 1 to 5 in insertion order, are what the expected lists name. The tests then
 * select, write and drop through that table and read it while a second connection writes. Texts
 * compare without their trailing blanks, and a missing date sorts first.
 */
#include "platform/db/statement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/test_db.h"

namespace qx::db {
namespace {

// K text (other modules of the suite may store it blank-padded), D a date that may be missing.
const TableShape& shape() {
  // QST_U is unique on D alone, yet the fixture stores two rows without a date: missing dates do
  // not collide there, equal ones do.
  static const TableShape t{"QST",
                            {{"K", ColumnKind::Text, 10}, {"D", ColumnKind::Date, 0}},
                            {{"QST_K", {"K", "D"}, false}, {"QST_U", {"D"}, true}}};
  return t;
}
constexpr int K = 0, D = 1;

class StatementTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be checked here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    Connection& c = db().connection();
    c.exec(createTable(c.dialect(), shape()).sql);
    for (const IndexDef& i : shape().indexes) c.exec(createIndex(c.dialect(), shape(), i).sql);
    // Stored as given: the builder trims only what it compares with.
    const std::vector<std::pair<std::string, Value>> rows = {
        {"A", Value()}, {"B", std::string("2024-01-02")}, {"A  ", std::string("2024-01-01")},
        {" ", Value()}, {"", std::string("2024-01-03")}};
    for (const auto& [k, d] : rows) {
      Statement s = Insert(shape()).build(c.dialect());
      s.params = {k, d};
      c.execute(s);
    }
  }
  // The IDs of the rows s selects (ID first in its columns), in its order.
  std::vector<std::int64_t> ids(Select s) {
    Connection& c = db().connection();
    auto cur = c.query(s.columns({kId}).build(c.dialect()));
    std::vector<std::int64_t> out;
    while (cur->next()) out.push_back(cur->integer(0));
    return out;
  }
};

using Ids = std::vector<std::int64_t>;

TEST_P(StatementTest, TextsCompareAndSortWithoutTrailingBlanks) {
  struct Case {
    const char* name;
    Select select;
    Ids expected;
  };
  const Ids byKey = {4, 5, 1, 3, 2};  // "" and " " by ID, then "A" and "A  " by ID, then "B"
  // Positions compare column by column. After ("A ", 1), row 3 qualifies because its key equals
  // "A" once trimmed and its ID is larger, and row 2 because "B" is greater. A missing date counts
  // as the lowest value, so after (no date, 1) come row 4, also undated, and then the dated rows
  // 3, 2 and 5.
  const std::vector<Case> cases = {
      {"equal", Select(shape()).where(K, Op::Eq, std::string("A")).orderBy({kId}), {1, 3}},
      {"equal, padded value", Select(shape()).where(K, Op::Eq, std::string("A ")).orderBy({kId}), {1, 3}},
      {"blank is empty", Select(shape()).where(K, Op::Eq, std::string(" ")).orderBy({kId}), {4, 5}},
      {"not equal", Select(shape()).where(K, Op::Ne, std::string("")).orderBy({kId}), {1, 2, 3}},
      {"greater", Select(shape()).where(K, Op::Gt, std::string("A")).orderBy({kId}), {2}},
      {"order", Select(shape()).orderBy({K, kId}), byKey},
      {"descending", Select(shape()).orderBy({K, kId}, true), {2, 3, 1, 5, 4}},
      {"after a position", Select(shape()).position({K, kId}, {std::string("A "), std::int64_t{1}}, Op::Gt).orderBy({K, kId}),
       {3, 2}},
      {"before a position", Select(shape()).position({K, kId}, {std::string("A"), std::int64_t{1}}, Op::Lt).orderBy({K, kId}),
       {4, 5}},
      {"no date first", Select(shape()).orderBy({D, kId}), {1, 4, 3, 2, 5}},
      {"after no date", Select(shape()).position({D, kId}, {Value(), std::int64_t{1}}, Op::Gt).orderBy({D, kId}),
       {4, 3, 2, 5}},
      {"limit", Select(shape()).orderBy({K, kId}).limit(2), {4, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.select), c.expected) << c.name;
  Connection& c = db().connection();
  auto n = c.query(Select(shape()).count().where(K, Op::Le, std::string("A")).build(c.dialect()));
  ASSERT_TRUE(n->next());
  EXPECT_EQ(n->integer(0), 4);
}

TEST_P(StatementTest, KeysAndWritesIgnoreTrailingBlanksToo) {
  Connection& c = db().connection();
  Statement upd = Update(shape()).set(D, std::string("2025-05-05")).where(K, Op::Eq, std::string("B   ")).build(c.dialect());
  EXPECT_EQ(c.execute(upd), 1);
  // Builds a delete by equality on K; the value is bound afterwards. The empty text matches both
  // the stored "" and " ", so two rows go.
  Statement del = deleteWhere(c.dialect(), shape(), {K});
  del.params = {std::string("")};
  EXPECT_EQ(c.execute(del), 2);
  // A unique key holds "2024-01-01" once, whatever else the row says.
  Statement dup = Insert(shape()).build(c.dialect());
  dup.params = {std::string("Z"), std::string("2024-01-01")};
  try {
    c.execute(dup);
    ADD_FAILURE() << "se aceptó una llave repetida";
  } catch (const Error& e) {
    EXPECT_TRUE(e.uniqueViolation()) << e.what();
  }
  Statement ignored = Insert(shape()).orIgnore().build(c.dialect());
  ignored.params = dup.params;
  EXPECT_EQ(c.execute(ignored), 0);
  auto back = c.query(Insert(shape()).returning({kId, K}).build(c.dialect()).sql, {std::string("Q "), Value()});
  ASSERT_TRUE(back->next());
  // Row 5 was deleted above, so this also asks that its ID is not given out again. No exact number
  // is expected, as a refused insert may use up an ID in some databases.
  EXPECT_GT(back->integer(0), 5);
  EXPECT_EQ(back->text(1), "Q ");
}

TEST_P(StatementTest, CatalogueSeesWhatTheBuilderMade) {
  Connection& c = db().connection();
  EXPECT_TRUE(tableExists(c, "QST"));
  EXPECT_FALSE(tableExists(c, "QSTX"));
  EXPECT_EQ(columnNames(c, "QST"), (std::vector<std::string>{"ID", "K", "D"}));
  std::vector<std::string> idx = indexNames(c, "QST");
  EXPECT_NE(std::find(idx.begin(), idx.end(), "QST_K"), idx.end());
  c.exec(dropIndex(c.dialect(), "QST_K").sql);
  // The list is a copy taken before the drop, so it has to be read again.
  idx = indexNames(c, "QST");
  EXPECT_EQ(std::find(idx.begin(), idx.end(), "QST_K"), idx.end());
  c.exec(dropTable(c.dialect(), "QST").sql);
  EXPECT_FALSE(tableExists(c, "QST"));
}

TEST_P(StatementTest, ASnapshotReadsOneStateAndLetsOthersWrite) {
  Connection& c = db().connection();
  auto other = db().connect();
  if (GetParam() == Backend::SQLite) other->exec("PRAGMA busy_timeout = 0");  // a lock refuses at once
  auto count = [&] {
    auto n = c.query(Select(shape()).count().build(c.dialect()));
    return n->next() ? n->integer(0) : -1;
  };
  Transaction snapshot(c, TxMode::Snapshot);
  // This read comes before the other connection writes because a database may fix the snapshot at
  // the first read, not at the start of the transaction.
  EXPECT_EQ(count(), 5);
  Statement add = Insert(shape()).build(other->dialect());
  add.params = {std::string("N"), Value()};
  EXPECT_EQ(other->execute(add), 1);
  EXPECT_EQ(count(), 5);
  EXPECT_THROW(c.execute(add), Error);  // read only
  snapshot.commit();
  EXPECT_EQ(count(), 6);
}

INSTANTIATE_TEST_SUITE_P(Db, StatementTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::db
