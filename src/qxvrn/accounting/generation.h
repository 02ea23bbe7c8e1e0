// The accounting generation: the consolidated movement of a range of payroll periods (MEK) turned
// into balanced accounting entries (ENN, debits positive, credits negative), with the voucher,
// account, cost centre and third party of each entry chosen by the client's chart of accounts;
// and its window "Generación Contable".
//
// Both read what the special-links window set: GLO:TIPO_NOM, GLO:CLASE_NOM, GLO:MEK, the ENL row
// and the CPC row of the accounting period in their record buffers; the range GLO:ANO_D ..
// GLO:PRD_H comes from the accounting menu.
#pragma once
#include <string>

#include "platform/core/money.h"
#include "qxvrn/consolidation/cost_centres.h"

namespace qx::vrn {

struct EntriesResult {
  enum class Outcome { Done, NoMovement, NoPayrollDays, Cancelled };
  Outcome outcome = Outcome::Done;
  long long rows = 0;     // consolidated rows read
  long long entries = 0;  // ENN records added
  Money debits, credits;  // sums of the positive and of the negative amounts written
};

// The generation (the steps after "Aceptar") for the payroll to post, "2" or "1", with the benefits
// factors GLO:FCTPRS and GLO:FCTPRSITG. A CPC:D_N of zero shows "NO se definieron los dias de
// nomina" and leaves ENN as it was; otherwise ENN is emptied first. An empty MEK shows "NO EXISTE
// MOVIMIENTO Consolidado". Work files that cannot be opened or written stop the module.
EntriesResult generateEntries(const std::string& payroll, GenerationWatcher* watcher);

// The line the window shows at the end of a run: entries and the totals of debits and credits.
std::string entriesSummary(const EntriesResult& r);

// The records ENN (GLO:ENN) holds: the file created when missing (a failure stops the module with
// "ERROR ABRIENDO ENN ..."); 0 when it could not be opened.
long long ennRecords();

// "Generación Contable": the two benefits factors, the payroll to post, the progress.
void Tvrn_WdwGenCnt();

}  // namespace qx::vrn
