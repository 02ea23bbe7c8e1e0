/*
 * Runs the Connection interface on libpq, with parameters and results as text. query() and
 * execute() go through run(), which prepares a SQL text on first use and sends the bound values,
 * while exec() sends plain SQL. Each sends its command without waiting and collects the answer in
 * await(), which limits the wait and drains the connection so that the next command can go out.
 * Failures become an Error whose kind comes from the SQLSTATE or the connection's status.
 */
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/core/text.h"
#include "platform/db/backends.h"
#include "platform/db/dialect.h"
#include "platform/db/sql_text.h"

namespace qx::db {
namespace {

std::string trimmedMessage(const char* m) { return m ? rtrimmed(replaceAll(m, "\n", " ")) : ""; }

Error::Kind kindOf(const char* state, PGconn* c) {
  // Tested before the SQLSTATE, because a lost connection matters more than the state of the
  // statement it cut short.
  if (PQstatus(c) != CONNECTION_OK) return Error::Kind::Gone;
  if (!state) return Error::Kind::Other;
  std::string_view s(state);
  if (s == "23505") return Error::Kind::UniqueViolation;
  if (s == "40001" || s == "40P01") return Error::Kind::Serialization;
  if (s == "55P03" || s == "57014") return Error::Kind::Busy;
  // Whole families match by prefix: 57P01, for example, is a server shutting down.
  if (s.substr(0, 2) == "08" || s.substr(0, 2) == "53" || s.substr(0, 3) == "57P") return Error::Kind::Gone;
  return Error::Kind::Other;
}

Error errorOf(PGresult* r, PGconn* c) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  std::string msg = trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
  // A result without a text of its own falls back on the connection's message.
  if (msg.empty()) msg = trimmedMessage(PQerrorMessage(c));
  return Error(msg, kindOf(state, c));
}

// Seconds to wait for the server: QXVRN_DB_TIMEOUT, else 120.
int waitSeconds() {
  const char* v = std::getenv("QXVRN_DB_TIMEOUT");
  int n = v ? std::atoi(v) : 0;
  // An unset variable, a text that is not a number, zero and negative numbers all give 120.
  return n > 0 ? n : 120;
}

struct Result {
  PGresult* r;
  explicit Result(PGresult* p) : r(p) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
};

class PgCursor : public Cursor {
 public:
  // Takes ownership of the result and frees it in the destructor.
  explicit PgCursor(PGresult* r) : r_(r), rows_(PQntuples(r)) {}
  ~PgCursor() override { PQclear(r_); }
  bool next() override {
    if (row_ + 1 >= rows_) {
      // Parked past the last row, so further calls keep returning false. With no rows the first
      // call already ends here, as -1 + 1 >= 0.
      row_ = rows_;
      return false;
    }
    ++row_;
    return true;
  }
  int columns() const override { return PQnfields(r_); }
  std::string columnName(int i) const override { return upper(PQfname(r_, i)); }
  bool isNull(int i) const override { return PQgetisnull(r_, row_, i); }
  std::string text(int i) const override {
    return std::string(PQgetvalue(r_, row_, i), PQgetlength(r_, row_, i));
  }
  std::string_view textView(int i) const override {
    // Points into r_, whose bytes stay in place while the cursor lives.
    return std::string_view(PQgetvalue(r_, row_, i), static_cast<std::size_t>(PQgetlength(r_, row_, i)));
  }
  double real(int i) const override {
    if (PQgetisnull(r_, row_, i)) return 0;
    return std::strtod(PQgetvalue(r_, row_, i), nullptr);
  }
  std::int64_t integer(int i) const override {
    if (PQgetisnull(r_, row_, i)) return 0;
    const char* v = PQgetvalue(r_, row_, i);
    if (v[0] == 't') return 1;  // booleans
    if (v[0] == 'f') return 0;
    // Reading stops at the first character that is not a digit, so "12.50" gives 12.
    return std::strtoll(v, nullptr, 10);
  }

 private:
  PGresult* r_;
  int rows_;
  int row_ = -1;
};

class PgConnection : public Connection {
 public:
  explicit PgConnection(const std::string& url) : wait_(waitSeconds()) {
    // The location's own connect_timeout, when it has one, overrides the one given first.
    const std::string connectWait = std::to_string(std::min(wait_, 10));
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {connectWait.c_str(), url.c_str(), nullptr};
    // The final 1 makes libpq expand dbname as a full connection string, which is how the URL gets
    // in. A wait_ of 120 gives a connect_timeout of 10, a wait_ of 5 gives 5.
    c_ = PQconnectdbParams(keys, values, 1);
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
      std::string msg = c_ ? trimmedMessage(PQerrorMessage(c_)) : "sin memoria";
      PQfinish(c_);
      throw Error("No se pudo conectar con la base de datos: " + msg, Error::Kind::Gone);
    }
    // Drops the server's notices, which libpq would otherwise print on standard error.
    PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
    try {
      exec("SET datestyle TO ISO, YMD; SET extra_float_digits TO 1; SET client_encoding TO 'UTF8'");
    } catch (...) {
      // The destructor does not run when the constructor throws, so the connection is closed here.
      PQfinish(c_);
      throw;
    }
  }
  ~PgConnection() override { PQfinish(c_); }

  Backend backend() const override { return Backend::PostgreSQL; }
  const Dialect& dialect() const override { return postgresDialect(); }

  void exec(std::string_view sql) override {
    usable();
    if (!PQsendQuery(c_, std::string(sql).c_str())) throw errorOf(nullptr, c_);
    Result r(await());
    auto st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw errorOf(r.r, c_);
  }

  std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) override {
    PGresult* r = run(sql, params);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      // The Error copies its message out of the result, so it has to be built before PQclear.
      Error e = errorOf(r, c_);
      PQclear(r);
      throw e;
    }
    return std::make_unique<PgCursor>(r);
  }

  std::int64_t execute(std::string_view sql, const std::vector<Value>& params) override {
    Result r(run(sql, params));
    auto st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw errorOf(r.r, c_);
    // PQcmdTuples gives an empty text for commands that have no row count; those return 0.
    const char* n = PQcmdTuples(r.r);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  void begin(TxMode mode) override {
    if (inTx_) throw Error("ya hay una transacción abierta");
    exec(mode == TxMode::Snapshot ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN");
    inTx_ = true;
  }
  void commit() override {
    // Cleared before the command goes out, so inTransaction() is false even if COMMIT fails.
    // Transaction then still sends ROLLBACK, since its done_ was not set.
    inTx_ = false;
    exec("COMMIT");
  }
  void rollback() override {
    inTx_ = false;
    exec("ROLLBACK");
  }
  bool inTransaction() const override { return inTx_; }

 private:
  struct Prepared {
    std::string name;
    int params = 0;
  };

  // A connection whose server stopped answering is left: its state is unknown.
  void usable() const {
    if (broken_) throw Error("la conexión con la base de datos se perdió", Error::Kind::Gone);
  }

  // The result of the command sent last (the first failure when it ran several statements),
  // waiting at most wait_ seconds for each answer of the server.
  PGresult* await() {
    // At most one result is held at a time, and each way out by an exception frees it first.
    PGresult* kept = nullptr;
    for (;;) {
      while (PQisBusy(c_)) {
        pollfd p{PQsocket(c_), POLLIN, 0};
        int n = ::poll(&p, 1, wait_ * 1000);
        // An interrupting signal says nothing about the server, so the wait starts again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          PQclear(kept);
          // The late answer could still arrive and be taken for that of another command, so
          // usable() throws from now on.
          broken_ = true;
          throw Error("la base de datos no respondió en " + std::to_string(wait_) + " s", Error::Kind::Gone);
        }
        if (!PQconsumeInput(c_)) {
          PQclear(kept);
          throw errorOf(nullptr, c_);
        }
      }
      PGresult* r = PQgetResult(c_);
      if (!r) break;
      // Once a failure is kept, later results are freed unread. The loop still runs until
      // PQgetResult returns null, because libpq accepts no new command before that.
      const bool failed = kept && PQresultStatus(kept) == PGRES_FATAL_ERROR;
      if (failed) {
        PQclear(r);
      } else {
        PQclear(kept);
        kept = r;
      }
    }
    if (!kept) throw errorOf(nullptr, c_);
    return kept;
  }

  const Prepared& prepare(std::string_view sql) {
    // The key is the SQL as the caller wrote it, "?" included; the numbered form goes only to the
    // server.
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end()) return it->second;
    Prepared p;
    std::string numbered = numberPlaceholders(sql, &p.params);
    // Names run qx1, qx2 and so on with the cache size. A statement that fails to prepare is not
    // cached, so its number is used again.
    p.name = "qx" + std::to_string(cache_.size() + 1);
    usable();
    // No parameter types are given, so the server infers them from the statement.
    if (!PQsendPrepare(c_, p.name.c_str(), numbered.c_str(), 0, nullptr)) throw errorOf(nullptr, c_);
    Result r(await());
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK) throw errorOf(r.r, c_);
    // References into an unordered_map survive later insertions, so the caller may hold on to this
    // one.
    return cache_.emplace(std::string(sql), std::move(p)).first->second;
  }

  PGresult* run(std::string_view sql, const std::vector<Value>& params) {
    const Prepared& p = prepare(sql);
    if (p.params != static_cast<int>(params.size()))
      throw Error("número de parámetros incorrecto: se esperaban " + std::to_string(p.params) +
                  ", llegaron " + std::to_string(params.size()));
    // texts owns the characters that values points to. Both get their full size here, because
    // growing texts later could move the strings and leave the pointers dangling.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    char buf[40];
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      // A null value keeps its null pointer, which libpq sends as SQL NULL.
      if (std::holds_alternative<std::monostate>(v)) continue;
      if (auto* n = std::get_if<std::int64_t>(&v)) texts[i] = std::to_string(*n);
      else if (auto* d = std::get_if<double>(&v)) {
        // Seventeen significant digits are enough to read back the same double.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        texts[i] = buf;
      } else texts[i] = std::get<std::string>(v);
      values[i] = texts[i].c_str();
    }
    // Without lengths and formats the values go as NUL-terminated texts, and the final 0 asks for
    // text results, which PgCursor parses.
    if (!PQsendQueryPrepared(c_, p.name.c_str(), static_cast<int>(params.size()), values.data(), nullptr, nullptr, 0))
      throw errorOf(nullptr, c_);
    return await();
  }

  int wait_;
  bool broken_ = false;
  PGconn* c_ = nullptr;
  std::unordered_map<std::string, Prepared> cache_;
  bool inTx_ = false;
};

}  // namespace

std::unique_ptr<Connection> connectPostgres(const std::string& url) {
  return std::make_unique<PgConnection>(url);
}

}  // namespace qx::db
