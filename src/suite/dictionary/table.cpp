#include "suite/dictionary/table.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/date.h"
#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/db/statement.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/error_reporter.h"

namespace qx::dict {

using db::kId;

namespace {

bool isNull(const db::Value& v) { return std::holds_alternative<std::monostate>(v); }

// Loads the row at the cursor into r: ID, then the fields listed (all of them when fields is
// empty); the fields in unread are cleared.
void loadRow(db::Cursor& c, Record& r, const std::vector<int>& fields, const std::vector<int>& unread = {}) {
  const TableDef& def = r.def();
  auto load = [&](int i, int col) {
    switch (def.fields[static_cast<std::size_t>(i)].type) {
      case FieldType::Text: r.setText(i, c.textView(col)); break;
      case FieldType::Real: r.setReal(i, c.real(col)); break;
      case FieldType::Date: r.setDate(i, c.isNull(col) ? 0 : parseIsoDate(c.textView(col))); break;
      case FieldType::Long: r.setLng(i, static_cast<std::int32_t>(c.integer(col))); break;
      case FieldType::Flag: r.setFlag(i, static_cast<int>(c.integer(col))); break;
    }
  };
  if (fields.empty()) {
    for (int i = 0; i < r.fieldCount(); ++i) load(i, i + 1);
  } else {
    for (std::size_t k = 0; k < fields.size(); ++k) load(fields[k], static_cast<int>(k) + 1);
    for (int i : unread) r.setValue(i, db::Value());
  }
  r.setId(c.integer(0));
}

// The fields of def not in fields (none when fields is empty: every field is read).
std::vector<int> unreadFields(const TableDef& def, const std::vector<int>& fields) {
  std::vector<int> out;
  if (fields.empty()) return out;
  for (int i = 0; i < static_cast<int>(def.fields.size()); ++i)
    if (std::find(fields.begin(), fields.end(), i) == fields.end()) out.push_back(i);
  return out;
}

db::Value orderValue(const Record& r, int field) { return field == kId ? db::Value(r.id()) : r.value(field); }

// A value given by a caller, as the column stores it (texts right-trimmed, dates ISO or null).
db::Value boundValue(const FieldDef& f, const db::Value& v) {
  const auto* str = std::get_if<std::string>(&v);
  const auto* num = std::get_if<std::int64_t>(&v);
  const auto* dbl = std::get_if<double>(&v);
  switch (f.type) {
    case FieldType::Text:
      if (str) return rtrimmed(*str);
      if (num) return std::to_string(*num);
      if (dbl) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", *dbl);
        return std::string(buf);
      }
      return std::string();
    case FieldType::Real:
      if (dbl) return *dbl;
      if (num) return static_cast<double>(*num);
      if (str) return std::strtod(str->c_str(), nullptr);
      return 0.0;
    case FieldType::Date: {
      std::int32_t day = 0;
      if (str) day = parseIsoDate(*str);
      else if (num) day = static_cast<std::int32_t>(*num);
      else if (dbl) day = static_cast<std::int32_t>(*dbl);
      return day > 0 ? db::Value(isoDate(day)) : db::Value();
    }
    case FieldType::Long:
    case FieldType::Flag:
      if (num) return *num;
      if (dbl) return static_cast<std::int64_t>(*dbl);
      if (str) return static_cast<std::int64_t>(std::strtoll(str->c_str(), nullptr, 10));
      return std::int64_t{0};
  }
  return {};
}


int fieldOf(const TableDef& def, const std::string& name) {
  int i = def.fieldIndex(name);
  if (i < 0) throw std::logic_error("La tabla " + def.prefix + " no tiene el campo " + name);
  return i;
}

std::vector<int> keyFields(const TableDef& def, std::string_view key) {
  const KeyDef& k = def.key(key);
  std::vector<int> out;
  for (const std::string& f : k.fields) {
    int i = def.fieldIndex(f);
    if (i < 0) throw std::logic_error("La llave " + k.name + " de " + def.prefix + " nombra el campo inexistente " + f);
    out.push_back(i);
  }
  return out;
}

std::vector<int> withId(std::vector<int> fields) {
  fields.push_back(kId);
  return fields;
}

// A key whose index gives the order and holds none of the fields the conditions hold equal,
// or nullptr.
const KeyDef* keyOfOrder(const TableDef& def, const Query& q, const std::vector<int>& order) {
  std::vector<int> held;
  for (const Query::Cond& c : q.conds())
    if (c.op == Query::Op::Eq) held.push_back(def.fieldIndex(c.field));
  auto isHeld = [&](int f) { return std::find(held.begin(), held.end(), f) != held.end(); };
  std::vector<int> want;
  for (int f : order)
    if (f != kId && !isHeld(f)) want.push_back(f);
  if (want.empty()) return nullptr;
  for (const KeyDef& k : def.keys) {
    // Only an index the conditions do not narrow: one they do is already the planner's choice.
    std::vector<int> have;
    bool narrowed = false;
    for (const std::string& name : k.fields) {
      int f = def.fieldIndex(name);
      narrowed |= isHeld(f);
      have.push_back(f);
    }
    if (!narrowed && have == want) return &k;
  }
  return nullptr;
}

std::atomic<ErrorReporter*> handedReporter{nullptr};

template <class T>
std::vector<T> tail(const std::vector<T>& v, std::size_t from) {
  return std::vector<T>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end());
}

// One condition of a reading, its value as the column stores it.
struct Cond {
  int field;
  db::Op op;
  db::Value value;
};

// The columns read: ID, then the fields (every field when none are listed).
std::vector<int> readColumns(const std::vector<int>& fields, std::size_t all) {
  std::vector<int> cols{kId};
  if (fields.empty())
    for (std::size_t i = 0; i < all; ++i) cols.push_back(static_cast<int>(i));
  else
    cols.insert(cols.end(), fields.begin(), fields.end());
  return cols;
}

}  // namespace

// The table's shape for the builder and, per key, its fields and its fetch statements (one per
// pattern of null dates among the key values).
struct Table::Plan {
  explicit Plan(const TableDef& def) : shape(shapeOf(def)), keys(def.keys.size()) {}
  struct Key {
    bool ready = false;
    std::vector<int> fields;
    std::vector<std::pair<std::uint64_t, std::string>> fetchSql;
  };
  Key& key(const TableDef& def, std::string_view name) {
    const KeyDef& k = def.key(name);
    Key& plan = keys[static_cast<std::size_t>(&k - def.keys.data())];
    if (!plan.ready) {
      plan.fields = keyFields(def, name);
      plan.ready = true;
    }
    return plan;
  }

  // The fetch statements are written for one dialect; a new database may speak another.
  void speak(const db::Dialect& d) {
    if (dialect == &d) return;
    for (Key& k : keys) k.fetchSql.clear();
    dialect = &d;
  }

  db::TableShape shape;
  std::vector<Key> keys;
  const db::Dialect* dialect = nullptr;
  std::vector<db::Value> params;  // reused by fetch()
};

struct Table::Reading {
  std::vector<Cond> conds;
  std::vector<int> fields;  // read only these (empty: all)
  std::vector<int> unread;  // and clear these
  // SQLite: the fields of the index that gives the order, when there is one; once a long result
  // shows that re-sorting it for each batch costs more than reading along that index, the
  // conditions on the other fields are kept off every index (steer).
  std::vector<int> alongOrder;
  bool canSteer = false;
  bool steer = false;
  int loads = 0;
  std::vector<int> order;  // ends with ID, so every row has its own place
  // Leading order columns the conditions hold equal: left out of the position comparison, so
  // the database can seek past the equal part of the index instead of reading it again.
  std::size_t fixed = 0;
  // Before any row is read: an inclusive lower bound on the first columns of the order.
  std::vector<int> startCols;
  std::vector<db::Value> startVals;
  // The order values of the row last read.
  std::vector<db::Value> last;
  bool hasLast = false;
  // Rows of the batch: the first `rows` are read; the buffers are kept for the next batch.
  std::vector<Record> batch;
  std::size_t rows = 0;
  std::size_t pos = 0;
  bool exhausted = false;

  db::Select select(const db::TableShape& shape, bool steering) const {
    db::Select s(shape);
    s.columns(readColumns(fields, shape.columns.size()));
    for (const Cond& c : conds) {
      bool off = steering && std::find(alongOrder.begin(), alongOrder.end(), c.field) == alongOrder.end();
      s.where(c.field, c.op, c.value, off);
    }
    return s;
  }
};

Table::Table(const TableDef& def, std::shared_ptr<db::Database> db)
    : def_(&def), fixedDb_(std::move(db)), rec_(def), plan_(std::make_unique<Plan>(def)) {}

Table::~Table() = default;

db::Connection& Table::conn() {
  if (fixedDb_) {
    if (!conn_) conn_ = &fixedDb_->connection();
    return *conn_;
  }
  std::uint64_t g = databaseGeneration();
  // The connection belongs to this thread and outlives the database object: only a change of
  // the module's database makes it stale, and that changes the generation.
  if (!conn_ || g != dbGeneration_) {
    conn_ = &database()->connection();
    dbGeneration_ = g;
  }
  return *conn_;
}

std::unique_ptr<Table::Reading> Table::newReading() {
  auto r = std::make_unique<Reading>();
  if (reading_) r->batch = std::move(reading_->batch);
  return r;
}

bool Table::failQuery(const db::Error& e) {
  stopQuery(def_->prefix, e.what());
  return false;
}

bool Table::failWrite(const db::Error& e, int code, const std::string& what) {
  if (e.unavailable()) stopQuery(def_->prefix, e.what());
  else tableErrorReporter().report(e.uniqueViolation() ? kDuplicateKey : code, what + ": " + e.what());
  return false;
}

void Table::setBatchSize(int n) { batch_ = n < 1 ? 1 : n; }

bool Table::fetch(std::string_view key) {
  try {
    db::Connection& c = conn();
    plan_->speak(c.dialect());
    Plan::Key& k = plan_->key(*def_, key);
    std::vector<db::Value>& params = plan_->params;
    params.clear();
    std::uint64_t nulls = 0;
    for (std::size_t i = 0; i < k.fields.size(); ++i) {
      db::Value v = rec_.value(k.fields[i]);
      if (isNull(v)) nulls |= std::uint64_t{1} << (i % 64);
      else params.push_back(std::move(v));
    }
    params.emplace_back(std::int64_t{1});
    const std::string* sql = nullptr;
    for (const auto& [mask, text] : k.fetchSql)
      if (mask == nulls) sql = &text;
    if (!sql) {
      db::Select s(plan_->shape);
      for (std::size_t i = 0; i < k.fields.size(); ++i)
        s.where(k.fields[i], db::Op::Eq, (nulls >> (i % 64)) & 1 ? db::Value() : db::Value(std::string()));
      s.orderBy(withId(k.fields)).limit(1);
      k.fetchSql.emplace_back(nulls, s.build(c.dialect()).sql);
      sql = &k.fetchSql.back().second;
    }
    auto cur = c.query(*sql, params);
    if (!cur->next()) return false;
    loadRow(*cur, rec_, {});
    return true;
  } catch (const db::Error& e) {
    return failQuery(e);
  }
}

void Table::set(std::string_view key, int leadingFields) {
  const Plan::Key& k = plan_->key(*def_, key);
  auto r = newReading();
  r->order = withId(k.fields);
  std::size_t n = leadingFields < 0 ? k.fields.size() : std::min<std::size_t>(leadingFields, k.fields.size());
  for (std::size_t i = 0; i < n; ++i) {
    r->startCols.push_back(k.fields[i]);
    r->startVals.push_back(rec_.value(k.fields[i]));
  }
  reading_ = std::move(r);
}

void Table::scan(std::string_view key, int n) {
  const Plan::Key& k = plan_->key(*def_, key);
  if (n < 1 || n > static_cast<int>(k.fields.size()))
    throw std::logic_error("scan de " + def_->prefix + " con " + std::to_string(n) + " campos de llave");
  auto r = newReading();
  r->order = withId(k.fields);
  for (int i = 0; i < n; ++i) {
    r->conds.push_back({k.fields[static_cast<std::size_t>(i)], db::Op::Eq, rec_.value(k.fields[static_cast<std::size_t>(i)])});
    ++r->fixed;
  }
  reading_ = std::move(r);
}

void Table::setNatural() {
  auto r = newReading();
  r->order = {kId};
  reading_ = std::move(r);
}

bool Table::loadFirst() {
  setNatural();
  if (next()) return true;
  rec_.clear();
  return false;
}

void Table::query(const Query& q) {
  auto r = newReading();
  for (const Query::Cond& c : q.conds()) {
    int i = fieldOf(*def_, c.field);
    r->conds.push_back({i, c.op, boundValue(def_->fields[static_cast<std::size_t>(i)], c.value)});
  }
  for (const std::string& name : q.columns()) r->fields.push_back(fieldOf(*def_, name));
  r->unread = unreadFields(*def_, r->fields);
  if (!q.orderKey().empty()) r->order = keyFields(*def_, q.orderKey());
  for (const std::string& name : q.order()) r->order.push_back(fieldOf(*def_, name));
  r->order.push_back(kId);
  if (!r->conds.empty()) {
    if (const KeyDef* k = keyOfOrder(*def_, q, r->order)) {
      r->alongOrder = keyFields(*def_, k->name);
      r->canSteer = true;
    }
  }
  while (r->fixed + 1 < r->order.size()) {
    int f = r->order[r->fixed];
    bool held = false;
    for (const Cond& c : r->conds) held |= c.op == db::Op::Eq && c.field == f;
    if (!held) break;
    ++r->fixed;
  }
  reading_ = std::move(r);
}

bool Table::loadBatch() {
  Reading& r = *reading_;
  r.rows = 0;
  r.pos = 0;
  try {
    db::Connection& c = conn();
    db::Select s = r.select(plan_->shape, r.steer);
    if (r.hasLast) s.position(tail(r.order, r.fixed), tail(r.last, r.fixed), db::Op::Gt);
    else if (!r.startCols.empty()) s.position(r.startCols, r.startVals, db::Op::Ge);
    s.orderBy(r.order).limit(batch_);
    auto cur = c.query(s.build(c.dialect()));
    while (cur->next()) {
      if (r.rows == r.batch.size()) r.batch.emplace_back(*def_);
      loadRow(*cur, r.batch[r.rows++], r.fields, r.unread);
    }
    cur.reset();
    if (++r.loads == 1 && static_cast<int>(r.rows) == batch_ && r.canSteer) {
      // Each batch of the planner's choice reads and sorts every selected row again; reading
      // along the order's index costs one pass over the table for the whole reading.
      db::Select selected = r.select(plan_->shape, false);
      selected.count();
      auto n = c.query(selected.build(c.dialect()));
      double chosen = n->next() ? static_cast<double>(n->integer(0)) : 0;
      n.reset();
      auto m = c.query(db::Select(plan_->shape).max(kId).build(c.dialect()));
      double all = m->next() ? static_cast<double>(m->integer(0)) : 0;
      // Only SQLite's planner is steered; PostgreSQL ignores the hint.
      r.steer = chosen * chosen > 2.0 * batch_ * all;
    }
  } catch (const db::Error& e) {
    r.rows = 0;
    r.exhausted = true;
    return failQuery(e);
  }
  if (static_cast<int>(r.rows) < batch_) r.exhausted = true;
  return r.rows > 0;
}

bool Table::next() {
  if (!reading_) return false;
  Reading& r = *reading_;
  if (r.pos >= r.rows) {
    if (r.exhausted || !loadBatch()) return false;
  }
  Record& row = r.batch[r.pos++];
  r.last.resize(r.order.size());
  for (std::size_t i = 0; i < r.order.size(); ++i) r.last[i] = orderValue(row, r.order[i]);
  r.hasLast = true;
  std::swap(rec_, row);
  return true;
}

bool Table::previous() {
  if (!reading_) return false;
  Reading& r = *reading_;
  const auto cols = r.hasLast ? tail(r.order, r.fixed) : r.startCols;
  const auto vals = r.hasLast ? tail(r.last, r.fixed) : r.startVals;
  if (cols.empty()) return false;  // before the first row already
  db::Select s = r.select(plan_->shape, false);
  s.position(cols, vals, db::Op::Lt).orderBy(r.order, true).limit(1);
  return readBackward(s);
}

bool Table::last() {
  if (!reading_) return false;
  Reading& r = *reading_;
  db::Select s = r.select(plan_->shape, false);
  s.orderBy(r.order, true).limit(1);
  return readBackward(s);
}

// Loads the one row a backward query finds and makes it the row last read of the reading.
bool Table::readBackward(db::Select& s) {
  Reading& r = *reading_;
  try {
    db::Connection& c = conn();
    auto cur = c.query(s.build(c.dialect()));
    if (!cur->next()) return false;
    Record row(*def_);
    loadRow(*cur, row, r.fields, r.unread);
    r.last.clear();
    for (int f : r.order) r.last.push_back(orderValue(row, f));
    r.hasLast = true;
    r.rows = 0;
    r.pos = 0;
    r.exhausted = false;
    rec_ = std::move(row);
    return true;
  } catch (const db::Error& e) {
    return failQuery(e);
  }
}

bool Table::add() {
  try {
    db::Connection& c = conn();
    db::Statement s = db::Insert(plan_->shape).returning({kId}).build(c.dialect());
    for (int i = 0; i < rec_.fieldCount(); ++i) s.params.push_back(rec_.value(i));
    db::StatementGuard guard(c);
    std::int64_t id = 0;
    {
      auto cur = c.query(s);
      if (cur->next()) id = cur->integer(0);
      while (cur->next()) {
      }
    }
    guard.ok();
    rec_.setId(id);
    return true;
  } catch (const db::Error& e) {
    return failWrite(e, kWriteFailed, "NO SE PUDO AGREGAR EL REGISTRO EN " + def_->prefix);
  }
}

bool Table::put() {
  if (rec_.id() <= 0) {
    tableErrorReporter().report(kRecordNotAvailable, "NO HAY REGISTRO ACTUAL PARA ACTUALIZAR EN " + def_->prefix);
    return false;
  }
  try {
    db::Connection& c = conn();
    db::Statement s = updateOfBuffer().build(c.dialect());
    db::StatementGuard guard(c);
    std::int64_t n = c.execute(s);
    guard.ok();
    if (n == 0) {
      tableErrorReporter().report(kRecordNotAvailable, "EL REGISTRO YA NO EXISTE EN " + def_->prefix);
      return false;
    }
    return true;
  } catch (const db::Error& e) {
    return failWrite(e, kWriteFailed, "NO SE PUDO ACTUALIZAR EL REGISTRO EN " + def_->prefix);
  }
}

Table::PutIf Table::putIf(const Query& still) {
  if (rec_.id() <= 0) return PutIf::Unmet;
  try {
    db::Connection& c = conn();
    db::Update u = updateOfBuffer();
    for (const Query::Cond& cond : still.conds()) {
      int i = fieldOf(*def_, cond.field);
      u.where(i, cond.op, boundValue(def_->fields[static_cast<std::size_t>(i)], cond.value));
    }
    db::Statement s = u.build(c.dialect());
    db::StatementGuard guard(c);
    std::int64_t n = c.execute(s);
    guard.ok();
    return n == 0 ? PutIf::Unmet : PutIf::Written;
  } catch (const db::Error& e) {
    failWrite(e, kWriteFailed, "NO SE PUDO ACTUALIZAR EL REGISTRO EN " + def_->prefix);
    return PutIf::Rejected;
  }
}

db::Update Table::updateOfBuffer() const {
  db::Update u(plan_->shape);
  for (int i = 0; i < rec_.fieldCount(); ++i) u.set(i, rec_.value(i));
  u.where(kId, db::Op::Eq, rec_.id());
  return u;
}

bool Table::del() {
  if (rec_.id() <= 0) {
    tableErrorReporter().report(kRecordNotAvailable, "NO HAY REGISTRO ACTUAL PARA BORRAR EN " + def_->prefix);
    return false;
  }
  try {
    db::Connection& c = conn();
    db::Statement s = db::deleteWhere(c.dialect(), plan_->shape, {kId});
    s.params.emplace_back(rec_.id());
    db::StatementGuard guard(c);
    std::int64_t n = c.execute(s);
    guard.ok();
    if (n == 0) {
      tableErrorReporter().report(kRecordNotAvailable, "EL REGISTRO YA NO EXISTE EN " + def_->prefix);
      return false;
    }
    rec_.setId(0);
    return true;
  } catch (const db::Error& e) {
    return failWrite(e, kWriteFailed, "NO SE PUDO BORRAR EL REGISTRO EN " + def_->prefix);
  }
}

std::int64_t Table::count() { return count(Query()); }

std::int64_t Table::count(const Query& q) {
  try {
    db::Connection& c = conn();
    db::Select s(plan_->shape);
    s.count();
    for (const Query::Cond& cond : q.conds()) {
      int i = fieldOf(*def_, cond.field);
      s.where(i, cond.op, boundValue(def_->fields[static_cast<std::size_t>(i)], cond.value));
    }
    auto cur = c.query(s.build(c.dialect()));
    return cur->next() ? cur->integer(0) : 0;
  } catch (const db::Error& e) {
    failQuery(e);
    return 0;
  }
}

struct KeyedLookup::Impl {
  Impl(const TableDef& d, std::string_view key, const std::vector<std::string>& names, int blockRows)
      : def(d), shape(shapeOf(d)), keyFields(dict::keyFields(d, key)), fields(keyFields), block(blockRows < 1 ? 1 : blockRows),
        from(d) {
    for (const std::string& n : names) {
      int f = fieldOf(d, n);
      if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
    }
  }

  // Key order of two buffers: texts byte-wise (they hold no trailing blanks), numbers and dates
  // (0, no date, first) by value.
  int compare(const Record& a, const Record& b) const {
    for (int f : keyFields) {
      switch (def.fields[static_cast<std::size_t>(f)].type) {
        case FieldType::Text: {
          int c = a.text(f).compare(b.text(f));
          if (c) return c < 0 ? -1 : 1;
          break;
        }
        case FieldType::Real:
          if (a.real(f) != b.real(f)) return a.real(f) < b.real(f) ? -1 : 1;
          break;
        case FieldType::Date:
          if (a.date(f) != b.date(f)) return a.date(f) < b.date(f) ? -1 : 1;
          break;
        case FieldType::Long:
          if (a.lng(f) != b.lng(f)) return a.lng(f) < b.lng(f) ? -1 : 1;
          break;
        case FieldType::Flag:
          if (a.flag(f) != b.flag(f)) return a.flag(f) < b.flag(f) ? -1 : 1;
          break;
      }
    }
    return 0;
  }

  bool covers(const Record& probe) const {
    if (!loaded || compare(probe, from) < 0) return false;
    return complete || (!rows.empty() && compare(probe, rows.back()) < 0);
  }

  void memoKey(const Record& probe, std::string& k) const {
    k.clear();
    for (int f : keyFields) {
      db::Value v = probe.value(f);
      if (auto* s = std::get_if<std::string>(&v)) k += *s;
      else if (auto* n = std::get_if<std::int64_t>(&v)) k += std::to_string(*n);
      else if (auto* d = std::get_if<double>(&v)) k += std::to_string(*d);
      k += '\x1f';
    }
  }

  // The block of rows from probe's key on. False when the database rejected the read.
  bool load(const Record& probe) {
    loaded = complete = false;
    rows.clear();
    try {
      db::Connection& c = database()->connection();
      std::vector<db::Value> vals;
      for (int f : keyFields) vals.push_back(probe.value(f));
      db::Select s(shape);
      s.columns(readColumns(fields, 0)).position(keyFields, vals, db::Op::Ge).orderBy(withId(keyFields)).limit(block);
      auto cur = c.query(s.build(c.dialect()));
      while (cur->next()) {
        rows.emplace_back(def);
        loadRow(*cur, rows.back(), fields);
      }
    } catch (const db::Error& e) {
      rows.clear();
      stopQuery(def.prefix, e.what());
      return false;
    }
    from.assign(probe);
    complete = static_cast<int>(rows.size()) < block;
    loaded = true;
    return true;
  }

  const Record* inBlock(const Record& probe) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), probe,
                               [this](const Record& r, const Record& p) { return compare(r, p) < 0; });
    return it != rows.end() && compare(*it, probe) == 0 ? &*it : nullptr;
  }

  const TableDef& def;
  db::TableShape shape;
  std::vector<int> keyFields;
  std::vector<int> fields;  // key fields first, then the others asked for
  int block;
  std::vector<Record> rows;
  Record from;
  bool loaded = false, complete = false;
  // Answers given, kept apart from the block, which moves on.
  static constexpr std::size_t kMemo = 4096;
  std::unordered_map<std::string, std::optional<Record>> memo;
  std::string memoBuf;
  // The key found last and its answer: rows come in runs of one key.
  Record lastKey{def};
  const Record* lastAnswer = nullptr;
  bool hasLast = false;
};

KeyedLookup::KeyedLookup(const TableDef& def, std::string_view key, std::vector<std::string> fields, int block)
    : probe_(def), impl_(std::make_unique<Impl>(def, key, fields, block)) {}

KeyedLookup::~KeyedLookup() = default;

const Record* KeyedLookup::find() {
  Impl& m = *impl_;
  if (m.hasLast && m.compare(probe_, m.lastKey) == 0) return m.lastAnswer;
  // Every answer is remembered: a key asked again (a concept on every employee) costs one hash.
  m.memoKey(probe_, m.memoBuf);
  const Record* r = nullptr;
  if (auto it = m.memo.find(m.memoBuf); it != m.memo.end()) {
    r = it->second ? &*it->second : nullptr;
  } else {
    if (!m.covers(probe_)) {
      m.hasLast = false;
      if (!m.load(probe_)) return nullptr;
    }
    const Record* found = m.inBlock(probe_);
    if (m.memo.size() >= Impl::kMemo) m.memo.clear();
    auto& slot = m.memo[m.memoBuf];
    if (found) slot.emplace(*found);
    r = slot ? &*slot : nullptr;
  }
  m.lastKey.assign(probe_);
  m.lastAnswer = r;
  m.hasLast = true;
  return r;
}

Table& table(const TableDef& def) {
  thread_local std::unordered_map<const TableDef*, std::unique_ptr<Table>> tables;
  auto& slot = tables[&def];
  if (!slot) slot = std::make_unique<Table>(def);
  return *slot;
}

Table& table(std::string_view prefix) { return table(tableDef(prefix)); }

int handReporterToTables(ErrorReporter* r) {
  handedReporter.store(r);
  return static_cast<int>(allTables().size());
}

namespace {
thread_local ErrorReporter* tThreadReporter = nullptr;
}  // namespace

ThreadReporter::ThreadReporter(ErrorReporter& r) : previous_(tThreadReporter) { tThreadReporter = &r; }
ThreadReporter::~ThreadReporter() { tThreadReporter = previous_; }

ErrorReporter& tableErrorReporter() {
  if (tThreadReporter) return *tThreadReporter;
  ErrorReporter* r = handedReporter.load();
  return r ? *r : sharedErrorReporter();
}

}  // namespace qx::dict
