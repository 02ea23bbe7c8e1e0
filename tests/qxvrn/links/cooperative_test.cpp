/*
 * Runs the cooperative link and compares COOPERATIVA.TXT byte for byte. Unlike the balances link
 * it works straight from the liquidated movement in MLQ, so no consolidated file may appear in the
 * work folder. Each case starts from a fresh database with two grouped concepts, 300 at 100
 * percent and 310 at 50, adds its own rows and runs the link with erasing on. A last test covers
 * an empty movement table.
 */
#include "qxvrn/links/cooperative.h"

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "qxvrn/links/link_fixture.h"

namespace qx::vrn {
namespace {

using namespace linktest;

class CooperativeTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpCoo");
    // The file name and grouping are only set in the current ENL record; no row is added, so the
    // link has to find them there.
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_COOP", "COOPERATIVA.TXT");
    enl.setText("AGRUP_COOP", "COO");
  }
  // A liquidated row of payroll 01/02 (period 2005/03/01 unless given).
  static void liquidated(const std::string& employee, const std::string& conceptCode, double value,
                         const std::string& state = "", const std::string& period = "01") {
    // Type and class are fixed at 01/02, even for an employee registered in another payroll.
    row("MLQ").text("TIPO", "01").text("CLASE", "02").text("ANO", "2005").text("MES", "03").text("PERIODO", period)
        .text("EMPLEADO", employee).text("CONCEPTO", conceptCode).real("VALOR", value).text("ESTADO", state).add();
  }
  static RunResult runCooperative() {
    return run(Tvrn_WdwExpCoo, "Enlace de Cooperativa", {{"?LOC:BRRFIL", true}});
  }
};

INSTANTIATE_TEST_SUITE_P(Db, CooperativeTest, test::allBackends(), test::backendName);

struct CooperativeCase {
  const char* name;
  // Needs no fixture argument, since the cases call only static helpers and free functions.
  std::function<void()> rows;
  std::vector<std::string> lines;
};

// A line is employee, concept, ten digits in hundredths and a vacation mark. 12000 + 3000.50 =
// 15000.50 rounds to 15001 and is written 0001500100; 50 percent of 1001 is 500.50, which gives
// 501 and 0000050100. The mark is * for a vacation in status 1 and blank otherwise.
TEST_P(CooperativeTest, LinesByteForByte) {
  const std::vector<CooperativeCase> cases = {
      {"ContributionsAddUpRoundedOnce",
       [] {
         liquidated("E001", "300", 12000);
         liquidated("E001", "300", 3000.50);
       },
       {"E0013000001500100 "}},
      {"PendingVacationIsMarked",
       [] {
         liquidated("E001", "300", 100);
         row("VAC").text("EMPLEADO", "E001").text("ESTADO", "1").add();
       },
       {"E0013000000010000*"}},
      {"VacationInStatusTwoIsNot",
       [] {
         liquidated("E001", "300", 100);
         row("VAC").text("EMPLEADO", "E001").text("ESTADO", "2").add();
       },
       {"E0013000000010000 "}},
      {"OtherPeriodAndStatedRowsDoNotCount",
       [] {
         liquidated("E001", "300", 100);
         // Had the row of period 02 or the one with state R counted, the sum would be 5100 or 7100
         // instead of 100.
         liquidated("E001", "300", 5000, "", "02");
         liquidated("E001", "300", 7000, "R");
       },
       {"E0013000000010000 "}},
      // The suite's other modules may pad the state with blanks: still a row that counts.
      {"BlankPaddedStateCounts", [] { liquidated("E001", "300", 100, " "); }, {"E0013000000010000 "}},
      {"NegativeSumWritesNothing", [] { liquidated("E001", "300", -100); }, {}},
      {"PercentageOfTheGrouping", [] { liquidated("E001", "310", 1001); }, {"E0013100000050100 "}},
  };
  for (const CooperativeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    employee("E001");
    employee("E009", "ADM", "01", "01");
    grouping("COO", "300", "+", 100);
    grouping("COO", "310", "+", 50);
    // This row is filed under payroll 01/02 while E009 itself is in 01/01; no line is expected, so
    // the payroll on the employee row also decides.
    liquidated("E009", "300", 100);
    c.rows();
    RunResult r = runCooperative();
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(folder_->read("COOPERATIVA.TXT"), crlf(c.lines));
    // No consolidation is needed.
    EXPECT_FALSE(folder_->exists("MEK0102"));
  }
}

// With no MLQ row at all the link must stop with its message before erasing, although
// runCooperative always asks for it. A sum that is merely negative is different: it gives an empty
// file and no message.
TEST_P(CooperativeTest, EmptyLiquidatedMovement) {
  employee("E001");
  grouping("COO", "300", "+", 100);
  folder_->write("COOPERATIVA.TXT", "de antes\r\n");
  RunResult r = runCooperative();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "NO EXISTE MOVIMIENTO LIQUIDADO");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(folder_->read("COOPERATIVA.TXT"), "de antes\r\n");
}

}  // namespace
}  // namespace qx::vrn
