// Loan tables: the requests imported from the lenders (MPC), the loans payroll deducts (MSP),
// their classes, history and movements per period, and the certificate templates.
#include "suite/dictionary/tables_parts.h"

namespace qx::dict::tables {

// MPC and MSP hold one row per N_PRESTAMO, enforced by their unique keys, while HIP and PCD index
// the loan number without uniqueness and so can hold several rows for a loan. MPC and MSP share
// many field names but not their order: VALOR is followed by CUOTA in one and by VALOR2 in the
// other, so a copy between them must go by name, not by position.
std::vector<TableDef> loanTables() {
  // PCD keeps ANO and MES as text, so PCDLLAVE lists a loan's periods in calendar order as long as
  // months have two digits: "02" sorts before "10", but "2" would sort after it.
  return {
      {"MPC",
       {text("N_PRESTAMO", 12), text("EMPLEADO", 20), text("DESCRIPCION", 30), date("F_PRESTAMO"),
        date("F_INICIO"), text("CLASE_PRE", 4), text("CALENDAR", 1), real("VALOR"), real("CUOTA"),
        lng("PLAZO"), text("TP_AMORTIZA", 12), lng("AMORTIZACION"), text("F_PAGO", 16), text("ESTADO", 1),
        text("OBS_ERR", 15)},
       {unique("MPCLLAVE", {"N_PRESTAMO"}), key("MPCLLAVE1", {"EMPLEADO", "N_PRESTAMO"}),
        key("MPCLLAVE4", {"CLASE_PRE", "N_PRESTAMO"})}},
      // Field order is the record order the transfer fills.
      {"MSP",
       {text("EMPLEADO", 20), text("N_PRESTAMO", 12), text("DESCRIPCION", 30), date("F_PRESTAMO"),
        date("F_INICIO"), text("CLASE_PRE", 4), date("F_INICIO2"), real("VALOR"), real("VALOR2"),
        lng("PLAZO"), lng("AMORTIZACION"), text("TP_AMORTIZA", 12), text("INDICADOR1", 1),
        text("INDICADOR2", 1), real("CUOTA"), text("CALENDAR", 1), text("F_PAGO", 16)},
       {unique("MSPLLAVE", {"N_PRESTAMO"}), key("MSPLLAVE1", {"EMPLEADO", "N_PRESTAMO"})}},
      {"CMP",
       {text("CLASE_PRE", 4), text("DESCRIPCION", 30), text("CPTO_K", 4), text("CPTO_I", 4)},
       {unique("CMPLLAVE", {"CLASE_PRE"})}},
      {"HIP",
       {text("EMPLEADO", 20), text("N_PRESTAMO", 12), text("CLASE_PRE", 4), date("F_PRESTAMO"),
        real("VALOR")},
       {key("HIPLLAVE", {"N_PRESTAMO"}), key("HIPLLAVE1", {"EMPLEADO", "CLASE_PRE", "N_PRESTAMO"})}},
      {"PCD",
       {text("TIPO_NOM", 4), text("CLASE_NOM", 4), text("EMPLEADO", 20), text("N_PRESTAMO", 8),
        text("CLASE_PRE", 4), text("ANO", 4), text("MES", 2), real("VALOR_A"), real("VALOR_B"),
        real("VALOR_C"), real("INTERES")},
       {key("PCDLLAVE", {"N_PRESTAMO", "ANO", "MES"}),
        key("PCDLLAVE2", {"TIPO_NOM", "CLASE_NOM", "CLASE_PRE", "EMPLEADO", "N_PRESTAMO", "ANO", "MES"})}},
      {"PLT",
       {text("CODIGO", 8), text("TIPO", 20), text("DESCRIPCION", 60), text("RUTA", 60), text("ARCHIVO", 40)},
       {unique("PLTLLAVE", {"CODIGO"}), key("PLTLLAVE1", {"TIPO", "CODIGO"})}},
  };
}

}  // namespace qx::dict::tables
