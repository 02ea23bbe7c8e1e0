/*
 * Shows the journal of runs in a browse window. The procedure builds a specification of columns
 * and orders and hands it, with the JRN table and its frame, to the dictionary's browse, which
 * does the reading and event handling. Payroll and result are worked out from the record by small
 * functions, the other columns name their field.
 */
#include "qxvrn/links/history.h"

#include "platform/core/text.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/journal.h"
#include "suite/dictionary/windows/browse.h"

namespace qx::vrn {

void Tvrn_BrwJRN() {
  ProcedureFrame frame("Tvrn:BrwJRN", {"?Close", "?Help"});
  dict::BrowseSpec s;
  s.title = "Historial de Enlaces";
  s.columns = {
      {"Inicio", "s19", "JRN:INICIO"},
      {"Procedimiento", "s16", "JRN:PROCEDIMIENTO"},
      {"Usuario", "s12", "JRN:USUARIO"},
      {"Nómina", "s9", {}, [](const dict::Record& r) { return rtrimmed(r.text("TIPO_NOM")) + "/" + rtrimmed(r.text("CLASE_NOM")); }},
      {"Periodo", "s8", "JRN:PERIODO"},
      {"Contable", "s6", "JRN:PERIODO_CONT"},
      {"Resultado", "s10", {}, [](const dict::Record& r) { return dict::runOutcomeText(r.text("RESULTADO")); }},
      {"Archivo", "s40", "JRN:ARCHIVO"},
      {"Líneas", "n9", "JRN:LINEAS"},
      {"Total", "n-17", "JRN:TOTAL"},
      {"Fin", "s19", "JRN:FIN"},
      {"Mensaje", "s60", "JRN:MENSAJE"},
      {"SHA-256", "s64", "JRN:SHA256"},
  };
  // The second order carries a locator: 20240502 looks for year 2024, month 05, period 02.
  s.orders = {{"Por Fecha", "JRNLLAVE", {}},
              {"Por Periodo", "JRNLLAVE1", {"JRN:PERIODO", "Periodo (AAAAMMPP):", "s8", "Periodo de nómina"}}};
  dict::Browse b(dict::tableDef("JRN"), s, frame);
  b.run();
}

QXVRN_PROCEDURE("TVRN:BRWJRN", Tvrn_BrwJRN);

}  // namespace qx::vrn
