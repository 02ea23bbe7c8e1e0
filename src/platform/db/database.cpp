/*
 * Opens a database by its location and keeps one connection per thread for it. open() picks the
 * backend from the prefix and builds an OpenedDatabase, whose connection() looks in a thread-local
 * map under the database's number and connects on first use. Since each thread sees only its own
 * map, no lock is needed there.
 */
#include "platform/db/database.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "platform/db/backends.h"
#include "platform/db/sql_text.h"

namespace qx::db {
namespace {

std::atomic<std::uint64_t> nextDatabaseId{1};

// The connections the calling thread has opened, per database; closed when the thread ends.
// Keyed by a never-reused number, so a connection left by a database that is gone is harmless.
std::unordered_map<std::uint64_t, std::unique_ptr<Connection>>& threadConnections() {
  thread_local std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> conns;
  return conns;
}

class OpenedDatabase : public Database {
 public:
  OpenedDatabase(Backend b, std::string target, std::string shown, bool create)
      : backend_(b), target_(std::move(target)), shown_(std::move(shown)), create_(create), id_(nextDatabaseId++) {
    // Connects at once in the opening thread, so a location that cannot be reached makes open()
    // throw instead of the first query.
    threadConnections()[id_] = connect();
  }
  // Reaches only the map of the thread that runs the destructor; other threads keep their entries
  // until they end.
  ~OpenedDatabase() override { threadConnections().erase(id_); }

  Backend backend() const override { return backend_; }
  std::string displayName() const override { return shown_; }
  Connection& connection() override {
    auto& slot = threadConnections()[id_];
    // An empty slot means that this thread has no connection yet. When connect() throws, the slot
    // stays empty and the next call tries again.
    if (!slot) slot = connect();
    return *slot;
  }
  std::unique_ptr<Connection> connect() override {
    return backend_ == Backend::SQLite ? connectSqlite(target_, create_) : connectPostgres(target_);
  }

 private:
  Backend backend_;
  std::string target_;
  std::string shown_;
  bool create_;
  std::uint64_t id_;
};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::shared_ptr<Database> open(std::string_view location, OpenMode mode) {
  if (startsWith(location, "postgresql://") || startsWith(location, "postgres://")) {
    std::string url(location);
    return std::make_shared<OpenedDatabase>(Backend::PostgreSQL, url, withoutPassword(url), false);
  }
  std::string path(startsWith(location, "sqlite:") ? location.substr(7) : location);
  if (path.empty()) throw Error("Falta la ruta de la base de datos SQLite");
  const bool create = mode == OpenMode::CreateIfMissing;
  std::error_code ec;
  // With the error code a failed file check counts as a missing file and raises no filesystem
  // exception.
  if (!create && !std::filesystem::is_regular_file(path, ec))
    throw Error("No existe la base de datos " + path, Error::Kind::Gone);
  return std::make_shared<OpenedDatabase>(Backend::SQLite, path, "sqlite:" + path, create);
}

}  // namespace qx::db
