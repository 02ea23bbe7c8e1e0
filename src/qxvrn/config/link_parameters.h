// The link-parameter forms: nine update forms on the single ENL row, each showing the fields of
// one link (its file path and concept groupings, the accounting factors, the union relation of the
// renouncers, the Law 50 date, the adjustment grouping). They differ only in their fields and
// lookups, so one generic form runs each of them from its definition.
//
// Whatever request the caller hands over, a form edits the first row of ENL: it changes that row,
// or inserts it when the table is empty. Saving writes the row as read with only the form's own
// fields edited, so the forms of the other links keep their fields.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qx::vrn {

enum class LinkLookup {
  None,
  Grouping,       // a code of AGC, looked up through CO2:BRWAGC
  UnionRelation,  // a code of RSI, looked up through COMUN:BRWRSI
  Calendar,       // a date, replaced by the answer of O_CALENDAR whenever it is accepted
};

struct LinkField {
  std::string field;    // ENL column, e.g. "ARH_EMP"
  std::string prompt;   // "Archivo :"
  std::string picture;  // "s60"
  std::string tip;      // empty: none
  LinkLookup lookup = LinkLookup::None;
};

struct LinkForm {
  std::string exportedName;  // "NEN0059"
  std::string procedure;     // "nen0059": registered, checked and logged under this name
  std::string title;
  std::vector<LinkField> fields;  // in window order
};

// The nine forms, in the order of the module's menu.
const std::vector<LinkForm>& linkForms();
// The form of that procedure or exported name (any case), or nullptr.
const LinkForm* findLinkForm(std::string_view name);

// Runs one form through the procedure frame; GLOBALRESPONSE holds its response after.
void runLinkForm(const LinkForm& form);

// The exported procedures.
void nen0059();
void nen0060();
void nen00500();
void nen0054();
void nen0056();
void QXVRN_nen0057();
void nen0052();
void nen0051();
void nen0055();

}  // namespace qx::vrn
