// The journal of period runs (table JRN) as both the module and the host read it.
#pragma once
#include <string>

namespace qx::dict {

// The outcome code of a JRN row as the user reads it: "C" "Completado", "X" "Cancelado",
// "F" "Detenido".
std::string runOutcomeText(const std::string& code);

}  // namespace qx::dict
