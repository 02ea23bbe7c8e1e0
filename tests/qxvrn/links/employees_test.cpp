/*
 * Checks the employee link, which writes one line of 173 characters per employee of the selected
 * payroll. One test compares the whole line of a sample employee; a table of cases then changes
 * one thing at a time and looks only at the columns affected. Hourly rates come from the salary
 * history, the payroll type's factors and, for integral salaries, the employee's own percentage.
 * The remaining tests cover missing setup rows and the rounding of a rate.
 */
#include "qxvrn/links/employees.h"

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "qxvrn/links/link_fixture.h"

namespace qx::vrn {
namespace {

using namespace linktest;

const char* const kTitle = "Enlace de Empleados";

class EmployeesTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpEmp");
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_EMP", "EMPLEADOS.TXT");
    enl.setText("REL_SINDICAL", "REN");
    enl.setDate("F_CAMB_REG", dayNumber(1991, 1, 1));
    // Leaves the consolidated file with a record in it, but for an employee without an EMP row, so
    // it adds no line to the expected files.
    mek("E999", "100", 1);
  }
  // The two factors multiply into the hours a salary is divided by: 30 * 8 = 240.
  static void payrollType() { row("TNM").text("TIPO_NOM", "01").real("FACTOR1", 30).real("FACTOR2", 8).add(); }
  // Names the salary types with special treatment: INT brings in the integral factor and ESP the
  // special regime flag.
  static void settings() { row("VSY").text("COD_SAL_INTEGRAL", "INT").text("COD_REG_ESPECIAL", "ESP").add(); }
  // Ana María Gómez, hired 5 March 2001, with a salary history of two rows.
  static void ana(const std::function<void(dict::Record&)>& change = {}) {
    dict::Table& emp = dict::table("EMP");
    dict::Record& e = emp.rec();
    e.clear();
    e.setText("EMPLEADO", "123");
    e.setText("APELLIDO", "GOMEZ PEREZ");
    e.setText("NOMBRE", "ANA MARIA");
    e.setText("SEXO", "F");
    e.setDate("F_ANTIGUEDAD", dayNumber(2001, 3, 5));
    e.setText("AREA", "ADM");
    e.setText("CARGO", "OPER");
    e.setText("TIPO_NOM", "01");
    e.setText("CLASE_NOM", "02");
    e.setText("TIPO_SALARIO", "BAS");
    e.setText("REL_SINDICAL", "SIN");
    e.setReal("PORC_RETENCION", 12.5);
    e.setText("DOCTO_IDENT", "43123456");
    e.setText("BANCO_PAGO", "BOGO");
    e.setText("CUENTA_PAGO", "0012345678");
    e.setText("CCOSTO", "C100");
    e.setDate("F_NACIMIENTO", dayNumber(1970, 1, 2));
    e.setText("ESTADO_CIVIL", "Ca");
    e.setReal("PORC_TARIFA", 30);
    // The change has to be applied before add(), which stores the row. An empty function means Ana
    // as she stands.
    if (change) change(e);
    // A fatal assertion in a helper returns only from the helper; the test goes on, but is marked
    // as failed.
    ASSERT_TRUE(emp.add());
  }
  static void salary(const std::string& employee, std::int32_t date, double amount) {
    dict::Table& hsl = dict::table("HSL");
    hsl.rec().clear();
    hsl.rec().setText("EMPLEADO", employee);
    hsl.rec().setDate("FECHA", date);
    hsl.rec().setReal("SALARIO", amount);
    ASSERT_TRUE(hsl.add());
  }
  // The later row is the current salary and the earlier one the previous salary; the line carries
  // an hourly rate for both.
  static void history() {
    salary("123", dayNumber(2004, 1, 1), 1000000);
    salary("123", dayNumber(2005, 1, 1), 1200000);
  }
  static RunResult runEmployees() { return run(Tvrn_WdwExpEmp, kTitle, {{"?LOC:BRRFIL", true}}); }
};

INSTANTIATE_TEST_SUITE_P(Db, EmployeesTest, test::allBackends(), test::backendName);

// The rates are 1200000 / 240 = 5000, written 0050000000, and 1000000 / 240 = 4166.6667, written
// 0041666667: six whole digits and four decimals without a point. Dates are day, month and
// two-digit year, so 5 March 2001 is 050301. The withholding of 12.5 is written in hundredths as
// 1250.
TEST_P(EmployeesTest, TheWholeLine) {
  payrollType();
  settings();
  ana();
  history();
  // Belongs to payroll 01/01 and must not add a second line.
  employee("E009", "ADM", "01", "01");
  RunResult r = runEmployees();
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_TRUE(r.messages.empty());
  const std::string line = std::string("00000000000123") + "GOMEZ PEREZ ANA MARIA         " + "5" + "2" + "1250" +
                           "0000" + "ADC100  " + "43123456   " + "2" + std::string(30, ' ') + "0050000000" +
                           "0041666667" + "  " + "0012345678      " + " " + "0" + " " + "0" + "      " + "BOGO" +
                           "050301" + "OPER" + "020170" + "X";
  ASSERT_EQ(line.size(), 173u);
  EXPECT_EQ(folder_->read("EMPLEADOS.TXT"), crlf({line}));
}

struct FieldCase {
  const char* name;
  std::function<void(dict::Record&)> change;  // of Ana's employee row
  std::function<void()> more;                 // other rows
  // Offset counts from zero within the line: the 14-digit code and the 30-character name come
  // first, so the status is at 44, the civil state at 45 and the withholding at 46.
  std::size_t offset, width;
  std::string expected;
};

// An integral salary is raised by PORC_TARIFA: 1200000 * 1.30 / 240 = 6500 and 1000000 * 1.30 /
// 240 = 5416.6667. Withholding 7.125 becomes 712.5 hundredths and rounds to 0713; 7.999 becomes
// 0800, with the carry reaching the whole part. The long surname takes 24 characters and a blank,
// leaving five for the name.
TEST_P(EmployeesTest, Fields) {
  const std::vector<FieldCase> cases = {
      {"RetiredOnVacationIsSix", [](dict::Record& e) { e.setText("RETIRO", "R"); },
       [] { row("VAC").text("EMPLEADO", "123").text("ESTADO", "2").add(); }, 44, 1, "6"},
      {"RetiredIsNine", [](dict::Record& e) { e.setText("RETIRO", "R"); },
       [] { row("VAC").text("EMPLEADO", "123").text("ESTADO", "3").add(); }, 44, 1, "9"},
      {"SingleIsOne", [](dict::Record& e) { e.setText("ESTADO_CIVIL", "So"); }, {}, 45, 1, "1"},
      {"OtherCivilStateIsThree", [](dict::Record& e) { e.setText("ESTADO_CIVIL", "UL"); }, {}, 45, 1, "3"},
      {"WithholdingHundredthsRounded", [](dict::Record& e) { e.setReal("PORC_RETENCION", 7.125); }, {}, 46, 4, "0713"},
      {"WithholdingThatRoundsUpCarries", [](dict::Record& e) { e.setReal("PORC_RETENCION", 7.999); }, {}, 46, 4, "0800"},
      {"IntegralSalaryCarriesItsFactor", [](dict::Record& e) { e.setText("TIPO_SALARIO", "INT"); }, {}, 104, 20,
       "00650000000054166667"},
      {"NoSalaryHistoryIsRateZero", {}, [] { dict::table("HSL").rec().clear(); }, 104, 20, "00000000000000000000"},
      {"SpecialRegimeHiredBeforeTheChange",
       [](dict::Record& e) {
         e.setText("TIPO_SALARIO", "ESP");
         // Before the change date of 1 January 1991 set in SetUp, so the flag is 1.
         e.setDate("F_ANTIGUEDAD", dayNumber(1990, 5, 1));
       },
       {}, 143, 1, "1"},
      {"SpecialRegimeHiredOnTheChange",
       [](dict::Record& e) {
         e.setText("TIPO_SALARIO", "ESP");
         // Equal to the change date: the comparison is strict, so the flag is 0.
         e.setDate("F_ANTIGUEDAD", dayNumber(1991, 1, 1));
       },
       {}, 143, 1, "0"},
      {"RenouncersUnionRelation", [](dict::Record& e) { e.setText("REL_SINDICAL", "REN"); }, {}, 145, 1, "1"},
      {"NameCutToThirty", [](dict::Record& e) { e.setText("APELLIDO", "DE LA TORRE Y VALDERRAMA"); }, {}, 14, 30,
       "DE LA TORRE Y VALDERRAMA ANA M"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    payrollType();
    settings();
    ana(c.change);
    // The case is recognised by its name, so renaming it here or in the table alone would give it
    // a history and break its zero rates. The std::string makes this a comparison of text, not of
    // pointers.
    if (std::string(c.name) != "NoSalaryHistoryIsRateZero") history();
    // Calling an empty std::function would throw, and many cases leave this one empty.
    if (c.more) c.more();
    RunResult r = runEmployees();
    EXPECT_EQ(r.status, 0) << r.error;
    const std::string file = folder_->read("EMPLEADOS.TXT");
    // 173 characters plus CR and LF, meaning exactly one line. It also keeps the offsets below
    // within the text.
    ASSERT_EQ(file.size(), 175u);
    EXPECT_EQ(file.substr(c.offset, c.width), c.expected);
  }
}

// Each case leaves out one setup row while the employee is present, so the message can only come
// from that row. The old file must survive although erasing is requested.
TEST_P(EmployeesTest, MissingSetupEndsTheLinkWithItsMessage) {
  struct Case {
    bool type, settingsRow;
    const char* message;
  };
  for (const Case& c : {Case{false, true, "No existe ciclo de nomina definido"},
                        Case{true, false, "Revise parametros generales "}}) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    if (c.type) payrollType();
    if (c.settingsRow) settings();
    ana();
    folder_->write("EMPLEADOS.TXT", "de antes\r\n");
    RunResult r = runEmployees();
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, c.message);
    EXPECT_EQ(r.messages[0].caption, "");
    EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
    EXPECT_EQ(folder_->read("EMPLEADOS.TXT"), "de antes\r\n");
  }
}

// A rate is rounded to four decimals before it is split, so 4999.99996 becomes 5000.0000 and not
// 4999 with an overflowing fraction. The limit is tested after rounding: 999999.99994 still fits,
// while 999999.99996 becomes 1000000, needs seven digits and fills both fields with #. Infinity
// does the same.
TEST(EmployeeRate, RoundedOnceWithTheCarry) {
  struct Case {
    double rate;
    const char *whole, *fraction;
  };
  for (const Case& c : {Case{5000, "005000", "0000"}, Case{4999.99996, "005000", "0000"},
                        Case{4166.666666, "004166", "6667"}, Case{999999.99994, "999999", "9999"},
                        Case{999999.99996, "######", "####"}, Case{1234567, "######", "####"},
                        Case{1.0 / 0.0, "######", "####"}}) {
    SCOPED_TRACE(c.rate);
    auto [w, f] = rateFields(c.rate);
    EXPECT_EQ(w, c.whole);
    EXPECT_EQ(f, c.fraction);
  }
}

}  // namespace
}  // namespace qx::vrn
