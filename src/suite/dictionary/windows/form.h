// The update-form window kind: one record of a table (the thread's record buffer, table(def)),
// its fields as entries with prompts, "Aceptar", "Cancelar" and "Ayuda".
//
//   insert  the buffer is cleared and primed (FormSpec::prime), then edited and added
//   change  the buffer as the caller left it is edited and updated
//   delete  the buffer is shown and deleted on "Aceptar"
//   view    the buffer is shown; "Aceptar" only closes (response cancelled), nothing is saved
//
// "Aceptar" checks the required fields (an empty one keeps the form open with the focus on it),
// refuses a record whose first key's fields on the form are all blank (as if the first of them
// were required), runs every look-up again (a value typed but never accepted is checked too), in
// delete mode asks kDeleteQuestion, and writes through the table's access object; a rejected write is reported by the access object
// through the shared error reporter and the form stays open. "Cancelar" closes cancelled without
// writing or asking. The action shows when the form opens: "View Record" for view, the form's own
// texts for insert and change, nothing for delete, in status-bar zone 2 or as the title.
//
// History key (Ctrl+'): in a history field, puts the value the field had in the last record this
// form (FormSpec::historyId) saved on this thread.
//
// Lookups: a field whose value must exist in another table is read there by key when accepted
// (if not blank, or if required); when missing, the lookup window opens with request select, and
// on completed the chosen code is copied into the field; otherwise the focus goes back to the
// field. A "..." button opens the lookup window at once, after taking the typed values into the
// record. Windows are opened through the frame (the request is adjusted; a view-mode form opens
// none).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "suite/dictionary/record.h"
#include "suite/dictionary/schema.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/framed_window.h"
#include "suite/dictionary/windows/lookup.h"

namespace qx::dict {

struct FormField {
  std::string field{};    // "DEN:GRUPO": its entry is "?DEN:GRUPO", its prompt "?DEN:GRUPO:Prompt"
  std::string prompt{};   // "Grupo:"
  std::string picture{};  // "s2"
  std::string tip{};
  bool required = false;
  bool history = false;
  bool inFieldList = true;  // one of the table fields the frame's field restrictions reach
  // An option group (titled by prompt) instead of an entry: its radio buttons' captions, in order.
  // Choosing one stores its caption cut to the field's width; a stored value equal to none shows
  // no radio chosen and is kept as it is until one is chosen.
  std::vector<std::string> radios{};
  // Controls the procedure places right after the field (a text beside it, a button).
  std::function<void(ui::Window&)> after{};
};

struct FormLookup {
  std::string field{};   // the form's field, "DEN:CONCEPTO"
  std::string table{};   // looked-up table, "CPT"
  std::string key{};     // its key, "CPTLLAVE"
  std::function<void()> window{};  // the lookup window (called with request select)
  std::string button{};  // the "..." button's control ("?CallLookup"); empty: none
  // Puts the field's value into the looked-up buffer; default: the key's first field.
  std::function<void(const Record& form, Record& looked)> keyOf{};
  // The chosen code from the looked-up buffer; default: the key's first field.
  std::function<std::string(const Record& looked)> chosen{};
  const TableDef* def = nullptr;  // a table outside allTables() (instead of `table`)
};

struct FormSpec {
  std::string title{};
  std::string tab{};  // the fields lie on one tab of this text; empty: no sheet
  std::string tableCode{};  // change-log code, e.g. "DEN"; the table's prefix when empty
  std::vector<FormField> fields{};
  std::vector<FormLookup> lookups{};
  std::function<void(Record&)> prime{};  // priming of a new record, after it was cleared
  // The action text: in status-bar zone 2 (index 1) or as the window title.
  bool actionInTitle = false;
  std::string insertText = "Record Will Be Added";
  std::string changeText = "Record Will Be Changed";
  // The record image the change log receives, and its size (a blank image for no record).
  std::function<std::string(const Record&)> image{};
  int imageSize = 0;
  std::string historyId{};  // per-form key of the history copies; the title when empty
  std::string ok = "?OK", cancel = "?Cancel", help = "?Help";
};

inline constexpr const char* kViewRecordText = "View Record";
// Asked before a form in delete mode deletes (Yes / No, No by default).
inline constexpr const char* kDeleteQuestion = "¿Desea borrar este registro?";

class Form final : public FramedWindow {
 public:
  // Builds the window: per field its prompt and entry (and the "..." button of its lookup right
  // after it), then "Aceptar", "Cancelar", "Ayuda". The procedure may add controls before run().
  // REQUIRES: def outlives the form; every field and lookup names a field of def.
  Form(const TableDef& def, FormSpec layout, FrameHooks& frame = noFrame());
  ~Form() override;

  // The window's events the form does not handle go here first; true when taken.
  void onEvent(std::function<bool(Form&, const ui::Event&)> handler);
  // Runs once the request is known and the buffer primed, before the window opens; it may change
  // the request (setRequest) and the buffer.
  void onSetUp(std::function<void(Form&)> handler);
  // Runs after the window closed, before the frame's closing steps.
  void onClose(std::function<void(Form&)> handler);
  // Runs on "Aceptar" after the required check and before the write; false keeps the form open.
  void onValidate(std::function<bool(Form&)> handler);

  // run() is the whole life of the window (framed_window.h); call() opens another window
  // through the frame.
  // A lookup of the form as a look-up of its field (lookup.h).
  FieldLookup fieldLookup(const FormLookup& l);

  Table& table() { return *table_; }
  Record& rec() { return table_->rec(); }

  // WindowSite.
  WindowKind kind() const override { return WindowKind::Form; }
  std::string tableCode() const override;
  std::vector<FieldControl> fieldControls() const override;
  std::string recordImage() const override;
  std::string blankImage() const override;

 private:
  std::string entryOf(const FormField& f) const;
  const FormField* fieldOfControl(std::string_view control) const;
  void showAction();
  void accept();
  void history();
  bool emptyField(const FormField& f);
  void refuseEmpty(const FormField& f);
  // Required fields, a blank key and the look-ups, as "Aceptar" checks them before a write.
  bool fieldsHold();
  void setUp() override;
  void handle(const ui::Event& ev) override;
  void closing() override;

  const TableDef& def_;
  FormSpec spec_;
  Table* table_;
  std::unique_ptr<Record> saved_;  // the buffer as the caller left it
  std::function<bool(Form&, const ui::Event&)> onEvent_;
  std::function<void(Form&)> onSetUp_, onClose_;
  std::function<bool(Form&)> onValidate_;
};

}  // namespace qx::dict
