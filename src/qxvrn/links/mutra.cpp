#include "qxvrn/links/mutra.h"

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/link_window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::vrn {

std::string mutraLine(std::string_view employee, std::string_view area, std::string_view conceptCode, Money value) {
  std::string line = " ";
  line += files::textField(employee, 4);
  line += files::textField(area, 3);
  line += files::textField(conceptCode, 3);
  line += "  ";
  line += files::pesosField(value, 8);
  return line;
}

void mutraRun(ui::Window* w, bool erase) {
  dict::Globals& g = dict::globals();
  const dict::Record& enl = dict::table("ENL").rec();

  MekReader mek;
  if (!openMovement(mek, "Archivo de Consolidacion no ubicado")) return;
  ExportFile out;
  if (!out.prepare(enl.text("ARH_MUTRA"), erase)) return;

  dict::Table& emp = dict::table("EMP");
  dict::Table& cad = dict::table("CAD");
  dict::Progress progress(w);
  progress.start(emp.count());

  const std::string grouping = enl.text("AGRUP_MUTRA");
  emp.query(dict::Query().eq("TIPO_NOM", g.GLO_TIPO_NOM.get()).eq("CLASE_NOM", g.GLO_CLASE_NOM.get()).orderBy("EMPLEADO"));
  const dict::Record& e = emp.rec();
  const dict::Record& c = cad.rec();
  const int eCode = e.index("EMPLEADO"), eArea = e.index("AREA");
  const int cCode = c.index("CONCEPTO"), cPercent = c.index("PORCENTAJE");
  bool writing = true;
  while (emp.next()) {
    progress.step();
    // The grouping is read again for every employee.
    cad.query(dict::Query().eq("AGRUPACION", grouping).orderBy("CONCEPTO"));
    while (cad.next()) {
      if (blank(c.text(cCode))) continue;
      const Money value = mek.sum(e.text(eCode), c.text(cCode), c.real(cPercent));
      if (value > Money() && writing) writing = out.write(mutraLine(e.text(eCode), e.text(eArea), c.text(cCode), value));
    }
  }
  out.close();
  mek.close();
  progress.end();
}

void Tvrn_WdwExpMUT() {
  LinkWindow w({"Tvrn:WdwExpMUT", "Exportación MUTRA", "Archivo de Enlace MUTRA", "ARH_MUTRA", "",
                {"?ENL:ARH_MUTRA", "?Button2", "?Close"}});
  w.run([](LinkWindow& lw) { mutraRun(&lw.window(), lw.erasePrevious()); });
}

QXVRN_PROCEDURE("TVRN:WDWEXPMUT", Tvrn_WdwExpMUT);

}  // namespace qx::vrn
