/*
 * Adds one APE row for each line of a fixed-width text file whose employee and absence type are
 * both on file. The path comes from GLO:IMP_TXT, which the window fills before it runs the import.
 * Each line is first looked up in EMP and APT, then numbered and written inside a write group; a
 * line that fails a lookup is told and skipped. The EMP buffer carries the employee's area and
 * department from the lookup to the new row.
 */
#include "qxvrn/imports/absences.h"

#include "platform/core/date.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/imports/import_run.h"
#include "qxvrn/imports/import_window.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {

namespace {

constexpr std::uint64_t kLineBytes = 21 + 2;

long long digits(const std::string& line, std::size_t offset, std::size_t width) {
  return files::fieldNumber(line, offset, width).value_or(0);
}

// The row found stays in the table's buffer. addAbsence() depends on this for EMP, so nothing may
// clear or refetch EMP between the two calls.
bool found(const char* table, const char* key, const char* field, const std::string& value) {
  dict::Table& t = dict::table(table);
  t.rec().clear();
  t.rec().setText(field, value);
  return t.fetch(key);
}

// The APE row of a line whose employee (in the EMP buffer) and type exist; false when it could not
// be numbered or written.
bool addAbsence(const std::string& line) {
  // Drawn before the APE buffer is filled, so a failed draw leaves without touching APE; the
  // caller counts the line as not written.
  const std::string number = drawYearNumber("TVAP");
  if (number.empty()) return false;
  const dict::Record& emp = dict::table("EMP").rec();
  dict::Table& ape = dict::table("APE");
  dict::Record& r = ape.rec();
  r.clear();
  r.setText("N_AUSENCIA", number);
  r.setText("EMPLEADO", files::fieldText(line, 0, 6));
  r.setText("TIPO", files::fieldText(line, 6, 2));
  r.setDate("F_INICIO", carriedDate(digits(line, 8, 4), digits(line, 12, 2), digits(line, 14, 2)));
  // Hundredths counted whole, so 8 and 50 is exactly the double nearest 8.5.
  const double hours = static_cast<double>(digits(line, 16, 3) * 100 + digits(line, 19, 2)) / 100;
  r.setReal("HORAS", hours);
  // The pending hours start equal to the hours of the absence.
  r.setReal("HORAS_PEND", hours);
  r.setText("AREA", emp.text("AREA"));
  r.setText("DEPARTAMENTO", emp.text("DEPARTAMENTO"));
  return ape.add();
}

}  // namespace

void Tvrn_SrcImpAus() {
  const std::string path = dict::globals().GLO_IMP_TXT.get();
  ImportFile file(kLineBytes);
  if (!file.open(path)) {
    tell("Archivo " + path + " No encontrado", "", ui::Icon::None);
    return;
  }
  ImportWrites writes;
  std::string line;
  while (file.next(line)) {
    const std::string employee = files::fieldText(line, 0, 6), type = files::fieldText(line, 6, 2);
    if (!found("EMP", "EMPLLAVE", "EMPLEADO", employee)) {
      writes.tell("Empleado " + employee + " No encontrado", "", ui::Icon::Information);
      continue;
    }
    if (!found("APT", "APTLLAVE", "TIPO", type)) {
      writes.tell("Ausencia " + type + " No encontrada", "", ui::Icon::Information);
      continue;
    }
    // Opened only after both lookups succeed, so a skipped line neither opens a group nor counts
    // in one, and before addAbsence() draws its number.
    writes.begin();
    writes.done(addAbsence(line));
  }
  writes.finish();
}

void Tvrn_WndImpAus() { runImportWindow("Tvrn:WndImpAus", "Enlaces de Ausencias y Permisos", Tvrn_SrcImpAus); }

QXVRN_PROCEDURE("TVRN:SRCIMPAUS", Tvrn_SrcImpAus);
QXVRN_PROCEDURE("TVRN:WNDIMPAUS", Tvrn_WndImpAus);

}  // namespace qx::vrn
