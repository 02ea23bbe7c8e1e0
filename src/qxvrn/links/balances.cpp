/*
 * Writes a line for each employee and grouping concept whose consolidated value is not zero, with
 * the value and the loan balance left after it. The run takes its settings from the ENL and CPC
 * buffers without fetching them, so they must be loaded beforehand. For each pair it sums the
 * movement, takes the date of the last record counted, then works out the balance from the loans.
 */
#include "qxvrn/links/balances.h"

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/grouping.h"
#include "qxvrn/links/link_window.h"
#include "qxvrn/links/payroll_employees.h"
#include "suite/dictionary/table.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

std::string balancesLine(const BalancesLine& l) {
  using namespace files;
  const LineDate d = lineDate(l.date);
  std::string s = "S";
  s += textField(l.employee, 4);
  s += d.year1 + d.month + twoDigits(l.week);
  s += textField(l.conceptCode, 3);
  s += pesosField(l.value, 13) + "00" + signField(l.value);
  // Value and balance each carry a sign of their own, since either can be negative.
  s += pesosField(l.balance, 13) + "00" + signField(l.balance);
  s += textField(l.costCentre, 5);
  return s;
}

namespace {

// Step 4.3: what the employee's started loans of the concept still owe, the loans with a balance
// above zero only.
Money loansBalance(const std::string& employee, const std::string& conceptCode) {
  dict::Table& msp = dict::table("MSP");
  dict::Table& cmp = dict::table("CMP");
  dict::Record& m = msp.rec();
  dict::Record& c = cmp.rec();
  m.clear();
  m.setText("EMPLEADO", employee);
  // The 1 matches the single key field set above, so the scan covers all loans of this employee;
  // the concept is tested row by row.
  msp.scan("MSPLLAVE1", 1);
  Money balance;
  while (msp.next()) {
    if (m.date("F_INICIO") == 0) continue;
    c.clear();
    c.setText("CLASE_PRE", m.text("CLASE_PRE"));
    // A loan names only its class, and the concept comes from the class row. A loan whose class is
    // not on file adds nothing.
    if (!cmp.fetch("CMPLLAVE")) continue;
    const std::string classConcept = c.text("CPTO_K");
    if (!textEq(classConcept, conceptCode)) continue;
    const double owed = siblings::O_SLDMSP(m.text("N_PRESTAMO"), classConcept);
    // Tested for each loan, so one with a negative balance can't reduce what the others owe.
    if (owed > 0) balance += Money::fromPesos(owed);
  }
  return balance;
}

}  // namespace

void balancesRun(ui::Window* w, bool erase) {
  const dict::Record& enl = dict::table("ENL").rec();
  MekReader mek;
  if (!openMovement(mek, "NO EXISTE MOVIMIENTO Consolidado")) return;
  ExportFile out;
  if (!out.prepare(enl.text("ARH_SAL"), erase)) {
    mek.close();
    return;
  }
  // A grouping cannot change during a run: read once.
  const std::vector<GroupingConcept> concepts = groupingByKey(enl.text("AGRUP_SAL"));
  BalancesLine line;
  line.week = dict::table("CPC").rec().lng("SEMANA");
  // Turns false at the first failed write. The employees are still gone through, but no further
  // line is written.
  bool writing = true;

  dict::Progress progress(w);
  progress.start(dict::table("EMP").count());
  forPayrollEmployees(progress, [&](const dict::Record& e) {
    line.employee = e.text("EMPLEADO");
    line.costCentre = e.text("CCOSTO");
    for (const GroupingConcept& gc : concepts) {
      line.value = mek.sum(line.employee, gc.code, gc.percent);
      if (line.value.isZero()) continue;
      // Must follow the sum for this concept, as the next sum replaces the last record; a sum
      // other than zero means at least one was counted.
      line.date = mek.lastCounted().F_LIQ;
      line.conceptCode = gc.code;
      // With loans owing 300 and a value of 40 the balance is 260; with no loans it is -40.
      line.balance = loansBalance(line.employee, gc.code) - line.value;
      if (writing) writing = out.write(balancesLine(line), {line.value, line.balance});
    }
  });
  if (out.close()) out.report("Enlace de Saldos");
  mek.close();
  progress.end();
}

void Tvrn_WdwExpSld() {
  LinkWindow w({"Tvrn:WdwExpSld", "Enlace de Saldos", "Archivo de Enlace de Saldos", "ARH_SAL", "SALDOS",
                {"?ENL:ARH_SAL", "?Button2", "?Close"}});
  w.run([](LinkWindow& lw) { balancesRun(&lw.window(), lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPSLD", Tvrn_WdwExpSld);

}  // namespace qx::vrn
