#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/core/text.h"
#include "platform/db/backends.h"
#include "platform/db/sql_text.h"

namespace qx::db {
namespace {

std::string trimmedMessage(const char* m) { return m ? rtrimmed(replaceAll(m, "\n", " ")) : ""; }

Error errorOf(PGresult* r, PGconn* c) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  std::string msg = trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(c));
  if (msg.empty()) msg = trimmedMessage(PQerrorMessage(c));
  bool unique = state && std::strcmp(state, "23505") == 0;
  return Error(msg, unique ? Error::Kind::UniqueViolation : Error::Kind::Other);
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
  explicit PgCursor(PGresult* r) : r_(r), rows_(PQntuples(r)) {}
  ~PgCursor() override { PQclear(r_); }
  bool next() override {
    if (row_ + 1 >= rows_) {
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
    return std::strtoll(v, nullptr, 10);
  }

 private:
  PGresult* r_;
  int rows_;
  int row_ = -1;
};

class PgConnection : public Connection {
 public:
  explicit PgConnection(const std::string& url) {
    c_ = PQconnectdb(url.c_str());
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
      std::string msg = c_ ? trimmedMessage(PQerrorMessage(c_)) : "sin memoria";
      PQfinish(c_);
      throw Error("No se pudo conectar con la base de datos: " + msg);
    }
    PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
    try {
      exec("SET datestyle TO ISO, YMD; SET extra_float_digits TO 1; SET client_encoding TO 'UTF8'");
    } catch (...) {
      PQfinish(c_);
      throw;
    }
  }
  ~PgConnection() override { PQfinish(c_); }

  Backend backend() const override { return Backend::PostgreSQL; }

  void exec(std::string_view sql) override {
    Result r(PQexec(c_, std::string(sql).c_str()));
    auto st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw errorOf(r.r, c_);
  }

  std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) override {
    PGresult* r = run(sql, params);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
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
    const char* n = PQcmdTuples(r.r);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  std::int64_t insertReturningId(std::string_view sql, const std::vector<Value>& params) override {
    std::string s(sql);
    s += " RETURNING ID";
    Result r(run(s, params));
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK) throw errorOf(r.r, c_);
    if (PQntuples(r.r) < 1) throw Error("la inserción no devolvió el ID");
    return std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
  }

  void begin() override {
    if (inTx_) throw Error("ya hay una transacción abierta");
    exec("BEGIN");
    inTx_ = true;
  }
  void commit() override {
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

  const Prepared& prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end()) return it->second;
    Prepared p;
    std::string numbered = numberPlaceholders(sql, &p.params);
    p.name = "qx" + std::to_string(cache_.size() + 1);
    Result r(PQprepare(c_, p.name.c_str(), numbered.c_str(), 0, nullptr));
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK) throw errorOf(r.r, c_);
    return cache_.emplace(std::string(sql), std::move(p)).first->second;
  }

  PGresult* run(std::string_view sql, const std::vector<Value>& params) {
    const Prepared& p = prepare(sql);
    if (p.params != static_cast<int>(params.size()))
      throw Error("número de parámetros incorrecto: se esperaban " + std::to_string(p.params) +
                  ", llegaron " + std::to_string(params.size()));
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    char buf[40];
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (std::holds_alternative<std::monostate>(v)) continue;
      if (auto* n = std::get_if<std::int64_t>(&v)) texts[i] = std::to_string(*n);
      else if (auto* d = std::get_if<double>(&v)) {
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        texts[i] = buf;
      } else texts[i] = std::get<std::string>(v);
      values[i] = texts[i].c_str();
    }
    PGresult* r = PQexecPrepared(c_, p.name.c_str(), static_cast<int>(params.size()),
                                 values.data(), nullptr, nullptr, 0);
    if (!r) throw errorOf(nullptr, c_);
    return r;
  }

  PGconn* c_ = nullptr;
  std::unordered_map<std::string, Prepared> cache_;
  bool inTx_ = false;
};

}  // namespace

std::unique_ptr<Connection> connectPostgres(const std::string& url) {
  return std::make_unique<PgConnection>(url);
}

}  // namespace qx::db
