/*
 * Runs a family of small update forms on the ENL table from a table of definitions. An exported
 * procedure passes its name to runNamed, findLinkForm finds the definition, and runLinkForm builds
 * the form from it: controlsOf gives the frame its control names, specOf gives the form its fields
 * and look-ups, and putOnTab arranges the window. Code fields are checked through the form's
 * look-ups, while the calendar date is handled by an event handler. A new field usually needs only
 * a new entry in the table.
 */
#include "qxvrn/config/link_parameters.h"

#include "platform/core/text.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/tables/enl.h"
#include "suite/dictionary/windows/form.h"
#include "suite/qsf55/qsf55.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

using L = LinkLookup;

constexpr const char* kSheet = "?CurrentTab";
constexpr const char* kTab = "?Tab:1";

// One name for each code field of a form, in window order. The length is also the limit: a form
// can have at most three code fields, as the housing form nen0054 does, because specOf and
// controlsOf index this array without a check.
const char* const kLookupButtons[] = {"?CallLookup", "?CallLookup:2", "?CallLookup:3"};

// The control name of a field's entry: ARH_EMP gives "?ENL:ARH_EMP". The frame's list and the
// calendar event both rely on this form.
std::string entryOf(const LinkField& f) { return "?ENL:" + f.field; }


// True for the fields whose value must exist in another table and which therefore get a "..."
// button. The calendar date has a look-up kind as well, but no table behind it.
bool isCode(const LinkField& f) { return f.lookup == L::Grouping || f.lookup == L::UnionRelation; }

dict::FormSpec specOf(const LinkForm& form) {
  dict::FormSpec s;
  s.title = form.title;
  s.tableCode = "ENL";
  s.image = [](const dict::Record& r) { return enlImage().of(r); };
  s.imageSize = kEnlRecordSize;
  int buttons = 0;
  for (const LinkField& f : form.fields) {
    dict::FormField ff;
    ff.field = "ENL:" + f.field;
    ff.prompt = f.prompt;
    ff.picture = f.picture;
    ff.tip = f.tip;
    // The calendar date is outside the administrator's field restrictions.
    ff.inFieldList = f.lookup != L::Calendar;
    s.fields.push_back(std::move(ff));
    if (!isCode(f)) continue;
    dict::FormLookup l;
    l.field = "ENL:" + f.field;
    // The counter moves on code fields only, so the first code gets "?CallLookup" wherever it
    // stands in the form. controlsOf counts in the same way, and the two must stay in step for the
    // frame to name the right buttons.
    l.button = kLookupButtons[buttons++];
    // isCode lets just two kinds through, so the other branch can only be the union relation. A
    // further kind of code would need its own branch here.
    if (f.lookup == L::Grouping) {
      l.table = "AGC";
      l.key = "AGCLLAVE";
      l.window = siblings::CO2_BRWAGC;
    } else {
      l.table = "RSI";
      l.key = "RSILLAVE";
      l.window = siblings::COMUN_BRWRSI;
    }
    s.lookups.push_back(std::move(l));
  }
  return s;
}

// Entries and "..." buttons in window order, then the form's buttons; the calendar date is left
// out as it is of the field list.
std::vector<std::string> controlsOf(const LinkForm& form) {
  // For nen00500 this gives the entries ARH_CONT, FACTOR, FACTOR_SI and REL_SINDICAL, then
  // "?CallLookup" for the last of them, then "?OK", "?Cancel" and "?Help".
  std::vector<std::string> out;
  int buttons = 0;
  for (const LinkField& f : form.fields) {
    if (f.lookup == L::Calendar) continue;
    out.push_back(entryOf(f));
    if (isCode(f)) out.emplace_back(kLookupButtons[buttons++]);
  }
  for (const char* b : {"?OK", "?Cancel", "?Help"}) out.emplace_back(b);
  return out;
}

// Everything the form kind laid out goes on the one tab.
void putOnTab(dict::Form& f) {
  ui::Window& w = f.window();
  // The controls are noted before the sheet and the tab are created; otherwise these two would be
  // in the list as well and the tab would be placed inside itself.
  std::vector<ui::Control*> laidOut;
  for (const auto& c : w.controls()) laidOut.push_back(c.get());
  w.sheet(kSheet);
  w.tab(kTab, "General", kSheet);
  for (ui::Control* c : laidOut) {
    const std::string& n = c->name();
    // The form's own buttons stay outside the tab.
    if (sameName(n, "?OK") || sameName(n, "?Cancel") || sameName(n, "?Help")) continue;
    c->in(kTab);
  }
}

}  // namespace

// The list is built on first use and never changed, so the pointers findLinkForm returns and the
// references the running form keeps stay valid.
const std::vector<LinkForm>& linkForms() {
  static const std::vector<LinkForm> forms = {
      {"NEN0059", "nen0059", "Registro Parametros de Empleados",
       {{"ARH_EMP", "Archivo :", "s60", ""},
        {"REL_SINDICAL", "Relación Sindical Renunciantes :", "s2", "Relación Sindical", L::UnionRelation},
        {"F_CAMB_REG", "Fecha Vigencia Ley 50 :", "d6.", "", L::Calendar}}},
      {"NEN0060", "nen0060", "Registro Parametros de Consolidacion",
       {{"AGRUP_AJUSTE", "Agrupacion de Conceptos de Ajuste :", "s4", "", L::Grouping}}},
      {"NEN00500", "nen00500", "Registro Parametros Contables",
       {{"ARH_CONT", "Archivo :", "s60", ""},
        {"FACTOR", "Factor Prestacional :", "n7.2", "Factor"},
        {"FACTOR_SI", "Factor Prestacional Salario Integral :", "n7.2", ""},
        {"REL_SINDICAL", "Relación Sindical Renunciantes :", "s2", "Relación Sindical", L::UnionRelation}}},
      {"NEN0054", "nen0054", "Registro Parametros de Vivienda",
       {{"ARH_VIV", "Archivo :", "s60", "ARCHIVO DE DAVIVIENDA"},
        {"AGRUP_VIV", "Vivienda :", "s4", "", L::Grouping},
        {"AGRUP_VIV_CE", "Cesantias :", "s4", "", L::Grouping},
        {"AGRUP_VIV_ES", "Especiales :", "s4", "", L::Grouping}}},
      {"NEN0056", "nen0056", "Registro Parametros de Saldos",
       {{"ARH_SAL", "Archivo :", "s60", "SALDOS"},
        {"AGRUP_SAL", "Agrupacion de Conceptos :", "s4", "", L::Grouping}}},
      {"QXVRN:NEN0057", "QXVRN:nen0057", "Registro Parametros de Cooperativa",
       {{"ARH_COOP", "Archivo :", "s60", ""},
        {"AGRUP_COOP", "Agrupacion de Conceptos :", "s4", "", L::Grouping}}},
      {"NEN0052", "nen0052", "Registro Parametros de MUTRA",
       {{"ARH_MUTRA", "Archivo :", "s60", ""},
        {"AGRUP_MUTRA", "Agrupacion de Conceptos :", "s4", "", L::Grouping}}},
      {"NEN0051", "nen0051", "Registro Parametros de Mantenimiento",
       {{"ARH_MTO", "Archivo :", "s60", ""},
        {"AGRUP_MTO", "Agrupacion de Conceptos :", "s4", "", L::Grouping},
        {"AGRUP_MTO_AJ", "Ajuste Horas :", "s4", "", L::Grouping}}},
      {"NEN0055", "nen0055", "Registro Parametros de Prestamos",
       {{"ARH_PRE", "Archivo :", "s60", ""},
        {"AGRUP_PRE", "Agrupacion de Conceptos :", "s4", "", L::Grouping}}},
  };
  return forms;
}

// Callers may use either name in any case; nullptr means that no form has it, and the caller has
// to test for that unless the name is known to be in the list.
const LinkForm* findLinkForm(std::string_view name) {
  for (const LinkForm& f : linkForms())
    if (sameName(f.procedure, name) || sameName(f.exportedName, name)) return &f;
  return nullptr;
}

void runLinkForm(const LinkForm& form) {
  ProcedureFrame frame(form.procedure, controlsOf(form));
  dict::Form f(dict::tableDef("ENL"), specOf(form), frame);
  // This has to follow the construction of the form, which lays out the controls to be moved, and
  // come before the run that shows them.
  putOnTab(f);
  // Whatever was asked, the form works on the first row: change it, or insert it into an empty
  // table.
  f.onSetUp([](dict::Form& f) { f.setRequest(loadLinkParameters() ? dict::kChange : dict::kInsert); });
  // The handler answers true only for an accepted calendar date, which it deals with completely;
  // every other event gets false and is left to the form. Keeping the definition by reference is
  // sound because the form runs and ends within this call.
  f.onEvent([&form](dict::Form& f, const ui::Event& ev) {
    if (ev.kind != ui::EventKind::Accepted) return false;
    for (const LinkField& lf : form.fields) {
      if (lf.lookup != L::Calendar || !sameName(ev.control, entryOf(lf))) continue;
      ui::Window& w = f.window();
      // Stores the typed date in the record first, since the calendar is given its date from
      // there.
      w.update(ev.control);
      const int i = f.rec().index(lf.field);
      // The answer replaces the field each time the entry is accepted, and the display below shows
      // it.
      f.rec().setDate(i, qsf55::O_CALENDAR(f.rec().date(i), 0));
      w.display();
      return true;
    }
    return false;
  });
  f.run();
}

namespace {
// The result is dereferenced without a test, so a name passed here must be one of linkForms. The
// wrappers below each pass the procedure name of one entry.
void runNamed(std::string_view name) { runLinkForm(*findLinkForm(name)); }
}  // namespace

void nen0059() { runNamed("nen0059"); }
void nen0060() { runNamed("nen0060"); }
void nen00500() { runNamed("nen00500"); }
void nen0054() { runNamed("nen0054"); }
void nen0056() { runNamed("nen0056"); }
void QXVRN_nen0057() { runNamed("QXVRN:nen0057"); }
void nen0052() { runNamed("nen0052"); }
void nen0051() { runNamed("nen0051"); }
void nen0055() { runNamed("nen0055"); }

// The registered names repeat the exportedName values of the table, so renaming a form means
// changing both places.
QXVRN_PROCEDURE("NEN0059", nen0059);
QXVRN_PROCEDURE("NEN0060", nen0060);
QXVRN_PROCEDURE("NEN00500", nen00500);
QXVRN_PROCEDURE("NEN0054", nen0054);
QXVRN_PROCEDURE("NEN0056", nen0056);
QXVRN_PROCEDURE("QXVRN:NEN0057", QXVRN_nen0057);
QXVRN_PROCEDURE("NEN0052", nen0052);
QXVRN_PROCEDURE("NEN0051", nen0051);
QXVRN_PROCEDURE("NEN0055", nen0055);

}  // namespace qx::vrn
