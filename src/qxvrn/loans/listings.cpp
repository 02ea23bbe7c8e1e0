/*
 * Lists and browses the loans of table MPC by state, for three families that run through the same
 * code and differ in one row of kFamilies. A range window calls its family's report, which reads
 * the first and last loan number from the globals GLO_NRO_INI and GLO_NRO_FINAL, so both must be
 * set before it runs. describeListing lays the page out, then listingRecords walks the range and
 * hands over each printed loan as column values and as a comma-separated line. The two state
 * browses serve as the lookups of their range windows.
 */
#include "qxvrn/loans/listings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/money.h"
#include "platform/core/text.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/report_frame.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/loans/complement.h"
#include "qxvrn/loans/loan_range.h"
#include "qxvrn/loans/loan_views.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::vrn {

namespace {

// What differs between the three families.
struct Family {
  const char* window;     // the range window's procedure name
  const char* title;      // its title
  bool headings;          // "Desde" / "Hasta" above the entries
  void (*lookup)();       // the lookup of the range fields
  void (*report)();       // the report the window runs
  const char* procedure;  // the report's procedure name
  const char* states;     // the states printed, one character each
  const char* reportTitle;
  const char* numberPicture;  // of the loan number in the detail
  bool numberAsNumber;        // in the ".syt" line: 15 digits with leading zeros, else the text
  const char* layout;
};

// The values index kFamilies, so a family added or moved here must be added or moved there too.
enum FamilyIndex { kNotTransferred, kTransferred, kInconsistent };

// The rows stand in the order of FamilyIndex. The blank in " 2" is a state in its own right: it
// matches loans whose ESTADO is empty. The array lives as long as the program, so the callbacks
// below can keep references to its rows.
const Family kFamilies[] = {
    {"Tvrn:WndMPCStf", "Préstamos sin Transferir", true, Tvrn_BrwMPC, ::TVRN_RPTMPCSTF, "Tvrn:RptMPCStf", " 2",
     "Informe de Prestamos Sin transferir", "n012", true,
     "#REPORT,AT(260,1417,7969,9073),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,188)"},
    {"Tvrn:WndMPCTrf", "Préstamos Transferidos", true, Tvrn_BrwMPCTrf, ::TVRN_RPTMPCTRF, "Tvrn:RptMPCTrf", "1",
     "Informe de Prestamos Transferidos", "s12", false,
     "#REPORT,AT(250,1396,8000,9063),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,208)"},
    {"Tvrn:WndMPCInc", "Préstamos Inconsistentes", false, Tvrn_BrwMPCInc, ::TVRN_RPTMPCINC, "Tvrn:RptMPCInc", "4",
     "Informe de Prestamos Inconsistentes", "s12", false,
     "#REPORT,AT(250,1521,7990,8969),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,198)"},
};

// --- the report ------------------------------------------------------------------------------

// The fields of the detail, in the order the report takes their values.
enum Field { kNumber, kEmployee, kName, kRequested, kInstalment, kValue, kObservation, kOne, kFieldCount };

// Columns of the detail: left edge and width (thousandths of an inch).
struct Column {
  int x, w;
};
// One entry for each Field up to kObservation, in the same order. The last column ends at 6950 +
// 1000 = 7950, inside the narrowest of the three report areas, which is 7969 wide.
constexpr Column kColumns[] = {{0, 1000}, {1050, 950}, {2050, 2050}, {4150, 750}, {4950, 950}, {5950, 950}, {6950, 1000}};

// The names are registered in the order of Field, because the detail columns and the footer sums
// refer to a value by its position. Changing the order here means changing the enum and
// listingRecords with it.
void describeListing(const Family& f, report::Report& r) {
  for (const char* name : {"MPC:N_PRESTAMO", "MPC:EMPLEADO", "GLO:NOMBRE", "MPC:F_PRESTAMO", "MPC:CUOTA", "MPC:VALOR",
                           "MPC:OBS_ERR", "LINEAS"})
    r.field(name);
  report::Band& h = r.pageHeader;
  const int top = kStandardHeaderHeight + 10;
  h.text({0, top, r.area.w, 190}, f.reportTitle).center().bold().size(10);
  // Two heading lines: what each column holds over its detail.
  const char* upper[] = {"Documento", "Empleado", "Apellidos           Nombre", "Fecha  ", "Cuota", "Valor", "Comentario"};
  const char* lower[] = {"Nro", "", "", "Solicitud", "", "", ""};
  // Amount headings are aligned right, like the amounts below them, and an empty lower heading
  // adds no text to the page.
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    const bool number = i == kInstalment || i == kValue;
    auto& u = h.text({c.x, top + 200, c.w, 150}, upper[i]).bold();
    if (number) u.right();
    if (*lower[i]) h.text({c.x, top + 340, c.w, 150}, lower[i]).bold();
  }
  const int height = r.detail.bandHeight() - 20;
  const char* pictures[] = {f.numberPicture, "s12", "s25", "d6.", "n-12", "n-12", "s15"};
  // The loop stops before kOne: that value has no column and serves the line count in the footer.
  for (int i = 0; i < kOne; ++i) {
    auto& c = r.detail.field({kColumns[i].x, 0, kColumns[i].w, height}, static_cast<std::size_t>(i), pictures[i]);
    if (i == kInstalment || i == kValue) c.right();
  }
  report::Band& foot = r.pageFooter;
  // The footer starts 20 below the detail area and is 380 high. With the first layout that is 1417
  // + 9073 + 20 = 10510 to 10890, still on a page of 11000.
  foot.at = {r.area.x, r.area.y + r.area.h + 20, r.area.w, 380};
  foot.line({0, 0, r.area.w, 0});
  foot.text({0, 30, 2000, 160}, "Total Lineas Procesadas :").bold();
  // Each printed loan carries "1" in kOne, so the sum is the number of lines: three loans give 3.
  // Reset::Never keeps the three sums running from page to page.
  foot.sum({2050, 30, 500, 160}, kOne, "n4", report::Reset::Never).right();
  foot.text({2050, 200, 2000, 160}, "Totales :").bold();
  foot.sum({kColumns[kInstalment].x, 200, kColumns[kInstalment].w, 160}, kInstalment, "n-12", report::Reset::Never).right();
  foot.sum({kColumns[kValue].x, 200, kColumns[kValue].w, 160}, kValue, "n-12", report::Reset::Never).right();
}

// The result has 15 characters with either sign, since the minus takes the place of one zero: 1500
// gives 000000000001500 and -1500 gives -00000000001500.
std::string zeroPadded(std::int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, v < 0 ? "-%014lld" : "%015lld", static_cast<long long>(v < 0 ? -v : v));
  return buf;
}

// A day number of 0 or less means no date and gives an empty field, so the line keeps its number
// of commas.
std::string dottedDate(std::int32_t day) {
  if (day <= 0) return {};
  const Ymd d = ymdOf(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
  return buf;
}

// The ".syt" line of a printed loan: its fields and a comma after each.
std::string fileLine(const Family& f, const dict::Record& mpc, const std::string& name) {
  const std::string number = rtrimmed(mpc.text("N_PRESTAMO"));
  // As a number, 202400000123 becomes 000202400000123, and a text that does not start with digits
  // becomes fifteen zeros. As text, it keeps its own length.
  std::string line = (f.numberAsNumber ? zeroPadded(std::strtoll(number.c_str(), nullptr, 10)) : number) + ",";
  line += trimmed(mpc.text("EMPLEADO")) + ",";
  line += trimmed(name) + ",";
  line += dottedDate(mpc.date("F_PRESTAMO")) + ",";
  // Both amounts pass through Money to whole pesos before they are padded, so the line holds no
  // decimals.
  line += zeroPadded(Money::fromPesos(mpc.real("CUOTA")).pesos()) + ",";
  line += zeroPadded(Money::fromPesos(mpc.real("VALOR")).pesos()) + ",";
  line += trimmed(mpc.text("OBS_ERR")) + ",";
  return line;
}

// The loans of the range in loan-number order; those of the family's states are printed.
void listingRecords(const Family& f, ReportOutput& out) {
  dict::Globals& g = dict::globals();
  dict::Table mpc(dict::tableDef("MPC"));
  const dict::Query range = dict::Query().ge("N_PRESTAMO", g.GLO_NRO_INI.get()).le("N_PRESTAMO", g.GLO_NRO_FINAL.get());
  // The count covers the whole range, whatever the state. The loop therefore reports progress
  // before it tests the state, and done reaches total even when few loans are printed.
  const long long total = mpc.count(range);
  mpc.query(dict::Query(range).orderByKey("MPCLLAVE"));
  const std::string states = f.states;
  long long done = 0;
  while (mpc.next()) {
    if (!out.progress(++done, total)) return;
    const dict::Record& loan = mpc.rec();
    const std::string state = loan.text("ESTADO");
    // An empty state is compared as a blank, so " 2" accepts "" and "2" but not "1". A state
    // longer than one character is refused even if its first character matches.
    if (states.find(state.empty() ? ' ' : state[0]) == std::string::npos || state.size() > 1) continue;
    const std::string name = loanEmployeeName(loan);
    g.GLO_NOMBRE = name;
    std::vector<std::string> values(kFieldCount);
    // Values are placed by their Field index, so the order of these pairs is free. The name and
    // the line count do not come from MPC columns and are set separately.
    for (const auto& [i, field] : {std::pair{kNumber, "N_PRESTAMO"}, {kEmployee, "EMPLEADO"}, {kRequested, "F_PRESTAMO"},
                                   {kInstalment, "CUOTA"}, {kValue, "VALOR"}, {kObservation, "OBS_ERR"}})
      values[i] = dict::fieldText(loan, loan.index(field));
    values[kName] = name;
    values[kOne] = "1";
    // A false result from print ends the listing at once, as a false result from progress does.
    if (!out.print(values, fileLine(f, loan, name))) return;
  }
}

void listingReport(const Family& f) {
  ReportDefinition d;
  d.procedure = f.procedure;
  d.layout = f.layout;
  // Both callbacks hold f by reference, which is sound because the callers pass rows of the static
  // table.
  d.describe = [&f](report::Report& r) { describeListing(f, r); };
  d.records = [&f](ReportOutput& out) { listingRecords(f, out); };
  runReport(d);
}

// The window's entries take whole loan numbers: at 8 characters the 12-digit numbers the lookup
// fills in would be cut when read back.
void rangeWindow(const Family& f) {
  LoanRangeLayout s;
  s.procedure = f.window;
  s.title = f.title;
  s.headings = f.headings;
  s.lookup = f.lookup;
  // The report takes no arguments from the window; it finds the range in the globals.
  s.run = [&f](dict::PlainWindow&) { dict::callWindow(f.report, dict::kNoRequest); };
  runLoanRangeWindow(s);
}

// Opens the browse on MPC for one state. The frame is created first because the browse works
// inside it.
void stateBrowse(const char* procedure, const char* title, const char* state, const char* locatorPicture) {
  ProcedureFrame frame(procedure, {});
  dict::Browse b(dict::tableDef("MPC"), loanStateBrowse(title, state, locatorPicture), frame);
  b.run();
}

}  // namespace

void Tvrn_WndMPCStf() { rangeWindow(kFamilies[kNotTransferred]); }
void Tvrn_WndMPCTrf() { rangeWindow(kFamilies[kTransferred]); }
void Tvrn_WndMPCInc() { rangeWindow(kFamilies[kInconsistent]); }

// A report can also be started without its window, and then prints the range the globals hold at
// that moment.
void Tvrn_RptMPCStf() { listingReport(kFamilies[kNotTransferred]); }
void Tvrn_RptMPCTrf() { listingReport(kFamilies[kTransferred]); }
void Tvrn_RptMPCInc() { listingReport(kFamilies[kInconsistent]); }

// The title, state and locator picture are given here and not in kFamilies, so a change of a
// family's states must be made in both places.
void Tvrn_BrwMPCTrf() { stateBrowse("Tvrn:BrwMPCTrf", "Consultar Préstamos Transferidos", "1", "s12"); }
void Tvrn_BrwMPCInc() { stateBrowse("Tvrn:BrwMPCInc", "Consultar Préstamos Inconsistentes", "4", "n08"); }

// The names in capitals are the exported ones; kFamilies also refers to the reports through their
// exported functions.
QXVRN_PROCEDURE("TVRN:WNDMPCSTF", Tvrn_WndMPCStf);
QXVRN_PROCEDURE("TVRN:WNDMPCTRF", Tvrn_WndMPCTrf);
QXVRN_PROCEDURE("TVRN:WNDMPCINC", Tvrn_WndMPCInc);
QXVRN_PROCEDURE("TVRN:RPTMPCSTF", Tvrn_RptMPCStf);
QXVRN_PROCEDURE("TVRN:RPTMPCTRF", Tvrn_RptMPCTrf);
QXVRN_PROCEDURE("TVRN:RPTMPCINC", Tvrn_RptMPCInc);
QXVRN_PROCEDURE("TVRN:BRWMPCTRF", Tvrn_BrwMPCTrf);
QXVRN_PROCEDURE("TVRN:BRWMPCINC", Tvrn_BrwMPCInc);

}  // namespace qx::vrn
