// The loan state listings, one family told once with a table of what differs: "Préstamos sin
// Transferir" (states " " and "2"), "Préstamos Transferidos" ("1") and "Préstamos
// Inconsistentes" ("4"). Each has a range window over loan numbers (Tvrn:WndMPCStf, Tvrn:WndMPCTrf,
// Tvrn:WndMPCInc), a report of the loans in the range (Tvrn:RptMPCStf, Tvrn:RptMPCTrf,
// Tvrn:RptMPCInc) and a lookup for the range fields (the completion browse for the first family,
// Tvrn:BrwMPCTrf and Tvrn:BrwMPCInc for the others).
#pragma once

namespace qx::vrn {

// The exported procedures.
void Tvrn_WndMPCStf();
void Tvrn_WndMPCTrf();
void Tvrn_WndMPCInc();
void Tvrn_RptMPCStf();
void Tvrn_RptMPCTrf();
void Tvrn_RptMPCInc();
void Tvrn_BrwMPCTrf();
void Tvrn_BrwMPCInc();

}  // namespace qx::vrn
