// MEK at the sizes of a large payroll: buffered adds, a keyed scan, and the open that reads the
// file and builds a key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qxvrn/consolidation/mek.h"

namespace {

using qx::vrn::MekFile;
using qx::vrn::MekRecord;

std::string benchPath() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "qxbench-XXXXXX").string();
    std::string d = ::mkdtemp(t.data());
    static std::string toRemove = d;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(toRemove, ec);
    });
    return d;
  }();
  return dir + "/MEK0101";
}

MekRecord row(long i) {
  MekRecord r;
  r.TIPO = "01";
  r.CLASE = "01";
  r.ANO = "2024";
  r.MES = "03";
  r.PERIODO = "02";
  // Employees in a scattered order, a few concepts each, as a query by employee would not give.
  char emp[16], cpt[8];
  std::snprintf(emp, sizeof emp, "%06ld", (i * 7919) % 100000);
  std::snprintf(cpt, sizeof cpt, "%04ld", i % 7);
  r.EMPLEADO = emp;
  r.CONCEPTO = cpt;
  r.VALOR = static_cast<double>(i % 100000) * 1.25 - 5000;
  r.F_LIQ = 81527;
  return r;
}

void fillFile(long n) {
  MekFile f;
  f.open(benchPath());
  f.empty();
  f.setBuffered(true);
  for (long i = 0; i < n; ++i) f.add(row(i));
  f.close();
}

void BM_MekBufferedAdd(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) fillFile(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MekBufferedAdd)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_MekOpenAndKeyedScan(benchmark::State& state) {
  const long n = state.range(0);
  fillFile(n);
  for (auto _ : state) {
    MekFile f;
    f.open(benchPath());
    f.set(MekFile::LLAVE);
    MekRecord r;
    double sum = 0;
    while (f.next(r)) sum += r.VALOR;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MekOpenAndKeyedScan)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// Per employee: position on the key and read that employee's records, as the links do.
void BM_MekPositionedReads(benchmark::State& state) {
  const long n = state.range(0);
  fillFile(n);
  MekFile f;
  f.open(benchPath());
  MekRecord first;
  f.set(MekFile::LLAVE);
  f.next(first);  // builds the key once, outside the timing
  long e = 0;
  for (auto _ : state) {
    MekRecord probe = row(0), r;
    char emp[16];
    std::snprintf(emp, sizeof emp, "%06ld", (e++ * 31) % 100000);
    probe.EMPLEADO = emp;
    f.set(MekFile::LLAVE, probe, 1);
    int k = 0;
    while (f.next(r) && r.EMPLEADO.compare(0, 6, emp) == 0) ++k;
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(BM_MekPositionedReads)->Arg(500000);

}  // namespace

BENCHMARK_MAIN();
