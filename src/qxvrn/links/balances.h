// The balances link, Tvrn:WdwExpSld ("Enlace de Saldos"): per employee of the chosen payroll and
// concept of the balances grouping (ENL:AGRUP_SAL) with a consolidated value, one 50-character
// line with the value and what remains of the employee's payroll loans of that concept after it,
// written to ENL:ARH_SAL.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

struct BalancesLine {
  std::string employee, conceptCode, costCentre;
  std::int32_t date = 0;  // the line date: F_LIQ of the last record summed
  long week = 0;          // CPC:SEMANA
  Money value, balance;
};
// "S", employee (4), year's last digit, month (2), week (2), concept (3), value (13 + "00" + sign),
// balance (13 + "00" + sign), cost centre (5).
std::string balancesLine(const BalancesLine& l);

// The run behind "Aceptar". REQUIRES: as mutraRun().
void balancesRun(ui::Window* w, bool erase);

// Tvrn:WdwExpSld, exported as TVRN:WDWEXPSLD.
void Tvrn_WdwExpSld();

}  // namespace qx::vrn
