// The payroll database through the table access objects: keyed fetch, query scan and keyed scan
// of the liquidated movement, on SQLite and (when QXVRN_TEST_PG is set) on PostgreSQL.
//   QXVRN_BENCH_EMPLOYEES   employees of the demo database (default 10000)
#include <benchmark/benchmark.h>

#include "demo_bench.h"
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

using BenchDb = bench::DemoDb;

// Codes of payroll 01/01 with movement in the period, per backend: the keys the benchmarks fetch.
struct Keys {
  // Parallel lists: the same index in both gives one EMPLEADO and CONCEPTO pair that exists in
  // MLQ, so an employee is repeated once for each of their concepts.
  std::vector<std::string> employees, concepts;
};
// Indexed like the benchmark argument: 0 for SQLite, 1 for PostgreSQL.
Keys keys[2];

BenchDb* benchDb(bool postgres) {
  // demoDb calls the lambda only when it creates the database, so later benchmarks on the same
  // backend reuse the keys instead of appending them again.
  return bench::demoDb(postgres, bench::employees(10000), [postgres](BenchDb& b) {
    Keys& k = keys[postgres ? 1 : 0];
    auto cur = b.db->connection().query(
        "SELECT DISTINCT EMPLEADO, CONCEPTO FROM MLQ WHERE TIPO = ? AND CLASE = ? AND ANO = ? AND MES = ? AND "
        "PERIODO = ? ORDER BY EMPLEADO, CONCEPTO",
        {std::string("01"), std::string("01"), std::string(host::kDemoYear), std::string(host::kDemoMonth),
         std::string(host::kDemoPeriod)});
    while (cur->next()) {
      k.employees.push_back(cur->text(0));
      k.concepts.push_back(cur->text(1));
    }
  });
}

dict::Table* mlq(benchmark::State& state) {
  BenchDb* b = benchDb(state.range(0) == 1);
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return nullptr;
  }
  // Kept to the end of the process: destroying it after the database layer's statics would crash.
  static dict::Table* tables[2];
  auto& t = tables[state.range(0)];
  // The table is bound to its backend's database here, so both can coexist without switching a
  // current database.
  if (!t) t = new dict::Table(dict::tableDef("MLQ"), b->db);
  return t;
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
  const Keys& keys = ::keys[state.range(0)];
  unsigned i = 0;
  const std::size_t n = keys.employees.size();
  for (auto _ : state) {
    // The stride scatters the fetches over the sorted keys instead of walking neighbours. With n =
    // 10000, i = 1, 2, 3 gives 7919, 5838, 3757. When the unsigned product wraps, only the order
    // changes: k stays below n.
    const std::size_t k = (i * 7919u) % n;
    setPeriod(t->rec());
    t->rec().setText("EMPLEADO", keys.employees[k]);
    t->rec().setText("CONCEPTO", keys.concepts[k]);
    // The pair was read from this same period, so a miss is an error and not a normal outcome.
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
      // Summed over all iterations, as SetItemsProcessed expects a total to derive rows per
      // second.
      ++rows;
    }
    // Keeps the compiler from discarding the sum as unused.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(rows);
}

void BM_KeyedScanOneEmployee(benchmark::State& state) {
  dict::Table* t = mlq(state);
  if (!t) return;
  const Keys& keys = ::keys[state.range(0)];
  unsigned i = 0;
  std::int64_t rows = 0;
  const std::size_t n = keys.employees.size();
  for (auto _ : state) {
    setPeriod(t->rec());
    // The index runs over pairs, so employees with more concepts are picked more often.
    t->rec().setText("EMPLEADO", keys.employees[(i++ * 7919u) % n]);
    // Six key fields are held fixed, the five of setPeriod and EMPLEADO, while CONCEPTO varies
    // over the rows read.
    t->scan("MLQLLAVE", 6);
    while (t->next()) ++rows;
  }
  state.SetItemsProcessed(rows);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_KeyedFetch)->Arg(0)->Arg(1);
// One iteration reads the whole period, hence milliseconds here and the default unit for the keyed
// benchmarks.
BENCHMARK(BM_QueryScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedScanOneEmployee)->Arg(0)->Arg(1);

}  // namespace

// Stays outside the namespace because it defines main.
QXVRN_BENCHMARK_MAIN();
