/*
 * Runs the MUTRA export window through the scripted driver and checks the row that each run leaves
 * in the JRN table, whether the run completes or ends with a message. The fixture prepares the
 * database, the working folder and the selection; a test then adds MEK records, runs the window
 * and reads the journal back as trimmed rows. Within a test the rows pile up, so the latest run is
 * at index 0 and earlier ones move down.
 */
#include "qxvrn/frame/run_journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/text.h"
#include "qxvrn/links/link_fixture.h"
#include "qxvrn/links/mutra.h"

namespace qx::vrn {
namespace {

using namespace linktest;

// journal() fills this by position, so the order of the fields must match its braced list: two
// texts swapped here would still compile.
struct JournalRow {
  std::string procedure, user, payroll, period, accounting, file, sha256, outcome, message;
  long lines;
  double total;
  std::string start, end;
};

// The journal's rows, newest first.
std::vector<JournalRow> journal() {
  dict::Table jrn(dict::tableDef("JRN"));
  jrn.query(dict::Query().orderByKey("JRNLLAVE"));
  std::vector<JournalRow> rows;
  // One buffer that next() refills, so each row must be copied out before the following call.
  const dict::Record& r = jrn.rec();
  while (jrn.next())
    rows.push_back({rtrimmed(r.text("PROCEDIMIENTO")), rtrimmed(r.text("USUARIO")),
                    rtrimmed(r.text("TIPO_NOM")) + "/" + rtrimmed(r.text("CLASE_NOM")), rtrimmed(r.text("PERIODO")),
                    rtrimmed(r.text("PERIODO_CONT")), rtrimmed(r.text("ARCHIVO")), rtrimmed(r.text("SHA256")),
                    rtrimmed(r.text("RESULTADO")), rtrimmed(r.text("MENSAJE")), r.lng("LINEAS"), r.real("TOTAL"),
                    rtrimmed(r.text("INICIO")), rtrimmed(r.text("FIN"))});
  return rows;
}

class JournalTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // A skip or a failed assertion only leaves the base SetUp, so without this check the lines
    // below would run with no database open.
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpMUT");
    dict::globals().GLO_ANO_M = "2005";
    dict::globals().GLO_MES_M = "03";
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_MUTRA", "MUTRA.TXT");
    enl.setText("AGRUP_MUTRA", "MUT");
    employee("E001");
    grouping("MUT", "100", "+", 100);
  }
  static RunResult runMutra() { return run(Tvrn_WdwExpMUT, "Exportación MUTRA", {{"?LOC:BRRFIL", true}}); }
};

INSTANTIATE_TEST_SUITE_P(Db, JournalTest, test::allBackends(), test::backendName);

TEST_P(JournalTest, EveryRunLeavesARowWhateverItsOutcome) {
  // Completed: the file, its lines, its total and its fingerprint.
  mek("E001", "100", 1500);
  runMutra();
  std::vector<JournalRow> rows = journal();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].procedure, "Tvrn:WdwExpMUT");
  EXPECT_EQ(rows[0].user, "prueba");
  EXPECT_EQ(rows[0].payroll, "01/02");
  EXPECT_EQ(rows[0].period, "20050301");
  EXPECT_EQ(rows[0].accounting, "200503");
  EXPECT_EQ(rows[0].outcome, "C");
  EXPECT_EQ(rows[0].file, "MUTRA.TXT");
  EXPECT_EQ(rows[0].lines, 1);
  EXPECT_EQ(rows[0].total, 1500);
  // SHA-256 of " E001ADM100  00001500\r\n".
  EXPECT_EQ(rows[0].sha256, "99db54070d28d322adbce5a5fbea473904712a3c5ec93e5744b63166d2cbe555");
  EXPECT_EQ(rows[0].start.size(), 19u);
  EXPECT_LE(rows[0].start, rows[0].end);
  EXPECT_EQ(rows[0].message, "");

  // Failed: the file cannot be written; the row says why, and names no file.
  std::filesystem::create_directory("CARPETA");
  dict::table("ENL").rec().setText("ARH_MUTRA", "CARPETA");
  RunResult r = runMutra();
  ASSERT_EQ(r.messages.size(), 1u);
  rows = journal();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].outcome, "F");
  EXPECT_EQ(rows[0].message, r.messages[0].text);
  EXPECT_EQ(rows[0].file, "");
  EXPECT_EQ(rows[1].outcome, "C");  // the earlier run, listed after

  // Stopped by a message: no consolidated movement.
  std::filesystem::remove("MEK0102");
  // ENL still names the folder, yet the message is about the consolidation: that check comes
  // before the export file is opened.
  runMutra();
  rows = journal();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].outcome, "F");
  EXPECT_EQ(rows[0].message, "Archivo de Consolidacion no ubicado");
}

TEST_P(JournalTest, TheTotalAddsTheValueFieldsAsWritten) {
  employee("E002");
  mek("E001", "100", 1000.40);
  mek("E002", "100", 2000.60);
  runMutra();
  std::vector<JournalRow> rows = journal();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].lines, 2);
  // 1000.40 is written as 1000 and 2000.60 as 2001, one line per employee, which gives 3001.
  EXPECT_EQ(rows[0].total, 1000 + 2001);
}

}  // namespace
}  // namespace qx::vrn
