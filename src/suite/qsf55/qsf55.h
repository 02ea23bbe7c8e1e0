// The suite framework's services that the procedure frame and the procedures call: the access
// check and rights, the control and field restrictions, the change log, the help documents, the
// security-definition window and the calendar. Backed by the suite's tables of the payroll database.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx::qsf55 {

// The name of the security-definition window in the access check: known to every application
// without a PRC row (only the users granted it may define security).
inline constexpr const char* kSecurityProcedure = "QSF045";
inline constexpr const char* kSecurityTitle = "Definición de Seguridad";

// Not 0 when user may run procedure of application; then QSF:A_ADI, QSF:A_MOD, QSF:A_BOR and
// QSF:A_VERONLY hold that user's rights for it (each 0 or 1). An unknown or inactive user, a
// procedure the application does not list, or a user without rights to it is refused (0): the four
// flags are then 0 and, when a window driver is installed, a message box tells the user why.
std::uint8_t O_VERIFI(const std::string& user, const std::string& application, const std::string& procedure);

// "1" when control restrictions are defined for the procedure, else " ".
std::string LEERSPR(const std::string& application, const std::string& procedure);

// Positions in the answers below count characters (UTF-8), not bytes: part(answer, 21, 1) reads
// SFCNC of a LEERSFC answer whatever the prompt holds. Blank-padded when answer is shorter.
std::string part(const std::string& answer, std::size_t from1, std::size_t length);

// Two characters: SCCNOEJEC then SCCVER for control of procedure and group (blanks when none).
std::string LEERSCC(const std::string& application, const std::string& procedure,
                    const std::string& control, const std::string& group);

// At least 21 characters: log name (1-18), SFLSEGC (19), SFLSEGU (20), SFLSEGT (21); blanks when the
// table has no security row.
std::string LEERSFL(const std::string& table);

// 25 characters: SFCPROMPT (1-20), SFCNC, SFCNR, SFCSR, SFCNV, SFCNM (21-25); blanks when none.
std::string LEERSFC(const std::string& table, const std::string& fieldControl, const std::string& group);

// Writes one change-log entry (a LOG row). block is the record image, 1500 characters; time is a
// clock number (platform/core/date.h). A rejected write goes to the shared error reporter.
void MAKELOG(const std::string& logName, const std::string& table, const std::string& block,
             std::uint8_t action, const std::string& user, std::int32_t date, std::int32_t time);

// Shows the help document named document (DOC:CONTENIDO) in the window "Ayuda: <document>", one row
// of the list "?Texto" (column "Ayuda") per line, closed by "Salir"; a missing document says so.
void O_TRAERTF(const std::string& document, const std::string& application, const std::string& module,
               const std::string& procedure);

// The security-definition window of the procedure in QSF:PROCESO: an administrator sets, from the
// two lists, the restrictions per control (kept for LEERSPR/LEERSCC) and per table field (LEERSFC).
// Window "Definición de Seguridad": group "?LOC:GRUPO" (starts at QSF:GRUPO); list "?ListaControles"
// with "?LOC:NOEJEC", "?LOC:VER" and "?AplicarControl"; list "?ListaCampos" with "?LOC:PROMPT", the
// checks "?LOC:NC" ... "?LOC:NM", "?LOC:PORGRUPO" (SFLSEGU) and "?AplicarCampo". "Aceptar" stores
// all in one transaction (SPR ACTIVO follows whether any control restriction is left; SFL SEGC
// whether any field restriction is left, its log name and SEGT kept); "Cancelar" stores nothing.
struct FieldEntry {
  std::string control;  // NOMBRECAMPO, e.g. "?DEN:GRUPO"
  std::string table;    // ARCHIVO, e.g. "DEN"
};
void QSF045(const std::vector<std::string>& controls, const std::vector<FieldEntry>& fields);

// Shows a calendar positioned at date (a day number, 0 for today) and returns the picked date,
// or date unchanged when the user cancels or closes it. flag is always 0. Window "Calendario":
// "?Anterior" / "?Siguiente" change the month, the buttons "1".."31" ("?Dia1".."?Dia31"; those the
// month lacks hidden) pick a day, "Aceptar" returns the picked day (date, or today, if none was).
std::int32_t O_CALENDAR(std::int32_t date, int flag);

}  // namespace qx::qsf55
