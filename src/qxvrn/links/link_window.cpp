/*
 * Provides the window the links share and the opening check on the movement file. The constructor
 * lays out the path entry, the link's own fields, the erase box, the progress bar and the buttons;
 * run() then handles events until the window closes. Accepting runs the link's function inside a
 * journal entry, and the function reads its choices back through the LinkWindow it is given.
 */
#include "qxvrn/links/link_window.h"

#include "platform/ui/driver.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/run_journal.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/process.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::vrn {

// Only a true answer leaves the reader open for the caller to close; an empty file is closed again
// here after the message.
bool openMovement(MekReader& mek, const std::string& missingMessage) {
  if (!mek.open()) return false;
  if (mek.records() > 0) return true;
  ui::message(missingMessage, "", ui::Icon::Question);
  mek.close();
  return false;
}

// ---- the window ----

struct LinkWindow::Impl {
  // The window is built on the frame, so frame has to stay declared before win.
  Impl(const LinkWindowSpec& s) : frame(s.procedure, s.controls), win(s.title, frame) {}
  ProcedureFrame frame;
  dict::PlainWindow win;
};

LinkWindow::LinkWindow(LinkWindowSpec layout) : spec_(std::move(layout)), impl_(new Impl(spec_)) {
  ui::Window& w = impl_->win.window();
  dict::Globals& g = dict::globals();
  const std::string field = spec_.pathField;
  w.sheet("?Sheet1");
  w.tab("?Tab1", "Parámetros", "?Sheet1");
  w.group("?Group1", spec_.fileCaption).in("?Tab1");
  // The entry works straight on the ENL buffer, where the link later reads the path. The field
  // name is captured by copy because these functions outlive the constructor.
  ui::Control& path = w.entry("?ENL:" + field, "s60",
                              ui::bind([field] { return dict::table("ENL").rec().text(field); },
                                       [field](std::string_view v) {
                                         dict::table("ENL").rec().setText(field, v);
                                         return true;
                                       }))
                          .in("?Group1");
  if (!spec_.pathTip.empty()) path.tip(spec_.pathTip);
  if (spec_.ownFields) spec_.ownFields(w);
  w.check("?LOC:BRRFIL", "Borrar Exportación Anterior ", ui::bindBool(erase_))
      .tip("Borrar Exportación Anterior")
      .in("?Tab1");
  w.progress("?GLO:TREG", dict::bindVar(g.GLO_TREG))
      .in("?Tab1");
  w.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  w.button("?Close", "Cancelar").setIcon("cancelar.ico");
}

LinkWindow::~LinkWindow() { delete impl_; }

ui::Window& LinkWindow::window() { return impl_->win.window(); }

void LinkWindow::run(const std::function<void(LinkWindow&)>& link) {
  dict::PlainWindow& pw = impl_->win;
  ui::Window& w = pw.window();
  if (pw.open()) {
    while (auto ev = pw.accept()) {
      if (ev->accepted("?Close")) {
        pw.close(dict::kCancelled);
      } else if (ev->accepted("?Button2")) {
        // Brings what is on screen into the bound variables before the link reads them.
        w.update();
        {
          // The inner block ends the journal entry once the link returns, before the window
          // closes.
          RunJournal run(spec_.procedure);
          link(*this);
        }
        w.display();
        pw.close(dict::kCompleted);
      }
    }
  }
  pw.finish();
}

}  // namespace qx::vrn
