// The look-up of a window's field in another table, for any window kind (an update form's field,
// a global on a plain window, a range field of a report window):
//
//   FieldLookup nom{"?GLO:TIPO_NOM", "NOM", "NOMLLAVE", siblings::NOM_SLCNOM};
//   if (ev->accepted("?GLO:TIPO_NOM") && lookUp(w, nom)) ...the value exists (NOM's buffer on it)
//   if (ev->accepted("?CallLookNOM") && lookUpAtOnce(w, nom)) ...a row was chosen
//
// The field's value is read and written through its entry's binding, so the look-up needs no
// knowledge of what the entry is bound to. The lookup window is opened through the window's frame
// (request select, adjusted by the rights; a view-mode window opens none).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "suite/dictionary/record.h"
#include "suite/dictionary/schema.h"
#include "suite/dictionary/windows/framed_window.h"

namespace qx::dict {

struct FieldLookup {
  std::string control{};  // the entry, "?GLO:TIPO_NOM"
  std::string table{};    // the looked-up table, "NOM"
  std::string key{};      // its key, "NOMLLAVE"
  std::function<void()> window{};  // the lookup window
  // Puts the field's value into the looked-up buffer; default: the buffer cleared, then the
  // key's first field set to the value.
  std::function<void(std::string_view value, Record& looked)> keyOf{};
  // The value the field takes from the chosen row; default: the key's first field.
  std::function<std::string(const Record& looked)> chosen{};
  const TableDef* def = nullptr;  // a table outside allTables() (instead of `table`)
};

// On accepting the field: nothing to check when its value is blank and the entry is not required
// (true). Otherwise the looked-up table is read by key: found, true (its buffer holds the row);
// missing, the lookup window opens: on completed the chosen value goes into the field (true),
// otherwise the focus goes back to the field (false).
// REQUIRES: the window has the entry; the key belongs to the looked-up table.
bool lookUp(FramedWindow& w, const FieldLookup& l);
// The "..." button: the typed values taken over, the key put into the buffer and the lookup
// window opened at once; on completed the chosen value goes into the field. True when a row was
// chosen.
bool lookUpAtOnce(FramedWindow& w, const FieldLookup& l);

}  // namespace qx::dict
