// "Historial de Enlaces", Tvrn:BrwJRN: the journal of period runs (JRN, run_journal.h) read only,
// newest first, or by payroll period with a locator on it.
#pragma once
namespace qx::vrn {

// Tvrn:BrwJRN, exported as TVRN:BRWJRN.
void Tvrn_BrwJRN();

}  // namespace qx::vrn
