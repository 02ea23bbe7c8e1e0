#include "qxvrn/config/maintenance_cost_centres.h"

#include "platform/core/text.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/form.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

using dict::Form;
using dict::Record;

constexpr const char* kCostCentre = "?CCM:CCOSTO";
constexpr const char* kLookupButton = "?Button4";
constexpr const char* kCostLevel = "Ccosto";

// --- browse --------------------------------------------------------------------------------

dict::BrowseSpec browseSpec() {
  dict::BrowseSpec s;
  s.title = "Consultar Centros de Costo de Mantenimiento";
  s.listTip = "Consultando Centros de Costo de Mantenimiento";
  s.columns = {{"C.Costo", "s6", "CCM:CCOSTO"}, {"Descripción", "s30", "CCO:DESCRIPCION"}, {"Area", "s20", "CCM:AREA"}};
  s.joins = {{"CCO", "CCOLLAVE", [](const Record& ccm, Record& cco) { cco.setText("CCOSTO", ccm.text("CCOSTO")); }}};
  dict::SortOrder byArea;
  byArea.tab = "Por &Area";
  byArea.key = "CCMLLAVE";
  byArea.locator = {"CCM:CCOSTO", "Centro Costo:", "s6", "Centro de Costo"};
  s.orders = {byArea};
  s.form = Tvrn_FrmCCM;
  s.buttons = {"?Select:2", "?Insert:3", "?Change:3", "?Delete:3", "?Close", "?Help"};
  return s;
}

// --- form ----------------------------------------------------------------------------------

dict::QclEntry* costLevel() {
  for (dict::QclEntry& e : dict::globals().GLO_QCL.rows)
    if (textEq(e.level, kCostLevel)) return &e;
  return nullptr;
}

// The description shown beside the code: the CCO row of the code, blank when there is none.
void readDescription(const Record& ccm) {
  dict::Table& cco = dict::table("CCO");
  cco.rec().clear();
  cco.rec().setText("CCOSTO", ccm.text("CCOSTO"));
  if (!cco.fetch("CCOLLAVE")) cco.rec().clear();
}

// The buffer of the table holding the level's values, keyed by the level and the value (and the
// user's company when the level is kept per company).
dict::Table& levelTable(const dict::QclEntry& e) {
  dict::Globals& g = dict::globals();
  dict::Table& t = dict::table(e.perCompany ? "DTX" : "DTS");
  t.rec().clear();
  if (e.perCompany) t.rec().setText("COMPANIA", g.GLO_CIAUSR.get());
  t.rec().setText("NIVEL", e.level);
  t.rec().setText("VALOR", e.value);
  return t;
}

// The level's browse with request select; true with the chosen value in e and in the record.
bool chooseValue(Form& f, dict::QclEntry& e, dict::Table& values) {
  auto browse = e.perCompany ? siblings::QXER0_BRWDTX : siblings::QXER0_BRWDTS;
  if (f.call(browse, dict::kSelect) != dict::kCompleted) return false;
  e.value = values.rec().text("VALOR");
  f.rec().setText("CCOSTO", e.value);
  return true;
}

// Puts the code into the "Ccosto" level and names the level for the value browses; nullptr when
// the structure has no such level.
dict::QclEntry* prepareLevel(const Record& ccm) {
  dict::QclEntry* e = costLevel();
  if (!e) return nullptr;
  e->value = ccm.text("CCOSTO");
  dict::globals().GLO_INDICE = e->level;
  return e;
}

// The cost-centre code accepted: valid when the level's table has it, else chosen in its browse;
// neither: the focus goes back to the code, as typed (false).
bool checkCostCentre(Form& f) {
  ui::Window& w = f.window();
  w.update(kCostCentre);
  const ui::Control* entry = w.find(kCostCentre);
  if (blank(f.rec().text("CCOSTO")) && !(entry && entry->required())) return true;
  dict::QclEntry* e = prepareLevel(f.rec());
  if (!e) return true;
  dict::Table& values = levelTable(*e);
  bool valid = values.fetch(e->perCompany ? "DTXLLAVE" : "DTSLLAVE") || chooseValue(f, *e, values);
  readDescription(f.rec());
  w.display();
  if (!valid) w.focus(kCostCentre);
  return valid;
}

// The "..." button: the level's browse at once, from the typed code.
void lookUpCostCentre(Form& f) {
  ui::Window& w = f.window();
  w.update();
  dict::QclEntry* e = prepareLevel(f.rec());
  if (!e) return;
  dict::Table& values = levelTable(*e);
  chooseValue(f, *e, values);
  readDescription(f.rec());
  w.display();
}

dict::FormSpec formSpec() {
  dict::FormSpec s;
  s.title = "Registro de Centros de Costo de Mantenimiento";
  s.tableCode = "CCM";
  dict::FormField code{"CCM:CCOSTO", "C.Costo :", "s6", "Centro de Costo"};
  code.history = true;
  s.fields = {code};
  s.prime = [](Record& r) { r.setText("AREA", dict::globals().areaFilter.get()); };
  s.insertText = "Insertando C.Costos de Mantenimiento";
  s.changeText = "Cambiando C.Costos de Mantenimiento";
  s.image = [](const Record& r) { return ccmImage().of(r); };
  s.imageSize = ccmImage().size();
  s.historyId = "Tvrn:FrmCCM";
  return s;
}

}  // namespace

const RecordImage& ccmImage() {
  using K = ImageField::Kind;
  static const RecordImage img(42, {{"AREA", K::Text, 0, 20}, {"CCOSTO", K::Text, 21, 20}});
  return img;
}

std::string ccmFormTitle() { return "Registro de " + rtrimmed(u8pad(dict::globals().GLO_DESCPMTO.get(), 43)); }

void Tvrn_BrwCCM() {
  ProcedureFrame frame("Tvrn:BrwCCM",
                       {"?Select:2", "?Insert:3", "?Change:3", "?Delete:3", "?CCM:CCOSTO", "?Close", "?Help"});
  dict::Browse b(dict::tableDef("CCM"), browseSpec(), frame);
  b.onSetUp([](dict::Browse& br) {
    dict::Globals& g = dict::globals();
    br.window().setTitle(rtrimmed(g.GLO_DESCPMTO.get()));
    g.areaFilter = g.GLO_STRING99.get();
    br.layout().orders[0].range = {rtrimmed(g.areaFilter.get())};
  });
  b.run();
  // The next caller names its area and title again, even after a refused access.
  dict::Globals& g = dict::globals();
  g.GLO_DESCPMTO.clear();
  g.GLO_STRING99.clear();
}

void Tvrn_FrmCCM() {
  ProcedureFrame frame("Tvrn:FrmCCM", {kCostCentre, kLookupButton, "?OK", "?Cancel", "?Help"});
  Form f(dict::tableDef("CCM"), formSpec(), frame);
  f.window().button(kLookupButton, "...");
  f.window().string("?CCO:DESCRIPCION", "s30",
                    dict::bindField(dict::table("CCO").rec(), dict::tableDef("CCO").fieldIndex("DESCRIPCION")));
  f.onSetUp([](Form& form) {
    form.window().setTitle(ccmFormTitle());
    // Shown, not edited: the kind disables the entry, the button goes with it.
    if (form.request() == dict::kView || form.request() == dict::kDelete) form.window().at(kLookupButton).disable();
    dict::globals().GLO_QCL.clear();
    siblings::O_CREARQCL("APE");
    readDescription(form.rec());
  });
  f.onEvent([](Form& form, const ui::Event& ev) {
    if (ev.accepted(kCostCentre)) {
      checkCostCentre(form);
      return true;
    }
    if (ev.accepted(kLookupButton)) {
      lookUpCostCentre(form);
      return true;
    }
    return false;
  });
  // "Aceptar" checks a code typed but never accepted as well.
  f.onValidate([](Form& form) { return form.request() == dict::kDelete || checkCostCentre(form); });
  f.onClose([](Form&) { dict::globals().GLO_QCL.clear(); });
  f.run();
}

QXVRN_PROCEDURE("TVRN:BRWCCM", Tvrn_BrwCCM);
QXVRN_PROCEDURE("TVRN:FRMCCM", Tvrn_FrmCCM);

}  // namespace qx::vrn
