/*
 * Plays a user at browse, form and process windows and checks what they leave behind: rows in the
 * database, record buffers, GLOBALRESPONSE, message boxes and reported errors. A typical test adds
 * rows, then gives script() a JSON list of steps and a body that runs the window, often after
 * setting GLOBALREQUEST. The driver feeds the steps in order, also across nested windows. The
 * windows live only inside the body, so onEvent handlers copy their state out, while the driver's
 * own record is read afterwards. SetUp resets the globals and shared buffers, which would
 * otherwise carry a request or a row from one test into the next.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ui/scripted_driver.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/form.h"
#include "suite/dictionary/windows/process.h"
#include "support/test_db.h"
#include "suite/dictionary/tiny_tables.h"
#include "window_tables.h"

namespace qx::dict {
namespace {

using nlohmann::json;
using testing::addQfr;
using testing::addQft;
using testing::qfrTable;
using testing::qftTable;

class KindsTest : public test::BackendTest {
 protected:
  // The base comes first because db() and database() are needed below. A skip or fatal failure
  // there only returns from the base method, so it has to be tested here before the schema is
  // touched.
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ensureSchema(db(), {qftTable(), qfrTable()});
    useDatabase(database());
    setSharedErrorReporter(&reporter);
    globals().GLOBALREQUEST = 0;
    globals().GLOBALRESPONSE = 0;
    table(qftTable()).rec().clear();
    table(qfrTable()).rec().clear();
  }
  // The reporter is a member of this fixture, so the shared pointer to it is withdrawn before the
  // fixture goes away. The base runs last, when the dictionary no longer uses the database.
  void TearDown() override {
    setSharedErrorReporter(nullptr);
    useDatabase(nullptr);
    BackendTest::TearDown();
  }

  // Runs body under a scripted driver; the exit status.
  int script(const json& steps, const std::function<void()>& body) {
    // The log is emptied and the driver replaced on each call, so after script() returns,
    // driver->window() and driver->messages() speak of the latest script alone. A pointer got from
    // an earlier driver is dead by then.
    out.str({});
    driver = std::make_unique<ui::ScriptedDriver>(steps, out);
    int status = driver->run(body);
    // A nonzero status fails the test with the driver's own error text, unless expectOk was
    // cleared beforehand.
    EXPECT_TRUE(status == 0 || !expectOk) << driver->error();
    return status;
  }

  // Walks QFT from the start in QFTLLAVE order through its own Table and gives "CODE/NAME" for
  // each row. A blank name leaves the slash at the end, as in "B1/".
  static std::vector<std::string> codes() {
    std::vector<std::string> out;
    Table t(qftTable());
    t.set("QFTLLAVE", 0);
    while (t.next()) out.push_back(t.rec().text("CODE") + "/" + t.rec().text("NAME"));
    return out;
  }

  // A null w gives false, the same answer as for a control that is visible.
  static bool hidden(const ui::ScriptedDriver::WindowSeen* w, const std::string& control) {
    return w && std::find(w->hidden.begin(), w->hidden.end(), control) != w->hidden.end();
  }

  testing::CapturingReporter reporter;
  std::ostringstream out;
  // Declared after out, so it is destroyed before the stream it was given.
  std::unique_ptr<ui::ScriptedDriver> driver;
  bool expectOk = true;
};

// The chosen row reaches the caller through the shared QFT buffer, with kCompleted as both the
// return value and GLOBALRESPONSE. The fourth column comes from the joined QFR row: A1 refers to
// R1 and shows "Primera", while B2 refers to R9, which doesn't exist, and is still listed with a
// blank there.
TEST_P(KindsTest, SelectBrowseShowsSelectAndLeavesTheChosenRowAndItsJoinInTheBuffers) {
  addQfr("R1", "Primera");
  addQft("A1", "Uno", "01", "R1");
  addQft("B2", "Dos", "02", "R9");  // no QFR row: blank description
  std::vector<std::vector<std::string>> rows;
  std::uint8_t response = 0;
  script(json::array({{{"window", "Consultar QFT"}, {"select", {{"Código", "B2"}}}},
                      {{"window", "Consultar QFT"}, {"press", "Seleccionar"}}}),
         [&] {
           globals().GLOBALREQUEST = kSelect;
           Browse b(qftTable(), testing::qftBrowseSpec());
           b.onEvent([&](Browse& br, const ui::Event&) {
             // Copied on each event, since the browse and its window are gone when the rows are
             // checked. Returning false leaves the event to the browse, so the selection still
             // takes effect.
             rows = br.window().at("?Browse:1").rows();
             return false;
           });
           response = b.run();
         });
  EXPECT_EQ(response, kCompleted);
  EXPECT_EQ(globals().GLOBALRESPONSE, kCompleted);
  EXPECT_EQ(table(qftTable()).rec().text("CODE"), "B2");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "Primera");
  EXPECT_EQ(rows[1][3], "");
  EXPECT_FALSE(hidden(driver->window("Consultar QFT"), "?Select"));
}

// Without a request the browse hides only Select, with kSelect it shows all four buttons, and with
// kView it hides all four. Leaving through "Salir" gives kCancelled in each case.
TEST_P(KindsTest, ButtonsFollowTheRequest) {
  addQft("A1", "Uno", "01");
  struct Case {
    std::uint8_t request;
    bool selectHidden, actionsHidden;
  };
  for (Case c : {Case{kNoRequest, true, false}, Case{kSelect, false, false}, Case{kView, true, true}}) {
    bool insertOn = false;
    script(json::array({{{"window", "Consultar QFT"}, {"press", "Salir"}}}), [&] {
      globals().GLOBALREQUEST = c.request;
      BrowseSpec s = testing::qftBrowseSpec();
      // Gives the browse a form to call, so that the request alone decides between the cases. No
      // step presses an action, so it can be empty.
      s.form = [] {};
      Browse b(qftTable(), s);
      b.onEvent([&](Browse& br, const ui::Event&) {
        insertOn = br.actionEnabled(BrowseAction::Insert);
        return false;
      });
      EXPECT_EQ(b.run(), kCancelled);
    });
    const auto* w = driver->window("Consultar QFT");
    EXPECT_EQ(hidden(w, "?Select"), c.selectHidden) << int(c.request);
    for (const char* name : {"?Insert", "?Change", "?Delete"}) EXPECT_EQ(hidden(w, name), c.actionsHidden) << name;
    EXPECT_EQ(insertOn, !c.actionsHidden);
  }
}

// The group tab sorts by GRP and then CODE: B1 (01), A1 and C1 (02), D1 (03). Typing 02 in the
// locator moves the highlight to A1, the first row of that group, and the list keeps its other
// rows, B1 included.
TEST_P(KindsTest, TabsSortAndTheLocatorPositions) {
  addQft("A1", "Uno", "02");
  addQft("B1", "Dos", "01");
  addQft("C1", "Tres", "02");
  addQft("D1", "Cuatro", "03");
  std::vector<std::string> firstCol;
  std::string current;
  script(json::array({{{"window", "Consultar QFT"}, {"tab", "Por Grupo"}},
                      {{"window", "Consultar QFT"}, {"set", {{"?QFT:GRP", "02"}}}},
                      {{"window", "Consultar QFT"}, {"accept", "?QFT:GRP"}},
                      {{"window", "Consultar QFT"}, {"press", "Salir"}}}),
         [&] {
           Browse b(qftTable(), testing::qftBrowseSpec());
           b.onEvent([&](Browse& br, const ui::Event& ev) {
             // Taken when "Salir" arrives, after the tab and the locator have done their work and
             // while the window is still open.
             if (ev.accepted("?Close")) {
               firstCol.clear();
               for (const auto& r : br.window().at("?Browse:1").rows()) firstCol.push_back(r[0]);
               current = br.current() ? br.current()->text("CODE") : "";
             }
             return false;
           });
           b.run();
         });
  EXPECT_EQ(firstCol, (std::vector<std::string>{"B1", "A1", "C1", "D1"}));
  EXPECT_EQ(current, "A1");
}

TEST_P(KindsTest, RangeListsOnlyTheLeadingValue) {
  addQft("A1", "Uno", "02");
  addQft("B1", "Dos", "01");
  addQft("C1", "Tres", "02");
  std::vector<std::string> listed;
  script(json::array({{{"window", "Consultar QFT"}, {"press", "Salir"}}}), [&] {
    BrowseSpec s = testing::qftBrowseSpec();
    // The last member fixes the leading key value: with "02" on QFTLLAVE1 the browse lists A1 and
    // C1 and leaves out B1, which is in group 01.
    s.orders = {{"", "QFTLLAVE1", {}, {"02"}}};
    Browse b(qftTable(), s);
    b.onEvent([&](Browse& br, const ui::Event&) {
      // Rows are appended on each event and never cleared, so the exact comparison below holds for
      // a script that raises one event. Another step that raises one would list the rows twice.
      for (const auto& r : br.page()) listed.push_back(r.text("CODE"));
      return false;
    });
    b.run();
  });
  EXPECT_EQ(listed, (std::vector<std::string>{"A1", "C1"}));
}

// With 120 rows and a page of 10, the browse holds a small part of the list at a time. The test
// checks that the page moves under the highlight without losing the row, and that it stays full at
// both ends.
TEST_P(KindsTest, TheListHoldsAPageAndMovesWithTheHighlight) {
  for (int i = 0; i < 120; ++i) {
    char code[8];
    // Zero padding makes the text order of the codes equal to their numeric order, 0000 to 0119.
    std::snprintf(code, sizeof code, "%04d", i);
    addQft(code, "N", "01");
  }
  std::vector<std::size_t> sizes;
  std::vector<std::string> currents;
  auto note = [&](Browse& br, const ui::Event& ev) {
    // "?Help" serves as a probe: it notes the page size and the current code between the real
    // steps. Returning true marks the event as handled, so the probe itself moves nothing. The
    // steps press it seven times.
    if (ev.kind == ui::EventKind::Accepted && ev.control == "?Help") {
      sizes.push_back(br.page().size());
      currents.push_back(br.current() ? br.current()->text("CODE") : "-");
      return true;
    }
    return false;
  };
  json steps = json::array();
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  steps.push_back({{"window", "Consultar QFT"}, {"select", 9}});  // last row of the page
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  steps.push_back({{"window", "Consultar QFT"}, {"set", {{"?QFT:CODE", "0115"}}}});
  steps.push_back({{"window", "Consultar QFT"}, {"accept", "?QFT:CODE"}});
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  steps.push_back({{"window", "Consultar QFT"}, {"set", {{"?QFT:CODE", "9999"}}}});
  steps.push_back({{"window", "Consultar QFT"}, {"accept", "?QFT:CODE"}});
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  // Row 0 is counted within the page held, not within the whole list. After 9999 the page is 0110
  // to 0119, so this picks 0110.
  steps.push_back({{"window", "Consultar QFT"}, {"select", 0}});
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  // Home and End: the ends of the whole list, not of the page held.
  steps.push_back({{"window", "Consultar QFT"}, {"key", "Home"}});
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  steps.push_back({{"window", "Consultar QFT"}, {"key", "End"}});
  steps.push_back({{"window", "Consultar QFT"}, {"press", "?Help"}});
  script(steps, [&] {
    BrowseSpec s = testing::qftBrowseSpec();
    s.pageSize = 10;
    Browse b(qftTable(), s);
    b.onEvent(note);
    b.run();
  });
  ASSERT_EQ(currents.size(), 7u);
  // Holds near the end too. From 0115 only five rows are left (0115 to 0119), so the page has to
  // reach back to earlier rows to keep its ten.
  for (std::size_t n : sizes) EXPECT_EQ(n, 10u);
  EXPECT_EQ(currents[0], "0000");
  EXPECT_EQ(currents[1], "0009");  // the page moved on, the row stays highlighted
  EXPECT_EQ(currents[2], "0115");
  EXPECT_EQ(currents[3], "0119");  // past the end: the last row
  EXPECT_EQ(currents[4], "0110");  // the first row of the last page, which moved back
  EXPECT_EQ(currents[5], "0000");
  EXPECT_EQ(currents[6], "0119");
}

// End has two kinds of rows to avoid. Z1 is the last row of the table but lies outside group 02,
// and D1 is the last row of the group but fails the filter, so the highlight must land on C1.
TEST_P(KindsTest, EndStaysInTheRangeAndPastTheFilter) {
  addQft("A1", "Uno", "02");
  addQft("C1", "Tres", "02");
  addQft("D1", "Cuatro", "02");
  addQft("Z1", "Otro", "03");
  std::string current;
  json steps = json::array({{{"window", "Consultar QFT"}, {"key", "End"}}, {{"window", "Consultar QFT"}, {"press", "?Help"}}});
  script(steps, [&] {
    BrowseSpec s = testing::qftBrowseSpec();
    s.orders = {{"", "QFTLLAVE1", {}, {"02"}}};
    s.filter = [](const Record& r) { return r.text("CODE") != "D1"; };
    Browse b(qftTable(), s);
    b.onEvent([&](Browse& br, const ui::Event& ev) {
      if (!ev.accepted("?Help")) return false;
      current = br.current() ? br.current()->text("CODE") : "-";
      return true;
    });
    b.run();
  });
  EXPECT_EQ(current, "C1");
}

// "Insertar" makes the browse call its form procedure, the form saves A1, and the browse reads its
// page again so that the new row appears in key order, before B1.
TEST_P(KindsTest, BrowseRunsItsFormAndListsTheNewRow) {
  addQft("B1", "Dos", "02");
  std::vector<std::string> listed;
  script(json::array({{{"window", "Consultar QFT"}, {"press", "Insertar"}},
                      {{"window", "Registro QFT"}, {"set", {{"?QFT:CODE", "A1"}, {"?QFT:NAME", "Nuevo"}}}},
                      {{"window", "Registro QFT"}, {"press", "Aceptar"}},
                      {{"window", "Consultar QFT"}, {"press", "Salir"}}}),
         [&] {
           BrowseSpec s = testing::qftBrowseSpec();
           // The procedure takes no arguments. The form learns that it must insert from the
           // request the browse leaves in the globals.
           s.form = [] {
             Form f(qftTable(), testing::qftFormSpec());
             f.run();
           };
           Browse b(qftTable(), s);
           b.onEvent([&](Browse& br, const ui::Event& ev) {
             if (ev.accepted("?Close"))
               for (const auto& r : br.page()) listed.push_back(r.text("CODE") + r.text("GRP"));
             return false;
           });
           b.run();
         });
  // Each entry is CODE followed by GRP, so "A101" is A1 in group 01. The script never typed a
  // group, so the 01 was filled in by the form.
  EXPECT_EQ(listed, (std::vector<std::string>{"A101", "B102"}));  // primed group 01
  const auto* form = driver->window("Registro QFT");
  ASSERT_TRUE(form);
  // Must stop the test here, because the next line reads the second status zone by index.
  ASSERT_GE(form->status.size(), 2u);
  EXPECT_EQ(form->status[1], "Insertando QFT");
}

// A delete answered "No" leaves the highlight on its row, so the next "Borrar" is for that row.
TEST_P(KindsTest, BrowseStaysOnARowWhoseDeleteWasRefused) {
  addQft("A1", "Uno", "01");
  addQft("B1", "Dos", "01");
  addQft("C1", "Tres", "01");
  std::string highlighted;
  // Row 0 is selected once, before the first "Borrar". The answer "No" leaves the form open, hence
  // the "Cancelar" step. The second "Borrar" has no new selection: had the highlight slipped to
  // B1, that row would be deleted and A1 and C1 would remain.
  script(json::array({{{"window", "Consultar QFT"}, {"select", 0}},
                      {{"window", "Consultar QFT"}, {"press", "Borrar"}},
                      {{"window", "Registro QFT"}, {"press", "Aceptar"}},
                      {{"answer", "No"}},
                      {{"window", "Registro QFT"}, {"press", "Cancelar"}},
                      {{"window", "Consultar QFT"}, {"press", "Borrar"}},
                      {{"window", "Registro QFT"}, {"press", "Aceptar"}},
                      {{"answer", "Sí"}},
                      {{"window", "Consultar QFT"}, {"press", "Salir"}}}),
         [&] {
           BrowseSpec s = testing::qftBrowseSpec();
           s.form = [] { Form(qftTable(), testing::qftFormSpec()).run(); };
           Browse b(qftTable(), s);
           b.onEvent([&](Browse& br, const ui::Event& ev) {
             // current() is null when no row is highlighted, so it is tested before the code is
             // read.
             if (ev.accepted("?Close") && br.current()) highlighted = br.current()->text("CODE");
             return false;
           });
           b.run();
         });
  EXPECT_EQ(codes(), (std::vector<std::string>{"B1/Dos", "C1/Tres"}));
  EXPECT_EQ(highlighted, "B1");  // the row below the deleted one
}

// One run of the form: the request it gets, the user's steps, and what must be true afterwards.
struct FormCase {
  const char* name;
  std::uint8_t request;
  json steps;
  std::uint8_t response;
  std::vector<std::string> rows;  // QFT afterwards
  std::string status;             // status-bar zone 2
  // Message boxes and reported errors are counted apart because the form uses both ways. A missing
  // required field or a delete question is a message box (1, 0), while a duplicate key goes to the
  // error reporter (0, 1).
  std::size_t messages;
  std::size_t reported;
};

TEST_P(KindsTest, FormRequestsWriteOrNot) {
  const std::vector<FormCase> cases = {
      {"change", kChange, json::array({{{"set", {{"?QFT:NAME", "Otro"}}}}, {{"press", "Aceptar"}}}), kCompleted,
       {"A1/Otro"}, "Cambiando QFT", 0, 0},
      {"cancel", kChange, json::array({{{"set", {{"?QFT:NAME", "Otro"}}}}, {{"press", "Cancelar"}}}), kCancelled,
       {"A1/Uno"}, "Cambiando QFT", 0, 0},
      {"view", kView, json::array({{{"press", "Aceptar"}}}), kCancelled, {"A1/Uno"}, "View Record", 0, 0},
      {"delete", kDelete, json::array({{{"press", "Aceptar"}}, {{"answer", "Sí"}}}), kCompleted, {}, "", 1, 0},
      // "No" (also the default) deletes nothing and leaves the form open.
      {"delete refused", kDelete, json::array({{{"press", "Aceptar"}}, {{"answer", "No"}}, {{"press", "Cancelar"}}}),
       kCancelled, {"A1/Uno"}, "", 1, 0},
      {"delete by default", kDelete, json::array({{{"press", "Aceptar"}}, {{"press", "Cancelar"}}}), kCancelled,
       {"A1/Uno"}, "", 1, 0},
      {"required", kInsert,
       json::array({{{"set", {{"?QFT:NAME", "Sin código"}}}}, {{"press", "Aceptar"}}, {{"press", "Cancelar"}}}),
       kCancelled, {"A1/Uno"}, "Insertando QFT", 1, 0},
      {"duplicate", kInsert,
       json::array({{{"set", {{"?QFT:CODE", "A1"}}}}, {{"press", "Aceptar"}}, {{"press", "Cancelar"}}}), kCancelled,
       {"A1/Uno"}, "Insertando QFT", 0, 1},
      {"insert", kInsert, json::array({{{"set", {{"?QFT:CODE", "B1"}}}}, {{"press", "Aceptar"}}}), kCompleted,
       {"A1/Uno", "B1/"}, "Insertando QFT", 0, 0},
  };
  for (const FormCase& c : cases) {
    // All cases share one database, so each starts again from the single row A1, whatever the case
    // before it wrote or deleted.
    db().connection().exec("DELETE FROM QFT");
    addQft("A1", "Uno", "01");
    Table& t = table(qftTable());
    t.rec().clear();
    t.rec().setText("CODE", "A1");
    // Loads A1 into the shared buffer, the record that change, view and delete work on. An insert
    // must not inherit it: the "insert" case ends with "B1/" and not "B1/Uno", and "required" is
    // refused although A1 was in the buffer.
    ASSERT_TRUE(t.fetch("QFTLLAVE"));
    // The reporter lives as long as the test, so its codes are cleared by hand. The driver's
    // messages need no clearing, as script() makes a new driver.
    reporter.codes.clear();
    std::uint8_t response = 0;
    script(c.steps, [&] {
      globals().GLOBALREQUEST = c.request;
      Form f(qftTable(), testing::qftFormSpec());
      response = f.run();
    });
    EXPECT_EQ(response, c.response) << c.name;
    EXPECT_EQ(globals().GLOBALRESPONSE, c.response) << c.name;
    EXPECT_EQ(codes(), c.rows) << c.name;
    const auto* w = driver->window("Registro QFT");
    ASSERT_TRUE(w) << c.name;
    // A window with fewer than two status zones counts as blank, which is what the delete cases
    // expect.
    EXPECT_EQ(w->status.size() > 1 ? w->status[1] : "", c.status) << c.name;
    EXPECT_EQ(driver->messages().size(), c.messages) << c.name;
    // The question is asked in each delete case, whatever the answer turns out to be.
    if (c.request == kDelete) {
      const auto& m = driver->messages().at(0);
      EXPECT_EQ(m.text, "¿Desea borrar este registro?");
      EXPECT_EQ(m.icon, ui::Icon::Question);
    }
    EXPECT_EQ(reporter.codes.size(), c.reported) << c.name;
  }
}

// The first form saves "Primero". The second is a new Form object in which "x" is typed, and the
// history key replaces it with the saved name. The code stays A2, so the key restores one field
// and not the whole record.
TEST_P(KindsTest, HistoryKeyGivesTheLastSavedValueOfThatFormOnThisThread) {
  std::string name;
  script(json::array({{{"window", "Registro QFT"}, {"set", {{"?QFT:CODE", "A1"}, {"?QFT:NAME", "Primero"}}}},
                      {{"window", "Registro QFT"}, {"press", "Aceptar"}},
                      {{"window", "Registro QFT"}, {"set", {{"?QFT:CODE", "A2"}}}},
                      {{"window", "Registro QFT"}, {"set", {{"?QFT:NAME", "x"}}}},
                      {{"window", "Registro QFT"}, {"key", "Ctrl+'"}},
                      {{"window", "Registro QFT"}, {"press", "Aceptar"}}}),
         [&] {
           for (int i = 0; i < 2; ++i) {
             globals().GLOBALREQUEST = kInsert;
             Form f(qftTable(), testing::qftFormSpec());
             f.run();
           }
         });
  EXPECT_EQ(codes(), (std::vector<std::string>{"A1/Primero", "A2/Primero"}));
}

// "Aceptar" checks what was typed but never accepted, and refuses a blank key.
TEST_P(KindsTest, AceptarLooksUpAgainAndRefusesABlankKey) {
  addQfr("R1", "Primera");
  addQfr("R2", "Segunda");
  struct Case {
    const char* name;
    json steps;            // after the values were set
    bool codeRequired;
    std::vector<std::string> rows;  // QFT afterwards
    bool lookupOpened;
    std::vector<std::string> messages;
  };
  const json cancel = {{"window", "Registro QFT"}, {"press", "Cancelar"}};
  // In these cases the reference is set but never accepted, so "Aceptar" has to look it up itself.
  // R2 exists and is saved at once. ZZ doesn't, so "Referencias" opens: leaving it saves nothing
  // and returns to the form, while choosing R1 lets the same "Aceptar" go on and save B1/R1
  // without a second press.
  const std::vector<Case> cases = {
      {"typed value exists", json::array({{{"set", {{"?QFT:CODE", "B1"}, {"?QFT:REF", "R2"}}}}}), true,
       {"A1/", "B1/R2"}, false, {}},
      {"typed value missing, lookup cancelled",
       json::array({{{"set", {{"?QFT:CODE", "B1"}, {"?QFT:REF", "ZZ"}}}},
                    {{"press", "Aceptar"}},
                    {{"window", "Referencias"}, {"press", "Salir"}},
                    cancel}),
       true, {"A1/"}, true, {}},
      {"typed value missing, chosen",
       json::array({{{"set", {{"?QFT:CODE", "B1"}, {"?QFT:REF", "ZZ"}}}},
                    {{"press", "Aceptar"}},
                    {{"window", "Referencias"}, {"select", 0}},
                    {{"window", "Referencias"}, {"press", "Seleccionar"}}}),
       true, {"A1/", "B1/R1"}, true, {}},
      {"blank key, not required",
       json::array({{{"set", {{"?QFT:NAME", "Sin código"}}}}, {{"press", "Aceptar"}}, cancel}), false, {"A1/"},
       false, {"El campo Código es requerido."}},
  };
  for (const Case& c : cases) {
    db().connection().exec("DELETE FROM QFT");
    addQft("A1", "Uno", "01");
    json steps = c.steps;
    // The cases leave out the window name for steps on the form, and it is filled in here. Steps
    // on "Referencias" carry their own.
    for (auto& st : steps)
      if (!st.contains("window")) st["window"] = "Registro QFT";
    // A case with a single step holds just the typed values, so the press is added here. Longer
    // cases bring their own "Aceptar".
    if (c.steps.size() == 1) steps.push_back({{"window", "Registro QFT"}, {"press", "Aceptar"}});
    script(steps, [&] {
      globals().GLOBALREQUEST = kInsert;
      FormSpec s = testing::qftFormSpec();
      // Field 0 is the code. With required off, a blank code is still refused with the same
      // message, because it is the key.
      s.fields[0].required = c.codeRequired;
      Form(qftTable(), s).run();
    });
    std::vector<std::string> rows;
    // codes() gives the name, but here the reference matters, so the rows are read again as
    // "CODE/REF". A1 was added without one and gives "A1/".
    Table t(qftTable());
    t.set("QFTLLAVE", 0);
    while (t.next()) rows.push_back(t.rec().text("CODE") + "/" + t.rec().text("REF"));
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(driver->window("Referencias") != nullptr, c.lookupOpened) << c.name;
    std::vector<std::string> shown;
    for (const auto& m : driver->messages()) shown.push_back(m.text);
    EXPECT_EQ(shown, c.messages) << c.name;
  }
}

TEST_P(KindsTest, LookupsOnAcceptAndThroughTheButton) {
  addQfr("R1", "Primera");
  addQfr("R2", "Segunda");
  struct Case {
    const char* name;
    json steps;
    bool required;
    std::string ref;     // QFT:REF afterwards
    bool lookupOpened;
    // Blank means that the focus isn't checked for this case.
    std::string focus;
  };
  // Accepting a value that exists, or a blank that isn't required, opens nothing. A required blank
  // or an unknown value opens "Referencias", and cancelling it keeps ZZ and returns the focus to
  // the field. In the "button" case no row is selected and R2 still comes back, so the lookup
  // opens on the value already typed.
  const std::vector<Case> cases = {
      {"found", json::array({{{"set", {{"?QFT:REF", "R2"}}}}, {{"accept", "?QFT:REF"}}}), false, "R2", false, ""},
      {"blank not required", json::array({{{"accept", "?QFT:REF"}}}), false, "", false, ""},
      {"blank required", json::array({{{"accept", "?QFT:REF"}}, {{"window", "Referencias"}, {"select", 1}},
                                      {{"window", "Referencias"}, {"press", "Seleccionar"}}}),
       true, "R2", true, ""},
      {"missing, cancelled",
       json::array({{{"set", {{"?QFT:REF", "ZZ"}}}}, {{"accept", "?QFT:REF"}}, {{"window", "Referencias"}, {"press", "Salir"}}}),
       false, "ZZ", true, "?QFT:REF"},
      {"button", json::array({{{"set", {{"?QFT:REF", "R2"}}}}, {{"press", "?CallLookup"}},
                              {{"window", "Referencias"}, {"press", "Seleccionar"}}}),
       false, "R2", true, ""},
  };
  for (const Case& c : cases) {
    json steps = c.steps;
    for (auto& s : steps)
      if (!s.contains("window")) s["window"] = "Registro QFT";
    // Ends each case without saving, so QFT needs no cleaning between them, and gives the handler
    // below a fixed moment at which to read the form.
    steps.push_back({{"window", "Registro QFT"}, {"press", "Cancelar"}});
    std::string ref, focus;
    script(steps, [&] {
      globals().GLOBALREQUEST = kInsert;
      FormSpec s = testing::qftFormSpec();
      s.fields[3].required = c.required;
      Form f(qftTable(), s);
      f.onEvent([&](Form& form, const ui::Event& ev) {
        if (ev.accepted("?Cancel")) {
          ref = form.rec().text("REF");
          focus = form.window().focused();
        }
        return false;
      });
      f.run();
    });
    EXPECT_EQ(ref, c.ref) << c.name;
    EXPECT_EQ(driver->window("Referencias") != nullptr, c.lookupOpened) << c.name;
    if (!c.focus.empty()) {
      EXPECT_EQ(focus, c.focus) << c.name;
    }
  }
}

// The cancel is already waiting when the loop starts. The first call to progress() finds it and
// returns false, so the loop ends with rows at 1 and nothing added to seen.
TEST_P(KindsTest, ProcessStopsOnCancelAndPutsTheProgressBack) {
  std::vector<int> seen;
  long rows = 0;
  script(json::array({{{"window", "Proceso"}, {"press", "?OK"}},
                      {{"window", "Proceso"}, {"press", "?Cancel"}},
                      {{"window", "Proceso"}, {"close", true}}}),
         [&] {
           PlainWindow w("Proceso");
           w.window().button("?OK", "&Aceptar");
           w.window().button("?Cancel", "Cancelar");
           w.addProgress();
           // On failure this leaves only the body, not the test, so the checks after script()
           // still run.
           ASSERT_TRUE(w.open());
           while (auto ev = w.accept()) {
             if (ev->accepted("?OK")) {
               w.startProcess();
               EXPECT_EQ(w.window().timer(), 1);
               for (long i = 0; i < 1000; ++i) {
                 ++rows;
                 if (!w.progress(i + 1, 1000)) break;
                 seen.push_back(globals().GLO_TREG);
               }
               // Reached after a cancel as well as after a full run, and it must be, since it sets
               // GLO_TREG back to 0.
               w.endProcess();
             }
           }
           // The loop over accept() ends with the close step. No step completed the window, so it
           // finishes as cancelled.
           EXPECT_EQ(w.finish(), kCancelled);
         });
  EXPECT_EQ(rows, 1);  // the cancel waited between the first and the second row
  EXPECT_EQ(globals().GLO_TREG, 0);
}

TEST_P(KindsTest, CallWindowHandsTheRequestAndReadsTheResponse) {
  std::uint8_t seen = 0;
  // Behaves like a window procedure: it takes its request from the global, resets it and leaves a
  // response.
  auto called = [&] {
    seen = globals().GLOBALREQUEST;
    globals().GLOBALREQUEST = 0;
    globals().GLOBALRESPONSE = kCompleted;
  };
  EXPECT_EQ(callWindow(called, kSelect), kCompleted);
  EXPECT_EQ(seen, kSelect);
  // A procedure that leaves no response counts as cancelled, and its request does not linger.
  EXPECT_EQ(callWindow([] {}, kChange), kCancelled);
  EXPECT_EQ(globals().GLOBALREQUEST, 0);
  // The first call left kCompleted here, so this shows that callWindow clears an old response
  // instead of returning it.
  EXPECT_EQ(globals().GLOBALRESPONSE, kCancelled);
}

// Runs each test above once for each database backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, KindsTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::dict
