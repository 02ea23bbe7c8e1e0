// The suite framework's services that the procedure frame and the procedures call: the access
// check and rights, the control and field restrictions, the change log, the help documents, the
// security-definition window and the calendar. Backed by the suite's tables of the payroll database.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx::qsf55 {

// Not 0 when user may run procedure of application; then QSF:A_ADI, QSF:A_MOD, QSF:A_BOR and
// QSF:A_VERONLY hold that user's rights for it. An unknown user or procedure is refused (0).
std::uint8_t O_VERIFI(const std::string& user, const std::string& application, const std::string& procedure);

// "1" when control restrictions are defined for the procedure, else " ".
std::string LEERSPR(const std::string& application, const std::string& procedure);

// Two characters: SCCNOEJEC then SCCVER for control of procedure and group (blanks when none).
std::string LEERSCC(const std::string& application, const std::string& procedure,
                    const std::string& control, const std::string& group);

// At least 21 characters: log name (1-18), SFLSEGC (19), SFLSEGU (20), SFLSEGT (21); blanks when the
// table has no security row.
std::string LEERSFL(const std::string& table);

// 25 characters: SFCPROMPT (1-20), SFCNC, SFCNR, SFCSR, SFCNV, SFCNM (21-25); blanks when none.
std::string LEERSFC(const std::string& table, const std::string& fieldControl, const std::string& group);

// Writes one change-log entry. block is the record image, 1500 characters.
void MAKELOG(const std::string& logName, const std::string& table, const std::string& block,
             std::uint8_t action, const std::string& user, std::int32_t date, std::int32_t time);

// Shows the help document named document (a window with its text); a missing document says so.
void O_TRAERTF(const std::string& document, const std::string& application, const std::string& module,
               const std::string& procedure);

// The security-definition window of the procedure in QSF:PROCESO: an administrator sets, from the
// two lists, the restrictions per control (kept for LEERSPR/LEERSCC) and per table field (LEERSFC).
struct FieldEntry {
  std::string control;  // NOMBRECAMPO, e.g. "?DEN:GRUPO"
  std::string table;    // ARCHIVO, e.g. "DEN"
};
void QSF045(const std::vector<std::string>& controls, const std::vector<FieldEntry>& fields);

// Shows a calendar positioned at date (a day number, 0 for today) and returns the picked date,
// or date unchanged when the user cancels. flag is always 0.
std::int32_t O_CALENDAR(std::int32_t date, int flag);

}  // namespace qx::qsf55
