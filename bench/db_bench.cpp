// The payroll database through the table access objects: keyed fetch, query scan and keyed scan
// of the liquidated movement, on SQLite and (when QXVRN_TEST_PG is set) on PostgreSQL.
//   QXVRN_BENCH_EMPLOYEES   employees generated (default 2000, 20 movement rows each)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/date.h"
#include "platform/db/database.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/schema.h"
#include "suite/dictionary/table.h"

namespace {

using namespace qx;

constexpr int kConcepts = 20;

int employees() {
  const char* v = std::getenv("QXVRN_BENCH_EMPLOYEES");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 2000;
}

std::string employeeCode(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "E%07d", i);
  return buf;
}
std::string conceptCode(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", 100 + i);
  return buf;
}

// A database with the dictionary's tables and MLQ filled for one period.
struct BenchDb {
  std::shared_ptr<db::Database> db;
  std::string cleanup;  // SQLite folder or PostgreSQL schema
  bool postgres = false;
  std::string adminUrl;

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

void fill(db::Database& d) {
  dict::ensureSchema(d);
  db::Connection& c = d.connection();
  db::Transaction tx(c);
  const std::string sql =
      "INSERT INTO MLQ (TIPO, CLASE, ANO, MES, PERIODO, EMPLEADO, CONCEPTO, CANTIDAD, HORAS, VALOR, F_LIQ, "
      "CCOSTO, ESTADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  const std::string liq = isoDate(dayNumber(2024, 5, 31));
  for (int e = 0; e < employees(); ++e)
    for (int k = 0; k < kConcepts; ++k)
      c.execute(sql, {std::string("01"), std::string("02"), std::string("2024"), std::string("05"),
                      std::string("01"), employeeCode(e), conceptCode(k), 1.0, 8.0, 1000.0 * (k + 1), liq,
                      std::string("CC") + std::to_string(e % 17), std::string()});
  tx.commit();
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
  fill(*b->db);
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
  r.setText("CLASE", "02");
  r.setText("ANO", "2024");
  r.setText("MES", "05");
  r.setText("PERIODO", "01");
}

void BM_KeyedFetch(benchmark::State& state) {
  dict::Table* t = mlq(state);
  if (!t) return;
  unsigned i = 0;
  const int n = employees();
  for (auto _ : state) {
    setPeriod(t->rec());
    t->rec().setText("EMPLEADO", employeeCode(static_cast<int>((i * 7919u) % n)));
    t->rec().setText("CONCEPTO", conceptCode(static_cast<int>(i % kConcepts)));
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
                 .eq("CLASE", std::string("02"))
                 .eq("ANO", std::string("2024"))
                 .eq("MES", std::string("05"))
                 .eq("PERIODO", std::string("01"))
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
  unsigned i = 0;
  std::int64_t rows = 0;
  const int n = employees();
  for (auto _ : state) {
    setPeriod(t->rec());
    t->rec().setText("EMPLEADO", employeeCode(static_cast<int>((i++ * 7919u) % n)));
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
