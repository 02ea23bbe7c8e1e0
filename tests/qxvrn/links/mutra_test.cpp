/*
 * Drives the MUTRA export window over prepared employees, groupings and consolidated records, and
 * compares the written file byte for byte. Amounts go from the MEK records, through the percentage
 * their concept has in the grouping, to one rounded total per employee and concept in a line of 21
 * columns. Other tests follow the run around those lines: what it tells, the progress it shows,
 * the file name it uses and what remains on disk when it is cancelled or fails.
 */
#include "qxvrn/links/mutra.h"

#include <gtest/gtest.h>

#include "qxvrn/links/link_fixture.h"
#include "platform/ui/driver.h"
#include "qxvrn/links/export_file.h"
#include "support/fault_env.h"

namespace qx::vrn {
namespace {

using namespace linktest;

const char* const kTitle = "Exportación MUTRA";

class MutraTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpMUT");
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_MUTRA", "MUTRA.TXT");
    enl.setText("AGRUP_MUTRA", "MUT");
  }
  // Without erase the object is empty and run() scripts no step that sets values, so the check box
  // keeps its initial state, which appends to the file.
  static RunResult runMutra(bool erase = false) {
    return run(Tvrn_WdwExpMUT, kTitle, erase ? nlohmann::json{{"?LOC:BRRFIL", true}} : nlohmann::json::object());
  }
};

struct Mek {
  std::string employee, conceptCode;
  double value;
};
struct Cad {
  std::string conceptCode;
  double percent;
};
// Left out, type and cls are those of the selected payroll 01/02; a case that gives others expects
// that employee to be absent from the file.
struct Emp {
  std::string code, area, type = "01", cls = "02";
};
struct MutraCase {
  const char* name;
  std::vector<Emp> employees;
  std::vector<Cad> concepts;
  std::vector<Mek> records;
  std::vector<std::string> lines;
};

// A line is a blank, four columns of employee, three of area, three of concept, two blanks and
// eight digits. 1001 at 50 % is 500.5 and gives 501; 1000.99 is 500.495 and gives 500, where a
// first rounding to 500.50 would give 501. In doubles 0.10 + 0.20 - 0.30 is not exactly zero, yet
// no line may come out of it. The literals with \xD1 are split because a hex escape would swallow
// an A or a digit right after it.
const std::vector<MutraCase> kCases = {
    {"TwoRecordsAddUp", {{"E001", "ADM"}}, {{"100", 100}}, {{"E001", "100", 1000.40}, {"E001", "100", 2000.20}},
     {" E001ADM100  00003001"}},
    {"HalfOf1001RoundsAwayFromZero", {{"E001", "ADM"}}, {{"100", 50}}, {{"E001", "100", 1001}},
     {" E001ADM100  00000501"}},
    {"NegativeWritesNothing", {{"E001", "ADM"}}, {{"100", 100}}, {{"E001", "100", -500}}, {}},
    {"RecordsThatCancelOutWriteNothing", {{"E001", "ADM"}}, {{"100", 100}},
     {{"E001", "100", 0.10}, {"E001", "100", 0.20}, {"E001", "100", -0.30}}, {}},
    {"LongCodesAreCut", {{"E0012345", "ADMIN"}}, {{"1234", 100}}, {{"E0012345", "1234", 77.5}},
     {" E001ADM123  00000078"}},
    {"OtherPayrollsNeverAppear",
     {{"E001", "ADM"}, {"E002", "VEN", "01", "01"}, {"E003", "VEN", "02", "02"}},
     {{"100", 100}},
     {{"E001", "100", 10}, {"E002", "100", 20}, {"E003", "100", 30}},
     {" E001ADM100  00000010"}},
    {"EmployeesThenConceptsInCodeOrder", {{"E002", "VEN"}, {"E001", "ADM"}}, {{"200", 100}, {"100", 100}},
     {{"E002", "200", 4}, {"E001", "200", 3}, {"E002", "100", 2}, {"E001", "100", 1}, {"E001", "300", 9}},
     {" E001ADM100  00000001", " E001ADM200  00000003", " E002VEN100  00000002", " E002VEN200  00000004"}},
    // 218548.82 x 66.67 % is 145706.498294: rounded once, never 145707 through 145706.50.
    {"ASumIsRoundedOnce", {{"E001", "ADM"}}, {{"100", 66.67}}, {{"E001", "100", 218548.82}},
     {" E001ADM100  00145706"}},
    {"HalfOf1000.99IsBelowTheHalf", {{"E001", "ADM"}}, {{"100", 50}}, {{"E001", "100", 1000.99}},
     {" E001ADM100  00000500"}},
    // One byte per character in the file's code page: the line keeps its 21 columns.
    {"AnEnyeTakesOneColumn", {{"MUÑOZ", "ÑAÑ"}}, {{"100", 100}}, {{"MUÑOZ", "100", 10}},
     {" MU\xD1O\xD1" "A\xD1" "100  00000010"}},
    {"TooManyDigitsKeepTheLength", {{"E001", "ADM"}}, {{"100", 100}}, {{"E001", "100", 100000000}},
     {" E001ADM100  ########"}},
};

class MutraCases : public MutraTest {};

TEST_P(MutraCases, LinesByteForByte) {
  for (const MutraCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Runs append by default, so without a new folder the lines of the previous case would stay at
    // the head of the file.
    TearDown();
    SetUp();
    for (const Emp& e : c.employees) employee(e.code, e.area, e.type, e.cls);
    for (const Cad& k : c.concepts) grouping("MUT", k.conceptCode, "+", k.percent);
    // Concept 300 belongs to another grouping: E001's record of 9 in the ordering case must give
    // no line.
    grouping("OTR", "300", "+", 100);
    for (const Mek& m : c.records) mek(m.employee, m.conceptCode, m.value);
    RunResult r = runMutra();
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(folder_->read("MUTRA.TXT"), crlf(c.lines));
  }
}

INSTANTIATE_TEST_SUITE_P(Db, MutraCases, test::allBackends(), test::backendName);

INSTANTIATE_TEST_SUITE_P(Db, MutraTest, test::allBackends(), test::backendName);

TEST_P(MutraTest, TwiceAppendsAndTheCheckBoxKeepsOneRun) {
  employee("E001");
  grouping("MUT", "100", "+", 100);
  mek("E001", "100", 1500);
  const std::string line = " E001ADM100  00001500";
  // Each run tells what it wrote; an appending one also what the file held, so that a doubled
  // file does not go out unnoticed.
  using Told = std::vector<std::string>;
  EXPECT_EQ(runMutra().results, Told{"Exportación MUTRA: 1 línea escrita en MUTRA.TXT."});
  EXPECT_EQ(runMutra().results,
            Told{"Exportación MUTRA: 1 línea escrita en MUTRA.TXT. El archivo ya tenía 1 línea; las nuevas "
                 "quedaron a continuación."});
  EXPECT_EQ(folder_->read("MUTRA.TXT"), crlf({line, line}));
  EXPECT_EQ(runMutra(true).results, Told{"Exportación MUTRA: 1 línea escrita en MUTRA.TXT."});
  EXPECT_EQ(folder_->read("MUTRA.TXT"), crlf({line}));
}

TEST_P(MutraTest, ProgressCountsTheWholeEmployeeTable) {
  employee("E001");
  employee("E002");
  employee("E003", "ADM", "01", "01");
  employee("E004", "ADM", "02", "02");
  grouping("MUT", "100", "+", 100);
  mek("E001", "100", 1);
  // With four employees each one is worth 25 points. E003 and E004 count in the total but add no
  // step, and the recorder keeps a value only when it differs from the one before.
  RunResult r = runMutra();
  // Two of four employees are of the payroll: the bar stops at 50 and goes back to 0.
  EXPECT_EQ(r.progress, (std::vector<int>{0, 25, 50, 0}));
  EXPECT_EQ(dict::globals().GLO_TREG.get(), 0);
}

TEST_P(MutraTest, EmptyConsolidationLeavesTheFileAlone) {
  employee("E001");
  grouping("MUT", "100", "+", 100);
  folder_->write("MUTRA.TXT", "de antes\r\n");
  // The erase box is ticked, so the old text survives only if the consolidation is checked before
  // the export file is touched.
  RunResult r = runMutra(true);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Archivo de Consolidacion no ubicado");
  EXPECT_EQ(r.messages[0].caption, "");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
  EXPECT_TRUE(r.results.empty());
  EXPECT_EQ(folder_->read("MUTRA.TXT"), "de antes\r\n");
  EXPECT_TRUE(folder_->exists("MEK0102"));  // the check creates the missing work file
}

TEST_P(MutraTest, CancelWritesNothing) {
  employee("E001");
  grouping("MUT", "100", "+", 100);
  mek("E001", "100", 1500);
  RunResult r = run(Tvrn_WdwExpMUT, kTitle, nlohmann::json::object(), "Cancelar");
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_FALSE(folder_->exists("MUTRA.TXT"));
}

TEST_P(MutraTest, ThePathEntryChangesTheBufferOnly) {
  employee("E001");
  grouping("MUT", "100", "+", 100);
  mek("E001", "100", 1500);
  // row() clears the shared ENL buffer that SetUp filled, so both fields are set again here, for
  // the stored row and for the run.
  row("ENL").text("ARH_MUTRA", "MUTRA.TXT").text("AGRUP_MUTRA", "MUT").add();
  RunResult r = run(Tvrn_WdwExpMUT, kTitle, {{"?ENL:ARH_MUTRA", "OTRO.TXT  "}});
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(folder_->read("OTRO.TXT"), crlf({" E001ADM100  00001500"}));
  EXPECT_EQ(exportFileName(), "OTRO.TXT");
  // Kept for the end, since next() loads the stored row over the buffer that held the typed name.
  dict::Table& enl = dict::table("ENL");
  enl.setNatural();
  ASSERT_TRUE(enl.next());
  EXPECT_EQ(enl.rec().text("ARH_MUTRA"), "MUTRA.TXT");
}

// The export file that does not exist yet is created; one that cannot be opened or created is
// reported and nothing is written anywhere.
struct OpenCase {
  const char* name;
  std::string path;
  bool erase;
  std::string message;  // empty: the file is written
};

TEST_P(MutraTest, ExportFileOpening) {
  // A backslash is taken as a folder separator, and a name of blanks is trimmed to nothing, which
  // leaves the gap before the colon in its message. A missing file is created, a missing folder is
  // not.
  const std::vector<OpenCase> cases = {
      {"MissingFileIsCreated", "NUEVO.TXT", false, ""},
      {"MissingFileIsCreatedWhenErasing", "NUEVO.TXT", true, ""},
      {"MissingFolder", "no_existe/MUTRA.TXT", false,
       "No se pudo abrir el archivo no_existe/MUTRA.TXT: No existe el archivo o el directorio"},
      {"BackslashesMapped", "sub\\MUTRA.TXT", false, ""},
      {"AFolder", "carpeta", false, "No se pudo abrir el archivo carpeta: Es un directorio"},
      {"EmptyPath", "   ", true, "No se pudo abrir el archivo : No existe el archivo o el directorio"},
  };
  employee("E001");
  grouping("MUT", "100", "+", 100);
  mek("E001", "100", 1500);
  std::filesystem::create_directory("carpeta");
  std::filesystem::create_directory("sub");
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("NUEVO.TXT");
    dict::table("ENL").rec().setText("ARH_MUTRA", c.path);
    RunResult r = runMutra(c.erase);
    EXPECT_EQ(r.status, 0) << r.error;
    if (c.message.empty()) {
      EXPECT_TRUE(r.messages.empty());
      EXPECT_EQ(folder_->read(c.name == std::string("BackslashesMapped") ? "sub/MUTRA.TXT" : "NUEVO.TXT"),
                crlf({" E001ADM100  00001500"}));
    } else {
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_EQ(r.messages[0].text, c.message);
      EXPECT_EQ(r.messages[0].caption, "");
      EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
      EXPECT_FALSE(folder_->exists("no_existe"));
      EXPECT_TRUE(std::filesystem::is_empty("carpeta"));
    }
    EXPECT_EQ(dict::globals().GLO_TREG.get(), 0);
  }
}

// A file that cannot be opened or written is reported, counted as a failure, and the file that
// was there stays as it was; as root too, since the failures come from the file layer.
TEST_P(MutraTest, WriteFailuresLeaveThePreviousFile) {
  employee("E001");
  grouping("MUT", "100", "+", 100);
  mek("E001", "100", 1500);
  const std::string before = "de antes\r\n";
  // The room decides which step fails. An appending run first copies the 10 bytes already in the
  // file: room for 10 lets the copy through and the new line fails as a write, while 3 stops
  // inside the copy, which is reported as an opening failure. An erasing run copies nothing, so
  // with room for 0 it fails on writing its line. Refused creation is an opening failure even
  // though MUTRA.TXT exists, because the run needs a new file beside it.
  struct Case {
    const char* name;
    bool erase;
    std::uint64_t room;  // bytes the disk takes
    int refuseNew;       // errno for creating files; 0: none
    std::string message;
  } cases[] = {
      {"DiskFullOnTheNewLines", false, before.size(), 0,
       "No se pudo escribir el archivo " + Status::system(ENOSPC, "MUTRA.TXT").text},
      {"DiskFullWhenErasing", true, 0, 0, "No se pudo escribir el archivo " + Status::system(ENOSPC, "MUTRA.TXT").text},
      {"DiskFullInTheCopy", false, 3, 0, "No se pudo abrir el archivo " + Status::system(ENOSPC, "MUTRA.TXT").text},
      {"FolderNotWritable", true, 0, EACCES, "No se pudo abrir el archivo " + Status::system(EACCES, "MUTRA.TXT").text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_->write("MUTRA.TXT", before);
    test::FaultEnv fault;
    // The faults apply from here to the end of the turn, after the old file has been written.
    // fault is declared first so that it outlives this scope.
    os::ScopedEnv use(fault);
    // Chosen by refuseNew and not by room, because a room of 0 is a real case: a disk with no
    // space left.
    if (c.refuseNew) fault.refuseCreates(c.refuseNew);
    else fault.fillDiskAfter(c.room);
    // The counter is not reset between cases, so the check below is on the difference.
    const std::uint64_t failures = ui::failuresShown();
    RunResult r = runMutra(c.erase);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, c.message);
    EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
    EXPECT_EQ(ui::failuresShown(), failures + 1);
    EXPECT_EQ(folder_->read("MUTRA.TXT"), before);
    EXPECT_FALSE(folder_->exists("MUTRA.TXT.nuevo"));
  }
}

}  // namespace
}  // namespace qx::vrn
