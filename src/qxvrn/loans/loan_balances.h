// The loan balances and paid interest of a range of loan classes and a period, per employee, into
// the shared list QSP; the parameter window both the certificates and the balances report start
// from; and the report "Relación de Saldos e Intereses por Préstamo de Vivienda" (Tvrn:WndSldPre,
// Tvrn:RptSldInt).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

// Empties QSP and fills it from the parameters GLO:CLASE_INI, GLO:CLASE_FNL, GLO:FCHINI and
// GLO:FCHFNL: one entry per employee with a HIP row of a class in the range and a balance or an
// interest other than 0. A loan's balance is that of its last PCD row inside the period (A + B - C);
// a row is inside when its year and month lie from the first date's month to the last date's.
// Amounts are summed to the cent and rounded once to whole pesos. shown runs after GLO:NMBEMP
// changed (the window redraws).
void computeBalances(const std::function<void()>& shown = {});

// The employee's entry in list, or nullptr.
const dict::QspEntry* balanceOf(const std::vector<dict::QspEntry>& list, const std::string& employee);

// The parameter window of the certificates and of the balances report: the class range with its
// lookups, the period with its calendars, "Solo Préstamos con Saldo", the declaring party; the
// certificates add "Ejecuta Dll Externo ?" and "Certificado a Imprimir :". "Aceptar" computes the
// balances, then runs accepted; the window stays open.
struct BalanceWindowLayout {
  std::string procedure, title;
  std::vector<std::string> restrictions;   // the frame's control list
  const char* classButtons[2];             // the "..." beside each class entry
  bool certificate = false;
  std::function<void(dict::PlainWindow&)> accepted;
};
void runBalanceWindow(const BalanceWindowLayout& layout);

// The exported procedures.
void Tvrn_WndSldPre();
void Tvrn_RptSldInt();

}  // namespace qx::vrn
