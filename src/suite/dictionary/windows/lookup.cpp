/*
 * Checks a window field against another table and lets the user choose a row when the value is
 * missing there. Both entry points build the key in the looked-up table's buffer through
 * prepare(); lookUp() tries a fetch first, while lookUpAtOnce() goes straight to the lookup
 * window.
 */
#include "suite/dictionary/windows/lookup.h"

#include "platform/core/text.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::dict {

namespace {

const TableDef& lookedDef(const FieldLookup& l) { return l.def ? *l.def : tableDef(l.table); }

int firstKeyField(const FieldLookup& l) {
  const TableDef& d = lookedDef(l);
  return d.fieldIndex(d.key(l.key).fields.front());
}

std::string valueOf(FramedWindow& w, const FieldLookup& l) { return w.window().at(l.control).binding()->get(); }

Table& prepare(FramedWindow& w, const FieldLookup& l) {
  Table& looked = table(lookedDef(l));
  const std::string value = valueOf(w, l);
  if (l.keyOf) {
    l.keyOf(value, looked.rec());
  } else {
    // Clearing first keeps the other fields of a multi-field key from holding values of an earlier
    // row.
    looked.rec().clear();
    setFieldText(looked.rec(), firstKeyField(l), value);
  }
  return looked;
}

// The lookup window; on completed its row's value goes into the field.
bool choose(FramedWindow& w, const FieldLookup& l, Table& looked) {
  if (!l.window || w.call(l.window, kSelect) != kCompleted) return false;
  // The chosen row is read from the same buffer that prepare() filled, so the lookup window has to
  // leave its row there.
  w.window().at(l.control).binding()->set(l.chosen ? l.chosen(looked.rec()) : fieldText(looked.rec(), firstKeyField(l)));
  return true;
}

}  // namespace

bool lookUp(FramedWindow& w, const FieldLookup& l) {
  ui::Window& win = w.window();
  win.update(l.control);
  if (blank(valueOf(w, l)) && !win.at(l.control).required()) return true;
  Table& looked = prepare(w, l);
  const bool found = looked.fetch(l.key) || choose(w, l, looked);
  win.display();
  if (!found) win.focus(l.control);
  return found;
}

bool lookUpAtOnce(FramedWindow& w, const FieldLookup& l) {
  w.window().update();
  Table& looked = prepare(w, l);
  const bool chosen = choose(w, l, looked);
  w.window().display();
  return chosen;
}

}  // namespace qx::dict
