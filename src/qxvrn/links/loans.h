// The loans link, Tvrn:WdwExpPre ("Enlace de Préstamos"): per employee of the chosen payroll, in
// surname order, and concept of the loans grouping (ENL:AGRUP_PRE) with a consolidated value, one
// 43-character line with the period's dates and the voucher code typed by the user, written to
// ENL:ARH_PRE.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

struct LoansLine {
  std::string employee, conceptCode;
  std::string voucher;    // LOC:COMPROBANTE, one character
  std::int32_t date = 0;  // F_LIQ of the last record summed
  long week = 0;          // CPC:SEMANA
  Money value;
};
// "3", employee (4), year's last digit and a blank, month, week, day, month, year (2 each), the
// voucher (7), concept (3), value (13 + "00" + sign).
std::string loansLine(const LoansLine& l);

// The run behind "Aceptar" with LOC:COMPROBANTE. REQUIRES: as mutraRun().
void loansRun(ui::Window* w, const std::string& voucher, bool erase);

// Tvrn:WdwExpPre, exported as TVRN:WDWEXPPRE.
void Tvrn_WdwExpPre();

}  // namespace qx::vrn
