// The housing link, Tvrn:WdwExpViv ("Enlace de Vivienda"): for each concept of the housing
// grouping (ENL:AGRUP_VIV) and each employee of the chosen payroll with a consolidated value for
// it, one 54-character line with the housing value, a severance drawn from the severance
// (ENL:AGRUP_VIV_CE) and special-items (ENL:AGRUP_VIV_ES) groupings, an indicator, the fund code
// and the period's dates, written to ENL:ARH_VIV.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

// The working values of one housing line.
struct HousingLine {
  std::string employee;     // EMP:EMPLEADO
  std::string fund;         // LOC:FONDO
  std::string conceptCode;  // TBA:CPTO
  std::int32_t date = 0;    // F_LIQ of the last record of the housing sum
  Money value;              // the line's value
  Money severance;          // the line's severance
  std::int32_t week = 0;    // CPC:SEMANA
};
// The 54 characters of the line (the indicator follows from the severance).
std::string housingLine(const HousingLine& l);

// The run behind "Aceptar", for GLO:TIPO_NOM and GLO:CLASE_NOM, GLO:MEK, the ENL and CPC buffers;
// progress shown on w (nullptr: no window). fund: LOC:FONDO; erase: "Borrar Exportación Anterior".
// REQUIRES: the module's database is set and a window driver serves the thread (for messages).
void housingRun(ui::Window* w, std::string_view fund, bool erase);

// Tvrn:WdwExpViv, exported as TVRN:WDWEXPVIV.
void Tvrn_WdwExpViv();

}  // namespace qx::vrn
