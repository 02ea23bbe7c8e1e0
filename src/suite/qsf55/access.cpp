// Access check, control and field restrictions and the change log, over USR, PRC, DER, SPR, SCC,
// SFL, SFC and LOG. Private access objects are used so that no caller's record buffer moves.
#include <string>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/qsf55.h"
#include "suite/qsf55/log_block.h"

namespace qx::qsf55 {

namespace {

using dict::Query;
using dict::Table;

// Resets the rights globals so that a refused check can't leave those of an earlier successful one
// in force.
void clearRights() {
  auto& g = dict::globals();
  g.QSF_A_ADI = 0;
  g.QSF_A_MOD = 0;
  g.QSF_A_BOR = 0;
  g.QSF_A_VERONLY = 0;
}

void refuse(const std::string& why) {
  clearRights();
  // Without a user interface driver no message is shown, and the refusal is seen only in
  // O_VERIFI's return value of 0.
  if (ui::currentDriver()) ui::message(why, "Seguridad", ui::Icon::Information);
}

bool knownProcedure(const std::string& application, const std::string& procedure) {
  // This procedure needs no PRC row, but O_VERIFI still asks for the user's DER row.
  if (rtrimmed(procedure) == kSecurityProcedure) return true;
  Table prc(dict::tableDef("PRC"));
  prc.rec().setText("APLICACION", application);
  prc.rec().setText("PROCESO", procedure);
  return prc.fetch("PRCLLAVE");
}

std::string flag1(const std::string& v) { return u8pad(v, 1); }

}  // namespace

// Cuts a fixed-width piece out of an answer by character position, counting from 1. Padding first
// means a short answer yields spaces: part("AB", 2, 3) pads to four characters, skips one and
// returns "B" with two spaces.
std::string part(const std::string& answer, std::size_t from1, std::size_t length) {
  std::string padded = u8pad(answer, from1 - 1 + length);
  // Skip from1 - 1 characters.
  std::size_t pos = 0;
  // Each pass skips one character, not one byte. Bytes of the form 10xxxxxx continue a UTF-8
  // character, so "ñ", which takes two bytes, is passed in one step.
  for (std::size_t n = 0; n + 1 < from1 && pos < padded.size(); ++n) {
    ++pos;
    while (pos < padded.size() && (static_cast<unsigned char>(padded[pos]) & 0xC0) == 0x80) ++pos;
  }
  return u8pad(std::string_view(padded).substr(pos), length);
}

// The checks run in order: an active user, a known procedure, then a DER row joining the two. Each
// failure goes through refuse(), which zeroes the rights, and the globals are filled only after
// the last check. They describe the latest procedure checked, so another call replaces them.
std::uint8_t O_VERIFI(const std::string& user, const std::string& application, const std::string& procedure) {
  Table usr(dict::tableDef("USR"));
  usr.rec().setText("USUARIO", user);
  if (blank(user) || !usr.fetch("USRLLAVE") || usr.rec().flag("ACTIVO") == 0) {
    refuse("El usuario " + rtrimmed(user) + " no está registrado o está inactivo.");
    return 0;
  }
  if (blank(procedure) || !knownProcedure(application, procedure)) {
    refuse("El procedimiento " + rtrimmed(procedure) + " no está registrado en la aplicación " +
           rtrimmed(application) + ".");
    return 0;
  }
  Table der(dict::tableDef("DER"));
  der.rec().setText("USUARIO", user);
  der.rec().setText("APLICACION", application);
  der.rec().setText("PROCESO", procedure);
  if (!der.fetch("DERLLAVE")) {
    refuse("El usuario " + rtrimmed(user) + " no tiene acceso al procedimiento " + rtrimmed(procedure) + ".");
    return 0;
  }
  auto& g = dict::globals();
  g.QSF_A_ADI = der.rec().flag("A_ADI") ? 1 : 0;
  g.QSF_A_MOD = der.rec().flag("A_MOD") ? 1 : 0;
  g.QSF_A_BOR = der.rec().flag("A_BOR") ? 1 : 0;
  g.QSF_A_VERONLY = der.rec().flag("A_VERONLY") ? 1 : 0;
  return 1;
}

// A missing row and an inactive one give the same answer, a single space.
std::string LEERSPR(const std::string& application, const std::string& procedure) {
  Table spr(dict::tableDef("SPR"));
  spr.rec().setText("APLICACION", application);
  spr.rec().setText("PROCESO", procedure);
  if (spr.fetch("SPRLLAVE") && spr.rec().text("ACTIVO") == "1") return "1";
  return " ";
}

std::string LEERSCC(const std::string& application, const std::string& procedure, const std::string& control,
                    const std::string& group) {
  // Control names compare as the window model compares them: without regard to case.
  Table scc(dict::tableDef("SCC"));
  // The query narrows the rows by application, procedure and group; the control name is compared
  // in the loop because its case must not matter. The first match in key order decides.
  scc.query(Query()
                .eq("APLICACION", rtrimmed(application))
                .eq("PROCESO", rtrimmed(procedure))
                .eq("GRUPO", rtrimmed(group))
                .orderByKey("SCCLLAVE"));
  std::string wanted = upper(rtrimmed(control));
  while (scc.next()) {
    if (upper(scc.rec().text("CONTROL")) == wanted)
      return flag1(scc.rec().text("NOEJEC")) + flag1(scc.rec().text("VER"));
  }
  return "  ";
}

std::string LEERSFL(const std::string& table) {
  Table sfl(dict::tableDef("SFL"));
  sfl.rec().setText("TABLA", table);
  // The blank answer is as wide as a found one, 18 characters of LOGNAME plus three flags, so
  // positions hold in both cases.
  if (!sfl.fetch("SFLLLAVE")) return std::string(21, ' ');
  const dict::Record& r = sfl.rec();
  return u8pad(r.text("LOGNAME"), 18) + flag1(r.text("SEGC")) + flag1(r.text("SEGU")) + flag1(r.text("SEGT"));
}

std::string LEERSFC(const std::string& table, const std::string& fieldControl, const std::string& group) {
  Table sfc(dict::tableDef("SFC"));
  sfc.query(Query().eq("TABLA", rtrimmed(table)).eq("GRUPO", rtrimmed(group)).orderByKey("SFCLLAVE"));
  std::string wanted = upper(rtrimmed(fieldControl));
  while (sfc.next()) {
    const dict::Record& r = sfc.rec();
    if (upper(r.text("CAMPO")) != wanted) continue;
    // Layout by position: PROMPT in 1 to 20, then NC, NR, SR, NV and NM in 21 to 25. The blank
    // answer below has the same 25 characters, so a change of width must be made in both places
    // and in whatever cuts the answer up.
    return u8pad(r.text("PROMPT"), 20) + flag1(r.text("NC")) + flag1(r.text("NR")) + flag1(r.text("SR")) +
           flag1(r.text("NV")) + flag1(r.text("NM"));
  }
  return std::string(25, ' ');
}

void MAKELOG(const std::string& logName, const std::string& table, const std::string& block, std::uint8_t action,
             const std::string& user, std::int32_t date, std::int32_t time) {
  Table log(dict::tableDef("LOG"));
  dict::Record& r = log.rec();
  r.clear();
  r.setText("LOGNAME", logName);
  r.setText("TABLA", table);
  r.setText("IMAGEN", encodeLogBlock(block));
  r.setLng("ACCION", action);
  r.setText("USUARIO", user);
  r.setDate("FECHA", date);
  r.setLng("HORA", time);
  // The platform's own date-and-time text: ISO date, then the time to the hundredth.
  std::string stamp = isoDate(date);
  // Time counts hundredths of a second from 1 at midnight, and 0 means no time, which leaves the
  // date alone in the stamp. For 4530051, t is 4530050, giving 12 hours, 35 minutes, 0 seconds and
  // 50 hundredths: " 12:35:00.50".
  if (time > 0) {
    int t = time - 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.%02d", t / 360000, t / 6000 % 60, t / 100 % 60, t % 100);
    stamp += buf;
  }
  r.setText("STAMP", stamp);
  log.add();
}

}  // namespace qx::qsf55
