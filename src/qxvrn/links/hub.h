// Tvrn:MnuWinSpe ("Enlaces Especiales"), the hub of a period's interface run: the user chooses the
// payroll, the payroll period and the accounting period; the hub loads the link parameters (ENL)
// and the accounting period (CPC) into their buffers, works out GLO:MEK for the payroll, and offers
// the consolidation and the nine links. Everything the started windows need travels in the shared
// globals and those buffers, which stay loaded while the hub is open.
//
// Button states: none (selection incomplete, or its payroll period or accounting period not on
// file), "&Consolidacion" only (valid selection, empty MEK), all ten (MEK holds records).
// The buttons start their procedures through the module's export table, so a procedure that is not
// in this build answers with the foundation's "not available" message.
#pragma once

namespace qx::vrn {

// Exported as TVRN:MNUWINSPE.
void Tvrn_MnuWinSpe();

}  // namespace qx::vrn
