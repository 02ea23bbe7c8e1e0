// The help document window: the text kept in DOC under the document name, one list row per line.
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/window.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/qsf55.h"

namespace qx::qsf55 {

void O_TRAERTF(const std::string& document, const std::string& application, const std::string& module,
               const std::string& procedure) {
  (void)application;
  dict::Table doc(dict::tableDef("DOC"));
  doc.rec().setText("DOCUMENTO", document);
  std::string text;
  if (!blank(document) && doc.fetch("DOCLLAVE")) {
    text = doc.rec().text("CONTENIDO");
  } else {
    text = "No existe el documento de ayuda " + rtrimmed(document) + " para el procedimiento " +
           rtrimmed(procedure) + " del módulo " + rtrimmed(module) + ".";
  }
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back({line});
  }

  ui::Window win("Ayuda: " + rtrimmed(document));
  win.list("?Texto", {{"Ayuda", "", ""}}).setRows(std::move(rows));
  win.button("?Close", "Salir").setDefault();
  win.open();
  while (auto ev = win.accept()) {
    if (ev->accepted("?Close")) win.close();
  }
}

}  // namespace qx::qsf55
