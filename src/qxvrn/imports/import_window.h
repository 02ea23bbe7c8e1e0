// The import window the absences import and the shift import share: the file named in
// GLO:IMP_TXT (typed, or chosen in the file dialog "Busrcar Archivos"), a progress bar on GLO:TREG,
// "Aceptar" and "Cancelar". "Aceptar" with no file asks for it and stays; otherwise it runs the
// import and closes the window.
#pragma once

namespace qx::vrn {

// Runs the window under the procedure frame of procedure, titled title; import runs on "Aceptar".
void runImportWindow(const char* procedure, const char* title, void (*import)());

}  // namespace qx::vrn
