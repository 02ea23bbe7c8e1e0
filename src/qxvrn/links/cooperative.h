// The cooperative link, Tvrn:WdwExpCoo ("Enlace de Cooperativa"): per employee of the chosen
// payroll and concept of the cooperative grouping (ENL:AGRUP_COOP), the liquidated value of the
// chosen period read from MLQ (not from the consolidated movement), with "*" for an employee whose
// vacation is pending; one 18-character line written to ENL:ARH_COOP.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

// The employee (4), the concept (3), the value (8 + "00") and the vacation mark.
std::string cooperativeLine(std::string_view employee, std::string_view conceptCode, Money value, bool onVacation);

// The run behind "Aceptar", for the period GLO:TIPO_NOM ... GLO:PRD. REQUIRES: as mutraRun().
void cooperativeRun(ui::Window* w, bool erase);

// Tvrn:WdwExpCoo, exported as TVRN:WDWEXPCOO.
void Tvrn_WdwExpCoo();

}  // namespace qx::vrn
