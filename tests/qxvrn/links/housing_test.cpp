/*
 * Checks the housing link, which turns consolidated records into lines of 54 characters, by
 * concept and employee. Three groupings feed a line: VIV gives the housing value, CES the
 * severance and ESP special items that are added to the value and also take the severance column.
 * A table of cases gives concepts, records and expected lines, and one loop runs them all. The
 * other tests cover the messages, the progress bar, appending against erasing and a file that
 * cannot be opened.
 */
#include "qxvrn/links/housing.h"

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "qxvrn/links/link_fixture.h"

namespace qx::vrn {
namespace {

using namespace linktest;

const char* const kTitle = "Enlace de Vivienda";

class HousingTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpViv");
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_VIV", "VIVIENDA.TXT");
    // Each setting names the grouping whose concepts play that part; the cases use these same
    // codes in their Cad entries.
    enl.setText("AGRUP_VIV", "VIV");
    enl.setText("AGRUP_VIV_CE", "CES");
    enl.setText("AGRUP_VIV_ES", "ESP");
  }
  // Without entries the erase box is not set, so a run appends to whatever the file holds.
  static RunResult runHousing(nlohmann::json set = nlohmann::json::object()) {
    return run(Tvrn_WdwExpViv, kTitle, set);
  }
};

// One concept of a grouping. Only the sign + adds; both - and a blank subtract.
struct Cad {
  std::string grouping, code, sign;
  double percent = 100;
};
// A consolidated record; a case gives a date only when the date itself matters.
struct Mek {
  std::string employee, code;
  double value;
  std::int32_t date = dayNumber(2005, 3, 7);
};
// An empty list of lines means that the link must succeed and leave no text in the file.
struct HousingCase {
  const char* name;
  std::vector<Cad> concepts;
  std::vector<Mek> records;
  std::string fund;  // empty: the entry is left as it is
  std::vector<std::string> lines;
};

// E001 and E002 of the payroll, E009 of another; week 9 of the accounting period.
const std::vector<HousingCase> kCases = {
    {"HousingOnly", {{"VIV", "VIV", "+"}}, {{"E001", "VIV", 35000}}, "",
     {"1E0012VIV070305 000000003500000 000000000000000 050309"}},
    {"SpecialItemsAddToTheValueAndBecomeTheSeverance",
     {{"VIV", "VIV", "+"}, {"ESP", "800", "+"}},
     {{"E001", "VIV", 35000}, {"E001", "800", 1200}}, "",
     {"1E0012VIV070305 000000003620000 000000000120000 150309"}},
    {"SeveranceEqualToHousingCountsAsNone",
     {{"VIV", "VIV", "+"}, {"CES", "700", "+"}},
     {{"E001", "VIV", 35000}, {"E001", "700", 35000}}, "",
     {"1E0012VIV070305 000000003500000 000000000000000 050309"}},
    {"SeveranceOtherThanHousing",
     {{"VIV", "VIV", "+"}, {"CES", "700", "+", 50}},
     {{"E001", "VIV", 35000}, {"E001", "700", 40000}}, "",
     {"1E0012VIV070305 000000003500000 000000002000000 150309"}},
    {"SeveranceTakesItsConceptsSign",
     {{"VIV", "VIV", "+"}, {"CES", "700", "-"}},
     {{"E001", "VIV", 35000}, {"E001", "700", 20000}}, "",
     {"1E0012VIV070305 000000003500000 000000002000000N150309"}},
    {"SeveranceAndSpecialItemsBothGiveNoLine",
     {{"VIV", "VIV", "+"}, {"CES", "700", "+"}, {"ESP", "800", "+"}},
     {{"E001", "VIV", 35000}, {"E001", "700", 20000}, {"E001", "800", 1200}}, "", {}},
    {"MinusSignGivesANegativeValue", {{"VIV", "VIV", "-"}}, {{"E001", "VIV", 35000}}, "",
     {"1E0012VIV070305 000000003500000N000000000000000 050309"}},
    {"BlankSignSubtractsToo", {{"VIV", "VIV", ""}}, {{"E001", "VIV", 35000}}, "",
     {"1E0012VIV070305 000000003500000N000000000000000 050309"}},
    {"HousingPercentage", {{"VIV", "VIV", "+", 50}}, {{"E001", "VIV", 70001}}, "",
     {"1E0012VIV070305 000000003500100 000000000000000 050309"}},
    // 145706.498294 and 500.495 are rounded once, to whole pesos.
    {"ASumIsRoundedOnce", {{"VIV", "VIV", "+", 66.67}}, {{"E001", "VIV", 218548.82}}, "",
     {"1E0012VIV070305 000000014570600 000000000000000 050309"}},
    {"HalfOf1000.99IsBelowTheHalf", {{"VIV", "VIV", "+", 50}}, {{"E001", "VIV", 1000.99}}, "",
     {"1E0012VIV070305 000000000050000 000000000000000 050309"}},
    {"ZeroHousingGivesNoLine", {{"VIV", "VIV", "+"}, {"ESP", "800", "+"}},
     {{"E001", "VIV", 500}, {"E001", "VIV", -500}, {"E001", "800", 1200}}, "", {}},
    {"TwoConceptsTwoLinesFiguresWorkedOutForEach",
     {{"VIV", "102", "+"}, {"VIV", "101", "+"}, {"ESP", "800", "+"}},
     {{"E001", "101", 1000}, {"E001", "102", 2000}, {"E0025", "102", 300}, {"E001", "800", 500}}, "",
     {"1E0012101070305 000000000150000 000000000050000 150309",
      "1E0012102070305 000000000250000 000000000050000 150309",
      "1E0022102070305 000000000030000 000000000000000 050309"}},
    {"TheLastRecordGivesTheDate", {{"VIV", "VIV", "+"}},
     {{"E001", "VIV", 1000, dayNumber(2005, 3, 7)}, {"E001", "VIV", 2000, dayNumber(2006, 4, 30)}}, "",
     {"1E0012VIV300406 000000000300000 000000000000000 060409"}},
    {"OtherPayrollsAndLongCodes", {{"VIV", "V123", "+"}},
     {{"E009", "V123", 35000}, {"E0025", "V123", 35000}}, "",
     {"1E0022V12070305 000000003500000 000000000000000 050309"}},
    {"TypedFund", {{"VIV", "VIV", "+"}}, {{"E001", "VIV", 35000}}, "7",
     {"1E0017VIV070305 000000003500000 000000000000000 050309"}},
};

class HousingCases : public HousingTest {};

// A line is 1, employee, fund, concept, date, value, severance, a flag that is 1 when there is
// severance, then year digit, month and week. Fund is 2 unless typed. With special items, 35000 +
// 1200 = 36200 is the value and 1200 the severance. Half of 70001 is 35000.50 and rounds to 35001,
// while half of 1000.99 is 500.495 and gives 500. In the two-concept case the 500 of concept 800
// is added to both 1000 and 2000 for E001.
TEST_P(HousingCases, LinesByteForByte) {
  for (const HousingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    employee("E001");
    employee("E0025");
    employee("E009", "ADM", "02", "01");
    // Concept 900 is in a grouping that no setting names, so it must not affect any line.
    grouping("OTR", "900", "+", 100);
    for (const Cad& k : c.concepts) grouping(k.grouping, k.code, k.sign, k.percent);
    for (const Mek& m : c.records) mek(m.employee, m.code, m.value, m.date);
    // An empty fund sends no entry at all, since typing an empty text would replace the window's
    // own value.
    RunResult r = runHousing(c.fund.empty() ? nlohmann::json::object() : nlohmann::json{{"?Loc:Fondo", c.fund}});
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(r.messages.empty());
    // Checks the table itself, so a slip in an expected line shows up apart from an error in the
    // link.
    for (const std::string& l : c.lines) EXPECT_EQ(l.size(), 54u) << l;
    // No erasing is needed here: the folder is new for each case, so the file holds only this
    // run's lines.
    EXPECT_EQ(folder_->read("VIVIENDA.TXT"), crlf(c.lines));
  }
}

INSTANTIATE_TEST_SUITE_P(Db, HousingCases, test::allBackends(), test::backendName);
// HousingCases is a suite of its own, so each of the two needs its instantiation to run. The
// HousingTest tests may follow this line because gtest expands the parameters only when it starts.
INSTANTIATE_TEST_SUITE_P(Db, HousingTest, test::allBackends(), test::backendName);

// The cases share one database, so their order matters: the second adds the VIV concept, which
// would spoil the first if it ran earlier.
TEST_P(HousingTest, MessagesLeaveTheFileAlone) {
  struct Case {
    const char* name;
    bool records, concepts;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"NoHousingConcepts", true, false, "NO EXISTEn conceptos de vivienda"},
      {"NoConsolidatedMovement", false, true, "NO EXISTE MOVIMIENTO consoliDADO"},
  };
  employee("E001");
  // A severance concept exists in both cases and must not pass for a housing concept.
  grouping("CES", "700", "+", 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the record left by the previous case. The path is relative, so the work folder has to
    // be the current directory; removing a file that is not there is no error.
    std::filesystem::remove("MEK0102");
    if (c.records) mek("E001", "VIV", 35000);
    if (c.concepts) grouping("VIV", "VIV", "+", 100);
    folder_->write("VIVIENDA.TXT", "de antes\r\n");
    RunResult r = runHousing({{"?LOC:BRRFIL", true}});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, c.message);
    EXPECT_EQ(r.messages[0].caption, "");
    EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
    EXPECT_EQ(folder_->read("VIVIENDA.TXT"), "de antes\r\n");
    // The progress counter must be back at zero even when the link stops early.
    EXPECT_EQ(dict::globals().GLO_TREG.get(), 0);
  }
}

// Two of four CAD rows take the list to 25 and 50; the two concepts then give 50 and 100, and the
// bar ends at 0. The 50 reached by both passes appears once.
TEST_P(HousingTest, ProgressCountsConcepts) {
  employee("E001");
  grouping("VIV", "101", "+", 100);
  grouping("VIV", "102", "+", 100);
  grouping("CES", "700", "+", 100);
  grouping("ESP", "800", "+", 100);
  mek("E001", "101", 100);
  RunResult r = runHousing();
  // The list over the 4 rows of CAD (2 of the grouping), then the 2 concepts.
  EXPECT_EQ(r.progress, (std::vector<int>{0, 25, 50, 100, 0}));
}

TEST_P(HousingTest, AppendsAndErases) {
  employee("E001");
  grouping("VIV", "VIV", "+", 100);
  mek("E001", "VIV", 35000);
  const std::string line = "1E0012VIV070305 000000003500000 000000000000000 050309";
  runHousing();
  // The second run without erasing must repeat the line, not replace it.
  runHousing();
  EXPECT_EQ(folder_->read("VIVIENDA.TXT"), crlf({line, line}));
  runHousing({{"?LOC:BRRFIL", true}});
  EXPECT_EQ(folder_->read("VIVIENDA.TXT"), crlf({line}));
}

TEST_P(HousingTest, UnopenableFileIsReported) {
  employee("E001");
  grouping("VIV", "VIV", "+", 100);
  mek("E001", "VIV", 35000);
  // Overrides the name from SetUp with one in a folder that does not exist. The link must report
  // the path as written and must not create the folder.
  dict::table("ENL").rec().setText("ARH_VIV", "no_existe\\VIVIENDA.TXT");
  RunResult r = runHousing();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "No se pudo abrir el archivo no_existe\\VIVIENDA.TXT: No existe el archivo o el directorio");
  EXPECT_FALSE(folder_->exists("no_existe"));
}

}  // namespace
}  // namespace qx::vrn
