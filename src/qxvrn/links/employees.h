// The employees link, Tvrn:WdwExpEmp ("Enlace de Empleados"): the employee master file, one
// 173-character line per employee of the chosen payroll, written to ENL:ARH_EMP.
#pragma once
#include <string>
#include <utility>

#include "platform/ui/window.h"

namespace qx::vrn {

// An hourly rate as its two fields: the whole part (6 digits) and the fraction in ten-thousandths
// (4 digits), rounded once to ten-thousandths, so a fraction that rounds up to 10000 carries into
// the whole part (4999.99996 is "005000", "0000"). A rate that does not fit (a whole part of more
// than 6 digits, a negative or not finite one) is written as "#" across both fields.
std::pair<std::string, std::string> rateFields(double rate);

// The run behind "Aceptar". REQUIRES: as mutraRun().
void employeesRun(ui::Window* w, bool erase);

// Tvrn:WdwExpEmp, exported as TVRN:WDWEXPEMP.
void Tvrn_WdwExpEmp();

}  // namespace qx::vrn
