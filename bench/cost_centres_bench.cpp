// The cost-centre generation of a period against its floor, on the demo database (10,000
// employees by default; QXVRN_BENCH_EMPLOYEES): SQLite always, PostgreSQL when QXVRN_TEST_PG is set.
//   BM_CostCentres      the generation: the period's ANN records cleared, then every MEK record of
//                       the payroll read, its employee, equivalence, distribution concept and
//                       sales cost centre looked up, and one ANN record added
//   BM_CostCentresFresh the same on an empty ANN (the period's first generation)
//   BM_CostCentreFloor  the same MEK records read and the same ANN records added, the look-up
//                       answers taken from maps filled before the clock starts
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "demo_bench.h"
#include "host/demo_db.h"
#include "platform/core/text.h"
#include "qxvrn/consolidation/ann.h"
#include "qxvrn/consolidation/consolidation.h"
#include "qxvrn/consolidation/cost_centres.h"
#include "qxvrn/consolidation/mek.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace {

using namespace qx;

void selectPeriod() {
  auto& g = dict::globals();
  g.GLO_COMPANIA = host::kDemoCompany;
  g.GLO_TIPO_NOM = "01";
  g.GLO_CLASE_NOM = "01";
  g.GLO_ANO = host::kDemoYear;
  g.GLO_MES = host::kDemoMonth;
  g.GLO_PRD = host::kDemoPeriod;
  g.GLO_MEK = ".\\MEK0101";
  g.GLO_ANN = ".\\ANN0101";
  dict::Table& enl = dict::table("ENL");
  enl.setNatural();
  if (!enl.next()) enl.rec().clear();
}

bench::DemoDb* prepare(benchmark::State& state) {
  bench::DemoDb* b = bench::demoDb(state.range(0) == 1, bench::employees(10000), [](bench::DemoDb& d) {
    dict::useDatabase(d.db);
    std::filesystem::current_path(d.folder);
    selectPeriod();
    vrn::consolidate(true);
    vrn::AnnFile ann;
    ann.open(".\\ANN0101");
  });
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return nullptr;
  }
  dict::useDatabase(b->db);
  std::filesystem::current_path(b->folder);
  selectPeriod();
  return b;
}

void BM_CostCentres(benchmark::State& state) {
  if (!prepare(state)) return;
  long long added = 0;
  for (auto _ : state) added = vrn::generateCostCentres(nullptr).added;
  state.counters["registros_ANN"] = static_cast<double>(added);
}

// The first generation of the period: ANN emptied before each run (outside the clock).
void BM_CostCentresFresh(benchmark::State& state) {
  if (!prepare(state)) return;
  long long added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      vrn::AnnFile ann;
      ann.open(".\\ANN0101");
      ann.empty();
    }
    state.ResumeTiming();
    added = vrn::generateCostCentres(nullptr).added;
  }
  state.counters["registros_ANN"] = static_cast<double>(added);
}

void BM_CostCentreFloor(benchmark::State& state) {
  if (!prepare(state)) return;
  auto& g = dict::globals();
  // The answers the generation looks up, read before the clock starts.
  std::map<std::string, std::pair<std::string, std::string>> den;  // concept -> group, account
  {
    dict::Table t(dict::tableDef("DEN"));
    t.query(dict::Query().orderBy("CONCEPTO").orderBy("GRUPO"));
    while (t.next()) den.emplace(rtrimmed(t.rec().text("CONCEPTO")), std::make_pair(t.rec().text("GRUPO"), t.rec().text("CUENTA")));
  }
  std::map<std::string, bool> employees;
  {
    dict::Table t(dict::tableDef("EMP"));
    t.setNatural();
    while (t.next()) employees.emplace(rtrimmed(t.rec().text("EMPLEADO")), true);
  }
  const std::string tpCl = "0101";
  const std::string perPro = g.GLO_ANO.get() + g.GLO_MES.get() + g.GLO_PRD.get();
  long long added = 0;
  for (auto _ : state) {
    vrn::MekFile mek;
    vrn::AnnFile ann;
    std::filesystem::remove("ANNFLOOR");
    mek.open(".\\MEK0101", false);
    ann.open("ANNFLOOR");
    ann.setBuffered(true);
    added = 0;
    mek.set();
    vrn::MekRecord m;
    while (mek.next(m)) {
      if (!textEq(m.TP_CL(), tpCl) || !employees.count(rtrimmed(m.EMPLEADO))) continue;
      auto d = den.find(rtrimmed(m.CONCEPTO));
      if (d == den.end()) continue;
      vrn::AnnRecord a;
      a.TP_CL = tpCl;
      a.PER_PRO = perPro;
      a.CCOSTO = m.CCOSTO;
      a.GRUPO = d->second.first;
      a.CONCEPTO = m.CONCEPTO;
      a.CUENTA = d->second.second;
      a.TIPO_C = m.TIPO_C;
      a.VALOR = m.VALOR;
      a.HORAS = m.HORAS;
      if (!ann.add(a)) state.SkipWithError("no se pudo grabar ANN");
      ++added;
    }
    ann.close();
    mek.close();
  }
  state.counters["registros_ANN"] = static_cast<double>(added);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_CostCentreFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CostCentresFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CostCentres)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QXVRN_BENCHMARK_MAIN();
