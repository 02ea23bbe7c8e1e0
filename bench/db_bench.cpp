// The payroll database through the table access objects: keyed fetch, query scan and keyed scan
// of the liquidated movement, on SQLite and (when QXVRN_TEST_PG is set) on PostgreSQL.
//   QXVRN_BENCH_EMPLOYEES   employees of the demo database (default 10000)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/demo_db.h"
#include "platform/db/database.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/schema.h"
#include "suite/dictionary/table.h"

namespace {

using namespace qx;

int employees() {
  const char* v = std::getenv("QXVRN_BENCH_EMPLOYEES");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 10000;
}

// A demo payroll database, removed when the benchmark ends.
struct BenchDb {
  std::shared_ptr<db::Database> db;
  std::string cleanup;  // SQLite folder or PostgreSQL schema
  bool postgres = false;
  std::string adminUrl;
  std::vector<std::string> employees;  // codes of payroll 01/01 with movement in the period
  std::vector<std::string> concepts;

  ~BenchDb() {
    db.reset();
    try {
      if (!postgres) std::filesystem::remove_all(cleanup);
      else db::open(adminUrl)->connection().exec("DROP SCHEMA IF EXISTS " + cleanup + " CASCADE");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "limpieza: %s\n", e.what());
    }
  }
};

void fill(BenchDb& b) {
  host::DemoOptions o;
  o.employees = employees();
  host::createDemoDatabase(*b.db, o);
  auto cur = b.db->connection().query(
      "SELECT DISTINCT EMPLEADO, CONCEPTO FROM MLQ WHERE TIPO = ? AND CLASE = ? AND ANO = ? AND MES = ? AND "
      "PERIODO = ? ORDER BY EMPLEADO, CONCEPTO",
      {std::string("01"), std::string("01"), std::string(host::kDemoYear), std::string(host::kDemoMonth),
       std::string(host::kDemoPeriod)});
  while (cur->next()) {
    b.employees.push_back(cur->text(0));
    b.concepts.push_back(cur->text(1));
  }
}

BenchDb* benchDb(bool postgres) {
  static std::unique_ptr<BenchDb> dbs[2];
  auto& slot = dbs[postgres ? 1 : 0];
  if (slot) return slot.get();
  auto b = std::make_unique<BenchDb>();
  b->postgres = postgres;
  std::string tag = std::to_string(::getpid());
  if (!postgres) {
    auto dir = std::filesystem::temp_directory_path() / ("qxvrn_bench_" + tag);
    std::filesystem::create_directories(dir);
    b->cleanup = dir.string();
    b->db = db::open("sqlite:" + (dir / "bench.db").string());
  } else {
    const char* url = std::getenv("QXVRN_TEST_PG");
    if (!url || !*url) return nullptr;
    b->adminUrl = url;
    b->cleanup = "qxbench_" + tag;
    db::open(url)->connection().exec("CREATE SCHEMA " + b->cleanup);
    std::string u = url;
    b->db = db::open(u + (u.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + b->cleanup);
  }
  fill(*b);
  slot = std::move(b);
  return slot.get();
}

dict::Table* mlq(benchmark::State& state) {
  BenchDb* b = benchDb(state.range(0) == 1);
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return nullptr;
  }
  static std::unique_ptr<dict::Table> tables[2];
  auto& t = tables[state.range(0)];
  if (!t) t = std::make_unique<dict::Table>(dict::tableDef("MLQ"), b->db);
  return t.get();
}

void setPeriod(dict::Record& r) {
  r.setText("TIPO", "01");
  r.setText("CLASE", "01");
  r.setText("ANO", host::kDemoYear);
  r.setText("MES", host::kDemoMonth);
  r.setText("PERIODO", host::kDemoPeriod);
}

void BM_KeyedFetch(benchmark::State& state) {
  dict::Table* t = mlq(state);
  if (!t) return;
  BenchDb* b = benchDb(state.range(0) == 1);
  unsigned i = 0;
  const std::size_t n = b->employees.size();
  for (auto _ : state) {
    const std::size_t k = (i * 7919u) % n;
    setPeriod(t->rec());
    t->rec().setText("EMPLEADO", b->employees[k]);
    t->rec().setText("CONCEPTO", b->concepts[k]);
    if (!t->fetch("MLQLLAVE")) state.SkipWithError("fila no encontrada");
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QueryScan(benchmark::State& state) {
  dict::Table* t = mlq(state);
  if (!t) return;
  std::int64_t rows = 0;
  for (auto _ : state) {
    t->query(dict::Query()
                 .eq("TIPO", std::string("01"))
                 .eq("CLASE", std::string("01"))
                 .eq("ANO", std::string(host::kDemoYear))
                 .eq("MES", std::string(host::kDemoMonth))
                 .eq("PERIODO", std::string(host::kDemoPeriod))
                 .eq("ESTADO", std::string(""))
                 .orderByKey("MLQLLAVE"));
    double sum = 0;
    while (t->next()) {
      sum += t->rec().real("VALOR");
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(rows);
}

void BM_KeyedScanOneEmployee(benchmark::State& state) {
  dict::Table* t = mlq(state);
  if (!t) return;
  BenchDb* b = benchDb(state.range(0) == 1);
  unsigned i = 0;
  std::int64_t rows = 0;
  const std::size_t n = b->employees.size();
  for (auto _ : state) {
    setPeriod(t->rec());
    t->rec().setText("EMPLEADO", b->employees[(i++ * 7919u) % n]);
    t->scan("MLQLLAVE", 6);
    while (t->next()) ++rows;
  }
  state.SetItemsProcessed(rows);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_KeyedFetch)->Arg(0)->Arg(1);
BENCHMARK(BM_QueryScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedScanOneEmployee)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
