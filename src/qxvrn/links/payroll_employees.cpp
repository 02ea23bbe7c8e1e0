/*
 * Positions a table by key in its shared buffer and reads forward from there: one routine hands a
 * payroll's employees to a callback, the other looks for a vacation row with a given status.
 */
#include "qxvrn/links/payroll_employees.h"

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

void forPayrollEmployees(dict::Progress& progress, const std::function<void(const dict::Record& emp)>& each) {
  dict::Globals& g = dict::globals();
  const std::string type = g.GLO_TIPO_NOM.get(), cls = g.GLO_CLASE_NOM.get();
  dict::Table& emp = dict::table("EMP");
  dict::Record& e = emp.rec();
  const int eType = e.index("TIPO_NOM"), eClass = e.index("CLASE_NOM");
  // With the rest of the key left empty, reading starts at the payroll's first employee.
  e.clear();
  e.setText(eType, type);
  e.setText(eClass, cls);
  emp.set("EMPLLAVE2");
  while (emp.next()) {
    progress.step();
    // The key groups a payroll's employees together, so the first mismatch ends the loop.
    if (!textEq(e.text(eType), type) || !textEq(e.text(eClass), cls)) break;
    each(e);
  }
}

bool hasVacationIn(std::string_view employee, std::string_view statuses) {
  dict::Table& vac = dict::table("VAC");
  dict::Record& v = vac.rec();
  const int status = v.index("ESTADO");
  v.clear();
  v.setText("EMPLEADO", employee);
  vac.scan("VACLLAVE", 1);
  bool found = false;
  while (vac.next()) {
    const std::string s = rtrimmed(v.text(status));
    if (s.size() == 1 && statuses.find(s[0]) != std::string_view::npos) found = true;
  }
  return found;
}

}  // namespace qx::vrn
