/*
 * Writes one fixed-width line for an employee and concept whose consolidated sum is not zero. The
 * window procedure supplies the voucher and the erase choice; loansRun() then checks the movement,
 * prepares the file, reads the grouping's concepts once and crosses the payroll's employees with
 * that list. A single LoansLine is reused throughout: voucher and week are set before the loops,
 * the other fields inside them. The line's date comes from the reader's last counted record, so it
 * must be read right after the sum it belongs to.
 */
#include "qxvrn/links/loans.h"

#include <vector>

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/link_window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::vrn {

std::string loansLine(const LoansLine& l) {
  using namespace files;
  // The date is used twice in two shapes. For 15 March 2024 and week 3 the line gets "4 0303"
  // (one-digit year, blank, month, week) and then "150324".
  const LineDate d = lineDate(l.date);
  std::string s = "3";
  s += textField(l.employee, 4);
  s += d.year1 + " " + d.month + twoDigits(l.week);
  s += d.day + d.month + d.year2;
  s += textField(l.voucher, 7);
  s += textField(l.conceptCode, 3);
  s += pesosField(l.value, 13) + "00" + signField(l.value);
  return s;
}

namespace {

// QCADL: the loans concepts of one run, in concept order.
struct LoanConcept {
  std::string code;
  double percent = 0;
};

std::vector<LoanConcept> loanConcepts(const std::string& grouping) {
  dict::Table& cad = dict::table("CAD");
  // The rows are copied into a list, so the employee loop needs neither the CAD cursor nor a query
  // per employee. The order by concept fixes the order of an employee's lines.
  cad.query(dict::Query().eq("AGRUPACION", grouping).orderBy("CONCEPTO"));
  std::vector<LoanConcept> list;
  while (cad.next()) list.push_back({cad.rec().text("CONCEPTO"), cad.rec().real("PORCENTAJE")});
  return list;
}

}  // namespace

void loansRun(ui::Window* w, const std::string& voucher, bool erase) {
  dict::Globals& g = dict::globals();
  const dict::Record& enl = dict::table("ENL").rec();
  MekReader mek;
  if (!openMovement(mek, "Archivo de Consolidacion no ubicado")) return;
  ExportFile out;
  // The movement is already open at this point, so this exit closes it before leaving.
  if (!out.prepare(enl.text("ARH_PRE"), erase)) {
    mek.close();
    return;
  }
  dict::Table& emp = dict::table("EMP");
  dict::Progress progress(w);
  progress.start(emp.count());
  const std::vector<LoanConcept> concepts = loanConcepts(enl.text("AGRUP_PRE"));
  LoansLine line;
  line.voucher = voucher;
  line.week = dict::table("CPC").rec().lng("SEMANA");
  bool writing = true;
  emp.query(dict::Query().eq("TIPO_NOM", g.GLO_TIPO_NOM.get()).eq("CLASE_NOM", g.GLO_CLASE_NOM.get()).orderBy("APELLIDO"));
  while (emp.next()) {
    progress.step();
    line.employee = emp.rec().text("EMPLEADO");
    for (const LoanConcept& c : concepts) {
      line.value = mek.sum(line.employee, c.code, c.percent);
      // Zero alone is skipped: a negative sum still gives a line, with its sign in the last
      // column.
      if (line.value.isZero()) continue;
      line.date = mek.lastCounted().F_LIQ;
      line.conceptCode = c.code;
      // Once write() answers false no further line is offered, but the loops run on and the
      // progress keeps stepping.
      if (writing) writing = out.write(loansLine(line), {line.value});
    }
  }
  if (out.close()) out.report("Enlace de Préstamos");
  mek.close();
  progress.end();
}

void Tvrn_WdwExpPre() {
  // Declared before the window because the entry's getter and setter and the run hold it by
  // reference. It is the value offered when the window opens.
  std::string voucher = "2";  // LOC:COMPROBANTE
  LinkWindow w({"Tvrn:WdwExpPre", "Enlace de Préstamos", "Archivo de Enlace de Préstamos", "ARH_PRE", "",
                {"?ENL:ARH_PRE", "?Loc:Comprobante", "?Button2", "?Close"},
                [&voucher](ui::Window& win) {
                  win.prompt("?Prompt:Comprobante", "Comprobante :").in("?Tab1");
                  // The entry takes six characters; the variable keeps the first.
                  win.entry("?Loc:Comprobante", "s6",
                            ui::bind([&voucher] { return voucher; },
                                     [&voucher](std::string_view v) {
                                       voucher = v.empty() ? std::string() : u8pad(v, 1);
                                       return true;
                                     }))
                      .tip("Comprobante")
                      .in("?Tab1");
                }});
  w.run([&voucher](LinkWindow& lw) { loansRun(&lw.window(), voucher, lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPPRE", Tvrn_WdwExpPre);

}  // namespace qx::vrn
