/*
 * Checks the cost-centre generation and the reports built on it. Hand-made MEK records go through
 * generateCostCentres(), which finds a group, concept and account for each and adds it to ANN
 * under the selected period; the reports sum ANN, and their printed PDF is read back as lines of
 * text. The fixture fills the look-up tables anew for each test. The selected period and the
 * report ranges are shared globals, so they must be set before generating or printing. Some tests
 * call a procedure directly, others work its windows through a scripted driver.
 */
#include "qxvrn/consolidation/cost_centres.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "platform/core/text.h"

#include "qxvrn/consolidation/ann.h"
#include "qxvrn/consolidation/cost_centre_reports.h"
#include "qxvrn/frame/settings.h"
#include "qxvrn/links/link_fixture.h"
#include "support/pdf_text.h"

namespace qx::vrn {
namespace {

using linktest::LinkTest;
using nlohmann::json;

// The tests fill this by position, so the order of the fields matters: {"E1", "002", "C1", "2",
// 300} is employee, concept, cost centre, kind and value. The rest keep these defaults, which
// match the payroll and period the fixture selects. Kind 1 is paid and kind 2 withheld.
struct Mek {
  std::string employee, code, ccosto = "C1", kind = "1";
  double value = 100, hours = 0;
  std::string type = "01", cls = "02", year = "2005", month = "03", period = "01";
};

// The ANN records as "TP_CL PER_PRO CCOSTO GRUPO CONCEPTO CUENTA TIPO_C VALOR HORAS", in order.
std::vector<std::string> annLines() {
  AnnFile f;
  std::vector<std::string> out;
  // A file that cannot be opened gives an empty list, the same as a file without records.
  if (!f.open(".\\ANN0102", false)) return out;
  f.set();
  AnnRecord a;
  while (f.next(a))
    out.push_back(rtrimmed(a.TP_CL) + " " + a.PER_PRO + " " + rtrimmed(a.CCOSTO) + " " + a.GRUPO + " " +
                  rtrimmed(a.CONCEPTO) + " " + rtrimmed(a.CUENTA) + " " + a.TIPO_C + " " +
                  fmt::format("{:.2f} {:.2f}", a.VALOR, a.HORAS));
  return out;
}

class CostCentreTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // A skip or a failed assertion in the base set-up returns from that function only. Without
    // this check the rows below would be added on top of a set-up that did not finish.
    if (IsSkipped() || HasFatalFailure()) return;
    auto& g = dict::globals();
    g.GLO_ANN = ".\\ANN0102";
    g.GLO_EMPRESA = "Vorn de Colombia S.A.";
    // Set in the record in memory and not saved to the table. It is the value that marks an
    // employee as a renouncer, and E2 below carries it.
    dict::table("ENL").rec().setText("REL_SINDICAL", "RE");
    for (const char* p : {"Tvrn:WdwGenANN", "Tvrn:MnuGenANN", "Tvrn:Nen630r", "tvrn:nen620r", "tvrn:nen640r",
                          "Tvrn:Nen620", "Tvrn:Nen640"})
      allow(p);
    employee("E1");
    row("EMP").text("EMPLEADO", "E2").text("REL_SINDICAL", "RE").add();  // a renouncer
    den("001", "01", "510506");
    den("001", "03", "999999");  // a second group: the first by group counts
    den("002", "02", "236505");
    // This account must not appear in ANN. Concept 041 takes its group from here, but its account
    // is 2215 or 4015 depending on the cost centre.
    den("041", "01", "111111");
    den("901", "04", "520000");  // the renouncers' equivalent of 001
    row("CEQ").text("CONCEPTO", "001").text("CONCEPTO_EQ", "901").add();
    // Area VT makes V1 a sales cost centre, the kind that sends concept 041 to account 2215.
    row("CCM").text("AREA", "VT").text("CCOSTO", "V1").add();
    row("NOM").text("TIPO_NOM", "01").text("CLASE_NOM", "02").add();
    // Only 001 and 002 get a description; the reports therefore print 041 with nothing between its
    // code and its amounts.
    row("CPT").text("CONCEPTO", "001").text("DESCRIPCION", "Sueldo Basico").add();
    row("CPT").text("CONCEPTO", "002").text("DESCRIPCION", "Retencion en la Fuente").add();
    row("CCO").text("CCOSTO", "C1").text("DESCRIPCION", "Produccion").add();
    // Leaves an empty ANN in place, so a test starts from an existing file unless it removes it.
    AnnFile ann;
    ASSERT_TRUE(ann.open(".\\ANN0102"));
  }

  static void den(const std::string& c, const std::string& g, const std::string& account) {
    row("DEN").text("CONCEPTO", c).text("GRUPO", g).text("CUENTA", account).add();
  }
  // Adds one record and closes the file, so successive calls pile up rows until a test removes
  // MEK0102; the next call then creates it again. A failed assertion returns from this helper
  // only.
  static void mek(const Mek& m) {
    MekFile f;
    ASSERT_TRUE(f.open(".\\MEK0102"));
    MekRecord r;
    r.TIPO = m.type;
    r.CLASE = m.cls;
    r.ANO = m.year;
    r.MES = m.month;
    r.PERIODO = m.period;
    r.EMPLEADO = m.employee;
    r.CONCEPTO = m.code;
    r.CCOSTO = m.ccosto;
    r.TIPO_C = m.kind;
    r.VALOR = m.value;
    r.HORAS = m.hours;
    ASSERT_TRUE(f.add(r));
    ASSERT_TRUE(f.close());
  }
  // Selects the period under which the generation files its records. The payroll stays as it was.
  static void period(const std::string& year, const std::string& month, const std::string& prd) {
    auto& g = dict::globals();
    g.GLO_ANO = year;
    g.GLO_MES = month;
    g.GLO_PRD = prd;
  }
};

TEST_P(CostCentreTest, EachConsolidatedRowBecomesOneTaggedRecord) {
  struct Case {
    // An expected line starts with the payroll (0102) and the selected period (20050301). For the
    // renouncer E2, concept 001 is exchanged for 901 through CEQ before DEN is read, so group 04
    // and account 520000 are those of 901. Concept 002 has no equivalence and stays as it is.
    const char* what;
    Mek row;
    std::vector<std::string> ann;
  } cases[] = {
      {"first distribution row by group", {"E1", "001"}, {"0102 20050301 C1 01 001 510506 1 100.00 0.00"}},
      {"041 on a sales cost centre", {"E1", "041", "V1"}, {"0102 20050301 V1 01 041 2215 1 100.00 0.00"}},
      {"041 elsewhere, whatever DEN says", {"E1", "041", "C9"}, {"0102 20050301 C9 01 041 4015 1 100.00 0.00"}},
      {"a renouncer's equivalent concept", {"E2", "001"}, {"0102 20050301 C1 04 901 520000 1 100.00 0.00"}},
      {"a renouncer's concept without an equivalence", {"E2", "002", "C1", "2", -5.5, 8},
       {"0102 20050301 C1 02 002 236505 2 -5.50 8.00"}},
      {"a row of another period, tagged with the selected one", {"E1", "002", "C1", "2", 7, 0, "01", "02", "2004", "12", "02"},
       {"0102 20050301 C1 02 002 236505 2 7.00 0.00"}},
      {"another payroll is left out", {"E1", "001", "C1", "1", 1, 0, "01", "03"}, {}},
      {"a missing employee is skipped", {"E9", "001"}, {}},
      {"a concept without distribution is skipped", {"E1", "777"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without MEK and with an empty ANN. Otherwise the rows of earlier cases
    // would be generated again and the list would hold more than the one record expected.
    std::remove("MEK0102");
    ASSERT_TRUE(AnnFile().open(".\\ANN0102"));
    AnnFile ann;
    ASSERT_TRUE(ann.open(".\\ANN0102"));
    ann.empty();
    ann.close();
    mek(c.row);
    GenerationResult r = generateCostCentres(nullptr);
    // Rows that are left out are not a failure: the outcome is Done even when no record results.
    EXPECT_EQ(r.outcome, GenerationResult::Outcome::Done);
    EXPECT_EQ(annLines(), c.ann);
  }
}

TEST_P(CostCentreTest, RegeneratingAPeriodReplacesItOnlyAndKeepsTheOthers) {
  mek({"E1", "001"});
  mek({"E1", "002", "C1", "2", 30});
  period("2005", "03", "01");
  // MEK is not touched between the runs. The generation files all its rows of the payroll under
  // the selected period, whatever period they carry, so the same two rows serve for both periods.
  generateCostCentres(nullptr);
  generateCostCentres(nullptr);  // the same period again: its records once
  period("2005", "03", "02");
  GenerationResult r = generateCostCentres(nullptr);
  // The count covers the records of the selected period removed before the new ones go in: none
  // for period 02, which is new, and two when period 01 is generated again below.
  EXPECT_EQ(r.cleared, 0);
  EXPECT_EQ(r.added, 2);
  period("2005", "03", "01");
  r = generateCostCentres(nullptr);
  EXPECT_EQ(r.cleared, 2);
  std::vector<std::string> lines = annLines();
  // Replacing a period may change where its records stand in the file, which is not what is
  // tested, so both sides are compared in sorted order.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"0102 20050301 C1 01 001 510506 1 100.00 0.00",
                                             "0102 20050301 C1 02 002 236505 2 30.00 0.00",
                                             "0102 20050302 C1 01 001 510506 1 100.00 0.00",
                                             "0102 20050302 C1 02 002 236505 2 30.00 0.00"}));
  EXPECT_EQ(mvornIni().get(mvornSection(), "ANN"), ".\\ANN0102");
}

TEST_P(CostCentreTest, NoConsolidatedMovementChangesNothing) {
  mek({"E1", "001"});
  generateCostCentres(nullptr);
  // With MEK gone the run has to give up before it clears anything. Were the period cleared first,
  // the record generated above would be lost with nothing to replace it.
  std::remove("MEK0102");
  linktest::RunResult r = run(Tvrn_WdwGenANN, "Generacion CCosto");
  ASSERT_EQ(r.status, 0) << r.error;
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "NO EXISTE MOVIMIENTO CONSOLIDADO");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(annLines().size(), 1u);
}

TEST_P(CostCentreTest, TheMenuOffersTheReportsOnceAnnHoldsRecords) {
  // The menu has to cope without an ANN file. The script generates from it and comes back to the
  // same window, which must then offer the reports without being opened afresh.
  std::remove("ANN0102");
  mek({"E1", "001"});
  std::ostringstream out;
  ui::ScriptedDriver d(json::array({{{"window", "Procesos de Centros de Costo"}, {"press", "Generación"}},
                                    {{"window", "Generacion CCosto"}, {"press", "Aceptar"}},
                                    {{"window", "Procesos de Centros de Costo"}, {"press", "Salir"}}}),
                       out);
  ASSERT_EQ(d.run(Tvrn_MnuGenANN), 0) << d.error();
  const auto* seen = d.window("Procesos de Centros de Costo");
  ASSERT_TRUE(seen);
  // The driver lists the controls a window hides, so a button that is not in the list is offered.
  EXPECT_TRUE(std::find(seen->hidden.begin(), seen->hidden.end(), "?BtnExpCmp") == seen->hidden.end());
  EXPECT_EQ(annLines().size(), 1u);

  // A fresh ANN (created by the menu): only the generation is offered.
  std::remove("ANN0102");
  ui::ScriptedDriver d2(json::array({{{"window", "Procesos de Centros de Costo"}, {"press", "Salir"}}}), out);
  ASSERT_EQ(d2.run(Tvrn_MnuGenANN), 0) << d2.error();
  seen = d2.window("Procesos de Centros de Costo");
  for (const char* b : {"?BtnInfxCmp", "?BtnExpCmp", "?Button5"})
    EXPECT_TRUE(std::find(seen->hidden.begin(), seen->hidden.end(), b) != seen->hidden.end()) << b;
  EXPECT_TRUE(folder_->exists("ANN0102"));
}

// ---- the reports ----

// The report's lines after its column headings, printed to the file of "Disco".
std::vector<std::string> printed(const std::function<void()>& procedure, json before = json::array(),
                                 json after = json::array()) {
  // Puts the caller's steps around those that all the reports share: the first ones lead to the
  // output dialog, then the file inf is chosen and the preview printed, and the last ones close
  // whatever is still open.
  json steps = std::move(before);
  steps.push_back({{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ".\\inf"}}}});
  steps.push_back({{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}});
  steps.push_back({{"window", "Vista Previa"}, {"press", "Imprimir"}});
  for (auto& s : after) steps.push_back(s);
  std::ostringstream out;
  ui::ScriptedDriver d(steps, out);
  EXPECT_EQ(d.run(procedure), 0) << d.error();
  std::vector<std::string> lines = test::pdfLines("inf");
  // Everything up to the first line with this heading is dropped. If the heading is missing, all
  // the lines come back, so a failed comparison shows what was really printed.
  auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Valor Pagado") != std::string::npos; });
  return at == lines.end() ? lines : std::vector<std::string>(at + 1, lines.end());
}

TEST_P(CostCentreTest, ThePeriodReportSplitsPaidAndWithheldAndPrintsOneLinePerConceptAndAccount) {
  mek({"E1", "001", "C1", "1", 1000.5, 8});
  mek({"E1", "001", "C2", "1", 200, 2});
  mek({"E1", "002", "C1", "2", 300});
  mek({"E1", "002", "C1", "3", 50, 4});  // neither paid nor withheld; its hours count
  mek({"E1", "041", "V1", "1", 10});
  mek({"E1", "041", "C1", "1", 20});
  generateCostCentres(nullptr);
  // The columns are paid, hours and withheld. Concept 001 joins two cost centres: 1000.50 + 200 =
  // 1,200.50, with 8 + 2 = 10 hours. Concept 041 keeps two lines because its accounts differ.
  // Group 01 pays 1,200.50 + 10 + 20 = 1,230.50. The row of kind 3 gives 002 its 4 hours, but its
  // 50 goes into neither amount.
  EXPECT_EQ(printed(Tvrn_Nen630r),
            (std::vector<std::string>{"Grupo : 01", "510506 001 Sueldo Basico 1,200.50 10.00 0.00",
                                      "2215 041 10.00 0.00 0.00", "4015 041 20.00 0.00 0.00", "Total Grupo 01 1,230.50 10.00 0.00",
                                      "Grupo : 02", "236505 002 Retencion en la Fuente 0.00 4.00 300.00",
                                      "Total Grupo 02 0.00 4.00 300.00", "Total General 1,230.50 14.00 300.00"}));
  // The helper cuts off the headings, so the title and the reference are looked for in the whole
  // file it left behind.
  std::vector<std::string> all = test::pdfLines("inf");
  EXPECT_NE(std::find(all.begin(), all.end(), "Informe de Nómina 01 02 Mes : 03 Año : 2005"), all.end());
  EXPECT_NE(std::find_if(all.begin(), all.end(), [](auto& l) { return l.find("Ref. Tvrn:Nen630r") != std::string::npos; }),
            all.end());
}

TEST_P(CostCentreTest, TheAccumulatedReportSumsThePeriodsOfItsRange) {
  for (const char* prd : {"01", "02", "03"}) {
    period("2005", "03", prd);
    mek({"E1", "001", "C1", "1", 100, 1});
    generateCostCentres(nullptr);
    // Without this the next period would take in the earlier rows as well: 100, 200 and 300 would
    // add up to 600 instead of the 300 expected.
    std::remove("MEK0102");
  }
  period("2005", "04", "01");  // outside the range
  mek({"E1", "001", "C1", "1", 5000});
  generateCostCentres(nullptr);
  auto& g = dict::globals();
  // Both ends belong to the range: periods 01, 02 and 03 with 100 and 1 hour each give 300.00 and
  // 3.00, and the 5000 of April stays out.
  g.GLO_ANO_D = "2005", g.GLO_MES_D = "03", g.GLO_PRD_D = "01";
  g.GLO_ANO_H = "2005", g.GLO_MES_H = "03", g.GLO_PRD_H = "03";
  // Three periods of one record each; the fourth period lies outside.
  EXPECT_EQ(printed(tvrn_nen640r),
            (std::vector<std::string>{"Grupo : 01", "510506 001 Sueldo Basico 300.00 3.00 0.00",
                                      "Total Grupo 01 300.00 3.00 0.00", "Total General 300.00 3.00 0.00"}));
}

TEST_P(CostCentreTest, ACostCentreFromWithoutAnEndPrintsThatCentreOnly) {
  mek({"E1", "001", "C1", "1", 100});
  mek({"E1", "002", "C1", "2", 40});
  mek({"E1", "001", "C2", "1", 7});
  // A row without a cost centre. It must be missing from the report on C1 and be the only one in
  // the second report.
  mek({"E1", "001", "", "1", 1});
  generateCostCentres(nullptr);
  auto& g = dict::globals();
  // Both ends start blank, so the C1 checked at the end of the range can only have come from the
  // window, which fills it in when the start is accepted.
  g.GLO_CCO_D.clear();
  g.GLO_CCO_H.clear();
  json before = json::array({{{"window", "Informe Ccosto Grupo Concepto"}, {"set", {{"?GLO:CCO_D", "C1"}}}},
                             {{"window", "Informe Ccosto Grupo Concepto"}, {"accept", "?GLO:CCO_D"}},
                             {{"window", "Informe Ccosto Grupo Concepto"}, {"press", "Aceptar"}}});
  // The window is still there after the report, so the script has to leave it or the run would not
  // end.
  json after = json::array({{{"window", "Informe Ccosto Grupo Concepto"}, {"press", "Salir"}}});
  EXPECT_EQ(printed(Tvrn_Nen620, before, after),
            (std::vector<std::string>{"Centro de Costo : C1 Produccion", "001 Sueldo Basico 100.00 0.00 0.00",
                                      "Total Grupo 01 100.00 0.00 0.00", "002 Retencion en la Fuente 0.00 0.00 40.00",
                                      "Total Grupo 02 0.00 0.00 40.00", "Total Centro de Costo C1 100.00 0.00 40.00"}));
  EXPECT_EQ(g.GLO_CCO_H.get(), "C1");
  // An empty range: the blank cost centre only.
  g.GLO_CCO_D.clear();
  // The window left C1 at both ends, so both have to be cleared. From blank to blank is a range
  // like any other and does not mean every centre: the 1.00 is printed, and the 100, 40 and 7 stay
  // out.
  g.GLO_CCO_H.clear();
  EXPECT_EQ(printed(tvrn_nen620r),
            (std::vector<std::string>{"Centro de Costo :", "001 Sueldo Basico 1.00 0.00 0.00", "Total Grupo 01 1.00 0.00 0.00",
                                      "Total Centro de Costo 1.00 0.00 0.00"}));
}

TEST_P(CostCentreTest, APeriodBoundTakesItsMonthAndPeriodFromTheCalendar) {
  row("CPR").text("TIPO_NOM", "01").text("CLASE_NOM", "02").text("ANO", "2005").text("MES", "03").text("PERIODO", "02").add();
  dict::Record& cpr = dict::table("CPR").rec();
  // The year is not set here: it is the part of the calendar key that comes from the field typed
  // in the window. With 2005 the key matches the row added above; with 2006 it matches none.
  cpr.clear();
  cpr.setText("TIPO_NOM", "01");
  cpr.setText("CLASE_NOM", "02");
  cpr.setText("MES", "03");
  cpr.setText("PERIODO", "02");
  auto& g = dict::globals();
  // All six are cleared, so the values checked at the end can only have been put there by the
  // window.
  for (dict::TextVar* v : {&g.GLO_ANO_D, &g.GLO_MES_D, &g.GLO_PRD_D, &g.GLO_ANO_H, &g.GLO_MES_H, &g.GLO_PRD_H}) v->clear();
  const char* title = "Informe Grupo Concepto Acumulado";
  std::ostringstream out;
  ui::ScriptedDriver d(json::array({{{"window", title}, {"set", {{"?GLO:ANO_D", "2005"}}}},
                                    {{"window", title}, {"accept", "?GLO:ANO_D"}},  // in the calendar
                                    {{"window", title}, {"set", {{"?GLO:ANO_H", "2006"}}}},
                                    {{"window", title}, {"accept", "?GLO:ANO_H"}},  // not: the list opens
                                    {{"window", "Periodos de Nómina"}, {"close", true}},
                                    {{"window", title}, {"press", "Salir"}}}),
                       out);
  ASSERT_EQ(d.run(Tvrn_Nen640), 0) << d.error();
  // Month 03 and period 02 of the calendar row, joined into one text.
  EXPECT_EQ(g.GLO_MES_D.get() + g.GLO_PRD_D.get(), "0302");
  // The typed year stays although the list was closed without a choice; only the month and the
  // period depend on picking a row.
  EXPECT_EQ(g.GLO_ANO_H.get(), "2006");
  EXPECT_EQ(g.GLO_MES_H.get() + g.GLO_PRD_H.get(), "");  // cancelled: nothing copied
}

INSTANTIATE_TEST_SUITE_P(Db, CostCentreTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
