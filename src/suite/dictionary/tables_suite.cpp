// Tables of the suite behind its services (sign-in, access control, change log, counters, help,
// cost structures, installation settings):
//
//   CIA  companies: COMPANIA, NOMBRE (printed in report headers), NIT.
//   USR  users: USUARIO (unique), NOMBRE, COMPANIA (becomes GLO:CIAUSR and GLO:COMPANIA), GRUPO
//        (security group, QSF:GRUPO), CLAVE (libsodium crypto_pwhash_str hash, never the password),
//        ACTIVO (flag; an inactive user cannot sign in).
//   PRC  procedures known to the access check, per application: a procedure not listed is refused.
//   DER  rights per user, application and procedure (A_ADI, A_MOD, A_BOR, A_VERONLY flags);
//        no row: no access.
//   SPR  procedures with control restrictions (ACTIVO "1": LEERSPR answers "1").
//   SCC  control restrictions per application, procedure, control and group (NOEJEC, VER).
//   SFL  table security per table code: LOGNAME (change-log name, blank: not logged), SEGC, SEGU,
//        SEGT (the answer of LEERSFL).
//   SFC  field restrictions per table, field control and group: PROMPT, NC, NR, SR, NV, NM (LEERSFC).
//   LOG  change log, one row per MAKELOG entry: IMAGEN is the record image, ACCION the action,
//        FECHA/HORA the date and the time (hundredths of a second since midnight), STAMP the
//        platform's own date-and-time text.
//   CNS  consecutive numbers: NUMERO is the last number given for MODULO (OGENCNS).
//   RRU  results of unattended runs: MENSAJE, with the FECHA and HORA it was written.
//   DOC  help documents per document name (O_TRAERTF): APLICACION, MODULO, CONTENIDO.
//   EST  levels of the cost structures (O_CREARQCL): per ESTRUCTURA, in ORDEN, the level NIVEL,
//        its starting VALOR and POR_COMPANIA (values in DTX per company, else in DTS).
//   DEV  each user's last choices in the output-device window: DESTINO, IMPRESORA, NCOPIAS,
//        LANDSCAPE, LOGO, the font (SLCFONT, TYPEFACE, FONTSIZE, FONTCOLOR, FONTSTYLE), and the
//        file TMPFILE last chosen for the report PROCESO.
//   INS  installation settings, CLAVE -> VALOR: at least "APLICACION" (QSF:APLICACION),
//        "EMPRESA" (GLO:EMPRESA) and "NIT_DECLARANTE" (tax identifier of the loan fund).
#include "suite/dictionary/tables_parts.h"

namespace qx::dict::tables {

std::vector<TableDef> suiteTables() {
  return {
      {"CIA",
       {text("COMPANIA", 20), text("NOMBRE", 100), text("NIT", 20)},
       {unique("CIALLAVE", {"COMPANIA"})}},
      {"USR",
       {text("USUARIO", 20), text("NOMBRE", 60), text("COMPANIA", 20), text("GRUPO", 4), text("CLAVE", 255),
        flag("ACTIVO")},
       {unique("USRLLAVE", {"USUARIO"})}},
      {"PRC",
       {text("APLICACION", 12), text("PROCESO", 25), text("DESCRIPCION", 60)},
       {unique("PRCLLAVE", {"APLICACION", "PROCESO"})}},
      {"DER",
       {text("USUARIO", 20), text("APLICACION", 12), text("PROCESO", 25), flag("A_ADI"), flag("A_MOD"),
        flag("A_BOR"), flag("A_VERONLY")},
       {unique("DERLLAVE", {"USUARIO", "APLICACION", "PROCESO"})}},
      {"SPR",
       {text("APLICACION", 12), text("PROCESO", 25), text("ACTIVO", 1)},
       {unique("SPRLLAVE", {"APLICACION", "PROCESO"})}},
      {"SCC",
       {text("APLICACION", 12), text("PROCESO", 25), text("CONTROL", 41), text("GRUPO", 4), text("NOEJEC", 1),
        text("VER", 1)},
       {unique("SCCLLAVE", {"APLICACION", "PROCESO", "CONTROL", "GRUPO"})}},
      {"SFL",
       {text("TABLA", 3), text("LOGNAME", 18), text("SEGC", 1), text("SEGU", 1), text("SEGT", 1)},
       {unique("SFLLLAVE", {"TABLA"})}},
      {"SFC",
       {text("TABLA", 3), text("CAMPO", 41), text("GRUPO", 4), text("PROMPT", 20), text("NC", 1), text("NR", 1),
        text("SR", 1), text("NV", 1), text("NM", 1)},
       {unique("SFCLLAVE", {"TABLA", "CAMPO", "GRUPO"})}},
      {"LOG",
       {text("LOGNAME", 18), text("TABLA", 3), text("IMAGEN", 1500), lng("ACCION"), text("USUARIO", 20),
        date("FECHA"), lng("HORA"), text("STAMP", 30)},
       {key("LOGLLAVE", {"LOGNAME", "FECHA", "HORA"}), key("LOGLLAVE1", {"TABLA", "FECHA", "HORA"})}},
      {"CNS",
       {text("MODULO", 8), lng("NUMERO")},
       {unique("CNSLLAVE", {"MODULO"})}},
      {"RRU",
       // CORRIDA: the unattended run the message belongs to, so that runs at the same time
       // never mix their rows.
       {text("MENSAJE", 1500), date("FECHA"), lng("HORA"), text("CORRIDA", 40)},
       {key("RRULLAVE", {"FECHA", "HORA"}), key("RRULLAVE1", {"CORRIDA"})}},
      // API tokens of the unattended calls: only a hash of the secret is kept.
      {"TKN",
       {text("NOMBRE", 40), text("HASH", 64), text("USUARIO", 20), text("PROCESOS", 1000), flag("ACTIVO")},
       {unique("TKNLLAVE", {"NOMBRE"}), key("TKNLLAVE1", {"HASH"})}},
      {"DOC",
       {text("DOCUMENTO", 60), text("APLICACION", 12), text("MODULO", 8), text("CONTENIDO", 20000)},
       {unique("DOCLLAVE", {"DOCUMENTO"})}},
      {"EST",
       {text("ESTRUCTURA", 8), lng("ORDEN"), text("NIVEL", 60), text("VALOR", 20), flag("POR_COMPANIA")},
       {unique("ESTLLAVE", {"ESTRUCTURA", "ORDEN"})}},
      {"DEV",
       {text("USUARIO", 20), text("PROCESO", 25), text("DESTINO", 9), text("TMPFILE", 60), lng("NCOPIAS"),
        text("IMPRESORA", 30), flag("LANDSCAPE"), text("LOGO", 255), flag("SLCFONT"), text("TYPEFACE", 20),
        lng("FONTSIZE"), lng("FONTCOLOR"), lng("FONTSTYLE")},
       {unique("DEVLLAVE", {"USUARIO"})}},
      {"INS",
       {text("CLAVE", 40), text("VALOR", 255)},
       {unique("INSLLAVE", {"CLAVE"})}},
  };
}

}  // namespace qx::dict::tables
