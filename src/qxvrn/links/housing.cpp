/*
 * Builds the housing export from the consolidated movement. The link window writes the file path
 * into the ENL buffer, and housingRun() reads it there together with the three grouping names. It
 * loads the groupings into lists, then goes through the payroll's employees once per housing
 * concept, so the lines come out by concept and then by employee. Amounts come from the movement
 * reader, housingLine() lays out the record, and ExportFile collects the lines until close().
 */
#include "qxvrn/links/housing.h"

#include <algorithm>
#include <vector>

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/grouping.h"
#include "qxvrn/links/link_window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::vrn {

// The widths make up the 54 characters: 1+4+1+3 for type, employee, fund and concept, 6 for the
// date, 1 blank, twice 13+2+1 for the amounts, 1 for the indicator, 3 for year digit and month, 2
// for the week. Amounts are whole pesos followed by a fixed "00" in place of cents.
std::string housingLine(const HousingLine& l) {
  using namespace files;
  const LineDate d = lineDate(l.date);
  std::string s = "1";
  s += textField(l.employee, 4);
  s += textField(l.fund, 1);
  s += textField(l.conceptCode, 3);
  s += d.day + d.month + d.year2;
  s += ' ';
  s += pesosField(l.value, 13) + "00" + signField(l.value);
  s += pesosField(l.severance, 13) + "00" + signField(l.severance);
  s += l.severance.isZero() ? "0" : "1";
  s += d.year1 + d.month;
  s += twoDigits(l.week);
  return s;
}

namespace {

// TBA: the housing concepts of one run.
struct HousingConcept {
  std::string code;  // 4 characters
  std::string sign;
  double percent = 0;
};

// Step 2: the housing grouping, by query, with the progress over the whole CAD table.
std::vector<HousingConcept> housingConcepts(const std::string& grouping, dict::Progress& progress) {
  dict::Table& cad = dict::table("CAD");
  progress.start(cad.count());
  cad.query(dict::Query().eq("AGRUPACION", grouping).orderBy("CONCEPTO"));
  const dict::Record& c = cad.rec();
  const int group = c.index("AGRUPACION"), code = c.index("CONCEPTO"), sign = c.index("SIGNO"),
            percent = c.index("PORCENTAJE");
  std::vector<HousingConcept> list;
  while (cad.next()) {
    // Stepped before the tests below, so skipped rows move the bar too.
    progress.step();
    if (!textEq(c.text(group), grouping)) break;
    if (blank(c.text(code))) continue;
    list.push_back({u8pad(c.text(code), 4), c.text(sign), c.real(percent)});
  }
  return list;
}

// Steps 6.3 and 6.4: an employee's signed sum over a grouping (read once per run).
Money groupingSum(MekReader& mek, const std::string& employee, const std::vector<GroupingConcept>& grouping) {
  Money total;
  for (const GroupingConcept& gc : grouping) total += mek.sum(employee, gc.code, gc.sign, gc.percent);
  return total;
}

}  // namespace

void housingRun(ui::Window* w, std::string_view fund, bool erase) {
  dict::Globals& g = dict::globals();
  const dict::Record& enl = dict::table("ENL").rec();
  dict::Progress progress(w);

  MekReader mek;
  if (!openMovement(mek, "NO EXISTE MOVIMIENTO consoliDADO")) return;
  std::vector<HousingConcept> list = housingConcepts(enl.text("AGRUP_VIV"), progress);
  if (list.empty()) {
    ui::message("NO EXISTEn conceptos de vivienda", "", ui::Icon::Question);
    mek.close();
    progress.end();
    return;
  }
  ExportFile out;
  if (!out.prepare(enl.text("ARH_VIV"), erase)) {
    progress.end();
    return;
  }

  // Both groupings are read into lists before the employee loop, so CAD is not read again for each
  // employee.
  const std::vector<GroupingConcept> severanceGrouping = groupingByKey(enl.text("AGRUP_VIV_CE"));
  const std::vector<GroupingConcept> specialGrouping = groupingByKey(enl.text("AGRUP_VIV_ES"));
  dict::Table& emp = dict::table("EMP");
  const dict::Record& e = emp.rec();
  const int eCode = e.index("EMPLEADO");
  HousingLine line;
  line.fund = std::string(fund);
  line.week = dict::table("CPC").rec().lng("SEMANA");
  bool writing = true;

  // The bar moves per employee read, and stands at concept x 100 / concepts after each concept.
  const std::int64_t perConcept = std::max<std::int64_t>(
      1, emp.count(dict::Query().eq("TIPO_NOM", g.GLO_TIPO_NOM.get()).eq("CLASE_NOM", g.GLO_CLASE_NOM.get())));
  // The count per concept is at least 1, so the total stays above zero for a payroll without
  // employees. With 3 concepts and 40 employees it is 120, and the bar stands at 40, 80 and 120 as
  // the concepts end.
  const std::int64_t total = static_cast<std::int64_t>(list.size()) * perConcept;
  progress.start(total);
  std::int64_t done = 0;
  for (const HousingConcept& hc : list) {
    line.conceptCode = hc.code;
    emp.query(dict::Query().eq("TIPO_NOM", g.GLO_TIPO_NOM.get()).eq("CLASE_NOM", g.GLO_CLASE_NOM.get()).orderBy("EMPLEADO"));
    while (emp.next()) {
      progress.step();
      const std::string& employee = e.text(eCode);
      const Money housing = mek.sum(employee, hc.code, hc.sign, hc.percent);
      // The date must be taken before the grouping sums below, which use the same reader and would
      // replace its last counted record. When nothing was counted, the earlier date stays.
      if (mek.countedRecords() > 0) line.date = mek.lastCounted().F_LIQ;
      if (housing.isZero()) continue;
      const Money severance = groupingSum(mek, employee, severanceGrouping);
      const Money special = groupingSum(mek, employee, specialGrouping);
      // An employee with both a severance and a special sum gets no line for this concept.
      if (!severance.isZero() && !special.isZero()) continue;
      line.employee = employee;
      line.value = housing;
      line.severance = Money();
      if (!special.isZero()) {
        // Special items are added to the value and also shown as severance: housing 100000 and
        // special 20000 give value 120000, severance 20000.
        line.value = housing + special;
        line.severance = special;
      } else if (severance != housing) {
        // Housing 100000 and severance 30000 give those two amounts and indicator 1. A severance
        // equal to the housing value stays zero on the line, with indicator 0.
        line.severance = severance;
      }
      // After a failed write the loop runs on without writing, and close() tells the user of the
      // failure.
      if (writing) writing = out.write(housingLine(line), {line.value, line.severance});
    }
    done += perConcept;
    progress.set(done, total);
  }
  if (out.close()) out.report("Enlace de Vivienda");
  mek.close();
  progress.end();
}

void Tvrn_WdwExpViv() {
  std::string fund = "2";  // LOC:FONDO
  LinkWindow w({"Tvrn:WdwExpViv", "Enlace de Vivienda", "Archivo de Enlace de Vivienda", "ARH_VIV",
                "ARCHIVO DE DAVIVIENDA", {"?ENL:ARH_VIV", "?Loc:Fondo", "?Close", "?Button2"},
                [&fund](ui::Window& win) {
                  win.prompt("?Prompt:Fondo", "Fondo :").in("?Tab1");
                  win.entry("?Loc:Fondo", "s1", ui::bindText(fund)).tip("Fondo de Vivienda").in("?Tab1");
                }});
  w.run([&fund](LinkWindow& lw) { housingRun(&lw.window(), fund, lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPVIV", Tvrn_WdwExpViv);

}  // namespace qx::vrn
