/*
 * Checks the maintenance export, which adds up an employee's amounts for a concept over the cost
 * centres of area MT, scales the sum by production days over payroll days and writes one
 * fixed-width line. The days come from the CPC buffer and the centres from CCM, so both must be in
 * place before the window runs. The tests look at the lines, at the messages that end a run when
 * days are missing, and at the factor by itself.
 */
#include "qxvrn/links/maintenance.h"

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "qxvrn/links/link_fixture.h"

namespace qx::vrn {
namespace {

using namespace linktest;

class MaintenanceTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpMto");
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_MTO", "MANTENIMIENTO.TXT");
    enl.setText("AGRUP_MTO", "MTO");
    days(26, 30);
    row("CCM").text("AREA", "MT").text("CCOSTO", "M100").add();
    row("CCM").text("AREA", "MT").text("CCOSTO", "M200").add();
    row("CCM").text("AREA", "VT").text("CCOSTO", "V100").add();
  }
  static void days(double production, double payroll) {
    dict::Record& cpc = dict::table("CPC").rec();
    cpc.setReal("D_P", production);
    cpc.setReal("D_N", payroll);
  }
  // A consolidated record booked to a cost centre.
  static void booked(const std::string& employee, const std::string& conceptCode, double value,
                     const std::string& costCentre) {
    mek(employee, conceptCode, value, dayNumber(2005, 3, 7), costCentre);
  }
  static RunResult runMaintenance() {
    return run(Tvrn_WdwExpMto, "Enlace de Mantenimiento", {{"?LOC:BRRFIL", true}});
  }
};

INSTANTIATE_TEST_SUITE_P(Db, MaintenanceTest, test::allBackends(), test::backendName);

struct MaintenanceCase {
  const char* name;
  double production, payroll;
  std::function<void()> records;
  std::vector<std::string> lines;
};

TEST_P(MaintenanceTest, LinesByteForByte) {
  // 26 days over 30 is 0.8667, rounded to 0.87 first: 1000000 gives 870000, not 866667. The value
  // field holds whole units followed by two zeros, so 0.50 x 0.87 ends as 0, and 0.58 x 0.87 =
  // 0.5046 becomes 1, written 100. With two centres in MT the amounts are added, 1000 + 2000, and
  // the line names M100; V100 adds nothing and is not named.
  const std::vector<MaintenanceCase> cases = {
      {"FactorRoundedBeforeUse", 26, 30, [] { booked("E001", "100", 1000000, "M100"); },
       {" E001     100000000087000000  M100 "}},
      {"OnlyTheMaintenanceHalf", 26, 30,
       [] {
         booked("E001", "100", 500000, "M100");
         booked("E001", "100", 500000, "V100");
       },
       {" E001     100000000043500000  M100 "}},
      {"TwoMaintenanceCentresTheLastCounted", 30, 30,
       [] {
         booked("E001", "100", 1000, "M200");
         booked("E001", "100", 2000, "M100");
         booked("E001", "100", 5, "V100");
       },
       {" E001     100000000000300000  M100 "}},
      {"NegativeSumTakesItsSign", 30, 30, [] { booked("E001", "100", -1500, "M100"); },
       {" E001     100000000000150000N M100 "}},
      {"NothingInMaintenanceGivesNoLine", 26, 30, [] { booked("E001", "100", 1000, "V100"); }, {}},
      // 0.87 x 0.50 is 0.435: the only rounding is the field's. The sum is not zero, so the line
      // is written, with a value of 0.
      {"ScaledValueRoundedOnce", 26, 30, [] { booked("E001", "100", 0.50, "M100"); },
       {" E001     100000000000000000  M100 "}},
      {"ScaledValueRoundedOnceUp", 26, 30, [] { booked("E001", "100", 0.58, "M100"); },
       {" E001     100000000000000100  M100 "}},
  };
  for (const MaintenanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty database and folder, or the records of the previous one would enter
    // its sums.
    TearDown();
    SetUp();
    days(c.production, c.payroll);
    employee("E001");
    employee("E009", "ADM", "01", "01");
    grouping("MTO", "100", "+", 100);
    // E009 is of class 01: the record is booked to a maintenance centre and still must not reach
    // the file.
    booked("E009", "100", 99, "M100");
    c.records();
    RunResult r = runMaintenance();
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(folder_->read("MANTENIMIENTO.TXT"), crlf(c.lines));
  }
}

TEST_P(MaintenanceTest, MissingDaysEndTheLink) {
  struct Case {
    double production, payroll;
    const char* message;
  };
  // The payroll days are looked at first, so with both missing the message is theirs; -1 counts as
  // missing just like 0.
  for (const Case& c : {Case{26, 0, "NO se definieron los dias de nomina"},
                        Case{0, 30, "NO se definieron los dias de produccion"},
                        Case{0, -1, "NO se definieron los dias de nomina"}}) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    days(c.production, c.payroll);
    employee("E001");
    grouping("MTO", "100", "+", 100);
    booked("E001", "100", 1000, "M100");
    // The run has the erase box ticked, so an unchanged file shows that the days are checked
    // before anything is erased.
    folder_->write("MANTENIMIENTO.TXT", "de antes\r\n");
    RunResult r = runMaintenance();
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, c.message);
    EXPECT_EQ(r.messages[0].caption, "");
    EXPECT_EQ(r.messages[0].icon, ui::Icon::None);
    EXPECT_EQ(folder_->read("MANTENIMIENTO.TXT"), "de antes\r\n");
  }
}

// Needs no database: the factor is a whole number of hundredths, and 1/8, which is 12.5 of them,
// goes up to 13.
TEST(MaintenanceFactor, RoundedToHundredths) {
  EXPECT_EQ(productionFactor(26, 30), 87);
  EXPECT_EQ(productionFactor(30, 30), 100);
  EXPECT_EQ(productionFactor(1, 8), 13);  // 0.125
}

}  // namespace
}  // namespace qx::vrn
