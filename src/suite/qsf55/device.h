// The output-device choice of the suite's reports and the host's printers.
#pragma once
#include <string>
#include <vector>

namespace qx::qsf55 {

// The generic printer the "Disco" destination prints through (QSF:GENPRINT when it is blank).
inline constexpr const char* kGenericPrinter = "Generica PDF";

// The output-device window "Dispositivo de Salida" for the report in QSF:PROCESO:
//   option "?QSF:DESTINO": radios "Impresora", "Disco", "Archivo", "MetaFile", "Email" (the
//     caption is the value stored);
//   "?QSF:TMPFILE" ("Archivo :", the base name of the files the report writes) with "?BtnArchivo"
//     ("...", the file dialog); its default is under the output folder ".\salidas\", named from
//     the procedure ("Tvrn:Nen630r" -> ".\salidas\Tvrn_Nen630r");
//   "?QSF:NCOPIAS" ("Copias :", 1 to 99);
//   the list "?LOC:IMPRESORAS" of the host's printers (hidden when it has none; the chosen one
//     goes to printerName);
//   "?QSF:LANDSCAPE" ("Horizontal"); "?QSF:LOGO" ("Logo :") with "?BtnLogo" ("...");
//   "?QSF:SLCFONT" ("Cambiar Fuente") and, enabled with it, "?QSF:TYPEFACE" ("Fuente :"),
//     "?QSF:FONTSIZE" ("Tamaño :"), "?QSF:FONTCOLOR" ("Color :", 0xBBGGRR),
//     "?QSF:FONTSTYLE" ("Estilo :", weight plus 4096 italic, 8192 underline, 16384 strikeout);
//   "?OK" ("Aceptar"), "?Cancel" ("Cancelar").
// It opens on the signed-on user's last choices (the file only for the same report). "Aceptar"
// checks that a destination that writes files has a file, and that the file lies where this
// process may write (the path policy, os/env.h); then it stores the choices in the QSF: globals and for the
// user, sets QSF:GENPRINT when blank, and closes. "Cancelar" or closing empties QSF:PROCESO and
// leaves GLOBALREQUEST at 2.
void O_GETDEV();

// The host's printers (CUPS destinations, through lpstat); none when it has none or no CUPS.
std::vector<std::string> printers();
// Sends a file to a printer with lp (no shell), copies times. Empty text, or the reason in
// Spanish with lp's own answer.
std::string printThrough(const std::string& printer, const std::string& file, int copies);

}  // namespace qx::qsf55
