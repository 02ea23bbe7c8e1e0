// The shift import: Tvrn:WndGrbTur ("Grabar Turnos en Empleados"), the import window on
// GLO:IMP_TXT, and Tvrn:SrcImpTur, which writes each line's shift, cost centre and shift area into
// the employee's row; lines of employees not on file are skipped without a word.
//
// The file: 29 characters a line, then CR LF. Employee (6), shift (2), cost centre (5), area (16).
#pragma once

namespace qx::vrn {

void Tvrn_WndGrbTur();
void Tvrn_SrcImpTur();

}  // namespace qx::vrn
