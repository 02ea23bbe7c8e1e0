/*
 * Checks how the module is loaded, initialised, shut down and unloaded, and the helpers and tables
 * it offers to its host. Module connects the shared error reporter and settings with its siblings,
 * whose calls are recorded in a log that the tests compare in order. Other tests cover text
 * translation, fuzzy matching, work file paths kept in MVORN.INI, the export table with its
 * replaceable procedures, and access to globals by name. Much of this state belongs to the whole
 * process, so fixtures and tests put it back for the ones that follow.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/scripted_driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/module.h"
#include "qxvrn/frame/settings.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/schema.h"
#include "suite/siblings/modules.h"

namespace qx::vrn {
namespace {

namespace fs = std::filesystem;
using siblings::SiblingCall;

// Adds nothing to its base; the tests only compare the addresses of its instances.
class HostReporter : public dict::ErrorReporter {};

// A fresh module per test (its own once-only flags); the library's module gets the shared
// references back afterwards.
class ModuleTest : public ::testing::Test {
 protected:
  // The call log is shared by the whole process and would still hold the calls of an earlier test.
  void SetUp() override { siblings::clearCallLog(); }
  void TearDown() override {
    // By now the test body has ended and a reporter declared in it is gone, so the shared pointer
    // must not keep its address.
    dict::setSharedErrorReporter(nullptr);
    // Unloading a test's own Module leaves the shared settings null; later tests need those of the
    // library's module again.
    setSharedSettings(&theModule().settings());
    siblings::clearCallLog();
  }

  static std::vector<std::string> entries(const std::vector<SiblingCall>& log) {
    std::vector<std::string> out;
    for (const auto& c : log) out.push_back(c.entry);
    return out;
  }
  // Builds the expected calls from kSiblingOrder, with ":INIT" or ":KILL" behind each name, so the
  // order is defined in one place only.
  static std::vector<std::string> expected(const char* what) {
    std::vector<std::string> out;
    for (auto s : siblings::kSiblingOrder) out.push_back(std::string(siblings::siblingName(s)) + what);
    return out;
  }
};

TEST_F(ModuleTest, LoadSetsUpTheModuleObjectsAndUnloadDropsTheSharedReferences) {
  auto& g = dict::globals();
  // Values are put in first so that the checks prove the constructor clears them, and not that
  // they were empty anyway.
  g.importFile = "prestamos.txt";
  g.textOutputFile = "salida";
  g.QSP.buffer.employee = "123";
  {
    // The inner block ends the module's life before the last two checks, which look at what
    // unloading leaves behind.
    Module m;
    EXPECT_EQ(g.importFile.get(), "");
    EXPECT_EQ(g.textOutputFile.get(), "");
    EXPECT_EQ(g.QSP.buffer.employee, "");
    EXPECT_EQ(m.settings().path(), "QXVRN.INI");
    EXPECT_EQ(sharedSettings(), &m.settings());
    // With no shared reporter set, the module's own is the one in use.
    EXPECT_EQ(&dict::sharedErrorReporter(), &dict::moduleErrorReporter());
    // Ignoring case is on and whole words only is off after loading.
    EXPECT_EQ(m.fuzzyMatcher().option(1), 1);
    EXPECT_EQ(m.fuzzyMatcher().option(2), 0);
    EXPECT_TRUE(m.translator().active());
    EXPECT_FALSE(m.initialised());
  }
  EXPECT_EQ(sharedSettings(), nullptr);
  // The settings pointer becomes null, whereas asking for the reporter still gives the module's
  // own.
  EXPECT_EQ(&dict::sharedErrorReporter(), &dict::moduleErrorReporter());
}

TEST_F(ModuleTest, LoadKeepsASharedReporterSetBeforehand) {
  // Declared before the module, so it is destroyed after it and the shared pointer stays valid
  // while the module unloads.
  HostReporter host;
  dict::setSharedErrorReporter(&host);
  Module m;
  EXPECT_EQ(&dict::sharedErrorReporter(), &host);
}

TEST_F(ModuleTest, InitWithoutArgumentsKeepsOwnObjectsAndStillInitialisesEverySibling) {
  Module m;
  // Null means that the host brings no object of its own, so the ones set up on loading stay in
  // use.
  m.init(nullptr, nullptr);
  EXPECT_TRUE(m.initialised());
  EXPECT_EQ(&dict::sharedErrorReporter(), &dict::moduleErrorReporter());
  EXPECT_EQ(sharedSettings(), &m.settings());
  auto log = siblings::callLog();
  EXPECT_EQ(entries(log), expected(":INIT"));
  for (const auto& c : log) {
    // Siblings receive the null as it came and not the module's own object in its place.
    EXPECT_EQ(c.errorObject, nullptr) << c.entry;
    EXPECT_EQ(c.settingsObject, nullptr) << c.entry;
  }
  for (auto s : siblings::kSiblingOrder) EXPECT_TRUE(siblings::siblingState(s).initialised);
  for (const auto& t : dict::allTables())
    EXPECT_EQ(m.tableErrorReporter(t.prefix), &dict::moduleErrorReporter()) << t.prefix;
}

TEST_F(ModuleTest, InitHandsTheHostObjectsOnAndASecondInitChangesNothing) {
  // The second pair has different addresses, so a repeated init that took effect would show in the
  // shared pointers, in the log or in the tables.
  HostReporter host, other;
  files::IniFile hostIni("HOST.INI"), otherIni("OTRO.INI");
  Module m;
  m.init(&host, &hostIni);
  m.init(&other, &otherIni);

  EXPECT_EQ(&dict::sharedErrorReporter(), &host);
  EXPECT_EQ(sharedSettings(), &hostIni);
  auto log = siblings::callLog();
  EXPECT_EQ(entries(log), expected(":INIT"));
  for (const auto& c : log) {
    EXPECT_EQ(c.errorObject, &host) << c.entry;
    EXPECT_EQ(c.settingsObject, &hostIni) << c.entry;
  }
  ASSERT_FALSE(dict::allTables().empty());
  for (const auto& t : dict::allTables()) EXPECT_EQ(m.tableErrorReporter(t.prefix), &host) << t.prefix;
  // An unknown table prefix gives null and not the default reporter.
  EXPECT_EQ(m.tableErrorReporter("NOEXISTE"), nullptr);
}

TEST_F(ModuleTest, InitWithOnlyTheSettingsObjectKeepsTheModuleReporter) {
  files::IniFile hostIni("HOST.INI");
  Module m;
  // The two arguments are independent: a missing reporter does not stop the host's settings from
  // being used and passed on.
  m.init(nullptr, &hostIni);
  EXPECT_EQ(&dict::sharedErrorReporter(), &dict::moduleErrorReporter());
  EXPECT_EQ(sharedSettings(), &hostIni);
  for (const auto& c : siblings::callLog()) {
    EXPECT_EQ(c.errorObject, nullptr);
    EXPECT_EQ(c.settingsObject, &hostIni);
  }
}

TEST_F(ModuleTest, KillWithoutInitShutsTheSiblingsDownOnceAndLeavesTheObjectsAlive) {
  Module m;
  // Shutting down works without a previous init. The second call must add nothing to the log, so
  // the expected list has one entry per sibling.
  m.kill();
  m.kill();
  EXPECT_EQ(entries(siblings::callLog()), expected(":KILL"));
  EXPECT_FALSE(m.initialised());
  EXPECT_TRUE(m.shutDown());
  // Shutdown ends the siblings only; the module's own objects live until it is destroyed.
  EXPECT_TRUE(m.translator().active());
  EXPECT_TRUE(m.fuzzyMatcher().active());
  EXPECT_EQ(sharedSettings(), &m.settings());
}

TEST_F(ModuleTest, InitThenKillShutsDownInTheSameOrder) {
  HostReporter host;
  Module m;
  m.init(&host, nullptr);
  m.kill();
  auto want = expected(":INIT");
  auto kills = expected(":KILL");
  // The siblings are shut down in the order they were started, not in reverse.
  want.insert(want.end(), kills.begin(), kills.end());
  EXPECT_EQ(entries(siblings::callLog()), want);
  for (auto s : siblings::kSiblingOrder) {
    auto st = siblings::siblingState(s);
    EXPECT_FALSE(st.initialised);
    // A sibling must forget the host's object at shutdown, since the host may destroy it
    // afterwards.
    EXPECT_EQ(st.errorObject, nullptr);
  }
  // The module keeps the host's reporter until unload.
  EXPECT_EQ(&dict::sharedErrorReporter(), &host);
}

TEST(Translator, MapsThroughItsTableAndLeavesOtherTextsAlone) {
  Translator t;
  t.init();
  EXPECT_EQ(t.translate("&Aceptar"), "&Aceptar");
  t.add("&Cancel", "&Cancelar");
  EXPECT_EQ(t.translate("&Cancel"), "&Cancelar");
  // The lookup takes the whole text with its ampersand, so "Cancel" does not match the entry
  // "&Cancel" and comes back unchanged.
  EXPECT_EQ(t.translate("Cancel"), "Cancel");
}

TEST(FuzzyMatcher, OptionsDecideCaseAndWholeWords) {
  struct Case {
    int ignoreCase, wordsOnly;
    const char* pattern;
    const char* text;
    bool alike;  // score of 80 or more
  } cases[] = {
      {1, 0, "perez", "PEREZ GOMEZ", true},
      {0, 0, "perez", "PEREZ GOMEZ", false},
      {1, 0, "PERES", "PEREZ", true},
      {1, 0, "LOPEZ", "MARTINEZ", false},
      {1, 1, "GOM", "PEREZ GOMEZ", false},
      {1, 0, "GOM", "PEREZ GOMEZ", true},
      {1, 1, "GOMEZ", "PEREZ GOMEZ", true},
  };
  // A new matcher per case keeps options from carrying over. One wrong letter in five still counts
  // as alike, as PERES and PEREZ show. GOM is found inside GOMEZ until option 2 asks for whole
  // words.
  for (const Case& c : cases) {
    FuzzyMatcher f;
    f.init();
    f.setOption(1, c.ignoreCase);
    f.setOption(2, c.wordsOnly);
    EXPECT_EQ(f.match(c.pattern, c.text) >= 80, c.alike) << c.pattern << " / " << c.text;
  }
}

// --- Settings of ".\MVORN.INI" ---------------------------------------------------------------

TEST(MvornSection, TrimsTrailingBlanksOfTheCompanyOnlyAndUpperCasesIt) {
  // The section is VORN followed by company, payroll type and class. For " ab " the leading blank
  // stays and the trailing one goes, which with 01 and 02 gives "VORN AB0102"; an empty company
  // leaves just VORN and the two codes.
  struct Case {
    const char* company;
    const char* type;
    const char* cls;
    const char* section;
  } cases[] = {
      {"1", "01", "02", "VORN10102"},
      {" ab ", "01", "02", "VORN AB0102"},
      {"Vorn  ", "A1", "B", "VORNVORNA1B"},
      {"", "01", "01", "VORN0101"},
  };
  for (const Case& c : cases) EXPECT_EQ(mvornSection(c.company, c.type, c.cls), c.section) << c.company;
}

TEST(MvornSection, DefaultPathUsesTheTrimmedTypeAndClass) {
  // The default name has no company in it and codes are not padded, so type 1 and class 1 give
  // ENN11.
  EXPECT_EQ(defaultWorkFilePath(WorkFile::MEK, "01", "02"), ".\\MEK0102");
  EXPECT_EQ(defaultWorkFilePath(WorkFile::ANN, "01  ", "02  "), ".\\ANN0102");
  EXPECT_EQ(defaultWorkFilePath(WorkFile::ENN, "1", "1"), ".\\ENN11");
}

class WorkFileSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    dir_ = fs::temp_directory_path() / ("qxvrn_settings_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // MVORN.INI is opened relative to the current directory, so changing it gives the test a file
    // of its own.
    fs::current_path(dir_);
    auto& g = dict::globals();
    // With these three values the section is "VORN AB0102", which the tests below rely on.
    g.GLO_COMPANIA = " ab ";
    g.GLO_TIPO_NOM = "01";
    g.GLO_CLASE_NOM = "02";
  }
  void TearDown() override {
    // The directory is left before it is removed; some systems refuse to delete the current one,
    // and later tests need a valid one.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::string fileText() {
    // Binary mode shows the line endings as they were stored.
    std::ifstream in("MVORN.INI", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path old_, dir_;
};

TEST_F(WorkFileSettings, MissingEntriesGiveTheDefaultPaths) {
  // There is no file at all in the new folder, which must count the same as a missing entry.
  loadWorkFilePath(WorkFile::MEK);
  loadWorkFilePath(WorkFile::ENN);
  EXPECT_EQ(dict::globals().GLO_MEK.get(), ".\\MEK0102");
  EXPECT_EQ(dict::globals().GLO_ENN.get(), ".\\ENN0102");
}

TEST_F(WorkFileSettings, SavedPathsAreReadBackPerPayroll) {
  auto& g = dict::globals();
  g.GLO_MEK = "C:\\NOMINA\\MEK0102";
  g.GLO_ANN = ".\\ANN_X";
  ASSERT_TRUE(saveWorkFilePath(WorkFile::MEK).ok());
  ASSERT_TRUE(saveWorkFilePath(WorkFile::ANN).ok());
  // Both paths share one section, in the order they were saved, and the second save keeps the
  // first entry.
  EXPECT_EQ(fileText(), "[VORN AB0102]\nMEK=C:\\NOMINA\\MEK0102\nANN=.\\ANN_X\n");

  // Another class means another section, "VORN AB0103", which has no MEK entry, so the default
  // applies. Going back to 02 shows that the saved path was neither lost nor overwritten.
  g.GLO_CLASE_NOM = "03";
  loadWorkFilePath(WorkFile::MEK);
  EXPECT_EQ(g.GLO_MEK.get(), ".\\MEK0103");
  g.GLO_CLASE_NOM = "02";
  loadWorkFilePath(WorkFile::MEK);
  EXPECT_EQ(g.GLO_MEK.get(), "C:\\NOMINA\\MEK0102");
}

// --- Export table ----------------------------------------------------------------------------

const char* const kProcedures[] = {
    "TVRN:FRMCCM",    "TVRN:BRWCCM",    "NEN012F",        "NEN012",         "NEN0059",
    "NEN0060",        "NEN00500",       "NEN0054",        "NEN0056",        "QXVRN:NEN0057",
    "NEN0052",        "NEN0051",        "NEN0055",        "TVRN:NEN630R",   "TVRN:MNUGENANN",
    "TVRN:WDWGENANN", "TVRN:NEN620R",   "TVRN:NEN620",    "TVRN:NEN640R",   "TVRN:NEN640",
    "TVRN:MNUWINSPE", "TVRN:WDWEXPMUT", "TVRN:WDWEXPVIV", "TVRN:WDWEXPSLD", "TVRN:WDWEXPEMP",
    "TVRN:WINCONSOL", "TVRN:WDWEXPCNT", "TVRN:MNUGENCNT", "TVRN:WDWGENCNT", "TVRN:RPTCMPCNT",
    "TVRN:WDWRPTCNT", "TVRN:WDWEXPMTO", "TVRN:WDWEXPPRE", "TVRN:WDWEXPCOO", "TVRN:SRCIMPAUS",
    "TVRN:WNDIMPAUS", "TVRN:SRCIMPTUR", "TVRN:WNDGRBTUR", "TVRN:FRMMPC",    "TVRN:BRWMPC",
    "TVRN:WNDMPCSTF", "TVRN:RPTMPCSTF", "TVRN:BRWMPCTRF", "TVRN:WNDMPCTRF", "TVRN:RPTMPCTRF",
    "TVRN:BRWMPCINC", "TVRN:WNDMPCINC", "TVRN:RPTMPCINC", "TVRN:FRMCPI",    "TVRN:BRWCPI",
    "TVRN:FRMNIP",    "TVRN:SRCIMPMPC", "TVRN:WNDIMPMPC", "TVRN:SLCMPC",    "TVRN:SLCMPCTRF",
    "TVRN:WNDGENMSP", "TVRN:SRCGENMSP", "TVRN:PCKGENMSP", "TVRN:SLCCRTHIP", "TVRN:WNDCRTPRE",
    "TVRN:RPTSLDINT", "TVRN:WNDSLDPRE",
    "TVRN:BRWJRN",  // the journal of period runs
};

// Compares names exactly as exported, in upper case, and returns null when there is none.
const ExportEntry* findEntry(std::string_view name) {
  const ExportTable* t = qxvrn_exports();
  for (std::size_t i = 0; i < t->count; ++i)
    if (t->entries[i].name == name) return &t->entries[i];
  return nullptr;
}

TEST(ExportTable, ListsEveryProcedureAndTheTwoEntriesOnce) {
  const ExportTable* t = qxvrn_exports();
  std::set<std::string> names;
  for (std::size_t i = 0; i < t->count; ++i) names.insert(t->entries[i].name);
  std::set<std::string> want(std::begin(kProcedures), std::end(kProcedures));
  want.insert("QXVRN:INIT");
  want.insert("QXVRN:KILL");
  EXPECT_EQ(names, want);
  // The set hides repeated names, so the comparison above cannot see them; the raw count can.
  EXPECT_EQ(t->count, want.size());  // no name twice
}

TEST(ExportTable, EntriesCarryKindSymbolProcedureAndTitle) {
  struct Case {
    const char* name;
    const char* symbol;
    const char* procedure;
    const char* title;
    EntryKind kind;
  } cases[] = {
      {"QXVRN:INIT", "QXVRN_INIT", "", "", EntryKind::Init},
      {"QXVRN:KILL", "QXVRN_KILL", "", "", EntryKind::Kill},
      {"TVRN:FRMCCM", "TVRN_FRMCCM", "Tvrn:FrmCCM", "Registro de Centros de Costo de Mantenimiento",
       EntryKind::Procedure},
      {"QXVRN:NEN0057", "QXVRN_NEN0057", "QXVRN:nen0057", "Registro Parametros de Cooperativa",
       EntryKind::Procedure},
      {"NEN0059", "NEN0059", "nen0059", "Registro Parametros de Empleados", EntryKind::Procedure},
      {"TVRN:NEN620R", "TVRN_NEN620R", "tvrn:nen620r", "Generando Reporte...", EntryKind::Procedure},
      {"TVRN:WDWEXPMUT", "TVRN_WDWEXPMUT", "Tvrn:WdwExpMUT", "Exportación MUTRA", EntryKind::Procedure},
      {"TVRN:MNUGENCNT", "TVRN_MNUGENCNT", "Tvrn:MnuGenCnt", "Procesos de Contabilización",
       EntryKind::Procedure},
      {"TVRN:SRCIMPAUS", "TVRN_SRCIMPAUS", "", "", EntryKind::Procedure},
      {"TVRN:WNDIMPMPC", "TVRN_WNDIMPMPC", "Tvrn:WndImpMPC", "Importación Archivos de Préstamos",
       EntryKind::TextProcedure},
  };
  for (const Case& c : cases) {
    // The symbol is the exported name with the colon replaced by an underscore. The procedure name
    // keeps its own capitals and is empty for entries without a window, such as TVRN:SRCIMPAUS.
    const ExportEntry* e = findEntry(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_STREQ(e->symbol, c.symbol);
    EXPECT_STREQ(e->procedure, c.procedure);
    EXPECT_STREQ(e->title, c.title);
    EXPECT_EQ(e->kind, c.kind) << c.name;
  }
  // The kind decides which function pointer to use: textFn takes a file name, init belongs to the
  // start entry and procedureFn takes no argument. The three names were found in the loop above,
  // so the results are not null here.
  EXPECT_EQ(findEntry("TVRN:WNDIMPMPC")->textFn, &TVRN_WNDIMPMPC);
  EXPECT_EQ(findEntry("QXVRN:INIT")->init, &QXVRN_INIT);
  EXPECT_EQ(findEntry("TVRN:FRMCCM")->procedureFn, &TVRN_FRMCCM);
}

int calls = 0;
std::string lastArgument;
void fakeImport(const char* file) {
  ++calls;
  lastArgument = file;
}

TEST(ExportTable, AProcedureNotBuiltSaysSoAndAnswersCancelled) {
  const ExportTable* t = qxvrn_exports();
  const ExportEntry* missing = nullptr;
  // Only the kind without arguments qualifies, because the entry is run below through procedureFn.
  for (std::size_t i = 0; i < t->count && !missing; ++i)
    if (t->entries[i].kind == EntryKind::Procedure && !isAvailable(t->entries[i].name)) missing = &t->entries[i];
  if (!missing) GTEST_SKIP() << "every procedure is built";

  auto& g = dict::globals();
  // Entries without a procedure name are announced by their exported name.
  std::string name = *missing->procedure ? missing->procedure : missing->name;
  std::string text = "El procedimiento " + name + " no está disponible en esta versión.";

  // Set to 0 first so that the 2 found afterwards, the answer for cancelled, must come from this
  // call.
  g.GLOBALRESPONSE = 0;
  std::ostringstream out;
  ui::ScriptedDriver driver(nlohmann::json::array(), out);
  EXPECT_EQ(driver.run(missing->procedureFn), 0) << driver.error();
  ASSERT_EQ(driver.messages().size(), 1u);
  EXPECT_EQ(driver.messages()[0].caption, "QXVRN");
  EXPECT_EQ(driver.messages()[0].text, text);
  EXPECT_EQ(g.GLOBALRESPONSE, 2);

  // Without a window driver (an unattended run) the text goes to standard error.
  g.GLOBALRESPONSE = 0;
  ::testing::internal::CaptureStderr();
  missing->procedureFn();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(text), std::string::npos);
  EXPECT_EQ(g.GLOBALRESPONSE, 2);
}

TEST(ExportTable, ARegisteredProcedureReplacesTheNotAvailableEntry) {
  // The plus turns the lambda into a function pointer, which selects the overload without
  // arguments. It is refused because this entry expects a file name, and an unknown name is
  // refused as well.
  EXPECT_FALSE(registerProcedure("TVRN:WNDIMPMPC", +[] {}));  // takes a file name
  EXPECT_FALSE(registerProcedure("TVRN:NOEXISTE", +[] {}));
  // Lower case is accepted here: registration finds the entry whatever the capitals.
  ASSERT_TRUE(registerProcedure("tvrn:wndimpmpc", &fakeImport));
  EXPECT_TRUE(isAvailable("TVRN:WNDIMPMPC"));
  TVRN_WNDIMPMPC("prestamos.txt");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastArgument, "prestamos.txt");
  TVRN_WNDIMPMPC(nullptr);  // no file name: an empty one
  EXPECT_EQ(lastArgument, "");
}

// --- Globals ---------------------------------------------------------------------------------

TEST(Globals, TextsAreCutToTheirWidthInCharacters) {
  auto& g = dict::globals();
  g.GLO_TIPO_NOM = "0123456";
  // The width is 4, so the last three digits are dropped without an error.
  EXPECT_EQ(g.GLO_TIPO_NOM.get(), "0123");
  g.GLO_MES_M = "ñá9";
  // The width of 2 counts characters and not bytes: ñ and á take two bytes each in UTF-8 and both
  // are kept.
  EXPECT_EQ(g.GLO_MES_M.get(), "ñá");
  g.GLO_TIPO_NOM = "01";
  // A shorter text is not filled up with blanks.
  EXPECT_EQ(g.GLO_TIPO_NOM.get(), "01");
}

TEST(Globals, FoundByNameAsControlsNameThem) {
  auto& g = dict::globals();
  // The question mark of a control name is skipped and capitals do not matter. The result is the
  // variable itself and not a copy, so a change through it shows in the globals.
  dict::Var* v = dict::findVar("?glo:tipo_nom");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, &g.GLO_TIPO_NOM);
  EXPECT_EQ(v->type(), dict::VarType::Text);
  EXPECT_EQ(v->width(), 4u);
  EXPECT_TRUE(v->setText("99"));
  EXPECT_EQ(g.GLO_TIPO_NOM.get(), "99");

  dict::Var* r = dict::findVar("GLOBALRESPONSE");
  ASSERT_NE(r, nullptr);
  r->setNumber(2);
  EXPECT_EQ(g.GLOBALRESPONSE, 2);
  // Text that is not a number is refused and the old value stays; blanks around a number are
  // accepted.
  EXPECT_FALSE(r->setText("dos"));
  EXPECT_EQ(g.GLOBALRESPONSE, 2);
  EXPECT_TRUE(r->setText(" 1 "));
  EXPECT_EQ(r->text(), "1");

  EXPECT_EQ(dict::findVar("GLO:NOEXISTE"), nullptr);
  for (const char* name : {"GLO:ANO_D", "GLO:PRD_H", "GLO:CCO_H", "GLO:FCHFNL", "GLO:NOMBRE", "QSF:PROCESO_WEB",
                           "VCRREQUEST", "GLO:F_PERIODO", "GLO:NRO_FINAL"})
    EXPECT_NE(dict::findVar(name), nullptr) << name;
}

TEST(Globals, NumbersKeepTheirTypesRange) {
  auto& g = dict::globals();
  dict::Var* treg = dict::findVar("GLO:TREG");
  // The fraction is cut off and not rounded, so 57.9 gives 57.
  treg->setNumber(57.9);
  EXPECT_EQ(g.GLO_TREG, 57);
  dict::Var* req = dict::findVar("GLOBALREQUEST");
  // This variable is one byte wide: 257 wraps to 257 - 256 = 1.
  req->setNumber(257);
  EXPECT_EQ(g.GLOBALREQUEST, 1);
  // Both variables are shared with later tests, so they go back to zero.
  g.GLOBALREQUEST = 0;
  g.GLO_TREG = 0;
}

}  // namespace
}  // namespace qx::vrn
