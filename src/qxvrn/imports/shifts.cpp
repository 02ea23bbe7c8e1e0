/*
 * Copies the shift, cost centre and shift area of each line of a fixed-width text file into the
 * matching employee row. Each row is fetched, changed and put back inside one write group, and
 * finish() commits the last group and tells of refused rows.
 */
#include "qxvrn/imports/shifts.h"

#include "platform/files/fixed_width.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/imports/import_run.h"
#include "qxvrn/imports/import_window.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {

namespace {
constexpr std::uint64_t kLineBytes = 29 + 2;
}  // namespace

void Tvrn_SrcImpTur() {
  const std::string path = dict::globals().GLO_IMP_TXT.get();
  ImportFile file(kLineBytes);
  if (!file.open(path)) {
    tell("Archivo " + path + " No encontrado", "", ui::Icon::None);
    return;
  }
  ImportWrites writes;
  dict::Table& emp = dict::table("EMP");
  std::string line;
  while (file.next(line)) {
    writes.begin();
    // Read inside the group, so the row written back is the one the group holds.
    emp.rec().clear();
    emp.rec().setText("EMPLEADO", files::fieldText(line, 0, 6));
    // The group stays open and the line uncounted; begin() on the next line reuses it.
    if (!emp.fetch("EMPLLAVE")) continue;
    emp.rec().setText("TURNO", files::fieldText(line, 6, 2));
    emp.rec().setText("CCOSTO", files::fieldText(line, 8, 5));
    emp.rec().setText("AREA_TURNO", files::fieldText(line, 13, 16));
    // The other columns go back as the fetch above loaded them.
    writes.done(emp.put());
  }
  writes.finish();
}

void Tvrn_WndGrbTur() { runImportWindow("Tvrn:WndGrbTur", "Grabar Turnos en Empleados", Tvrn_SrcImpTur); }

QXVRN_PROCEDURE("TVRN:SRCIMPTUR", Tvrn_SrcImpTur);
QXVRN_PROCEDURE("TVRN:WNDGRBTUR", Tvrn_WndGrbTur);

}  // namespace qx::vrn
