// The consolidation of a period against its floor, on a demo database: SQLite always, PostgreSQL
// when QXVRN_TEST_PG is set.
//   BM_Consolidation  the run (movement and adjustment passes, keyed look-ups of EMP, CAD, CPT)
//   BM_Floor          one query over the same MLQ rows, one MEK record written per row
// QXVRN_BENCH_EMPLOYEES: employees of the demo database (default 24000: the payroll 01/01 then
// holds about 13,000 employees and 390,000 movement rows in the current period).
#include <benchmark/benchmark.h>

#include "demo_bench.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/demo_db.h"
#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "qxvrn/consolidation/consolidation.h"
#include "qxvrn/consolidation/mek.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace {

using namespace qx;

using BenchDb = bench::DemoDb;

BenchDb* benchDb(bool postgres) { return bench::demoDb(postgres, bench::employees(24000)); }

// The demo's current period of payroll 01/01, the first ENL row in the buffer.
BenchDb* prepare(benchmark::State& state) {
  BenchDb* b = benchDb(state.range(0) == 1);
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return nullptr;
  }
  dict::useDatabase(b->db);
  std::filesystem::current_path(b->folder);
  auto& g = dict::globals();
  g.GLO_COMPANIA = host::kDemoCompany;
  g.GLO_TIPO_NOM = "01";
  g.GLO_CLASE_NOM = "01";
  g.GLO_ANO = host::kDemoYear;
  g.GLO_MES = host::kDemoMonth;
  g.GLO_PRD = host::kDemoPeriod;
  g.GLO_F_PERIODO = 0;
  g.GLO_MEK = ".\\MEK0101";
  dict::Table& enl = dict::table("ENL");
  enl.setNatural();
  if (!enl.next()) enl.rec().clear();
  return b;
}

void BM_Consolidation(benchmark::State& state) {
  if (!prepare(state)) return;
  std::size_t records = 0;
  for (auto _ : state) {
    vrn::ConsolidationResult r = vrn::consolidate(true);
    records = r.movements + r.adjustments;
  }
  state.counters["registros_MEK"] = static_cast<double>(records);
}

void BM_Floor(benchmark::State& state) {
  BenchDb* b = prepare(state);
  if (!b) return;
  auto& g = dict::globals();
  db::Connection& c = b->db->connection();
  // The statement the data layer writes for these rows, read in one go.
  const db::TableShape mlq = dict::shapeOf(dict::tableDef("MLQ"));
  std::vector<int> cols;
  for (const char* n : {"TIPO", "CLASE", "EMPLEADO", "CONCEPTO", "CANTIDAD", "HORAS", "VALOR", "F_LIQ", "CCOSTO",
                        "CUENTA", "DPTO", "MES_CONTABLE", "TIPO_C", "N_PRESTAMO"})
    cols.push_back(mlq.find(n));
  db::Select select(mlq);
  select.columns(cols);
  const std::string period[] = {g.GLO_TIPO_NOM.get(), g.GLO_CLASE_NOM.get(), g.GLO_ANO.get(), g.GLO_MES.get(),
                                g.GLO_PRD.get(), std::string()};
  int k = 0;
  for (const char* n : {"TIPO", "CLASE", "ANO", "MES", "PERIODO", "ESTADO"}) select.where(mlq.find(n), db::Op::Eq, period[k++]);
  select.orderBy({mlq.find("EMPLEADO"), mlq.find("CONCEPTO"), db::kId});
  const db::Statement statement = select.build(c.dialect());
  std::size_t records = 0;
  for (auto _ : state) {
    vrn::MekFile mek;
    std::filesystem::remove("MEKFLOOR");
    mek.open("MEKFLOOR");
    mek.setBuffered(true);
    records = 0;
    auto cur = c.query(statement);
    while (cur->next()) {
      vrn::MekRecord m;
      m.TIPO = cur->text(0);
      m.CLASE = cur->text(1);
      m.ANO = g.GLO_ANO.get();
      m.MES = g.GLO_MES.get();
      m.PERIODO = g.GLO_PRD.get();
      m.EMPLEADO = cur->text(2);
      m.CONCEPTO = cur->text(3);
      m.CANTIDAD = cur->real(4);
      m.HORAS = cur->real(5);
      m.VALOR = cur->real(6);
      m.F_LIQ = parseIsoDate(cur->text(7));
      m.CCOSTO = cur->text(8);
      m.CUENTA = cur->text(9);
      m.DPTO = cur->text(10);
      m.MES_CONTABLE = cur->text(11);
      m.TIPO_C = cur->text(12);
      m.N_PRESTAMO = cur->text(13);
      if (!mek.add(m)) state.SkipWithError("no se pudo grabar MEK");
      ++records;
    }
    mek.close();
  }
  state.counters["registros_MEK"] = static_cast<double>(records);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Consolidation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QXVRN_BENCHMARK_MAIN();
