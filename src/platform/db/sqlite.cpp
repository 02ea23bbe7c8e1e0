/*
 * Runs SQL on a SQLite file behind the Connection and Cursor interfaces. A text is prepared once
 * and kept in a cache by its exact wording; query() binds the values and hands the statement to a
 * cursor, while execute() steps it to the end itself. A busy flag marks a cached statement in use,
 * and whoever finishes with it resets it and clears the flag. Cursors point into the connection's
 * cache and handle, so they must be destroyed before the connection.
 */
#include <sqlite3.h>

#include <unordered_map>

#include "platform/core/text.h"
#include "platform/db/backends.h"
#include "platform/db/dialect.h"

namespace qx::db {
namespace {

Error::Kind kindOf(int ext) {
  // Compared before masking, because the low byte is the same for every constraint: unique (2067)
  // and not-null (1299) both give 19.
  if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) return Error::Kind::UniqueViolation;
  switch (ext & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Error::Kind::Busy;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FULL: return Error::Kind::Gone;
    default: return Error::Kind::Other;
  }
}

// Reads the handle's latest error, so call it before another SQLite call on the same handle can
// replace it.
Error errorOf(sqlite3* h) { return Error(sqlite3_errmsg(h), kindOf(sqlite3_extended_errcode(h))); }

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  bool busy = false;  // a cursor is reading it
};

void bindAll(sqlite3* h, sqlite3_stmt* st, const std::vector<Value>& params) {
  if (sqlite3_bind_parameter_count(st) != static_cast<int>(params.size()))
    throw Error("número de parámetros incorrecto: se esperaban " +
                std::to_string(sqlite3_bind_parameter_count(st)) + ", llegaron " +
                std::to_string(params.size()));
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int k = static_cast<int>(i) + 1, rc = SQLITE_OK;
    const Value& v = params[i];
    if (std::holds_alternative<std::monostate>(v)) rc = sqlite3_bind_null(st, k);
    else if (auto* n = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(st, k, *n);
    else if (auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(st, k, *d);
    else {
      const std::string& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite copy the text: the cursor is stepped after query() has
      // returned, when the caller's values may be gone.
      rc = sqlite3_bind_text(st, k, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw errorOf(h);
  }
}

class SqliteCursor : public Cursor {
 public:
  SqliteCursor(sqlite3* h, sqlite3_stmt* st, Statement* cached) : h_(h), st_(st), cached_(cached) {}
  // The reset ends the read, which would otherwise hold its transaction's view of the file open,
  // and frees the cached statement for the next prepare().
  ~SqliteCursor() override {
    if (cached_) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
      cached_->busy = false;
    } else {
      sqlite3_finalize(st_);
    }
  }
  bool next() override {
    // Stepping a finished statement would run it again from the start, so the end, or an error, is
    // remembered.
    if (done_) return false;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) throw errorOf(h_);
    return false;
  }
  int columns() const override { return sqlite3_column_count(st_); }
  std::string columnName(int i) const override { return upper(sqlite3_column_name(st_, i)); }
  // Ask this before reading the value: after a type conversion SQLite no longer defines the column
  // type.
  bool isNull(int i) const override { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
  std::string text(int i) const override {
    // The text is fetched before its length, since the fetch may convert the value and change the
    // byte count. Null gives an empty string.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? std::string(p, sqlite3_column_bytes(st_, i)) : std::string();
  }
  // The view points into SQLite's own buffer and is valid until the cursor moves or is destroyed;
  // text() gives a copy to keep.
  std::string_view textView(int i) const override {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i))) : std::string_view();
  }
  double real(int i) const override { return sqlite3_column_double(st_, i); }
  std::int64_t integer(int i) const override { return sqlite3_column_int64(st_, i); }

 private:
  sqlite3* h_;
  sqlite3_stmt* st_;
  Statement* cached_;
  bool done_ = false;
};

class SqliteConnection : public Connection {
 public:
  SqliteConnection(const std::string& path, bool create) {
    // NOMUTEX leaves out SQLite's own locking, so one connection must not be used by two threads
    // at once.
    int rc = sqlite3_open_v2(path.c_str(), &h_,
                             SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and must be closed;
      // the message is copied first.
      std::string msg = h_ ? sqlite3_errmsg(h_) : "sin memoria";
      sqlite3_close(h_);
      throw Error("No se pudo abrir la base de datos " + path + ": " + msg, Error::Kind::Gone);
    }
    sqlite3_busy_timeout(h_, 30000);
    sqlite3_extended_result_codes(h_, 1);
    try {
      exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA mmap_size=1073741824");
    } catch (...) {
      // The destructor does not run when the constructor throws, so the handle is closed here.
      sqlite3_close(h_);
      throw;
    }
  }
  ~SqliteConnection() override {
    for (auto& [sql, s] : cache_) sqlite3_finalize(s.stmt);
    // close_v2 tolerates one-off statements that are still open and puts off the real close until
    // they are finalized.
    sqlite3_close_v2(h_);
  }

  Backend backend() const override { return Backend::SQLite; }
  const Dialect& dialect() const override { return sqliteDialect(); }

  void exec(std::string_view sql) override {
    char* err = nullptr;
    // The copy supplies the terminating zero that sqlite3_exec needs. Several statements separated
    // by semicolons may be given.
    std::string s(sql);
    if (sqlite3_exec(h_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      Error e = errorOf(h_);
      sqlite3_free(err);
      throw e;
    }
  }

  std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) override {
    auto [st, cached] = prepare(sql);
    try {
      bindAll(h_, st, params);
    } catch (...) {
      release(st, cached);
      throw;
    }
    // Nothing has run yet: the first next() does the work, and errors of execution appear there.
    return std::make_unique<SqliteCursor>(h_, st, cached);
  }

  std::int64_t execute(std::string_view sql, const std::vector<Value>& params) override {
    run(sql, params);
    return sqlite3_changes64(h_);
  }

  void begin(TxMode mode) override {
    if (inTx_) throw Error("ya hay una transacción abierta");
    if (mode == TxMode::Snapshot) {
      // A deferred transaction takes only the read mark of WAL: writers go on beside it.
      exec("PRAGMA query_only = 1");
      try {
        exec("BEGIN DEFERRED");
      } catch (...) {
        exec("PRAGMA query_only = 0");
        throw;
      }
    } else {
      // Takes the write lock at once, so any wait happens here and not at the first write in the
      // middle of the work.
      exec("BEGIN IMMEDIATE");
    }
    snapshot_ = mode == TxMode::Snapshot;
    inTx_ = true;
  }
  void commit() override {
    // The flags change after COMMIT succeeds; if it throws, the transaction still counts as open
    // and can be rolled back.
    exec("COMMIT");
    ended();
  }
  void rollback() override {
    // The flags are cleared first, so inTransaction() is false even if ROLLBACK throws.
    ended();
    exec("ROLLBACK");
  }
  bool inTransaction() const override { return inTx_; }

 private:
  // A cached statement when it is free, else a one-off one (the same SQL read twice at once).
  std::pair<sqlite3_stmt*, Statement*> prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end() && !it->second.busy) {
      it->second.busy = true;
      return {it->second.stmt, &it->second};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
      throw errorOf(h_);
    if (it != cache_.end()) return {st, nullptr};
    // The slot is made after a successful prepare, so a rejected text leaves no empty entry
    // behind.
    auto& slot = cache_[std::string(sql)];
    slot.stmt = st;
    slot.busy = true;
    return {st, &slot};
  }
  void release(sqlite3_stmt* st, Statement* cached) {
    if (cached) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      cached->busy = false;
    } else {
      sqlite3_finalize(st);
    }
  }
  void run(std::string_view sql, const std::vector<Value>& params) {
    auto [st, cached] = prepare(sql);
    int rc;
    try {
      bindAll(h_, st, params);
      // Rows are discarded, but stepping goes on to the end so that the statement completes.
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    } catch (...) {
      release(st, cached);
      throw;
    }
    if (rc != SQLITE_DONE) {
      Error e = errorOf(h_);
      release(st, cached);
      throw e;
    }
    release(st, cached);
  }

  void ended() {
    inTx_ = false;
    if (snapshot_) {
      snapshot_ = false;
      exec("PRAGMA query_only = 0");
    }
  }

  sqlite3* h_ = nullptr;
  // Entries stay until the connection closes, and growth of the map does not move them, so the
  // Statement pointers held by cursors remain valid.
  std::unordered_map<std::string, Statement> cache_;
  bool inTx_ = false;
  bool snapshot_ = false;
};

}  // namespace

std::unique_ptr<Connection> connectSqlite(const std::string& path, bool create) {
  return std::make_unique<SqliteConnection>(path, create);
}

}  // namespace qx::db
