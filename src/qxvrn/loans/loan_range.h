// The window that asks for a range of loan numbers (GLO:NRO_INI to GLO:NRO_FINAL), shared by the
// global transfer and the three state listings: "Documento :" with the two entries, each with its
// "..." button and the family's lookup browse, "Aceptar" and "Cancelar".
//
// Leaving an entry with a value seeks it as a loan number (MPC:MPCLLAVE); when no loan has it the
// lookup opens positioned near it, and a chosen loan's number replaces the entry (otherwise the
// focus goes back to it). "Aceptar" asks for both ends ("Debe indicar prestamo inicial ", "Debe
// indicar prestamo final"), then runs the family's work and closes the window.
#pragma once
#include <functional>
#include <string>

#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

struct LoanRangeLayout {
  std::string procedure;       // the frame's procedure name
  std::string title;
  bool headings = true;        // "Desde" and "Hasta" above the entries
  std::string picture = "s12"; // of both entries
  bool progress = false;       // a progress bar on GLO:TREG
  std::function<void()> lookup;                 // the select browse of the entries
  std::function<void()> onOpen;                 // when the window opens
  std::function<void(dict::PlainWindow&)> run;  // "Aceptar" with both ends given
};

void runLoanRangeWindow(const LoanRangeLayout& layout);

}  // namespace qx::vrn
