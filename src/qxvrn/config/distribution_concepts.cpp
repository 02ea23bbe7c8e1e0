/*
 * Defines the browse and the update form that maintain the DEN table, almost entirely as data:
 * browseSpec and formSpec fill in descriptions that the generic dict::Browse and dict::Form carry
 * out. The browse names nen012f as its form, so inserting, changing and deleting go through that
 * procedure and its own frame. The form in turn hands denImage over, which turns a DEN record into
 * fixed-width text.
 */
#include "qxvrn/config/distribution_concepts.h"

#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/form.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

using dict::Record;

dict::BrowseSpec browseSpec() {
  dict::BrowseSpec s;
  s.title = "Conceptos de Distribucion Contable";
  s.columns = {{"Concepto", "s4", "DEN:CONCEPTO"},       {"Descripcion", "s30", "CPT:DESCRIPCION"},
               {"Grupo", "s2", "DEN:GRUPO"},             {"Cuenta", "s16", "DEN:CUENTA"},
               {"Tercero", "s10", "DEN:TERCERO"},        {"Tipo tercero", "s1", "DEN:TIPO_TERC"},
               {"Cuenta Crédito", "s16", "DEN:CUENTA_CR"}, {"Comprobante", "s6", "DEN:COMPROBANTE"}};
  // DEN holds only the concept code; copying it into the CPT key lets the list show the
  // description from the concept table.
  s.joins = {{"CPT", "CPTLLAVE", [](const Record& den, Record& cpt) { cpt.setText("CONCEPTO", den.text("CONCEPTO")); }}};
  s.orders = {{"Por Concepto", "DENLLAVE", {"DEN:CONCEPTO", "Concepto:", "s4"}},
              {"Por Grupo", "DENLLAVE1", {"DEN:GRUPO", "Grupo:", "s2"}}};
  s.form = nen012f;
  s.buttons = {"?Select:2", "?Insert:3", "?Change:3", "?Delete:3", "?Close", "?Help"};
  return s;
}

dict::FormSpec formSpec() {
  dict::FormSpec s;
  s.title = "Registro Conceptos de Distribucion Contable";
  s.tableCode = "DEN";
  s.fields = {{"DEN:CONCEPTO", "Concepto:", "s4"},
              {"DEN:GRUPO", "Grupo:", "s2"},
              {"DEN:CUENTA", "Cuenta:", "s16"},
              {"DEN:CUENTA_CR", "Cuenta Crédito :", "s16", "Cuenta Crédito"},
              {"DEN:TERCERO", "Tercero:", "s10"},
              {"DEN:TIPO_TERC", "Tipo tercero:", "s1", "Tipo del Tercero"},
              {"DEN:COMPROBANTE", "Comprobante:", "s6"}};
  for (dict::FormField& f : s.fields) f.history = true;
  // The code is looked up in CPT by its key, and the "..." button opens the same concept window.
  s.lookups = {{"DEN:CONCEPTO", "CPT", "CPTLLAVE", siblings::CO2_SLCCPT, "?CallLookup"}};
  s.actionInTitle = true;
  s.insertText = "Adding a DEN Record";
  s.changeText = "Changing a DEN Record";
  // Image and size both come from denImage, so a change to the layout cannot leave them
  // disagreeing.
  s.image = [](const Record& r) { return denImage().of(r); };
  s.imageSize = denImage().size();
  s.historyId = "nen012f";
  return s;
}

}  // namespace

const RecordImage& denImage() {
  using K = ImageField::Kind;
  // Each field starts one position after the end of the one before: CONCEPTO fills 0 to 3 and
  // GRUPO starts at 5. The last one, COMPROBANTE, fills 65 to 70, within the length of 72. A wider
  // field therefore shifts the start of those after it and the total. TERCERO takes 20 positions
  // here although the form's entry accepts 10.
  static const RecordImage img(72, {{"CONCEPTO", K::Text, 0, 4},
                                    {"GRUPO", K::Text, 5, 2},
                                    {"CUENTA", K::Text, 8, 16},
                                    {"TERCERO", K::Text, 25, 20},
                                    {"TIPO_TERC", K::Text, 46, 1},
                                    {"CUENTA_CR", K::Text, 48, 16},
                                    {"COMPROBANTE", K::Text, 65, 6}});
  return img;
}

void nen012() {
  // Besides the buttons, the list names the locator entries of the two sort orders.
  ProcedureFrame frame("nen012", {"?Select:2", "?Insert:3", "?Change:3", "?Delete:3", "?DEN:CONCEPTO", "?DEN:GRUPO",
                                  "?Close", "?Help"});
  dict::Browse b(dict::tableDef("DEN"), browseSpec(), frame);
  b.run();
}

void nen012f() {
  // These names follow the fields and the look-up of formSpec, so a field added there needs its
  // "?DEN:" name here too.
  ProcedureFrame frame("nen012f", {"?DEN:CONCEPTO", "?CallLookup", "?DEN:GRUPO", "?DEN:CUENTA", "?DEN:CUENTA_CR",
                                   "?DEN:TERCERO", "?DEN:TIPO_TERC", "?DEN:COMPROBANTE", "?OK", "?Cancel", "?Help"});
  dict::Form f(dict::tableDef("DEN"), formSpec(), frame);
  f.run();
}

QXVRN_PROCEDURE("NEN012", nen012);
QXVRN_PROCEDURE("NEN012F", nen012f);

}  // namespace qx::vrn
