// The tables, browse and form the window-kind and frame tests are built on: QFT (code, name,
// group, a date and an amount) and QFR (the descriptions of the codes, read per row and looked up).
#pragma once
#include <string>

#include "suite/dictionary/schema.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/form.h"

namespace qx::dict::testing {

// Built once, on the first call, and shared by every caller after that. The two keys differ in
// what they order by: QFTLLAVE by CODE alone, QFTLLAVE1 by GRP and then CODE, so rows of one group
// stay together in code order.
inline const TableDef& qftTable() {
  static const TableDef t{"QFT",
                          {{"CODE", FieldType::Text, 4},
                           {"NAME", FieldType::Text, 20},
                           {"GRP", FieldType::Text, 2},
                           {"REF", FieldType::Text, 4},
                           {"DAY", FieldType::Date, 0},
                           {"AMT", FieldType::Real, 0}},
                          {{"QFTLLAVE", {"CODE"}, true}, {"QFTLLAVE1", {"GRP", "CODE"}, false}}};
  return t;
}

// Must keep static storage: qftFormSpec() and qftBrowseSpec() store the address of this
// definition, and both specs are returned to callers that use them later.
inline const TableDef& qfrTable() {
  static const TableDef t{"QFR",
                          {{"REF", FieldType::Text, 4}, {"DESCR", FieldType::Text, 30}},
                          {{"QFRLLAVE", {"REF"}, true}}};
  return t;
}

// DAY and AMT are not set here and keep what clear() leaves. A row that cannot be added throws, so
// a test stops in its preparation instead of running on missing data.
inline void addQft(const std::string& code, const std::string& name, const std::string& grp,
                   const std::string& ref = {}) {
  Table t(qftTable());
  t.rec().clear();
  t.rec().setText("CODE", code);
  t.rec().setText("NAME", name);
  t.rec().setText("GRP", grp);
  t.rec().setText("REF", ref);
  if (!t.add()) throw std::runtime_error("no se pudo agregar " + code);
}

inline void addQfr(const std::string& ref, const std::string& descr) {
  Table t(qfrTable());
  t.rec().clear();
  t.rec().setText("REF", ref);
  t.rec().setText("DESCR", descr);
  if (!t.add()) throw std::runtime_error("no se pudo agregar " + ref);
}

// The lookup window of QFR: a select browse.
inline void qfrLookup() {
  BrowseSpec s;
  s.title = "Referencias";
  s.columns = {{"Ref", "s4", "QFR:REF"}, {"Descripción", "s30", "QFR:DESCR"}};
  s.orders = {{"", "QFRLLAVE", {"QFR:REF", "Ref:", "s4"}}};
  Browse b(qfrTable(), s);
  b.run();
}

inline FormSpec qftFormSpec() {
  FormSpec s;
  s.title = "Registro QFT";
  s.fields = {{"QFT:CODE", "Código:", "s4", "", true, true},
              {"QFT:NAME", "Nombre:", "s20", "", false, true},
              {"QFT:GRP", "Grupo:", "s2"},
              {"QFT:REF", "Referencia:", "s4"}};
  // Ties QFT:REF to the key QFRLLAVE of QFR and to the window qfrLookup().
  s.lookups = {{"QFT:REF", "", "QFRLLAVE", qfrLookup, "?CallLookup", {}, {}, &qfrTable()}};
  // Touches only GRP in the record it is handed, giving it the value "01".
  s.prime = [](Record& r) { r.setText("GRP", "01"); };
  s.insertText = "Insertando QFT";
  s.changeText = "Cambiando QFT";
  return s;
}

// The first three columns come from QFT itself. The fourth, QFR:DESCR, belongs to another table,
// so it depends on the join set up below.
inline BrowseSpec qftBrowseSpec() {
  BrowseSpec s;
  s.title = "Consultar QFT";
  s.columns = {{"Código", "s4", "QFT:CODE"},
               {"Nombre", "s20", "QFT:NAME"},
               {"Grupo", "s2", "QFT:GRP"},
               {"Descripción", "s30", "QFR:DESCR"}};
  BrowseJoin j;
  j.key = "QFRLLAVE";
  j.def = &qfrTable();
  // Copies REF from the browsed QFT row p into the QFR record r. QFRLLAVE consists of REF alone,
  // so this one field is the whole key: a row with REF "A1" asks for the description of "A1".
  j.keyOf = [](const Record& p, Record& r) { r.setText("REF", p.text("REF")); };
  s.joins = {j};
  // Each order pairs a key with an entry field that is the first component of that key: CODE for
  // QFTLLAVE, GRP for QFTLLAVE1. Keep them matched when adding an order.
  s.orders = {{"Por Código", "QFTLLAVE", {"QFT:CODE", "Código:", "s4"}},
              {"Por Grupo", "QFTLLAVE1", {"QFT:GRP", "Grupo:", "s2"}}};
  return s;
}

}  // namespace qx::dict::testing
