/*
 * Exports the part of each concept's movement that was booked to maintenance cost centres, scaled
 * by one factor for the whole run. The factor is settled before the export file is prepared, so
 * missing day counts end the run without touching an earlier export. After that
 * forPayrollEmployees() drives the loop, and the callback sums, scales and writes per concept,
 * with the cost centre test cached across employees.
 */
#include "qxvrn/links/maintenance.h"

#include <cmath>
#include <map>

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/grouping.h"
#include "qxvrn/links/link_window.h"
#include "qxvrn/links/payroll_employees.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

std::string maintenanceLine(std::string_view employee, std::string_view conceptCode, Money value,
                            std::string_view costCentre) {
  using namespace files;
  std::string s = " ";
  s += textField(employee, 4);
  s += "     ";
  s += textField(conceptCode, 3);
  s += pesosField(value, 13) + "00" + signField(value);
  s += " ";
  s += textField(costCentre, 5);
  return s;
}

// llround() takes halves away from zero: 1 production day over 8 payroll days is 12.5 and gives
// 13. A zero divisor is kept out by the caller's check of both day counts.
std::int64_t productionFactor(double productionDays, double payrollDays) {
  return std::llround(productionDays / payrollDays * 100);
}

namespace {

// Whether a cost centre is a maintenance one (CCM under area "MT"), asked once per cost centre.
class MaintenanceCentres {
 public:
  bool contains(const std::string& costCentre) {
    // Trimming first lets the same cost centre with different trailing blanks share one cache
    // entry.
    const std::string key = rtrimmed(costCentre);
    auto it = known_.find(key);
    if (it != known_.end()) return it->second;
    dict::Table& ccm = dict::table("CCM");
    // The lookup goes through the shared CCM buffer, so it is cleared before the two fields are
    // set and holds the last centre asked for afterwards. A failed fetch is remembered as false
    // too, which spares asking again.
    ccm.rec().clear();
    ccm.rec().setText("AREA", "MT");
    ccm.rec().setText("CCOSTO", key);
    return known_[key] = ccm.fetch("CCMLLAVE");
  }

 private:
  std::map<std::string, bool> known_;
};

}  // namespace

void maintenanceRun(ui::Window* w, bool erase) {
  const dict::Record& enl = dict::table("ENL").rec();
  const dict::Record& cpc = dict::table("CPC").rec();
  MekReader mek;
  if (!openMovement(mek, "Archivo de Consolidacion no ubicado")) return;
  const double payrollDays = cpc.real("D_N"), productionDays = cpc.real("D_P");
  // Both counts must be positive before the division below. When both are missing, the message
  // names the payroll days.
  if (payrollDays <= 0 || productionDays <= 0) {
    ui::message(payrollDays <= 0 ? "NO se definieron los dias de nomina" : "NO se definieron los dias de produccion",
                "", ui::Icon::None);
    mek.close();
    return;
  }
  const std::int64_t factor = productionFactor(productionDays, payrollDays);
  ExportFile out;
  if (!out.prepare(enl.text("ARH_MTO"), erase)) {
    mek.close();
    return;
  }
  const std::vector<GroupingConcept> concepts = groupingByKey(enl.text("AGRUP_MTO"));
  MaintenanceCentres centres;
  bool writing = true;
  dict::Progress progress(w);
  progress.start(dict::table("EMP").count());
  forPayrollEmployees(progress, [&](const dict::Record& e) {
    const std::string employee = e.text("EMPLEADO");
    for (const GroupingConcept& gc : concepts) {
      // The filter is applied per movement record, so an employee's bookings to other cost centres
      // stay out of the sum.
      const Money sum = mek.sum(employee, gc.code, "+", gc.percent,
                                [&](const MekRecord& r) { return centres.contains(r.CCOSTO); });
      if (sum.isZero()) continue;
      const Money value = sum.times(factor);
      // There is one line per employee and concept even when several maintenance centres were
      // summed: 300 in one and 200 in another give 500 before scaling, shown under the centre of
      // the last record counted.
      if (writing) writing = out.write(maintenanceLine(employee, gc.code, value, mek.lastCounted().CCOSTO), {value});
    }
  });
  if (out.close()) out.report("Enlace de Mantenimiento");
  mek.close();
  progress.end();
}

void Tvrn_WdwExpMto() {
  LinkWindow w({"Tvrn:WdwExpMto", "Enlace de Mantenimiento", "Archivo de Enlace Mantenimiento", "ARH_MTO", "",
                {"?ENL:ARH_MTO", "?Button2", "?Close"}});
  w.run([](LinkWindow& lw) { maintenanceRun(&lw.window(), lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPMTO", Tvrn_WdwExpMto);

}  // namespace qx::vrn
