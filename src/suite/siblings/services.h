// Services of the sibling modules that the module calls: consecutive numbers, salary history,
// loan balance and the levels of a cost structure (QXLQ), and the selection windows of the suite's
// tables (QXNOM, QXCO2, QXCOMUN, QXPL, QXER0).
#pragma once
#include <string>

namespace qx::siblings {

// Raises the counter of the code in GLO:MODULO and leaves the new number in the CNS record buffer
// (CNS:NUMERO). Never gives the same number twice for a code, across threads and processes; the
// first number of a new code is 1. A draw that loses to a concurrent one is tried again; one
// that cannot be drawn stops the run with the database's message and leaves the buffer unchanged.
void OGENCNS();

// For the employee in the EMP buffer: 0 with the HSL buffer on the current salary row, the last one
// by HSL:FECHA not after today (the table positioned so that HSL's previous() gives the row before;
// the caller checks it is the same employee's); 1 when there is none, the buffer then as it was.
int O_CNSHSL();

// The balance of the payroll loan loanNumber from its movements in PCD: A + B - C of its last
// movement (highest year and month read as numbers; within one period the row added last); 0 when
// it has none. PCD keeps 8 characters of a loan number: a longer number is sought by its last 8
// (the consecutive after the year). When conceptCode is not blank, only movements of loan classes
// whose capital concept (CMP:CPTO_K) is conceptCode count. The three options are not used.
double O_SLDMSP(const std::string& loanNumber, const std::string& conceptCode, int opt1 = 0, int opt2 = 0,
                int opt3 = 0);

// Empties GLO:QCL and fills it with the levels of the structure (e.g. "APE", "EMP") from EST, in
// their order: level name, starting value and whether the values are kept per company.
void O_CREARQCL(const std::string& structure);

// Selection windows. Protocol: the caller puts its key value in the table's record buffer, sets
// GLOBALREQUEST to 4 (select) or 6 (view), calls; GLOBALRESPONSE 1 means the buffer holds the
// chosen row; otherwise the buffer is as the caller left it.
void NOM_SLCNOM();     // "Nóminas"
void NOM_SLCCPR();     // "Periodos de Nómina"
void NOM_SLCCPR1();    // "Periodos de Nómina" (range end)
void CO2_BRWCPC();     // "Periodos Contables"
void CO2_BRWAGC();     // "Agrupaciones de Conceptos"
void CO2_BRWCMP();     // "Clases de Préstamo"
void CO2_SLCCPT();     // "Conceptos de Nómina"
void COMUN_BRWRSI();   // "Relaciones Sindicales"
void TPOL_BRWPLT();    // "Plantillas de Documentos"
void QXER0_BRWDTX();   // "Valores por Compañía"
void QXER0_BRWDTS();   // "Valores Comunes"

}  // namespace qx::siblings
