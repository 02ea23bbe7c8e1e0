#include "qxvrn/links/hub.h"

#include <array>
#include <string>

#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/os/env.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "qxvrn/consolidation/mek.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/frame/settings.h"
#include "qxvrn/tables/enl.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/lookup.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"
#include "suite/siblings/services.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::vrn {

namespace {

// The ten buttons, in window order (left column, right column, row by row), with the procedure
// each starts by its exported name.
struct LinkButton {
  const char* control;
  const char* text;
  const char* exported;
};
constexpr std::array<LinkButton, 10> kButtons{{
    {"?Button5", "&Consolidacion", "TVRN:WINCONSOL"},
    {"?Button10", "Enlace de Centro de Costo", "TVRN:MNUGENANN"},
    {"?Button6", "Enlace &Contable", "TVRN:MNUGENCNT"},
    {"?Button11", "Enlace de &MUTRA", "TVRN:WDWEXPMUT"},
    {"?Button7", "Enlace de &Mantenimiento", "TVRN:WDWEXPMTO"},
    {"?Button12", "Enlace de &Vivienda", "TVRN:WDWEXPVIV"},
    {"?Button8", "Enlace de &Prestamos", "TVRN:WDWEXPPRE"},
    {"?Button13", "Enlace de &Saldos", "TVRN:WDWEXPSLD"},
    {"?Button9", "Enlace de &Cooperativa", "TVRN:WDWEXPCOO"},
    {"?Button14", "Enlace de &Empleados", "TVRN:WDWEXPEMP"},
}};

class Hub {
 public:
  Hub()
      : g_(dict::globals()),
        frame_("Tvrn:MnuWinSpe",
               {"?GLO:TIPO_NOM", "?GLO:CLASE_NOM", "?CallLookNOM", "?GLO:ANO", "?GLO:MES", "?GLO:PRD",
                "?CallLookCPR", "?glo:ano_m", "?glo:mes_m", "?CallLookCPC", "?Button5", "?Button10", "?Button6",
                "?Button11", "?Button7", "?Button12", "?Button8", "?Button13", "?Button9", "?Button14", "?Close"}),
        w_("Enlaces Especiales", frame_),
        win_(w_.window()),
        nom_(dict::table("NOM")),
        cpr_(dict::table("CPR")),
        cpc_(dict::table("CPC")),
        names_(dict::tableDef("NOM")) {
    build();
  }

  void run() {
    if (w_.open()) {
      opening();
      while (auto ev = w_.accept()) {
        if (ev->kind != ui::EventKind::Accepted) continue;
        accepted(ev->control);
      }
    }
    w_.finish();
  }

 private:
  void build() {
    win_.sheet("?Sheet1");
    win_.tab("?Tab1", "Parámetros", "?Sheet1");
    win_.prompt("?Prompt1", "Nómina :").in("?Tab1");
    win_.entry("?GLO:TIPO_NOM", "s2", dict::bindVar(g_.GLO_TIPO_NOM)).in("?Tab1");
    win_.entry("?GLO:CLASE_NOM", "s2", dict::bindVar(g_.GLO_CLASE_NOM)).in("?Tab1");
    win_.button("?CallLookNOM", "...").in("?Tab1");
    win_.string("?LOC:NOMINA", "s40", ui::bindText(payrollName_)).in("?Tab1");
    win_.prompt("?Prompt2", "Periodo :").in("?Tab1");
    win_.entry("?GLO:ANO", "s4", dict::bindVar(g_.GLO_ANO)).in("?Tab1");
    win_.entry("?GLO:MES", "s2", dict::bindVar(g_.GLO_MES)).in("?Tab1");
    win_.entry("?GLO:PRD", "s2", dict::bindVar(g_.GLO_PRD)).in("?Tab1");
    win_.button("?CallLookCPR", "...").in("?Tab1");
    win_.prompt("?Prompt3", "Contable :").in("?Tab1");
    win_.entry("?GLO:ANO_M", "s6", dict::bindVar(g_.GLO_ANO_M)).in("?Tab1");
    win_.entry("?GLO:MES_M", "s2", dict::bindVar(g_.GLO_MES_M)).in("?Tab1");
    win_.button("?CallLookCPC", "...").in("?Tab1");
    win_.string("?LOC:CONTABLE", "s30", ui::bindText(accountingName_)).in("?Tab1");
    for (const LinkButton& b : kButtons) win_.button(b.control, b.text).hide();
    win_.button("?Close", "Salir").setIcon("Exits.ico");
  }

  // Opening, just before the window takes events.
  void opening() {
    loadLinkParameters();
    readFileName();
    refresh();
    win_.display();
  }

  void accepted(const std::string& control) {
    auto is = [&](std::string_view name) { return sameName(control, name); };
    if (is("?Close")) return w_.close();
    if (is("?GLO:TIPO_NOM")) return payrollEntry();
    if (is("?CallLookNOM")) return payrollButton();
    if (is("?GLO:ANO")) return yearEntry();
    if (is("?CallLookCPR")) return periodButton();
    if (is("?GLO:ANO_M")) return accountingYearEntry();
    if (is("?CallLookCPC")) return accountingButton();
    for (const LinkButton& b : kButtons) {
      if (!is(b.control)) continue;
      win_.update();
      startProcedure(b.exported);
      win_.display();
      // The consolidation may have filled the file: the links are offered without reopening.
      if (is("?Button5")) {
        refresh();
        win_.display();
      }
      return;
    }
  }

  // The three look-ups put only their entry's value into the buffer: the rest of the key is what
  // the last choice or refresh left there.
  static dict::FieldLookup lookupOf(const char* control, const char* table, const char* field,
                                    void (*window)()) {
    dict::FieldLookup l{control, table, std::string(table) + "LLAVE", window};
    l.keyOf = [field](std::string_view value, dict::Record& looked) { looked.setText(field, value); };
    l.chosen = [field](const dict::Record& looked) { return looked.text(field); };
    return l;
  }
  const dict::FieldLookup payroll_ = lookupOf("?GLO:TIPO_NOM", "NOM", "TIPO_NOM", siblings::NOM_SLCNOM);
  const dict::FieldLookup period_ = lookupOf("?GLO:ANO", "CPR", "ANO", siblings::NOM_SLCCPR);
  const dict::FieldLookup accounting_ = lookupOf("?GLO:ANO_M", "CPC", "ANO", siblings::CO2_BRWCPC);

  // Payroll type entry.
  void payrollEntry() {
    win_.update();
    if (dict::lookUp(w_, payroll_)) newPayroll();
  }

  // Payroll lookup button.
  void payrollButton() {
    dict::lookUpAtOnce(w_, payroll_);
    newPayroll();
  }

  void newPayroll() {
    g_.GLO_CLASE_NOM = nom_.rec().text("CLASE_NOM");
    readFileName();
    refresh();
    win_.display();
  }

  // Payroll year entry.
  void yearEntry() {
    win_.update();
    const std::string typed = g_.GLO_ANO.get();
    if (dict::lookUp(w_, period_) && ofThePayroll(typed)) newPeriod();
  }

  // Payroll period lookup button.
  void periodButton() {
    win_.update();
    const std::string before = g_.GLO_ANO.get();
    if (dict::lookUpAtOnce(w_, period_) && !ofThePayroll(before)) return;
    newPeriod();
  }

  // A period chosen in the look-up must be one of the payroll on screen: another payroll's would
  // leave every button hidden without a word. It is refused with a message and the year goes back.
  bool ofThePayroll(const std::string& year) {
    const dict::Record& p = cpr_.rec();
    if (textEq(p.text("TIPO_NOM"), g_.GLO_TIPO_NOM.get()) && textEq(p.text("CLASE_NOM"), g_.GLO_CLASE_NOM.get()))
      return true;
    const std::string theirs = rtrimmed(p.text("TIPO_NOM")) + " " + rtrimmed(p.text("CLASE_NOM"));
    const bool chosen = !blank(g_.GLO_TIPO_NOM.get()) && !blank(g_.GLO_CLASE_NOM.get());
    const std::string ours = rtrimmed(g_.GLO_TIPO_NOM.get()) + " " + rtrimmed(g_.GLO_CLASE_NOM.get());
    ui::message("El periodo elegido es de la nómina " + theirs + "; " +
                    (chosen ? "elija un periodo de la nómina " + ours + "." : std::string("elija primero la nómina.")),
                "Enlaces Especiales", ui::Icon::Information);
    g_.GLO_ANO = year;
    refresh();
    win_.display();
    win_.focus("?GLO:ANO");
    return false;
  }

  // A payroll period was chosen: the accounting period defaults to it.
  void newPeriod() {
    g_.GLO_MES = cpr_.rec().text("MES");
    g_.GLO_PRD = cpr_.rec().text("PERIODO");
    cpc_.rec().setText("ANO", g_.GLO_ANO.get());
    cpc_.rec().setText("MES", g_.GLO_MES.get());
    g_.GLO_ANO_M = g_.GLO_ANO.get();
    g_.GLO_MES_M = g_.GLO_MES.get();
    g_.GLO_F_PERIODO = cpr_.rec().date("FECHA");
    refresh();
    win_.display();
  }

  // Accounting year entry.
  void accountingYearEntry() {
    win_.update();
    if (dict::lookUp(w_, accounting_)) newAccountingPeriod();
  }

  // Accounting period lookup button.
  void accountingButton() {
    dict::lookUpAtOnce(w_, accounting_);
    newAccountingPeriod();
  }

  void newAccountingPeriod() {
    g_.GLO_MES_M = cpc_.rec().text("MES");
    refresh();
    win_.display();
  }

  // GLO:MEK for the payroll: empty without a payroll, else the settings entry or its default.
  void readFileName() {
    g_.GLO_MEK.clear();
    if (!blank(rtrimmed(g_.GLO_TIPO_NOM.get()) + rtrimmed(g_.GLO_CLASE_NOM.get()))) loadWorkFilePath(WorkFile::MEK);
  }

  // Decides which buttons are offered.
  void refresh() {
    bool error = false;
    for (dict::TextVar* v : {&g_.GLO_MEK, &g_.GLO_CLASE_NOM, &g_.GLO_TIPO_NOM, &g_.GLO_ANO, &g_.GLO_MES, &g_.GLO_PRD,
                             &g_.GLO_ANO_M, &g_.GLO_MES_M})
      error |= blank(v->get());

    dict::Record& cpr = cpr_.rec();
    cpr.clear();
    cpr.setText("TIPO_NOM", g_.GLO_TIPO_NOM.get());
    cpr.setText("CLASE_NOM", g_.GLO_CLASE_NOM.get());
    cpr.setText("ANO", g_.GLO_ANO.get());
    cpr.setText("MES", g_.GLO_MES.get());
    cpr.setText("PERIODO", g_.GLO_PRD.get());
    error |= !cpr_.fetch("CPRLLAVE");

    dict::Record& cpc = cpc_.rec();
    cpc.clear();
    cpc.setText("COMPANIA", g_.GLO_CIAUSR.get());
    cpc.setText("ANO", g_.GLO_ANO_M.get());
    cpc.setText("MES", g_.GLO_MES_M.get());
    error |= !cpc_.fetch("CPCLLAVE");
    describe();

    for (const LinkButton& b : kButtons) win_.at(b.control).hide();
    if (error) return;

    const std::string path = rtrimmed(g_.GLO_MEK.get());
    os::FileInfo before;
    os::Env::current().info(path, before);
    const bool existed = before.exists;
    MekFile mek;
    if (!mek.open(path)) {
      // A file that could not be created stops the module; one that is there but cannot be used
      // is told. Either way the links stay hidden and the consolidation, which can make the file
      // anew, is offered.
      if (!existed) stopOpening("MEK", mek.error());
      else ui::message("No se puede usar el archivo " + mek.error().text, "", ui::Icon::Question);
      win_.at("?Button5").hide(false);
      return;
    }
    const bool filled = mek.records() > 0;
    g_.GLO_MEK = path;
    saveWorkFilePath(WorkFile::MEK);
    mek.close();
    if (filled) {
      for (const LinkButton& b : kButtons) win_.at(b.control).hide(false);
    } else {
      win_.at("?Button5").hide(false);
    }
  }

  // The descriptions beside the payroll and the accounting period (shown, never edited).
  void describe() {
    dict::Record& n = names_.rec();
    n.clear();
    n.setText("TIPO_NOM", g_.GLO_TIPO_NOM.get());
    n.setText("CLASE_NOM", g_.GLO_CLASE_NOM.get());
    payrollName_ = names_.fetch("NOMLLAVE") ? rtrimmed(n.text("DESCRIPCION")) : std::string();
    accountingName_.clear();
    if (cpc_.rec().id() <= 0) return;
    static const char* const kMonths[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                          "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    const std::string month = trimmed(cpc_.rec().text("MES"));
    const int m = month.size() <= 2 && !month.empty() && month.find_first_not_of("0123456789") == std::string::npos
                      ? std::stoi(month)
                      : 0;
    if (m >= 1 && m <= 12) accountingName_ = std::string(kMonths[m - 1]) + " de " + trimmed(cpc_.rec().text("ANO"));
    accountingName_ += (accountingName_.empty() ? "Semana " : ", semana ") + std::to_string(cpc_.rec().lng("SEMANA"));
  }

  dict::Globals& g_;
  ProcedureFrame frame_;
  dict::PlainWindow w_;
  ui::Window& win_;
  dict::Table& nom_;
  dict::Table& cpr_;
  dict::Table& cpc_;
  dict::Table names_;  // reads the payroll's description without touching the NOM buffer
  std::string payrollName_, accountingName_;
};

}  // namespace

void Tvrn_MnuWinSpe() { Hub().run(); }

QXVRN_PROCEDURE("TVRN:MNUWINSPE", Tvrn_MnuWinSpe);

}  // namespace qx::vrn
