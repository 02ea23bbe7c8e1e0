// The MUTRA and housing links on a consolidated demo period: SQLite always, PostgreSQL when
// QXVRN_TEST_PG is set. Each reports its time and the employees of the payroll (counter
// "empleados"); the target is under one second per 10,000 employees.
//   BM_Mutra    the MUTRA run over payroll 01/01 (an EMP query, a CAD query and a keyed MEK
//               sum per employee and concept)
//   BM_Housing  the housing run (an EMP query per housing concept, two grouping sums by key per
//               employee with a housing value)
// QXVRN_BENCH_EMPLOYEES: employees of the demo database (default 18000, so that the payroll
// 01/01 holds about 10,000 employees).
#include <benchmark/benchmark.h>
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
#include "qxvrn/links/housing.h"
#include "qxvrn/links/mutra.h"
#include "qxvrn/tables/enl.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace {

using namespace qx;

int employees() {
  const char* v = std::getenv("QXVRN_BENCH_EMPLOYEES");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 18000;
}

struct BenchDb {
  std::shared_ptr<db::Database> db;
  std::filesystem::path folder;  // working folder (MEK, MVORN.INI, the export files) and SQLite file
  std::string schema, adminUrl;  // PostgreSQL
  std::int64_t payrollEmployees = 0;

  ~BenchDb() {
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
  static std::unique_ptr<BenchDb> dbs[2];
  auto& slot = dbs[postgres ? 1 : 0];
  if (slot) return slot.get();
  const char* url = std::getenv("QXVRN_TEST_PG");
  if (postgres && !(url && *url)) return nullptr;
  auto b = std::make_unique<BenchDb>();
  std::string tmpl = (std::filesystem::temp_directory_path() / "qxvrn-bench-XXXXXX").string();
  b->folder = ::mkdtemp(tmpl.data());
  if (!postgres) {
    b->db = db::open("sqlite:" + (b->folder / "bench.db").string());
  } else {
    b->adminUrl = url;
    b->schema = "qxbench_links_" + std::to_string(::getpid());
    db::open(url)->connection().exec("CREATE SCHEMA " + b->schema);
    std::string u = url;
    b->db = db::open(u + (u.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + b->schema);
  }
  host::DemoOptions opt;
  opt.employees = employees();
  host::createDemoDatabase(*b->db, opt);
  dict::useDatabase(b->db);
  std::filesystem::current_path(b->folder);
  std::filesystem::create_directories(b->folder / "salidas");
  selectPeriod();
  vrn::consolidate(true);
  b->payrollEmployees = dict::table("EMP").count(dict::Query().eq("TIPO_NOM", "01").eq("CLASE_NOM", "01"));
  slot = std::move(b);
  return slot.get();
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
  state.counters["empleados"] = static_cast<double>(b->payrollEmployees);
  state.counters["lineas"] = static_cast<double>(fileSize("salidas/MUTRA.TXT") / 23);
}

void BM_Housing(benchmark::State& state) {
  BenchDb* b = prepare(state);
  if (!b) return;
  for (auto _ : state) vrn::housingRun(nullptr, "2", true);
  state.counters["empleados"] = static_cast<double>(b->payrollEmployees);
  state.counters["lineas"] = static_cast<double>(fileSize("salidas/VIVIENDA.TXT") / 56);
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

}  // namespace

BENCHMARK_MAIN();
