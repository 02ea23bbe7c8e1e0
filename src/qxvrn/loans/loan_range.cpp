/*
 * Shows a window whose two entries are bound straight to the global range ends, then hands control
 * to the caller's work. The table kEnds drives both the building of the controls and the event
 * loop, while the layout supplies what differs between callers. Cancelling leaves the loop without
 * running the work; accepting runs it only once both ends are filled in.
 */
#include "qxvrn/loans/loan_range.h"

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/lookup.h"

namespace qx::vrn {

namespace {

struct RangeEnd {
  const char* entry;
  const char* button;
  const char* tip;
  // A function instead of a reference, so that building this static table does not touch the
  // globals; they are looked up when the window runs.
  dict::TextVar& (*var)();
};

dict::TextVar& first() { return dict::globals().GLO_NRO_INI; }
dict::TextVar& last() { return dict::globals().GLO_NRO_FINAL; }

const RangeEnd kEnds[] = {{"?GLO:NRO_INI", "?CallLookup", "Documento Inicial", first},
                          {"?GLO:NRO_FINAL", "?CallLookup:2", "Documento Final", last}};

}  // namespace

void runLoanRangeWindow(const LoanRangeLayout& layout) {
  ProcedureFrame frame(layout.procedure,
                       {"?glo:Nro_ini", "?CallLookup", "?glo:Nro_final", "?CallLookup:2", "?OkButton", "?Cancel"});
  dict::PlainWindow w(layout.title, frame);
  ui::Window& win = w.window();
  if (layout.headings) {
    win.prompt("?Desde", "Desde");
    win.prompt("?Hasta", "Hasta");
  }
  win.prompt("?Documento", "Documento :");
  std::vector<dict::FieldLookup> lookups;
  for (const RangeEnd& e : kEnds) {
    win.entry(e.entry, layout.picture, dict::bindVar(e.var())).tip(e.tip);
    win.button(e.button, "...");
    // Pushed in the order of kEnds, because the event loop pairs lookups[i] with kEnds[i]; adding
    // to one without the other would break the match.
    lookups.push_back({e.entry, "MPC", "MPCLLAVE", layout.lookup});
  }
  win.button("?OkButton", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Cancel", "Cancelar").setIcon("cancelar.ico");
  if (layout.progress) {
    dict::LongVar& treg = dict::globals().GLO_TREG;
    win.progress("?GLO:TREG", dict::bindVar(treg));
  }
  if (layout.onOpen) layout.onOpen();
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Cancel")) {
        w.close();
        break;
      }
      for (std::size_t i = 0; i < lookups.size(); ++i) {
        if (ev->accepted(kEnds[i].button)) dict::lookUpAtOnce(w, lookups[i]);
        else if (ev->accepted(kEnds[i].entry)) dict::lookUp(w, lookups[i]);
      }
      if (!ev->accepted("?OkButton")) continue;
      win.update();
      // The first blank end wins: with both blank, the user is asked for the initial number and
      // the focus goes there.
      const RangeEnd* missing = blank(first().get()) ? &kEnds[0] : blank(last().get()) ? &kEnds[1] : nullptr;
      if (missing) {
        ui::message(missing == &kEnds[0] ? "Debe indicar prestamo inicial " : "Debe indicar prestamo final", "Mensaje",
                    ui::Icon::Information);
        win.focus(missing->entry);
        continue;
      }
      layout.run(w);
      // The window closes after a single run, whatever the work did, since run returns nothing to
      // test.
      w.close(dict::kCompleted);
    }
  }
  w.finish();
}

}  // namespace qx::vrn
