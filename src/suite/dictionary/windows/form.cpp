/*
 * Edits one table record directly in the table's shared buffer, which the window's controls are
 * bound to. The constructor lays out the controls and setUp copies the caller's record before
 * preparing the buffer for the request. Events then reach handle, which sends the OK button to
 * accept: typed values are taken in, checked and written, history is remembered, and the window
 * closes. Because edits change the buffer before anything is saved, closing relies on that copy to
 * undo a cancelled form.
 */
#include "suite/dictionary/windows/form.h"

#include <map>
#include <stdexcept>

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::dict {

namespace {


// The value each history field had in the last record a form saved on this thread, per form.
thread_local std::map<std::string, std::map<std::string, std::string>> tHistory;

// Both the default image and its blank counterpart take their widths from here, so the two keep
// the same length.
int defaultWidth(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Text: return f.width;
    case FieldType::Real: return 20;
    case FieldType::Date: return 10;
    case FieldType::Long: return 11;
    case FieldType::Flag: return 3;
  }
  return 0;
}

// Without a layout of its own: every field at its width, one after the other.
std::string defaultImage(const Record& r) {
  std::string img;
  for (int i = 0; i < r.fieldCount(); ++i)
    img += u8pad(fieldText(r, i), static_cast<std::size_t>(defaultWidth(r.def().fields[static_cast<std::size_t>(i)])));
  return img;
}

// A table with a text of width 4 and one real gives 4 + 20 = 24.
int defaultImageSize(const TableDef& d) {
  int n = 0;
  for (const FieldDef& f : d.fields) n += defaultWidth(f);
  return n;
}

// "Concepto:" -> "Concepto"
std::string promptLabel(const ui::Control* p, const std::string& fallback) {
  std::string t = p ? p->plainText() : fallback;
  while (!t.empty() && (t.back() == ':' || t.back() == ' ')) t.pop_back();
  return t;
}

}  // namespace

Form::Form(const TableDef& def, FormSpec layout, FrameHooks& frame)
    : FramedWindow(layout.title, frame), def_(def), spec_(std::move(layout)), table_(&::qx::dict::table(def)) {
  // The defaults are filled in first because recordImage, blankImage and the history look-up use
  // these settings without checking them again.
  if (!spec_.image) spec_.image = defaultImage;
  if (spec_.imageSize <= 0) spec_.imageSize = defaultImageSize(def_);
  if (spec_.historyId.empty()) spec_.historyId = spec_.title;
  if (!spec_.tab.empty()) {
    win_.sheet("?CurrentTab");
    win_.tab("?Tab:1", spec_.tab, "?CurrentTab");
  }
  for (const FormField& f : spec_.fields) {
    int i = def_.fieldIndex(fieldPart(f.field));
    // A misspelt field stops construction, so later code can use the index from fieldIndex without
    // testing it.
    if (i < 0) throw std::logic_error("el formulario " + spec_.title + " no tiene el campo " + f.field);
    std::string entry = entryOf(f);
    if (f.radios.empty()) {
      win_.prompt(entry + ":Prompt", f.prompt);
      auto& e = win_.entry(entry, f.picture, bindField(rec(), i));
      if (!f.tip.empty()) e.tip(f.tip);
      if (f.required) e.require();
    } else {
      auto& o = win_.option(entry, f.prompt, bindField(rec(), i));
      if (!f.tip.empty()) o.tip(f.tip);
      const auto width = static_cast<std::size_t>(def_.fields[static_cast<std::size_t>(i)].width);
      for (std::size_t r = 0; r < f.radios.size(); ++r) {
        auto& radio = win_.radio(entry + ":Radio" + std::to_string(r + 1), f.radios[r], entry);
        // The stored value is the caption fitted to the field's width, without trailing blanks:
        // "Activo" in a field of width 1 stores "A". The trimming lets a short caption match a
        // value that carries no padding.
        radio.radioValue(rtrimmed(u8pad(radio.plainText(), width)));
      }
    }
    for (const FormLookup& l : spec_.lookups)
      if (sameName(fieldPart(l.field), fieldPart(f.field)) && !l.button.empty()) win_.button(l.button, "...");
    if (f.after) f.after(win_);
  }
  // Moves the controls that have no parent yet onto the tab. This must come before the three
  // closing buttons are created, or they would land on the tab too.
  if (!spec_.tab.empty())
    for (const auto& c : win_.controls())
      if (c->parent().empty() && c->kind() != ui::ControlKind::Sheet && c->kind() != ui::ControlKind::Tab) c->in("?Tab:1");
  for (const FormLookup& l : spec_.lookups) {
    if (def_.fieldIndex(fieldPart(l.field)) < 0)
      throw std::logic_error("la búsqueda de " + spec_.title + " es de un campo desconocido: " + l.field);
    (l.def ? *l.def : tableDef(l.table)).key(l.key);
  }
  win_.button(spec_.ok, "Aceptar").setDefault().setIcon("Aceptar.ICO");
  win_.button(spec_.cancel, "Cancelar").setIcon("cancelar.ico");
  win_.button(spec_.help, "Ayuda");
}

Form::~Form() = default;

void Form::onEvent(std::function<bool(Form&, const ui::Event&)> h) { onEvent_ = std::move(h); }
void Form::onSetUp(std::function<void(Form&)> h) { onSetUp_ = std::move(h); }
void Form::onClose(std::function<void(Form&)> h) { onClose_ = std::move(h); }
void Form::onValidate(std::function<bool(Form&)> h) { onValidate_ = std::move(h); }

// A field named without a prefix gets the table's: "GRUPO" on table DEN becomes "?DEN:GRUPO".
// Events are matched against this same name.
std::string Form::entryOf(const FormField& f) const {
  std::string prefix;
  std::string field = fieldPart(f.field, &prefix);
  return "?" + (prefix.empty() ? def_.prefix : prefix) + ":" + field;
}

const FormField* Form::fieldOfControl(std::string_view control) const {
  for (const FormField& f : spec_.fields)
    if (sameName(entryOf(f), control)) return &f;
  return nullptr;
}

std::string Form::tableCode() const { return spec_.tableCode.empty() ? def_.prefix : spec_.tableCode; }

std::vector<WindowSite::FieldControl> Form::fieldControls() const {
  std::vector<FieldControl> out;
  // An option group has no separate prompt control, so its prompt name is left empty.
  for (const FormField& f : spec_.fields)
    if (f.inFieldList) out.push_back({entryOf(f), f.radios.empty() ? entryOf(f) + ":Prompt" : std::string()});
  return out;
}

std::string Form::recordImage() const { return spec_.image(table_->rec()); }
std::string Form::blankImage() const { return std::string(static_cast<std::size_t>(spec_.imageSize), ' '); }

void Form::showAction() {
  std::string text = request_ == kView     ? std::string(kViewRecordText)
                     : request_ == kInsert ? spec_.insertText
                     : request_ == kChange ? spec_.changeText
                                           : std::string();
  if (spec_.actionInTitle) win_.setTitle(text);
  else win_.setStatus(1, text);
}

// The returned look-up may hold this form's pointer, so it must not outlive the form. With a
// custom keyOf the typed value passed in is ignored and the key comes from the record, which must
// therefore be up to date. The looked-up buffer is cleared first so that no earlier row's values
// remain in the key.
FieldLookup Form::fieldLookup(const FormLookup& l) {
  FieldLookup f{"?" + def_.prefix + ":" + fieldPart(l.field), l.table, l.key, l.window};
  f.def = l.def;
  f.chosen = l.chosen;
  if (l.keyOf)
    f.keyOf = [this, keyOf = l.keyOf](std::string_view, Record& looked) {
      looked.clear();
      keyOf(rec(), looked);
    };
  return f;
}

// Does nothing unless the focus is on a history field and this form has already saved on this
// thread. The value goes into the record first, then the entry is redrawn from it.
void Form::history() {
  const FormField* f = fieldOfControl(win_.focused());
  if (!f || !f->history) return;
  auto form = tHistory.find(spec_.historyId);
  if (form == tHistory.end()) return;
  auto v = form->second.find(upper(fieldPart(f->field)));
  if (v == form->second.end()) return;
  setFieldText(rec(), def_.fieldIndex(fieldPart(f->field)), v->second);
  win_.display(entryOf(*f));
}

bool Form::emptyField(const FormField& f) {
  int i = def_.fieldIndex(fieldPart(f.field));
  std::string v = fieldText(rec(), i);
  // A numeric field holding 0 counts as empty, since a cleared entry also stores 0. A required
  // number therefore cannot be saved as zero.
  return def_.fields[static_cast<std::size_t>(i)].type == FieldType::Text ? blank(v) : v == "0";
}

void Form::refuseEmpty(const FormField& f) {
  ui::message("El campo " + promptLabel(win_.find(entryOf(f) + ":Prompt"), f.prompt) + " es requerido.",
              win_.title(), ui::Icon::Exclamation);
  win_.focus(entryOf(f));
}

bool Form::fieldsHold() {
  for (const FormField& f : spec_.fields) {
    // The requirement is read from the control and not from the field's spec, so a change made to
    // the control after construction counts. Hidden controls are skipped because the user could
    // not fill them.
    const ui::Control* c = win_.find(entryOf(f));
    if (!c || !c->required() || c->hidden() || !emptyField(f)) continue;
    refuseEmpty(f);
    return false;
  }
  // A record whose key is all blank is never meant: refused as if its first key field were
  // required.
  if (!def_.keys.empty()) {
    const FormField* first = nullptr;
    bool allEmpty = true;
    // Walks the key in its own order, so the focus goes to the first key field present on the
    // form. Key fields not on the form are ignored, and one filled field is enough: a blank GRUPO
    // with CONCEPTO "12" passes.
    for (const std::string& k : def_.keys.front().fields)
      for (const FormField& f : spec_.fields)
        if (sameName(fieldPart(f.field), k)) {
          if (!first) first = &f;
          allEmpty = allEmpty && emptyField(f);
        }
    if (first && allEmpty) {
      refuseEmpty(*first);
      return false;
    }
  }
  // A value typed but never accepted is looked up all the same.
  for (const FormLookup& l : spec_.lookups) {
    const ui::Control* c = win_.find("?" + def_.prefix + ":" + fieldPart(l.field));
    // Hidden or disabled fields are not looked up. The first look-up that fails ends the check and
    // keeps the form open.
    if (c && !c->hidden() && !c->disabled() && !lookUp(*this, fieldLookup(l))) return false;
  }
  return true;
}

void Form::accept() {
  // Typed text still sitting in a control must reach the record before the checks and the write
  // read it.
  win_.update();
  // Closing as cancelled also makes closing put the caller's record back.
  if (request_ == kView) return close(kCancelled);
  if (request_ != kDelete && !fieldsHold()) return;
  if (request_ == kDelete && ui::message(kDeleteQuestion, win_.title(), ui::Icon::Question,
                                         ui::Button::Yes | ui::Button::No, ui::Button::No) != ui::Button::Yes)
    return;
  // Runs for deletes too, after the user has confirmed, although the field checks are skipped for
  // them.
  if (onValidate_ && !onValidate_(*this)) return;
  bool written = request_ == kInsert   ? table_->add()
                 : request_ == kChange ? table_->put()
                 : request_ == kDelete ? table_->del()
                                       : false;
  if (!written) return;  // reported by the access object; the form stays open
  if (request_ == kInsert || request_ == kChange) {
    // Reached only after a successful write, so rejected values never enter the history. The
    // form's earlier values are replaced as a whole.
    auto& h = tHistory[spec_.historyId];
    h.clear();
    for (const FormField& f : spec_.fields)
      if (f.history) {
        std::string name = fieldPart(f.field);
        h[upper(name)] = fieldText(rec(), def_.fieldIndex(name));
      }
  }
  close(kCompleted);
}

void Form::handle(const ui::Event& ev) {
  // Alerted keys and close requests return before the procedure's handler, which therefore does
  // not see them.
  if (ev.kind == ui::EventKind::AlertKey) {
    if (ev.key == ui::keys::CtrlApostrophe) history();
    return;
  }
  if (ev.kind == ui::EventKind::CloseRequest) return;
  // The handler comes before the form's own buttons, so returning true for the OK button prevents
  // accept from running.
  if (onEvent_ && onEvent_(*this, ev)) return;
  if (ev.kind != ui::EventKind::Accepted) return;
  if (sameName(ev.control, spec_.ok)) return accept();
  if (sameName(ev.control, spec_.cancel)) return close(kCancelled);
  if (sameName(ev.control, spec_.help)) return frame_.help(*this);
  for (const FormLookup& l : spec_.lookups) {
    // The button opens the look-up at once, while accepting the field itself only checks its
    // value. The first matching look-up ends the search.
    if (!l.button.empty() && sameName(ev.control, l.button)) {
      lookUpAtOnce(*this, fieldLookup(l));
      return;
    }
    if (sameName(ev.control, "?" + def_.prefix + ":" + fieldPart(l.field))) {
      lookUp(*this, fieldLookup(l));
      return;
    }
  }
  if (fieldOfControl(ev.control)) win_.update(ev.control);
}

void Form::setUp() {
  // Copied before the insert branch clears the buffer, so a cancelled insert also gives the
  // caller's record back.
  saved_ = std::make_unique<Record>(def_);
  saved_->assign(rec());
  if (request_ == kInsert) {
    rec().clear();
    if (spec_.prime) spec_.prime(rec());
  }
  // Runs before the request is tested again, so a change to view or delete made here still
  // disables the fields and sets the action text. Priming has already followed the earlier
  // request.
  if (onSetUp_) onSetUp_(*this);
  if (request_ == kView || request_ == kDelete) {
    // Shown, not edited.
    for (const FormField& f : spec_.fields) win_.at(entryOf(f)).disable();
    for (const FormLookup& l : spec_.lookups)
      if (!l.button.empty()) win_.at(l.button).disable();
  }
  showAction();
  for (const FormField& f : spec_.fields)
    if (f.history) win_.alert(ui::keys::CtrlApostrophe);
}

void Form::closing() {
  // The handler runs before the restore: it sees the edited values, and what it changes in the
  // buffer is lost when the form was cancelled.
  if (onClose_) onClose_(*this);
  // A cancelled form leaves the caller's record as it was.
  if (response_ == kCancelled) rec().assign(*saved_);
}

}  // namespace qx::dict
