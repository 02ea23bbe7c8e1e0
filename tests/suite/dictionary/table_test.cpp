/*
 * Checks reading and writing table rows through one record buffer, on each backend. set() and
 * scan() take their start values from the buffer, and next() and previous() overwrite it with the
 * row they reach; add(), put() and del() work on that same buffer and its row id. Rows are loaded
 * in batches, so several tests repeat with small sizes to force reloads in the middle of a result.
 * Refused writes go to the error reporter, refused queries to the fatal stop.
 */
#include "suite/dictionary/table.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/date.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/migrations.h"
#include "support/test_db.h"
#include "tiny_tables.h"

namespace qx::dict {
namespace {

using testing::CapturingReporter;
using testing::CapturingStop;
using testing::tinyTable;

struct Row {
  std::string code, name;
  double amt = 0;
  std::int32_t day = 0;
  std::int32_t num = 0;
};

class TableTest : public test::BackendTest {
 protected:
  // A skipped or failed base SetUp() may leave no usable database, so nothing more is done then.
  // Otherwise the schema has to exist before a test opens the table.
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ensureSchema(db(), {tinyTable()});
    setSharedErrorReporter(&reporter);
  }
  // The reporter is a member of this fixture, so the shared pointer to it is dropped before the
  // fixture goes. useDatabase() is reset too, for a test that stopped half way.
  void TearDown() override {
    setSharedErrorReporter(nullptr);
    useDatabase(nullptr);
    BackendTest::TearDown();
  }

  Table open() { return Table(tinyTable(), database()); }

  // Clears the buffer first, so no field of the row read or added before slips in. NUM has a
  // unique key, so rows without a number count up from 101.
  void add(Table& t, const Row& r) {
    t.rec().clear();
    t.rec().setText("CODE", r.code);
    t.rec().setText("NAME", r.name);
    t.rec().setReal("AMT", r.amt);
    t.rec().setDate("DAY", r.day);
    t.rec().setLng("NUM", r.num ? r.num : ++nextNum);
    ASSERT_TRUE(t.add()) << r.code << "/" << r.name;
  }
  // CODE/NAME#NUM of every row next() gives.
  static std::string readAll(Table& t) {
    std::string out;
    while (t.next())
      out += t.rec().text("CODE") + "/" + t.rec().text("NAME") + "#" + std::to_string(t.rec().lng("NUM")) + " ";
    return out;
  }

  CapturingReporter reporter;
  int nextNum = 100;
};

TEST_P(TableTest, TrailingBlanksAreIgnoredInEveryComparison) {
  Table t = open();
  add(t, {"AB", "X", 0, 0, 1});
  // A row written by another program without trimming still compares equal when bound trimmed.
  db().connection().execute("INSERT INTO QTT (CODE, NAME, NUM) VALUES (?, ?, ?)",
                            {std::string("CD"), std::string("Y"), std::int64_t{2}});
  // Blanks are cut both when a field is set and when a query value is bound, so "AB  " finds the
  // row stored as AB.
  t.rec().clear();
  t.rec().setText("CODE", "AB  ");
  t.rec().setText("NAME", "X         ");
  EXPECT_TRUE(t.fetch("QTTLLAVE"));
  EXPECT_EQ(t.rec().lng("NUM"), 1);
  EXPECT_EQ(t.count(Query().eq("CODE", std::string("AB   "))), 1);
  EXPECT_EQ(t.count(Query().eq("NAME", std::string("Y ")).eq("CODE", std::string("CD"))), 1);
  t.rec().setText("CODE", "CD");
  t.rec().setText("NAME", "Y");
  EXPECT_TRUE(t.fetch("QTT:QTTLLAVE"));
  EXPECT_EQ(t.rec().lng("NUM"), 2);
}

TEST_P(TableTest, FetchNotFoundLeavesTheBufferAndFindsTheFirstDuplicate) {
  Table t = open();
  add(t, {"A", "N", 1, 0, 1});
  add(t, {"A", "N", 2, 0, 2});
  t.rec().setText("CODE", "A");
  t.rec().setText("NAME", "N");
  ASSERT_TRUE(t.fetch("QTTLLAVE"));
  EXPECT_EQ(t.rec().real("AMT"), 1.0);  // the one added first
  // A failed fetch changes nothing in the buffer, neither the searched NAME nor the id of the row
  // read before. A caller must look at the result, not at the id, to know whether a row was found.
  std::int64_t id = t.rec().id();
  t.rec().setText("NAME", "ZZ");
  EXPECT_FALSE(t.fetch("QTTLLAVE"));
  EXPECT_EQ(t.rec().text("NAME"), "ZZ");
  EXPECT_EQ(t.rec().id(), id);
}

// Bytes decide the order: blank (20) before B (42) puts A B ahead of AB, and Z (5A), b (62) and Ñ
// (C3 91 in UTF-8) come last.
TEST_P(TableTest, KeyOrderIsByteWiseWithDuplicatesInAddedOrder) {
  Table t = open();
  for (const Row& r : std::vector<Row>{{"b", "1", 0, 0, 1}, {"B", "2", 0, 0, 2}, {"Ñ", "3", 0, 0, 3},
                                       {"B", "1", 0, 0, 4}, {"B", "2", 0, 0, 5}, {"A B", "", 0, 0, 6},
                                       {"AB", "", 0, 0, 7}, {"Z", "", 0, 0, 8}})
    add(t, r);
  // With batches of 2 the second ends at B/2#2 and the third must begin at B/2#5. Both have the
  // same key, so going on by the key alone would skip or repeat a row.
  for (int batch : {1, 2, 500}) {
    t.setBatchSize(batch);
    t.rec().clear();
    t.set("QTTLLAVE");
    EXPECT_EQ(readAll(t), "A B/#6 AB/#7 B/1#4 B/2#2 B/2#5 Z/#8 b/1#1 Ñ/3#3 ") << "batch " << batch;
  }
}

TEST_P(TableTest, PartialKeyPositioningAndScan) {
  Table t = open();
  for (const Row& r : std::vector<Row>{{"A", "Z", 0, 0, 1}, {"B", "M", 0, 0, 2}, {"B", "C", 0, 0, 3},
                                       {"B", "X", 0, 0, 4}, {"C", "A", 0, 0, 5}})
    add(t, r);
  t.setBatchSize(2);
  t.rec().setText("CODE", "B");
  t.rec().setText("NAME", "N");
  t.set("QTTLLAVE");  // all fields: from B/N on
  EXPECT_EQ(readAll(t), "B/X#4 C/A#5 ");
  // The buffer must be filled again, because reading left the last row, C/A, in it.
  t.rec().setText("CODE", "B");
  t.rec().setText("NAME", "N");
  t.set("QTTLLAVE", 1);  // only CODE compared
  EXPECT_EQ(readAll(t), "B/C#3 B/M#2 B/X#4 C/A#5 ");
  t.rec().setText("CODE", "B");
  t.rec().setText("NAME", "N");
  t.scan("QTTLLAVE", 1);  // stops by itself after the B rows
  EXPECT_EQ(readAll(t), "B/C#3 B/M#2 B/X#4 ");
  EXPECT_FALSE(t.next());
  t.rec().setText("CODE", "Q");
  t.scan("QTTLLAVE", 1);
  EXPECT_EQ(readAll(t), "");
}

TEST_P(TableTest, TheBufferMayChangeBetweenReads) {
  Table t = open();
  for (int i = 1; i <= 5; ++i) add(t, {"K", std::to_string(i), 0, 0, i});
  t.setBatchSize(2);
  t.rec().setText("CODE", "K");
  t.scan("QTTLLAVE", 1);
  std::string seen;
  // A scan keeps its place and its limit apart from the buffer. With batches of 2 the next load
  // happens after CODE was changed to ZZZ, and must still continue with the K rows.
  while (t.next()) {
    seen += t.rec().text("NAME");
    t.rec().setText("CODE", "ZZZ");  // a procedure reusing the buffer
    t.rec().setText("NAME", "1");
    t.fetch("QTTLLAVE");
  }
  EXPECT_EQ(seen, "12345");
}

// A missing date is stored as null, which the backends sort differently by default: PostgreSQL
// last, SQLite first. Here it has to come first on both, also when a batch ends on such a row.
TEST_P(TableTest, DatesInKeysAndQueries) {
  Table t = open();
  std::int32_t d1 = dayNumber(2024, 1, 31), d2 = dayNumber(2024, 2, 1), d3 = dayNumber(2025, 6, 30);
  for (const Row& r : std::vector<Row>{{"X", "d2", 0, d2, 1}, {"X", "none", 0, 0, 2}, {"X", "d3", 0, d3, 3},
                                       {"X", "d1", 0, d1, 4}, {"X", "none2", 0, 0, 5}, {"Y", "d1", 0, d1, 6}})
    add(t, r);
  for (int batch : {1, 2, 500}) {
    t.setBatchSize(batch);
    t.rec().setText("CODE", "X");
    t.rec().setDate("DAY", 0);
    t.set("QTTLLAVE3");  // no date sorts first
    EXPECT_EQ(readAll(t), "X/none#2 X/none2#5 X/d1#4 X/d2#1 X/d3#3 Y/d1#6 ") << batch;
    t.rec().setText("CODE", "X");
    t.rec().setDate("DAY", d2);
    t.set("QTTLLAVE3");
    EXPECT_EQ(readAll(t), "X/d2#1 X/d3#3 Y/d1#6 ") << batch;
  }
  t.rec().setText("CODE", "X");
  t.rec().setDate("DAY", 0);
  // In SQL a null never equals a value, so a key search with day 0 needs its own test for null.
  EXPECT_TRUE(t.fetch("QTTLLAVE3"));
  EXPECT_EQ(t.rec().text("NAME"), "none");

  struct Case {
    Query q;
    std::string expected;
  };
  // No date behaves as the smallest day: it passes lt and ne but not gt 0. In the third case
  // X/none#2, X/d1#4 and X/none2#5 lie before 2024-02-01, and with no order asked for they come in
  // the order added. Day numbers and ISO text are both accepted.
  const std::vector<Case> cases = {
      {Query().ge("DAY", std::int64_t{d1}).le("DAY", std::int64_t{d2}).orderBy("DAY"), "X/d1#4 Y/d1#6 X/d2#1 "},
      {Query().eq("DAY", std::int64_t{0}).orderBy("NAME"), "X/none#2 X/none2#5 "},
      {Query().lt("DAY", std::string("2024-02-01")).eq("CODE", std::string("X")), "X/none#2 X/d1#4 X/none2#5 "},
      {Query().gt("DAY", std::int64_t{0}).ne("CODE", std::string("X")), "Y/d1#6 "},
      {Query().ne("DAY", std::int64_t{d1}).orderByKey("QTTLLAVE3"), "X/none#2 X/none2#5 X/d2#1 X/d3#3 "},
      {Query().eq("CODE", std::string("X")).orderByKey("QTTLLAVE3"), "X/none#2 X/none2#5 X/d1#4 X/d2#1 X/d3#3 "},
      {Query().eq("CODE", std::string("X")).eq("DAY", std::int64_t{0}).orderByKey("QTTLLAVE3"), "X/none#2 X/none2#5 "},
  };
  for (int batch : {1, 500}) {
    t.setBatchSize(batch);
    for (const auto& c : cases) {
      t.query(c.q);
      EXPECT_EQ(readAll(t), c.expected) << "batch " << batch;
    }
  }
}

TEST_P(TableTest, QueryRangesOrderAndCount) {
  Table t = open();
  for (const Row& r : std::vector<Row>{{"01", "a", 10, 0, 1}, {"02", "b", -5, 0, 2}, {"03", "c", 7.5, 0, 3},
                                       {"04", "d", 0, 0, 4}, {"05", "e", 100, 0, 5}})
    add(t, r);
  struct Case {
    Query q;
    std::string expected;
    std::int64_t count;
  };
  // A query value is compared as data: the text with a quote and SQL in it matches no row, and the
  // case after it still finds all five.
  const std::vector<Case> cases = {
      {Query().ge("CODE", std::string("02")).le("CODE", std::string("04")), "02/b#2 03/c#3 04/d#4 ", 3},
      {Query().gt("AMT", 0.0).orderBy("AMT"), "03/c#3 01/a#1 05/e#5 ", 3},
      {Query().lt("AMT", std::int64_t{0}), "02/b#2 ", 1},
      {Query().ne("CODE", std::string("03")).lt("NUM", std::int64_t{4}), "01/a#1 02/b#2 ", 2},
      {Query().eq("CODE", std::string("x'); DROP TABLE QTT; --")), "", 0},
      {Query().orderBy("NAME").eq("ACTIVO", std::int64_t{0}), "01/a#1 02/b#2 03/c#3 04/d#4 05/e#5 ", 5},
  };
  for (int batch : {1, 2}) {
    t.setBatchSize(batch);
    for (const auto& c : cases) {
      t.query(c.q);
      EXPECT_EQ(readAll(t), c.expected);
      EXPECT_EQ(t.count(c.q), c.count);
    }
  }
  EXPECT_EQ(t.count(), 5);
}

TEST_P(TableTest, AddPutDelOfTheCurrentRow) {
  Table t = open();
  add(t, {"A", "one", 1, 0, 1});
  std::int64_t first = t.rec().id();
  add(t, {"B", "two", 2, 0, 2});
  EXPECT_GT(t.rec().id(), first);

  t.setNatural();
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.rec().id(), first);
  t.rec().setText("NAME", "uno");
  t.rec().setReal("AMT", 1.25);
  EXPECT_TRUE(t.put());
  // After put() the reading goes on to the next row. del() then sets the id to 0, so there is no
  // current row and both put() and del() refuse.
  ASSERT_TRUE(t.next());
  EXPECT_TRUE(t.del());
  EXPECT_EQ(t.rec().id(), 0);
  EXPECT_FALSE(t.put());  // no current row any more
  EXPECT_FALSE(t.del());

  t.setNatural();
  EXPECT_EQ(readAll(t), "A/uno#1 ");
  EXPECT_EQ(t.rec().real("AMT"), 1.25);

  // Every row updated while scanning, batch by batch.
  for (int i = 3; i <= 7; ++i) add(t, {"C", std::to_string(i), 0, 0, i});
  t.setBatchSize(2);
  t.rec().setText("CODE", "C");
  t.scan("QTTLLAVE", 1);
  int updated = 0;
  // AMT is not part of QTTLLAVE, so the updates do not move rows within the scan and each of the
  // five is met once.
  while (t.next()) {
    t.rec().setReal("AMT", 9);
    updated += t.put();
  }
  EXPECT_EQ(updated, 5);
  EXPECT_EQ(t.count(Query().eq("AMT", 9.0)), 5);

  // A row deleted by someone else meanwhile is not reported as updated.
  t.setNatural();
  ASSERT_TRUE(t.next());
  db().connection().execute("DELETE FROM QTT WHERE ID = ?", {db::Value(t.rec().id())});
  reporter.codes.clear();
  EXPECT_FALSE(t.put());
  EXPECT_EQ(reporter.codes, std::vector<int>{kRecordNotAvailable});
}

TEST_P(TableTest, RejectedWriteIsReportedNotFatal) {
  CapturingStop stop;
  Table t = open();
  add(t, {"A", "one", 0, 0, 7});
  // The buffer still holds the row just added, NUM 7 included, so changing the NAME is not enough
  // for a second add().
  t.rec().setText("NAME", "other");
  EXPECT_FALSE(t.add());  // NUM 7 again: the unique key refuses
  ASSERT_EQ(reporter.codes, std::vector<int>{kDuplicateKey});
  EXPECT_NE(reporter.messages[0].find("QTT"), std::string::npos);
  EXPECT_TRUE(stop.messages.empty());
  EXPECT_EQ(t.count(), 1);

  add(t, {"B", "two", 0, 0, 8});
  t.rec().setLng("NUM", 7);
  EXPECT_FALSE(t.put());
  EXPECT_EQ(reporter.codes.back(), kDuplicateKey);
  EXPECT_EQ(t.count(Query().eq("NUM", std::int64_t{8})), 1);

  // Inside a transaction the rejected write costs nothing else: the next one and the commit work.
  {
    // In PostgreSQL a failed statement blocks the rest of its transaction unless it is rolled back
    // to a savepoint. The refused NUM 7 must therefore be undone alone, so that NUM 9 and the
    // commit go through.
    db::Transaction tx(db().connection());
    t.rec().clear();
    t.rec().setLng("NUM", 7);
    EXPECT_FALSE(t.add());
    t.rec().setLng("NUM", 9);
    EXPECT_TRUE(t.add());
    tx.commit();
  }
  EXPECT_EQ(t.count(), 3);
  EXPECT_TRUE(stop.messages.empty());
}

TEST_P(TableTest, RejectedQueryGoesToTheFatalStop) {
  // A table the dictionary knows but the database lacks.
  static const TableDef missing{"QTX", {{"CODE", FieldType::Text, 4}}, {{"QTXLLAVE", {"CODE"}, false}}};
  CapturingStop stop;
  Table t(missing, database());
  EXPECT_FALSE(t.fetch("QTXLLAVE"));
  ASSERT_EQ(stop.messages.size(), 1u);
  EXPECT_EQ(stop.messages[0].rfind("ERROR EN CONSULTA DE QTX ", 0), 0u) << stop.messages[0];
  EXPECT_GT(stop.messages[0].size(), std::string("ERROR EN CONSULTA DE QTX ").size());

  t.query(Query().eq("CODE", std::string("A")));
  EXPECT_FALSE(t.next());  // went on: no rows
  EXPECT_FALSE(t.next());  // and not stopped twice
  EXPECT_EQ(t.count(), 0);
  // One stop for the fetch, one for the query with its two reads, one for the count.
  EXPECT_EQ(stop.messages.size(), 3u);
  EXPECT_TRUE(reporter.codes.empty());
}

TEST_P(TableTest, PreviousReadsBackward) {
  Table t = open();
  std::int32_t d = dayNumber(2024, 1, 1);
  for (int i = 0; i < 4; ++i) add(t, {"E1", "s" + std::to_string(i), 1000.0 * (i + 1), d + 30 * i, i + 1});
  add(t, {"E2", "s", 5, d, 9});
  // Positioned on the current salary (the latest date at or before a day), then back one.
  t.rec().setText("CODE", "E1");
  // The rows of E1 lie at d, d+30, d+60 and d+90. Day d+65 positions just before d+90, so
  // previous() gives d+60, the row with 3000.
  t.rec().setDate("DAY", d + 65);
  t.set("QTTLLAVE3");
  ASSERT_TRUE(t.previous());
  EXPECT_EQ(t.rec().real("AMT"), 3000.0);
  ASSERT_TRUE(t.previous());
  EXPECT_EQ(t.rec().real("AMT"), 2000.0);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.rec().real("AMT"), 3000.0);
  t.rec().setText("CODE", "E1");
  t.scan("QTTLLAVE3", 1);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.rec().real("AMT"), 1000.0);
  EXPECT_FALSE(t.previous());  // the first row of the scan
  EXPECT_EQ(t.rec().real("AMT"), 1000.0);
}

TEST_P(TableTest, EachThreadHasItsOwnBufferAndPosition) {
  useDatabase(database());
  {
    Table t = open();
    for (int i = 1; i <= 6; ++i) add(t, {i <= 3 ? "A" : "B", std::to_string(i), 0, 0, i});
  }
  Table& mine = table(tinyTable());
  EXPECT_EQ(&mine, &table(tinyTable()));  // the same instance on one thread
  mine.rec().setText("CODE", "A");
  mine.scan("QTTLLAVE", 1);
  ASSERT_TRUE(mine.next());

  std::string theirs;
  Table* theirTable = nullptr;
  // This thread does not call useDatabase(): the setting holds for the other threads too, while
  // the table instance, its buffer and its position belong to one thread.
  std::thread other([&] {
    Table& t = table(tinyTable());
    theirTable = &t;
    t.rec().setText("CODE", "B");
    t.scan("QTTLLAVE", 1);
    theirs = readAll(t);
  });
  other.join();
  EXPECT_NE(theirTable, &mine);
  EXPECT_EQ(theirs, "B/4#4 B/5#5 B/6#6 ");
  EXPECT_EQ(mine.rec().text("NAME"), "1");  // untouched by the other thread
  EXPECT_EQ(readAll(mine), "A/2#2 A/3#3 ");
  useDatabase(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Db, TableTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::dict
