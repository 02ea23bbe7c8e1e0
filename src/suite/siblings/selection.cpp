// The siblings' selection browses: one table each, outside the module's procedure frame,
// "&Seleccionar" and "Salir", starting on the caller's row. A cancelled selection leaves the
// caller's buffer as it was (the browse writes it only on "&Seleccionar").
#include <string>
#include <utility>
#include <vector>

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/siblings/services.h"

namespace qx::siblings {

namespace {

using dict::BrowseColumn;
using dict::BrowseSpec;
using dict::SortOrder;

// Runs one browse over the table of prefix with a single sort order. It returns nothing: the
// caller finds the chosen row in the table's buffer.
void select(const char* prefix, std::string title, std::vector<BrowseColumn> columns, SortOrder order) {
  BrowseSpec layout;
  layout.title = std::move(title);
  // Copied from layout.title, because title itself has just been moved from.
  layout.listTip = layout.title;
  layout.columns = std::move(columns);
  layout.orders = {std::move(order)};
  dict::Browse b(dict::tableDef(prefix), std::move(layout));
  b.run();
}

// Range holds values for the leading parts of the key, in key order, and limits the list to rows
// that match them. Left empty, it lists the whole table.
SortOrder byKey(std::string key, std::vector<std::string> range = {}) {
  SortOrder o;
  o.key = std::move(key);
  o.range = std::move(range);
  return o;
}

const char* kPeriodTitle = "Periodos de Nómina";

// The periods of the caller's payroll (type and class in the CPR buffer), all of them when the
// caller names none; the list starts on the caller's row.
void payrollPeriods() {
  // The shared CPR buffer is both the caller's input and where the choice ends up, so its type and
  // class are copied into strings before the browse runs.
  const dict::Record& caller = dict::table("CPR").rec();
  std::vector<std::string> payroll;
  // Both parts are needed to name a payroll. A type with a blank class leaves the range empty, and
  // the periods of all payrolls are listed.
  if (!blank(caller.text("TIPO_NOM")) && !blank(caller.text("CLASE_NOM")))
    payroll = {rtrimmed(caller.text("TIPO_NOM")), rtrimmed(caller.text("CLASE_NOM"))};
  select("CPR", kPeriodTitle,
         {{"Tipo", "s4", "CPR:TIPO_NOM"},
          {"Clase", "s4", "CPR:CLASE_NOM"},
          {"Año", "s4", "CPR:ANO"},
          {"Mes", "s2", "CPR:MES"},
          {"Periodo", "s2", "CPR:PERIODO"},
          {"Fecha", "D6.", "CPR:FECHA"}},
         byKey("CPRLLAVE", std::move(payroll)));
}

}  // namespace

// No range is given, so every payroll is offered whatever the buffer holds.
void NOM_SLCNOM() {
  select("NOM", "Nóminas",
         {{"Tipo", "s4", "NOM:TIPO_NOM"}, {"Clase", "s4", "NOM:CLASE_NOM"}, {"Descripción", "s40", "NOM:DESCRIPCION"}},
         byKey("NOMLLAVE"));
}

// Opens the same browse as NOM_SLCCPR1(); a change to payrollPeriods() affects both entries.
void NOM_SLCCPR() { payrollPeriods(); }

void NOM_SLCCPR1() { payrollPeriods(); }

void CO2_BRWCPC() {
  select("CPC", "Periodos Contables",
         {{"Compañía", "s20", "CPC:COMPANIA"},
          {"Año", "s4", "CPC:ANO"},
          {"Mes", "s2", "CPC:MES"},
          {"Semana", "n3", "CPC:SEMANA"},
          {"Días Nómina", "n-7.2", "CPC:D_N"},
          {"Días Producción", "n-7.2", "CPC:D_P"}},
         byKey("CPCLLAVE"));
}

void CO2_BRWAGC() {
  select("AGC", "Agrupaciones de Conceptos",
         {{"Agrupación", "s4", "AGC:AGRUPACION"}, {"Descripción", "s40", "AGC:DESCRIPCION"}}, byKey("AGCLLAVE"));
}

void CO2_BRWCMP() {
  select("CMP", "Clases de Préstamo",
         {{"Clase", "s4", "CMP:CLASE_PRE"},
          {"Descripción", "s30", "CMP:DESCRIPCION"},
          {"Concepto Capital", "s4", "CMP:CPTO_K"}},
         byKey("CMPLLAVE"));
}

void CO2_SLCCPT() {
  select("CPT", "Conceptos de Nómina",
         {{"Concepto", "s4", "CPT:CONCEPTO"}, {"Descripción", "s40", "CPT:DESCRIPCION"}, {"Tipo", "s1", "CPT:TIPO_C"}},
         byKey("CPTLLAVE"));
}

void COMUN_BRWRSI() {
  select("RSI", "Relaciones Sindicales",
         {{"Relación", "s20", "RSI:REL_SINDICAL"}, {"Descripción", "s40", "RSI:DESCRIPCION"}}, byKey("RSILLAVE"));
}

// The list is limited to the template type in GLO_TIPOPLT, which the caller must set beforehand,
// since the entry takes no arguments.
void TPOL_BRWPLT() {
  select("PLT", "Plantillas de Documentos",
         {{"Código", "s8", "PLT:CODIGO"}, {"Archivo", "s40", "PLT:ARCHIVO"}, {"Ruta", "s60", "PLT:RUTA"}},
         byKey("PLTLLAVE1", {rtrimmed(dict::globals().GLO_TIPOPLT.get())}));
}

// The range is the user's company and then the index, in that order because it follows the key.
// GLO_CIAUSR comes from the user's row at sign-on, while GLO_INDICE has to be set before the call.
void QXER0_BRWDTX() {
  auto& g = dict::globals();
  select("DTX", "Valores por Compañía",
         {{"Nivel", "s20", "DTX:NIVEL"}, {"Valor", "s20", "DTX:VALOR"}, {"Compañía", "s20", "DTX:COMPANIA"}},
         byKey("DTXLLAVE", {rtrimmed(g.GLO_CIAUSR.get()), rtrimmed(g.GLO_INDICE.get())}));
}

// Limited by GLO_INDICE alone, without the company that QXER0_BRWDTX() puts first, so the same
// index gives the same list for users of any company.
void QXER0_BRWDTS() {
  select("DTS", "Valores Comunes", {{"Nivel", "s20", "DTS:NIVEL"}, {"Valor", "s20", "DTS:VALOR"}},
         byKey("DTSLLAVE", {rtrimmed(dict::globals().GLO_INDICE.get())}));
}

}  // namespace qx::siblings
