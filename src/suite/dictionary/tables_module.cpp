// The module's own configuration tables. Fields are in record order: a record image written with
// each text followed by its terminator (reals 8 bytes, dates and longs 4) puts every field at the
// position the change log expects, so the unused stretches of ENL and NIP are reserved fields.
#include "suite/dictionary/tables_parts.h"

namespace qx::dict::tables {

std::vector<TableDef> moduleTables() {
  return {
      // Link parameters: one row, the first by ID; 1301 characters in all.
      {"ENL",
       {text("RESERVA1", 16),  // 0
        text("ARH_CONT", 60),  // 17
        real("FACTOR"),        // 78
        real("FACTOR_SI"),     // 86
        text("REL_SINDICAL", 20), text("ARH_MTO", 60), text("AGRUP_MTO", 4), text("AGRUP_MTO_AJ", 4),
        text("ARH_MUTRA", 60), text("AGRUP_MUTRA", 4),  // 186, 247
        text("RESERVA2", 157),                          // 252
        text("ARH_VIV", 60), text("AGRUP_VIV", 4), text("AGRUP_VIV_CE", 4), text("AGRUP_VIV_ES", 4),  // 410
        text("ARH_PRE", 60), text("AGRUP_PRE", 4), text("ARH_SAL", 60), text("AGRUP_SAL", 4),         // 486
        text("ARH_COOP", 60), text("AGRUP_COOP", 4),  // 618, 679
        text("RESERVA3", 65),                         // 684
        text("ARH_EMP", 60),                          // 750
        text("RESERVA4", 9),                          // 811
        date("F_CAMB_REG"),                           // 821
        text("AGRUP_AJUSTE", 4),                      // 825
        text("RESERVA5", 470)},                       // 830, up to 1301
       {}},
      // Maintenance cost centres by area: 42 characters.
      {"CCM",
       {text("AREA", 20), text("CCOSTO", 20)},
       {unique("CCMLLAVE", {"AREA", "CCOSTO"})}},
      // Accounting distribution concepts: 72 characters.
      {"DEN",
       {text("CONCEPTO", 4), text("GRUPO", 2), text("CUENTA", 16), text("TERCERO", 20), text("TIPO_TERC", 1),
        text("CUENTA_CR", 16), text("COMPROBANTE", 6)},
       {unique("DENLLAVE", {"CONCEPTO", "GRUPO"}), key("DENLLAVE1", {"GRUPO", "CONCEPTO"})}},
      // Concept substitutions of the loan import: 10 characters; a lender's concept may repeat.
      {"CPI",
       {text("CPT_ANT", 4), text("CLS_PRS", 4)},
       {key("CPILLAVE1", {"CPT_ANT", "CLS_PRS"})}},
      // The journal of period runs: which file went out for which period, who sent it and how the
      // run ended (RESULTADO "C" completed, "X" cancelled, "F" failed, with MENSAJE). Times are
      // local "YYYY-MM-DD HH:MM:SS"; PERIODO is "YYYYMMPP", PERIODO_CONT "YYYYMM"; TOTAL is the sum
      // of the file's value fields in pesos; ORDEN is the start to the microsecond with every digit
      // d written 9 - d, so that its key lists the newest run first.
      {"JRN",
       {text("PROCEDIMIENTO", 30), text("USUARIO", 20), text("TIPO_NOM", 4), text("CLASE_NOM", 4),
        text("PERIODO", 8), text("PERIODO_CONT", 6), text("INICIO", 19), text("FIN", 19), text("ARCHIVO", 255),
        lng("LINEAS"), real("TOTAL"), text("SHA256", 64), text("RESULTADO", 1), text("MENSAJE", 255),
        text("ORDEN", 20)},
       {key("JRNLLAVE", {"ORDEN"}), key("JRNLLAVE1", {"PERIODO", "ORDEN"})}},
      // Import parameters: 56 characters, the first two unused.
      {"NIP",
       {text("RESERVA", 1), text("PTH_TXT", 40), text("NMB_TXT", 12)},
       {}},
  };
}

}  // namespace qx::dict::tables
