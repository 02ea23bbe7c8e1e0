/*
 * Checks how consolidated payroll rows become ledger entries. A test writes rows to MEK, sets the
 * production and payroll days, runs the generation and compares what it leaves in ENN with
 * expected text lines. Some tests call generateEntries directly with fixed benefit factors; others
 * go through the generation window or the menu under a scripted driver, so that messages, the
 * summary line and hidden buttons can be checked as well. The steps talk to each other through
 * files and the dictionary's globals, so rows, days and factors must be in place before a run
 * starts.
 */
#include "qxvrn/accounting/generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "platform/core/date.h"
#include "platform/ui/driver.h"
#include "qxvrn/accounting/accounting_fixture.h"
#include "qxvrn/accounting/menu.h"
#include "qxvrn/frame/settings.h"

namespace qx::vrn {
namespace {

using namespace accountingtest;
using nlohmann::json;
using Lines = std::vector<std::string>;

class GenerationTest : public AccountingTest {
 protected:
  // Runs the generation without its window. Both benefit percentages are set on each call, so the
  // result does not depend on what an earlier run left in the globals: 21.83 for an ordinary
  // employee and 30 for an integral-salary one. A salary row of 100 therefore gets a benefit entry
  // of 22.00 or 30.00, because benefits are rounded to whole pesos.
  static EntriesResult generate(const std::string& payroll = "2") {
    auto& g = dict::globals();
    g.GLO_FCTPRS = 21.83;
    g.GLO_FCTPRSITG = 30;
    return generateEntries(payroll, nullptr);
  }
};

INSTANTIATE_TEST_SUITE_P(Db, GenerationTest, test::allBackends(), test::backendName);

// A salary row posts two balanced pairs: the salary against the bank's account, and the benefit
// against 2199. When production days fall short of payroll days, two more pairs marked S take back
// the unearned share of both. Concept 041 has no benefit, and its adjustment pair comes before its
// own entries. Rows of other groups post one plain pair, whose third party comes from DEN or is
// the employee, depending on concept, kind and account.
TEST_P(GenerationTest, EachRowPostsItsEntries) {
  struct Case {
    const char* what;
    // An empty pair of braces inside the list is one row with the fixture's defaults, which the
    // expected lines show as 1,000,000.00 of a salary concept for E1 on cost centre C1. A case
    // names only the fields it changes.
    std::vector<Consolidated> rows;
    // A line holds voucher, account, cost centre, third party with the digit that follows it,
    // amount, and S for an adjustment. Order counts, since the lists are compared whole. An empty
    // list means that the row must post nothing.
    Lines entries;
    // Choice "2" goes to voucher 11905 with 0374 as the salary's third party, choice "1" to 11906
    // with 0373. The salary account changes with it, from 4012 to 4011.
    std::string payroll = "2";
    // The adjustment is the amount times (production / payroll days - 1). With 28 of 30 days,
    // 1,000,000 * -2/30 = -66,666.67 is posted as -66,667, and the benefit of 218,300 gives
    // -14,553. Equal values make the ratio 1 and leave no S lines.
    double production = 30, payrollDays = 30;
  } cases[] = {
      {"a salary row, ratio 1", {{}},
       {"11905 4012 C1 0374 0 1000000.00", "11905 1110 00000 8600 2 -1000000.00", "11905 4013 C1 0378 0 218300.00",
        "11905 2199 00000 0374 0 -218300.00"}},
      {"a salary row, ratio 28/30", {{}},
       {"11905 4012 C1 0374 0 1000000.00", "11905 1110 00000 8600 2 -1000000.00", "11905 4013 C1 0378 0 218300.00",
        "11905 2199 00000 0374 0 -218300.00", "11905 4012 C1 0374 0 -66667.00 S", "11905 1350 00000 0374 0 66667.00 S",
        "11905 4013 C1 0378 0 -14553.00 S", "11905 2199 00000 0374 0 14553.00 S"},
       "2", 28, 30},
      {"choice 1", {{}},
       {"11906 4011 C1 0373 0 1000000.00", "11906 1110 00000 8600 2 -1000000.00", "11906 4013 C1 0378 0 218300.00",
        "11906 2199 00000 0373 0 -218300.00"},
       "1"},
      {"a bank account on ledger 1365 puts the employee as third party",
       {{.bank = "0802", .account = "555"}},
       {"11905 4012 C1 0374 0 1000000.00", "11905 1365 00000 E1 1 -1000000.00", "11905 4013 C1 0378 0 218300.00",
        "11905 2199 00000 0374 0 -218300.00"}},
      {"a bank account missing from BCT", {{.value = 10, .bank = "0909"}},
       {"11905 4012 C1 0374 0 10.00", "11905  00000   -10.00", "11905 4013 C1 0378 0 2.00", "11905 2199 00000 0374 0 -2.00"}},
      {"an integral-salary employee: its account and factor", {{.employee = "E3", .value = 100}},
       {"11905 4014 C1 0374 0 100.00", "11905 1110 00000 8600 2 -100.00", "11905 4013 C1 0378 0 30.00",
        "11905 2199 00000 0374 0 -30.00"}},
      {"a sales cost centre", {{.value = 100, .ccosto = "V1"}},
       {"11905 2212 V1 0374 0 100.00", "11905 1110 00000 8600 2 -100.00", "11905 2213 V1 0378 0 22.00",
        "11905 2199 00000 0374 0 -22.00"}},
      {"an integral employee on a sales cost centre, choice 1", {{.employee = "E3", .value = 100, .ccosto = "V1"}},
       {"11906 2214 V1 0373 0 100.00", "11906 1110 00000 8600 2 -100.00", "11906 2213 V1 0378 0 30.00",
        "11906 2199 00000 0373 0 -30.00"},
       "1"},
      {"benefits round halves away from zero", {{.employee = "E3", .value = 5}, {.employee = "E3", .value = -5}},
       {"11905 4014 C1 0374 0 5.00", "11905 1110 00000 8600 2 -5.00", "11905 4013 C1 0378 0 2.00",
        "11905 2199 00000 0374 0 -2.00", "11905 4014 C1 0374 0 -5.00", "11905 1110 00000 8600 2 5.00",
        "11905 4013 C1 0378 0 -2.00", "11905 2199 00000 0374 0 2.00"}},
      {"a renouncer's concept with an equivalence posts the equivalent", {{.employee = "E2", .value = 100}},
       {"11905 5106 00000 0399 2 100.00", "11905 1110 00000 8600 2 -100.00"}},
      {"a deduction of another group", {{.code = "002", .value = 50000, .kind = "2"}},
       {"11905 2370 00000 0390 2 -50000.00", "11905 1110 00000 8600 2 50000.00"}},
      {"a payment of another group", {{.code = "002", .value = 700}},
       {"11905 2370 00000 0390 2 700.00", "11905 1110 00000 8600 2 -700.00"}},
      {"an account beginning with 21 keeps the cost centre", {{.code = "050", .value = 10}},
       {"11905 2105 C1 0392 2 10.00", "11905 1110 00000 8600 2 -10.00"}},
      {"concept 065 posts to the employee", {{.code = "065", .value = 10}},
       {"11905 5110 00000 E1 1 10.00", "11905 1110 00000 8600 2 -10.00"}},
      {"concept 065 as a deduction keeps DEN's third party", {{.code = "065", .value = 10, .kind = "2"}},
       {"11905 5110 00000 0393 2 -10.00", "11905 1110 00000 8600 2 10.00"}},
      {"deduction 368 posts to the employee", {{.code = "368", .value = 10, .kind = "2"}},
       {"11905 2380 00000 E1 1 -10.00", "11905 1110 00000 8600 2 10.00"}},
      {"a deduction to an account beginning 1207 posts to the employee", {{.code = "070", .value = 10, .kind = "2"}},
       {"11905 120705 00000 E1 1 -10.00", "11905 1110 00000 8600 2 10.00"}},
      {"041 with ratio 1", {{.code = "041", .value = 300}},
       {"11905 4015 C1 0391 2 300.00", "11905 1110 00000 8600 2 -300.00"}},
      {"041 with ratio 28/30", {{.code = "041", .value = 300}},
       {"11905 4015 C1 0391 2 -20.00 S", "11905 1350 00000 0374 0 20.00 S", "11905 4015 C1 0391 2 300.00",
        "11905 1110 00000 8600 2 -300.00"},
       "2", 28, 30},
      {"041 on a sales cost centre goes to 2215", {{.code = "041", .value = 300, .ccosto = "V1"}},
       {"11906 2215 V1 0391 2 -20.00 S", "11906 1350 00000 0373 0 20.00 S", "11906 2215 V1 0391 2 300.00",
        "11906 1110 00000 8600 2 -300.00"},
       "1", 28, 30},
      {"a missing employee is skipped", {{.employee = "E9"}}, {}},
      {"a concept without distribution is skipped", {{.code = "777"}}, {}},
      {"the range: earlier and later periods are not posted",
       {{.value = 1, .period = "02"}, {.value = 2, .month = "02"}, {.value = 10, .kind = "1", .ccosto = "C1"}},
       {"11905 4012 C1 0374 0 10.00", "11905 1110 00000 8600 2 -10.00", "11905 4013 C1 0378 0 2.00",
        "11905 2199 00000 0374 0 -2.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one MEK, so rows left from the case before would post again in this one.
    emptyMek();
    for (const Consolidated& r : c.rows) mek(r);
    days(c.production, c.payrollDays);
    EntriesResult r = generate(c.payroll);
    // A skipped row is no failure: the run ends as Done even if its only row has an unknown
    // employee or a concept without distribution.
    EXPECT_EQ(r.outcome, EntriesResult::Outcome::Done);
    // ENN is not cleared between cases, so this exact match also proves that a run replaces the
    // entries of the run before it.
    EXPECT_EQ(entryLines(), c.entries);
  }
}

TEST_P(GenerationTest, AnEntryCarriesTheRowAndThePeriod) {
  // The week is read from the period record as a number and must reach the entries as two-digit
  // text, 7 becoming "07".
  dict::table("CPC").rec().setLng("SEMANA", 7);
  mek({.employee = "E1", .value = 100, .fLiq = dayNumber(2005, 3, 15)});
  generate();
  std::vector<EnnRecord> e = entries();
  ASSERT_EQ(e.size(), 4u);
  // Checked on all four entries, not just the salary line: the benefit and the two counter-entries
  // must carry the same row data.
  for (const EnnRecord& x : e) {
    EXPECT_EQ(x.SEMANA, "07");
    EXPECT_EQ(x.FECHA, dayNumber(2005, 3, 15));
    EXPECT_EQ(rtrimmed(x.GRUPO), "01");
    EXPECT_EQ(rtrimmed(x.CONCEPTO), "001");
    EXPECT_EQ(rtrimmed(x.EMPLEADO), "E1");
    EXPECT_EQ(x.HORAS, 0);
  }
}

// The production/payroll ratio cannot be formed with zero payroll days. The run has to stop before
// it touches ENN, so the entries of the last good run survive.
TEST_P(GenerationTest, ZeroPayrollDaysGeneratesNothingAndKeepsTheLastRun) {
  mek({});
  generate();
  // Taken while the days are still valid. The count of 4 makes sure that there is something to
  // lose, otherwise the final comparison could pass with two empty lists.
  const Lines before = entryLines();
  ASSERT_EQ(before.size(), 4u);
  days(28, 0);
  linktest::RunResult r = run(Tvrn_WdwGenCnt, "Generación Contable");
  ASSERT_EQ(r.status, 0) << r.error;
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "NO se definieron los dias de nomina");
  EXPECT_EQ(r.messages[0].caption, "");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::None);
  EXPECT_EQ(entryLines(), before);
}

// Unlike zero payroll days, an empty MEK does clear ENN: entries from the earlier run no longer
// match any movement. The first generation is there to give the second one something to remove.
TEST_P(GenerationTest, NoConsolidatedMovementEmptiesEnn) {
  mek({});
  generate();
  emptyMek();
  linktest::RunResult r = run(Tvrn_WdwGenCnt, "Generación Contable");
  ASSERT_EQ(r.status, 0) << r.error;
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "NO EXISTE MOVIMIENTO Consolidado");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
  EXPECT_TRUE(entries().empty());
}

// The window's factors start from ENL and the choice from "2"; the summary line ends the run.
class SummaryRecorder final : public ui::Driver {
 public:
  // Wraps another driver and forwards each call to it. The inner driver is held by reference and
  // must outlive the recorder.
  explicit SummaryRecorder(ui::Driver& inner) : inner_(inner) {}
  std::string summary;
  void opened(ui::Window& w) override { inner_.opened(w); }
  void changed(ui::Window& w) override {
    // Other windows have no summary field, so the title is tested first. Each change overwrites
    // the text, which leaves the last one shown before the window closed.
    if (w.title() == "Generación Contable") summary = w.at("?LOC:RESUMEN").screen();
    inner_.changed(w);
  }
  void closed(ui::Window& w) override { inner_.closed(w); }
  ui::Event nextEvent(ui::Window& w) override { return inner_.nextEvent(w); }
  std::optional<ui::Event> pendingEvent(ui::Window& w) override { return inner_.pendingEvent(w); }
  ui::Button message(const ui::MessageBox& m) override { return inner_.message(m); }
  std::string chooseFile(const ui::FileDialog& d) override { return inner_.chooseFile(d); }
  StopChoice stop(const std::string& m) override { return inner_.stop(m); }

 private:
  ui::Driver& inner_;
};

TEST_P(GenerationTest, TheWindowRunsWithItsChoicesAndShowsTheTotals) {
  mek({});
  mek({.code = "002", .value = 50000, .kind = "2"});
  // 28 of 30 days brings in the adjustment pairs, so the totals cover them too.
  days(28, 30);
  std::ostringstream out;
  ui::ScriptedDriver d(json::array({{{"window", "Generación Contable"}, {"set", {{"?LOC:NOMINA", "1"}}}},
                                    {{"window", "Generación Contable"}, {"press", "Aceptar"}}}),
                       out);
  SummaryRecorder rec(d);
  // The script's run is the outer frame, and the scope inside it makes the recorder the active
  // driver. Window calls then pass through the recorder to the script, which still supplies the
  // events.
  ASSERT_EQ(d.run([&] {
    ui::DriverScope scope(rec);
    Tvrn_WdwGenCnt();
  }), 0) << d.error();
  const Lines lines = entryLines();
  // Eight entries come from the salary row, four of them adjustments, and two from the deduction.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "11906 4011 C1 0373 0 1000000.00");
  EXPECT_EQ(lines[2], "11906 4013 C1 0378 0 218300.00");  // ENL:FACTOR 21.83
  // Debits 1,000,000 + 218,300 + 66,667 + 14,553 + 50,000.
  EXPECT_EQ(rtrimmed(rec.summary), "Asientos : 10  Débitos : 1,349,520.00  Créditos : 1,349,520.00");
}

// Every consolidated row's entries add up to zero, for every kind of row and both choices.
TEST_P(GenerationTest, TheEntriesOfEveryRowBalance) {
  // A fixed seed gives the same rows on each run, so a failing row can be reproduced from its
  // number.
  std::mt19937 rng(20050301);
  const char* employees[] = {"E1", "E2", "E3", "E9"};
  const char* codes[] = {"001", "002", "041", "050", "065", "368", "070", "777"};
  const char* centres[] = {"C1", "V1", ""};
  // One bank account on an ordinary ledger, one on 1365, which takes the employee as third party,
  // and one missing from BCT, whose entry has a blank account. The balance must hold for all
  // three.
  const char* banks[][2] = {{"0701", "123"}, {"0802", "555"}, {"0909", "1"}};
  emptyMek();
  MekFile f;
  ASSERT_TRUE(f.open(".\\MEK0102"));
  f.setBuffered(true);
  for (int i = 0; i < 400; ++i) {
    MekRecord r;
    r.TIPO = "01";
    r.CLASE = "02";
    r.ANO = "2005";
    r.MES = "03";
    r.PERIODO = "01";
    r.EMPLEADO = employees[rng() % 4];
    r.CONCEPTO = codes[rng() % 8];
    r.TIPO_C = rng() % 3 == 0 ? "2" : "1";
    r.CCOSTO = centres[rng() % 3];
    const auto& b = banks[rng() % 3];
    r.BANCO = b[0];
    r.CTA_BCO = b[1];
    // Amounts run from -1,000,000.00 to 3,999,999.99 in whole cents. The draw is cast to a signed
    // type before the subtraction because unsigned arithmetic would wrap: a draw of 25 has to give
    // -999,999.75.
    r.VALOR = static_cast<double>(static_cast<std::int64_t>(rng() % 500000000) - 100000000) / 100;
    r.F_LIQ = i + 1;  // tells the row's entries apart
    ASSERT_TRUE(f.add(r));
  }
  ASSERT_TRUE(f.close());
  for (const char* payroll : {"2", "1"}) {
    for (double production : {30.0, 28.0, 21.5}) {
      SCOPED_TRACE(std::string(payroll) + " " + std::to_string(production));
      days(production, 30);
      // Four decimals make the benefits need rounding more often. generateEntries is called
      // directly because generate() would put 21.83 back.
      dict::globals().GLO_FCTPRS = 21.8333;
      const EntriesResult r = generateEntries(payroll, nullptr);
      // Keyed by FECHA, which carries the row's F_LIQ. Sums are kept in integer cents so that the
      // test for zero is exact, with no floating-point residue.
      std::map<std::int32_t, std::int64_t> byRow;
      for (const EnnRecord& e : entries()) byRow[e.FECHA] += Money::fromPesos(e.VALOR).cents();
      // Guards against passing on an empty result. Rows with E9 or concept 777 are skipped, so
      // about 262 of the 400 are expected to post.
      EXPECT_GT(byRow.size(), 200u);
      for (const auto& [row, sum] : byRow) EXPECT_EQ(sum, 0) << "fila " << row;
      // Credits are totalled as a negative number, although the window's summary shows them
      // without the sign.
      EXPECT_EQ(r.debits, -r.credits);
      EXPECT_EQ(r.entries, static_cast<long long>(entries().size()));
    }
  }
}

TEST_P(GenerationTest, TheMenuOffersTheVoucherAndTheExportOnceEnnHoldsEntries) {
  // Removes the fixture's ENN so that the menu has to deal with a missing file, and nothing from
  // another run can make its buttons appear.
  std::remove("ENN0102");
  row("CPR").text("TIPO_NOM", "01").text("CLASE_NOM", "02").text("ANO", "2005").text("MES", "03").text("PERIODO", "02")
      .add();
  mek({});
  mek({.value = 7, .period = "02"});
  auto& g = dict::globals();
  // Both years start blank, so the range checked below can only come from the year typed in the
  // menu. The period record likewise gets type, class, month and period but no year.
  g.GLO_ANO_D.clear();
  g.GLO_ANO_H.clear();
  dict::table("CPR").rec().clear();
  dict::table("CPR").rec().setText("TIPO_NOM", "01");
  dict::table("CPR").rec().setText("CLASE_NOM", "02");
  dict::table("CPR").rec().setText("MES", "03");
  dict::table("CPR").rec().setText("PERIODO", "02");
  std::ostringstream out;
  const std::string menu = "Procesos de Contabilización";
  ui::ScriptedDriver d(json::array({{{"window", menu}, {"set", {{"?GLO:ANO_D", "2005"}}}},
                                    {{"window", menu}, {"accept", "?GLO:ANO_D"}},
                                    {{"window", menu}, {"press", "Generación"}},
                                    {{"window", "Generación Contable"}, {"press", "Aceptar"}},
                                    {{"window", menu}, {"press", "Salir"}}}),
                       out);
  ASSERT_EQ(d.run(Tvrn_MnuGenCnt), 0) << d.error();
  // The year found in the calendar gives the first period, and the last one too.
  EXPECT_EQ(g.GLO_MES_D.get() + g.GLO_PRD_D.get(), "0302");
  EXPECT_EQ(g.GLO_ANO_H.get() + g.GLO_MES_H.get() + g.GLO_PRD_H.get(), "20050302");
  // Only the row of period 02 is posted; the default row lies outside the range that the menu
  // filled in. The benefit is 7 * 21.83% = 1.53, rounded to 2.00.
  EXPECT_EQ(entryLines(), (Lines{"11905 4012 C1 0374 0 7.00", "11905 1110 00000 8600 2 -7.00",
                                 "11905 4013 C1 0378 0 2.00", "11905 2199 00000 0374 0 -2.00"}));
  const auto* seen = d.window(menu);
  ASSERT_TRUE(seen);
  // Searches the buttons recorded as hidden: neither may be among them once the generation has
  // filled ENN.
  for (const char* b : {"?BtnInfxCmp", "?BtnExpCmp"})
    EXPECT_TRUE(std::find(seen->hidden.begin(), seen->hidden.end(), b) == seen->hidden.end()) << b;
  EXPECT_EQ(mvornIni().get(mvornSection(), "ENN"), ".\\ENN0102");

  // A fresh ENN (created by the menu): only the generation is offered.
  std::remove("ENN0102");
  // A second driver starts with its own record of windows, so what the first menu run showed
  // cannot leak into these checks.
  ui::ScriptedDriver d2(json::array({{{"window", menu}, {"press", "Salir"}}}), out);
  ASSERT_EQ(d2.run(Tvrn_MnuGenCnt), 0) << d2.error();
  seen = d2.window(menu);
  for (const char* b : {"?BtnInfxCmp", "?BtnExpCmp"})
    EXPECT_TRUE(std::find(seen->hidden.begin(), seen->hidden.end(), b) != seen->hidden.end()) << b;
  EXPECT_TRUE(std::find(seen->hidden.begin(), seen->hidden.end(), "?BtnGenCmp") == seen->hidden.end());
  EXPECT_TRUE(folder_->exists("ENN0102"));
}

}  // namespace
}  // namespace qx::vrn
