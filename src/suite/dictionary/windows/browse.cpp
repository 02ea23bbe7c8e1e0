/*
 * Shows the rows of a table a page at a time in a list window and runs a form on the selected one.
 * The specification gives the sort orders, ranges, filter, joins and columns; the constructor
 * checks it and builds the controls, setUp() loads the first page and handle() routes the later
 * events. Page changes pass through fillPage(), which reads around an anchor row with reader_, and
 * showPage(), which turns the records in page_ into cells. The selected row is exchanged with
 * callers and forms through the buffer of table(), which reader_ leaves alone.
 */
#include "suite/dictionary/windows/browse.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::dict {

namespace {

const char* kSelectText = "&Seleccionar";
const char* kInsertText = "&Insertar";
const char* kChangeText = "&Cambiar";
const char* kDeleteText = "&Borrar";
const char* kCloseText = "Salir";
const char* kHelpText = "Ayuda";

// The enumerator values index actions_, so a new action also needs a slot there.
int actionIndex(BrowseAction a) { return static_cast<int>(a); }


// Names the entry after its field: EMPLEADO gives "?EMPLEADO". The constructor creates the entry
// and handle() recognises it by this same name.
std::string locatorControl(const BrowseLocator& l) {
  return "?" + std::string(l.field);
}

}  // namespace

// The leading :: is needed, because inside the class a plain table() finds the members and not the
// namespace function.
Table& Browse::table(const TableDef& d) { return ::qx::dict::table(d); }

// The base class is initialised first, so layout.title is read before spec_ takes the layout over.
Browse::Browse(const TableDef& def, BrowseSpec layout, FrameHooks& frame)
    : FramedWindow(layout.title, frame), def_(def), spec_(std::move(layout)) {
  // sortOrder() indexes the list without a check, so at least one order must exist.
  if (spec_.orders.empty()) spec_.orders.push_back(SortOrder{});
  // fillPage() puts pageSize / 3 rows above the anchor. With 3 that is one row; with 2 it would be
  // none, and moving up from the top row would build the same page again.
  if (spec_.pageSize < 3) spec_.pageSize = 3;
  for (const SortOrder& o : spec_.orders) {
    if (!o.key.empty()) {
      const KeyDef& k = def_.key(o.key);
      // Range values pair by position with the leading fields of the key, so there cannot be more
      // values than fields.
      if (o.range.size() > k.fields.size()) throw std::logic_error("rango más largo que la llave " + o.key);
      if (!o.locator.field.empty()) {
        std::string f = fieldPart(o.locator.field);
        if (std::none_of(k.fields.begin(), k.fields.end(), [&](const std::string& kf) { return textEq(kf, f); }))
          throw std::logic_error("el localizador " + o.locator.field + " no es campo de la llave " + o.key);
      }
    }
  }
  // An unknown joined table stops the window here instead of at the first row that cells() builds.
  for (const BrowseJoin& j : spec_.joins)
    if (!j.def && !findTable(j.table)) throw std::logic_error("la vista lee una tabla desconocida: " + j.table);

  // A separate access object for paging, so that reading rows does not disturb the shared buffer a
  // caller or form works with.
  reader_ = std::make_unique<Table>(def_);
  bool tabs = std::any_of(spec_.orders.begin(), spec_.orders.end(), [](const SortOrder& o) { return !o.tab.empty(); });
  if (tabs) {
    win_.sheet(spec_.sheet);
    for (std::size_t i = 0; i < spec_.orders.size(); ++i)
      win_.tab("?Tab:" + std::to_string(i + 1), spec_.orders[i].tab, spec_.sheet);
  }
  // Sized before the entries are bound to its strings; growing it afterwards could move them.
  locatorValues_.resize(spec_.orders.size());
  for (std::size_t i = 0; i < spec_.orders.size(); ++i) {
    const BrowseLocator& l = spec_.orders[i].locator;
    if (l.field.empty()) continue;
    std::string name = locatorControl(l);
    if (win_.find(name)) continue;  // two orders on the same field share the entry
    auto& p = win_.prompt(name + ":Prompt", l.prompt);
    auto& e = win_.entry(name, l.picture.empty() ? "s20" : l.picture, ui::bindText(locatorValues_[i]));
    if (!l.tip.empty()) e.tip(l.tip);
    if (tabs) {
      p.in("?Tab:" + std::to_string(i + 1));
      e.in("?Tab:" + std::to_string(i + 1));
    }
  }
  std::vector<ui::Column> cols;
  for (const BrowseColumn& c : spec_.columns) cols.push_back({c.header, c.picture, c.group});
  auto& list = win_.list(spec_.list, cols);
  if (!spec_.listTip.empty()) list.tip(spec_.listTip);
  win_.alert(ui::keys::Home);
  win_.alert(ui::keys::End);
  win_.button(spec_.buttons.select, kSelectText).setIcon("select.ico");
  win_.button(spec_.buttons.insert, kInsertText).setIcon("A.ICO");
  win_.button(spec_.buttons.change, kChangeText).setIcon("c.ico");
  win_.button(spec_.buttons.del, kDeleteText).setIcon("b.ico");
  win_.button(spec_.buttons.close, kCloseText).setIcon("Exits.ico");
  win_.button(spec_.buttons.help, kHelpText);
  // The list's pop-up menu offers the actions; an item goes away with its button.
  const BrowseButtons& b = spec_.buttons;
  list.popup({{kInsertText, b.insert}, {kChangeText, b.change}, {kDeleteText, b.del}, {kSelectText, b.select}});
}

void Browse::removePopupMenu() {
  popup_ = false;
  win_.at(spec_.list).popup({});
}

Browse::~Browse() = default;

void Browse::onEvent(std::function<bool(Browse&, const ui::Event&)> h) { onEvent_ = std::move(h); }
void Browse::onSetUp(std::function<void(Browse&)> h) { onSetUp_ = std::move(h); }
void Browse::onClose(std::function<void(Browse&)> h) { onClose_ = std::move(h); }

std::string Browse::actionButton(BrowseAction a) const {
  switch (a) {
    case BrowseAction::Insert: return spec_.buttons.insert;
    case BrowseAction::Change: return spec_.buttons.change;
    case BrowseAction::Delete: return spec_.buttons.del;
  }
  return {};
}

// Sets the flag that runAction() checks; the button itself is not touched, which is why setUp()
// hides it as well.
void Browse::setActionEnabled(BrowseAction a, bool on) { actions_[actionIndex(a)] = on; }
bool Browse::actionEnabled(BrowseAction a) const { return actions_[actionIndex(a)]; }

const SortOrder& Browse::sortOrder() const { return spec_.orders[static_cast<std::size_t>(order_)]; }

// Null when nothing is selected. The pointer leads into page_, so copy the record before anything
// that replaces the page, such as reload() or fillPage().
const Record* Browse::current() const {
  const ui::Control* list = win_.find(spec_.list);
  int sel = list ? list->selection() : -1;
  return sel >= 0 && sel < static_cast<int>(page_.size()) ? &page_[static_cast<std::size_t>(sel)] : nullptr;
}

// --- reading -------------------------------------------------------------------------------

bool Browse::inRange(const Record& r) const {
  const SortOrder& o = sortOrder();
  if (o.range.empty()) return true;
  const KeyDef& k = def_.key(o.key);
  for (std::size_t i = 0; i < o.range.size(); ++i) {
    int f = def_.fieldIndex(k.fields[i]);
    if (def_.fields[static_cast<std::size_t>(f)].type == FieldType::Text) {
      if (!textEq(r.text(f), o.range[i])) return false;
    } else {
      // The range value goes through a record of the same table, so both sides are compared in the
      // same text form, however the value was written.
      Record probe(def_);
      setFieldText(probe, f, o.range[i]);
      if (fieldText(probe, f) != fieldText(r, f)) return false;
    }
  }
  return true;
}

bool Browse::passes(const Record& r) const { return !spec_.filter || spec_.filter(r); }

void Browse::startAtRange() {
  const SortOrder& o = sortOrder();
  if (o.key.empty()) {
    reader_->setNatural();
    return;
  }
  Record& b = reader_->rec();
  b.clear();
  const KeyDef& k = def_.key(o.key);
  // Loads the range values as the leading key fields and positions on that many of them. With a
  // range of one value on a key of three fields, the other two do not take part.
  for (std::size_t i = 0; i < o.range.size(); ++i) setFieldText(b, def_.fieldIndex(k.fields[i]), o.range[i]);
  reader_->set(o.key, static_cast<int>(o.range.size()));
}

// Leaves the reader with r as the row last read.
bool Browse::positionOn(const Record& r) {
  // The key need not be unique, so the row is recognised by its id: the loop reads on through rows
  // with equal key values until the id matches. Without a key it reads from the start of the
  // table, which takes longer the further down the row is.
  const SortOrder& o = sortOrder();
  if (o.key.empty()) {
    reader_->setNatural();
  } else {
    reader_->rec().assign(r);
    reader_->set(o.key);
  }
  while (reader_->next()) {
    const Record& got = reader_->rec();
    if (got.id() == r.id()) return true;
    if (!o.key.empty()) {
      // Past r's key values: r is gone.
      const KeyDef& k = def_.key(o.key);
      for (const std::string& f : k.fields) {
        int i = def_.fieldIndex(f);
        if (fieldText(got, i) != fieldText(r, i)) return false;
      }
    }
  }
  return false;
}

bool Browse::nextRow(Record& out) { return stepRow(out, true); }
bool Browse::prevRow(Record& out) { return stepRow(out, false); }

// Steps the reader to the next row to show in either direction. On false, out keeps its old
// contents.
bool Browse::stepRow(Record& out, bool forward) {
  while (forward ? reader_->next() : reader_->previous()) {
    const Record& got = reader_->rec();
    // Rows of one range lie together in key order, so the first one outside ends the walk, while a
    // row the filter rejects is merely skipped.
    if (!inRange(got)) return false;
    if (!passes(got)) continue;
    out.assign(got);
    return true;
  }
  return false;
}

// A page with anchor about a third of the way down, or as far down as the end of the rows allows.
void Browse::fillPage(const Record& anchor) {
  // With a size of 10, three rows go above the anchor and up to six below. If just two follow it,
  // the page has six rows and the last step fetches four more from before, which leaves the anchor
  // at index 7.
  const int size = spec_.pageSize;
  std::vector<Record> before;
  Record r(def_);
  moreBefore_ = false;
  if (positionOn(anchor)) {
    const int back = size / 3;
    while (static_cast<int>(before.size()) < back && prevRow(r)) before.push_back(r);
    // One row beyond the page is read just to learn whether it exists. This moves the reader, so
    // it is positioned on the anchor again before reading forward.
    if (static_cast<int>(before.size()) == back) moreBefore_ = prevRow(r);
  }
  // The rows above were read nearest first, so they are turned round to stand in list order.
  std::vector<Record> rows(before.rbegin(), before.rend());
  rows.push_back(anchor);
  moreAfter_ = false;
  if (positionOn(anchor)) {
    while (static_cast<int>(rows.size()) < size && nextRow(r)) rows.push_back(r);
    if (static_cast<int>(rows.size()) == size) moreAfter_ = nextRow(r);
  }
  // Near the end: fill the page from before instead.
  if (static_cast<int>(rows.size()) < size && moreBefore_ && positionOn(rows.front())) {
    std::vector<Record> extra;
    while (static_cast<int>(rows.size() + extra.size()) < size && prevRow(r)) extra.push_back(r);
    // If the page is still short, the rows before it have run out and nothing more can lie above.
    moreBefore_ = static_cast<int>(rows.size() + extra.size()) == size && prevRow(r);
    rows.insert(rows.begin(), extra.rbegin(), extra.rend());
  }
  page_ = std::move(rows);
}

// Joined rows are fetched into the shared table buffers before any column is read, so a computed
// column can use them. After the call those buffers still hold the rows joined to this one.
std::vector<std::string> Browse::cells(const Record& row) {
  for (const BrowseJoin& j : spec_.joins) {
    Table& t = j.def ? table(*j.def) : table(tableDef(j.table));
    t.rec().clear();
    if (j.keyOf) j.keyOf(row, t.rec());
    // A failed lookup clears the buffer, including the key values just set, so the joined columns
    // show as empty.
    if (!t.fetch(j.key)) t.rec().clear();
  }
  std::vector<std::string> out;
  for (const BrowseColumn& c : spec_.columns) {
    if (c.value) {
      out.push_back(c.value(row));
      continue;
    }
    std::string prefix;
    std::string field = fieldPart(c.field, &prefix);
    const Record* src = &row;
    if (!prefix.empty() && !textEq(prefix, def_.prefix)) {
      src = nullptr;
      for (const BrowseJoin& j : spec_.joins) {
        const TableDef& jd = j.def ? *j.def : tableDef(j.table);
        if (textEq(jd.prefix, prefix)) src = &table(jd).rec();
      }
      if (!src) throw std::logic_error("la columna " + c.field + " no es de la vista");
    }
    out.push_back(fieldText(*src, src->index(field)));
  }
  return out;
}

void Browse::showPage(int selected) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(page_.size());
  for (const Record& r : page_) rows.push_back(cells(r));
  ui::Control& list = win_.at(spec_.list);
  list.setRows(std::move(rows));
  // Keeps the selection on the page: on five rows, 7 becomes 4 and -1 becomes 0. An empty page
  // gets -1.
  if (selected >= static_cast<int>(page_.size())) selected = static_cast<int>(page_.size()) - 1;
  list.setSelection(page_.empty() ? -1 : std::max(selected, 0));
  if (win_.isOpen()) win_.display();
}

// Builds the cells again from the records already in page_, reading the joined tables anew but not
// the listed rows.
void Browse::redisplay() { showPage(win_.at(spec_.list).selection()); }

// Goes to rec if it is a stored row that is in range, passes the filter and is still found;
// otherwise to the first row of the order. Null asks for the first row directly.
void Browse::reload(const Record* rec) {
  // A copy, so rec may point into page_, which fillPage() replaces.
  Record anchor(def_);
  bool have = false;
  if (rec && rec->id() > 0 && inRange(*rec) && passes(*rec) && positionOn(*rec)) {
    anchor.assign(*rec);
    have = true;
  }
  if (!have) {
    startAtRange();
    have = nextRow(anchor);
  }
  if (!have) {
    page_.clear();
    moreBefore_ = moreAfter_ = false;
    showPage(-1);
    return;
  }
  fillPage(anchor);
  int sel = 0;
  for (std::size_t i = 0; i < page_.size(); ++i)
    if (page_[i].id() == anchor.id()) sel = static_cast<int>(i);
  showPage(sel);
}

// The last row of the order, in its range and past the filter.
void Browse::showLast() {
  const SortOrder& o = sortOrder();
  if (o.key.empty()) {
    reader_->setNatural();
  } else {
    Record& b = reader_->rec();
    b.clear();
    const KeyDef& k = def_.key(o.key);
    for (std::size_t i = 0; i < o.range.size(); ++i) setFieldText(b, def_.fieldIndex(k.fields[i]), o.range[i]);
    if (o.range.empty()) reader_->set(o.key, 0);
    else reader_->scan(o.key, static_cast<int>(o.range.size()));
  }
  Record anchor(def_);
  bool found = false;
  if (reader_->last()) {
    // The filter is not part of the key, so the last row may be one it rejects; then the walk goes
    // back to the nearest row that passes.
    found = passes(reader_->rec());
    if (found) anchor.assign(reader_->rec());
    else found = prevRow(anchor);
  }
  reload(found ? &anchor : nullptr);
}

void Browse::locate(std::string_view value) {
  const SortOrder& o = sortOrder();
  if (o.key.empty() || o.locator.field.empty()) return;
  const KeyDef& k = def_.key(o.key);
  std::string lf = fieldPart(o.locator.field);
  // Counts the key fields up to and including the locator's. On a key of TIPO and CODIGO with the
  // locator on CODIGO this is 2, and locateKey() fills TIPO from the range if there is one.
  int upto = 0;
  for (std::size_t i = 0; i < k.fields.size(); ++i)
    if (textEq(k.fields[i], lf)) upto = static_cast<int>(i) + 1;
  Record probe(def_);
  setFieldText(probe, def_.fieldIndex(lf), value);
  locateKey(probe, upto);
}

// Selects the first listed row at or after the probe's values; a negative count of leading fields
// uses the whole key.
void Browse::locateKey(const Record& probe, int leading) {
  const SortOrder& o = sortOrder();
  if (o.key.empty()) return reload(nullptr);
  const KeyDef& k = def_.key(o.key);
  auto seed = [&] {
    Record& b = reader_->rec();
    b.assign(probe);
    // Range values overwrite those of the probe, so a search starts inside the range. The field
    // count is raised to match: one leading field with a range of two gives 2.
    for (std::size_t i = 0; i < o.range.size(); ++i) setFieldText(b, def_.fieldIndex(k.fields[i]), o.range[i]);
    reader_->set(o.key, leading < 0 ? -1 : std::max<int>(leading, static_cast<int>(o.range.size())));
  };
  Record anchor(def_);
  seed();
  bool found = nextRow(anchor);
  if (!found) {
    // Past the last row: the last row before the value.
    seed();
    found = prevRow(anchor);
  }
  if (!found) return reload(nullptr);
  reload(&anchor);
}

void Browse::setOrder(int i) {
  if (i < 0 || i >= static_cast<int>(spec_.orders.size())) return;
  order_ = i;
  // Keeps the sheet in step when the order is changed from code and not by a click on a tab.
  if (ui::Control* sheet = win_.find(spec_.sheet)) sheet->setTabIndex(i);
  reload(nullptr);
}

// Scrolls by rebuilding the page around the selected row when it is the first or last and more
// rows lie beyond. On a page of 10 with enough rows on both sides, the selection moves from index
// 9 to index 3, still on the same record.
void Browse::movePageIfAtEdge() {
  const Record* cur = current();
  if (!cur) return;
  int sel = win_.at(spec_.list).selection();
  bool atTop = sel == 0 && moreBefore_;
  bool atBottom = sel == static_cast<int>(page_.size()) - 1 && moreAfter_;
  if (!atTop && !atBottom) return;
  Record anchor(def_);
  // Copied first, because cur points into the page that fillPage() replaces.
  anchor.assign(*cur);
  fillPage(anchor);
  for (std::size_t i = 0; i < page_.size(); ++i)
    if (page_[i].id() == anchor.id()) sel = static_cast<int>(i);
  showPage(sel);
}

// --- running -------------------------------------------------------------------------------

void Browse::runAction(BrowseAction a) {
  if (!spec_.form || !actionEnabled(a)) return;
  Table& t = table();
  std::uint8_t req = a == BrowseAction::Insert ? kInsert : a == BrowseAction::Change ? kChange : kDelete;
  const Record* cur = current();
  if (a != BrowseAction::Insert) {
    if (!cur) return;
    // Change and delete hand the row to the form through the shared buffer.
    t.rec().assign(*cur);
  }
  Record near(def_), gone(def_);
  // The row to return to if the form is cancelled, copied before the form runs.
  if (cur) near.assign(*cur);
  if (a == BrowseAction::Delete && cur) {
    // Where the list goes on once the row is gone: the row below it, else the one above.
    gone.assign(*cur);
    // If the page holds no other row, gone remains the deleted one; reload() will not find it and
    // starts from the first row.
    int sel = win_.at(spec_.list).selection();
    if (sel + 1 < static_cast<int>(page_.size())) gone.assign(page_[static_cast<std::size_t>(sel + 1)]);
    else if (sel > 0) gone.assign(page_[static_cast<std::size_t>(sel - 1)]);
  }
  std::uint8_t r = call(spec_.form, req);
  // A delete that did not happen stays on its row.
  if (r == kCompleted && a == BrowseAction::Delete) near.assign(gone);
  if (r == kCompleted && a != BrowseAction::Delete && t.rec().id() > 0) {
    // Copied out of the shared buffer, since reload() fetches joined rows into such buffers while
    // it builds the cells.
    Record done(def_);
    done.assign(t.rec());
    reload(&done);
  } else {
    reload(near.id() > 0 ? &near : nullptr);
  }
}

// Alert keys and close requests are dealt with before the onEvent() handler, so it does not see
// them. For other events it comes first, and returning true suppresses the standard handling
// below.
void Browse::handle(const ui::Event& ev) {
  if (ev.kind == ui::EventKind::AlertKey) {
    if (ev.key == ui::keys::Home) reload(nullptr);
    if (ev.key == ui::keys::End) showLast();
    return;
  }
  if (ev.kind == ui::EventKind::CloseRequest) return;
  if (onEvent_ && onEvent_(*this, ev)) return;
  if (ev.kind == ui::EventKind::TabChanged && sameName(ev.control, spec_.sheet)) {
    setOrder(win_.at(spec_.sheet).tabIndex());
    return;
  }
  if (ev.kind == ui::EventKind::NewSelection && sameName(ev.control, spec_.list)) {
    movePageIfAtEdge();
    return;
  }
  if (ev.kind != ui::EventKind::Accepted) return;
  const BrowseLocator& l = sortOrder().locator;
  if (!l.field.empty() && sameName(ev.control, locatorControl(l))) {
    // Brings the typed text into the bound locator value, which the next line reads.
    win_.update(ev.control);
    locate(locatorValues_[static_cast<std::size_t>(order_)]);
    return;
  }
  const BrowseButtons& b = spec_.buttons;
  if (sameName(ev.control, b.select)) {
    if (request_ != kSelect) return;
    const Record* cur = current();
    if (!cur) return;
    // Buffers are filled before close(), so the caller finds the chosen row there on return.
    table().rec().assign(*cur);
    // The joined rows of the chosen one stay in their buffers, as the caller may read them.
    cells(*cur);
    close(kCompleted);
  } else if (sameName(ev.control, b.insert)) {
    runAction(BrowseAction::Insert);
  } else if (sameName(ev.control, b.change)) {
    runAction(BrowseAction::Change);
  } else if (sameName(ev.control, b.del)) {
    runAction(BrowseAction::Delete);
  } else if (sameName(ev.control, b.close)) {
    close(kCancelled);
  } else if (sameName(ev.control, b.help)) {
    frame_.help(*this);
  }
}

void Browse::setUp() {
  const BrowseButtons& b = spec_.buttons;
  win_.at(b.select).hide(request_ != kSelect);
  if (request_ == kSelect) win_.at(b.select).setDefault();
  // A view request, or a browse without a form, hides the three buttons and disables their
  // actions.
  if (request_ == kView || !spec_.form) {
    for (BrowseAction a : {BrowseAction::Insert, BrowseAction::Change, BrowseAction::Delete}) {
      win_.at(actionButton(a)).hide();
      setActionEnabled(a, false);
    }
  }
  // Runs before the first page is read, so what the handler changes already applies to it.
  if (onSetUp_) onSetUp_(*this);
  // A select browse starts on the row its caller left in the buffer, when that row is listed.
  const Record& start = table().rec();
  if (request_ == kSelect && start.id() > 0) {
    reload(&start);
  } else if (request_ == kSelect && !sortOrder().key.empty()) {
    // The buffer holds no stored row, so its values serve as a search probe over the whole key and
    // the list opens at the nearest match.
    Record probe(def_);
    probe.assign(start);
    locateKey(probe, -1);
  } else {
    reload(nullptr);
  }
}

void Browse::closing() {
  if (onClose_) onClose_(*this);
}

}  // namespace qx::dict
