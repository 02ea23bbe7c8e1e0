/*
 * Writes one fixed-position line of personal, salary and contract data for each employee of the
 * payroll. The run first checks that a consolidated movement exists, then gathers in Setup what is
 * the same for all lines, and only then prepares the output file. Each line combines the EMP
 * record with the current and previous HSL salaries, turned into hourly rates. A number that
 * doesn't fit becomes "#" characters, so the fields after it keep their positions.
 */
#include "qxvrn/links/employees.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/core/money.h"
#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/link_window.h"
#include "qxvrn/links/payroll_employees.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

// n with leading zeros in width digits; "#" across the field when it does not fit.
std::string digits(std::int64_t n, std::size_t width) {
  // For width 3, 7 gives "007", while 1234 and -7 both give "###".
  std::string s = std::to_string(n < 0 ? -n : n);
  if (n < 0 || s.size() > width) return std::string(width, '#');
  return std::string(width - s.size(), '0') + s;
}

// The employee code read as a number: its leading digits after any blanks (0 when none).
std::string codeAsNumber(std::string_view code) {
  // The views below point into this string, so it must outlive them.
  const std::string t = trimmed(code);
  std::string_view s = t;
  std::size_t n = 0;
  while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  std::string_view d = s.substr(0, n);
  while (d.size() > 1 && d.front() == '0') d.remove_prefix(1);
  // " 0123A" gives 123 after eleven zeros, and "A12" gives fourteen zeros. Leading zeros are
  // dropped before the length test, so only significant digits count toward the 14.
  if (d.empty()) d = "0";
  if (d.size() > 14) return std::string(14, '#');
  return std::string(14 - d.size(), '0') + std::string(d);
}

std::string ddmmyy(std::int32_t day) {
  const files::LineDate d = files::lineDate(day);
  return d.day + d.month + d.year2;
}

// What the link needs of the installation for every line.
struct Setup {
  double divisor = 0;          // TNM:FACTOR1 x TNM:FACTOR2
  std::string scalingCode;     // VSY:COD_SAL_INTEGRAL: an integral salary carries its benefits factor
  std::string regimeCode;      // VSY:COD_REG_ESPECIAL
  std::int32_t regimeChange = 0;  // ENL:F_CAMB_REG
  std::string unionRelation;      // ENL:REL_SINDICAL
};

// Step 5.6: a salary as an hourly rate.
double rateOf(double salary, const dict::Record& e, const Setup& s) {
  // A salary of 1,200,000 with factors 30 and 8 gives 1,200,000 / 240 = 5000; a PORC_TARIFA of 30
  // under the scaling code makes it 6500. A divisor of zero gives infinity or NaN, which
  // rateFields() turns into "#".
  double rate = salary / s.divisor;
  if (textEq(e.text("TIPO_SALARIO"), s.scalingCode)) rate *= e.real("PORC_TARIFA") / 100 + 1;
  return rate;
}

std::string employeeLine(const dict::Record& e, const Setup& s) {
  using files::textField;
  const std::string code = e.text("EMPLEADO");
  std::string l = codeAsNumber(code);
  l += textField(rtrimmed(e.text("APELLIDO")) + " " + e.text("NOMBRE"), 30);
  // Status: on vacation, retired, active.
  if (hasVacationIn(code, "12")) l += "6";
  else l += textEq(e.text("RETIRO"), "R") ? "9" : "5";
  const std::string civil = e.text("ESTADO_CIVIL");
  // Any other code, blank included, falls to "3".
  l += textEq(civil, "So") ? "1" : textEq(civil, "Ca") ? "2" : "3";
  // Withholding in hundredths, rounded once, so 7.999 is 08 and 00, never 07 and 100.
  const std::int64_t w = hundredthsOf(e.real("PORC_RETENCION"));
  // The field has two whole digits: 99.99 gives "9999", while 100 or a negative rate gives "####".
  if (w < 0 || w / 100 > 99) l += "####";
  else l += digits(w / 100, 2) + digits(w % 100, 2);
  l += "0000";
  // The area is brought to two characters first, so the cost centre starts at the third position
  // even when the area is shorter.
  l += textField(textField(e.text("AREA"), 2) + rtrimmed(e.text("CCOSTO")), 8);
  l += textField(e.text("DOCTO_IDENT"), 11);
  l += textEq(e.text("SEXO"), "F") ? "2" : "1";
  l += std::string(8 + 12 + 10, ' ');

  dict::Table& hsl = dict::table("HSL");
  hsl.rec().clear();
  double salary = 0;
  // On 0 the current salary row is in the HSL buffer, where previous() below starts from. HSL must
  // not be moved in between.
  const bool current = siblings::O_CNSHSL() == 0;
  if (current) salary = hsl.rec().real("SALARIO");
  else hsl.rec().clear();
  // Without a current row the salary is 0, which gives ten zeros under a divisor above zero.
  auto [whole, fraction] = rateFields(rateOf(salary, e, s));
  l += whole + fraction;
  std::string before = "0000000000";
  // The row before may belong to another employee, hence the code test; then, or when there is no
  // earlier row, the ten zeros stay. previous() replaces the buffer, so the current salary was
  // copied out first.
  if (current && hsl.previous() && textEq(hsl.rec().text("EMPLEADO"), code)) {
    auto [w2, f2] = rateFields(rateOf(hsl.rec().real("SALARIO"), e, s));
    before = w2 + f2;
  }
  l += before;
  l += "  ";
  l += textField(e.text("CUENTA_PAGO"), 16);
  l += " ";
  const std::int32_t hired = e.date("F_ANTIGUEDAD");
  // The test is strict: someone hired on the day of the change gets "0", as does an employee
  // without a hire date.
  l += textEq(e.text("TIPO_SALARIO"), s.regimeCode) && hired != 0 && hired < s.regimeChange ? "1" : "0";
  l += " ";
  l += textEq(e.text("REL_SINDICAL"), s.unionRelation) ? "1" : "0";
  l += std::string(6, ' ');
  l += textField(e.text("BANCO_PAGO"), 4);
  l += ddmmyy(hired);
  l += textField(e.text("CARGO"), 4);
  l += ddmmyy(e.date("F_NACIMIENTO"));
  l += "X";
  return l;
}

}  // namespace

std::pair<std::string, std::string> rateFields(double rate) {
  if (!std::isfinite(rate) || rate < 0 || rate >= 1e6) return {"######", "####"};
  // Rounded once before splitting: 1234.56789 gives "001234" and "5679", and 1.99996 gives 2 and
  // "0000" rather than a fraction of 10000.
  const std::int64_t r = std::llround(rate * 10000);
  // Rounding can reach a seventh digit after the range test passed: 999999.99996 becomes 1000000.
  if (r / 10000 > 999999) return {"######", "####"};
  return {digits(r / 10000, 6), digits(r % 10000, 4)};
}

void employeesRun(ui::Window* w, bool erase) {
  const dict::Record& enl = dict::table("ENL").rec();
  MekReader mek;
  // No line uses the movement's values; opening it is a condition of the run. From here on each
  // way out closes it.
  if (!openMovement(mek, "NO EXISTE MOVIMIENTO Consolidado")) return;
  Setup setup;
  dict::Table& tnm = dict::table("TNM");
  tnm.rec().clear();
  tnm.rec().setText("TIPO_NOM", dict::globals().GLO_TIPO_NOM.get());
  if (!tnm.fetch("TNMLLAVE")) {
    ui::message("No existe ciclo de nomina definido", "", ui::Icon::Question);
    mek.close();
    return;
  }
  setup.divisor = tnm.rec().real("FACTOR1") * tnm.rec().real("FACTOR2");
  dict::Table& vsy = dict::table("VSY");
  vsy.query(dict::Query());
  // The first row of VSY supplies the general parameters; later rows are not read.
  if (!vsy.next()) {
    ui::message("Revise parametros generales ", "", ui::Icon::Question);
    mek.close();
    return;
  }
  setup.scalingCode = vsy.rec().text("COD_SAL_INTEGRAL");
  setup.regimeCode = vsy.rec().text("COD_REG_ESPECIAL");
  setup.regimeChange = enl.date("F_CAMB_REG");
  setup.unionRelation = enl.text("REL_SINDICAL");
  ExportFile out;
  if (!out.prepare(enl.text("ARH_EMP"), erase)) {
    mek.close();
    return;
  }
  bool writing = true;
  dict::Progress progress(w);
  progress.start(dict::table("EMP").count());
  forPayrollEmployees(progress, [&](const dict::Record& e) {
    // After a failed write the remaining lines are not even built, which also spares their salary
    // lookups.
    if (writing) writing = out.write(employeeLine(e, setup));
  });
  if (out.close()) out.report("Enlace de Empleados");
  mek.close();
  progress.end();
}

void Tvrn_WdwExpEmp() {
  LinkWindow w({"Tvrn:WdwExpEmp", "Enlace de Empleados", "Archivo de Enlace de Empleados", "ARH_EMP", "",
                {"?ENL:ARH_EMP", "?Button2", "?Close"}});
  w.run([](LinkWindow& lw) { employeesRun(&lw.window(), lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPEMP", Tvrn_WdwExpEmp);

}  // namespace qx::vrn
