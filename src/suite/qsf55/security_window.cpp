// The security-definition window (QSF045). The administrator picks a group, then a control of the
// list and its SCCNOEJEC / SCCVER, or a field of the list and its prompt and five marks; "Aceptar"
// stores everything at once (SCC and SPR for the controls, SFC and SFL for the fields), "Cancelar"
// stores nothing.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/db/database.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/qsf55.h"

namespace qx::qsf55 {

namespace {

using dict::Query;
using dict::Table;

// Working copy of one control of the list. Both marks empty means the control has no restriction,
// which saveControls() takes as the reason to delete its SCC row or not to create one.
struct ControlRow {
  std::string control, noejec, ver;
};
// Working copy of one field. The member control holds the value that goes to CAMPO in SFC, and an
// empty prompt with all five marks off means that no SFC row is wanted.
struct FieldRow {
  std::string control, table, prompt;
  bool nc = false, nr = false, sr = false, nv = false, nm = false;
};

// The text of a mark both on screen and in SFC. Off is empty text, not "0"; load() tests for "1"
// alone, so either value reads back as it was saved.
const char* mark(bool on) { return on ? "1" : ""; }

// Edits a copy in memory of the stored restrictions. load() fills the row vectors, the pick
// methods copy the selected row into the members bound to the entries, the apply methods copy
// those back into the row, and save() alone writes to the database.
class SecurityWindow {
 public:
  SecurityWindow(const std::vector<std::string>& controls, const std::vector<FieldEntry>& fields)
      : win_(kSecurityTitle) {
    auto& g = dict::globals();
    application_ = rtrimmed(g.QSF_APLICACION.get());
    procedure_ = rtrimmed(g.QSF_PROCESO.get());
    group_ = rtrimmed(g.QSF_GRUPO.get());
    for (const std::string& c : controls) controls_.push_back({rtrimmed(c), "", ""});
    for (const FieldEntry& f : fields) fields_.push_back({rtrimmed(f.control), rtrimmed(f.table), ""});
    if (!fields_.empty()) {
      // The table of the first field decides the mode for the whole window. Character 19 must be
      // "1" and character 20 anything but "0": "1" followed by "0" gives false, "1" followed by a
      // blank gives true.
      std::string answer = LEERSFL(fields_.front().table);
      byGroup_ = part(answer, 20, 1) != "0" && part(answer, 19, 1) == "1";
    }
    // build() has to come first, because load() ends in showRows(), which looks the two lists up
    // in win_ by name.
    build();
    load();
  }

  void run() {
    win_.open();
    while (auto ev = win_.accept()) {
      // Either choice changes which stored rows apply, so load() overwrites both vectors; values
      // applied to a row but not yet saved are replaced by the stored ones.
      if (ev->accepted("?LOC:GRUPO") || ev->accepted("?LOC:PORGRUPO")) {
        win_.update();
        group_ = rtrimmed(group_);
        load();
      } else if (ev->is(ui::EventKind::NewSelection, "?ListaControles")) {
        pickControl();
      } else if (ev->is(ui::EventKind::NewSelection, "?ListaCampos")) {
        pickField();
      } else if (ev->accepted("?AplicarControl")) {
        applyControl();
      } else if (ev->accepted("?AplicarCampo")) {
        applyField();
      } else if (ev->accepted("?OK")) {
        // When save() returns false the window stays open with its rows as they were, so the
        // administrator can correct them or try again.
        if (save()) win_.close();
      } else if (ev->accepted("?Cancel")) {
        win_.close();
      }
    }
  }

 private:
  // The entries are bound to members of this object, so other methods change what is shown by
  // assigning the member and calling display(). The columns of each list must keep the order in
  // which showRows() pushes its cells.
  void build() {
    win_.prompt("?Procedimiento:Prompt", "Procedimiento :");
    win_.string("?QSF:PROCESO", "s25", ui::bindText(procedure_));
    win_.prompt("?LOC:GRUPO:Prompt", "Grupo :");
    win_.entry("?LOC:GRUPO", "s4", ui::bindText(group_)).tip("Grupo de seguridad");
    win_.list("?ListaControles", {{"Control", "s41", ""}, {"No Ejecutar", "s1", ""}, {"Ver", "s1", ""}});
    win_.prompt("?LOC:NOEJEC:Prompt", "No Ejecutar :");
    win_.entry("?LOC:NOEJEC", "s1", ui::bindText(noejec_)).tip("1 no ejecutar, 2 solo al cambiar");
    win_.prompt("?LOC:VER:Prompt", "Ver :");
    win_.entry("?LOC:VER", "s1", ui::bindText(ver_)).tip("D deshabilita; otro valor oculta");
    win_.button("?AplicarControl", "Aplicar a &Control");
    win_.check("?LOC:PORGRUPO", "Restricciones de campos por grupo", ui::bindBool(byGroup_));
    win_.list("?ListaCampos", {{"Campo", "s41", ""},
                               {"Archivo", "s3", ""},
                               {"Etiqueta", "s20", ""},
                               {"NC", "s1", ""},
                               {"NR", "s1", ""},
                               {"SR", "s1", ""},
                               {"NV", "s1", ""},
                               {"NM", "s1", ""}});
    win_.prompt("?LOC:PROMPT:Prompt", "Etiqueta :");
    win_.entry("?LOC:PROMPT", "s20", ui::bindText(prompt_));
    win_.check("?LOC:NC", "Deshabilitado", ui::bindBool(nc_));
    win_.check("?LOC:NR", "No Requerido", ui::bindBool(nr_));
    win_.check("?LOC:SR", "Requerido", ui::bindBool(sr_));
    win_.check("?LOC:NV", "Oculto", ui::bindBool(nv_));
    win_.check("?LOC:NM", "No Modificable al Cambiar", ui::bindBool(nm_));
    win_.button("?AplicarCampo", "Aplicar a Ca&mpo");
    win_.button("?OK", "Aceptar").setDefault();
    win_.button("?Cancel", "Cancelar");
    // Called without fields, the window serves controls alone: the field list goes here and
    // everything that edits a field in the loop below.
    win_.at("?ListaCampos").hide(fields_.empty());
    for (const char* n : {"?LOC:PORGRUPO", "?LOC:PROMPT:Prompt", "?LOC:PROMPT", "?LOC:NC", "?LOC:NR", "?LOC:SR",
                          "?LOC:NV", "?LOC:NM", "?AplicarCampo"})
      win_.at(n).hide(fields_.empty());
  }

  // The group part of the SFC key: the current group in by-group mode, otherwise empty text for
  // restrictions common to all groups. load() and saveFields() both take it from here, so they
  // address the same rows.
  std::string fieldGroup() const { return byGroup_ ? group_ : std::string(); }

  // The stored restrictions of the current group.
  void load() {
    for (ControlRow& c : controls_) {
      // The answer is read by position: character 1 is the No Ejecutar value and character 2 the
      // Ver value, so "1D" loads as "1" and "D".
      std::string a = LEERSCC(application_, procedure_, c.control, group_);
      c.noejec = rtrimmed(part(a, 1, 1));
      c.ver = rtrimmed(part(a, 2, 1));
    }
    for (FieldRow& f : fields_) {
      // Characters 1 to 20 are the prompt and 21 to 25 the marks NC, NR, SR, NV and NM in that
      // order. A "1" at 22 and blanks around it set nr alone.
      std::string a = LEERSFC(f.table, f.control, fieldGroup());
      f.prompt = rtrimmed(part(a, 1, 20));
      f.nc = part(a, 21, 1) == "1";
      f.nr = part(a, 22, 1) == "1";
      f.sr = part(a, 23, 1) == "1";
      f.nv = part(a, 24, 1) == "1";
      f.nm = part(a, 25, 1) == "1";
    }
    showRows();
  }

  // Rebuilds both lists from the vectors. Line i of a list is element i of its vector, and the
  // pick and apply methods index by the selection, so the rows must not be sorted or filtered
  // here.
  void showRows() {
    std::vector<std::vector<std::string>> rows;
    for (const ControlRow& c : controls_) rows.push_back({c.control, c.noejec, c.ver});
    ui::Control& cl = win_.at("?ListaControles");
    // The selection is read before setRows() replaces the lines and is put back only if it still
    // names a row. With three controls, 2 is restored and -1 is left alone.
    int keep = cl.selection();
    cl.setRows(std::move(rows));
    if (keep >= 0 && keep < static_cast<int>(controls_.size())) cl.setSelection(keep);
    // The vector was moved from above, so it is cleared to a known empty state before it is filled
    // again.
    rows.clear();
    for (const FieldRow& f : fields_)
      rows.push_back({f.control, f.table, f.prompt, mark(f.nc), mark(f.nr), mark(f.sr), mark(f.nv), mark(f.nm)});
    ui::Control& fl = win_.at("?ListaCampos");
    keep = fl.selection();
    fl.setRows(std::move(rows));
    if (keep >= 0 && keep < static_cast<int>(fields_.size())) fl.setSelection(keep);
    win_.display();
  }

  // Copies the selected control into the entry members. With no valid selection they keep their
  // values.
  void pickControl() {
    int i = win_.at("?ListaControles").selection();
    if (i < 0 || i >= static_cast<int>(controls_.size())) return;
    noejec_ = controls_[i].noejec;
    ver_ = controls_[i].ver;
    win_.display();
  }

  // Copies the selected field into the entry members; what is typed there afterwards reaches the
  // row only through applyField().
  void pickField() {
    int i = win_.at("?ListaCampos").selection();
    if (i < 0 || i >= static_cast<int>(fields_.size())) return;
    const FieldRow& f = fields_[i];
    prompt_ = f.prompt;
    nc_ = f.nc, nr_ = f.nr, sr_ = f.sr, nv_ = f.nv, nm_ = f.nm;
    win_.display();
  }

  // Puts the entries into the selected row, in memory only. The checks come before the first
  // assignment, so a refused value leaves the row unchanged.
  void applyControl() {
    win_.update();
    int i = win_.at("?ListaControles").selection();
    if (i < 0 || i >= static_cast<int>(controls_.size())) {
      ui::message("Seleccione un control de la lista.", "Seguridad", ui::Icon::Information);
      return;
    }
    std::string n = rtrimmed(noejec_);
    // Compared after trimming: empty, "1" and "2" pass, while "3" is refused and the focus goes
    // back to the entry. Ver has no such check, since any value has a meaning there.
    if (!(n.empty() || n == "1" || n == "2")) {
      ui::message("No Ejecutar debe ser 1, 2 o quedar vacío.", "Seguridad", ui::Icon::Information);
      win_.focus("?LOC:NOEJEC");
      return;
    }
    controls_[i].noejec = n;
    controls_[i].ver = rtrimmed(ver_);
    showRows();
  }

  void applyField() {
    win_.update();
    int i = win_.at("?ListaCampos").selection();
    if (i < 0 || i >= static_cast<int>(fields_.size())) {
      ui::message("Seleccione un campo de la lista.", "Seguridad", ui::Icon::Information);
      return;
    }
    // A reference into the vector, so the assignments below change the row that showRows()
    // displays and saveFields() stores.
    FieldRow& f = fields_[i];
    f.prompt = rtrimmed(prompt_);
    f.nc = nc_, f.nr = nr_, f.sr = sr_, f.nv = nv_, f.nm = nm_;
    showRows();
  }

  // Writes controls and fields in one transaction and returns true only after the commit. A
  // refused write and a database error both end in false, which keeps the window open.
  bool save() {
    win_.update();
    group_ = rtrimmed(group_);
    try {
      db::Connection& c = dict::database()->connection();
      db::Transaction tx(c);
      // The && stops at the first refusal: if saveControls() fails, no field is written.
      bool ok = saveControls() && saveFields();
      if (!ok) return false;  // the rejected write was reported; nothing is kept
      tx.commit();
      return true;
    } catch (const db::Error& e) {
      ui::message(std::string("No se pudo guardar la seguridad: ") + e.what(), "Seguridad", ui::Icon::Information);
      return false;
    }
  }

  // Brings SCC into line with the rows: a stored row whose marks are now empty is deleted, a row
  // with a mark is updated or added, and an empty row that was never stored is skipped. Afterwards
  // the SPR row of the procedure is set to match.
  bool saveControls() {
    for (const ControlRow& row : controls_) {
      Table scc(dict::tableDef("SCC"));
      dict::Record& r = scc.rec();
      r.setText("APLICACION", application_);
      r.setText("PROCESO", procedure_);
      r.setText("CONTROL", row.control);
      r.setText("GRUPO", group_);
      // The four key values must be in the buffer before this look-up. Its result later chooses
      // between put() and add().
      bool found = scc.fetch("SCCLLAVE");
      bool none = row.noejec.empty() && row.ver.empty();
      if (found && none) {
        if (!scc.del()) return false;
      } else if (!none) {
        r.setText("NOEJEC", row.noejec);
        r.setText("VER", row.ver);
        if (!(found ? scc.put() : scc.add())) return false;
      }
    }
    Table scc(dict::tableDef("SCC"));
    // Counted after the writes above and without naming a group. If one group loses its last
    // restriction while another still has a row, the count stays above zero and ACTIVO remains
    // "1".
    bool any = scc.count(Query().eq("APLICACION", application_).eq("PROCESO", procedure_)) > 0;
    Table spr(dict::tableDef("SPR"));
    spr.rec().setText("APLICACION", application_);
    spr.rec().setText("PROCESO", procedure_);
    bool found = spr.fetch("SPRLLAVE");
    // A procedure with neither an SPR row nor a restriction gets no new row; an existing row is
    // kept and its ACTIVO emptied.
    if (!found && !any) return true;
    spr.rec().setText("ACTIVO", any ? "1" : "");
    return found ? spr.put() : spr.add();
  }

  // Does for SFC what saveControls() does for SCC, then updates SFL once per table; the set makes
  // several fields of one table count as one.
  bool saveFields() {
    std::set<std::string> tables;
    for (const FieldRow& row : fields_) {
      tables.insert(row.table);
      Table sfc(dict::tableDef("SFC"));
      dict::Record& r = sfc.rec();
      r.setText("TABLA", row.table);
      r.setText("CAMPO", row.control);
      r.setText("GRUPO", fieldGroup());
      bool found = sfc.fetch("SFCLLAVE");
      // A prompt is enough to keep a row: a field with its own label and no marks is still stored.
      bool none = row.prompt.empty() && !row.nc && !row.nr && !row.sr && !row.nv && !row.nm;
      if (found && none) {
        if (!sfc.del()) return false;
      } else if (!none) {
        r.setText("PROMPT", row.prompt);
        r.setText("NC", mark(row.nc));
        r.setText("NR", mark(row.nr));
        r.setText("SR", mark(row.sr));
        r.setText("NV", mark(row.nv));
        r.setText("NM", mark(row.nm));
        if (!(found ? sfc.put() : sfc.add())) return false;
      }
    }
    for (const std::string& t : tables) {
      Table sfc(dict::tableDef("SFC"));
      // Counts the rows of the table under any group, after the writes above, so SEGC becomes "0"
      // only when the last one is gone.
      bool any = sfc.count(Query().eq("TABLA", t)) > 0;
      Table sfl(dict::tableDef("SFL"));
      sfl.rec().setText("TABLA", t);
      bool found = sfl.fetch("SFLLLAVE");
      if (!found && !any) continue;
      // The log name and the closing of the table are kept as they were.
      sfl.rec().setText("SEGC", any ? "1" : "0");
      // The mode read from the first field's table is written to each table handled here.
      sfl.rec().setText("SEGU", byGroup_ ? "1" : "0");
      if (!(found ? sfl.put() : sfl.add())) return false;
    }
    return true;
  }

  ui::Window win_;
  std::string application_, procedure_, group_;
  std::vector<ControlRow> controls_;
  std::vector<FieldRow> fields_;
  // What the entries show, bound in build(). These values belong to no row until an apply method
  // copies them.
  std::string noejec_, ver_, prompt_;
  bool nc_ = false, nr_ = false, sr_ = false, nv_ = false, nm_ = false;
  bool byGroup_ = false;
};

}  // namespace

void QSF045(const std::vector<std::string>& controls, const std::vector<FieldEntry>& fields) {
  SecurityWindow w(controls, fields);
  w.run();
}

}  // namespace qx::qsf55
