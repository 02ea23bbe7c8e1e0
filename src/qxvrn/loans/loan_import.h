// The import of the lenders' loan files: Tvrn:WndImpMPC ("Importación Archivos de Préstamos"),
// where the user names the file (proposed from the import parameters), and Tvrn:SrcImpMPC, which
// turns every line whose employee exists into a loan request in MPC: state "2" ("Faltan Datos")
// or, when a check failed, state "4" with the marks "Cpt", "Fch", "Vlr", "Sgn".
//
// Unattended (unattended(), imports/import_run.h): the window never opens, the file is the
// procedure's argument and every message becomes an RRU row.
//
// The line (MTX, 41 columns; shorter lines are read blank-padded): employee 1-4, lender's concept
// 5-8, value 10-19 (whole pesos), sign 22, date 23-28 (YYMMDD), description 29-41. The date's
// two-digit year takes the century of qx::fullYear (at most 20 years ahead of today's year); day
// and month out of range carry as qx::carriedDate does.
#pragma once
#include <cstdint>
#include <string>

namespace qx::vrn {

// The loan date of a YYMMDD field; 0 (no date) for a blank, zero or non-numeric field.
std::int32_t loanDate(const std::string& yymmdd, int thisYear);

void Tvrn_WndImpMPC(const char* fileName);
void Tvrn_SrcImpMPC();

}  // namespace qx::vrn
