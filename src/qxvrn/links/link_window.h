// The link window and the steps every export link shares. A link is one file with its own rules
// and one registration line:
//
//   void mutraRun(ui::Window* w, bool erase) {
//     MekReader mek;                                               // consolidation/mek_reader.h
//     if (!openMovement(mek, "Archivo de Consolidacion no ubicado")) return;   // A
//     ExportFile out;                                              // export_file.h: B
//     if (!out.prepare(enl.text("ARH_MUTRA"), erase)) return;
//     dict::Progress p(w);                                         // C
//     p.start(dict::table("EMP").count());
//     ...  p.step(); Money v = mek.sum(employee, concept, percent);   // D
//          out.write(" " + files::textField(code, 4) + ... + files::pesosField(v, 8));   // E
//     out.close();
//     p.end();
//   }
//   void Tvrn_WdwExpMUT() {
//     LinkWindow w({"Tvrn:WdwExpMUT", "Exportación MUTRA", "Archivo de Enlace MUTRA", "ARH_MUTRA", "",
//                   {"?ENL:ARH_MUTRA", "?Button2", "?Close"}});
//     w.run([](LinkWindow& w) { mutraRun(&w.window(), w.erasePrevious()); });
//   }
//   QXVRN_PROCEDURE("TVRN:WDWEXPMUT", Tvrn_WdwExpMUT);
//
// Every step works on the calling thread's record buffers (EMP, CAD, ENL, CPC as the hub left
// them) and the shared globals. Messages go through the thread's window driver.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "qxvrn/consolidation/mek_reader.h"

namespace qx::vrn {

// A. The consolidated-movement check: opens GLO:MEK (mek.open()); when it holds no records, shows
// missingMessage (no caption, question mark, OK), closes it and answers false: the link ends and
// its export file is not touched.
bool openMovement(MekReader& mek, const std::string& missingMessage);

// The link window: one tab "Parámetros" with the group of the link's file (an entry on the ENL
// path of the loaded ENL record, edited in memory only), the check box "Borrar Exportación
// Anterior " (LOC:BRRFIL, initially off), a progress bar on GLO:TREG, and the buttons "Aceptar"
// (?Button2) and "Cancelar" (?Close).
struct LinkWindowSpec {
  std::string procedure;    // "Tvrn:WdwExpMUT": the frame's procedure name
  std::string title;        // "Exportación MUTRA"
  std::string fileCaption;  // "Archivo de Enlace MUTRA"
  std::string pathField;    // ENL column of the file's path, "ARH_MUTRA"
  std::string pathTip;      // tooltip of the path entry; empty for none
  std::vector<std::string> controls;  // the controls subject to per-control restrictions
  // The link's own fields, added on the tab "?Tab1" right below the file group; none when empty.
  std::function<void(ui::Window&)> ownFields;
};

class LinkWindow {
 public:
  explicit LinkWindow(LinkWindowSpec layout);
  ~LinkWindow();
  LinkWindow(const LinkWindow&) = delete;
  LinkWindow& operator=(const LinkWindow&) = delete;

  ui::Window& window();
  // LOC:BRRFIL as taken from the screen.
  bool erasePrevious() const { return erase_; }

  // Runs the window through the procedure frame. "Cancelar" or a close ends it and writes
  // nothing (response cancelled). "Aceptar" takes the screen values into their variables, calls
  // link, and closes the window whatever the outcome (response completed).
  void run(const std::function<void(LinkWindow&)>& link);

 private:
  struct Impl;
  LinkWindowSpec spec_;
  bool erase_ = false;
  Impl* impl_;
};

}  // namespace qx::vrn
