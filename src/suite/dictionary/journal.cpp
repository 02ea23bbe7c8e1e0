/*
 * Turns a run's outcome code into its Spanish label, with "Detenido" for codes other than C and X.
 */
#include "suite/dictionary/journal.h"

#include "platform/core/text.h"

namespace qx::dict {

std::string runOutcomeText(const std::string& code) {
  if (textEq(code, "C")) return "Completado";
  if (textEq(code, "X")) return "Cancelado";
  return "Detenido";
}

}  // namespace qx::dict
