/*
 * Exercises the shared services: drawing consecutive numbers, finding the current salary and a
 * loan balance, listing structure levels, and the selection browses. These procedures take much of
 * their input from dict::globals() and the record buffers of dict::table(), and leave results
 * there too, so tests fill or clear both before a call and inspect them after it. Number drawing
 * is also run from several threads and from two processes at once. The browses are played by a
 * scripted driver through the run() helper of SelectionTest, which sets the request and keeps the
 * driver's error text.
 */
#include "suite/siblings/services.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/date.h"
#include "platform/db/statement.h"
#include "suite/dictionary/tiny_tables.h"
#include "platform/os/clock.h"
#include "platform/ui/scripted_driver.h"
#include "suite/qsf55/suite_rows.h"

namespace qx::siblings {
namespace {

using nlohmann::json;
using test::putRow;
using S = std::string;
using I = std::int64_t;
using D = double;

class ServicesTest : public test::SuiteDbTest {};

// OGENCNS takes the code from GLO_MODULO and leaves the number in the CNS buffer, so it is read
// from there right after each call.
std::vector<std::int32_t> draw(const std::string& code, int n) {
  std::vector<std::int32_t> got;
  for (int i = 0; i < n; ++i) {
    dict::globals().GLO_MODULO = code;
    OGENCNS();
    got.push_back(dict::table("CNS").rec().lng("NUMERO"));
  }
  return got;
}

TEST_P(ServicesTest, ConsecutiveNumbersStartAtOneAndGoOnPerCode) {
  EXPECT_EQ(draw("TVAP", 3), (std::vector<std::int32_t>{1, 2, 3}));
  // NUMERO holds the last number given out, so a stored 41 makes 42 the next one.
  putRow("CNS", {{"MODULO", S("TVP")}, {"NUMERO", I(41)}});
  EXPECT_EQ(draw("TVP", 2), (std::vector<std::int32_t>{42, 43}));
  EXPECT_EQ(draw("TVAP", 1), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(dict::table("CNS").rec().text("MODULO"), "TVAP");
  // The first draw created the row for TVAP and later draws reused it; with the TVP row put in
  // above, that makes two.
  EXPECT_EQ(test::rowCount("CNS"), 2);
}

TEST_P(ServicesTest, ConsecutiveNumbersNeverRepeatAcrossThreads) {
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::vector<std::int32_t>> got(kThreads);
  std::vector<std::thread> threads;
  // Collects the messages of any stop raised while the threads draw, so that the end of the test
  // can require that there were none.
  dict::testing::CapturingStop stop;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Serializable transactions on PostgreSQL make concurrent draws fail now and then; each
      // such draw must be tried again, never skipped or repeated.
      if (GetParam() == db::Backend::PostgreSQL)
        dict::database()->connection().exec("SET default_transaction_isolation TO 'serializable'");
      // Each thread writes only to its own slot, and the vector has its full size before the first
      // thread starts, so no lock is needed.
      got[t] = draw("TVIP", kEach);
    });
  for (auto& th : threads) th.join();
  std::set<std::int32_t> all;
  for (const auto& g : got) {
    // Within one thread the numbers must rise. Equal neighbours would pass this check, but the
    // size of the set below catches them.
    EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
    all.insert(g.begin(), g.end());
  }
  // 8 threads with 200 draws make 1600. That many distinct values with a lowest of 1 and a highest
  // of 1600 leave no room for a repeat or a gap.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), kThreads * kEach);
  // Calling front() here is fine with an empty list, since gtest evaluates the streamed text only
  // when the check fails.
  EXPECT_TRUE(stop.messages.empty()) << stop.messages.front();
}

TEST_P(ServicesTest, ANumberThatCannotBeDrawnStopsTheRunWithTheDatabasesMessage) {
  db::Connection& c = dict::database()->connection();
  // Without its table every draw fails, which is the error this test needs.
  c.exec(db::dropTable(c.dialect(), "CNS").sql);
  dict::Table& cns = dict::table("CNS");
  cns.rec().clear();
  dict::testing::CapturingStop stop;
  dict::globals().GLO_MODULO = "TVP";
  OGENCNS();
  ASSERT_EQ(stop.messages.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The next check then requires some text from the database after it.
  EXPECT_EQ(stop.messages[0].rfind("ERROR EN CONSULTA DE CNS ", 0), 0u) << stop.messages[0];
  EXPECT_GT(stop.messages[0].size(), std::string("ERROR EN CONSULTA DE CNS ").size());
  // The code asked for was TVP, so an empty MODULO shows that a failed draw leaves no half-filled
  // record behind.
  EXPECT_EQ(cns.rec().text("MODULO"), "");
  EXPECT_EQ(cns.rec().lng("NUMERO"), 0);
}

TEST_P(ServicesTest, ConsecutiveNumbersNeverRepeatAcrossProcesses) {
  constexpr int kEach = 300;
  // Neither process has the code's row yet: both race to create it.
  std::string file = testDb().location().substr(0, 7) == "sqlite:"
                         ? testDb().location().substr(7) + ".child"
                         : ::testing::TempDir() + test::uniqueName("cns") + ".child";
  // Empties the output buffers first, so the child does not start with a copy of text still
  // waiting to be printed.
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reaches the database on its own connection, as another run of the host would.
    int rc = 0;
    try {
      dict::useDatabase(db::open(testDb().location()));
      std::ofstream out(file);
      // The processes share no memory after the fork, so the child hands its numbers over through
      // a file.
      for (std::int32_t n : draw("TVP", kEach)) out << n << "\n";
      if (!out) rc = 3;
    } catch (...) {
      // No exception may leave this block, or the child would carry on as a second test runner.
      // The parent sees 3 for a failed output stream and 4 for an exception.
      rc = 4;
    }
    // Ends the child without running destructors or exit handlers, so it neither tears down what
    // the parent still uses nor reports test results of its own.
    _exit(rc);
  }
  std::vector<std::int32_t> mine = draw("TVP", kEach);
  int status = 0;
  // Waiting comes before reading: only after the child has ended is its file known to be complete.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::set<std::int32_t> all(mine.begin(), mine.end());
  std::ifstream in(file);
  int theirs = 0;
  for (std::int32_t n; in >> n; ++theirs) all.insert(n);
  std::remove(file.c_str());
  // Counted line by line, apart from the set, so a short file is told apart from a repeated
  // number. 300 from each side must give 600 distinct values with 600 as the highest.
  EXPECT_EQ(theirs, kEach);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(2 * kEach));
  EXPECT_EQ(*all.rbegin(), 2 * kEach);
}

TEST_P(ServicesTest, CurrentSalaryIsTheLastRowNotAfterToday) {
  // The dates are placed relative to today, so the expected rows are the same on whatever day the
  // test runs.
  const std::int32_t t = os::today();
  putRow("HSL", {{"EMPLEADO", S("100")}, {"FECHA", I(t - 400)}, {"SALARIO", D(900000)}});
  putRow("HSL", {{"EMPLEADO", S("200")}, {"FECHA", I(t - 900)}, {"SALARIO", D(1)}});
  putRow("HSL", {{"EMPLEADO", S("200")}, {"FECHA", I(t - 30)}, {"SALARIO", D(1200000)}});
  putRow("HSL", {{"EMPLEADO", S("200")}, {"FECHA", I(t)}, {"SALARIO", D(1300000)}});
  putRow("HSL", {{"EMPLEADO", S("200")}, {"FECHA", I(t + 30)}, {"SALARIO", D(9999999)}});  // announced
  putRow("HSL", {{"EMPLEADO", S("300")}, {"FECHA", I(t + 1)}, {"SALARIO", D(5)}});

  dict::Table& emp = dict::table("EMP");
  dict::Table& hsl = dict::table("HSL");
  emp.rec().clear();
  emp.rec().setText("EMPLEADO", "200");
  hsl.rec().clear();
  // The employee is passed in the EMP buffer and the row found comes back in the HSL buffer. Of
  // the four rows of employee 200, the one dated today counts already and the one 30 days ahead
  // does not, so the salary is 1300000.
  ASSERT_EQ(O_CNSHSL(), 0);
  EXPECT_EQ(hsl.rec().real("SALARIO"), 1300000);
  // The search also leaves the table positioned on the row found, so one step back reaches the
  // salary before it.
  ASSERT_TRUE(hsl.previous());
  EXPECT_EQ(hsl.rec().real("SALARIO"), 1200000);

  // The first salary of the history: the row before belongs to another employee.
  emp.rec().setText("EMPLEADO", "100");
  ASSERT_EQ(O_CNSHSL(), 0);
  EXPECT_EQ(hsl.rec().real("SALARIO"), 900000);
  // The step back may find no row or one of another employee; only a second row of employee 100
  // would be wrong.
  EXPECT_FALSE(hsl.previous() && hsl.rec().text("EMPLEADO") == "100");

  for (const char* none : {"300", "400"}) {  // only a future row; no row at all
    emp.rec().setText("EMPLEADO", none);
    hsl.rec().clear();
    // A marker: when the answer is 1, the buffer must still hold what the caller had in it.
    hsl.rec().setText("EMPLEADO", "caller");
    EXPECT_EQ(O_CNSHSL(), 1) << none;
    EXPECT_EQ(hsl.rec().text("EMPLEADO"), "caller");
  }
}

TEST_P(ServicesTest, LoanBalanceIsThatOfItsLastMovement) {
  putRow("CMP", {{"CLASE_PRE", S("VIV")}, {"CPTO_K", S("P10")}});
  putRow("CMP", {{"CLASE_PRE", S("CAL")}, {"CPTO_K", S("P20")}});
  auto move = [](const char* loan, const char* cls, const char* year, const char* month, double a, double b, double c) {
    putRow("PCD", {{"N_PRESTAMO", S(loan)}, {"CLASE_PRE", S(cls)}, {"ANO", S(year)}, {"MES", S(month)},
                   {"VALOR_A", D(a)}, {"VALOR_B", D(b)}, {"VALOR_C", D(c)}});
  };
  move("00000017", "VIV", "2005", "9", 1000000, 0, 100000);   // month 9 sorts after 10 as text
  move("00000017", "VIV", "2005", "10", 900000, 0, 100000);
  // An earlier year with a higher month, so the year has to be compared before the month.
  move("00000017", "VIV", "2004", "12", 5, 5, 5);
  move("00000018", "CAL", "2005", "1", 300000, 20000, 20000);
  move("00000019", "XXX", "2005", "1", 70000, 0, 0);  // class missing from CMP

  struct Case {
    const char* loan;
    const char* code;
    double balance;
  };
  // The balance is A plus B less C of the last movement: month 10 gives 900000 + 0 - 100000 =
  // 800000, where month 9 would give 900000. The loan is found by its last eight characters, with
  // or without the year in front. A concept that is not the CPTO_K of the loan's class gives 0, as
  // does a class missing from CMP, while a blank concept skips that check and gives 70000 for loan
  // 19.
  for (const Case& c : {Case{"200500000017", "P10", 800000}, Case{"00000017", "P10", 800000},
                        Case{"200500000017", "", 800000}, Case{"200500000017", "P20", 0},
                        Case{"200500000018", "P20", 300000}, Case{"200500000019", "P10", 0},
                        Case{"200500000019", "", 70000}, Case{"200500000099", "P10", 0}, Case{"", "", 0}})
    EXPECT_DOUBLE_EQ(O_SLDMSP(c.loan, c.code), c.balance) << c.loan << " " << c.code;
}

TEST_P(ServicesTest, StructureLevelsFillTheList) {
  // Put in before the level with ORDEN 1, so the order expected below must come from ORDEN and not
  // from insertion.
  putRow("EST", {{"ESTRUCTURA", S("EMP")}, {"ORDEN", I(2)}, {"NIVEL", S("Ccosto")}, {"POR_COMPANIA", I(1)}});
  putRow("EST", {{"ESTRUCTURA", S("EMP")}, {"ORDEN", I(1)}, {"NIVEL", S("Area")}, {"VALOR", S("ADM")}});
  putRow("EST", {{"ESTRUCTURA", S("APE")}, {"ORDEN", I(1)}, {"NIVEL", S("Ccosto")}});
  auto& qcl = dict::globals().GLO_QCL;
  // A row left by an earlier use. Filling the list must drop it, and so must asking for an unknown
  // structure, which ends with an empty list.
  qcl.rows.push_back({"Viejo", "", false});
  O_CREARQCL("EMP");
  ASSERT_EQ(qcl.rows.size(), 2u);
  EXPECT_EQ(qcl.rows[0].level, "Area");
  EXPECT_EQ(qcl.rows[0].value, "ADM");
  EXPECT_FALSE(qcl.rows[0].perCompany);
  EXPECT_EQ(qcl.rows[1].level, "Ccosto");
  EXPECT_TRUE(qcl.rows[1].perCompany);
  O_CREARQCL("NADA");
  EXPECT_TRUE(qcl.rows.empty());
}

// Selection protocol through the scripted driver.
class SelectionTest : public ServicesTest {
 protected:
  int run(json steps, const std::function<void()>& proc, std::uint8_t request = 4) {
    std::ostringstream out;
    ui::ScriptedDriver d(std::move(steps), out);
    int rc = d.run([&] {
      // Set just before the procedure, inside the run. The default of 4 opens the browses for
      // choosing; 6 opens them for viewing, without the button that chooses.
      dict::globals().GLOBALREQUEST = request;
      proc();
    });
    error = d.error();
    return rc;
  }
  std::string error;
};

TEST_P(SelectionTest, CompletedFillsTheBufferCancelledLeavesIt) {
  for (auto [t, c, d] : {std::tuple{"01", "01", "QUINCENAL"}, {"01", "02", "MENSUAL"}, {"02", "01", "SEMANAL"}})
    putRow("NOM", {{"TIPO_NOM", S(t)}, {"CLASE_NOM", S(c)}, {"DESCRIPCION", S(d)}});
  dict::Record& nom = dict::table("NOM").rec();
  auto& g = dict::globals();

  // Started on the caller's value: "&Seleccionar" right away chooses it.
  nom.clear();
  nom.setText("TIPO_NOM", "01");
  nom.setText("CLASE_NOM", "02");
  ASSERT_EQ(run(json::array({{{"window", "Nóminas"}, {"press", "Seleccionar"}}}), NOM_SLCNOM), 0) << error;
  EXPECT_EQ(g.GLOBALRESPONSE.get(), 1);
  EXPECT_EQ(nom.text("DESCRIPCION"), "MENSUAL");

  // The buffer is not cleared in between, so this run starts on 01/02 and has to overwrite it with
  // the row chosen, 02/01.
  ASSERT_EQ(run(json::array({{{"select", {{"Descripción", "SEMANAL"}}}}, {{"press", "Seleccionar"}}}), NOM_SLCNOM), 0)
      << error;
  EXPECT_EQ(g.GLOBALRESPONSE.get(), 1);
  EXPECT_EQ(nom.text("TIPO_NOM"), "02");
  EXPECT_EQ(nom.text("CLASE_NOM"), "01");

  // Cancelled, by "Salir" or by closing: the caller's value stays.
  for (json last : {json{{"press", "Salir"}}, json{{"close", true}}}) {
    nom.clear();
    // No NOM row has this type. If highlighting QUINCENAL had already copied the row, both this
    // value and the empty description would be gone after cancelling.
    nom.setText("TIPO_NOM", "09");
    ASSERT_EQ(run(json::array({{{"select", {{"Descripción", "QUINCENAL"}}}}, last}), NOM_SLCNOM), 0) << error;
    EXPECT_EQ(g.GLOBALRESPONSE.get(), 2);
    EXPECT_EQ(nom.text("TIPO_NOM"), "09");
    EXPECT_EQ(nom.text("DESCRIPCION"), "");
  }

  // Opened to view there is no "&Seleccionar".
  EXPECT_EQ(run(json::array({{{"press", "Seleccionar"}}}), NOM_SLCNOM, 6), 2);
}

TEST_P(SelectionTest, StructureValuesAreRangedToLevelAndCompany) {
  // Only this row has both the level and the company wanted. Each of the next two differs in one
  // of them, so the two limits are tested apart.
  putRow("DTX", {{"NIVEL", S("Ccosto")}, {"VALOR", S("1101")}, {"COMPANIA", S("01")}});
  putRow("DTX", {{"NIVEL", S("Ccosto")}, {"VALOR", S("9001")}, {"COMPANIA", S("02")}});
  putRow("DTX", {{"NIVEL", S("Area")}, {"VALOR", S("9002")}, {"COMPANIA", S("01")}});
  putRow("DTS", {{"NIVEL", S("Ccosto")}, {"VALOR", S("1101")}});
  putRow("DTS", {{"NIVEL", S("Area")}, {"VALOR", S("VT")}});
  auto& g = dict::globals();
  g.GLO_CIAUSR = "01";
  g.GLO_INDICE = "Ccosto";
  dict::Record& dtx = dict::table("DTX").rec();
  dtx.clear();
  dtx.setText("COMPANIA", "01");
  dtx.setText("NIVEL", "Ccosto");
  // The browse starts on a value outside its range, which must not bring that value into the list.
  dtx.setText("VALOR", "9001");

  // Another company's value and another level's are not listed.
  EXPECT_EQ(run(json::array({{{"window", "Valores por Compañía"}, {"select", {{"Valor", "9001"}}}}}), QXER0_BRWDTX), 2);
  EXPECT_EQ(run(json::array({{{"select", {{"Valor", "9002"}}}}}), QXER0_BRWDTX), 2);
  ASSERT_EQ(run(json::array({{{"select", {{"Valor", "1101"}, {"Compañía", "01"}}}}, {{"press", "Seleccionar"}}}),
                QXER0_BRWDTX),
            0)
      << error;
  EXPECT_EQ(dtx.text("VALOR"), "1101");
  EXPECT_EQ(dtx.text("COMPANIA"), "01");

  dict::Record& dts = dict::table("DTS").rec();
  // With this buffer empty the level cannot come from here; GLO_INDICE still holds "Ccosto" and
  // limits the list.
  dts.clear();
  EXPECT_EQ(run(json::array({{{"window", "Valores Comunes"}, {"select", {{"Valor", "VT"}}}}}), QXER0_BRWDTS), 2);
  ASSERT_EQ(run(json::array({{{"select", {{"Nivel", "Ccosto"}}}}, {{"press", "Seleccionar"}}}), QXER0_BRWDTS), 0)
      << error;
  EXPECT_EQ(dts.text("VALOR"), "1101");
}

TEST_P(SelectionTest, EveryBrowseShowsItsTitleAndColumns) {
  putRow("CPR", {{"TIPO_NOM", S("01")}, {"CLASE_NOM", S("01")}, {"ANO", S("2005")}, {"MES", S("03")},
                 {"PERIODO", S("01")}, {"FECHA", S("2005-03-15")}});
  putRow("CPC", {{"COMPANIA", S("01")}, {"ANO", S("2005")}, {"MES", S("03")}, {"SEMANA", I(9)}});
  putRow("AGC", {{"AGRUPACION", S("SAL")}, {"DESCRIPCION", S("SALDOS")}});
  putRow("CMP", {{"CLASE_PRE", S("VIV")}, {"DESCRIPCION", S("VIVIENDA")}, {"CPTO_K", S("P10")}});
  putRow("CPT", {{"CONCEPTO", S("P10")}, {"DESCRIPCION", S("PRESTAMO")}, {"TIPO_C", S("D")}});
  putRow("RSI", {{"REL_SINDICAL", S("R1")}, {"DESCRIPCION", S("RENUNCIANTE")}});
  putRow("PLT", {{"CODIGO", S("CERT1")}, {"TIPO", S("Documento")}, {"ARCHIVO", S("cert.rtf")}, {"RUTA", S("/p")}});
  // Differs from CERT1 in its TIPO, for the check after the loop that GLO_TIPOPLT keeps it out.
  putRow("PLT", {{"CODIGO", S("OTRO")}, {"TIPO", S("Carta")}});
  dict::globals().GLO_TIPOPLT = "Documento";
  // The cells both pick the row and test the columns: a heading that is absent, or a value shown
  // in another form, makes the selection fail. The date stored as 2005-03-15, for example, must
  // appear as 15.03.2005.
  struct Case {
    std::function<void()> proc;
    const char* title;
    json cells;
    const char* prefix;
    const char* field;
    const char* chosen;
  };
  const Case cases[] = {
      {NOM_SLCCPR, "Periodos de Nómina", {{"Año", "2005"}, {"Mes", "03"}, {"Periodo", "01"}, {"Fecha", "15.03.2005"}},
       "CPR", "ANO", "2005"},
      {NOM_SLCCPR1, "Periodos de Nómina", {{"Tipo", "01"}, {"Clase", "01"}}, "CPR", "PERIODO", "01"},
      {CO2_BRWCPC, "Periodos Contables", {{"Compañía", "01"}, {"Año", "2005"}, {"Mes", "03"}, {"Semana", "9"}}, "CPC",
       "MES", "03"},
      {CO2_BRWAGC, "Agrupaciones de Conceptos", {{"Agrupación", "SAL"}, {"Descripción", "SALDOS"}}, "AGC",
       "AGRUPACION", "SAL"},
      {CO2_BRWCMP, "Clases de Préstamo", {{"Clase", "VIV"}, {"Descripción", "VIVIENDA"}, {"Concepto Capital", "P10"}},
       "CMP", "CLASE_PRE", "VIV"},
      {CO2_SLCCPT, "Conceptos de Nómina", {{"Concepto", "P10"}, {"Descripción", "PRESTAMO"}, {"Tipo", "D"}}, "CPT",
       "CONCEPTO", "P10"},
      {COMUN_BRWRSI, "Relaciones Sindicales", {{"Relación", "R1"}, {"Descripción", "RENUNCIANTE"}}, "RSI",
       "REL_SINDICAL", "R1"},
      {TPOL_BRWPLT, "Plantillas de Documentos", {{"Código", "CERT1"}, {"Archivo", "cert.rtf"}, {"Ruta", "/p"}}, "PLT",
       "CODIGO", "CERT1"},
  };
  for (const Case& c : cases) {
    // Cleared before each browse, so the value checked afterwards can only have come from the
    // selection.
    dict::table(c.prefix).rec().clear();
    ASSERT_EQ(run(json::array({{{"window", c.title}, {"select", c.cells}}, {{"press", "Seleccionar"}}}), c.proc), 0)
        << c.title << ": " << error;
    EXPECT_EQ(dict::table(c.prefix).rec().text(c.field), c.chosen) << c.title;
  }
  // Templates of another type are not offered.
  EXPECT_EQ(run(json::array({{{"select", {{"Código", "OTRO"}}}}}), TPOL_BRWPLT), 2);
}

INSTANTIATE_TEST_SUITE_P(Db, ServicesTest, test::allBackends(), test::backendName);
// Tests are instantiated by suite name, so deriving from ServicesTest is not enough: without this
// line the selection tests would not run on any backend.
INSTANTIATE_TEST_SUITE_P(Db, SelectionTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::siblings
