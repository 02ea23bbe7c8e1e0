#include "suite/dictionary/table.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/date.h"
#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/db/sql_text.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/error_reporter.h"

namespace qx::dict {
namespace {

constexpr int kId = -1;  // the identity column in an order list

struct OrderCol {
  int field;  // index in the TableDef, or kId
  bool date;  // may be null, sorts first
};

}  // namespace

// The table's names as written in SQL on the backend in use, and the SQL of each key's reads,
// built once per access object and connection.
struct Table::Names {
  Names(const TableDef& def, db::Backend b) : pg(b == db::Backend::PostgreSQL) {
    table = db::quoteName(pg, def.prefix);
    id = db::quoteName(pg, "ID");
    select = "SELECT " + id;
    for (const FieldDef& f : def.fields) {
      cols.push_back(db::quoteName(pg, f.name));
      select += ", " + cols.back();
    }
    select += " FROM " + table;
    keys.resize(def.keys.size());
  }
  const std::string& col(int field) const { return field == kId ? id : cols[static_cast<std::size_t>(field)]; }

  // One key: its fields, its order and the fetch statement per pattern of null (no date) fields.
  struct Key {
    bool ready = false;
    std::vector<int> fields;
    std::vector<OrderCol> order;
    std::vector<std::pair<std::uint64_t, std::string>> fetchSql;
  };

  bool pg;
  std::string table, id, select;
  std::vector<std::string> cols;
  std::vector<Key> keys;
};

namespace {
using Names = Table::Names;

void loadRow(db::Cursor& c, Record& r) {
  r.setId(c.integer(0));
  const TableDef& def = r.def();
  for (int i = 0; i < r.fieldCount(); ++i) {
    int col = i + 1;
    switch (def.fields[static_cast<std::size_t>(i)].type) {
      case FieldType::Text: r.setText(i, c.textView(col)); break;
      case FieldType::Real: r.setReal(i, c.real(col)); break;
      case FieldType::Date: r.setDate(i, c.isNull(col) ? 0 : parseIsoDate(c.textView(col))); break;
      case FieldType::Long: r.setLng(i, static_cast<std::int32_t>(c.integer(col))); break;
      case FieldType::Flag: r.setFlag(i, static_cast<int>(c.integer(col))); break;
    }
  }
}

db::Value orderValue(const Record& r, const OrderCol& c) {
  return c.field == kId ? db::Value(r.id()) : r.value(c.field);
}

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

bool isNull(const db::Value& v) { return std::holds_alternative<std::monostate>(v); }

enum class Cmp { Ge, Gt, Lt };

// Appends "(cols) cmp (vals)" in key order, where no date (null) sorts before any date.
void appendCompare(std::string& sql, std::vector<db::Value>& params, const Names& def,
                   const std::vector<OrderCol>& cols, const std::vector<db::Value>& vals, Cmp cmp) {
  bool anyDate = false;
  for (const OrderCol& c : cols) anyDate |= c.date;
  const char* op = cmp == Cmp::Ge ? " >= " : cmp == Cmp::Gt ? " > " : " < ";
  if (!anyDate) {
    if (cols.size() == 1) {
      sql += def.col(cols[0].field) + op + "?";
    } else {
      sql += "(";
      for (std::size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + def.col(cols[i].field);
      sql += std::string(")") + op + "(";
      for (std::size_t i = 0; i < cols.size(); ++i) sql += i ? ", ?" : "?";
      sql += ")";
    }
    params.insert(params.end(), vals.begin(), vals.end());
    return;
  }
  // Spelt out term by term, so that nulls compare as the smallest value.
  auto eq = [&](std::size_t i) {
    std::string n = def.col(cols[i].field);
    if (isNull(vals[i])) return n + " IS NULL";
    params.push_back(vals[i]);
    return n + " = ?";
  };
  auto strict = [&](std::size_t i) -> std::string {
    std::string n = def.col(cols[i].field);
    if (cmp == Cmp::Lt) {
      if (isNull(vals[i])) return "1 = 0";
      params.push_back(vals[i]);
      return cols[i].date ? "(" + n + " IS NULL OR " + n + " < ?)" : n + " < ?";
    }
    if (isNull(vals[i])) return n + " IS NOT NULL";
    params.push_back(vals[i]);
    return n + " > ?";
  };
  std::size_t terms = cols.size() + (cmp == Cmp::Ge ? 1 : 0);
  sql += "(";
  for (std::size_t k = 0; k < terms; ++k) {
    if (k) sql += " OR ";
    sql += "(";
    std::size_t eqs = std::min(k, cols.size());
    for (std::size_t i = 0; i < eqs; ++i) sql += (i ? " AND " : "") + eq(i);
    if (k < cols.size()) sql += (eqs ? " AND " : "") + strict(k);
    sql += ")";
  }
  sql += ")";
}

std::string orderClause(const Names& def, const std::vector<OrderCol>& cols, bool descending) {
  std::string s = " ORDER BY ";
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) s += ", ";
    s += def.col(cols[i].field);
    if (descending) s += " DESC";
    // SQLite already puts nulls first when ascending and last when descending.
    if (cols[i].date && def.pg) s += descending ? " NULLS LAST" : " NULLS FIRST";
  }
  return s;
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

std::vector<OrderCol> keyOrder(const TableDef& def, const std::vector<int>& fields) {
  std::vector<OrderCol> cols;
  for (int f : fields) cols.push_back({f, def.fields[static_cast<std::size_t>(f)].type == FieldType::Date});
  cols.push_back({kId, false});
  return cols;
}

// The key's fields and order, worked out on first use.
Names::Key& keyOf(Names& n, const TableDef& def, std::string_view key) {
  const KeyDef& k = def.key(key);
  Names::Key& plan = n.keys[static_cast<std::size_t>(&k - def.keys.data())];
  if (!plan.ready) {
    plan.fields = keyFields(def, key);
    plan.order = keyOrder(def, plan.fields);
    plan.ready = true;
  }
  return plan;
}

std::string condSql(const std::string& col, Query::Op op, bool date, bool null) {
  using Op = Query::Op;
  if (date && null) {
    switch (op) {
      case Op::Eq: case Op::Le: return col + " IS NULL";
      case Op::Ne: case Op::Gt: return col + " IS NOT NULL";
      case Op::Ge: return "1 = 1";
      case Op::Lt: return "1 = 0";
    }
  }
  switch (op) {
    case Op::Eq: return col + " = ?";
    case Op::Ne: return date ? "(" + col + " IS NULL OR " + col + " <> ?)" : col + " <> ?";
    case Op::Ge: return col + " >= ?";
    case Op::Gt: return col + " > ?";
    case Op::Le: return date ? "(" + col + " IS NULL OR " + col + " <= ?)" : col + " <= ?";
    case Op::Lt: return date ? "(" + col + " IS NULL OR " + col + " < ?)" : col + " < ?";
  }
  return "1 = 0";
}

int fieldOf(const TableDef& def, const std::string& name) {
  int i = def.fieldIndex(name);
  if (i < 0) throw std::logic_error("La tabla " + def.prefix + " no tiene el campo " + name);
  return i;
}

// Conditions of q as "A = ? AND ...", with their values.
// With onlyIndexed, a condition on a field outside it is written "+col" on SQLite, so that the
// planner cannot read it through an index and reads along the index of the order instead.
void whereOf(const TableDef& def, const Names& names, const Query& q, std::string& where,
             std::vector<db::Value>& params, const std::vector<int>* onlyIndexed = nullptr) {
  for (const Query::Cond& c : q.conds()) {
    int i = fieldOf(def, c.field);
    const FieldDef& f = def.fields[static_cast<std::size_t>(i)];
    db::Value v = boundValue(f, c.value);
    bool date = f.type == FieldType::Date;
    if (!where.empty()) where += " AND ";
    bool off = onlyIndexed && std::find(onlyIndexed->begin(), onlyIndexed->end(), i) == onlyIndexed->end();
    where += condSql(off ? "+" + names.col(i) : names.col(i), c.op, date, isNull(v));
    if (!isNull(v)) params.push_back(std::move(v));
  }
}

// A key whose index gives q's order and holds none of the fields q holds equal, or nullptr.
const KeyDef* keyOfOrder(const TableDef& def, const Query& q, const std::vector<OrderCol>& order) {
  std::vector<int> held;
  for (const Query::Cond& c : q.conds())
    if (c.op == Query::Op::Eq) held.push_back(def.fieldIndex(c.field));
  auto isHeld = [&](int f) { return std::find(held.begin(), held.end(), f) != held.end(); };
  std::vector<int> want;
  for (const OrderCol& c : order)
    if (c.field != kId && !isHeld(c.field)) want.push_back(c.field);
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

// On PostgreSQL a rejected statement spoils the whole open transaction; a write inside one runs
// under a savepoint, so that a rejected write is only reported, as on SQLite, and the caller's
// transaction goes on.
class WriteGuard {
 public:
  explicit WriteGuard(db::Connection& c)
      : c_(c), on_(c.backend() == db::Backend::PostgreSQL && c.inTransaction()) {
    if (on_) c_.exec("SAVEPOINT qx_write");
  }
  void ok() {
    if (on_) c_.exec("RELEASE SAVEPOINT qx_write");
    on_ = false;
  }
  ~WriteGuard() {
    if (on_) try {
        c_.exec("ROLLBACK TO SAVEPOINT qx_write");
      } catch (...) {
      }
  }

 private:
  db::Connection& c_;
  bool on_;
};

template <class T>
std::vector<T> tail(const std::vector<T>& v, std::size_t from) {
  return std::vector<T>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end());
}

}  // namespace

struct Table::Reading {
  std::string where;  // fixed conditions, "" for none
  std::vector<db::Value> whereParams;
  // SQLite: the same conditions kept off every index but the one giving the order (see
  // whereOf), "" when no index gives it. Used once a long result shows that re-sorting it for
  // each batch costs more than reading along that index.
  std::string alongOrder;
  bool steer = false;
  int loads = 0;
  std::vector<OrderCol> order;  // ends with ID, so every row has its own place
  // Leading order columns the conditions hold equal: left out of the position comparison, so
  // the database can seek past the equal part of the index instead of reading it again.
  std::size_t fixed = 0;
  // Before any row is read: an inclusive lower bound on the first columns of the order.
  std::vector<OrderCol> startCols;
  std::vector<db::Value> startVals;
  // The order values of the row last read.
  std::vector<db::Value> last;
  bool hasLast = false;
  // Rows of the batch: the first `rows` are read; the buffers are kept for the next batch.
  std::vector<Record> batch;
  std::size_t rows = 0;
  std::size_t pos = 0;
  bool exhausted = false;
};

Table::Table(const TableDef& def, std::shared_ptr<db::Database> db)
    : def_(&def), fixedDb_(std::move(db)), rec_(def) {}

Table::~Table() = default;

db::Connection& Table::conn() {
  if (fixedDb_) {
    if (!conn_) {
      conn_ = &fixedDb_->connection();
      names_ = std::make_unique<Names>(*def_, conn_->backend());
    }
    return *conn_;
  }
  std::uint64_t g = databaseGeneration();
  // The connection belongs to this thread and outlives the database object: only a change of
  // the module's database makes it stale, and that changes the generation.
  if (!conn_ || g != dbGeneration_) {
    conn_ = &database()->connection();
    dbGeneration_ = g;
    names_ = std::make_unique<Names>(*def_, conn_->backend());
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

void Table::setBatchSize(int n) { batch_ = n < 1 ? 1 : n; }

bool Table::fetch(std::string_view key) {
  db::Connection& c = conn();
  Names& n = *names_;
  Names::Key& k = keyOf(n, *def_, key);
  std::vector<db::Value>& params = params_;
  params.clear();
  std::uint64_t nulls = 0;
  for (std::size_t i = 0; i < k.fields.size(); ++i) {
    params.push_back(rec_.value(k.fields[i]));
    if (isNull(params.back())) {
      nulls |= std::uint64_t{1} << (i % 64);
      params.pop_back();
    }
  }
  const std::string* sql = nullptr;
  for (const auto& [mask, text] : k.fetchSql)
    if (mask == nulls) sql = &text;
  if (!sql) {
    std::string text = n.select + " WHERE ";
    for (std::size_t i = 0; i < k.fields.size(); ++i) {
      if (i) text += " AND ";
      text += n.col(k.fields[i]) + ((nulls >> (i % 64)) & 1 ? " IS NULL" : " = ?");
    }
    text += orderClause(n, k.order, false) + " LIMIT 1";
    k.fetchSql.emplace_back(nulls, std::move(text));
    sql = &k.fetchSql.back().second;
  }
  try {
    auto cur = c.query(*sql, params);
    if (!cur->next()) return false;
    loadRow(*cur, rec_);
    return true;
  } catch (const db::Error& e) {
    return failQuery(e);
  }
}

void Table::set(std::string_view key, int leadingFields) {
  conn();
  const Names::Key& k = keyOf(*names_, *def_, key);
  const std::vector<int>& fields = k.fields;
  auto r = newReading();
  r->order = k.order;
  std::size_t n = leadingFields < 0 ? fields.size() : std::min<std::size_t>(leadingFields, fields.size());
  for (std::size_t i = 0; i < n; ++i) {
    r->startCols.push_back(r->order[i]);
    r->startVals.push_back(rec_.value(fields[i]));
  }
  reading_ = std::move(r);
}

void Table::scan(std::string_view key, int n) {
  conn();
  const Names::Key& k = keyOf(*names_, *def_, key);
  const std::vector<int>& fields = k.fields;
  if (n < 1 || n > static_cast<int>(fields.size()))
    throw std::logic_error("scan de " + def_->prefix + " con " + std::to_string(n) + " campos de llave");
  auto r = newReading();
  r->order = k.order;
  for (int i = 0; i < n; ++i) {
    const std::string& col = names_->col(fields[i]);
    db::Value v = rec_.value(fields[i]);
    if (!r->where.empty()) r->where += " AND ";
    ++r->fixed;
    if (isNull(v)) {
      r->where += col + " IS NULL";
    } else {
      r->where += col + " = ?";
      r->whereParams.push_back(std::move(v));
    }
  }
  reading_ = std::move(r);
}

void Table::setNatural() {
  auto r = newReading();
  r->order = {{kId, false}};
  reading_ = std::move(r);
}

void Table::query(const Query& q) {
  auto r = newReading();
  conn();
  whereOf(*def_, *names_, q, r->where, r->whereParams);
  if (!q.orderKey().empty())
    for (int f : keyFields(*def_, q.orderKey()))
      r->order.push_back({f, def_->fields[static_cast<std::size_t>(f)].type == FieldType::Date});
  for (const std::string& name : q.order()) {
    int f = fieldOf(*def_, name);
    r->order.push_back({f, def_->fields[static_cast<std::size_t>(f)].type == FieldType::Date});
  }
  r->order.push_back({kId, false});
  if (!names_->pg && !r->where.empty()) {
    if (const KeyDef* k = keyOfOrder(*def_, q, r->order)) {
      std::vector<int> indexed = keyFields(*def_, k->name);
      std::vector<db::Value> same;
      whereOf(*def_, *names_, q, r->alongOrder, same, &indexed);
    }
  }
  while (r->fixed + 1 < r->order.size()) {
    int f = r->order[r->fixed].field;
    bool held = false;
    for (const Query::Cond& c : q.conds())
      held |= c.op == Query::Op::Eq && def_->fieldIndex(c.field) == f;
    if (!held) break;
    ++r->fixed;
  }
  reading_ = std::move(r);
}

bool Table::loadBatch() {
  Reading& r = *reading_;
  r.rows = 0;
  r.pos = 0;
  db::Connection& c = conn();
  const Names& n = *names_;
  std::string sql = n.select;
  std::vector<db::Value> params = r.whereParams;
  std::string cond = r.steer ? r.alongOrder : r.where;
  auto addCompare = [&](const std::vector<OrderCol>& cols, const std::vector<db::Value>& vals, Cmp cmp) {
    if (cols.empty()) return;
    if (!cond.empty()) cond += " AND ";
    appendCompare(cond, params, n, cols, vals, cmp);
  };
  if (r.hasLast) addCompare(tail(r.order, r.fixed), tail(r.last, r.fixed), Cmp::Gt);
  else addCompare(r.startCols, r.startVals, Cmp::Ge);
  if (!cond.empty()) sql += " WHERE " + cond;
  sql += orderClause(n, r.order, false) + " LIMIT ?";
  params.emplace_back(static_cast<std::int64_t>(batch_));
  try {
    auto cur = c.query(sql, params);
    while (cur->next()) {
      if (r.rows == r.batch.size()) r.batch.emplace_back(*def_);
      loadRow(*cur, r.batch[r.rows++]);
    }
    if (++r.loads == 1 && static_cast<int>(r.rows) == batch_ && !r.alongOrder.empty()) {
      // Each batch of the planner's choice reads and sorts every selected row again; reading
      // along the order's index costs one pass over the table for the whole reading.
      std::string est = "SELECT COUNT(*), (SELECT MAX(" + n.id + ") FROM " + n.table + ") FROM " + n.table +
                        " WHERE " + r.where;
      auto e = c.query(est, r.whereParams);
      if (e->next()) {
        double selected = static_cast<double>(e->integer(0)), all = static_cast<double>(e->integer(1));
        r.steer = selected * selected > 2.0 * batch_ * all;
      }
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
  db::Connection& c = conn();
  const Names& n = *names_;
  std::string sql = n.select;
  std::vector<db::Value> params = r.whereParams;
  std::string cond = r.where;
  const auto cols = r.hasLast ? tail(r.order, r.fixed) : r.startCols;
  const auto vals = r.hasLast ? tail(r.last, r.fixed) : r.startVals;
  if (cols.empty()) return false;  // before the first row already
  if (!cond.empty()) cond += " AND ";
  appendCompare(cond, params, n, cols, vals, Cmp::Lt);
  sql += " WHERE " + cond + orderClause(n, r.order, true) + " LIMIT 1";
  try {
    auto cur = c.query(sql, params);
    if (!cur->next()) return false;
    Record row(*def_);
    loadRow(*cur, row);
    r.last.clear();
    for (const OrderCol& oc : r.order) r.last.push_back(orderValue(row, oc));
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
  db::Connection& c = conn();
  std::string sql = "INSERT INTO " + names_->table + " (";
  std::vector<db::Value> params;
  for (int i = 0; i < rec_.fieldCount(); ++i) {
    sql += (i ? ", " : "") + names_->col(i);
    params.push_back(rec_.value(i));
  }
  sql += ") VALUES (";
  for (int i = 0; i < rec_.fieldCount(); ++i) sql += i ? ", ?" : "?";
  sql += ")";
  try {
    WriteGuard guard(c);
    rec_.setId(c.insertReturningId(sql, params));
    guard.ok();
    return true;
  } catch (const db::Error& e) {
    tableErrorReporter().report(e.uniqueViolation() ? kDuplicateKey : kWriteFailed,
                                "NO SE PUDO AGREGAR EL REGISTRO EN " + def_->prefix + ": " + e.what());
    return false;
  }
}

bool Table::put() {
  if (rec_.id() <= 0) {
    tableErrorReporter().report(kRecordNotAvailable, "NO HAY REGISTRO ACTUAL PARA ACTUALIZAR EN " + def_->prefix);
    return false;
  }
  db::Connection& c = conn();
  std::string sql = "UPDATE " + names_->table + " SET ";
  std::vector<db::Value> params;
  for (int i = 0; i < rec_.fieldCount(); ++i) {
    sql += (i ? ", " : "") + names_->col(i) + " = ?";
    params.push_back(rec_.value(i));
  }
  sql += " WHERE " + names_->id + " = ?";
  params.emplace_back(rec_.id());
  try {
    WriteGuard guard(c);
    std::int64_t n = c.execute(sql, params);
    guard.ok();
    if (n == 0) {
      tableErrorReporter().report(kRecordNotAvailable, "EL REGISTRO YA NO EXISTE EN " + def_->prefix);
      return false;
    }
    return true;
  } catch (const db::Error& e) {
    tableErrorReporter().report(e.uniqueViolation() ? kDuplicateKey : kWriteFailed,
                                "NO SE PUDO ACTUALIZAR EL REGISTRO EN " + def_->prefix + ": " + e.what());
    return false;
  }
}

Table::PutIf Table::putIf(const Query& still) {
  if (rec_.id() <= 0) return PutIf::Unmet;
  db::Connection& c = conn();
  std::string sql = "UPDATE " + names_->table + " SET ";
  std::vector<db::Value> params;
  for (int i = 0; i < rec_.fieldCount(); ++i) {
    sql += (i ? ", " : "") + names_->col(i) + " = ?";
    params.push_back(rec_.value(i));
  }
  std::string where = names_->id + " = ?";
  params.emplace_back(rec_.id());
  whereOf(*def_, *names_, still, where, params);
  sql += " WHERE " + where;
  try {
    WriteGuard guard(c);
    std::int64_t n = c.execute(sql, params);
    guard.ok();
    return n == 0 ? PutIf::Unmet : PutIf::Written;
  } catch (const db::Error& e) {
    tableErrorReporter().report(e.uniqueViolation() ? kDuplicateKey : kWriteFailed,
                                "NO SE PUDO ACTUALIZAR EL REGISTRO EN " + def_->prefix + ": " + e.what());
    return PutIf::Rejected;
  }
}

bool Table::del() {
  if (rec_.id() <= 0) {
    tableErrorReporter().report(kRecordNotAvailable, "NO HAY REGISTRO ACTUAL PARA BORRAR EN " + def_->prefix);
    return false;
  }
  try {
    db::Connection& c = conn();
    std::string sql = "DELETE FROM " + names_->table + " WHERE " + names_->id + " = ?";
    WriteGuard guard(c);
    std::int64_t n = c.execute(sql, {db::Value(rec_.id())});
    guard.ok();
    if (n == 0) {
      tableErrorReporter().report(kRecordNotAvailable, "EL REGISTRO YA NO EXISTE EN " + def_->prefix);
      return false;
    }
    rec_.setId(0);
    return true;
  } catch (const db::Error& e) {
    tableErrorReporter().report(kWriteFailed, "NO SE PUDO BORRAR EL REGISTRO EN " + def_->prefix + ": " + e.what());
    return false;
  }
}

std::int64_t Table::count() { return count(Query()); }

std::int64_t Table::count(const Query& q) {
  std::string where;
  std::vector<db::Value> params;
  db::Connection& c = conn();
  whereOf(*def_, *names_, q, where, params);
  std::string sql = "SELECT COUNT(*) FROM " + names_->table;
  if (!where.empty()) sql += " WHERE " + where;
  try {
    auto cur = c.query(sql, params);
    return cur->next() ? cur->integer(0) : 0;
  } catch (const db::Error& e) {
    failQuery(e);
    return 0;
  }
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

ErrorReporter& tableErrorReporter() {
  ErrorReporter* r = handedReporter.load();
  return r ? *r : sharedErrorReporter();
}

}  // namespace qx::dict
