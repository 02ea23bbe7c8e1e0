/*
 * Runs the balances link from its window and compares the fixed-width file it writes byte for
 * byte. A case stores loans and consolidated records for one employee, the link runs, and
 * SALDOS.TXT is read back from the work folder. The value of a line is the sum of the employee's
 * consolidated records for a concept; the balance is what the started loans of that concept's
 * class still owe, less that value. Further tests cover an empty consolidation and the width of a
 * line.
 */
#include "qxvrn/links/balances.h"

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "qxvrn/links/link_fixture.h"

namespace qx::vrn {
namespace {

using namespace linktest;

class BalancesTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // A skip or fatal failure in LinkTest::SetUp returns only from that function, so without this
    // check the rows below would still be attempted.
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpSld");
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_SAL", "SALDOS.TXT");
    enl.setText("AGRUP_SAL", "SAL");
    // These rows tie a loan class to its concept: VIV loans count for 510 and OTR loans for 520.
    row("CMP").text("CLASE_PRE", "VIV").text("CPTO_K", "510").add();
    row("CMP").text("CLASE_PRE", "OTR").text("CPTO_K", "520").add();
  }

 public:
  // A payroll loan of the employee with its balance as its last movement in PCD.
  void loan(const std::string& employee, const std::string& number, const std::string& cls, double balance,
            bool started = true) {
    Row r = row("MSP");
    r.text("EMPLEADO", employee).text("N_PRESTAMO", number).text("CLASE_PRE", cls);
    if (started) dict::table("MSP").rec().setDate("F_INICIO", dayNumber(2004, 1, 15));
    r.add();
    // PCD takes only the last 8 characters of the number, so 200500000001 is stored as 00000001. A
    // number shorter than 8 characters would make substr throw.
    row("PCD").text("EMPLEADO", employee).text("N_PRESTAMO", number.substr(number.size() - 8)).text("CLASE_PRE", cls)
        .text("ANO", "2005").text("MES", "02").real("VALOR_A", balance).add();
  }

 protected:
  static RunResult runBalances(bool erase = false) {
    return run(Tvrn_WdwExpSld, "Enlace de Saldos",
               erase ? nlohmann::json{{"?LOC:BRRFIL", true}} : nlohmann::json::object());
  }
};

INSTANTIATE_TEST_SUITE_P(Db, BalancesTest, test::allBackends(), test::backendName);

struct BalancesCase {
  const char* name;
  // Receives the fixture so that a case can call loan(), which must be public for this: a derived
  // test cannot reach a protected member through a BalancesTest reference.
  std::function<void(BalancesTest&)> setup;
  std::vector<std::string> lines;
};

// In the first case 50000 is written in hundredths as 000000005000000, and the balance is 800000 -
// 50000 = 750000. N marks a negative figure: without a loan, 0 - 50000 gives 50000 with N. After
// E001, 50309 is the last digit of 2005, month 03 and week 09.
TEST_P(BalancesTest, LinesByteForByte) {
  const std::vector<BalancesCase> cases = {
      {"ValueAndWhatTheLoanStillOwes",
       [](BalancesTest& t) {
         mek("E001", "510", 50000);
         t.loan("E001", "200500000001", "VIV", 800000);
       },
       {"SE00150309510000000005000000 000000075000000 CC100"}},
      {"NoLoanLeavesANegativeBalance", [](BalancesTest&) { mek("E001", "510", 50000); },
       {"SE00150309510000000005000000 000000005000000NCC100"}},
      {"LoansWithoutBalanceAddNothing",
       [](BalancesTest& t) {
         mek("E001", "510", 50000);
         t.loan("E001", "200500000001", "VIV", 300000);
         t.loan("E001", "200500000002", "VIV", 0);
       },
       {"SE00150309510000000005000000 000000025000000 CC100"}},
      {"LoansOfAnotherConceptUnstartedOrOfAMissingClassAreSkipped",
       [](BalancesTest& t) {
         mek("E001", "510", 50000);
         t.loan("E001", "200500000001", "OTR", 300000);
         t.loan("E001", "200500000002", "VIV", 300000, false);
         t.loan("E001", "200500000003", "XXX", 300000);
       },
       {"SE00150309510000000005000000 000000005000000NCC100"}},
      {"RecordsThatCancelOutGiveNoLine",
       [](BalancesTest&) {
         mek("E001", "510", 50000);
         mek("E001", "510", -50000);
       },
       {}},
      {"NegativeValueTakesItsSign", [](BalancesTest&) { mek("E001", "510", -1200); },
       {"SE00150309510000000000120000N000000000120000 CC100"}},
      {"DateOfTheLastRecordSummed",
       [](BalancesTest&) {
         mek("E001", "510", 100, dayNumber(2005, 3, 7));
         mek("E001", "510", 100, dayNumber(2006, 11, 2));
       },
       {"SE00161109510000000000020000 000000000020000NCC100"}},
  };
  for (const BalancesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty database and folder; gtest itself only does this once per
    // test.
    TearDown();
    SetUp();
    row("EMP").text("EMPLEADO", "E001").text("TIPO_NOM", "01").text("CLASE_NOM", "02").text("CCOSTO", "CC1001").add();
    employee("E009", "ADM", "01", "01");
    grouping("SAL", "510", "+", 100);
    // E009 belongs to another payroll, so its 777 must not appear in any expected file.
    mek("E009", "510", 777);
    c.setup(*this);
    RunResult r = runBalances(true);
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(folder_->read("SALDOS.TXT"), crlf(c.lines));
  }
}

TEST_P(BalancesTest, EmptyConsolidationLeavesTheFileAlone) {
  employee("E001");
  folder_->write("SALDOS.TXT", "de antes\r\n");
  // Erasing is requested, yet the old content must survive: the check for records has to come
  // before the file is touched.
  RunResult r = runBalances(true);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "NO EXISTE MOVIMIENTO Consolidado");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(folder_->read("SALDOS.TXT"), "de antes\r\n");
}

TEST_P(BalancesTest, EveryLineIsFiftyCharacters) {
  // Overlong codes must be cut for the width to hold: 1 + 4 (E001) + 5 (50309) + 3 (510) + 15 + 1
  // + 15 + 1 + 5 (CC100) = 50.
  EXPECT_EQ(balancesLine({"E0012345", "51099", "CC1001234", dayNumber(2005, 3, 7), 9, Money::fromCents(1),
                          Money::fromCents(-1)})
                .size(),
            50u);
}

}  // namespace
}  // namespace qx::vrn
