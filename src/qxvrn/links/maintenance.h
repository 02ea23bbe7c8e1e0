// The maintenance link, Tvrn:WdwExpMto ("Enlace de Mantenimiento"): per employee of the chosen
// payroll and concept of the maintenance grouping (ENL:AGRUP_MTO), the consolidated value booked
// to maintenance cost centres (CCM area "MT"), scaled by production days / payroll days of the
// accounting period, one 35-character line written to ENL:ARH_MTO.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "platform/ui/window.h"

namespace qx::vrn {

// A blank, the employee (4), five blanks, the concept (3), the value (13 + "00" + sign), a blank
// and the cost centre (5).
std::string maintenanceLine(std::string_view employee, std::string_view conceptCode, Money value,
                            std::string_view costCentre);

// LOC:FACTOR: production days / payroll days in hundredths, rounded once (26 / 30 is 87).
// REQUIRES: payrollDays > 0.
std::int64_t productionFactor(double productionDays, double payrollDays);

// The run behind "Aceptar". REQUIRES: as mutraRun().
void maintenanceRun(ui::Window* w, bool erase);

// Tvrn:WdwExpMto, exported as TVRN:WDWEXPMTO.
void Tvrn_WdwExpMto();

}  // namespace qx::vrn
