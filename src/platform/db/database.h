// The payroll database: one interface, two backends (SQLite file, PostgreSQL server).
//
// SQL text is written by the statement builder (statement.h) for the connection's dialect, with
// "?" placeholders that the PostgreSQL backend numbers itself. Every compared value is a bound
// parameter: nothing is ever spliced into SQL text.
// Dates travel as ISO "YYYY-MM-DD" texts (SQLite TEXT, PostgreSQL DATE).
//
// PostgreSQL connections wait at most QXVRN_DB_TIMEOUT seconds (default 120; connecting: at
// most 10) for the server: a server that does not answer ends the statement with an Error of kind
// Gone, never a hang.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qx::db {

enum class Backend { SQLite, PostgreSQL };

class Dialect;
struct Statement;

// A bound or fetched value. Null is std::monostate.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// Thrown when the database rejects a statement; what() is the database's own message.
class Error : public std::runtime_error {
 public:
  enum class Kind {
    Other,
    UniqueViolation,  // a unique key or primary key would be repeated
    Serialization,    // a concurrent transaction won (serialization failure, deadlock): try again
    Busy,             // the database stayed locked by another connection
    Gone,             // the database cannot be reached (server down or silent, file unreadable)
  };
  explicit Error(const std::string& message, Kind kind = Kind::Other)
      : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }
  bool uniqueViolation() const { return kind_ == Kind::UniqueViolation; }
  // The database is busy or gone: the run cannot go on.
  bool unavailable() const { return kind_ == Kind::Busy || kind_ == Kind::Gone; }

 private:
  Kind kind_;
};

// Rows of one executed query, read forward one at a time. SQLite steps through the rows as they
// are read; PostgreSQL receives the whole result at once, so a caller reading a big table reads it
// in batches (the table access objects do). REQUIRES: a cursor does not outlive its connection.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // Advances to the next row; false when there is none.
  virtual bool next() = 0;
  virtual int columns() const = 0;
  // Column name, upper-cased (PostgreSQL folds unquoted names to lower case).
  virtual std::string columnName(int i) const = 0;
  // Column i of the current row. REQUIRES: next() returned true.
  virtual bool isNull(int i) const = 0;
  virtual std::string text(int i) const = 0;    // "" for null
  // As text(), without a copy: valid until the next call on this cursor.
  virtual std::string_view textView(int i) const = 0;
  virtual double real(int i) const = 0;         // 0 for null
  virtual std::int64_t integer(int i) const = 0;  // 0 for null
};

enum class TxMode {
  Write,     // takes the write lock at once (SQLite) so that its writes never wait half-way
  Snapshot,  // read only, one consistent state for the whole transaction, and no lock that
             // keeps other connections from writing (SQLite: a deferred read under WAL;
             // PostgreSQL: REPEATABLE READ READ ONLY)
};

// One connection; used by one thread at a time. Placeholders are "?" (outside quoted texts);
// text parameters are sent as given, so callers bind texts right-trimmed.
class Connection {
 public:
  virtual ~Connection() = default;
  // For tests and messages; code above the platform leaves the differences to the builder.
  virtual Backend backend() const = 0;
  // How SQL is written for this connection (see statement.h).
  virtual const Dialect& dialect() const = 0;
  // Runs SQL without parameters (several statements allowed).
  virtual void exec(std::string_view sql) = 0;
  // Runs a query with bound parameters; statements are prepared once per connection and reused.
  virtual std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  // Runs an INSERT, UPDATE or DELETE; returns the number of rows affected.
  virtual std::int64_t execute(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  std::unique_ptr<Cursor> query(const Statement& s);
  std::int64_t execute(const Statement& s);
  // Transactions. begin() while one is open is an error.
  virtual void begin(TxMode mode = TxMode::Write) = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual bool inTransaction() const = 0;
};

// An opened database: knows how to connect, and gives each thread its own connection.
class Database {
 public:
  virtual ~Database() = default;
  virtual Backend backend() const = 0;
  // The location as given ("sqlite:/path/x.db" or "postgresql://..."), without any password.
  virtual std::string displayName() const = 0;
  // The calling thread's connection, opened on first use and closed when the thread ends.
  virtual Connection& connection() = 0;
  // A new connection owned by the caller (another process-like user of the same database).
  virtual std::unique_ptr<Connection> connect() = 0;
};

enum class OpenMode {
  CreateIfMissing,  // a missing SQLite file becomes a new, empty database
  Existing,         // a missing SQLite file is refused ("No existe la base de datos <ruta>")
};

// Opens "sqlite:PATH", a plain PATH (SQLite), or "postgresql://..." / "postgres://...".
// Throws Error when the location cannot be opened.
std::shared_ptr<Database> open(std::string_view location, OpenMode mode = OpenMode::CreateIfMissing);

// RAII transaction on a connection: rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& c, TxMode mode = TxMode::Write) : c_(c) { c_.begin(mode); }
  ~Transaction() {
    if (!done_) try { c_.rollback(); } catch (...) {}
  }
  void commit() { c_.commit(); done_ = true; }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  Connection& c_;
  bool done_ = false;
};

// A statement inside an open transaction whose failure must not spoil that transaction (on
// PostgreSQL a rejected statement aborts the whole transaction): a savepoint where the
// backend needs one. Rolled back to unless ok() is called. Outside a transaction, nothing.
class StatementGuard {
 public:
  explicit StatementGuard(Connection& c);
  ~StatementGuard();
  void ok();
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

 private:
  Connection& c_;
  bool on_;
};

}  // namespace qx::db
