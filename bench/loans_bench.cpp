// The loans on QXVRN_BENCH_LOANS pending loans (default 10,000) of the demo's employees: SQLite
// always, PostgreSQL when QXVRN_TEST_PG is set. Each iteration adds the loans under new numbers
// (not timed), then times
//   BM_GlobalTransfer  the transfer of the whole range: per loan the employee, payroll-type and
//                      class checks, a "TVP" consecutive, and the conditional change of state
//                      with its MSP row in one transaction
//   BM_ListingToPdf    "Préstamos sin Transferir" over the range printed to a PDF ("Disco"):
//                      reading, layout of about 200 pages, preview pages and the PDF
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "demo_bench.h"
#include "platform/core/text.h"
#include "platform/ui/scripted_driver.h"
#include "qxvrn/loans/listings.h"
#include "qxvrn/loans/transfer.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/transaction.h"

namespace {

using namespace qx;

int loanCount() {
  const char* v = std::getenv("QXVRN_BENCH_LOANS");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 10000;
}

// Employees with a payroll type on file, for the loans.
std::vector<std::string> employeeCodes() {
  dict::Table emp(dict::tableDef("EMP"));
  emp.setNatural();
  std::vector<std::string> out;
  while (emp.next()) out.push_back(emp.rec().text("EMPLEADO"));
  return out;
}

// Pending loans numbered year 3000 + batch onward, so every batch has its own range.
void addPendingLoans(int batch, int n, const std::vector<std::string>& employees) {
  static const char* kClasses[] = {"VIV", "LIB", "COO", "EDU"};
  dict::WriteTransaction tx;
  dict::Table mpc(dict::tableDef("MPC"));
  for (int i = 0; i < n; ++i) {
    dict::Record& r = mpc.rec();
    r.clear();
    r.setText("N_PRESTAMO", vrn::payrollLoanNumber(3000 + batch, i + 1));
    r.setText("EMPLEADO", employees[static_cast<std::size_t>(i) % employees.size()]);
    r.setText("DESCRIPCION", "LIBRE INVERSION");
    r.setText("CLASE_PRE", kClasses[i % 4]);
    r.setText("CALENDAR", "C");
    r.setReal("VALOR", 1000000);
    r.setReal("CUOTA", 50000);
    r.setLng("PLAZO", 20);
    r.setText("TP_AMORTIZA", "Cuotas");
    r.setLng("AMORTIZACION", 15);
    r.setText("F_PAGO", "Nómina");
    mpc.add();
  }
  tx.commit();
}

void BM_GlobalTransfer(benchmark::State& state) {
  bench::DemoDb* b = bench::demoDb(state.range(0) == 1, bench::employees(500));
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return;
  }
  dict::useDatabase(b->db);
  const std::vector<std::string> employees = employeeCodes();
  const int n = loanCount();
  static int batch = 0;
  std::int64_t transferred = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++batch;
    addPendingLoans(batch, n, employees);
    const std::int64_t before = dict::table("MSP").count();
    dict::Globals& g = dict::globals();
    g.transferMode = vrn::kTransferRange;
    g.GLO_NRO_INI = vrn::payrollLoanNumber(3000 + batch, 1);
    g.GLO_NRO_FINAL = vrn::payrollLoanNumber(3000 + batch, n);
    std::ostringstream out;
    ui::ScriptedDriver driver(nlohmann::json::array(), out);
    state.ResumeTiming();
    driver.run(vrn::Tvrn_SrcGenMSP);
    state.PauseTiming();
    transferred = dict::table("MSP").count() - before;
    if (!driver.messages().empty()) state.SkipWithError(driver.messages().front().text.c_str());
    state.ResumeTiming();
  }
  state.counters["prestamos"] = static_cast<double>(transferred);
  dict::useDatabase(nullptr);
}

void BM_ListingToPdf(benchmark::State& state) {
  bench::DemoDb* b = bench::demoDb(state.range(0) == 1, bench::employees(500));
  if (!b) {
    state.SkipWithError("QXVRN_TEST_PG no está definido");
    return;
  }
  dict::useDatabase(b->db);
  std::filesystem::current_path(b->folder);
  dict::Globals& g = dict::globals();
  g.QSF_USUARIO = "demo";
  g.QSF_APLICACION = "QXVRN";
  const std::vector<std::string> employees = employeeCodes();
  const int n = loanCount();
  static int batch = 100;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++batch;
    addPendingLoans(batch, n, employees);
    g.GLO_NRO_INI = vrn::payrollLoanNumber(3000 + batch, 1);
    g.GLO_NRO_FINAL = vrn::payrollLoanNumber(3000 + batch, n);
    std::filesystem::remove("listado.pdf");
    nlohmann::json steps = nlohmann::json::array(
        {{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ".\\listado.pdf"}}}},
         {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
         {{"window", "Vista Previa"}, {"press", "Imprimir"}}});
    std::ostringstream out;
    ui::ScriptedDriver driver(steps, out);
    state.ResumeTiming();
    int status = driver.run(vrn::Tvrn_RptMPCStf);
    state.PauseTiming();
    std::error_code ec;
    bytes = std::filesystem::file_size("listado.pdf", ec);
    if (status != 0 || ec) state.SkipWithError(("el listado no se imprimió: " + driver.error()).c_str());
    state.ResumeTiming();
  }
  state.counters["prestamos"] = n;
  state.counters["bytes_pdf"] = static_cast<double>(bytes);
  dict::useDatabase(nullptr);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_GlobalTransfer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListingToPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

QXVRN_BENCHMARK_MAIN();
