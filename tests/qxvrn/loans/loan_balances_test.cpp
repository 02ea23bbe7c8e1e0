/*
 * Runs the loan balance calculation, the window that starts it and the report that prints it
 * against a test database. Loan and monthly movement rows go in through the helpers,
 * computeBalances turns them into per-employee entries in the global QSP list, and Tvrn_RptSldInt
 * prints that list to an echo file or a PDF. The period, the class range and the balance switch
 * travel through dict::globals(), which outlives a test, so SetUp resets them before a test
 * changes what it needs. Two of the report tests fill QSP directly and skip the calculation.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "qxvrn/loans/loan_balances.h"
#include "qxvrn/loans/loans_fixture.h"
#include "support/work_folder.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

// The lines of a file written with CR LF.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // On a last line without a line feed, end is npos and the length runs past the text; substr
    // clips it to what is left. A final line feed adds no empty line, while a blank line in the
    // middle is kept as "".
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class LoanBalancesTest : public testing::LoansTest {
 protected:
  void SetUp() override {
    LoansTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so without this
    // check the rows below would be written to a database that may not be open.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* p : {"Tvrn:WndSldPre", "Tvrn:RptSldInt"}) grant(p);
    dict::Globals& g = dict::globals();
    // QSP is global, so entries of an earlier test would otherwise still be there when the report
    // runs.
    g.QSP.clear();
    g.GLO_INFSLD = 1;
    g.GLO_FCHINI = dayNumber(2005, 1, 1);
    g.GLO_FCHFNL = dayNumber(2005, 12, 31);
    g.GLO_CLASE_INI = "01";
    g.GLO_CLASE_FNL = "03";
    g.GLO_DSCCLR = "VIVVORN";
    g.GLO_NITDCL = "890900123";
    // Class 04 lies outside the default range 01 to 03; the case that asks for 02 to 04 needs it
    // on file.
    for (const char* c : {"01", "02", "03", "04"}) loanClass(c);
  }

  static void history(const std::string& employee, const std::string& number, const std::string& cls) {
    row("HIP", {{"EMPLEADO", employee}, {"N_PRESTAMO", number}, {"CLASE_PRE", cls}});
  }
  static void movement(const std::string& employee, const std::string& number, const std::string& cls, int year,
                       int month, double balance, double interest) {
    // A table object of its own keeps the insert away from the record buffers that the code under
    // test shares.
    dict::Table t(dict::tableDef("PCD"));
    dict::Record& r = t.rec();
    r.clear();
    r.setText("TIPO_NOM", "01");
    r.setText("EMPLEADO", employee);
    r.setText("N_PRESTAMO", number);
    r.setText("CLASE_PRE", cls);
    r.setText("ANO", std::to_string(year));
    char mm[3];
    std::snprintf(mm, sizeof mm, "%02d", month);
    r.setText("MES", mm);
    // A + B - C is the balance.
    r.setReal("VALOR_A", balance + 300);
    // For a balance of 100 000 the three columns hold 100 300, 200 and 500, so a calculation that
    // left out one of them would give a different figure.
    r.setReal("VALOR_B", 200);
    r.setReal("VALOR_C", 500);
    r.setReal("INTERES", interest);
    ASSERT_TRUE(t.add());
  }

  // Employee 0123: two loans of class 01 through 2005, whose December rows leave 100 000 and
  // 50 000, interest 1 000 a month on each; the first goes on to June 2006 at 90 000.
  void twoLoans() {
    employee("0123", "MUÑOZ", "ANA");
    history("0123", "00000001", "01");
    history("0123", "00000002", "01");
    for (int m = 1; m <= 12; ++m) {
      // Balances fall month by month so that the chosen row shows in the result: the first loan
      // has 111 000 in January, 107 000 in May and 100 000 in December. A calculation that took
      // the wrong month could not match by chance.
      movement("0123", "00000001", "01", 2005, m, 100000 + (12 - m) * 1000, 1000);
      movement("0123", "00000002", "01", 2005, m, 50000 + (12 - m) * 500, 1000);
    }
    for (int m = 1; m <= 6; ++m) movement("0123", "00000001", "01", 2006, m, 90000, 1000);
  }

  // Replaces the whole list, so a report test can choose figures without loan or movement rows
  // behind them.
  static void entries(std::vector<dict::QspEntry> rows) { dict::globals().QSP.rows = std::move(rows); }
};

TEST_P(LoanBalancesTest, BalanceOfTheLastRowOfEachLoanAndTheInterestOfThePeriod) {
  twoLoans();
  struct Case {
    const char* name;
    std::string first, last;
    std::int32_t from, to;
    bool entry;
    double balance, interest;
  };
  // March to May takes the May rows, 107 000 + 53 500 = 160 500, and three months of 1 000 on two
  // loans, 6 000; the days 15 and 2 do not cut the months. July to June adds 90 000 from June 2006
  // to 50 000 from the second loan's December, its last row in the period, and counts 12 + 6
  // months of interest, 18 000.
  const std::vector<Case> cases = {
      {"the year 2005", "01", "03", dayNumber(2005, 1, 1), dayNumber(2005, 12, 31), true, 150000, 24000},
      {"July to June across the year", "01", "03", dayNumber(2005, 7, 1), dayNumber(2006, 6, 30), true, 140000, 18000},
      {"March to May", "01", "01", dayNumber(2005, 3, 15), dayNumber(2005, 5, 2), true, 160500, 6000},
      {"classes without his loans", "02", "04", dayNumber(2005, 1, 1), dayNumber(2005, 12, 31), false, 0, 0},
      {"a period before his rows", "01", "03", dayNumber(2004, 1, 1), dayNumber(2004, 12, 31), false, 0, 0},
  };
  dict::Globals& g = dict::globals();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.GLO_CLASE_INI = c.first;
    g.GLO_CLASE_FNL = c.last;
    g.GLO_FCHINI = c.from;
    g.GLO_FCHFNL = c.to;
    computeBalances();
    const dict::QspEntry* e = balanceOf(g.QSP.rows, "0123");
    ASSERT_EQ(e != nullptr, c.entry);
    // Two loans of one employee must share a single entry, and a period or class range without
    // rows must leave none, not an entry of zeros.
    EXPECT_EQ(g.QSP.rows.size(), c.entry ? 1u : 0u);
    if (!e) continue;
    // Exact comparison of doubles holds here because the amounts are whole numbers far below the
    // limit of exact representation.
    EXPECT_EQ(e->balance, c.balance);
    EXPECT_EQ(e->interest, c.interest);
  }
}

// "Archivo": one line per printed employee, by payroll type, surname and name; the rule of the
// check box decides who is printed.
TEST_P(LoanBalancesTest, SelectionRuleAndTheEchoLines) {
  test::WorkFolder folder;
  employee("P1", "GOMEZ", "ANA");
  employee("P2", "PEREZ", "LUIS");
  employee("P3", "ARIAS", "EVA");
  employee("P4", "BRAVO", "JUAN");
  dict::Table t(dict::tableDef("EMP"));
  t.rec().setText("EMPLEADO", "P1");
  // The row is read by its key before the change so that put writes it back with the surname and
  // name it already had.
  ASSERT_TRUE(t.fetch("EMPLLAVE"));
  t.rec().setText("DOCTO_IDENT", "43123456");
  ASSERT_TRUE(t.put());
  // P4 gets no entry and must not appear in either case. The entries are in code order, while the
  // expected lines are in surname order.
  entries({{"P1", 150000, 12000}, {"P2", 0, 5000}, {"P3", 80000, 0}});
  struct Case {
    bool withBalance;
    std::vector<std::string> lines;
  };
  // With the box set the three entries are printed, even P2 with a zero balance; without it only
  // P2 is, the one whose balance is zero. An employee without an identity document keeps an empty
  // field between the commas. Amounts have twelve digits, a point and two decimals.
  const std::vector<Case> cases = {
      {true,
       {"ARIAS EVA,,000000080000.00,000000000000.00,", "GOMEZ ANA,43123456,000000150000.00,000000012000.00,",
        "PEREZ LUIS,,000000000000.00,000000005000.00,"}},
      {false, {"PEREZ LUIS,,000000000000.00,000000005000.00,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withBalance);
    dict::globals().GLO_INFSLD = c.withBalance;
    ASSERT_EQ(run(json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\saldos"}}}},
                               {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                               {{"window", "Vista Previa"}, {"press", "Salir"}}}),
                  Tvrn_RptSldInt),
              0);
    EXPECT_TRUE(driver().messages().empty());
    // The report adds .syt to the name typed. Both cases write the same file, so the second also
    // shows that the old lines are replaced and not added to.
    EXPECT_EQ(linesOf(folder.read("saldos.syt")), c.lines);
  }
}

// From the window: "Aceptar" computes the list and starts the report on a thread of its own; the
// report keeps the list it started with while the list is computed again (here from the device
// choice, after the report took its copy), and the window is there for another run.
TEST_P(LoanBalancesTest, ReportKeepsItsListWhileTheWindowComputesAgain) {
  test::WorkFolder folder;
  twoLoans();
  // The hook runs as the device window opens, which is after the report was started from the first
  // window. Range 02 to 03 leaves out both loans of class 01, so the second calculation empties
  // the global list.
  whenOpened("Dispositivo de Salida", [] {
    dict::globals().GLO_CLASE_INI = "02";
    computeBalances();
  });
  ASSERT_EQ(run(json::array({{{"window", "Saldos de Préstamos"}, {"press", "Aceptar"}},
                             {{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\saldos"}}}},
                             {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                             {{"window", "Vista Previa"}, {"press", "Salir"}},
                             {{"window", "Saldos de Préstamos"}, {"press", "Cancelar"}}}),
                Tvrn_WndSldPre),
            0);
  EXPECT_TRUE(driver().messages().empty());
  EXPECT_TRUE(dict::globals().QSP.rows.empty());  // computed again meanwhile
  // The echo is in the code page of the installation's files.
  EXPECT_EQ(linesOf(folder.read("saldos.syt")),
            (std::vector<std::string>{"MU\xD1OZ ANA,,000000150000.00,000000024000.00,"}));
}

// The printed report: title, declaring party, the period and the column sub-headings.
TEST_P(LoanBalancesTest, PrintedReportShowsTheDeclarantAndTheFinalDate) {
  test::WorkFolder folder;
  employee("P1", "GOMEZ", "ANA");
  entries({{"P1", 150000, 12000}});
  ASSERT_EQ(run(json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ".\\saldos.pdf"}}}},
                             {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                             {{"window", "Vista Previa"}, {"press", "Imprimir"}}}),
                Tvrn_RptSldInt),
            0);
  ASSERT_TRUE(folder.exists("saldos.pdf"));
  std::string text;
  // Needs the pdftotext program on the path; without it the text stays empty and the searches
  // below fail. The relative name is found because the work folder is the current directory.
  FILE* p = ::popen("pdftotext -layout saldos.pdf -", "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  // Runs of blanks are squeezed to one, since -layout pads columns by their position on the page.
  // The test looks at the end of text and not of buf, so a run split between two reads is squeezed
  // too.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
    for (std::size_t i = 0; i < n; ++i)
      if (buf[i] != ' ' || (!text.empty() && text.back() != ' ')) text += buf[i];
  ::pclose(p);
  for (const char* shown : {"Relación de Saldos e Intereses por Préstamo de Vivienda", "Declarante : VIVVORN",
                            "NIT : 890900123", "Presentado a la Administración de Impuestos Nacionales de Medellín",
                            "Desde el 01.01.05 hasta el 31.12.2005", "a 31 de Dic a 31 de Dic", "GOMEZ ANA",
                            "150,000 12,000", "Ref. Tvrn:RptSldInt"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
}

// The TEST_P bodies run once for each backend in allBackends; without this line they would not run
// at all.
INSTANTIATE_TEST_SUITE_P(Db, LoanBalancesTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
