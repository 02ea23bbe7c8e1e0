/*
 * Checks how a procedure frame governs the forms, browses and reports that run under it: access
 * rights, control and field restrictions, the change log, and the Alt+F11 and Alt+F12 keys. A test
 * first writes security rows for user "ana", then plays a list of JSON steps through a scripted
 * driver while a procedure runs under its frame. Event handlers copy the live window state into
 * fixture members, because the form and browse are local objects that are gone once the procedure
 * returns. The assertions then read those members, the driver's record of windows and messages,
 * the globals and the LOG table. Rights and restrictions therefore have to be in the database
 * before the procedure starts.
 */
#include "qxvrn/frame/procedure_frame.h"

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "platform/ui/scripted_driver.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/form.h"
#include "suite/dictionary/windows/process.h"
#include "suite/dictionary/windows/window_tables.h"
#include "support/test_db.h"

namespace qx::vrn {
namespace {

using nlohmann::json;
using namespace qx::dict;
using dict::testing::addQft;
using dict::testing::qfrTable;
using dict::testing::qftTable;

// Has to match QSF_APLICACION in the globals, since the PRC, DER, SPR and SCC rows are all written
// under this application.
constexpr const char* kApp = "NOMINA";
constexpr const char* kBrw = "Tvrn:TstBrw";

// Brace-initialised in the order add, change, delete, view only, so {1, 1, 1, 0} is full access
// and {0, 0, 0, 1} is view only. The sum of the four is what the frame reports as its rights sum.
struct Rights {
  int adi, mod, bor, ver;
};

// One LOG row cut down to what the tests compare: the ACCION code and the stored record image.
struct LogEntry {
  int action;
  std::string image;
};

// Each test gets a database where "ana" of group G1 is active and the procedures are registered,
// but no DER row is added for her. A test has to call grant() for every procedure it expects to
// open.
class FrameTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // The base set-up can skip or fail, and then there may be no database to work on, so nothing
    // below may run.
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<TableDef> tables = allTables();
    // QFT and QFR exist just for the tests, so they are added to the dictionary's own tables
    // before the schema is created.
    tables.push_back(qftTable());
    tables.push_back(qfrTable());
    ensureSchema(db(), tables);
    useDatabase(database());
    Globals& g = globals();
    g.QSF_USUARIO = "ana";
    g.QSF_APLICACION = kApp;
    g.QSF_GRUPO = "G1";
    // The trailing blanks are deliberate input: the Alt+F12 message caption is expected to end in
    // "5.2" without them.
    g.QSF_CNFOPCION = "5.2   ";
    // The globals outlive a single test, so a request or response left by the previous one is
    // cleared here.
    g.GLOBALREQUEST = 0;
    g.GLOBALRESPONSE = 0;
    add("USR", {{"USUARIO", "ana"}, {"GRUPO", "G1"}, {"ACTIVO", "1"}});
    // The report procedure "Tvrn:RptX" is not registered here; the report test adds it itself
    // after first checking a refusal.
    for (const char* p : {kBrw, "Tvrn:TstFrm", "QXVRN:nen0057"}) add("PRC", {{"APLICACION", kApp}, {"PROCESO", p}});
    // Starting point for the table security: SEGU "1" makes field restrictions count per group, a
    // blank SEGT leaves the table open to forms, and LOGNAME turns on the change log. Tests alter
    // this row with UPDATE.
    add("SFL", {{"TABLA", "QFT"}, {"LOGNAME", "LOGQFT"}, {"SEGC", "1"}, {"SEGU", "1"}, {"SEGT", " "}});
    // The QFT buffer is shared through table(), so values from an earlier test would otherwise
    // show up in the next form.
    table(qftTable()).rec().clear();
  }
  void TearDown() override {
    // Detach the dictionary before the base class tears down, so that it does not keep using the
    // test's database.
    useDatabase(nullptr);
    BackendTest::TearDown();
  }

  // Writes one row through a Table of its own, starting from a cleared record, so fields not named
  // stay blank. A failed add ends this helper but not the calling test, as ASSERT_TRUE returns
  // only from the function it stands in.
  static void add(const std::string& prefix, const std::vector<std::pair<std::string, std::string>>& values) {
    Table t(tableDef(prefix));
    t.rec().clear();
    for (const auto& [f, v] : values) {
      int i = t.rec().index(f);
      // Flag fields are set as numbers. std::stoi throws on a blank, so a value such as " " can be
      // given to text fields only.
      if (tableDef(prefix).fields[static_cast<std::size_t>(i)].type == FieldType::Flag) t.rec().setFlag(i, std::stoi(v));
      else t.rec().setText(i, v);
    }
    ASSERT_TRUE(t.add()) << prefix;
  }
  // Adds a DER row and does not replace an existing one; to change the rights of the same
  // procedure, delete the old row first.
  static void grant(const std::string& procedure, Rights r) {
    add("DER", {{"USUARIO", "ana"},
                {"APLICACION", kApp},
                {"PROCESO", procedure},
                {"A_ADI", std::to_string(r.adi)},
                {"A_MOD", std::to_string(r.mod)},
                {"A_BOR", std::to_string(r.bor)},
                {"A_VERONLY", std::to_string(r.ver)}});
  }
  // Reads the whole LOG table in natural order, which ChangeLog relies on to find the before image
  // first and the after image second. Every row is also checked for its table, log name and user.
  std::vector<LogEntry> log() {
    std::vector<LogEntry> out;
    Table t(tableDef("LOG"));
    t.setNatural();
    while (t.next()) {
      EXPECT_EQ(t.rec().text("TABLA"), "QFT");
      EXPECT_EQ(t.rec().text("LOGNAME"), "LOGQFT");
      EXPECT_EQ(t.rec().text("USUARIO"), "ana");
      out.push_back({t.rec().lng("ACCION"), t.rec().text("IMAGEN")});
    }
    return out;
  }

  // The form and browse procedures under the frame.
  void formProc() {
    // The frame is told the window's controls by name; controlList() is later expected to give
    // back the same names in the same order.
    ProcedureFrame frame(formName, {"?QFT:CODE", "?QFT:NAME", "?QFT:GRP", "?QFT:REF", "?CallLookup", "?OK",
                                    "?Cancel", "?Help"});
    Form f(qftTable(), dict::testing::qftFormSpec(), frame);
    // Runs on each event while the window is open and only observes. If the form closes before any
    // event, formSeen keeps the values of the previous run.
    f.onEvent([&](Form& form, const ui::Event& ev) {
      formSeen.request = form.request();
      for (const char* c : {"?QFT:CODE", "?QFT:NAME"}) formSeen.required[c] = form.window().at(c).required();
      formSeen.prompt = form.window().at("?QFT:NAME:Prompt").text();
      return false;
    });
    f.run();
    formFrame.controls = frame.controlList();
    formFrame.fields.clear();
    // Flattened to "control/table", for example "?QFT:NAME/QFT", so that a test can compare plain
    // strings.
    for (const auto& e : frame.fieldList()) formFrame.fields.push_back(e.control + "/" + e.table);
  }
  void browseProc() {
    ProcedureFrame frame(kBrw, {"?Select", "?Insert", "?Change", "?Delete", "?QFT:CODE", "?Close", "?Help"});
    BrowseSpec s = dict::testing::qftBrowseSpec();
    // The browse opens its form through formProc(), under the form's own frame, so the form needs
    // a right of its own besides the browse's.
    s.form = [this] { formProc(); };
    Browse b(qftTable(), s, frame);
    // The last event wins. If no window opens, popup, actions and rightsSum stay as they were.
    b.onEvent([&](Browse& br, const ui::Event&) {
      popup = br.popupMenu();
      // Positions 0, 1 and 2 are insert, change and delete, as the checks in RightsInBrowses pair
      // them.
      for (int a = 0; a < 3; ++a) actions[a] = br.actionEnabled(static_cast<BrowseAction>(a));
      rightsSum = frame.rightsSum();
      return false;
    });
    b.run();
  }

  // Replaces the previous driver, so the windows and messages of an earlier run are lost. The new
  // one stays in the fixture after the run for the assertions. A script that does not run through
  // as written gives a nonzero status and the driver's error text.
  int script(const json& steps, const std::function<void()>& body) {
    out.str({});
    driver = std::make_unique<ui::ScriptedDriver>(steps, out);
    int status = driver->run(body);
    EXPECT_EQ(status, 0) << driver->error();
    return status;
  }
  // Answers false as well when no window of that title was recorded, so pair a negative check with
  // one that proves the window appeared.
  bool hidden(const char* title, const std::string& c) const {
    const auto* w = driver->window(title);
    return w && std::find(w->hidden.begin(), w->hidden.end(), c) != w->hidden.end();
  }
  bool disabled(const char* title, const std::string& c) const {
    const auto* w = driver->window(title);
    return w && std::find(w->disabled.begin(), w->disabled.end(), c) != w->disabled.end();
  }
  // Loads A1 into the buffer and runs the form with request under the script.
  void runForm(std::uint8_t request, const json& steps) {
    Table& t = table(qftTable());
    t.rec().clear();
    t.rec().setText("CODE", "A1");
    // An insert has no row to load, so just the CODE is set. For the other requests the row has to
    // exist, otherwise the helper stops before running the script.
    if (request != kInsert) {
      ASSERT_TRUE(t.fetch("QFTLLAVE"));
    }
    script(steps, [&] {
      // The request is passed through the global, set right before the procedure that takes it
      // over.
      globals().GLOBALREQUEST = request;
      formProc();
    });
  }

  // The procedure name formProc() gives its frame; change it before runForm() to run the same form
  // under another name.
  std::string formName = "Tvrn:TstFrm";
  struct {
    std::uint8_t request = 0;
    std::map<std::string, bool> required;
    std::string prompt;
  } formSeen;
  struct {
    std::vector<std::string> controls, fields;
  } formFrame;
  // Starts as true, so a test expecting false passes only if the browse handler really ran.
  bool popup = true;
  bool actions[3] = {};
  // No sum of rights can be -1, so this value shows that the handler never ran.
  int rightsSum = -1;
  std::ostringstream out;
  // Declared after the stream it is given, so it is destroyed before that stream.
  std::unique_ptr<ui::ScriptedDriver> driver;
};

// No right has been granted, so the browse has to end by itself with an empty script. The process
// name is still recorded in the globals, while the error reporter's current procedure is back to
// none.
TEST_P(FrameTest, RefusedAccessShowsNoWindowAndAnswersCancelled) {
  addQft("A1", "Uno", "01");
  script(json::array(), [&] { browseProc(); });
  EXPECT_TRUE(driver->windows().empty());
  EXPECT_EQ(globals().GLOBALRESPONSE, kCancelled);
  EXPECT_EQ(globals().QSF_PROCESO.get(), kBrw);
  EXPECT_EQ(sharedErrorReporter().currentProcedure(), "");
}

// A row with all four rights at 0 differs from a restrictive one: the buttons stay visible, but
// Change opens the form as "View Record". With {1, 0, 0, 0} the sum is 1, and Change and Delete
// disappear. The popup menu is there only in the case with add, change and delete together.
TEST_P(FrameTest, RightsInBrowses) {
  addQft("A1", "Uno", "01");
  struct Case {
    const char* name;
    Rights rights;
    bool insertHidden, changeHidden, deleteHidden, popup;
    std::string formStatus;  // the form opened by "&Cambiar"; empty: none opens
  };
  const std::vector<Case> cases = {
      {"rights sum 0", {0, 0, 0, 0}, false, false, false, false, "View Record"},
      {"view only", {0, 0, 0, 1}, true, true, true, false, ""},
      {"add only", {1, 0, 0, 0}, false, true, true, false, ""},
      {"all", {1, 1, 1, 0}, false, false, false, true, "Cambiando QFT"},
  };
  for (const Case& c : cases) {
    // Clears the rights of the previous case, the form's included, which is why both are granted
    // again.
    db().connection().exec("DELETE FROM DER");
    grant(kBrw, c.rights);
    grant("Tvrn:TstFrm", {1, 1, 1, 0});
    json steps = json::array();
    // A hidden button cannot be pressed, so the form steps are scripted only where Change is
    // visible.
    if (!c.changeHidden) {
      steps.push_back({{"window", "Consultar QFT"}, {"press", "?Change"}});
      steps.push_back({{"window", "Registro QFT"}, {"press", "Cancelar"}});
    }
    steps.push_back({{"window", "Consultar QFT"}, {"press", "Salir"}});
    script(steps, [&] { browseProc(); });
    EXPECT_EQ(hidden("Consultar QFT", "?Insert"), c.insertHidden) << c.name;
    EXPECT_EQ(hidden("Consultar QFT", "?Change"), c.changeHidden) << c.name;
    EXPECT_EQ(hidden("Consultar QFT", "?Delete"), c.deleteHidden) << c.name;
    EXPECT_EQ(actions[0], !c.insertHidden) << c.name;
    EXPECT_EQ(actions[1], !c.changeHidden) << c.name;
    EXPECT_EQ(actions[2], !c.deleteHidden) << c.name;
    EXPECT_EQ(popup, c.popup) << c.name;
    EXPECT_EQ(rightsSum, c.rights.adi + c.rights.mod + c.rights.bor + c.rights.ver) << c.name;
    const auto* form = driver->window("Registro QFT");
    if (c.formStatus.empty()) {
      EXPECT_FALSE(form) << c.name;
    } else {
      ASSERT_TRUE(form) << c.name;
      // The second status pane shows the mode the form was opened in.
      EXPECT_EQ(form->status.at(1), c.formStatus) << c.name;
    }
  }
}

TEST_P(FrameTest, AViewModeFormOpensNoLookup) {
  addQft("A1", "Uno", "01");
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  runForm(kView, json::array({{{"window", "Registro QFT"}, {"press", "?OK"}}}));
  // The "..." button is off in view; the lookup through the frame answers cancelled at once.
  EXPECT_TRUE(disabled("Registro QFT", "?CallLookup"));
  // A second form that is never run is enough here: the call has to answer cancelled from the view
  // request alone, without invoking the procedure.
  ProcedureFrame f("Tvrn:TstFrm", {});
  Form site(qftTable(), dict::testing::qftFormSpec(), f);
  site.setRequest(kView);
  bool called = false;
  EXPECT_EQ(site.call([&] { called = true; }, kSelect), kCancelled);
  EXPECT_FALSE(called);
}

// NOEJEC "1" acts in both change and insert, and VER decides how: "d" disables NAME, "X" hides
// GRP. NOEJEC "2" disables REF in change only, and there "X" does not hide it.
TEST_P(FrameTest, ControlRestrictions) {
  addQft("A1", "Uno", "01");
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  add("SPR", {{"APLICACION", kApp}, {"PROCESO", "Tvrn:TstFrm"}, {"ACTIVO", "1"}});
  auto restrict = [](const char* control, const char* noejec, const char* ver) {
    add("SCC", {{"APLICACION", kApp}, {"PROCESO", "Tvrn:TstFrm"}, {"CONTROL", control}, {"GRUPO", "G1"},
                {"NOEJEC", noejec}, {"VER", ver}});
  };
  restrict("?QFT:NAME", "1", "d");
  restrict("?QFT:GRP", "1", "X");
  restrict("?QFT:REF", "2", "X");
  restrict("?Missing", "1", "X");  // not on the window: nothing
  struct Case {
    std::uint8_t request;
    bool refDisabled;
  };
  for (Case c : {Case{kChange, true}, Case{kInsert, false}}) {
    runForm(c.request, json::array({{{"window", "Registro QFT"}, {"press", "Cancelar"}}}));
    EXPECT_TRUE(disabled("Registro QFT", "?QFT:NAME"));
    EXPECT_FALSE(hidden("Registro QFT", "?QFT:NAME"));
    EXPECT_TRUE(hidden("Registro QFT", "?QFT:GRP"));
    EXPECT_FALSE(disabled("Registro QFT", "?QFT:GRP"));
    EXPECT_EQ(disabled("Registro QFT", "?QFT:REF"), c.refDisabled) << int(c.request);
    EXPECT_FALSE(hidden("Registro QFT", "?QFT:REF"));
  }
  // Restrictions do not shorten the lists: hidden and disabled controls are still in them. The
  // field list leaves out the buttons, which belong to no table field.
  EXPECT_EQ(formFrame.controls, (std::vector<std::string>{"?QFT:CODE", "?QFT:NAME", "?QFT:GRP", "?QFT:REF",
                                                           "?CallLookup", "?OK", "?Cancel", "?Help"}));
  EXPECT_EQ(formFrame.fields, (std::vector<std::string>{"?QFT:CODE/QFT", "?QFT:NAME/QFT", "?QFT:GRP/QFT",
                                                         "?QFT:REF/QFT"}));
}

TEST_P(FrameTest, FieldRestrictions) {
  addQft("A1", "Uno", "01");
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  // Per group G1 (SEGU "1"): CODE not-required wins over required; GRP hidden wins over disabled;
  // NAME gets a prompt and, in change, is disabled by NM.
  auto field = [](const char* group, const char* control, const char* prompt, const char* flags) {
    std::vector<std::pair<std::string, std::string>> v = {{"TABLA", "QFT"}, {"CAMPO", control}, {"GRUPO", group},
                                                          {"PROMPT", prompt}};
    // Paired by position with the five characters of flags, so " 11  " sets NR and SR, and "1  1 "
    // sets NC and NV. Each string has to be five characters long.
    const char* names[] = {"NC", "NR", "SR", "NV", "NM"};
    for (int i = 0; i < 5; ++i) v.push_back({names[i], std::string(1, flags[i])});
    add("SFC", v);
  };
  field("G1", "?QFT:CODE", "", " 11  ");
  field("G1", "?QFT:GRP", "", "1  1 ");
  field("G1", "?QFT:NAME", "Apellido:   ", "    1");
  field("", "?QFT:REF", "", "   1 ");  // a blank group: only when restrictions are the same for all
  runForm(kChange, json::array({{{"window", "Registro QFT"}, {"press", "Cancelar"}}}));
  // NR and SR are both set for CODE, and NR prevails.
  EXPECT_FALSE(formSeen.required["?QFT:CODE"]);
  EXPECT_TRUE(hidden("Registro QFT", "?QFT:GRP"));
  EXPECT_FALSE(disabled("Registro QFT", "?QFT:GRP"));
  EXPECT_TRUE(disabled("Registro QFT", "?QFT:NAME"));
  // The stored prompt is "Apellido:   "; its trailing blanks are dropped on the window.
  EXPECT_EQ(formSeen.prompt, "Apellido:");
  EXPECT_FALSE(hidden("Registro QFT", "?QFT:REF"));
  runForm(kInsert, json::array({{{"window", "Registro QFT"}, {"press", "Cancelar"}}}));
  EXPECT_FALSE(disabled("Registro QFT", "?QFT:NAME"));  // NM acts on change only

  // With SEGU "0" the blank-group row takes effect and the G1 rows no longer do, so REF and GRP
  // swap their results.
  db().connection().exec("UPDATE SFL SET SEGU = '0'");
  runForm(kChange, json::array({{{"window", "Registro QFT"}, {"press", "Cancelar"}}}));
  EXPECT_TRUE(hidden("Registro QFT", "?QFT:REF"));
  EXPECT_FALSE(hidden("Registro QFT", "?QFT:GRP"));
}

// The form right is granted in full, so the refusal can come only from SEGT. The form ends without
// a message, a script step or a log entry.
TEST_P(FrameTest, ATableClosedToFormsClosesTheFormAtOnce) {
  addQft("A1", "Uno", "01");
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  db().connection().exec("UPDATE SFL SET SEGT = '1'");
  runForm(kChange, json::array());
  EXPECT_EQ(globals().GLOBALRESPONSE, kCancelled);
  EXPECT_TRUE(driver->messages().empty());
  EXPECT_TRUE(log().empty());
}

// A saved operation logs two rows: action 9 with the image before, then 1, 2 or 3 for insert,
// change or delete. A change that alters nothing, or is cancelled, logs none. A delete stores the
// same image twice.
TEST_P(FrameTest, ChangeLog) {
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  struct Case {
    const char* name;
    std::uint8_t request;
    json steps;
    std::vector<int> actions;
    bool imagesEqual;
  };
  const std::vector<Case> cases = {
      {"unchanged", kChange, json::array({{{"press", "Aceptar"}}}), {}, false},
      {"changed", kChange, json::array({{{"set", {{"?QFT:NAME", "Otro"}}}}, {{"press", "Aceptar"}}}), {9, 2}, false},
      {"cancelled", kChange, json::array({{{"set", {{"?QFT:NAME", "Otro"}}}}, {{"press", "Cancelar"}}}), {}, false},
      {"delete", kDelete, json::array({{{"press", "Aceptar"}}, {{"answer", "Sí"}}}), {9, 3}, true},
      {"insert", kInsert, json::array({{{"set", {{"?QFT:CODE", "B1"}}}}, {{"press", "Aceptar"}}}), {9, 1}, false},
  };
  for (const Case& c : cases) {
    // Cases save and delete rows, so each starts again from A1 alone and an empty log.
    db().connection().exec("DELETE FROM QFT");
    db().connection().exec("DELETE FROM LOG");
    addQft("A1", "Uno", "01");
    json steps = c.steps;
    // The cases leave out the window name, as all their steps act on the form.
    for (auto& s : steps) s["window"] = "Registro QFT";
    runForm(c.request, steps);
    auto entries = log();
    std::vector<int> actions;
    for (const auto& e : entries) actions.push_back(e.action);
    EXPECT_EQ(actions, c.actions) << c.name;
    // Cases that log nothing have no images to compare, and indexing them would read past the end.
    if (entries.size() != 2) continue;
    EXPECT_EQ(entries[0].image == entries[1].image, c.imagesEqual) << c.name;
    if (c.request == kInsert) {
      EXPECT_TRUE(blank(entries[0].image)) << "the before image of an insert is blank";
      // CODE takes four columns and the empty NAME runs up to the group at offset 24: 2 + 22
      // blanks + 2 = 26 characters. The "01" was not typed by the script; the form primed it.
      EXPECT_EQ(entries[1].image.substr(0, 26), "B1                      01");  // primed group
    } else {
      // Even when the script sets NAME to "Otro", the first image still holds "Uno".
      EXPECT_EQ(entries[0].image.substr(0, 7), "A1  Uno");
    }
  }
  // Not logged: a blank log name.
  db().connection().exec("DELETE FROM LOG");
  db().connection().exec("UPDATE SFL SET LOGNAME = ''");
  // A1 still has the name "Uno" from the last case, so "Nuevo" is a real change that would be
  // logged if the log had a name.
  runForm(kChange, json::array({{{"window", "Registro QFT"}, {"set", {{"?QFT:NAME", "Nuevo"}}}},
                                {{"window", "Registro QFT"}, {"press", "Aceptar"}}}));
  EXPECT_TRUE(log().empty());
}

// The document name is the procedure name with its colon turned into an underscore, and the help
// window's title carries it.
TEST_P(FrameTest, AltF11AsksForTheHelpDocument) {
  addQft("A1", "Uno", "01");
  formName = "QXVRN:nen0057";
  grant(formName, {1, 1, 1, 0});
  runForm(kChange, json::array({{{"window", "Registro QFT"}, {"key", "Alt+F11"}},
                                {{"window", "Ayuda: QXVRN_nen0057"}, {"press", "Salir"}},
                                {{"window", "Registro QFT"}, {"press", "Cancelar"}}}));
  EXPECT_TRUE(driver->window("Ayuda: QXVRN_nen0057"));
  EXPECT_EQ(helpDocumentName("Tvrn:FrmCCM"), "Tvrn_FrmCCM");
}

TEST_P(FrameTest, AltF12AsksAndKeepsTheRightsSum) {
  addQft("A1", "Uno", "01");
  grant(kBrw, {0, 0, 0, 0});
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  // Cancel (the default); then Yes, and QSF045 refused for ana: its check clears the rights flags,
  // yet the browse keeps its rights sum 0 and opens its form in view.
  script(json::array({{{"window", "Consultar QFT"}, {"key", "Alt+F12"}},
                      {{"window", "Consultar QFT"}, {"key", "Alt+F12"}},
                      {{"window", "Consultar QFT"}, {"answer", "Yes"}},
                      {{"window", "Consultar QFT"}, {"press", "?Change"}},
                      {{"window", "Registro QFT"}, {"press", "Cancelar"}},
                      {{"window", "Consultar QFT"}, {"press", "Salir"}}}),
         [&] { browseProc(); });
  // Guards the indexing below. Further messages may follow the two questions, so the count is a
  // minimum.
  ASSERT_GE(driver->messages().size(), 2u);
  const auto& m = driver->messages()[0];
  EXPECT_EQ(m.text, "Define Seguridad en QXVRN| para el Procedimiento :| ? Tvrn:TstBrw");
  EXPECT_EQ(m.caption, "QXVRN VERSION 5.2");
  EXPECT_EQ(m.icon, ui::Icon::Information);
  EXPECT_EQ(m.answer, ui::Button::Cancel);
  EXPECT_EQ(driver->messages()[1].answer, ui::Button::Yes);
  EXPECT_FALSE(driver->window("Definición de Seguridad"));
  // The form itself has full rights; the view mode comes from the browse's sum of 0.
  EXPECT_EQ(driver->window("Registro QFT")->status.at(1), "View Record");
}

// Unlike the test above, QSF045 is granted, so answering Yes opens its window. After it closes,
// the process name in the globals has to be the form's again, not the security window's.
TEST_P(FrameTest, AltF12YesOpensTheSecurityWindowWithTheTwoLists) {
  addQft("A1", "Uno", "01");
  grant("Tvrn:TstFrm", {1, 1, 1, 0});
  grant("QSF045", {1, 1, 1, 0});
  runForm(kChange, json::array({{{"window", "Registro QFT"}, {"key", "Alt+F12"}},
                                {{"window", "Registro QFT"}, {"answer", "Yes"}},
                                {{"window", "Definición de Seguridad"}, {"close", true}},
                                {{"window", "Registro QFT"}, {"press", "Cancelar"}}}));
  EXPECT_TRUE(driver->window("Definición de Seguridad"));
  EXPECT_EQ(globals().QSF_PROCESO.get(), "Tvrn:TstFrm");
}

TEST_P(FrameTest, ReportsTakeTheAccessCheckAfterTheirOwnStepsAndAnswerAltF11Only) {
  // Runs the report's progress window under its frame; beforeAccess answers `proceed`.
  auto runReport = [&](bool proceed, const json& steps, std::vector<std::string>& seen) {
    ui::ScriptedDriver d(steps, out);
    EXPECT_EQ(d.run([&] {
      globals().GLOBALREQUEST = kView;
      ReportFrame frame("Tvrn:RptX", [&] {
        // The process name is already set when this step runs, before the access check.
        seen.push_back("device " + globals().QSF_PROCESO.get());
        return proceed;
      });
      dict::PlainWindow w("Generando Reporte...", frame);
      const bool open = w.open();
      seen.push_back(open ? "open" : "ended");
      // The window keeps the request it was called with, while the global is already reset so that
      // a later procedure does not inherit it.
      EXPECT_EQ(w.request(), kView);
      EXPECT_EQ(globals().GLOBALREQUEST, 0);
      EXPECT_EQ(sharedErrorReporter().currentProcedure(), "Tvrn:RptX");
      while (auto ev = w.accept()) {
      }
      // Needed on the refused path too: the procedure stays current in the error reporter until
      // finish().
      w.finish();
      EXPECT_EQ(sharedErrorReporter().currentProcedure(), "");
    }), 0) << d.error();
    EXPECT_EQ(globals().GLOBALRESPONSE, kCancelled);
    return d.messages().size();
  };
  std::vector<std::string> seen;
  runReport(true, json::array(), seen);  // no right yet: refused after the device choice
  EXPECT_EQ(seen, (std::vector<std::string>{"device Tvrn:RptX", "ended"}));

  // From here on the report is registered and fully allowed, so the next "ended" can come only
  // from the device step answering false.
  add("PRC", {{"APLICACION", kApp}, {"PROCESO", "Tvrn:RptX"}});
  grant("Tvrn:RptX", {1, 1, 1, 0});
  seen.clear();
  runReport(false, json::array(), seen);  // the device choice was cancelled
  EXPECT_EQ(seen, (std::vector<std::string>{"device Tvrn:RptX", "ended"}));

  seen.clear();
  EXPECT_EQ(runReport(true,
                      json::array({{{"window", "Generando Reporte..."}, {"key", "Alt+F12"}},
                                   {{"window", "Generando Reporte..."}, {"key", "Alt+F11"}},
                                   {{"window", "Ayuda: Tvrn_RptX"}, {"press", "Salir"}},
                                   {{"window", "Generando Reporte..."}, {"close", true}}}),
                      seen),
            0u);  // Alt+F12 asks nothing in a report
  EXPECT_EQ(seen, (std::vector<std::string>{"device Tvrn:RptX", "open"}));
}

// Runs every test above once for each backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, FrameTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
