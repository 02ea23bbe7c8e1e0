/*
 * Shows the window that asks for a text file and runs the import it is given. The import takes no
 * argument and returns nothing: the path reaches it through GLO:IMP_TXT, and GLO:TREG feeds the
 * progress bar. The window stays open until it is cancelled or an import has run.
 */
#include "qxvrn/imports/import_window.h"

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

void runImportWindow(const char* procedure, const char* title, void (*import)()) {
  ProcedureFrame frame(procedure, {"?glo:imp_txt", "?LookupFile", "?Cancel", "?Button3"});
  dict::PlainWindow w(title, frame);
  ui::Window& win = w.window();
  dict::Globals& g = dict::globals();
  win.prompt("?Prompt1", "Archivo Texto a Importar :");
  win.entry("?GLO:IMP_TXT", "s60", dict::bindVar(g.GLO_IMP_TXT)).tip("Archivo Texto a Importar");
  win.button("?LookupFile", "...");
  win.progress("?GLO:TREG", dict::bindVar(g.GLO_TREG));
  win.button("?Button3", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Cancel", "Cancelar").setIcon("cancelar.ico");
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Cancel")) {
        w.close();
        break;
      }
      if (ev->accepted("?LookupFile")) {
        ui::FileDialog d;
        d.title = "Busrcar Archivos";
        d.filter = "Archivos Texto|*.Txt|Todos|*.*";
        // An empty result from the dialog leaves the path already entered as it was.
        if (std::string chosen = ui::chooseFile(d); !chosen.empty()) g.GLO_IMP_TXT = chosen;
        win.display();
        continue;
      }
      if (!ev->accepted("?Button3")) continue;
      // Brings the typed path into the global before the test below and the import read it.
      win.update();
      if (blank(g.GLO_IMP_TXT.get())) {
        ui::message("Diligencie campos de Pantalla", "", ui::Icon::Information);
        win.focus("?GLO:IMP_TXT");
        continue;
      }
      import();
      // The window closes as completed whatever the import told the user.
      w.close(dict::kCompleted);
    }
  }
  w.finish();
}

}  // namespace qx::vrn
