#include "qxvrn/loans/listings.h"

#include <string>
#include <vector>

#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/loans/complement.h"
#include "qxvrn/loans/loan_range.h"
#include "qxvrn/loans/loan_views.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"

namespace qx::vrn {

namespace {

// What differs between the three families.
struct Family {
  const char* window;    // the range window's procedure name
  const char* title;     // its title
  bool headings;         // "Desde" / "Hasta" above the entries
  void (*lookup)();      // the lookup of the range fields
  void (*report)();      // the report the window runs
};

enum FamilyIndex { kNotTransferred, kTransferred, kInconsistent };

const Family kFamilies[] = {
    {"Tvrn:WndMPCStf", "Préstamos sin Transferir", true, Tvrn_BrwMPC, ::TVRN_RPTMPCSTF},
    {"Tvrn:WndMPCTrf", "Préstamos Transferidos", true, Tvrn_BrwMPCTrf, ::TVRN_RPTMPCTRF},
    {"Tvrn:WndMPCInc", "Préstamos Inconsistentes", false, Tvrn_BrwMPCInc, ::TVRN_RPTMPCINC},
};

// The window's entries take whole loan numbers: at 8 characters the 12-digit numbers the lookup
// fills in would be cut when read back.
void rangeWindow(const Family& f) {
  LoanRangeSpec s;
  s.procedure = f.window;
  s.title = f.title;
  s.headings = f.headings;
  s.lookup = f.lookup;
  s.run = [&f](dict::PlainWindow& w) { w.call(f.report, dict::kNoRequest); };
  runLoanRangeWindow(s);
}

void stateBrowse(const char* procedure, const char* title, const char* state, const char* locatorPicture) {
  ProcedureFrame frame(procedure, {});
  dict::Browse b(dict::tableDef("MPC"), loanStateBrowse(title, state, locatorPicture), frame);
  b.run();
}

}  // namespace

void Tvrn_WndMPCStf() { rangeWindow(kFamilies[kNotTransferred]); }
void Tvrn_WndMPCTrf() { rangeWindow(kFamilies[kTransferred]); }
void Tvrn_WndMPCInc() { rangeWindow(kFamilies[kInconsistent]); }

void Tvrn_BrwMPCTrf() { stateBrowse("Tvrn:BrwMPCTrf", "Consultar Préstamos Transferidos", "1", "s12"); }
void Tvrn_BrwMPCInc() { stateBrowse("Tvrn:BrwMPCInc", "Consultar Préstamos Inconsistentes", "4", "n08"); }

QXVRN_PROCEDURE("TVRN:WNDMPCSTF", Tvrn_WndMPCStf);
QXVRN_PROCEDURE("TVRN:WNDMPCTRF", Tvrn_WndMPCTrf);
QXVRN_PROCEDURE("TVRN:WNDMPCINC", Tvrn_WndMPCInc);
QXVRN_PROCEDURE("TVRN:BRWMPCTRF", Tvrn_BrwMPCTrf);
QXVRN_PROCEDURE("TVRN:BRWMPCINC", Tvrn_BrwMPCInc);

}  // namespace qx::vrn
