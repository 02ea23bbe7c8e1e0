/*
 * Turns table shapes and column numbers into SQL text for one dialect. The builders store what
 * they are told; build() then makes a Writer, which spells names, comparisons, positions and
 * orders through the Dialect. Conditions append their values to the parameters while their text is
 * written, which keeps the two in step. Orders and indexes share one spelling of each column, so
 * that the database can match them. The schema and catalogue helpers and the two dialects follow,
 * with a guard that puts a statement under a savepoint where an error would abort the transaction.
 */
#include "platform/db/statement.h"

#include <stdexcept>

#include "platform/core/text.h"
#include "platform/db/dialect.h"

namespace qx::db {
namespace {

bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Texts are compared without trailing blanks; a parameter is sent that way too.
Value bound(const ColumnDef* c, Value v) {
  // The identity column has no definition (c is null), so a text given for it is trimmed as well;
  // a text for a date column passes unchanged.
  if (auto* s = std::get_if<std::string>(&v); s && (!c || c->kind == ColumnKind::Text)) return rtrimmed(*s);
  return v;
}

class Writer {
 public:
  Writer(const Dialect& d, const TableShape& t) : d_(d), t_(t) {}

  // Null stands for the identity column, so callers test for kId before they follow the pointer.
  // Other numbers outside the shape throw.
  const ColumnDef* def(int col) const {
    if (col == kId) return nullptr;
    if (col < 0 || col >= static_cast<int>(t_.columns.size()))
      throw std::logic_error("columna " + std::to_string(col) + " inexistente en " + t_.name);
    return &t_.columns[static_cast<std::size_t>(col)];
  }
  std::string plain(int col) const { return d_.name(col == kId ? std::string_view("ID") : def(col)->name); }
  // Dates are the nullable kind, as columnType declares the others NOT NULL; this test decides
  // where null handling is written.
  bool isDate(int col) const { return col != kId && def(col)->kind == ColumnKind::Date; }
  // The column as sorted and indexed.
  std::string key(int col) const { return isText(col) ? d_.textKey(plain(col)) : plain(col); }
  std::string table() const { return d_.name(t_.name); }
  bool isText(int col) const { return col != kId && def(col)->kind == ColumnKind::Text; }
  // The two sides of a comparison with a parameter.
  std::string lhs(int col, bool unindexed = false) const {
    std::string c = plain(col);
    if (unindexed) c = d_.unindexed(c);
    return isText(col) ? d_.textColumn(c) : c;
  }
  // Use it with lhs() of the same column: on SQLite the placeholder carries the collation, on
  // PostgreSQL the column carries the rtrim.
  const char* ph(int col) const { return isText(col) ? d_.textValue() : "?"; }

  // "col op ?" where a null value is the smallest of all.
  std::string cond(int col, Op op, const Value& v, bool unindexed, std::vector<Value>& params) const {
    std::string c = lhs(col, unindexed);
    // Binds no parameter. Nothing lies below null, so Lt is false; everything is at or above it,
    // so Ge is true; and Le can match just null itself.
    if (isNull(v)) {
      switch (op) {
        case Op::Eq: case Op::Le: return c + " IS NULL";
        case Op::Ne: case Op::Gt: return c + " IS NOT NULL";
        case Op::Ge: return "1 = 1";
        case Op::Lt: return "1 = 0";
      }
    }
    params.push_back(bound(def(col), v));
    // A comparison with null yields null, which WHERE takes as false. That suits Eq, Ge and Gt,
    // but Ne, Le and Lt must let null dates in, hence the added IS NULL.
    const bool nullable = isDate(col);
    const std::string p = ph(col);
    switch (op) {
      case Op::Eq: return c + " = " + p;
      case Op::Ne: return nullable ? "(" + c + " IS NULL OR " + c + " <> " + p + ")" : c + " <> " + p;
      case Op::Ge: return c + " >= " + p;
      case Op::Gt: return c + " > " + p;
      case Op::Le: return nullable ? "(" + c + " IS NULL OR " + c + " <= " + p + ")" : c + " <= " + p;
      case Op::Lt: return nullable ? "(" + c + " IS NULL OR " + c + " < " + p + ")" : c + " < " + p;
    }
    return "1 = 0";
  }

  // "(cols) op (vals)" in key order, where null sorts before any date.
  std::string position(const std::vector<int>& cols, const std::vector<Value>& vals, Op op,
                       std::vector<Value>& params) const {
    if (cols.empty() || cols.size() != vals.size()) throw std::logic_error("posición mal formada en " + t_.name);
    bool anyNullable = false;
    // One date column is enough to rule out the row-value form: a null in the deciding term of (a,
    // b) > (?, ?) makes the result null, and the row would be lost.
    for (int c : cols) anyNullable |= isDate(c);
    const char* sym = op == Op::Ge ? " >= " : op == Op::Gt ? " > " : " < ";
    // Eq, Ne and Le would have been given " < " above, so they are refused here.
    if (op != Op::Ge && op != Op::Gt && op != Op::Lt) throw std::logic_error("posición con operador inválido");
    if (!anyNullable) {
      std::string s;
      for (std::size_t i = 0; i < cols.size(); ++i) params.push_back(bound(def(cols[i]), vals[i]));
      if (cols.size() == 1) return lhs(cols[0]) + sym + ph(cols[0]);
      // For CODE and ID with Gt, SQLite gets ("CODE", "ID") > (? COLLATE RTRIM, ?) and PostgreSQL
      // (rtrim("code"), "id") > (?, ?).
      s = "(";
      for (std::size_t i = 0; i < cols.size(); ++i) s += (i ? ", " : "") + lhs(cols[i]);
      s += std::string(")") + sym + "(";
      for (std::size_t i = 0; i < cols.size(); ++i) s += (i ? ", " : "") + std::string(ph(cols[i]));
      return s + ")";
    }
    // Spelt out term by term, so that nulls compare as the smallest value.
    std::vector<Value> none;
    // Each call appends to params, so eq and strict must run in the order their text is written; a
    // value used in several terms is bound again each time.
    auto eq = [&](std::size_t i) { return cond(cols[i], Op::Eq, vals[i], false, params); };
    auto strict = [&](std::size_t i) { return cond(cols[i], op == Op::Lt ? Op::Lt : Op::Gt, vals[i], false, params); };
    // Term k fixes the first k columns and goes strictly past the next; Ge adds a term with all of
    // them equal. For a date D and ID with Ge: (D >) or (D = and ID >) or (D = and ID =), five
    // parameters when no value is null.
    std::size_t terms = cols.size() + (op == Op::Ge ? 1 : 0);
    std::string s = "(";
    for (std::size_t k = 0; k < terms; ++k) {
      if (k) s += " OR ";
      s += "(";
      std::size_t eqs = std::min(k, cols.size());
      for (std::size_t i = 0; i < eqs; ++i) s += (i ? " AND " : "") + eq(i);
      if (k < cols.size()) s += (eqs ? " AND " : "") + strict(k);
      s += ")";
    }
    return s + ")";
  }

  std::string order(const std::vector<int>& cols, bool desc) const {
    std::string s = " ORDER BY ";
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (i) s += ", ";
      s += key(cols[i]);
      if (desc) s += " DESC";
      // The null placement flips with the direction, so a descending order is the exact reverse of
      // the index and can be read from it backwards.
      if (isDate(cols[i])) s += d_.nullsFirst(desc);
    }
    return s;
  }

  std::string list(const std::vector<int>& cols) const {
    std::string s;
    for (std::size_t i = 0; i < cols.size(); ++i) s += (i ? ", " : "") + plain(cols[i]);
    return s;
  }

 private:
  const Dialect& d_;
  const TableShape& t_;
};

// Gives the default order of result columns, ID first, and of inserted values, without ID.
std::vector<int> everyColumn(const TableShape& t, bool withId) {
  std::vector<int> v;
  if (withId && t.identity) v.push_back(kId);
  for (std::size_t i = 0; i < t.columns.size(); ++i) v.push_back(static_cast<int>(i));
  return v;
}

std::string returningOf(const Writer& w, const std::vector<int>& cols) {
  return cols.empty() ? std::string() : " RETURNING " + w.list(cols);
}

}  // namespace

int TableShape::find(std::string_view column) const {
  // Both ID and an unknown name come out as -1; a caller that must tell them apart checks the name
  // too, as createIndex does.
  if (identity && upper(column) == "ID") return kId;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (upper(columns[i].name) == upper(column)) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<Cursor> Connection::query(const Statement& s) { return query(s.sql, s.params); }
std::int64_t Connection::execute(const Statement& s) { return execute(s.sql, s.params); }

// Construct the guard, run the statement, then call ok(). Leaving the scope without ok() undoes
// the statement and keeps the transaction usable. Outside a transaction, or where the dialect
// needs no savepoint, it does nothing.
StatementGuard::StatementGuard(Connection& c)
    : c_(c), on_(c.inTransaction() && c.dialect().savepointPerStatement()) {
  if (on_) c_.exec("SAVEPOINT qx_statement");
}
StatementGuard::~StatementGuard() {
  // An exception leaving a destructor would end the program, so a failed rollback is swallowed.
  if (on_) try {
      c_.exec("ROLLBACK TO SAVEPOINT qx_statement");
    } catch (...) {
    }
}
void StatementGuard::ok() {
  // Released before on_ is cleared: if this throws, the destructor still rolls back.
  if (on_) c_.exec("RELEASE SAVEPOINT qx_statement");
  on_ = false;
}

Select& Select::columns(std::vector<int> cols) {
  cols_ = std::move(cols);
  allCols_ = false;
  return *this;
}
// count() and max() take precedence over the column list, and the later of the two calls wins.
Select& Select::count() {
  agg_ = Agg::Count;
  return *this;
}
Select& Select::max(int col) {
  agg_ = Agg::Max;
  aggCol_ = col;
  return *this;
}
// Repeated calls add up: build() joins all conditions and positions with AND.
Select& Select::where(int col, Op op, Value v, bool unindexed) {
  conds_.push_back({col, op, std::move(v), unindexed});
  return *this;
}
Select& Select::position(std::vector<int> cols, std::vector<Value> vals, Op op) {
  pos_.push_back({std::move(cols), std::move(vals), op});
  return *this;
}
// A repeated call replaces the earlier order, unlike where() and position().
Select& Select::orderBy(std::vector<int> cols, bool descending) {
  order_ = std::move(cols);
  desc_ = descending;
  return *this;
}
Select& Select::limit(std::int64_t n) {
  limit_ = n;
  return *this;
}

// Changes nothing in the builder, so it can be called again, also for another dialect. Parameters
// follow the text: all conditions, then all positions, then the limit, however the calls were
// mixed.
Statement Select::build(const Dialect& d) const {
  Writer w(d, t_);
  Statement s;
  s.sql = "SELECT ";
  switch (agg_) {
    case Agg::Count: s.sql += "COUNT(*)"; break;
    // With no rows selected, MAX still returns one row, holding null.
    case Agg::Max: s.sql += "MAX(" + w.plain(aggCol_) + ")"; break;
    case Agg::None: s.sql += w.list(allCols_ ? everyColumn(t_, true) : cols_); break;
  }
  s.sql += " FROM " + w.table();
  std::string where;
  for (const Cond& c : conds_) where += (where.empty() ? "" : " AND ") + w.cond(c.col, c.op, c.v, c.unindexed, s.params);
  for (const Pos& p : pos_) where += (where.empty() ? "" : " AND ") + w.position(p.cols, p.vals, p.op, s.params);
  if (!where.empty()) s.sql += " WHERE " + where;
  if (!order_.empty()) s.sql += w.order(order_, desc_);
  // The initial -1 means no limit; 0 is a real limit and returns no rows.
  if (limit_ >= 0) {
    s.sql += " LIMIT ?";
    s.params.emplace_back(limit_);
  }
  return s;
}

Insert& Insert::columns(std::vector<int> cols) {
  cols_ = std::move(cols);
  allCols_ = false;
  return *this;
}
Insert& Insert::rows(std::size_t n) {
  // VALUES needs at least one row, so 0 becomes 1.
  rows_ = n < 1 ? 1 : n;
  return *this;
}
Insert& Insert::orIgnore() {
  ignore_ = true;
  return *this;
}
Insert& Insert::returning(std::vector<int> cols) {
  returning_ = std::move(cols);
  return *this;
}

// params stays empty: the caller supplies the values, row after row. Two rows of three columns
// give (?, ?, ?), (?, ?, ?) and take six values.
Statement Insert::build(const Dialect& d) const {
  Writer w(d, t_);
  const std::vector<int> cols = allCols_ ? everyColumn(t_, false) : cols_;
  std::string one = "(";
  for (std::size_t i = 0; i < cols.size(); ++i) one += i ? ", ?" : "?";
  one += ")";
  Statement s;
  s.sql = "INSERT INTO " + w.table() + " (" + w.list(cols) + ") VALUES ";
  for (std::size_t r = 0; r < rows_; ++r) s.sql += (r ? ", " : "") + one;
  // Must stand before RETURNING. A skipped row returns nothing, so fewer rows can come back than
  // were sent.
  if (ignore_) s.sql += " ON CONFLICT DO NOTHING";
  s.sql += returningOf(w, returning_);
  return s;
}

Update& Update::set(int col, Value v) {
  sets_.push_back({col, false, std::move(v)});
  return *this;
}
Update& Update::increment(int col) {
  sets_.push_back({col, true, Value()});
  return *this;
}
Update& Update::where(int col, Op op, Value v) {
  where_.push_back({col, op, std::move(v)});
  return *this;
}
Update& Update::returning(std::vector<int> cols) {
  returning_ = std::move(cols);
  return *this;
}

Statement Update::build(const Dialect& d) const {
  Writer w(d, t_);
  Statement s;
  s.sql = "UPDATE " + w.table() + " SET ";
  for (std::size_t i = 0; i < sets_.size(); ++i) {
    const std::string c = w.plain(sets_[i].col);
    s.sql += (i ? ", " : "") + c + (sets_[i].increment ? " = " + c + " + 1" : " = ?");
    // An increment has no placeholder; binding its empty value would shift every later parameter.
    // Set values are bound as given, whereas texts in conditions are trimmed.
    if (!sets_[i].increment) s.params.push_back(sets_[i].v);
  }
  // With no conditions there is no WHERE, and every row is updated.
  for (std::size_t i = 0; i < where_.size(); ++i)
    s.sql += (i ? " AND " : " WHERE ") + w.cond(where_[i].col, where_[i].op, where_[i].v, false, s.params);
  s.sql += returningOf(w, returning_);
  return s;
}

// The text depends on the columns alone and params stays empty; the caller binds one value per
// entry of cols, in that order. An empty cols writes no WHERE and so deletes every row.
Statement deleteWhere(const Dialect& d, const TableShape& t, const std::vector<int>& cols) {
  Writer w(d, t);
  Statement s;
  s.sql = "DELETE FROM " + w.table();
  for (std::size_t i = 0; i < cols.size(); ++i) s.sql += (i ? " AND " : " WHERE ") + w.lhs(cols[i]) + " = " + w.ph(cols[i]);
  return s;
}

// A table that already exists is left as it is, whatever its columns. Indexes need createIndex.
Statement createTable(const Dialect& d, const TableShape& t) {
  Statement s;
  s.sql = "CREATE TABLE IF NOT EXISTS " + d.name(t.name) + " (";
  bool first = true;
  if (t.identity) {
    s.sql += d.name("ID") + " " + d.identityType();
    first = false;
  }
  for (const ColumnDef& c : t.columns) {
    s.sql += (first ? "" : ", ") + d.name(c.name) + " " + d.columnType(c);
    first = false;
  }
  s.sql += ")";
  return s;
}

Statement createIndex(const Dialect& d, const TableShape& t, const IndexDef& i) {
  Writer w(d, t);
  Statement s;
  s.sql = std::string("CREATE ") + (i.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " + d.name(i.name) + " ON " +
          w.table() + " (";
  for (std::size_t k = 0; k < i.columns.size(); ++k) {
    int col = t.find(i.columns[k]);
    // An unknown name also gives -1, which key() would take for the identity column; the second
    // test lets the real ID through.
    if (col < 0 && !(t.identity && upper(i.columns[k]) == "ID"))
      throw std::logic_error("El índice " + i.name + " de " + t.name + " nombra la columna inexistente " + i.columns[k]);
    // Key and null placement must match Writer::order, or the index cannot serve the sort.
    s.sql += (k ? ", " : "") + w.key(col);
    if (w.isDate(col)) s.sql += d.nullsFirst(false);
  }
  // The final ID gives rows with equal keys a fixed place, so an order or position ending in ID
  // can follow the index.
  if (!i.unique && t.identity) s.sql += ", " + w.plain(kId);
  s.sql += ")";
  return s;
}

Statement dropIndex(const Dialect& d, std::string_view index) { return {"DROP INDEX IF EXISTS " + d.name(index), {}}; }

// Existing rows get the DEFAULT that columnType writes; a date column, which has none, starts as
// null.
Statement addColumn(const Dialect& d, const TableShape& t, const ColumnDef& c) {
  return {"ALTER TABLE " + d.name(t.name) + " ADD COLUMN " + d.name(c.name) + " " + d.columnType(c), {}};
}

Statement dropTable(const Dialect& d, std::string_view table) {
  return {"DROP TABLE IF EXISTS " + d.name(table) + d.dropTableTail(), {}};
}

bool tableExists(Connection& c, std::string_view table) {
  const Dialect& d = c.dialect();
  // The temporary cursor lasts until the end of this expression, so its statement is free again on
  // return.
  return c.query(d.tableExistsSql(), {d.catalogueName(table)})->next();
}

std::vector<std::string> columnNames(Connection& c, std::string_view table) {
  const Dialect& d = c.dialect();
  std::vector<std::string> out;
  auto cur = c.query(d.columnNamesSql(), {d.catalogueName(table)});
  while (cur->next()) out.push_back(upper(cur->text(0)));
  return out;
}

std::vector<std::string> indexNames(Connection& c, std::string_view table) {
  const Dialect& d = c.dialect();
  std::vector<std::string> out;
  auto cur = c.query(d.indexNamesSql(), {d.catalogueName(table)});
  while (cur->next()) out.push_back(upper(cur->text(0)));
  return out;
}

void lockTable(Connection& c, std::string_view table) {
  std::string sql = c.dialect().lockTableSql(table);
  if (!sql.empty()) c.exec(sql);
}

namespace {

// Quoting lets a reserved word serve as a name; n must not contain a double quote.
std::string quoted(std::string_view n) { return "\"" + std::string(n) + "\""; }

class SqliteDialect final : public Dialect {
 public:
  std::string name(std::string_view n) const override { return quoted(n); }
  std::string textKey(const std::string& c) const override { return c + " COLLATE RTRIM"; }
  // The collation on the parameter's side decides the comparison and leaves the column bare,
  // which row-value comparisons need to use the index.
  std::string textColumn(const std::string& c) const override { return c; }
  const char* textValue() const override { return "? COLLATE RTRIM"; }
  // The unary plus keeps the value but makes the column an expression, which SQLite does not match
  // to an index on it.
  std::string unindexed(const std::string& e) const override { return "(+" + e + ")"; }
  // SQLite already puts nulls first when ascending and last when descending.
  const char* nullsFirst(bool) const override { return ""; }
  std::string columnType(const ColumnDef& c) const override {
    switch (c.kind) {
      case ColumnKind::Text:
        return (c.width > 0 ? "VARCHAR(" + std::to_string(c.width) + ")" : std::string("TEXT")) +
               " NOT NULL DEFAULT ''";
      case ColumnKind::Real: return "REAL NOT NULL DEFAULT 0";
      // Left nullable, since null is how a missing date is stored.
      case ColumnKind::Date: return "TEXT";
      case ColumnKind::Integer:
      case ColumnKind::Small: return "INTEGER NOT NULL DEFAULT 0";
    }
    return "TEXT";
  }
  // The type must read exactly INTEGER for ID to be the rowid itself; AUTOINCREMENT keeps the IDs
  // of deleted rows from being reused.
  const char* identityType() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
  const char* dropTableTail() const override { return ""; }
  const char* tableExistsSql() const override {
    return "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE";
  }
  const char* columnNamesSql() const override { return "SELECT name FROM pragma_table_info(?)"; }
  const char* indexNamesSql() const override {
    // Indexes that SQLite creates itself for constraints have a null sql and are left out.
    return "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = ? COLLATE NOCASE";
  }
  std::string catalogueName(std::string_view n) const override { return std::string(n); }
  // BEGIN IMMEDIATE holds the write lock of the whole database.
  std::string lockTableSql(std::string_view) const override { return ""; }
  // A rejected statement leaves the transaction as it was.
  bool savepointPerStatement() const override { return false; }
};

class PostgresDialect final : public Dialect {
 public:
  // Lower case: the folding of unquoted names, so the tables stay reachable by plain SQL.
  std::string name(std::string_view n) const override { return quoted(lower(n)); }
  // Indexes are built on this expression, so conditions must use the same one to be served by
  // them; textColumn therefore returns it too.
  std::string textKey(const std::string& c) const override { return "rtrim(" + c + ")"; }
  std::string textColumn(const std::string& c) const override { return textKey(c); }
  const char* textValue() const override { return "?"; }
  std::string unindexed(const std::string& e) const override { return e; }
  // Written out because PostgreSQL by default treats null as larger than any value, the opposite
  // of the rule here.
  const char* nullsFirst(bool descending) const override { return descending ? " NULLS LAST" : " NULLS FIRST"; }
  std::string columnType(const ColumnDef& c) const override {
    switch (c.kind) {
      case ColumnKind::Text:
        // Byte order, as SQLite sorts.
        return (c.width > 0 ? "VARCHAR(" + std::to_string(c.width) + ")" : std::string("TEXT")) +
               " COLLATE \"C\" NOT NULL DEFAULT ''";
      case ColumnKind::Real: return "DOUBLE PRECISION NOT NULL DEFAULT 0";
      case ColumnKind::Date: return "DATE";
      case ColumnKind::Integer: return "INTEGER NOT NULL DEFAULT 0";
      case ColumnKind::Small: return "SMALLINT NOT NULL DEFAULT 0";
    }
    return "TEXT";
  }
  // BY DEFAULT lets an INSERT supply its own ID.
  const char* identityType() const override { return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"; }
  // Also drops what depends on the table, such as views; without it PostgreSQL would refuse.
  const char* dropTableTail() const override { return " CASCADE"; }
  const char* tableExistsSql() const override {
    return "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = ?";
  }
  const char* columnNamesSql() const override {
    return "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() AND "
           "table_name = ?";
  }
  const char* indexNamesSql() const override {
    // Includes the index behind the primary key, so the list holds more than the indexes made by
    // createIndex.
    return "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = ?";
  }
  // The catalogue compares names exactly and name() creates tables in lower case, so the lookup
  // must be folded alike; the SQLite queries ignore case themselves.
  std::string catalogueName(std::string_view n) const override { return lower(n); }
  std::string lockTableSql(std::string_view table) const override {
    // This mode shuts out writers but still lets plain SELECTs read, and it lasts until the
    // transaction ends.
    return "LOCK TABLE " + name(table) + " IN EXCLUSIVE MODE";
  }
  // A rejected statement aborts the whole transaction.
  bool savepointPerStatement() const override { return true; }
};

}  // namespace

// Dialects hold no state, so one instance, made on the first call, serves every connection, and
// the reference stays valid while the program runs.
const Dialect& sqliteDialect() {
  static const SqliteDialect d;
  return d;
}
const Dialect& postgresDialect() {
  static const PostgresDialect d;
  return d;
}

}  // namespace qx::db
