// The demo payroll database the benchmarks run on: one per backend (SQLite always, PostgreSQL when
// QXVRN_TEST_PG names a server), made on first use in a fresh working folder and removed by
// QXVRN_BENCHMARK_MAIN before the program's static objects go.
//   QXVRN_BENCH_EMPLOYEES   employees of the demo database (each benchmark has its default)
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/demo_db.h"
#include "platform/db/database.h"

namespace qx::bench {

struct DemoDb {
  std::shared_ptr<db::Database> db;
  std::filesystem::path folder;  // working folder (work files, MVORN.INI, export files) and SQLite file
  std::string schema, adminUrl;  // PostgreSQL

  ~DemoDb() {
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    try {
      if (!schema.empty()) db::open(adminUrl)->connection().exec("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "limpieza: %s\n", e.what());
    }
  }
};

inline int employees(int fallback) {
  const char* v = std::getenv("QXVRN_BENCH_EMPLOYEES");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

inline std::unique_ptr<DemoDb>& slot(bool postgres) {
  static std::unique_ptr<DemoDb> dbs[2];
  return dbs[postgres ? 1 : 0];
}

// The demo database of the backend, made on first use with `employees` employees and then handed
// to ready (once). nullptr for PostgreSQL when QXVRN_TEST_PG is not set.
inline DemoDb* demoDb(bool postgres, int employeeCount, const std::function<void(DemoDb&)>& ready = {}) {
  auto& s = slot(postgres);
  if (s) return s.get();
  const char* url = std::getenv("QXVRN_TEST_PG");
  if (postgres && !(url && *url)) return nullptr;
  auto b = std::make_unique<DemoDb>();
  std::string tmpl = (std::filesystem::temp_directory_path() / "qxvrn-bench-XXXXXX").string();
  b->folder = ::mkdtemp(tmpl.data());
  if (!postgres) {
    b->db = db::open("sqlite:" + (b->folder / "bench.db").string());
  } else {
    b->adminUrl = url;
    b->schema = "qxbench_" + std::to_string(::getpid());
    db::open(url)->connection().exec("CREATE SCHEMA " + b->schema);
    std::string u = url;
    b->db = db::open(u + (u.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + b->schema);
  }
  host::DemoOptions opt;
  opt.employees = employeeCount;
  host::createDemoDatabase(*b->db, opt);
  if (ready) ready(*b);
  s = std::move(b);
  return s.get();
}

// Removes the demo databases while the database layer is still alive.
inline void removeDemoDbs() {
  slot(false).reset();
  slot(true).reset();
}

}  // namespace qx::bench

#define QXVRN_BENCHMARK_MAIN()                                     \
  int main(int argc, char** argv) {                                \
    ::benchmark::Initialize(&argc, argv);                          \
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    ::benchmark::RunSpecifiedBenchmarks();                         \
    ::benchmark::Shutdown();                                       \
    ::qx::bench::removeDemoDbs();                                  \
    return 0;                                                      \
  }
