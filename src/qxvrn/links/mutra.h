// The MUTRA export, Tvrn:WdwExpMUT ("Exportación MUTRA"): one 21-character line per employee of
// the chosen payroll and concept of the MUTRA grouping (ENL:AGRUP_MUTRA) with a consolidated value
// above zero, written to ENL:ARH_MUTRA.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

// One MUTRA line: a blank, the employee (4), the area (3), the concept (3), two blanks and the
// value in whole pesos (8 digits).
std::string mutraLine(std::string_view employee, std::string_view area, std::string_view conceptCode, Money value);

// The run behind "Aceptar", for GLO:TIPO_NOM and GLO:CLASE_NOM, GLO:MEK and the ENL buffer;
// progress shown on w (nullptr: no window). erase: "Borrar Exportación Anterior".
// REQUIRES: the module's database is set and a window driver serves the thread (for messages).
void mutraRun(ui::Window* w, bool erase);

// Tvrn:WdwExpMUT, exported as TVRN:WDWEXPMUT.
void Tvrn_WdwExpMUT();

}  // namespace qx::vrn
