/*
 * Drives the special links menu through scripted steps and checks which link buttons it leaves
 * visible. What is offered depends on the selection and on the consolidated file: nothing without
 * a valid payroll period and accounting period, only the consolidation while the file is empty or
 * unusable, and all ten buttons once it has records. HubTest sets up a valid selection in the
 * globals and matching rows in the tables; each test then changes one part, runs the menu and
 * inspects globals, messages, files and buttons. Later tests run the consolidation from within the
 * menu.
 */
#include "qxvrn/links/hub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/files/ini.h"
#include "platform/ui/scripted_driver.h"
#include "qxvrn/consolidation/payroll_rows.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {
namespace {

using namespace qx::vrn::testing;
using db::Backend;
using json = nlohmann::json;

// Listed in the order run() uses to collect visible buttons, so results can be compared as whole
// vectors.
const std::vector<std::string> kLinkButtons = {"?Button5",  "?Button10", "?Button6",  "?Button11", "?Button7",
                                               "?Button12", "?Button8",  "?Button13", "?Button9",  "?Button14"};

struct HubRun {
  int status = 0;
  std::string error;
  std::vector<std::string> shown;  // link buttons left visible when the hub closed
  std::vector<ui::ScriptedDriver::MessageSeen> messages;
};

// A user allowed to run the hub and the consolidation; payroll 01/02 with its period 2024-06-02
// in the calendar and its accounting period 2024-06 for company 1; nothing in MEK.
class HubTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so neither folder nor database is created for this
    // backend.
    if (GetParam() == Backend::PostgreSQL && !test::postgresAvailable()) GTEST_SKIP() << "QXVRN_TEST_PG no está definido";
    folder_ = std::make_unique<WorkFolder>();
    db_ = std::make_unique<PayrollDb>(GetParam());
    ASSERT_TRUE(db_->ok());
    selectPeriod();
    auto& g = dict::globals();
    g.QSF_USUARIO = "prueba";
    g.QSF_APLICACION = "QXVRN";
    g.GLO_ANO_M = "2024";
    g.GLO_MES_M = "06";
    // With no name left over from an earlier test, the menu has to work out the file name itself.
    g.GLO_MEK.clear();
    Row("USR").text("USUARIO", "prueba").text("COMPANIA", "1").flag("ACTIVO", 1).add();
    // The menu and the consolidation are separate processes, each needing its own PRC row and the
    // user's rights in DER; the tests that consolidate depend on both.
    for (const char* p : {"Tvrn:MnuWinSpe", "Tvrn:WinConsol"}) {
      Row("PRC").text("APLICACION", "QXVRN").text("PROCESO", p).add();
      Row("DER").text("USUARIO", "prueba").text("APLICACION", "QXVRN").text("PROCESO", p)
          .flag("A_ADI", 1).flag("A_MOD", 1).flag("A_BOR", 1).add();
    }
    Row("NOM").text("TIPO_NOM", "01").text("CLASE_NOM", "02").text("DESCRIPCION", "QUINCENAL").add();
    Row("CPR").text("TIPO_NOM", "01").text("CLASE_NOM", "02").text("ANO", "2024").text("MES", "06")
        .text("PERIODO", "02").date("FECHA", dayNumber(2024, 6, 15)).add();
    Row("CPC").text("COMPANIA", "1").text("ANO", "2024").text("MES", "06").add();
    Row("ENL").text("AGRUP_AJUSTE", "AJUS").text("ARH_MUTRA", ".\\MUTRA.TXT").add();
    // Adding a row leaves its values in the record buffer. Clearing them makes sure that the menu
    // really reads these tables and does not succeed on leftovers.
    for (const char* t : {"NOM", "CPR", "CPC", "ENL"}) dict::table(t).rec().clear();
  }
  void TearDown() override {
    // The database goes before the folder, the reverse of the order in which SetUp creates them.
    db_.reset();
    folder_.reset();
  }

  // Plays the steps against the menu and gathers the outcome once it has closed. Steps run in
  // order, each on the window it names; an empty array just opens and closes the menu.
  static HubRun run(json steps) {
    std::ostringstream out;
    ui::ScriptedDriver driver(std::move(steps), out);
    HubRun r;
    r.status = driver.run([] { Tvrn_MnuWinSpe(); });
    r.error = driver.error();
    r.messages = driver.messages();
    // If the window was never opened, shown stays empty, exactly as when all buttons are hidden.
    // Tests that expect no button therefore check the status as well. Names are compared in upper
    // case, so their spelling in the window does not matter.
    if (const auto* w = driver.window("Enlaces Especiales"))
      for (const std::string& b : kLinkButtons)
        if (std::find_if(w->hidden.begin(), w->hidden.end(), [&](const std::string& h) { return textEq(upper(h), upper(b)); }) ==
            w->hidden.end())
          r.shown.push_back(b);
    return r;
  }
  // Adds the menu's title to a step; steps for look-ups and the consolidation window name theirs
  // directly.
  static json step(json s) {
    s["window"] = "Enlaces Especiales";
    return s;
  }

  std::unique_ptr<WorkFolder> folder_;
  std::unique_ptr<PayrollDb> db_;
};

const std::vector<std::string> kNone;
// The consolidation is what fills the file, so it must be on offer while there is nothing yet for
// the other nine.
const std::vector<std::string> kConsolidationOnly = {"?Button5"};

TEST_P(HubTest, NoPayrollNoFileNameNoButton) {
  auto& g = dict::globals();
  g.GLO_TIPO_NOM.clear();
  g.GLO_CLASE_NOM.clear();
  // A name from an earlier selection must be cleared when no payroll is chosen, or the links would
  // work on the wrong file.
  g.GLO_MEK = ".\\viejo";
  HubRun r = run(json::array());
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(g.GLO_MEK.get(), "");
  EXPECT_EQ(r.shown, kNone);
}

TEST_P(HubTest, DefaultFileNameAndNewEmptyFileOffersConsolidationOnly) {
  HubRun r = run(json::array());
  EXPECT_EQ(r.status, 0) << r.error;
  // The default name is MEK followed by type and class: 01 and 02 give MEK0102.
  EXPECT_EQ(dict::globals().GLO_MEK.get(), ".\\MEK0102");
  EXPECT_TRUE(folder_->exists("MEK0102"));  // created by the refresh
  // The name is also saved in the settings file; value_or gives a readable failure if the entry is
  // absent.
  EXPECT_EQ(files::IniFile(".\\MVORN.INI").find("VORN10102", "MEK").value_or("<falta>"), ".\\MEK0102");
  EXPECT_EQ(r.shown, kConsolidationOnly);
  EXPECT_EQ(dict::table("ENL").rec().text("ARH_MUTRA"), ".\\MUTRA.TXT");  // left loaded for the links
}

TEST_P(HubTest, SettingsEntryNamesTheFile) {
  // Written before the menu opens, so the stored name must win over the default MEK0102.
  files::IniFile(".\\MVORN.INI").put("VORN10102", "MEK", ".\\otro.mek");
  run(json::array());
  EXPECT_EQ(dict::globals().GLO_MEK.get(), ".\\otro.mek");
  EXPECT_TRUE(folder_->exists("otro.mek"));
}

TEST_P(HubTest, FileWithRecordsOffersAllTen) {
  MekFile f;
  ASSERT_TRUE(f.open(".\\MEK0102"));
  // A single record, even with default contents, is enough to bring out every button.
  ASSERT_TRUE(f.add(MekRecord{}));
  ASSERT_TRUE(f.close());
  HubRun r = run(json::array());
  EXPECT_EQ(r.shown, kLinkButtons);
}

// A MEK the links cannot use (cut, or not a work file) is named with the reason, left as it is,
// and the consolidation, which can make it anew, is still offered.
TEST_P(HubTest, AFileThatCannotBeUsedIsToldAndConsolidationStillOffered) {
  {
    // The inner block ends the life of the MekFile before its bytes are read below.
    MekFile f;
    ASSERT_TRUE(f.open(".\\MEK0102"));
    ASSERT_TRUE(f.add(MekRecord{}));
  }
  const std::string whole = folder_->read("MEK0102");
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"Cut", whole.substr(0, whole.size() - 10), "su cabecera indica"},
      {"NotAWorkFile", "000123VA2006031500850\r\n", "no es un archivo de trabajo MEK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_->write("MEK0102", c.bytes);
    HubRun r = run(json::array());
    EXPECT_EQ(r.shown, kConsolidationOnly);
    ASSERT_EQ(r.messages.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests for a prefix; the reason is
    // then looked for anywhere in the text.
    EXPECT_EQ(r.messages[0].text.rfind("No se puede usar el archivo .\\MEK0102: ", 0), 0u) << r.messages[0].text;
    EXPECT_NE(r.messages[0].text.find(c.reason), std::string::npos) << r.messages[0].text;
    EXPECT_EQ(folder_->read("MEK0102"), c.bytes);
  }
}

// A selection whose payroll period or accounting period is not on file offers nothing.
struct MissingCase {
  const char* name;
  const char* year;
  const char* month;
  const char* period;
  const char* accYear;
  const char* accMonth;
  const char* company;
};

TEST_P(HubTest, MissingPeriodsOfferNothing) {
  // Each case departs from the valid selection, 2024/06/02 with accounting period 2024/06 of
  // company 1, in one value only.
  const MissingCase cases[] = {
      {"PayrollPeriod", "2024", "06", "01", "2024", "06", "1"},
      {"AccountingPeriod", "2024", "06", "02", "2024", "05", "1"},
      {"AccountingPeriodOfOtherCompany", "2024", "06", "02", "2024", "06", "2"},
      {"EmptyPeriodNumber", "2024", "06", "", "2024", "06", "1"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto& g = dict::globals();
    // All six globals are set in every case, so nothing carries over from the one before.
    g.GLO_ANO = c.year;
    g.GLO_MES = c.month;
    g.GLO_PRD = c.period;
    g.GLO_ANO_M = c.accYear;
    g.GLO_MES_M = c.accMonth;
    g.GLO_CIAUSR = c.company;
    HubRun r = run(json::array());
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.shown, kNone);
  }
}

TEST_P(HubTest, ChoosingThePayrollPeriodSetsTheAccountingPeriodAndDate) {
  auto& g = dict::globals();
  g.GLO_ANO.clear();
  g.GLO_ANO_M = "2023";
  g.GLO_MES_M = "01";
  // 77 is a marker value: it must be replaced by the date of the period found.
  g.GLO_F_PERIODO = 77;
  // Month 06 and period 02 are still selected, so typing the year completes the key of the CPR
  // row, which supplies 2024/06 and 15 June. Setting an entry and accepting it are separate steps.
  HubRun r = run(json::array({step({{"set", {{"?GLO:ANO", "2024"}}}}), step({{"accept", "?GLO:ANO"}})}));
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(g.GLO_ANO.get(), "2024");
  EXPECT_EQ(g.GLO_ANO_M.get(), "2024");
  EXPECT_EQ(g.GLO_MES_M.get(), "06");
  EXPECT_EQ(g.GLO_F_PERIODO.get(), dayNumber(2024, 6, 15));
  EXPECT_EQ(r.shown, kConsolidationOnly);
}

TEST_P(HubTest, PeriodDateKeptWhenOpeningOrChangingThePayroll) {
  auto& g = dict::globals();
  // Here the marker must survive: only choosing a period sets the date, not opening the menu or
  // accepting the payroll type.
  g.GLO_F_PERIODO = 77;
  dict::table("NOM").rec().setText("CLASE_NOM", "02");  // the payroll chosen earlier on this thread
  HubRun r = run(json::array({step({{"set", {{"?GLO:TIPO_NOM", "01"}}}}), step({{"accept", "?GLO:TIPO_NOM"}})}));
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(g.GLO_CLASE_NOM.get(), "02");
  EXPECT_EQ(g.GLO_F_PERIODO.get(), 77);
  EXPECT_EQ(r.shown, kConsolidationOnly);
}

TEST_P(HubTest, TypedPayrollNotOnFileOpensTheLookup) {
  auto& g = dict::globals();
  // Type 01 exists only with class 02, so 01/99 is not found and accepting the type must open the
  // look-up. The row picked there replaces the class, and the file name follows from it.
  g.GLO_CLASE_NOM = "99";
  HubRun r = run(json::array({step({{"set", {{"?GLO:TIPO_NOM", "01"}}}}), step({{"accept", "?GLO:TIPO_NOM"}}),
                              {{"window", "Nóminas"}, {"select", {{"Tipo", "01"}, {"Clase", "02"}}}},
                              {{"window", "Nóminas"}, {"press", "Seleccionar"}}}));
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(g.GLO_CLASE_NOM.get(), "02");
  EXPECT_EQ(g.GLO_MEK.get(), ".\\MEK0102");
  EXPECT_EQ(r.shown, kConsolidationOnly);
}

// The period look-up lists the periods of the payroll on screen only; without a whole payroll it
// lists them all, and a period of another payroll is refused with a message, the year back.
TEST_P(HubTest, PeriodLookupKeepsToThePayroll) {
  Row("CPR").text("TIPO_NOM", "02").text("CLASE_NOM", "01").text("ANO", "2023").text("MES", "12")
      .text("PERIODO", "01").date("FECHA", dayNumber(2023, 12, 31)).add();
  auto& g = dict::globals();
  const json other = {{"Tipo", "02"}, {"Clase", "01"}};
  HubRun r = run(json::array({step({{"press", "?CallLookCPR"}}), {{"window", "Periodos de Nómina"}, {"select", other}}}));
  // Status 2 is the expected result here: the script cannot select a row that the look-up does not
  // list.
  EXPECT_EQ(r.status, 2) << "another payroll's period was listed";

  // Without the class the payroll is incomplete, so the look-up is no longer limited to one
  // payroll and the foreign period can be picked.
  g.GLO_CLASE_NOM.clear();
  r = run(json::array({step({{"press", "?CallLookCPR"}}), {{"window", "Periodos de Nómina"}, {"select", other}},
                       {{"window", "Periodos de Nómina"}, {"press", "Seleccionar"}}}));
  EXPECT_EQ(r.status, 0) << r.error;
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "El periodo elegido es de la nómina 02 01; elija primero la nómina.");
  // The refused period was 2023/12, so year, month and date must all be those from before the
  // look-up.
  EXPECT_EQ(g.GLO_ANO.get(), "2024");
  EXPECT_EQ(g.GLO_MES.get(), "06");
  EXPECT_EQ(g.GLO_F_PERIODO.get(), dayNumber(2024, 6, 15));
}

TEST_P(HubTest, CancelledLookupKeepsTheTypedValue) {
  auto& g = dict::globals();
  // 07 is not on file and the look-up is closed without a choice. The typed type stays, and the
  // class is not cleared.
  HubRun r = run(json::array({step({{"set", {{"?GLO:TIPO_NOM", "07"}}}}), step({{"accept", "?GLO:TIPO_NOM"}}),
                              {{"window", "Nóminas"}, {"close", true}}}));
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(g.GLO_TIPO_NOM.get(), "07");
  EXPECT_EQ(g.GLO_CLASE_NOM.get(), "02");
}

// Both steps belong to one run, so the buttons must be refreshed when the consolidation returns,
// not just when the menu opens.
TEST_P(HubTest, AfterConsolidatingAllTenWithoutReopening) {
  addEmployee("E0001", "01", "02");
  addMovement({});
  HubRun r = run(json::array({step({{"press", "Consolidacion"}}),
                              {{"window", "Consolidacion de Novedades"}, {"press", "Aceptar"}}}));
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(mekRecords(".\\MEK0102").size(), 1u);
  EXPECT_EQ(r.shown, kLinkButtons);
}

// MLQ has no rows, so the consolidation stops with its message, the file stays empty and the menu
// still offers only Button5.
TEST_P(HubTest, ConsolidationOnAnEmptyMovementTableSaysSo) {
  HubRun r = run(json::array({step({{"press", "Consolidacion"}}),
                              {{"window", "Consolidacion de Novedades"}, {"press", "Aceptar"}}}));
  EXPECT_EQ(r.status, 0) << r.error;
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "NO EXISTE MOVIMIENTO LIQUIDADO");
  EXPECT_EQ(r.messages[0].caption, "");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(r.shown, kConsolidationOnly);
}

// The Cancelar step follows Aceptar, so it reaches a consolidation already under way. It ends the
// movement pass only; the adjustment is still written, and that one record is enough to bring out
// all ten buttons.
TEST_P(HubTest, CancelDuringTheMovementPassStillWritesTheAdjustments) {
  addEmployee("E0001", "01", "02");
  addConcept("200", "R");
  addMovement({});
  addAdjustment({});
  HubRun r = run(json::array({step({{"press", "Consolidacion"}}),
                              {{"window", "Consolidacion de Novedades"}, {"press", "Aceptar"}},
                              {{"window", "Consolidacion de Novedades"}, {"press", "Cancelar"}}}));
  EXPECT_EQ(r.status, 0) << r.error;
  std::vector<std::string> recs = mekRecords(".\\MEK0102");
  ASSERT_EQ(recs.size(), 1u);  // stopped at the first movement row
  EXPECT_EQ(recs[0].substr(94, 1), "1");
  EXPECT_EQ(r.shown, kLinkButtons);
  // The journal tells a cancelled run, with the records it wrote.
  dict::Table jrn(dict::tableDef("JRN"));
  jrn.query(dict::Query().orderByKey("JRNLLAVE"));
  ASSERT_TRUE(jrn.next());
  EXPECT_EQ(rtrimmed(jrn.rec().text("PROCEDIMIENTO")), "Tvrn:WinConsol");
  EXPECT_EQ(rtrimmed(jrn.rec().text("RESULTADO")), "X");
  EXPECT_EQ(rtrimmed(jrn.rec().text("ARCHIVO")), ".\\MEK0102");
  EXPECT_EQ(jrn.rec().lng("LINEAS"), 1);
  // One consolidation must leave exactly one journal row.
  EXPECT_FALSE(jrn.next());
}

TEST_P(HubTest, EraseFirstReplacesTheFile) {
  addEmployee("E0001", "01", "02");
  addMovement({});
  // Two plain consolidations of the same movement append, giving two records.
  run(json::array({step({{"press", "Consolidacion"}}), {{"window", "Consolidacion de Novedades"}, {"press", "Aceptar"}},
                   step({{"press", "Consolidacion"}}), {{"window", "Consolidacion de Novedades"}, {"press", "Aceptar"}}}));
  EXPECT_EQ(mekRecords(".\\MEK0102").size(), 2u);
  // The erase box is set before Aceptar, so the two old records go and only the new one remains.
  run(json::array({step({{"press", "Consolidacion"}}),
                   {{"window", "Consolidacion de Novedades"}, {"set", {{"?LOC:BRRFIL", true}}}},
                   {{"window", "Consolidacion de Novedades"}, {"press", "Aceptar"}}}));
  EXPECT_EQ(mekRecords(".\\MEK0102").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Db, HubTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
