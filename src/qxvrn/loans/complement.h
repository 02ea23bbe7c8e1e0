// Completing the imported loans and looking at all of them: the browse "Complementar Préstamos"
// (Tvrn:BrwMPC, the loans in states " " and "2" by employee), its update form "Registro
// Complementar Préstamos" (Tvrn:FrmMPC: change, delete or view; inserts are refused, loans come
// in only through the import) and the read-only browse "Consultar Préstamos" (Tvrn:SlcMPC, every
// loan in three orders).
//
// The form's option groups store the chosen radio's caption cut to the field ("Cuotas",
// "Constantes", "C", "J", "Nómina", " ", "1", "2"); an imported "C" or "N" matches no caption,
// shows no radio chosen and is kept when the group is left untouched.
#pragma once

namespace qx::vrn {

// The exported procedures (TVRN:BRWMPC, TVRN:FRMMPC, TVRN:SLCMPC).
void Tvrn_BrwMPC();
void Tvrn_FrmMPC();
void Tvrn_SlcMPC();

}  // namespace qx::vrn
