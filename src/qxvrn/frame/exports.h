// The module's exported entries. The suite's names hold a colon ("TVRN:FRMCCM"), which no C
// symbol can, so each entry is an extern "C" symbol with the colon written as an underscore
// (TVRN_FRMCCM, QXVRN_INIT), and qxvrn_exports() lists every entry under its suite name with its
// function, procedure name and window title. A host binds through that table.
//
// A procedure whose implementation is not part of this build shows that it is not available and
// answers cancelled; an implementation takes its place with one QXVRN_PROCEDURE line in its own
// source file.
#pragma once
#include <cstddef>
#include <string_view>

namespace qx::vrn {

enum class EntryKind : int {
  Init,           // void(void* errorObject, void* settingsObject): QXVRN:INIT
  Kill,           // void(): QXVRN:KILL
  Procedure,      // void()
  TextProcedure,  // void(const char*): TVRN:WNDIMPMPC, the file name of an unattended run
};

using InitFn = void (*)(void* errorObject, void* settingsObject);
using ProcedureFn = void (*)();
using TextProcedureFn = void (*)(const char*);

struct ExportEntry {
  const char* name;       // exported name, e.g. "TVRN:FRMCCM"
  const char* symbol;     // its C symbol, e.g. "TVRN_FRMCCM"
  const char* procedure;  // procedure name, e.g. "Tvrn:FrmCCM"; "" for INIT, KILL and the
                          // procedures without a window
  const char* title;      // window title as laid out; "" when there is no window
  EntryKind kind;
  InitFn init;                  // Init only
  ProcedureFn procedureFn;      // Kill and Procedure
  TextProcedureFn textFn;       // TextProcedure only
};

struct ExportTable {
  const ExportEntry* entries;
  std::size_t count;
  // True when the procedure of that exported name is built into this library (the others only
  // answer that they are not available); a host greys out what is not built yet.
  bool (*built)(const char* exportedName);
};

// Installs the implementation of an exported procedure (by exported name, case-insensitive).
// Returns false when no such procedure is exported or the kind does not match.
bool registerProcedure(std::string_view exportedName, ProcedureFn fn);
bool registerProcedure(std::string_view exportedName, TextProcedureFn fn);

// True when the exported procedure has an implementation in this build.
bool isAvailable(std::string_view exportedName);

// Tells the user that the procedure is not in this version (a message box, caption "QXVRN"; on
// standard error when no window driver serves this thread) and answers cancelled
// (GLOBALRESPONSE = 2).
void notAvailable(std::string_view name);

// Starts an exported procedure by its name as the host's menu would (modal, no request): its
// implementation, or the "not available" answer when this build has none.
void startProcedure(std::string_view exportedName);

}  // namespace qx::vrn

// In the procedure's source file, at namespace scope: QXVRN_PROCEDURE("TVRN:WDWEXPMUT", Tvrn_WdwExpMUT);
#define QXVRN_PROCEDURE(exportedName, fn) \
  [[maybe_unused]] static const bool qxvrn_registered_##fn = ::qx::vrn::registerProcedure(exportedName, fn)

// Every exported procedure: X(symbol, exported name, procedure name, window title, Plain | Text).
#define QXVRN_PROCEDURES(X) \
  X(TVRN_FRMCCM, "TVRN:FRMCCM", "Tvrn:FrmCCM", "Registro de Centros de Costo de Mantenimiento", Plain) \
  X(TVRN_BRWCCM, "TVRN:BRWCCM", "Tvrn:BrwCCM", "Consultar Centros de Costo de Mantenimiento", Plain) \
  X(NEN012F, "NEN012F", "nen012f", "Registro Conceptos de Distribucion Contable", Plain) \
  X(NEN012, "NEN012", "nen012", "Conceptos de Distribucion Contable", Plain) \
  X(NEN0059, "NEN0059", "nen0059", "Registro Parametros de Empleados", Plain) \
  X(NEN0060, "NEN0060", "nen0060", "Registro Parametros de Consolidacion", Plain) \
  X(NEN00500, "NEN00500", "nen00500", "Registro Parametros Contables", Plain) \
  X(NEN0054, "NEN0054", "nen0054", "Registro Parametros de Vivienda", Plain) \
  X(NEN0056, "NEN0056", "nen0056", "Registro Parametros de Saldos", Plain) \
  X(QXVRN_NEN0057, "QXVRN:NEN0057", "QXVRN:nen0057", "Registro Parametros de Cooperativa", Plain) \
  X(NEN0052, "NEN0052", "nen0052", "Registro Parametros de MUTRA", Plain) \
  X(NEN0051, "NEN0051", "nen0051", "Registro Parametros de Mantenimiento", Plain) \
  X(NEN0055, "NEN0055", "nen0055", "Registro Parametros de Prestamos", Plain) \
  X(TVRN_NEN630R, "TVRN:NEN630R", "Tvrn:Nen630r", "Generando Reporte...", Plain) \
  X(TVRN_MNUGENANN, "TVRN:MNUGENANN", "Tvrn:MnuGenANN", "Procesos de Centros de Costo", Plain) \
  X(TVRN_WDWGENANN, "TVRN:WDWGENANN", "Tvrn:WdwGenANN", "Generacion CCosto", Plain) \
  X(TVRN_NEN620R, "TVRN:NEN620R", "tvrn:nen620r", "Generando Reporte...", Plain) \
  X(TVRN_NEN620, "TVRN:NEN620", "Tvrn:Nen620", "Informe Ccosto Grupo Concepto", Plain) \
  X(TVRN_NEN640R, "TVRN:NEN640R", "tvrn:nen640r", "Generando Reporte...", Plain) \
  X(TVRN_NEN640, "TVRN:NEN640", "Tvrn:Nen640", "Informe Grupo Concepto Acumulado", Plain) \
  X(TVRN_MNUWINSPE, "TVRN:MNUWINSPE", "Tvrn:MnuWinSpe", "Enlaces Especiales", Plain) \
  X(TVRN_WDWEXPMUT, "TVRN:WDWEXPMUT", "Tvrn:WdwExpMUT", "Exportación MUTRA", Plain) \
  X(TVRN_WDWEXPVIV, "TVRN:WDWEXPVIV", "Tvrn:WdwExpViv", "Enlace de Vivienda", Plain) \
  X(TVRN_WDWEXPSLD, "TVRN:WDWEXPSLD", "Tvrn:WdwExpSld", "Enlace de Saldos", Plain) \
  X(TVRN_WDWEXPEMP, "TVRN:WDWEXPEMP", "Tvrn:WdwExpEmp", "Enlace de Empleados", Plain) \
  X(TVRN_WINCONSOL, "TVRN:WINCONSOL", "Tvrn:WinConsol", "Consolidacion de Novedades", Plain) \
  X(TVRN_WDWEXPCNT, "TVRN:WDWEXPCNT", "Tvrn:WdwExpCnt", "Exportación Contable", Plain) \
  X(TVRN_MNUGENCNT, "TVRN:MNUGENCNT", "Tvrn:MnuGenCnt", "Procesos de Contabilización", Plain) \
  X(TVRN_WDWGENCNT, "TVRN:WDWGENCNT", "Tvrn:WdwGenCnt", "Generación Contable", Plain) \
  X(TVRN_RPTCMPCNT, "TVRN:RPTCMPCNT", "Tvrn:RptCmpCnt", "Generando Reporte...", Plain) \
  X(TVRN_WDWRPTCNT, "TVRN:WDWRPTCNT", "Tvrn:WdwRptCnt", "Comprobante Contable", Plain) \
  X(TVRN_WDWEXPMTO, "TVRN:WDWEXPMTO", "Tvrn:WdwExpMto", "Enlace de Mantenimiento", Plain) \
  X(TVRN_WDWEXPPRE, "TVRN:WDWEXPPRE", "Tvrn:WdwExpPre", "Enlace de Préstamos", Plain) \
  X(TVRN_WDWEXPCOO, "TVRN:WDWEXPCOO", "Tvrn:WdwExpCoo", "Enlace de Cooperativa", Plain) \
  X(TVRN_BRWJRN, "TVRN:BRWJRN", "Tvrn:BrwJRN", "Historial de Enlaces", Plain) \
  X(TVRN_SRCIMPAUS, "TVRN:SRCIMPAUS", "", "", Plain) \
  X(TVRN_WNDIMPAUS, "TVRN:WNDIMPAUS", "Tvrn:WndImpAus", "Enlaces de Ausencias y Permisos", Plain) \
  X(TVRN_SRCIMPTUR, "TVRN:SRCIMPTUR", "", "", Plain) \
  X(TVRN_WNDGRBTUR, "TVRN:WNDGRBTUR", "Tvrn:WndGrbTur", "Grabar Turnos en Empleados", Plain) \
  X(TVRN_FRMMPC, "TVRN:FRMMPC", "Tvrn:FrmMPC", "Registro Complementar Préstamos", Plain) \
  X(TVRN_BRWMPC, "TVRN:BRWMPC", "Tvrn:BrwMPC", "Complementar Préstamos", Plain) \
  X(TVRN_WNDMPCSTF, "TVRN:WNDMPCSTF", "Tvrn:WndMPCStf", "Préstamos sin Transferir", Plain) \
  X(TVRN_RPTMPCSTF, "TVRN:RPTMPCSTF", "Tvrn:RptMPCStf", "Generando Reporte...", Plain) \
  X(TVRN_BRWMPCTRF, "TVRN:BRWMPCTRF", "Tvrn:BrwMPCTrf", "Consultar Préstamos Transferidos", Plain) \
  X(TVRN_WNDMPCTRF, "TVRN:WNDMPCTRF", "Tvrn:WndMPCTrf", "Préstamos Transferidos", Plain) \
  X(TVRN_RPTMPCTRF, "TVRN:RPTMPCTRF", "Tvrn:RptMPCTrf", "Generando Reporte...", Plain) \
  X(TVRN_BRWMPCINC, "TVRN:BRWMPCINC", "Tvrn:BrwMPCInc", "Consultar Préstamos Inconsistentes", Plain) \
  X(TVRN_WNDMPCINC, "TVRN:WNDMPCINC", "Tvrn:WndMPCInc", "Préstamos Inconsistentes", Plain) \
  X(TVRN_RPTMPCINC, "TVRN:RPTMPCINC", "Tvrn:RptMPCInc", "Generando Reporte...", Plain) \
  X(TVRN_FRMCPI, "TVRN:FRMCPI", "Tvrn:FrmCPI", "Registro de Sustitución de Conceptos", Plain) \
  X(TVRN_BRWCPI, "TVRN:BRWCPI", "Tvrn:BrwCPI", "Sustitución de Conceptos", Plain) \
  X(TVRN_FRMNIP, "TVRN:FRMNIP", "Tvrn:FrmNIP", "Parámetros de Importación", Plain) \
  X(TVRN_SRCIMPMPC, "TVRN:SRCIMPMPC", "", "", Plain) \
  X(TVRN_WNDIMPMPC, "TVRN:WNDIMPMPC", "Tvrn:WndImpMPC", "Importación Archivos de Préstamos", Text) \
  X(TVRN_SLCMPC, "TVRN:SLCMPC", "Tvrn:SlcMPC", "Consultar Préstamos", Plain) \
  X(TVRN_SLCMPCTRF, "TVRN:SLCMPCTRF", "Tvrn:SlcMPCTrf", "Consultar Préstamos Transferibles", Plain) \
  X(TVRN_WNDGENMSP, "TVRN:WNDGENMSP", "Tvrn:WndGenMSP", "Transferencia Global de Préstamos a Nómina ", Plain) \
  X(TVRN_SRCGENMSP, "TVRN:SRCGENMSP", "", "", Plain) \
  X(TVRN_PCKGENMSP, "TVRN:PCKGENMSP", "Tvrn:PckGenMSP", "Transferir Prestamos Individual", Plain) \
  X(TVRN_SLCCRTHIP, "TVRN:SLCCRTHIP", "Tvrn:SlcCrtHIP", "Imprimir Certificados por Empleado", Plain) \
  X(TVRN_WNDCRTPRE, "TVRN:WNDCRTPRE", "Tvrn:WndCrtPre", "Certificados de Préstamos", Plain) \
  X(TVRN_RPTSLDINT, "TVRN:RPTSLDINT", "Tvrn:RptSldInt", "Generando Reporte...", Plain) \
  X(TVRN_WNDSLDPRE, "TVRN:WNDSLDPRE", "Tvrn:WndSldPre", "Saldos de Préstamos", Plain)

extern "C" {
// The table of every exported entry; the same table on every call, alive while the library is.
const qx::vrn::ExportTable* qxvrn_exports();

void QXVRN_INIT(void* errorObject, void* settingsObject);
void QXVRN_KILL();

#define QXVRN_DECLARE_Plain(sym) void sym();
#define QXVRN_DECLARE_Text(sym) void sym(const char* fileName);
#define QXVRN_DECLARE(sym, name, procedure, title, kind) QXVRN_DECLARE_##kind(sym)
QXVRN_PROCEDURES(QXVRN_DECLARE)
#undef QXVRN_DECLARE
#undef QXVRN_DECLARE_Plain
#undef QXVRN_DECLARE_Text
}
