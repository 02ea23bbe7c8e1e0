// The access object of one payroll table: its record buffer and its read position.
//
// `table("EMP")` is the calling thread's instance: two threads never share a buffer or a
// position, and every procedure running on one thread sees the same buffer (a row one procedure
// leaves there is read by the procedures it starts).
//
// Reading:
//   - fetch(key): one row by the key fields in the buffer;
//   - set(key[, n]) then next(): key order from the buffer's key values (first n fields only),
//     read forward; the caller stops when the leading fields change;
//   - scan(key, n) then next(): the rows whose first n key fields equal the buffer's, in key order;
//   - setNatural() then next(): every row in the order it was added (by `ID`);
//   - query(Query) then next(): conditions on named columns, in a named order, optionally
//     reading only some columns (the other fields of the buffer are then cleared).
// next() and previous() load the row into the buffer; at either end they return false and leave
// the buffer unchanged. The read position is kept apart from the buffer: the caller may change
// the buffer (or fetch on the same table) between two next() calls.
// Key order is the same on every backend: texts byte-wise (trailing blanks ignored), no date
// before any date, duplicates in the order they were added.
// Rows are read in batches (batchSize()), so a scan over a big table never holds it in memory.
//
// A query or read the database rejects stops the module (qx::fatalStop) with
// "ERROR EN CONSULTA DE <table>" and the database's message; when the user goes on, the read
// yields no row. A rejected write is reported through sharedErrorReporter() and returns false;
// a write that fails because the database is busy or gone stops the module the same way as a
// rejected query and returns false.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"
#include "suite/dictionary/record.h"
#include "suite/dictionary/schema.h"

namespace qx::dict {

// Error codes the table access objects report.
enum TableError : int {
  kRecordNotAvailable = 33,  // put()/del() without a current row, or the row is gone
  kDuplicateKey = 40,        // a unique key would be repeated
  kWriteFailed = 90,         // any other rejection of a write
};

// Conditions and order of a query on one table. Values are compared as the column's type:
// texts with trailing blanks ignored; dates as day numbers (0 = no date, before any date);
// every value is bound as a parameter.
class Query {
 public:
  using Op = db::Op;
  struct Cond {
    std::string field;
    Op op;
    db::Value value;
  };

  Query& eq(std::string_view field, db::Value v) { return add(field, Op::Eq, std::move(v)); }
  Query& ne(std::string_view field, db::Value v) { return add(field, Op::Ne, std::move(v)); }
  Query& ge(std::string_view field, db::Value v) { return add(field, Op::Ge, std::move(v)); }
  Query& gt(std::string_view field, db::Value v) { return add(field, Op::Gt, std::move(v)); }
  Query& le(std::string_view field, db::Value v) { return add(field, Op::Le, std::move(v)); }
  Query& lt(std::string_view field, db::Value v) { return add(field, Op::Lt, std::move(v)); }
  // Ascending order by these fields, after any given before; ties are broken by `ID`.
  Query& orderBy(std::string_view field) {
    order_.emplace_back(field);
    return *this;
  }
  // Ascending order by the fields of a key of the table (resolved when the query runs).
  Query& orderByKey(std::string_view key) {
    orderKey_ = std::string(key);
    return *this;
  }
  // Reads only these fields (and ID); the buffer's other fields are cleared.
  Query& columns(std::vector<std::string> fields) {
    columns_ = std::move(fields);
    return *this;
  }

  const std::vector<Cond>& conds() const { return conds_; }
  const std::vector<std::string>& order() const { return order_; }
  const std::string& orderKey() const { return orderKey_; }
  const std::vector<std::string>& columns() const { return columns_; }

 private:
  Query& add(std::string_view f, Op op, db::Value v) {
    conds_.push_back({std::string(f), op, std::move(v)});
    return *this;
  }
  std::vector<Cond> conds_;
  std::vector<std::string> order_;
  std::string orderKey_;
  std::vector<std::string> columns_;
};

class Table {
 public:
  // An access object on def, working on db (nullptr: the module's database, dict::database(),
  // looked up again whenever the host sets another one).
  // REQUIRES: def outlives the object; used by one thread at a time.
  explicit Table(const TableDef& def, std::shared_ptr<db::Database> db = nullptr);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const TableDef& def() const { return *def_; }
  Record& rec() { return rec_; }
  const Record& rec() const { return rec_; }

  // Loads the first row (in key order, then `ID`) whose key fields equal the buffer's.
  // True when found; when not found the buffer is unchanged.
  // REQUIRES (all keyed calls): the key exists in def().
  bool fetch(std::string_view key);

  // Positions before the first row at or after the buffer's values of the key's first
  // leadingFields fields (all of them when leadingFields < 0), in the key's order.
  void set(std::string_view key, int leadingFields = -1);
  // Positions on the rows whose first n key fields equal the buffer's, in the key's order.
  // REQUIRES: 1 <= n <= number of key fields.
  void scan(std::string_view key, int n);
  // Positions before the first row in the order rows were added.
  void setNatural();
  // Loads the first row in the order rows were added (the one row of a parameter table).
  // True when there is one; on an empty table the buffer is cleared and the answer is false.
  bool loadFirst();
  // Positions before the first row of q.
  // REQUIRES: every field named in q exists in def().
  void query(const Query& q);

  // Loads the next row of the current reading; false at the end (or with no reading set).
  bool next();
  // Loads the row before the one last read (before the start of a set() when none was read yet),
  // in the same order and under the same conditions; false when there is none.
  bool previous();
  // Loads the last row of the current reading under its conditions (a set()'s start does not
  // count: the key's order from its end); previous() goes on from it. False when there is none.
  bool last();

  // Inserts the buffer as a new row and sets its ID. False (reported) when rejected.
  bool add();
  // Updates the row the buffer came from (by ID) with the buffer. False (reported) when rejected
  // or when that row is no longer there.
  bool put();
  // Updates the row the buffer came from (by ID) with the buffer, only when that row, as the
  // database holds it, still meets still's conditions (its order is ignored); a writer that
  // changed the row meanwhile is waited for and its change is what is tested.
  enum class PutIf { Written, Unmet, Rejected };
  // Unmet (not reported) when the row no longer meets them or is gone; Rejected (reported) when
  // the database refused the write.
  PutIf putIf(const Query& still);
  // Deletes the row the buffer came from (by ID); the buffer keeps its values, with ID 0.
  // False (reported) when rejected or when that row is no longer there.
  bool del();

  // Number of rows of the table, or of the rows q selects (its order is ignored).
  // A rejected count goes to the fatal stop and yields 0.
  std::int64_t count();
  std::int64_t count(const Query& q);

  // Rows read from the database at a time by next(). REQUIRES: n >= 1.
  void setBatchSize(int n);
  int batchSize() const { return batch_; }

 private:
  struct Reading;
  struct Plan;
  db::Connection& conn();
  bool loadBatch();
  std::unique_ptr<Reading> newReading();
  bool failQuery(const db::Error& e);
  bool failWrite(const db::Error& e, int code, const std::string& what);
  // Every field of the buffer into the row it came from.
  db::Update updateOfBuffer() const;
  bool readBackward(db::Select& s);

  const TableDef* def_;
  std::shared_ptr<db::Database> fixedDb_;
  std::uint64_t dbGeneration_ = 0;
  db::Connection* conn_ = nullptr;
  Record rec_;
  int batch_ = 500;
  std::unique_ptr<Reading> reading_;
  std::unique_ptr<Plan> plan_;
};

// A look-up by one key of a table for a whole run, reading only the given fields (and the key's):
// a miss reads the next block of rows in key order from that key value on, and the keys up to
// the end of the block are answered from it (found or not) without another round trip; keys
// looked up outside the block are remembered. Meant for a run inside one snapshot
// (db::TxMode::Snapshot), where a key always gives the same answer.
// Errors go to the fatal stop as the table's reads do, and find nothing.
class KeyedLookup {
 public:
  // REQUIRES: def outlives the object; the key and the fields exist.
  KeyedLookup(const TableDef& def, std::string_view key, std::vector<std::string> fields, int block = 512);
  ~KeyedLookup();
  KeyedLookup(const KeyedLookup&) = delete;
  KeyedLookup& operator=(const KeyedLookup&) = delete;

  // Fill the key fields here, then find().
  Record& key() { return probe_; }
  // The first row (in key order, then ID) whose key fields equal key()'s, with texts compared
  // without trailing blanks; nullptr when there is none. Valid until the next find().
  const Record* find();

 private:
  struct Impl;
  Record probe_;
  std::unique_ptr<Impl> impl_;
};

// The calling thread's access object of a table of allTables() (case-insensitive prefix).
// REQUIRES: the table exists.
Table& table(std::string_view prefix);
// The calling thread's access object of any table definition (e.g. one not in allTables()).
// REQUIRES: def outlives the thread's use of it.
Table& table(const TableDef& def);

// Hands the error reporter to the access object of every table of allTables(): every table error
// is reported through it from then on (nullptr: back to sharedErrorReporter()). Returns the
// number of tables handed to.
class ErrorReporter;
int handReporterToTables(ErrorReporter* r);
// The reporter table errors go to: the calling thread's ThreadReporter when one is in place,
// else the one handed over, else sharedErrorReporter().
ErrorReporter& tableErrorReporter();

// While it lives, the calling thread's table errors (and those of OGENCNS and transactions) go
// to r instead: a run that counts its refused rows and tells them once at the end.
// REQUIRES: r outlives the scope; scopes on one thread nest.
class ThreadReporter {
 public:
  explicit ThreadReporter(ErrorReporter& r);
  ~ThreadReporter();
  ThreadReporter(const ThreadReporter&) = delete;
  ThreadReporter& operator=(const ThreadReporter&) = delete;

 private:
  ErrorReporter* previous_;
};

}  // namespace qx::dict
