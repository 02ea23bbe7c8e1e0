// The statement builder: every SQL text of the system is written here, for the connection's
// dialect (SQLite or PostgreSQL). Callers describe a table by its shape and say which columns,
// conditions and order they want; the builder writes the text and lists the parameters.
//
// Comparisons follow the data model of the suite, the same on both backends:
//   - texts compare byte-wise with trailing blanks ignored ("A" = "A  ", " " = ""), in
//     conditions, orders, positions and keys (indexes are built the same way);
//   - a date column may be null (no date), which sorts before any date;
//   - every value is a bound parameter; names come from the shapes, never from input.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace qx::db {

enum class ColumnKind { Text, Real, Date, Integer, Small };

struct ColumnDef {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  int width = 0;  // Text: characters (0: unbounded)
};

struct IndexDef {
  std::string name;
  std::vector<std::string> columns;  // most significant first
  bool unique = false;               // a non-unique index ends with ID: duplicates in the order added
};

// Column number of the identity column `ID` in column lists, orders and conditions.
inline constexpr int kId = -1;

// A table as the builder sees it: its columns and, unless told otherwise, an identity `ID`.
struct TableShape {
  std::string name;
  std::vector<ColumnDef> columns;
  std::vector<IndexDef> indexes;
  bool identity = true;

  // Column number by name (case-insensitive; "ID" gives kId); -1 when absent and not ID.
  // REQUIRES for ID: identity.
  int find(std::string_view column) const;
};

enum class Op { Eq, Ne, Ge, Gt, Le, Lt };

// A statement ready to run: its text for one dialect and its parameters in order.
struct Statement {
  std::string sql;
  std::vector<Value> params;
};

// SELECT of one table. Parameters come in the order the calls were made (a condition on a null
// value binds none), then the limit.
class Select {
 public:
  // REQUIRES: shape outlives the builder.
  explicit Select(const TableShape& shape) : t_(shape) {}
  // The columns read, in this order (default: ID when the table has one, then every column).
  Select& columns(std::vector<int> cols);
  // COUNT(*) (of the rows the conditions select) instead of columns.
  Select& count();
  // MAX(col) instead of columns.
  Select& max(int col);
  // col op value. A null value is "no date": the smallest value.
  // unindexed: SQLite is told not to read this condition through an index (so that it reads
  // along the index of the order instead); no effect on PostgreSQL.
  Select& where(int col, Op op, Value v, bool unindexed = false);
  // The rows after (Gt), at or after (Ge), or before (Lt) a position in the key order of cols.
  // REQUIRES: cols.size() == vals.size() >= 1.
  Select& position(std::vector<int> cols, std::vector<Value> vals, Op op);
  // Order by cols (ascending or descending as a whole); null dates first when ascending.
  Select& orderBy(std::vector<int> cols, bool descending = false);
  Select& limit(std::int64_t n);
  Statement build(const Dialect& d) const;

 private:
  struct Cond {
    int col;
    Op op;
    Value v;
    bool unindexed;
  };
  struct Pos {
    std::vector<int> cols;
    std::vector<Value> vals;
    Op op;
  };
  const TableShape& t_;
  std::vector<int> cols_;
  bool allCols_ = true;
  enum class Agg { None, Count, Max } agg_ = Agg::None;
  int aggCol_ = 0;
  std::vector<Cond> conds_;
  std::vector<Pos> pos_;
  std::vector<int> order_;
  bool desc_ = false;
  std::int64_t limit_ = -1;
};

// INSERT of one or more rows of the given columns (default: every column but ID).
class Insert {
 public:
  explicit Insert(const TableShape& shape) : t_(shape) {}
  Insert& columns(std::vector<int> cols);
  // Rows given at once; their values follow each other in the parameters.
  Insert& rows(std::size_t n);
  // A row that would repeat a unique key is left out without an error.
  Insert& orIgnore();
  // The statement gives back these columns of the new rows (query() it).
  Insert& returning(std::vector<int> cols);
  Statement build(const Dialect& d) const;

 private:
  const TableShape& t_;
  std::vector<int> cols_;
  bool allCols_ = true;
  std::size_t rows_ = 1;
  bool ignore_ = false;
  std::vector<int> returning_;
};

// UPDATE of the rows the conditions select (compared as Select::where does).
class Update {
 public:
  explicit Update(const TableShape& shape) : t_(shape) {}
  // col = v.
  Update& set(int col, Value v);
  // col = col + 1.
  Update& increment(int col);
  Update& where(int col, Op op, Value v);
  Update& returning(std::vector<int> cols);
  Statement build(const Dialect& d) const;

 private:
  struct Set {
    int col;
    bool increment;
    Value v;
  };
  struct Cond {
    int col;
    Op op;
    Value v;
  };
  const TableShape& t_;
  std::vector<Set> sets_;
  std::vector<Cond> where_;
  std::vector<int> returning_;
};

// DELETE of the rows whose columns equal the parameters.
Statement deleteWhere(const Dialect& d, const TableShape& t, const std::vector<int>& cols);

// Schema statements.
Statement createTable(const Dialect& d, const TableShape& t);
Statement createIndex(const Dialect& d, const TableShape& t, const IndexDef& i);
Statement dropIndex(const Dialect& d, std::string_view index);
Statement addColumn(const Dialect& d, const TableShape& t, const ColumnDef& c);
Statement dropTable(const Dialect& d, std::string_view table);

// Catalogue: whether the table exists, the columns (names upper-cased) and the indexes it has.
bool tableExists(Connection& c, std::string_view table);
std::vector<std::string> columnNames(Connection& c, std::string_view table);
std::vector<std::string> indexNames(Connection& c, std::string_view table);
// Keeps other connections from writing the table until the transaction ends (the write lock of
// the transaction already does on SQLite). REQUIRES: c.inTransaction().
void lockTable(Connection& c, std::string_view table);

}  // namespace qx::db
