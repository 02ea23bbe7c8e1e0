/*
 * Crosses the employees of the chosen payroll, in code order, with the concepts of one grouping
 * and writes a line for each positive sum. The concepts are loaded into memory first, then EMP is
 * read once from start to end while the movement reader supplies the sums. Both tables are read
 * through references to their shared buffers, which next() refills.
 */
#include "qxvrn/links/mutra.h"

#include <vector>

#include "platform/core/text.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/links/export_file.h"
#include "qxvrn/links/link_window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::vrn {

// The widths add up to 21: 1 + 4 + 3 + 3 + 2 + 8. There is no sign column, so the caller passes
// positive values.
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

  // A grouping cannot change during a run: read once, not once per employee.
  struct Concept {
    std::string code;
    double percent;
  };
  std::vector<Concept> concepts;
  cad.query(dict::Query().eq("AGRUPACION", enl.text("AGRUP_MUTRA")).orderBy("CONCEPTO"));
  const dict::Record& c = cad.rec();
  // Rows with a blank concept are left out of the list, so they cost no sum per employee.
  while (cad.next())
    if (!blank(c.text("CONCEPTO"))) concepts.push_back({c.text("CONCEPTO"), c.real("PORCENTAJE")});

  emp.query(dict::Query().eq("TIPO_NOM", g.GLO_TIPO_NOM.get()).eq("CLASE_NOM", g.GLO_CLASE_NOM.get()).orderBy("EMPLEADO"));
  const dict::Record& e = emp.rec();
  // Field positions are looked up once here instead of by name for every employee and concept.
  const int eCode = e.index("EMPLEADO"), eArea = e.index("AREA");
  bool writing = true;
  while (emp.next()) {
    progress.step();
    for (const Concept& k : concepts) {
      const Money value = mek.sum(e.text(eCode), k.code, k.percent);
      // Zero and negative sums give no line. After a failed write the sums and the progress go on,
      // but nothing more is written.
      if (value > Money() && writing) writing = out.write(mutraLine(e.text(eCode), e.text(eArea), k.code, value), {value});
    }
  }
  if (out.close()) out.report("Exportación MUTRA");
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
