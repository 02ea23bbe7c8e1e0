// Fresh, empty databases for tests, on SQLite and on PostgreSQL.
//
// SQLite: a new file in a new temporary folder. PostgreSQL: a new schema on the server named by
// the environment variable QXVRN_TEST_PG (e.g. postgresql://postgres@127.0.0.1:55432/qxvrn_test,
// as printed by scripts/pg-test-server), reached through search_path in the connection options.
// Both are removed when the TestDatabase is destroyed.
//
// Without QXVRN_TEST_PG the PostgreSQL case is skipped, except under CI=true, where it fails.
//
// Typical use, one test body for both backends:
//
//   class MyTest : public qx::test::BackendTest {};
//   TEST_P(MyTest, Something) {
//     qx::db::Connection& c = db().connection();   // or database() for the shared_ptr
//     ...
//   }
//   INSTANTIATE_TEST_SUITE_P(Db, MyTest, qx::test::allBackends(), qx::test::backendName);
//
// The schema is empty: create tables with qx::dict::ensureSchema(db(), tables) or plain SQL.
// A test that makes it the module's database (dict::useDatabase(database())) sets that back to
// nullptr before the test ends, so the database can be removed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/db/database.h"

namespace qx::test {

using db::Backend;

inline std::string envOr(const char* name, const std::string& fallback = {}) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// A name no other test run on this machine or server uses at the same time.
inline std::string uniqueName(const std::string& stem) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(rd() % 1000000);
}

class TestDatabase {
 public:
  TestDatabase(Backend b, std::shared_ptr<db::Database> d, std::string location, std::string cleanup)
      : backend_(b), db_(std::move(d)), location_(std::move(location)), cleanup_(std::move(cleanup)) {}
  ~TestDatabase() {
    db_.reset();
    try {
      if (backend_ == Backend::SQLite) {
        std::filesystem::remove_all(cleanup_);
      } else {
        auto admin = db::open(envOr("QXVRN_TEST_PG"));
        admin->connection().exec("DROP SCHEMA IF EXISTS " + cleanup_ + " CASCADE");
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "test database cleanup: %s\n", e.what());
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Backend backend() const { return backend_; }
  db::Database& db() { return *db_; }
  const std::shared_ptr<db::Database>& shared() const { return db_; }
  // What db::open() takes to reach the same database again (e.g. from another process).
  const std::string& location() const { return location_; }

 private:
  Backend backend_;
  std::shared_ptr<db::Database> db_;
  std::string location_;
  std::string cleanup_;  // SQLite: the folder; PostgreSQL: the schema
};

// True when PostgreSQL tests can run; false when they are to be skipped.
// Under CI=true without QXVRN_TEST_PG, records a test failure and returns false.
inline bool postgresAvailable() {
  if (!envOr("QXVRN_TEST_PG").empty()) return true;
  if (envOr("CI") == "true") ADD_FAILURE() << "CI=true pero QXVRN_TEST_PG no está definido";
  return false;
}

// A fresh empty database; nullptr when the backend is PostgreSQL and it is not available
// (see postgresAvailable()). Throws db::Error when the server refuses.
inline std::unique_ptr<TestDatabase> openTestDatabase(Backend b) {
  if (b == Backend::SQLite) {
    auto dir = std::filesystem::temp_directory_path() / uniqueName("qxvrn_test");
    std::filesystem::create_directories(dir);
    std::string loc = "sqlite:" + (dir / "test.db").string();
    return std::make_unique<TestDatabase>(b, db::open(loc), loc, dir.string());
  }
  if (!postgresAvailable()) return nullptr;
  std::string url = envOr("QXVRN_TEST_PG");
  std::string schema = uniqueName("qxt");
  db::open(url)->connection().exec("CREATE SCHEMA " + schema);
  std::string loc = url + (url.find('?') == std::string::npos ? "?" : "&") +
                    "options=-c%20search_path%3D" + schema;
  return std::make_unique<TestDatabase>(b, db::open(loc), loc, schema);
}

inline ::testing::internal::ParamGenerator<Backend> allBackends() {
  return ::testing::Values(Backend::SQLite, Backend::PostgreSQL);
}

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// A parameterised fixture with a fresh database per test (skipped or failed as above).
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::PostgreSQL && envOr("QXVRN_TEST_PG").empty()) {
      if (envOr("CI") == "true") FAIL() << "CI=true pero QXVRN_TEST_PG no está definido";
      GTEST_SKIP() << "QXVRN_TEST_PG no está definido";
    }
    testDb_ = openTestDatabase(GetParam());
    ASSERT_TRUE(testDb_);
  }
  void TearDown() override { testDb_.reset(); }

  db::Database& db() { return testDb_->db(); }
  const std::shared_ptr<db::Database>& database() { return testDb_->shared(); }
  TestDatabase& testDb() { return *testDb_; }

 private:
  std::unique_ptr<TestDatabase> testDb_;
};

}  // namespace qx::test
