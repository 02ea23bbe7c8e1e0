/*
 * Checks the window that lists the maintenance cost centres of an area, its record form, and the
 * lookup that validates a typed code. Callers pass the area and the title through two globals,
 * which the list clears when it ends. Scripts play the user's steps; the tests then look at the
 * windows that opened, the stored CCM rows and the log images. Whether a code is checked against
 * company values or common ones depends on the structure rows each test adds first.
 */
#include <gtest/gtest.h>

#include "qxvrn/config/config_windows.h"
#include "qxvrn/config/maintenance_cost_centres.h"
#include "qxvrn/frame/exports.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

const char* kTitle = "Centros de Costo de Mantenimiento";
const char* kFormTitle = "Registro de Centros de Costo de Mantenimiento";
const char* kCompanyValues = "Valores por Compañía";
const char* kCommonValues = "Valores Comunes";

// The log image of a CCM row. Each 20-character field takes 21 bytes, which makes the 42 used to
// read the log entries.
std::string ccmBytes(const std::string& area, const std::string& code) {
  return testing::textBytes(area, 20) + testing::textBytes(code, 20);
}

class CcmTest : public testing::ConfigWindowTest {
 protected:
  // Both windows need a grant for the test user. The base SetUp may skip or fail, and then there
  // is no database to grant in.
  void SetUp() override {
    ConfigWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    grant("Tvrn:BrwCCM");
    grant("Tvrn:FrmCCM");
  }
  static void addCcm(const std::string& area, const std::string& code) {
    row("CCM", {{"AREA", area}, {"CCOSTO", code}});
  }
  // The "Ccosto" level of the "APE" structure, its values per company or common.
  static void costLevel(bool perCompany) {
    row("EST", {{"ESTRUCTURA", "APE"}, {"ORDEN", "1"}, {"NIVEL", "Area"}, {"POR_COMPANIA", "0"}});
    row("EST", {{"ESTRUCTURA", "APE"}, {"ORDEN", "2"}, {"NIVEL", "Ccosto"}, {"POR_COMPANIA", perCompany ? "1" : "0"}});
  }
  // Sets both globals on each call, because the window blanks them on closing and a second run
  // would otherwise start without area or title.
  int browse(const std::string& area, const json& steps, const std::string& title = kTitle) {
    dict::globals().GLO_STRING99 = area;
    dict::globals().GLO_DESCPMTO = title;
    return run(steps, Tvrn_BrwCCM);
  }
  static std::vector<std::string> stored(const std::string& area) {
    dict::Table t(dict::tableDef("CCM"));
    // Clears the buffer first, so that AREA is the only value the key scan starts from.
    t.rec().clear();
    t.rec().setText("AREA", area);
    t.scan("CCMLLAVE", 1);
    std::vector<std::string> out;
    while (t.next()) out.push_back(t.rec().text("CCOSTO"));
    return out;
  }
};

// Rows are added with CC02 before CC01 to show that the list sorts by code. A blank area lists the
// rows with a blank area, not the whole table. A code without a CCO row is still listed, with an
// empty description.
TEST_P(CcmTest, ListsOnlyTheCallersAreaAndForgetsAreaAndTitleOnClosing) {
  addCcm("MT", "CC02");
  addCcm("MT", "CC01");
  addCcm("VT", "CC01");
  addCcm("", "CC09");
  addCcm("MANTEN", "CC05");
  addCcm("MANTENIMIENTO", "CC06");
  row("CCO", {{"CCOSTO", "CC01"}, {"DESCRIPCION", "Administración"}});
  struct Case {
    std::string area;
    std::vector<std::string> codes, descriptions, areas;
  };
  const std::vector<Case> cases = {
      {"MT", {"CC01", "CC02"}, {"Administración", ""}, {"MT", "MT"}},
      {"VT", {"CC01"}, {"Administración"}, {"VT"}},
      {"", {"CC09"}, {""}, {""}},
      // The area filter keeps 6 characters of the caller's area.
      {"MANTENIMIENTO", {"CC05"}, {""}, {"MANTEN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("area '" + c.area + "'");
    const std::string title = "Area [" + c.area + "]";
    // The title changes with each case, so the columns read below belong to this run's window.
    ASSERT_EQ(browse(c.area, json::array({{{"window", title}, {"press", "Salir"}}}), title), 0);
    EXPECT_EQ(column(title, 0), c.codes);
    EXPECT_EQ(column(title, 1), c.descriptions);
    EXPECT_EQ(column(title, 2), c.areas);
    EXPECT_EQ(dict::globals().GLO_STRING99.get(), "");
    EXPECT_EQ(dict::globals().GLO_DESCPMTO.get(), "");
  }
}

TEST_P(CcmTest, RefusedAccessStillForgetsAreaAndTitle) {
  // This user has not been granted the windows. The globals must be cleared on this path too, or
  // the next caller would inherit this area and title.
  dict::globals().QSF_USUARIO = "NADIE";
  browse("MT", json::array());
  EXPECT_EQ(driver().window(kTitle), nullptr);
  EXPECT_EQ(dict::globals().GLO_STRING99.get(), "");
  EXPECT_EQ(dict::globals().GLO_DESCPMTO.get(), "");
}

// The area is never typed: the form takes it from the list that opened it. The code exists in DTS,
// so accepting the field raises no lookup.
TEST_P(CcmTest, InsertStoresTheBrowsesAreaAndLogsBlankThenTheRecord) {
  costLevel(false);
  row("DTS", {{"NIVEL", "Ccosto"}, {"VALOR", "CC07"}});
  const std::string title = "Centros de Costo de Ventas";
  ASSERT_EQ(browse("VT",
                   json::array({{{"window", title}, {"press", "?Insert:3"}},
                                {{"window", "Registro de " + title}, {"set", {{"?CCM:CCOSTO", "CC07"}}}},
                                {{"accept", "?CCM:CCOSTO"}},
                                {{"press", "Aceptar"}},
                                {{"window", title}, {"press", "Salir"}}}),
                   title),
            0);
  EXPECT_EQ(stored("VT"), std::vector<std::string>{"CC07"});
  EXPECT_EQ(driver().window(kCommonValues), nullptr) << "un código válido no abre la búsqueda";
  const auto* form = driver().window("Registro de " + title);
  ASSERT_NE(form, nullptr);
  ASSERT_GE(form->status.size(), 2u);
  EXPECT_EQ(form->status[1], "Insertando C.Costos de Mantenimiento");
  EXPECT_EQ(column(title, 0), std::vector<std::string>{"CC07"});
  EXPECT_TRUE(dict::globals().GLO_QCL.rows.empty()) << "el formulario vacía GLO:QCL al cerrar";

  auto log = logEntries(42);
  // An insert logs two entries: action 9 with the image before, blank since there was no row, then
  // action 1 with the new record.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].action, 9);
  EXPECT_EQ(log[0].table, "CCM");
  EXPECT_EQ(log[0].image, std::string(42, ' '));
  EXPECT_EQ(log[1].action, 1);
  EXPECT_EQ(log[1].image, ccmBytes("VT", "CC07"));
}

// The per-company check: the user's company is C1; CC08 exists only for C2.
TEST_P(CcmTest, CostCentreCheckReadsTheUsersCompanyOnly) {
  costLevel(true);
  dict::globals().GLO_CIAUSR = "C1";
  row("DTX", {{"COMPANIA", "C1"}, {"NIVEL", "Ccosto"}, {"VALOR", "CC07"}});
  row("DTX", {{"COMPANIA", "C1"}, {"NIVEL", "Ccosto"}, {"VALOR", "CC10"}});
  row("DTX", {{"COMPANIA", "C2"}, {"NIVEL", "Ccosto"}, {"VALOR", "CC08"}});
  // Company C1 does have a CC08, but on another level, so a check that ignored the level would
  // wrongly accept the code.
  row("DTX", {{"COMPANIA", "C1"}, {"NIVEL", "Otro"}, {"VALOR", "CC08"}});
  struct Case {
    std::string name, typed;
    json valueSteps;  // in the values browse, when it opens
    // The lookup opens only if the typed code is not valid, so a valid one passes without
    // interruption. A partial code such as "CC0" counts as not valid.
    bool browseOpens;
    std::vector<std::string> storedCodes;
    bool focusBack;
  };
  const std::vector<Case> cases = {
      {"valid code", "CC07", json::array(), false, {"CC07"}, false},
      {"another company's code, browse cancelled", "CC08",
       json::array({{{"window", kCompanyValues}, {"press", "Salir"}}}), true, {}, true},
      {"chosen in the browse", "CC0",
       json::array({{{"window", kCompanyValues}, {"select", {{"Valor", "CC10"}}}},
                    {{"window", kCompanyValues}, {"press", "Seleccionar"}}}),
       true, {"CC10"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties CCM between cases, since the stored codes are compared as a complete list.
    dict::Table t(dict::tableDef("CCM"));
    t.setNatural();
    while (t.next()) t.del();
    // "set" only types the text; "accept" is what fires the field's check.
    json steps = json::array({{{"window", kTitle}, {"press", "?Insert:3"}},
                              {{"window", kFormTitle}, {"set", {{"?CCM:CCOSTO", c.typed}}}},
                              {{"window", kFormTitle}, {"accept", "?CCM:CCOSTO"}}});
    for (const auto& s : c.valueSteps) steps.push_back(s);
    // A case that should store nothing has to cancel, because the form still holds the refused
    // code.
    steps.push_back({{"window", kFormTitle}, {"press", c.storedCodes.empty() ? "Cancelar" : "Aceptar"}});
    ASSERT_EQ(browse("MT", steps), 0);
    EXPECT_EQ(driver().window(kCompanyValues) != nullptr, c.browseOpens);
    // CC08 must be missing here: one of its rows belongs to C2 and the other to a different level.
    if (c.browseOpens) EXPECT_EQ(column(kCompanyValues, 1), (std::vector<std::string>{"CC07", "CC10"}));
    EXPECT_EQ(driver().window(kCommonValues), nullptr);
    EXPECT_EQ(stored("MT"), c.storedCodes);
    // The form's last wait before "Aceptar"/"Cancelar".
    const auto& focus = recorder().focus;
    std::string lastFormWait;
    for (const auto& f : focus)
      if (f.rfind(std::string(kFormTitle) + "|", 0) == 0) lastFormWait = f;
    if (c.focusBack) EXPECT_EQ(lastFormWait, std::string(kFormTitle) + "|?CCM:CCOSTO");
    // The check leaves the name of the level it looked up in this global, whichever way the case
    // went.
    EXPECT_EQ(dict::globals().GLO_INDICE.get(), "Ccosto");
  }
}

// The code is typed but its field is never accepted, so the check has to run from "Aceptar".
// Leaving the lookup without a choice returns to the open form with nothing saved, and the script
// cancels from there.
TEST_P(CcmTest, AceptarChecksACodeTypedButNeverAccepted) {
  costLevel(true);
  dict::globals().GLO_CIAUSR = "C1";
  row("DTX", {{"COMPANIA", "C2"}, {"NIVEL", "Ccosto"}, {"VALOR", "CC08"}});
  ASSERT_EQ(browse("MT", json::array({{{"window", kTitle}, {"press", "?Insert:3"}},
                                      {{"window", kFormTitle}, {"set", {{"?CCM:CCOSTO", "CC08"}}}},
                                      {{"window", kFormTitle}, {"press", "Aceptar"}},
                                      {{"window", kCompanyValues}, {"press", "Salir"}},
                                      {{"window", kFormTitle}, {"press", "Cancelar"}}})),
            0);
  EXPECT_NE(driver().window(kCompanyValues), nullptr);
  EXPECT_TRUE(stored("MT").empty());
}

// The button opens the lookup even though CC07 is already valid, and the chosen CC11 replaces it.
// The level is common, so the values come from DTS.
TEST_P(CcmTest, LookupButtonOpensTheCommonValuesAtOnce) {
  costLevel(false);
  row("DTS", {{"NIVEL", "Ccosto"}, {"VALOR", "CC07"}});
  row("DTS", {{"NIVEL", "Ccosto"}, {"VALOR", "CC11"}});
  ASSERT_EQ(browse("MT", json::array({{{"window", kTitle}, {"press", "?Insert:3"}},
                                      {{"window", kFormTitle}, {"set", {{"?CCM:CCOSTO", "CC07"}}}},
                                      {{"window", kFormTitle}, {"press", "?Button4"}},
                                      {{"window", kCommonValues}, {"select", {{"Valor", "CC11"}}}},
                                      {{"window", kCommonValues}, {"press", "Seleccionar"}},
                                      {{"window", kFormTitle}, {"press", "Aceptar"}}})),
            0);
  EXPECT_EQ(stored("MT"), std::vector<std::string>{"CC11"});
}

// The structure has no "Ccosto" level, so there is nothing to check against. Neither accepting the
// field nor pressing the button opens a lookup, and the unknown code is stored as typed.
TEST_P(CcmTest, WithoutCostLevelTheTypedCodeStays) {
  row("EST", {{"ESTRUCTURA", "APE"}, {"ORDEN", "1"}, {"NIVEL", "Area"}, {"POR_COMPANIA", "0"}});
  ASSERT_EQ(browse("MT", json::array({{{"window", kTitle}, {"press", "?Insert:3"}},
                                      {{"window", kFormTitle}, {"set", {{"?CCM:CCOSTO", "ZZ99"}}}},
                                      {{"window", kFormTitle}, {"accept", "?CCM:CCOSTO"}},
                                      {{"window", kFormTitle}, {"press", "?Button4"}},
                                      {{"window", kFormTitle}, {"press", "Aceptar"}}})),
            0);
  EXPECT_EQ(driver().window(kCommonValues), nullptr);
  EXPECT_EQ(driver().window(kCompanyValues), nullptr);
  EXPECT_EQ(stored("MT"), std::vector<std::string>{"ZZ99"});
}

TEST_P(CcmTest, ChangeAndDeleteLogging) {
  struct Case {
    std::string button;
    std::vector<int> actions;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {"?Change:3", {}, {"CC01"}},       // saved unchanged: nothing logged
      {"?Delete:3", {9, 3}, {}},         // before and after are equal, still logged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Both tables are emptied for each case: the log entries are counted, and the row must be the
    // only one the list can act on.
    dict::Table log(dict::tableDef("LOG"));
    log.setNatural();
    while (log.next()) log.del();
    dict::Table t(dict::tableDef("CCM"));
    t.setNatural();
    while (t.next()) t.del();
    addCcm("MT", "CC01");
    // The confirmation is marked optional so that one script serves both buttons, whether or not a
    // question appears.
    ASSERT_EQ(browse("MT", json::array({{{"window", kTitle}, {"press", c.button}},
                                        {{"window", kFormTitle}, {"press", "Aceptar"}},
                                        {{"answer", "Sí"}, {"optional", true}}})),
              0);
    EXPECT_EQ(stored("MT"), c.left);
    auto entries = logEntries(42);
    ASSERT_EQ(entries.size(), c.actions.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].action, c.actions[i]);
      // One image fits both entries of a delete, as action 9 and action 3 each carry the row as it
      // was.
      EXPECT_EQ(entries[i].image, ccmBytes("MT", "CC01"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, CcmTest, test::allBackends(), test::backendName);

// These windows are looked up by upper-case name, so a procedure left out of the exports shows up
// here without opening a window.
TEST(ConfigExportsTest, EveryProcedureOfTheseWindowsIsAvailable) {
  for (const char* name : {"TVRN:BRWCCM", "TVRN:FRMCCM", "NEN012", "NEN012F", "TVRN:FRMNIP", "TVRN:BRWCPI", "TVRN:FRMCPI"})
    EXPECT_TRUE(isAvailable(name)) << name;
}

// An area of 13 characters stays whole, well past the 6 that the list's filter uses. The
// 23-character code loses its last three, "DEF".
TEST(CcmImageTest, FieldsAtTheirPositionsCutToWidth) {
  dict::Record r(dict::tableDef("CCM"));
  r.setText("AREA", "MANTENIMIENTO");
  r.setText("CCOSTO", "CCOSTO-0123456789ABCDEF");  // cut to 20 by the buffer
  std::string img = ccmImage().of(r);
  ASSERT_EQ(img.size(), 42u);
  EXPECT_EQ(img, testing::textBytes("MANTENIMIENTO", 20) + testing::textBytes("CCOSTO-0123456789ABC", 20));
}

// The limit counts characters, not bytes: 40 x and three ñ make 43 characters but 46 bytes in
// UTF-8, and all three ñ must survive. Trailing blanks are dropped from the list's title, while an
// empty title leaves the prefix with its own space.
TEST(CcmFormTitleTest, TakesUpTo43CharactersOfTheBrowseTitle) {
  struct Case {
    std::string browseTitle, formTitle;
  };
  const std::vector<Case> cases = {
      {"", "Registro de "},
      {"Centros de Costo de Ventas   ", "Registro de Centros de Costo de Ventas"},
      {std::string(40, 'x') + "ñññZZZ", "Registro de " + std::string(40, 'x') + "ñññ"},
  };
  for (const Case& c : cases) {
    dict::globals().GLO_DESCPMTO = c.browseTitle;
    EXPECT_EQ(ccmFormTitle(), c.formTitle);
  }
  // This test has no fixture to reset the globals, so it clears the title itself to keep it from
  // reaching later tests.
  dict::globals().GLO_DESCPMTO.clear();
}

}  // namespace
}  // namespace qx::vrn
