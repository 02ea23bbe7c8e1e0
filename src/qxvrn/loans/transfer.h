// Transfer of completed loans to payroll: Tvrn:SrcGenMSP, the transfer itself, writes each
// pending loan (state " ") of the range GLO:NRO_INI..GLO:NRO_FINAL into payroll's loan table MSP
// under a new payroll number ("TVP" consecutive) and marks it transferred ("1", "Transferido").
// Its windows: "Transferencia Global de Préstamos a Nómina " (Tvrn:WndGenMSP, a range), the lookup
// "Consultar Préstamos Transferibles" (Tvrn:SlcMPCTrf) and "Transferir Prestamos Individual"
// (Tvrn:PckGenMSP, the loans the user marks).
//
// Each loan is one unit of work: its change of state, conditional on its still being pending, and
// its MSP row are written together or not at all. A loan another transfer took meanwhile is passed
// over; a loan whose writes fail stays pending, the user is told "No se pudo transferir el
// préstamo <número>: <mensaje>" and the run goes on with the next loan.
#pragma once
#include <string>

namespace qx::vrn {

// The transfer mode (module state): "S" the range of the globals, "N" the loan in the MPC buffer.
inline constexpr const char* kTransferRange = "S";
inline constexpr const char* kTransferOne = "N";

// The payroll loan number: the year (4 digits) and the consecutive as 8 digits.
std::string payrollLoanNumber(int year, long consecutive);

// The exported procedures (TVRN:SRCGENMSP, TVRN:WNDGENMSP, TVRN:SLCMPCTRF, TVRN:PCKGENMSP).
void Tvrn_SrcGenMSP();
void Tvrn_WndGenMSP();
void Tvrn_SlcMPCTrf();
void Tvrn_PckGenMSP();

}  // namespace qx::vrn
