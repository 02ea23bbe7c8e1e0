/*
 * Reads the lenders' fixed-width text file and adds one loan to MPC for each line whose employee
 * exists. The window, or the file name given to an unattended run, sets the global importFile,
 * which Tvrn_SrcImpMPC then opens. For each line it loads the employee into the EMP buffer, and
 * addLoan builds the loan from that buffer and the line. A faulty field does not stop a loan: it
 * is written with a mark in OBS_ERR and state 4.
 */
#include "qxvrn/loans/loan_import.h"

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "platform/os/clock.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/imports/import_run.h"
#include "qxvrn/loans/import_parameters.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"
#include "suite/qsf55/qsf55.h"

namespace qx::vrn {

namespace {

// The length of a line, from the employee at 0 to the end of the description at 28 + 13 = 41.
constexpr std::uint64_t kLineBytes = 41;
constexpr std::size_t kObservation = 15;

// The substitution of the last lender looked up, while it was found.
struct Substitution {
  bool found = false;
  std::string lender, cls;
};

// Looks the lender up in CPI by CPILLAVE1 unless it is the one found last.
bool substitute(const std::string& lender, Substitution& last) {
  // A lender that was found is not searched again while the following lines repeat it; one that
  // was not found is searched each time.
  if (last.found && textEq(last.lender, lender)) return true;
  dict::Table& cpi = dict::table("CPI");
  cpi.rec().clear();
  cpi.rec().setText("CPT_ANT", lender);
  cpi.set("CPILLAVE1");
  // The key search can stop at the next higher concept, so the row read must still be compared
  // with the lender.
  last.found = cpi.next() && textEq(cpi.rec().text("CPT_ANT"), lender);
  last.lender = lender;
  // Without a substitution the class is empty, and addLoan stores it that way.
  last.cls = last.found ? cpi.rec().text("CLS_PRS") : std::string();
  return last.found;
}

// A mark after the ones before it, the whole cut to the observation's 15 characters.
void mark(dict::Record& mpc, const char* m) {
  const std::string& obs = mpc.text("OBS_ERR");
  // Three marks fit: "Cpt, Fch, Vlr" has 13 characters. With a fourth, the cut at 15 leaves "Cpt,
  // Fch, Vlr, ", so "Sgn" is lost but the state remains 4.
  mpc.setText("OBS_ERR", (obs.empty() ? std::string(m) : rtrimmed(obs) + ", " + m).substr(0, kObservation));
  mpc.setText("ESTADO", "4");
}

// The MPC row of a line whose employee is in the EMP buffer; false when it could not be numbered
// or written.
bool addLoan(const std::string& line, Substitution& last, ImportWrites& writes) {
  const std::string number = drawYearNumber("TVIP");
  // The number is drawn first, and without one nothing is written.
  if (number.empty()) return false;
  dict::Table& mpc = dict::table("MPC");
  dict::Record& r = mpc.rec();
  r.clear();
  r.setText("N_PRESTAMO", number);
  const std::string lender = files::fieldText(line, 4, 4);
  if (!substitute(lender, last)) {
    writes.tell("El Concepto " + rtrimmed(lender) + " No Tiene Sustituto - NO IMPORTADO", "", ui::Icon::None);
    mark(r, "Cpt");
  }
  r.setText("EMPLEADO", dict::table("EMP").rec().text("EMPLEADO"));
  // Every year of the century window is past 95 and carried parts are always in range: the date
  // check is that a date resulted.
  const std::int32_t date = loanDate(files::fieldText(line, 22, 6), ymdOf(os::today()).year);
  r.setDate("F_PRESTAMO", date);
  if (date == 0) mark(r, "Fch");
  r.setText("CLASE_PRE", last.cls);
  // An amount that cannot be read counts as 0 and gets the same mark as a zero or negative one.
  const std::int64_t value = files::fieldNumber(line, 9, 10).value_or(0);
  r.setReal("VALOR", static_cast<double>(value));
  if (value <= 0) mark(r, "Vlr");
  r.setText("DESCRIPCION", files::fieldText(line, 28, 13));
  // Any visible character in the sign position is marked, a plus as well as a minus. The unsigned
  // cast makes characters above 127 count as visible too.
  if (static_cast<unsigned char>(files::fieldText(line, 21, 1)[0]) > ' ') mark(r, "Sgn");
  // Must follow all the checks, because an empty observation is what shows that no mark was set.
  // Such a loan gets state 2, which the listing of loans not transferred prints; state 4 goes to
  // the inconsistent ones.
  if (r.text("OBS_ERR").empty()) {
    r.setText("OBS_ERR", "Faltan Datos");
    r.setText("ESTADO", "2");
  }
  r.setText("TP_AMORTIZA", "C");
  r.setText("F_PAGO", "N");
  return mpc.add();
}

}  // namespace

// The six digits are year, month and day: 250131 gives year 25, month 1 and day 31. A text that is
// not a number, or is all zeros, gives 0, which addLoan marks as "Fch".
std::int32_t loanDate(const std::string& f, int thisYear) {
  const auto whole = files::fieldNumber(f, 0, 6);
  if (!whole || *whole == 0) return 0;
  auto part = [&](std::size_t at) { return files::fieldNumber(f, at, 2).value_or(0); };
  return carriedDate(fullYear(static_cast<int>(part(0)), thisYear), part(2), part(4));
}

void Tvrn_SrcImpMPC() {
  const std::string name = rtrimmed(dict::globals().importFile.get());
  ImportFile file(kLineBytes);
  if (!file.open(name)) {
    tell("No Existe el Archivo " + name, "", ui::Icon::Question);
    return;
  }
  ImportWrites writes;
  // Kept across the lines, so that a run of lines from one lender needs one search.
  Substitution last;
  dict::Table& emp = dict::table("EMP");
  std::string line;
  while (file.next(line)) {
    emp.rec().clear();
    emp.rec().setText("EMPLEADO", files::fieldText(line, 0, 4));
    // Passed over before begin, so that each begin has its done.
    if (!emp.fetch("EMPLLAVE")) continue;
    writes.begin();
    writes.done(addLoan(line, last, writes));
  }
  // The number reported is the file's own count, not a count of the loans added.
  const long long n = file.count();
  if (n == 0) {
    writes.tell("IMPORTACION NO REALIZADA " + name, "ATENCION", ui::Icon::Question);
  } else {
    writes.tell("IMPORTACION REALIZADA " + name, "OK NROREGISTROS " + std::to_string(n), ui::Icon::Information,
                "IMPORTACION REALIZADA " + name + " NROREGISTROS " + std::to_string(n));
  }
  writes.finish();
}

void Tvrn_WndImpMPC(const char* fileName) {
  dict::Globals& g = dict::globals();
  if (unattended()) {
    g.QSF_PROCESO = "Tvrn:WndImpMPC";
    // Access is checked here because this path returns before any ProcedureFrame is created. A
    // refusal is counted as a failure.
    if (qsf55::O_VERIFI(g.QSF_USUARIO.get(), g.QSF_APLICACION.get(), "Tvrn:WndImpMPC") == 0) {
      tell("El usuario " + rtrimmed(g.QSF_USUARIO.get()) + " no tiene acceso a Tvrn:WndImpMPC", "", ui::Icon::None);
      ui::countFailure();
      return;
    }
    g.importFile = rtrimmed(fileName ? fileName : "");
    if (blank(g.importFile.get())) tell("Debe indicar nombre del archivo ", "Mensaje", ui::Icon::Information,
                                        "Debe indicar nombre del archivo a IMPORTAR");
    else Tvrn_SrcImpMPC();
    return;
  }
  ProcedureFrame frame("Tvrn:WndImpMPC", {"?NMB_TXT", "?LookupFile", "?Cancel", "?OkButton"});
  dict::PlainWindow w("Importación Archivos de Préstamos", frame);
  ui::Window& win = w.window();
  dict::table("NIP").loadFirst();
  const dict::Record& nip = dict::table("NIP").rec();
  // Folder and name are joined as they stand, so the stored folder must end with its separator.
  g.importFile = rtrimmed(nip.text("PTH_TXT")) + rtrimmed(nip.text("NMB_TXT"));
  win.prompt("?Prompt1", "Nombre / Ubicación :");
  // The entry holds the whole name (255 characters), wider than it shows.
  win.entry("?NMB_TXT", "s255", dict::bindVar(g.importFile));
  win.button("?LookupFile", "...");
  win.progress("?GLO:TREG", dict::bindVar(g.GLO_TREG));
  win.button("?OkButton", "Aceptar").setDefault();
  win.button("?Cancel", "Cancelar");
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Cancel")) {
        w.close();
        break;
      }
      if (ev->accepted("?LookupFile")) {
        ui::FileDialog d;
        d.title = "Localizar Archivo";
        d.filter = "All Files|*.*|Archivos Texto|*.txt";
        // A cancelled dialog returns an empty name and leaves the current one in place.
        if (std::string chosen = ui::chooseFile(d); !chosen.empty()) g.importFile = chosen;
        win.display();
        continue;
      }
      if (!ev->accepted("?OkButton")) continue;
      win.update();
      // With no name the window stays open and the entry gets the focus. Otherwise the import runs
      // and the window closes as completed, whatever the import reported.
      if (blank(g.importFile.get())) {
        ui::message("Debe indicar nombre del archivo ", "Mensaje", ui::Icon::Information);
        win.focus("?NMB_TXT");
        continue;
      }
      Tvrn_SrcImpMPC();
      w.close(dict::kCompleted);
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:SRCIMPMPC", Tvrn_SrcImpMPC);
QXVRN_PROCEDURE("TVRN:WNDIMPMPC", Tvrn_WndImpMPC);

}  // namespace qx::vrn
