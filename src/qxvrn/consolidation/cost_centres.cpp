/*
 * Rebuilds the ANN records of one payroll and period from MEK, and runs the windows that start
 * this and the reports. The menu takes both file names and opens the generation window, which
 * hands a watcher to a Generation; that object clears the period first, then copies row by row
 * through the look-ups. Progress travels through GLO:TREG and GLO:DESC, set before the watcher is
 * asked whether to go on. Payroll and period must be in the globals before a Generation is built.
 */
#include "qxvrn/consolidation/cost_centres.h"


#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/files/record_fields.h"
#include "platform/ui/driver.h"
#include "qxvrn/consolidation/ann.h"
#include "qxvrn/consolidation/cost_centre_reports.h"
#include "qxvrn/consolidation/distribution_lookups.h"
#include "qxvrn/consolidation/mek.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/settings.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

namespace {

using files::fitText;

// One run: the keys are fixed at construction and the look-up caches last as long as the object.
class Generation {
 public:
  explicit Generation(GenerationWatcher* w)
      : w_(w),
        g_(dict::globals()),
        tpCl_(rtrimmed(g_.GLO_TIPO_NOM.get()) + rtrimmed(g_.GLO_CLASE_NOM.get())),
        perPro_(fitText(g_.GLO_ANO.get(), 4) + fitText(g_.GLO_MES.get(), 2) + fitText(g_.GLO_PRD.get(), 2)) {}

  GenerationResult run() {
    GenerationResult r;
    bool hasMek = mek_.open(g_.GLO_MEK.get(), false);
    if (!ann_.open(g_.GLO_ANN.get(), false)) {
      stopOpening("ANN", ann_.error());
      r.outcome = GenerationResult::Outcome::Cancelled;
      return r;
    }
    // With no movement the run ends before clear(), so the period's existing ANN records stay.
    if (!hasMek || mek_.records() == 0) {
      r.outcome = GenerationResult::Outcome::NoMovement;
    } else {
      ann_.setBuffered(true);
      // copy() runs only after a complete clear(), or old and new rows of the period would mix.
      // Stopping does not undo what was already done; the next run of the period clears again.
      if (!clear(r) || !copy(r)) r.outcome = GenerationResult::Outcome::Cancelled;
    }
    // Closed after a cancel too, and checked, as a failure may surface only here once writing is
    // buffered.
    if (!ann_.close()) stopWriting("ANN", ann_.error());
    mek_.close();
    r.settings = saveWorkFilePath(WorkFile::ANN);
    g_.GLO_TREG = 0;
    return r;
  }

 private:
  bool step(long long done, long long total) {
    g_.GLO_TREG = dict::percentOf(done, total);
    return !w_ || w_->step();
  }

  // The period's records go; those of other periods stay.
  bool clear(GenerationResult& r) {
    long long total = static_cast<long long>(ann_.records()), read = 0;
    AnnRecord key;
    key.TP_CL = tpCl_;
    key.PER_PRO = perPro_;
    // Positions on the first two key parts, payroll and period; the loop relies on key order and
    // ends at the first record that differs in either.
    ann_.set(AnnFile::LLAVE, key, 2);
    AnnRecord a;
    while (ann_.next(a)) {
      if (!textEq(a.TP_CL, tpCl_) || !textEq(a.PER_PRO, perPro_)) break;
      g_.GLO_DESC = "Limpiando ANN ";
      if (!ann_.remove()) stopWriting("ANN", ann_.error());
      ++r.cleared;
      if (!step(++read, total)) return false;
    }
    return true;
  }

  bool copy(GenerationResult& r) {
    long long total = static_cast<long long>(mek_.records()), read = 0;
    mek_.set();
    MekRecord m;
    while (mek_.next(m)) {
      // Rows of other payrolls count towards the percentage, but the watcher is asked only on rows
      // of this one.
      ++read;
      g_.GLO_DESC = "ANN " + fitText(m.EMPLEADO, 12) + " " + fitText(m.CONCEPTO, 4);
      g_.GLO_TREG = dict::percentOf(read, total);
      // Every period's rows of the payroll are taken: MEK may hold several appended runs.
      if (!textEq(m.TP_CL(), tpCl_)) continue;
      if (!step(read, total)) return false;
      const auto& employee = look_.employee(rtrimmed(m.EMPLEADO));
      // Rows with an unknown employee, and below those whose concept has no distribution, are left
      // out and not counted in added.
      if (!employee) continue;
      std::string code = rtrimmed(m.CONCEPTO);
      // Replaced before the distribution look-up, so group, account and the stored concept all
      // follow the equivalent code.
      if (employee->renouncer) code = look_.equivalent(code);
      auto d = look_.distribution(code);
      if (!d) continue;
      AnnRecord a;
      a.TP_CL = tpCl_;
      // The selected period, not the row's own: with "20240301" selected, a MEK row of "20240201"
      // is also filed under "20240301".
      a.PER_PRO = perPro_;
      a.CCOSTO = m.CCOSTO;
      a.GRUPO = d->group;
      a.CONCEPTO = code;
      // For "041", tested after the equivalence, the cost centre decides the account: "2215" when
      // sales() is true, "4015" otherwise. The distribution's own account is then ignored, though
      // its row must exist.
      a.CUENTA = code == "041" ? (look_.sales(rtrimmed(m.CCOSTO)) ? "2215" : "4015") : d->account;
      a.TIPO_C = m.TIPO_C;
      a.VALOR = m.VALOR;
      a.HORAS = m.HORAS;
      if (!ann_.add(a)) stopWriting("ANN", ann_.error());
      ++r.added;
    }
    return true;
  }

  GenerationWatcher* w_;
  dict::Globals& g_;
  std::string tpCl_, perPro_;
  MekFile mek_;
  AnnFile ann_;
  DistributionLookups look_;
};

}  // namespace

GenerationResult generateCostCentres(GenerationWatcher* watcher) { return Generation(watcher).run(); }

long long annRecords() {
  AnnFile ann;
  if (!ann.openOrStop(dict::globals().GLO_ANN.get())) return 0;
  long long n = static_cast<long long>(ann.records());
  ann.close();
  return n;
}

namespace {

// Passes the percentage Generation has just put in GLO:TREG to the window; it keeps a reference,
// so the window must outlive it.
class WindowWatcher final : public GenerationWatcher {
 public:
  explicit WindowWatcher(dict::PlainWindow& w) : w_(w) {}
  bool step() override { return w_.progress(dict::globals().GLO_TREG, 100, "?Close"); }

 private:
  dict::PlainWindow& w_;
};

}  // namespace

void Tvrn_WdwGenANN() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:WdwGenANN", {"?glo:ann", "?Button2", "?Close"});
  dict::PlainWindow w("Generacion CCosto", frame);
  ui::Window& win = w.window();
  win.sheet("?Sheet1");
  win.tab("?Tab1", "Parámetros", "?Sheet1");
  win.group("?Group1", "Archivo de Enlace de Ccosto").in("?Tab1");
  win.entry("?GLO:ANN", "s60", dict::bindVar(g.GLO_ANN)).in("?Group1");
  w.addProgress("?Progress1", "?GLO:DESC");
  win.at("?GLO:DESC").in("?Tab1");
  win.at("?Progress1").in("?Tab1");
  win.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win.button("?Close", "Cancelar").setIcon("cancelar.ico");
  if (w.open()) {
    while (auto ev = w.accept()) {
      if (ev->accepted("?Close")) {
        w.close();
      } else if (ev->accepted("?Button2")) {
        win.update();
        w.startProcess();
        WindowWatcher watcher(w);
        GenerationResult r = generateCostCentres(&watcher);
        w.endProcess();
        if (r.outcome == GenerationResult::Outcome::NoMovement)
          ui::message("NO EXISTE MOVIMIENTO CONSOLIDADO", "", ui::Icon::Question);
        if (!r.settings.ok())
          ui::message("No se pudo guardar el nombre del archivo en " + std::string(kMvornIni) + ": " + r.settings.text,
                      "", ui::Icon::Question);
        // Closes after a single run; NoMovement counts as cancelled for the caller, just like a
        // stopped run.
        w.close(r.outcome == GenerationResult::Outcome::Done ? dict::kCompleted : dict::kCancelled);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:WDWGENANN", Tvrn_WdwGenANN);

void Tvrn_MnuGenANN() {
  dict::Globals& g = dict::globals();
  ProcedureFrame frame("Tvrn:MnuGenANN",
                       {"?glo:mek", "?glo:ann", "?BtnGenCmp", "?BtnInfxCmp", "?BtnExpCmp", "?Button5", "?Close"});
  dict::PlainWindow w("Procesos de Centros de Costo", frame);
  ui::Window& win = w.window();
  loadWorkFilePath(WorkFile::ANN);
  win.sheet("?Sheet1");
  win.tab("?Tab1", "Parámetros", "?Sheet1");
  win.prompt("?Prompt1", "Archivo Consolidado (MEK) :").in("?Tab1");
  win.entry("?GLO:MEK", "s60", dict::bindVar(g.GLO_MEK)).in("?Tab1");
  win.prompt("?Prompt2", "Archivo CCosto (ANN) :").in("?Tab1");
  win.entry("?GLO:ANN", "s60", dict::bindVar(g.GLO_ANN)).in("?Tab1");
  const char* steps[] = {"?BtnGenCmp", "?BtnInfxCmp", "?BtnExpCmp", "?Button5"};
  win.button("?BtnGenCmp", "&Generación").in("?Tab1");
  win.button("?BtnInfxCmp", "&Informe Ccosto Grupo Concepto").in("?Tab1");
  win.button("?BtnExpCmp", "&Informe Grupo Concepto del Periodo").in("?Tab1");
  win.button("?Button5", "Informe Grupo Concepto Acumulado").in("?Tab1");
  win.button("?Close", "Salir ").setIcon("Exits.ico");
  // Starts with all four step buttons hidden, so a blank MEK or ANN name leaves only "?Close".
  auto refresh = [&] {
    for (const char* b : steps) win.at(b).hide();
    if (!blank(g.GLO_MEK.get()) && !blank(g.GLO_ANN.get())) {
      // annRecords() creates a missing ANN, which the generation itself would not do, so this has
      // to come before the generation is offered.
      bool records = annRecords() > 0;
      Status saved = saveWorkFilePath(WorkFile::ANN);
      if (!saved.ok())
        ui::message("No se pudo guardar el nombre del archivo en " + std::string(kMvornIni) + ": " + saved.text, "",
                    ui::Icon::Question);
      win.at("?BtnGenCmp").hide(false);
      for (const char* b : {"?BtnInfxCmp", "?BtnExpCmp", "?Button5"}) win.at(b).hide(!records);
    }
    win.display();
  };
  if (w.open()) {
    refresh();
    while (auto ev = w.accept()) {
      if (ev->kind != ui::EventKind::Accepted) continue;
      win.update();
      if (ev->accepted("?Close")) {
        w.close(dict::kCompleted);
      } else if (ev->accepted("?BtnGenCmp")) {
        dict::callWindow(Tvrn_WdwGenANN, dict::kNoRequest);
        // The run may have filled or emptied ANN, so the report buttons are decided again.
        refresh();
      } else if (ev->accepted("?BtnInfxCmp")) {
        dict::callWindow(Tvrn_Nen620, dict::kNoRequest);
      } else if (ev->accepted("?BtnExpCmp")) {
        dict::callWindow(Tvrn_Nen630r, dict::kNoRequest);
      } else if (ev->accepted("?Button5")) {
        dict::callWindow(Tvrn_Nen640, dict::kNoRequest);
      }
    }
  }
  w.finish();
}

QXVRN_PROCEDURE("TVRN:MNUGENANN", Tvrn_MnuGenANN);

}  // namespace qx::vrn
