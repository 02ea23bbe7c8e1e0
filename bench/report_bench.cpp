// The report engine over generated rows: a report of about 200 pages (QXVRN_BENCH_PAGES), laid
// out, drawn to one PDF and to one PNG picture per page. Counters: pages and milliseconds a page.
//   BM_ReportLayout  the layout alone (groups, sums, pages)
//   BM_ReportPdf     layout and the PDF
//   BM_ReportPages   layout and the page pictures
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "platform/report/render.h"
#include "platform/report/report.h"

namespace {

using namespace qx::report;

int pagesWanted() {
  const char* v = std::getenv("QXVRN_BENCH_PAGES");
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 200;
}

// A listing like the module's: page header, a group per cost centre with its footer sums, a
// visible detail of 135 thousandths, "Total General" on every page.
Report listing() {
  Report r = Report::fromLayout("#REPORT,AT(250,1479,7740,8969),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,135)");
  std::size_t cc = r.field("CCOSTO"), emp = r.field("EMPLEADO"), name = r.field("NOMBRE"), val = r.field("VALOR");
  r.pageHeader.at = {250, 250, 7740, 1200};
  r.pageHeader.text({1100, 0, 4000, 200}, "Vorn de Colombia S.A.").bold().size(10);
  r.pageHeader.pageNumber({5500, 0, 2240, 170}, "Pagina @n de @N").right();
  r.pageHeader.text({0, 1000, 1500, 170}, "Empleado").bold();
  r.pageHeader.text({1500, 1000, 3000, 170}, "Nombre").bold();
  r.pageHeader.text({6000, 1000, 1740, 170}, "Valor").bold().right();
  Group& g = r.group("CCOSTO", {cc});
  g.header.height = 180;
  g.header.text({0, 0, 1500, 170}, "Centro de Costo :").bold();
  g.header.field({1500, 0, 800, 170}, cc, "s6").bold();
  g.footer.height = 200;
  g.footer.text({0, 0, 2000, 170}, "Total Centro de Costo");
  g.footer.sum({6000, 0, 1740, 170}, val, "n-15.2", Reset::Group, "CCOSTO");
  r.detail.field({0, 0, 1500, 135}, emp, "s12").size(7);
  r.detail.field({1500, 0, 4000, 135}, name, "s40").size(7);
  r.detail.field({6000, 0, 1740, 135}, val, "n-15.2").size(7);
  r.pageFooter.at = {250, 1479 + 8969 + 20, 7740, 200};
  r.pageFooter.text({0, 0, 2000, 170}, "Total General").bold();
  r.pageFooter.sum({6000, 0, 1740, 170}, val, "n-15.2", Reset::Never);
  return r;
}

Document layOut(const Report& r, int pages) {
  Printer p(r);
  // 61 records a page, with the group lines of a cost centre every 40 records.
  long rows = static_cast<long>(pages) * 61L;
  for (long i = 0; i < rows; ++i)
    p.detail({fmt::format("C{:04}", i / 40), fmt::format("{:012}", 100000 + i), "EMPLEADO DE PRUEBA " + std::to_string(i),
              fmt::format("{}.{:02}", (i * 7919) % 5000000, i % 100)});
  return p.finish();
}

void counters(benchmark::State& state, std::size_t pages, double seconds) {
  state.counters["paginas"] = static_cast<double>(pages);
  state.counters["ms_por_pagina"] = seconds * 1000 / static_cast<double>(pages) / static_cast<double>(state.iterations());
}

void BM_ReportLayout(benchmark::State& state) {
  Report r = listing();
  std::size_t pages = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pages = layOut(r, pagesWanted()).pages.size();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  counters(state, pages, total);
}

void BM_ReportPdf(benchmark::State& state) {
  Report r = listing();
  std::string pdf = (std::filesystem::temp_directory_path() / "qxvrn-bench-report.pdf").string();
  std::size_t pages = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Document d = layOut(r, pagesWanted());
    if (!writePdf(d, pdf).empty()) state.SkipWithError("no se pudo escribir el PDF");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pages = d.pages.size();
  }
  state.counters["bytes_pdf"] = static_cast<double>(std::filesystem::file_size(pdf));
  std::filesystem::remove(pdf);
  counters(state, pages, total);
}

void BM_ReportPages(benchmark::State& state) {
  Report r = listing();
  auto dir = std::filesystem::temp_directory_path() / "qxvrn-bench-pages";
  std::filesystem::create_directories(dir);
  std::size_t pages = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Document d = layOut(r, pagesWanted());
    for (std::size_t n = 1; n <= d.pages.size(); ++n)
      if (!writePng(d, n, (dir / fmt::format("p{:03}.png", n)).string()).empty()) state.SkipWithError("no se pudo escribir una página");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pages = d.pages.size();
  }
  std::filesystem::remove_all(dir);
  counters(state, pages, total);
}

BENCHMARK(BM_ReportLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReportPages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
