/*
 * Builds the accounting menu window and runs its event loop. The entries are bound to globals, so
 * the work file names and the period range typed here are what the windows opened from it read.
 * Two PeriodBound objects serve the "Desde" and "Hasta" rows through one shared branch of the
 * loop. A local refresh decides which step buttons show from the two file names and the number of
 * ENN records; it runs once on opening and again after each generation.
 */
#include "qxvrn/accounting/menu.h"

#include <string>

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/accounting/export.h"
#include "qxvrn/accounting/generation.h"
#include "qxvrn/accounting/voucher.h"
#include "qxvrn/consolidation/period_bound.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/settings.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/lookup.h"
#include "suite/dictionary/windows/process.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

void Tvrn_MnuGenCnt() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:MnuGenCnt", {"?glo:mek", "?Glo:ENN", "?glo:ano_d", "?glo:ano_h", "?glo:mes_d",
                                          "?glo:mes_h", "?glo:prd_h", "?CallLookup:2", "?glo:prd_d", "?CallLookup",
                                          "?BtnGenCmp", "?BtnInfxCmp", "?BtnExpCmp", "?Close"});
  dict::PlainWindow w("Procesos de Contabilización", frame);
  ui::Window& win = w.window();
  win.sheet("?Sheet1");
  win.tab("?Tab1", "Parámetros", "?Sheet1");
  win.prompt("?Prompt1", "Archivo Consolidado (MEK) :").in("?Tab1");
  win.entry("?GLO:MEK", "s60", dict::bindVar(g.GLO_MEK)).in("?Tab1");
  win.prompt("?Prompt2", "Archivo de Contabilizacion (ENN) :").in("?Tab1");
  win.entry("?GLO:ENN", "s60", dict::bindVar(g.GLO_ENN)).in("?Tab1");
  win.prompt("?Prompt3", "PERIODOS").in("?Tab1");
  win.prompt("?Prompt4", "Desde :").in("?Tab1");
  win.entry("?GLO:ANO_D", "s4", dict::bindVar(g.GLO_ANO_D)).in("?Tab1");
  win.entry("?GLO:MES_D", "s2", dict::bindVar(g.GLO_MES_D)).in("?Tab1");
  win.entry("?GLO:PRD_D", "s2", dict::bindVar(g.GLO_PRD_D)).in("?Tab1");
  win.button("?CallLookup", "...").in("?Tab1");
  win.prompt("?Prompt5", "Hasta :").in("?Tab1");
  win.entry("?GLO:ANO_H", "s4", dict::bindVar(g.GLO_ANO_H)).in("?Tab1");
  win.entry("?GLO:MES_H", "s2", dict::bindVar(g.GLO_MES_H)).in("?Tab1");
  win.entry("?GLO:PRD_H", "s2", dict::bindVar(g.GLO_PRD_H)).in("?Tab1");
  win.button("?CallLookup:2", "...").in("?Tab1");
  win.button("?BtnGenCmp", "&Generación").in("?Tab1");
  win.button("?BtnInfxCmp", "&Informe x Comprobante").in("?Tab1");
  win.button("?BtnExpCmp", "&Exportación").in("?Tab1");
  win.button("?Close", "Salir ").setIcon("Exits.ico");

  // The two bounds differ only in their three globals and the year entry that triggers the
  // look-up; both choose from the same window.
  PeriodBound from(g.GLO_ANO_D, g.GLO_MES_D, g.GLO_PRD_D, "?GLO:ANO_D");
  PeriodBound to(g.GLO_ANO_H, g.GLO_MES_H, g.GLO_PRD_H, "?GLO:ANO_H");
  from.lookup.window = to.lookup.window = siblings::NOM_SLCCPR;

  // All three steps are hidden first, so a blank MEK or ENN name leaves none of them on offer.
  // With both names filled in, the generation always shows, and the other two only if ENN has at
  // least one record.
  auto refresh = [&] {
    for (const char* b : {"?BtnGenCmp", "?BtnInfxCmp", "?BtnExpCmp"}) win.at(b).hide();
    if (!blank(g.GLO_MEK.get()) && !blank(g.GLO_ENN.get())) {
      // Counting opens ENN and creates it when missing, so this runs only once both names are
      // known to be filled in.
      const bool entries = ennRecords() > 0;
      for (WorkFile f : {WorkFile::ENN, WorkFile::MEK}) {
        Status saved = saveWorkFilePath(f);
        // A name that cannot be saved is reported and nothing more: the buttons below are still
        // shown and the session goes on with the names in the globals.
        if (!saved.ok())
          ui::message("No se pudo guardar el nombre del archivo en " + std::string(kMvornIni) + ": " + saved.text,
                      "", ui::Icon::Question);
      }
      win.at("?BtnGenCmp").hide(false);
      win.at("?BtnInfxCmp").hide(!entries);
      win.at("?BtnExpCmp").hide(!entries);
    }
    win.display();
  };
  if (w.open()) {
    dict::table("CPR");
    // The stored ENN name has to be in place before the first refresh, which tests it and then
    // saves both names back.
    loadWorkFilePath(WorkFile::ENN);
    refresh();
    while (auto ev = w.accept()) {
      if (ev->kind != ui::EventKind::Accepted) continue;
      for (PeriodBound* b : {&from, &to}) {
        const bool entry = ev->accepted(b->lookup.control);
        const bool button = ev->accepted(b == &from ? "?CallLookup" : "?CallLookup:2");
        if (!entry && !button) continue;
        // Brings the typed text into the globals first, so that the look-up starts from what the
        // screen shows.
        win.update();
        // A cancelled look-up from the entry puts the cursor back on the year and takes nothing.
        if (button) dict::lookUpAtOnce(w, b->lookup);
        // For the button the look-up has already run above, and the short circuit keeps it from
        // running a second time; lookUp is reached only when the year entry itself was accepted.
        if (button || dict::lookUp(w, b->lookup)) {
          b->takeMonthAndPeriod();
          // A new first period is also the last, until the user says otherwise.
          if (b == &from && !blank(g.GLO_ANO_D.get())) {
            // This overwrites a last period chosen earlier, so the range is best filled from the
            // first period on. Taking 2024, 03, 01 as the first gives 2024, 03, 01 as the last
            // too; with a blank first year the last period stays as it was.
            g.GLO_ANO_H = g.GLO_ANO_D.get();
            g.GLO_MES_H = g.GLO_MES_D.get();
            g.GLO_PRD_H = g.GLO_PRD_D.get();
          }
        }
        win.display();
      }
      if (ev->accepted("?Close")) {
        w.close(dict::kCompleted);
      } else if (ev->accepted("?BtnGenCmp")) {
        // File names still being edited must reach the globals before the generation window opens.
        win.update();
        dict::callWindow(Tvrn_WdwGenCnt, dict::kNoRequest);
        // The run may have filled or emptied ENN, so the voucher and export buttons are decided
        // anew.
        refresh();
      } else if (ev->accepted("?BtnInfxCmp")) {
        dict::callWindow(Tvrn_WdwRptCnt, dict::kNoRequest);
      } else if (ev->accepted("?BtnExpCmp")) {
        dict::callWindow(Tvrn_WdwExpCnt, dict::kNoRequest);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:MNUGENCNT", Tvrn_MnuGenCnt);

}  // namespace qx::vrn
