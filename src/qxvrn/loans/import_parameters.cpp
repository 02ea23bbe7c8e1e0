/*
 * Covers two small tables used by the loan import: NIP, one record naming the text file, and CPI,
 * the pairs of former concept and loan class. The parameter form has no browse: its set-up loads
 * the record if there is one, and the save then updates or adds accordingly. The substitutions
 * have the usual browse and form, with a check for blank fields ahead of the form's own save. Both
 * forms take their record image and its size from the layouts defined near the end.
 */
#include "qxvrn/loans/import_parameters.h"

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/form.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

using dict::Form;
using dict::Record;

// --- import parameters ---------------------------------------------------------------------

dict::FormSpec nipSpec() {
  dict::FormSpec s;
  s.title = "Parámetros de Importación";
  s.tableCode = "NIP";
  s.fields = {{"NIP:NMB_TXT", "Nombre del Archivo Texto :", "s12"},
              {"NIP:PTH_TXT", "Path del Archivo de Texto :", "S40", "PATH DEL ARCHIVO DE TEXTO"}};
  // The form shows no action of its own.
  s.insertText = s.changeText = "";
  // The image and its size come from the same layout object, so a change to nipImage() reaches
  // both.
  s.image = [](const Record& r) { return nipImage().of(r); };
  s.imageSize = nipImage().size();
  return s;
}

void chooseTextFile(Form& f) {
  // Keeps a file name typed but not yet taken over; the display at the end would otherwise
  // overwrite it with the record's old value. A cancelled dialog returns an empty name and leaves
  // the path as it was.
  f.window().update();
  ui::FileDialog d;
  d.title = "Elija un Archivo";
  d.filter = "All Files|*.*";
  std::string chosen = ui::chooseFile(d);
  // The record keeps the first 40 characters of the name.
  if (!chosen.empty()) f.rec().setText("PTH_TXT", chosen);
  f.window().display();
}

// Saves and closes in any case: a rejected save (reported by the access object) ends cancelled.
void saveParameters(Form& f) {
  f.window().update();
  // The request was set when the form opened: insert means that no parameter record existed and
  // one is added, anything else rewrites the one loaded.
  bool saved = f.request() == dict::kInsert ? f.table().add() : f.table().put();
  f.close(saved ? dict::kCompleted : dict::kCancelled);
}

// --- concept substitutions -----------------------------------------------------------------

dict::BrowseSpec cpiBrowseSpec() {
  dict::BrowseSpec s;
  s.title = "Sustitución de Conceptos";
  s.listTip = "Muestra de Registros";
  s.columns = {{"Concepto Anterior", "s4", "CPI:CPT_ANT"},
               {"Clase de Préstamo", "s4", "CPI:CLS_PRS"},
               {"Concepto de Capital", "s4", "CMP:CPTO_K"},
               {"Descripción", "s30", "CMP:DESCRIPCION"}};
  // CPI stores the loan class alone. The join finds its CMP row by that class to show the capital
  // concept and the description.
  s.joins = {{"CMP", "CMPLLAVE", [](const Record& cpi, Record& cmp) { cmp.setText("CLASE_PRE", cpi.text("CLS_PRS")); }}};
  dict::SortOrder natural;
  natural.tab = "Por Empleado";
  s.orders = {natural};
  s.form = Tvrn_FrmCPI;
  s.buttons = {"?Select", "?Insert", "?Change", "?Delete", "?Close", "?Button6"};
  return s;
}

dict::FormSpec cpiFormSpec() {
  dict::FormSpec s;
  s.title = "Registro de Sustitución de Conceptos";
  s.tableCode = "CPI";
  s.fields = {{"CPI:CPT_ANT", "Concepto Anterior:", "s4", "Concepto Nómina Anterior"},
              {"CPI:CLS_PRS", "Clase de Préstamo :", "s4", "Clase de Préstamo"}};
  // "?CallLookup" is also listed among the controls of Tvrn_FrmCPI's frame, so a new name has to
  // be given in both places.
  s.lookups = {{"CPI:CLS_PRS", "CMP", "CMPLLAVE", siblings::CO2_BRWCMP, "?CallLookup"}};
  s.actionInTitle = true;
  s.insertText = s.changeText = "Sustitución de Conceptos";
  s.image = [](const Record& r) { return cpiImage().of(r); };
  s.imageSize = cpiImage().size();
  return s;
}

// "Aceptar" goes no further while the lender's concept or the class is missing; the focus shows
// which one.
bool entryMissing(Form& f) {
  ui::Window& w = f.window();
  w.update();
  // Fields are checked in screen order and the first blank one ends the check: with both empty
  // there is one message and the focus goes to "?CPI:CPT_ANT". The true answer stops the event, so
  // the form does not save.
  for (const char* field : {"CPT_ANT", "CLS_PRS"}) {
    if (!blank(f.rec().text(field))) continue;
    ui::message(kEntryMissing, "Mensaje", ui::Icon::Information);
    w.focus(std::string("?CPI:") + field);
    return true;
  }
  return false;
}

}  // namespace

const RecordImage& cpiImage() {
  using K = ImageField::Kind;
  // Each entry gives a field's start and length: the class takes bytes 5 to 8 of 10, and bytes 4
  // and 9 belong to no field. The static is built on first use, so the returned reference stays
  // valid.
  static const RecordImage img(10, {{"CPT_ANT", K::Text, 0, 4}, {"CLS_PRS", K::Text, 5, 4}});
  return img;
}

const RecordImage& nipImage() {
  using K = ImageField::Kind;
  // The path fills bytes 2 to 41 and the file name bytes 43 to 54 of 56. The order here follows
  // the record and not the screen, where the name comes first.
  static const RecordImage img(56, {{"PTH_TXT", K::Text, 2, 40}, {"NMB_TXT", K::Text, 43, 12}});
  return img;
}

void Tvrn_FrmNIP() {
  ProcedureFrame frame("Tvrn:FrmNIP", {"?NIP:NMB_TXT", "?NIP:PTH_TXT", "?LookupFile", "?OK", "?Cancel"});
  Form f(dict::tableDef("NIP"), nipSpec(), frame);
  f.window().button("?LookupFile", "...");
  f.window().at("?Help").hide();
  f.onSetUp([](Form& form) {
    // The table is used as a single record, so the request depends on whether a first row can be
    // loaded and not on what the caller asked for.
    form.setRequest(dict::table("NIP").loadFirst() ? dict::kChange : dict::kInsert);
  });
  f.onEvent([](Form& form, const ui::Event& ev) {
    if (ev.accepted("?LookupFile")) {
      chooseTextFile(form);
      return true;
    }
    if (ev.accepted("?OK")) {
      // Answering true afterwards keeps the form from running its own save on top of this one.
      saveParameters(form);
      return true;
    }
    return false;
  });
  f.run();
}

void Tvrn_BrwCPI() {
  ProcedureFrame frame("Tvrn:BrwCPI", {"?Insert", "?Change", "?Delete", "?Select", "?Button6", "?Close"});
  dict::Browse b(dict::tableDef("CPI"), cpiBrowseSpec(), frame);
  b.run();
}

void Tvrn_FrmCPI() {
  ProcedureFrame frame("Tvrn:FrmCPI", {"?CPI:CPT_ANT", "?CPI:CLS_PRS", "?CallLookup", "?OK", "?Cancel"});
  Form f(dict::tableDef("CPI"), cpiFormSpec(), frame);
  f.window().at("?Help").hide();
  // When both fields are filled, entryMissing() answers false and "?OK" goes on to the form's
  // normal save. Other events never reach the check.
  f.onEvent([](Form& form, const ui::Event& ev) { return ev.accepted("?OK") && entryMissing(form); });
  f.run();
}

QXVRN_PROCEDURE("TVRN:FRMNIP", Tvrn_FrmNIP);
QXVRN_PROCEDURE("TVRN:BRWCPI", Tvrn_BrwCPI);
QXVRN_PROCEDURE("TVRN:FRMCPI", Tvrn_FrmCPI);

}  // namespace qx::vrn
