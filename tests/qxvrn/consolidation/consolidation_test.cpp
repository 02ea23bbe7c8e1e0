/*
 * Runs the payroll consolidation on a small payroll and checks the MEK file, byte for byte or by
 * key, against the movement rows (MLQ) and adjustment rows (AJE) a test has added. A fixture opens
 * a work folder and then a database, the test adds its rows, consolidate() writes the file, and
 * the records are read back from disk. The selected period, the file name and the progress texts
 * pass through shared dictionary globals. Watchers given to the run observe its steps or cancel
 * it, while a fault environment and a replaced stop handler bring out the failures.
 */
#include "qxvrn/consolidation/consolidation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qxvrn/consolidation/payroll_rows.h"
#include "platform/core/status.h"
#include "platform/files/keyed_file.h"
#include "platform/os/env.h"
#include "platform/ui/scripted_driver.h"
#include "support/fault_env.h"
#include "suite/dictionary/database.h"
#include "platform/core/date.h"
#include "platform/core/fatal.h"
#include "platform/files/ini.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {
namespace {

using namespace qx::vrn::testing;
using db::Backend;

// The length is given because the packed fields hold zero bytes: a string made from the literal
// alone would end at the first of them, and CANTIDAD, which begins with one, would come out empty.
std::string bytes(const char* s, std::size_t n) { return std::string(s, n); }
// Puts the lowest byte first, whatever the byte order of the machine: 258 (0x0102) gives 02 01 00
// 00. The cast to unsigned keeps the shift well defined for negative numbers too.
std::string le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// Employee code, concept and kind of novelty of a stored record.
std::string keyOf(const std::string& rec) { return rec.substr(31, 12) + "|" + rec.substr(43, 4) + "|" + rec.substr(94, 1); }
// Keeps order and duplicates, so comparing two lists also checks the sequence of the records and
// how often each was written. The offsets in keyOf follow the 103-character record: 4+4+15+4+2+2 =
// 31 characters stand before the employee, whose 12 lead to the concept at 43, and 8 more follow
// the kind at 94.
std::vector<std::string> keysOf(const std::vector<std::string>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(keyOf(r));
  return out;
}

// Employees: E0001 of payroll 01/02 (active), E0002 of 01/01, E0003 of 01/02 retired.
// Concepts 100 and 200 in CPT, 900 too and in the adjustment grouping AJUS. MLQ always holds a
// row of another period, so the table is never empty.
class Base {
 protected:
  // Has to return void, because GTEST_SKIP and ASSERT_TRUE return from the function they stand in.
  // They leave open() only, but the SetUp of both fixtures does nothing after it, so a skipped or
  // failed set-up adds no rows.
  void open(Backend b) {
    if (b == Backend::PostgreSQL && !test::postgresAvailable()) GTEST_SKIP() << "QXVRN_TEST_PG no está definido";
    folder_ = std::make_unique<WorkFolder>();
    db_ = std::make_unique<PayrollDb>(b);
    ASSERT_TRUE(db_->ok());
    selectPeriod();
    addEmployee("E0001", "01", "02");
    addEmployee("E0002", "01", "01");
    addEmployee("E0003", "01", "02", "R");
    addConcept("100", "D");
    addConcept("200", "R");
    addConcept("900", "D");
    addGrouping("AJUS", "900");
    Movement other;
    other.period = "01";
    addMovement(other);
  }
  // Runs after a skipped set-up too, when both pointers are still null and reset() does nothing.
  // The database goes before the folder, the reverse of the order in open().
  void close() {
    db_.reset();
    folder_.reset();
  }
  std::vector<std::string> mek() { return mekRecords(".\\MEK0102"); }

  std::unique_ptr<WorkFolder> folder_;
  std::unique_ptr<PayrollDb> db_;
};

// Base is not a gtest fixture itself, so this class and ConsolidationRowsTest can share its set-up
// while taking parameters of different types.
class ConsolidationTest : public Base, public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { open(GetParam()); }
  void TearDown() override { close(); }
};

// What the default Movement must become. The amounts are packed decimals: two digits a byte, with
// the sign in the last half byte, C for plus and D for minus, and two decimals implied. The digits
// 00000001500 read 15.00, and 0000150000050 read 1500000.50.
const std::string kMovementRecord =
    std::string("0102") + "0701" + "123456         " + "2024" + "06" + "02" + "E0001       " + "100 " +
    bytes("\x00\x00\x00\x01\x50\x0C", 6) +          // CANTIDAD 15.00
    bytes("\x00\x00\x12\x00\x0C", 5) +              // HORAS 120.00
    bytes("\x00\x00\x15\x00\x00\x05\x0C", 7) +      // VALOR 1500000.50
    le32(dayNumber(2024, 6, 30)) +                  // F_LIQ of the row
    "CC01  " + "5105         " + "ADM" + "06" + "D" + " " + "P1      ";

// What the default Adjustment must become. The last byte of VALOR is 0D, so the digits
// 0000002500000 read -25000.00. The cost centre CC09 comes from the employee's row in EMP, which
// is why the snapshot test below changes it there.
const std::string kAdjustmentRecord =
    std::string("0102") + "0701" + "123456         " + "2024" + "06" + "02" + "E0001       " + "200 " +
    bytes("\x00\x00\x00\x00\x00\x0C", 6) +          // CANTIDAD zero
    bytes("\x00\x00\x00\x45\x0C", 5) +              // HORAS 4.50
    bytes("\x00\x00\x00\x25\x00\x00\x0D", 7) +      // VALOR -25000.00
    le32(dayNumber(2024, 6, 15)) +                  // GLO:F_PERIODO
    "CC09  " + "             " + "VEN" + "  " + "R" + "1" + "        ";

// The movement pass runs first, so its record stands before the adjustment's. The sizes are
// asserted before the contents, so a slip in the expected constants shows up as such and not as a
// wrong file.
TEST_P(ConsolidationTest, MovementAndAdjustmentRecordsByteForByte) {
  addMovement({});
  addAdjustment({});
  ConsolidationResult r = consolidate(false);
  EXPECT_EQ(r.outcome, ConsolidationResult::Outcome::Done);
  EXPECT_EQ(r.movements, 1u);
  EXPECT_EQ(r.adjustments, 1u);
  ASSERT_EQ(kMovementRecord.size(), 103u);
  ASSERT_EQ(kAdjustmentRecord.size(), 103u);
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord, kAdjustmentRecord}));
  // The run fills both progress globals at its steps and must leave them blank for whatever shows
  // them next.
  EXPECT_EQ(dict::globals().GLO_DESC.get(), "");
  EXPECT_EQ(dict::globals().GLO_TREG.get(), 0);
}

TEST_P(ConsolidationTest, FileNameKeptInSettingsTrimmed) {
  addMovement({});
  // The trailing blanks must reach neither the disk nor the settings: the file is looked for as
  // MEK0102, and the stored name has to equal the trimmed one.
  dict::globals().GLO_MEK = ".\\MEK0102   ";
  consolidate(false);
  EXPECT_TRUE(folder_->exists("MEK0102"));
  files::IniFile ini(".\\MVORN.INI");
  // The substitute text tells a missing key from one stored with an empty value.
  EXPECT_EQ(ini.find("VORN10102", "MEK").value_or("<falta>"), ".\\MEK0102");
}

TEST_P(ConsolidationTest, TwiceAppendsAndEraseKeepsOnePeriod) {
  addMovement({});
  addAdjustment({});
  EXPECT_EQ(consolidate(false).before, 0);
  // The records the file already held are told with the result of an appending run.
  EXPECT_EQ(consolidate(false).before, 2);
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord, kAdjustmentRecord, kMovementRecord, kAdjustmentRecord}));
  // An erasing run gives -1 instead of a count, although four records were there; they are
  // replaced by two.
  EXPECT_EQ(consolidate(true).before, -1);
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord, kAdjustmentRecord}));
}

TEST_P(ConsolidationTest, EmptyMovementTableTouchesNothing) {
  // Base leaves one row of period 01, so the table has to be emptied here to reach NoMovement. The
  // adjustment added afterwards shows that adjustments alone do not start a run: neither MEK nor
  // the settings file is created.
  dict::table("MLQ").setNatural();
  while (dict::table("MLQ").next()) ASSERT_TRUE(dict::table("MLQ").del());
  addAdjustment({});
  ConsolidationResult r = consolidate(false);
  EXPECT_EQ(r.outcome, ConsolidationResult::Outcome::NoMovement);
  EXPECT_FALSE(folder_->exists("MEK0102"));
  EXPECT_FALSE(folder_->exists("MVORN.INI"));
}

// Records what the run showed at each step, and stops the movement pass at a given step.
class Recorder final : public ConsolidationWatcher {
 public:
  // Steps are counted from 1, so the default of 0 matches none of them and the run goes on to its
  // end.
  explicit Recorder(int stopAt = 0) : stopAt_(stopAt) {}
  bool movementStep(long long, long long) override {
    // Noted before the stop is decided, so the step that cancels the run is in the list as well.
    seen.push_back(now());
    return ++steps_ == stopAt_;
  }
  void adjustmentStep(long long, long long) override { seen.push_back(now()); }
  std::vector<std::string> seen;

 private:
  // Copies the globals at the moment of the step, because the run has blanked them by the time the
  // test can look.
  static std::string now() {
    return dict::globals().GLO_DESC.get() + " @" + std::to_string(dict::globals().GLO_TREG.get());
  }
  int stopAt_;
  int steps_ = 0;
};

TEST_P(ConsolidationTest, ProgressCountsOverTheWholeTables) {
  addMovement({});
  Movement m2;
  m2.conceptCode = "101";
  addMovement(m2);
  Movement other;
  other.cls = "01";
  addMovement(other);  // 4 rows in MLQ, 2 of them selected
  addAdjustment({});
  Adjustment a2;
  a2.number = 8;
  a2.period = "01";
  addAdjustment(a2);  // 2 rows in AJE, 1 selected
  // The percentage is taken over all the rows of a table, selected or not: 1 of 4 and 2 of 4
  // movements give 25 and 50, and 1 of 2 adjustments gives 50. Rows that are passed over cause no
  // step, so the last figure need not be 100.
  Recorder rec;
  consolidate(false, &rec);
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"MLQ :      E0001 100 @25", "MLQ :      E0001 101 @50",
                                                "Aje : E0001 200 @50"}));
}

// Other modules of the suite store texts blank-padded: such rows are consolidated as their trimmed
// twins are (ESTADO " " is a movement that counts), in the conditions and in every key look-up.
TEST_P(ConsolidationTest, BlankPaddedTextsAreReadAsTheirTrimmedValues) {
  addMovement({});
  // This movement must still be recognised as one of the grouping AJUS once both sides are padded.
  // If the look-up missed it, MEK would hold a third record.
  Movement grouped;
  grouped.conceptCode = "900";
  addMovement(grouped);
  addAdjustment({});
  db::Connection& c = dict::database()->connection();
  for (const char* pad : {
           "UPDATE MLQ SET TIPO = '01  ', CLASE = '02  ', ESTADO = ' ', EMPLEADO = 'E0001   ', ANO = '2024' "
           "WHERE PERIODO = '02'",
           "UPDATE MLQ SET CONCEPTO = '900 ' WHERE CONCEPTO = '900'",
           "UPDATE AJE SET ESTADO = ' ', EMPLEADO = 'E0001 ', CONCEPTO = '200 '",
           "UPDATE EMP SET EMPLEADO = 'E0001  ', RETIRO = ' ', TIPO_NOM = '01  ' WHERE EMPLEADO = 'E0001'",
           "UPDATE CAD SET AGRUPACION = 'AJUS', CONCEPTO = '900 '",
           "UPDATE CPT SET CONCEPTO = '200 ' WHERE CONCEPTO = '200'",
       })
    c.execute(pad);
  ConsolidationResult r = consolidate(false);
  EXPECT_EQ(r.outcome, ConsolidationResult::Outcome::Done);
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord, kAdjustmentRecord}));
}

// Runs a step of another session at the first row of the movement pass.
class Meanwhile final : public ConsolidationWatcher {
 public:
  explicit Meanwhile(std::function<void()> f) : f_(std::move(f)) {}
  bool movementStep(long long, long long) override {
    // The exchange empties f_ before the call, so the action runs once and later steps find
    // nothing to do. Returning false lets the run go on.
    if (f_) std::exchange(f_, nullptr)();
    return false;
  }
  void adjustmentStep(long long, long long) override {}

 private:
  std::function<void()> f_;
};

// A clerk saving a form in another session while the run goes on: the run holds no write lock,
// so the save goes through at once (without waiting: a lock would refuse it), and the run keeps
// reading the tables as they were when it began.
TEST_P(ConsolidationTest, AnotherSessionWritesAtOnceWhileTheRunReadsItsSnapshot) {
  addMovement({});
  addAdjustment({});
  auto other = db::open(db_->location());
  // SQLite can wait for a lock to be released. Here the clerk's step runs inside the run itself,
  // which cannot go on until the step returns, so with a timeout of 0 a lock shows at once as a
  // refused save.
  if (GetParam() == Backend::SQLite) other->connection().exec("PRAGMA busy_timeout = 0");
  dict::Table emp(dict::tableDef("EMP"), other);
  std::vector<std::string> stops;
  // Returning GoOn brings control back to the test, which then checks what was stopped. The
  // handler refers to the local list, so the old one has to be put back before that list goes out
  // of scope.
  FatalStopHandler old = setFatalStopHandler([&](const std::string& m) {
    stops.push_back(m);
    return StopChoice::GoOn;
  });
  bool saved = false;
  Meanwhile clerk([&] {
    emp.rec().clear();
    emp.rec().setText("EMPLEADO", "E0001");
    // A failed ASSERT leaves only this lambda; saved then stays false, and the check after the run
    // reports it.
    ASSERT_TRUE(emp.fetch("EMPLLAVE"));
    emp.rec().setText("CCOSTO", "CC77");
    saved = emp.put();
  });
  ConsolidationResult r = consolidate(false, &clerk);
  setFatalStopHandler(std::move(old));
  EXPECT_TRUE(saved);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(stops.empty()) << stops.front();
  EXPECT_EQ(r.outcome, ConsolidationResult::Outcome::Done);
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord, kAdjustmentRecord}));  // CC09 of the snapshot
  // Read once the run is over, the session's own table shows the clerk's CC77: the snapshot does
  // not outlast the run.
  dict::Table& mine = dict::table("EMP");
  mine.rec().setText("EMPLEADO", "E0001");
  ASSERT_TRUE(mine.fetch("EMPLLAVE"));
  EXPECT_EQ(mine.rec().text("CCOSTO"), "CC77");
}

TEST_P(ConsolidationTest, CancelDuringMovementStillWritesAdjustmentsAndSettings) {
  addMovement({});
  Movement m2;
  m2.conceptCode = "101";
  addMovement(m2);
  Movement m3;
  m3.conceptCode = "102";
  addMovement(m3);
  addAdjustment({});
  Recorder rec(2);  // stops before the second movement row is written
  ConsolidationResult r = consolidate(false, &rec);
  // Cancelling ends the movement pass and nothing else. Step 1 lets concept 100 through and step 2
  // stops, so 101 and 102 stay out, while the adjustment and the settings are still written.
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(keysOf(mek()), (std::vector<std::string>{"E0001       |100 | ", "E0001       |200 |1"}));
  files::IniFile ini(".\\MVORN.INI");
  EXPECT_EQ(ini.find("VORN10102", "MEK").value_or("<falta>"), ".\\MEK0102");
}

TEST_P(ConsolidationTest, UnopenableFileStopsAndWritesNothing) {
  addMovement({});
  std::filesystem::create_directory("MEK0102");  // a folder where the file should be
  std::vector<std::string> stops;
  qx::FatalStopHandler previous = qx::setFatalStopHandler([&](const std::string& m) {
    stops.push_back(m);
    return qx::StopChoice::GoOn;
  });
  ConsolidationResult r = consolidate(false);
  qx::setFatalStopHandler(previous);
  EXPECT_EQ(r.outcome, ConsolidationResult::Outcome::Failed);
  ASSERT_EQ(stops.size(), 1u);
  // Searching backwards from position 0 is a test for a prefix. The rest of the text is left out
  // of the check and only shown on failure.
  EXPECT_EQ(stops[0].rfind("ERROR ABRIENDO MEK ", 0), 0u) << stops[0];
  // The settings name a file that exists, so a run that could not open MEK must not create them.
  EXPECT_FALSE(folder_->exists("MVORN.INI"));
}

TEST_P(ConsolidationTest, SettingsThatCannotBeWrittenAreReportedNotHidden) {
  addMovement({});
  std::filesystem::create_directory("MVORN.INI");  // a folder where the settings file should be
  ConsolidationResult r = consolidate(false);
  // The records are already in MEK when the settings fail. The error comes back in r.settings and
  // does not undo them.
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord}));
  EXPECT_FALSE(r.settings.ok());
}

// Runs the consolidation under a scripted driver (message boxes answered), recording the boxes
// and the stops it showed.
struct Shown {
  ConsolidationResult result;
  std::vector<std::string> boxes, stops;
};
// The script is empty, as a run opens no window that needs steps. The boxes are copied out before
// the driver goes, and the previous stop handler is put back because this one refers to the local
// s.
Shown consolidateShowing(bool erase) {
  Shown s;
  qx::FatalStopHandler previous = qx::setFatalStopHandler([&](const std::string& m) {
    s.stops.push_back(m);
    return qx::StopChoice::GoOn;
  });
  std::ostringstream out;
  ui::ScriptedDriver driver(nlohmann::json::array(), out);
  driver.run([&] { s.result = consolidate(erase); });
  for (const auto& m : driver.messages()) s.boxes.push_back(m.text);
  qx::setFatalStopHandler(previous);
  return s;
}

// Whatever stops a run, MEK is left exactly as it was and no half-made file stays beside it.
TEST_P(ConsolidationTest, AFailedRunLeavesTheOldFileAsItWas) {
  addMovement({});
  addAdjustment({});
  consolidate(true);
  const std::string before = folder_->read("MEK0102");
  ASSERT_FALSE(before.empty());
  // Makes a successful run differ from the old file: it holds two records now, and would hold
  // three after erasing or five after appending. Unchanged contents therefore prove that nothing
  // was replaced.
  Movement second;
  second.conceptCode = "200";
  addMovement(second);
  struct Case {
    const char* name;
    bool erase;
    std::function<void(test::FaultEnv&)> breakIt;
    std::string box;   // the message box shown, or
    std::string stop;  // the start of the stop shown
  } cases[] = {
      {"RenameRefusedWithErase", true, [](test::FaultEnv& f) { f.failRenames(EACCES); },
       "No se pudo borrar el archivo .\\MEK0102: " + systemText(EACCES), ""},
      {"RenameRefusedAppending", false, [](test::FaultEnv& f) { f.failRenames(EACCES); }, "", "ERROR GRABANDO MEK "},
      {"DiskFullWithErase", true, [](test::FaultEnv& f) { f.fillDiskAfter(300); }, "", "ERROR GRABANDO MEK "},
      {"DiskFullAppending", false, [](test::FaultEnv& f) { f.fillDiskAfter(300); }, "", "ERROR GRABANDO MEK "},
      {"AdjustmentsUnreadable", true, [](test::FaultEnv&) { dict::database()->connection().exec("DROP TABLE AJE"); },
       "", "ERROR EN CONSULTA DE AJE"},
  };
  // The cases share one database and one file. Dropping AJE lasts beyond its own turn, so that
  // case has to stand last; the others break only the environment, which is new in each turn.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FaultEnv fault;
    // Declared after fault and so destroyed before it: the previous environment is back while
    // fault still exists.
    os::ScopedEnv use(fault);
    c.breakIt(fault);
    Shown s = consolidateShowing(c.erase);
    EXPECT_EQ(s.result.outcome, ConsolidationResult::Outcome::Failed);
    if (!c.box.empty()) {
      EXPECT_EQ(s.boxes, std::vector<std::string>{c.box});
      EXPECT_TRUE(s.stops.empty());
    } else {
      ASSERT_FALSE(s.stops.empty());
      EXPECT_EQ(s.stops[0].rfind(c.stop, 0), 0u) << s.stops[0];
    }
    EXPECT_EQ(folder_->read("MEK0102"), before);
    // Refused renames fail the run with and without erasing, because both write the new file
    // beside the old one and then rename it into place. A failed run has to remove that file as
    // well.
    EXPECT_FALSE(folder_->exists("MEK0102.nuevo"));
  }
}

// A run on a MEK that another run holds waits a moment, then says the file is in use.
TEST_P(ConsolidationTest, AFileInUseIsToldAndLeftAlone) {
  addMovement({});
  consolidate(true);
  const std::string before = folder_->read("MEK0102");
  // Shortened to keep the test quick. The setting outlives the run, so it is put back below for
  // the tests that follow.
  files::setHoldWait(50);
  MekFile reading;
  // A shared hold, such as a mere reader takes, is enough to keep out a run, even one that would
  // replace the whole file.
  ASSERT_TRUE(reading.open(".\\MEK0102", false, files::Hold::Shared));
  Shown s = consolidateShowing(true);
  files::setHoldWait(3000);
  EXPECT_EQ(s.result.outcome, ConsolidationResult::Outcome::Failed);
  ASSERT_EQ(s.stops.size(), 1u);
  // Built from EAGAIN because the number differs between systems.
  EXPECT_EQ(s.stops[0], "ERROR ABRIENDO MEK .\\MEK0102: el archivo está en uso por otro proceso " + std::to_string(EAGAIN));
  EXPECT_EQ(folder_->read("MEK0102"), before);
  EXPECT_EQ(reading.records(), 1u);
}

// A MEK that is not what this module writes is refused as it is; "Borrar Anterior" replaces it.
TEST_P(ConsolidationTest, AFileThatIsNotAWorkFileIsRefusedOrReplacedWhenErasing) {
  addMovement({});
  // A line of text in place of records. An appending run has to keep the old contents and refuses
  // them; an erasing run keeps nothing of them, so the same text is no obstacle.
  const std::string junk = "000123VA2006031500850\r\n";
  folder_->write("MEK0102", junk);
  Shown appending = consolidateShowing(false);
  ASSERT_EQ(appending.stops.size(), 1u);
  EXPECT_EQ(appending.stops[0], "ERROR ABRIENDO MEK .\\MEK0102: no es un archivo de trabajo MEK " + std::to_string(EINVAL));
  EXPECT_EQ(folder_->read("MEK0102"), junk);
  Shown erasing = consolidateShowing(true);
  EXPECT_TRUE(erasing.stops.empty());
  EXPECT_EQ(mek(), (std::vector<std::string>{kMovementRecord}));
}

INSTANTIATE_TEST_SUITE_P(Db, ConsolidationTest, test::allBackends(), test::backendName);

// Which rows reach MEK. Each case adds its rows to the base; `written` lists the records
// expected (employee code as stored, concept, kind of novelty).
struct RowCase {
  // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Called in the test body, once open() has filled the tables, and not when the list of cases is
  // built.
  std::function<void()> rows;
  // In file order, since the lists are compared item by item. Empty means that the run writes no
  // record.
  std::vector<std::string> written;
};

const RowCase kRowCases[] = {
    {"ValidMovementAndAdjustment",
     [] {
       addMovement({});
       addAdjustment({});
     },
     {"E0001       |100 | ", "E0001       |200 |1"}},
    {"MovementOfAdjustmentGrouping",
     [] {
       Movement m;
       m.conceptCode = "900";
       m.value = 99999999;
       addMovement(m);
     },
     {}},
    {"MovementOfMissingEmployee",
     [] {
       Movement m;
       m.employee = "E9999";
       addMovement(m);
     },
     {}},
    {"MovementOutsideSelection",
     [] {
       // Each row breaks one condition and keeps the defaults for the others, so a record that
       // slips through points to the condition that was not applied. Base's own row does the same
       // for the period.
       Movement a, b, c, d;
       a.state = "X";
       b.cls = "01";
       c.month = "05";
       d.year = "2023";
       for (const auto& m : {a, b, c, d}) addMovement(m);
     },
     {}},
    {"MovementOfRetiredOrOtherPayrollEmployeeIsWritten",
     [] {
       // A movement needs an employee who exists, but not one who is active or of the selected
       // payroll. The rows are added as E0003, E0002 and expected the other way round, because the
       // run sorts them.
       Movement m;
       m.employee = "E0003";
       addMovement(m);
       m.employee = "E0002";
       addMovement(m);
     },
     {"E0002       |100 | ", "E0003       |100 | "}},
    {"AdjustmentOfMissingEmployee",
     [] {
       Adjustment a;
       a.employee = "E9999";
       addAdjustment(a);
     },
     {}},
    {"AdjustmentOfOtherPayroll",
     [] {
       // For an adjustment, unlike a movement, the employee's own payroll and state decide: E0002
       // is of 01/01 and not of the selected 01/02, and in the next case E0003 is retired.
       Adjustment a;
       a.employee = "E0002";
       addAdjustment(a);
     },
     {}},
    {"AdjustmentOfRetiredEmployee",
     [] {
       Adjustment a;
       a.employee = "E0003";
       addAdjustment(a);
     },
     {}},
    {"AdjustmentOfAdjustmentGrouping",
     [] {
       Adjustment a;
       a.conceptCode = "900";
       addAdjustment(a);
     },
     {}},
    {"AdjustmentOfMissingConcept",
     [] {
       Adjustment a;
       a.conceptCode = "555";
       addAdjustment(a);
     },
     {}},
    {"AdjustmentOutsidePeriodOrPending",
     [] {
       // The first fails by its state and the second by its month; each alone is enough to leave
       // the row out.
       Adjustment a, b;
       a.state = "X";
       b.number = 8;
       b.month = "05";
       addAdjustment(a);
       addAdjustment(b);
     },
     {}},
    {"LongEmployeeCodeCutTo12",
     [] {
       // The code has 15 characters, and the record keeps the first 12, E00010000000. The cut
       // applies to the record only: EMP has no such short code, so the employee must be looked up
       // by the full one.
       addEmployee("E00010000000099", "01", "02");
       Movement m;
       m.employee = "E00010000000099";
       addMovement(m);
       Adjustment a;
       a.employee = "E00010000000099";
       addAdjustment(a);
     },
     {"E00010000000|100 | ", "E00010000000|200 |1"}},
    {"OrderByEmployeeThenConcept",
     [] {
       // Rows are added out of order on purpose. Movements and adjustments are sorted separately
       // and the adjustments come last, so E0001 appears again after E0003.
       Movement m;
       m.conceptCode = "200";
       addMovement(m);
       m.employee = "E0003";
       m.conceptCode = "100";
       addMovement(m);
       m.employee = "E0001";
       addMovement(m);
       Adjustment a;
       a.number = 9;
       a.conceptCode = "200";
       addAdjustment(a);
       a.number = 3;
       a.conceptCode = "100";
       addAdjustment(a);
     },
     {"E0001       |100 | ", "E0001       |200 | ", "E0003       |100 | ", "E0001       |100 |1",
      "E0001       |200 |1"}},
};

class ConsolidationRowsTest : public Base, public ::testing::TestWithParam<std::tuple<Backend, RowCase>> {
 protected:
  void SetUp() override { open(std::get<0>(GetParam())); }
  void TearDown() override { close(); }
};

TEST_P(ConsolidationRowsTest, WrittenRecords) {
  std::get<1>(GetParam()).rows();
  consolidate(false);
  EXPECT_EQ(keysOf(mek()), std::get<1>(GetParam()).written);
}

// Pairs each backend with each case and names the pair, as in SQLite_OrderByEmployeeThenConcept,
// so a single case can be picked out and run alone.
INSTANTIATE_TEST_SUITE_P(Db, ConsolidationRowsTest, ::testing::Combine(test::allBackends(), ::testing::ValuesIn(kRowCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace qx::vrn
