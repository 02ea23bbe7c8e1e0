// The seven export links on a consolidated demo period: SQLite always, PostgreSQL when
// QXVRN_TEST_PG is set. Each reports its time and the employees of the payroll (counter
// "empleados"); the target is 0.3 s per 10,000 employees on SQLite, and PostgreSQL within 2x of
// SQLite.
//   BM_Mutra    the MUTRA run over payroll 01/01 (an EMP query, a CAD query and a keyed MEK
//               sum per employee and concept)
//   BM_Housing  the housing run (an EMP query per housing concept, two grouping sums by key per
//               employee with a housing value)
// QXVRN_BENCH_EMPLOYEES: employees of the demo database (default 18000, so that the payroll
// 01/01 holds about 10,000 employees).
#include <benchmark/benchmark.h>

#include "demo_bench.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/demo_db.h"
#include "platform/db/database.h"
#include "qxvrn/consolidation/consolidation.h"
#include "qxvrn/consolidation/mek.h"
#include "qxvrn/links/balances.h"
#include "qxvrn/links/cooperative.h"
#include "qxvrn/links/employees.h"
#include "qxvrn/links/housing.h"
#include "qxvrn/links/loans.h"
#include "qxvrn/links/maintenance.h"
#include "qxvrn/links/mutra.h"
#include "qxvrn/tables/enl.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace {

using namespace qx;

using BenchDb = bench::DemoDb;

// Employees of payroll 01/01, per backend.
std::int64_t payrollEmployees[2];

void selectPeriod() {
  auto& g = dict::globals();
  g.GLO_COMPANIA = host::kDemoCompany;
  g.GLO_CIAUSR = host::kDemoCompany;
  g.GLO_TIPO_NOM = "01";
  g.GLO_CLASE_NOM = "01";
  g.GLO_ANO = host::kDemoYear;
  g.GLO_MES = host::kDemoMonth;
  g.GLO_PRD = host::kDemoPeriod;
  g.GLO_MEK = ".\\MEK0101";
  vrn::loadLinkParameters();
  dict::Table& cpc = dict::table("CPC");
  cpc.rec().clear();
  cpc.rec().setText("COMPANIA", host::kDemoCompany);
  cpc.rec().setText("ANO", host::kDemoYear);
  cpc.rec().setText("MES", host::kDemoMonth);
  cpc.fetch("CPCLLAVE");
}

// The demo database, consolidated once for payroll 01/01.
BenchDb* benchDb(bool postgres) {
  return bench::demoDb(postgres, bench::employees(18000), [postgres](BenchDb& b) {
    dict::useDatabase(b.db);
    std::filesystem::current_path(b.folder);
    std::filesystem::create_directories(b.folder / "salidas");
    selectPeriod();
    vrn::consolidate(true);
    payrollEmployees[postgres ? 1 : 0] =
        dict::table("EMP").count(dict::Query().eq("TIPO_NOM", "01").eq("CLASE_NOM", "01"));
  });
}

BenchDb* prepare(benchmark::State& state) {
  BenchDb* b = benchDb(state.range(0) == 1);
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return nullptr;
  }
  dict::useDatabase(b->db);
  std::filesystem::current_path(b->folder);
  selectPeriod();
  return b;
}

std::uintmax_t fileSize(const char* name) {
  std::error_code ec;
  auto n = std::filesystem::file_size(name, ec);
  return ec ? 0 : n;
}

void BM_Mutra(benchmark::State& state) {
  BenchDb* b = prepare(state);
  if (!b) return;
  for (auto _ : state) vrn::mutraRun(nullptr, true);
  state.counters["empleados"] = static_cast<double>(payrollEmployees[state.range(0)]);
  state.counters["lineas"] = static_cast<double>(fileSize("salidas/MUTRA.TXT") / 23);
}

void BM_Housing(benchmark::State& state) {
  BenchDb* b = prepare(state);
  if (!b) return;
  for (auto _ : state) vrn::housingRun(nullptr, "2", true);
  state.counters["empleados"] = static_cast<double>(payrollEmployees[state.range(0)]);
  state.counters["lineas"] = static_cast<double>(fileSize("salidas/VIVIENDA.TXT") / 56);
}

// The links that read no more than their own rules need: one benchmark each, lines counted by
// the file's record length (CR LF included).
void linkBench(benchmark::State& state, void (*runLink)(), const char* file, int lineLength) {
  BenchDb* b = prepare(state);
  if (!b) return;
  for (auto _ : state) runLink();
  state.counters["empleados"] = static_cast<double>(payrollEmployees[state.range(0)]);
  state.counters["lineas"] = static_cast<double>(fileSize(file) / static_cast<std::uintmax_t>(lineLength));
}

void BM_Balances(benchmark::State& s) {
  linkBench(s, [] { vrn::balancesRun(nullptr, true); }, "salidas/SALDOS.TXT", 52);
}
void BM_Employees(benchmark::State& s) {
  linkBench(s, [] { vrn::employeesRun(nullptr, true); }, "salidas/EMPLEADOS.TXT", 175);
}
void BM_Maintenance(benchmark::State& s) {
  linkBench(s, [] { vrn::maintenanceRun(nullptr, true); }, "salidas/MANTENIMIENTO.TXT", 37);
}
void BM_LoansLink(benchmark::State& s) {
  linkBench(s, [] { vrn::loansRun(nullptr, "2", true); }, "salidas/PRESTAMOS.TXT", 45);
}
void BM_Cooperative(benchmark::State& s) {
  linkBench(s, [] { vrn::cooperativeRun(nullptr, true); }, "salidas/COOPERATIVA.TXT", 20);
}

// The floor every link pays: opening the consolidated file (its key indexes are built then).
void BM_MekOpen(benchmark::State& state) {
  if (!prepare(state)) return;
  std::size_t records = 0;
  for (auto _ : state) {
    vrn::MekFile mek;
    mek.open(".\\MEK0101");
    mek.set(vrn::MekFile::LLAVE, vrn::MekRecord{}, 1);
    records = mek.records();
  }
  state.counters["registros_MEK"] = static_cast<double>(records);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_MekOpen)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Mutra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Housing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Balances)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Employees)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Maintenance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoansLink)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cooperative)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QXVRN_BENCHMARK_MAIN();
