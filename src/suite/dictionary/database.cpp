/*
 * Keeps the module's current database behind a mutex, with an atomic counter that tells users of
 * it about a change without locking.
 */
#include "suite/dictionary/database.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace qx::dict {
namespace {
std::mutex mu;
std::shared_ptr<db::Database>& current() {
  static std::shared_ptr<db::Database> db;
  return db;
}
std::atomic<std::uint64_t> generation{1};
}  // namespace

void useDatabase(std::shared_ptr<db::Database> db) {
  std::lock_guard<std::mutex> l(mu);
  current() = std::move(db);
  ++generation;
}

// Returns a shared copy, so a caller's database outlives a later useDatabase().
std::shared_ptr<db::Database> database() {
  std::lock_guard<std::mutex> l(mu);
  if (!current()) throw std::logic_error("No hay una base de datos de nómina abierta");
  return current();
}

std::uint64_t databaseGeneration() { return generation.load(); }

}  // namespace qx::dict
