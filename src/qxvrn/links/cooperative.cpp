/*
 * Writes a line for each employee and grouping concept with a positive liquidated value in the
 * chosen period, marking employees on vacation. The values come straight from MLQ, so no
 * consolidated movement is opened or closed here. The period comes from the payroll globals and
 * the file name and grouping from the ENL buffer, all of which must be set before the run.
 */
#include "qxvrn/links/cooperative.h"

#include <vector>

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/grouping.h"
#include "qxvrn/links/link_window.h"
#include "qxvrn/links/payroll_employees.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

std::string cooperativeLine(std::string_view employee, std::string_view conceptCode, Money value, bool onVacation) {
  using namespace files;
  // The "00" is literal, so the two decimal places are zero whatever the value.
  return textField(employee, 4) + textField(conceptCode, 3) + pesosField(value, 8) + "00" + (onVacation ? "*" : " ");
}

namespace {

// Step 3.2.1: the employee's liquidated value of the concept in the chosen period, rows with a
// state other than blank left out.
Money liquidatedSum(const std::string& employee, const GroupingConcept& gc) {
  dict::Globals& g = dict::globals();
  dict::Table& mlq = dict::table("MLQ");
  dict::Record& m = mlq.rec();
  m.clear();
  m.setText("TIPO", g.GLO_TIPO_NOM.get());
  m.setText("CLASE", g.GLO_CLASE_NOM.get());
  m.setText("ANO", g.GLO_ANO.get());
  m.setText("MES", g.GLO_MES.get());
  m.setText("PERIODO", g.GLO_PRD.get());
  m.setText("EMPLEADO", employee);
  m.setText("CONCEPTO", gc.code);
  // The 7 matches the seven key fields set above, which limits the scan to one concept of one
  // employee in one period.
  mlq.scan("MLQLLAVE", 7);
  Money sum;
  // The state is not among the key fields set, so it is tested on each row; the percentage is
  // applied to each row before it is added.
  while (mlq.next())
    if (blank(m.text("ESTADO"))) sum += Money::share(m.real("VALOR"), gc.percent);
  return sum;
}

}  // namespace

void cooperativeRun(ui::Window* w, bool erase) {
  const dict::Record& enl = dict::table("ENL").rec();
  // Only an entirely empty table stops the run here. A period without rows passes and simply
  // yields no lines.
  if (dict::table("MLQ").count() == 0) {
    ui::message("NO EXISTE MOVIMIENTO LIQUIDADO", "", ui::Icon::Question);
    return;
  }
  ExportFile out;
  if (!out.prepare(enl.text("ARH_COOP"), erase)) return;
  const std::vector<GroupingConcept> concepts = groupingByKey(enl.text("AGRUP_COOP"));
  bool writing = true;
  dict::Progress progress(w);
  progress.start(dict::table("EMP").count());
  forPayrollEmployees(progress, [&](const dict::Record& e) {
    const std::string employee = e.text("EMPLEADO");
    // Asked once for each employee, because the mark is the same on all of their lines.
    const bool onVacation = hasVacationIn(employee, "1");
    for (const GroupingConcept& gc : concepts) {
      const Money value = liquidatedSum(employee, gc);
      // Zero and negative values give no line, as the layout has no place for a sign. After a
      // failed write nothing more is written.
      if (value > Money() && writing) writing = out.write(cooperativeLine(employee, gc.code, value, onVacation), {value});
    }
  });
  if (out.close()) out.report("Enlace de Cooperativa");
  progress.end();
}

void Tvrn_WdwExpCoo() {
  LinkWindow w({"Tvrn:WdwExpCoo", "Enlace de Cooperativa", "Archivo de Enlace de Cooperativa", "ARH_COOP", "",
                {"?ENL:ARH_COOP", "?Button2", "?Close"}});
  w.run([](LinkWindow& lw) { cooperativeRun(&lw.window(), lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPCOO", Tvrn_WdwExpCoo);

}  // namespace qx::vrn
