/*
 * Tests how the module library is loaded and how the host's command line behaves. The loader cases
 * open libqxvrn.so in the process and compare its export table with the library's symbols. The
 * command-line cases either call hostMain directly or start the qxvrn executable through runHost,
 * which returns its exit status and joined output. The longer ones create a demo database in a
 * work folder, drive the windows with a JSON script and read the outcome from work files or from
 * the history command. Library and executable are both sought in binDir, so they must be built
 * beforehand.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/subcommands.h"
#include "suite/dictionary/globals.h"
#include "suite/siblings/modules.h"
#include "support/work_folder.h"

namespace qx::host {
namespace {

namespace fs = std::filesystem;

// QXVRN_BIN wins whenever it is set. Otherwise the folder of the running test program is taken
// from Linux's /proc/self/exe, which does not depend on the current folder.
std::string binDir() {
  const char* bin = std::getenv("QXVRN_BIN");
  return bin ? bin : fs::read_symlink("/proc/self/exe").parent_path().string();
}
std::string modulePath() { return binDir() + "/libqxvrn.so"; }

// Compares the address held in the table with that of the exported symbol, so an entry bound to
// another function fails even though its name is found.
TEST(Loader, BindsEveryEntryOfTheExportTable) {
  auto m = LoadedModule::load(modulePath());
  // The 62 procedures, INIT and KILL, and the journal's browse.
  EXPECT_EQ(m->entries().size(), 65u);
  const vrn::ExportEntry* e = m->find("tvrn:frmccm");
  ASSERT_NE(e, nullptr);
  // The lookup was in lower case, but the entry keeps the upper-case spelling of the table.
  EXPECT_STREQ(e->name, "TVRN:FRMCCM");
  EXPECT_EQ(reinterpret_cast<void*>(e->procedureFn), m->symbol("TVRN_FRMCCM"));
  const vrn::ExportEntry* imp = m->find("TVRN:WNDIMPMPC");
  ASSERT_NE(imp, nullptr);
  // The kind tells which pointer to use: a text procedure is reached through textFn, the others
  // here through procedureFn.
  EXPECT_EQ(imp->kind, vrn::EntryKind::TextProcedure);
  EXPECT_EQ(reinterpret_cast<void*>(imp->textFn), m->symbol("TVRN_WNDIMPMPC"));
  EXPECT_EQ(m->find("QXVRN:NEN0057")->procedureFn, reinterpret_cast<vrn::ProcedureFn>(m->symbol("QXVRN_NEN0057")));
  // An unknown name gives null from find, false from built and a LoadError from call, so a caller
  // of find must test the result before using it.
  EXPECT_EQ(m->find("TVRN:NOEXISTE"), nullptr);
  // The table tells the procedures built from the ones only exported.
  EXPECT_TRUE(m->built("TVRN:FRMCCM"));
  EXPECT_TRUE(m->built("tvrn:mnuwinspe"));
  EXPECT_FALSE(m->built("TVRN:NOEXISTE"));
  EXPECT_FALSE(m->built("QXVRN:INIT"));
  EXPECT_THROW(m->call("TVRN:NOEXISTE"), LoadError);
  // INIT can stand in the table and still be refused by call; initialisation goes through init()
  // instead.
  EXPECT_THROW(m->call("QXVRN:INIT"), LoadError);
}

TEST(Loader, FindsTheModuleBesideTheExecutableOrWhereQxvrnModuleSays) {
  ::unsetenv("QXVRN_MODULE");
  // The variable was removed just before, so a value inherited from the shell cannot decide the
  // result.
  EXPECT_EQ(defaultModulePath(), fs::read_symlink("/proc/self/exe").parent_path().string() + "/libqxvrn.so");
  ::setenv("QXVRN_MODULE", "/opt/otro/libqxvrn.so", 1);
  // The path comes back as it was given: choosing it does not load anything.
  EXPECT_EQ(defaultModulePath(), "/opt/otro/libqxvrn.so");
  ::unsetenv("QXVRN_MODULE");
}

TEST(Loader, AMissingLibraryIsAClearError) {
  try {
    LoadedModule::load("/nonexistent/libqxvrn.so");
    // Reached when load returns normally. The handler takes LoadError alone, so an exception of
    // another type fails the test as well.
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("No se pudo cargar el módulo /nonexistent/libqxvrn.so"), std::string::npos);
  }
}

// Init and kill need a module that this process has not initialised yet: each case runs in a
// fresh process.
void initAndKillThroughTheTable() {
  siblings::clearCallLog();
  {
    auto m = LoadedModule::load(modulePath());
    m->init(nullptr, nullptr);
    // The repeated init must add nothing to the log, since the expected list holds one INIT for
    // each sibling.
    m->init(nullptr, nullptr);
  }  // the loader shuts the module down before it unloads it
  std::vector<std::string> want;
  // All the INIT entries come before the first KILL, and both rounds follow kSiblingOrder:
  // siblings A and B would give A:INIT, B:INIT, A:KILL, B:KILL.
  for (const char* what : {":INIT", ":KILL"})
    for (auto s : siblings::kSiblingOrder) want.push_back(std::string(siblings::siblingName(s)) + what);
  auto log = siblings::callLog();
  // The child reports through its exit code: 11 for a wrong number of calls, 12 for a wrong name
  // or order, 13 for an object that was passed although init received nulls.
  if (log.size() != want.size()) std::exit(11);
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].entry != want[i]) std::exit(12);
    if (log[i].errorObject || log[i].settingsObject) std::exit(13);
  }
  std::exit(0);
}

TEST(Loader, InitAndKillReachEverySiblingInOrder) {
  // This style starts the test program again for the child instead of only forking it, so module
  // state left by earlier tests is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(initAndKillThroughTheTable(), ::testing::ExitedWithCode(0), "");
}

// --- The host's command line -----------------------------------------------------------------

struct HostRun {
  int status;
  std::string out;
};

// The command goes through the shell, so args is split and quoted by the shell's rules, and error
// output joins the same text. The status stays -1 when the pipe cannot be opened or the shell does
// not exit normally.
HostRun runHost(const std::string& args) {
  std::string cmd = binDir() + "/qxvrn " + args + " 2>&1";
  HostRun r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The hub steps that choose payroll 01/01 and period 2024/06/02 of the demo database.
const std::string kPeriodSelection = R"(
    {"window": "Enlaces Especiales", "set": {"?GLO:TIPO_NOM": "01"}},
    {"window": "Enlaces Especiales", "accept": "?GLO:TIPO_NOM"},
    {"window": "Nóminas", "select": {"Tipo": "01", "Clase": "01"}},
    {"window": "Nóminas", "press": "Seleccionar"},
    {"window": "Enlaces Especiales", "set": {"?GLO:ANO": "2024"}},
    {"window": "Enlaces Especiales", "accept": "?GLO:ANO"},
    {"window": "Periodos de Nómina", "select": {"Tipo": "01", "Clase": "01", "Año": "2024", "Mes": "06", "Periodo": "02"}},
    {"window": "Periodos de Nómina", "press": "Seleccionar"},)";

// A procedure that throws (here on a damaged amount in MEK) is reported while the module is still
// loaded, and the run exits 1.
TEST(HostCommandLine, AnErrorInsideAProcedureIsReportedAndExitsWithOne) {
  test::WorkFolder folder;
  // A database file is needed because each runHost call is a separate process and they share their
  // data through it.
  const std::string db = "sqlite:" + (folder.path() / "qxvrn.db").string();
  ASSERT_EQ(runHost("demo-db --db " + db + " --employees 20 --seed 3").status, 0);
  // The selection steps end in a comma, so the steps appended here continue the same JSON array.
  folder.write("consolidate.json", "[" + kPeriodSelection + R"(
    {"window": "Enlaces Especiales", "press": "?Button5"},
    {"window": "Consolidacion de Novedades", "press": "Aceptar"}])");
  HostRun period = runHost("run --db " + db + " --user demo --script consolidate.json TVRN:MNUWINSPE");
  ASSERT_EQ(period.status, 0) << period.out;
  // The first record's MEK:VALOR (after the 64-byte header and the slot's state byte).
  std::string mek = folder.read("MEK0101");
  // The amount occupies bytes 123 to 129, so the file must be longer than 130 bytes. A shorter
  // file would make the replacement below throw or change its length.
  ASSERT_GT(mek.size(), 64u + 1 + 58 + 7);
  // Seven bytes replace seven, so everything after the amount keeps its position.
  mek.replace(64 + 1 + 58, 7, std::string(7, '\xFF'));
  folder.write("MEK0101", mek);
  folder.write("links.json", "[" + kPeriodSelection + R"(
    {"window": "Enlaces Especiales", "press": "?Button11"},
    {"window": "Exportación MUTRA", "press": "Aceptar"}])");
  HostRun r = runHost("run --db " + db + " --user demo --script links.json TVRN:MNUWINSPE");
  EXPECT_EQ(r.status, 1) << r.out;
  // The message names the procedure that was started from the command line, not the export window
  // in which the error arose.
  EXPECT_NE(r.out.find("El procedimiento TVRN:MNUWINSPE terminó con un error: "), std::string::npos) << r.out;
}

// A period run leaves its journal, which `history` gives back to scripts, newest first.
TEST(HostCommandLine, HistoryListsThePeriodRuns) {
  test::WorkFolder folder;
  const std::string db = "sqlite:" + (folder.path() / "qxvrn.db").string();
  ASSERT_EQ(runHost("demo-db --db " + db + " --employees 20 --seed 3").status, 0);
  folder.write("period.json", "[" + kPeriodSelection + R"(
    {"window": "Enlaces Especiales", "press": "?Button5"},
    {"window": "Consolidacion de Novedades", "press": "Aceptar"},
    {"window": "Enlaces Especiales", "press": "?Button11"},
    {"window": "Exportación MUTRA", "press": "Aceptar"}])");
  ASSERT_EQ(runHost("run --db " + db + " --user demo --script period.json TVRN:MNUWINSPE").status, 0);
  HostRun r = runHost("history --db " + db + " --json");
  ASSERT_EQ(r.status, 0) << r.out;
  nlohmann::json rows = nlohmann::json::parse(r.out);
  // One script gives two rows, because the consolidation and the export each record their own run.
  // The export was accepted last and so comes first.
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_EQ(rows[0]["procedimiento"], "Tvrn:WdwExpMUT");
  EXPECT_EQ(rows[1]["procedimiento"], "Tvrn:WinConsol");
  for (const auto& row : rows) {
    EXPECT_EQ(row["usuario"], "demo");
    // Year, month and period are joined without separators: 2024, 06 and 02 give 20240602.
    EXPECT_EQ(row["periodo"], "20240602");
    EXPECT_EQ(row["resultado"], "C");
    // A SHA-256 digest has 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(row["sha256"].get<std::string>().size(), 64u);
    EXPECT_GT(row["lineas"].get<int>(), 0);
  }
  // A period without runs still prints a JSON array, an empty one, so a script can parse the
  // output in either case.
  EXPECT_EQ(nlohmann::json::parse(runHost("history --db " + db + " --period 20240601 --json").out).size(), 0u);
  HostRun text = runHost("history --db " + db + " --period 20240602");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Tvrn:WinConsol  demo  01/01  20240602  Completado  "), std::string::npos) << text.out;
}

TEST(HostCommandLine, UnknownOrMissingSubcommandExitsWithTwo) {
  EXPECT_EQ(hostMain({"qxvrn"}), 2);
  EXPECT_EQ(hostMain({"qxvrn", "nada"}), 2);
  EXPECT_EQ(hostMain({"qxvrn", "--db"}), 2);
  // The earlier calls check the code inside this process; the executable is started here to read
  // the messages as well.
  HostRun r = runHost("nada");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Subcomando desconocido: nada"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Uso: qxvrn"), std::string::npos);
}

TEST(HostCommandLine, DbOptionIsTakenOutWhereverItStands) {
  std::vector<std::pair<std::string, std::vector<std::string>>> seen;
  ASSERT_TRUE(registerSubcommand({"prueba-db", "", "prueba",
                                  [&](const HostOptions& o, const std::vector<std::string>& a) {
                                    seen.emplace_back(o.db, a);
                                    // The handler returns an unusual code, so getting 7 back shows
                                    // that hostMain passes on the subcommand's own result.
                                    return 7;
                                  }}));
  // A name already taken is refused and the first handler stays, as the following three calls
  // show; the null handler given here is not run.
  EXPECT_FALSE(registerSubcommand({"prueba-db", "", "otra", nullptr}));
  EXPECT_EQ(hostMain({"qxvrn", "prueba-db", "x"}), 7);
  EXPECT_EQ(hostMain({"qxvrn", "--db", "sqlite:/tmp/a.db", "prueba-db", "y"}), 7);
  // A bare -- ends the search for options: it is dropped itself, while the --db after it stays an
  // argument. The handler therefore receives "z" and "--db".
  EXPECT_EQ(hostMain({"qxvrn", "prueba-db", "--db=postgresql://h/d", "z", "--", "--db"}), 7);
  ASSERT_EQ(seen.size(), 3u);
  // Without --db the host falls back to this SQLite file name.
  EXPECT_EQ(seen[0].first, "sqlite:qxvrn.db");
  EXPECT_EQ(seen[0].second, std::vector<std::string>{"x"});
  EXPECT_EQ(seen[1].first, "sqlite:/tmp/a.db");
  EXPECT_EQ(seen[2].first, "postgresql://h/d");
  EXPECT_EQ(seen[2].second, (std::vector<std::string>{"z", "--db"}));
  EXPECT_NE(usageText().find("prueba-db"), std::string::npos);
}

TEST(HostCommandLine, ProceduresListsTheExportTable) {
  HostRun r = runHost("procedures");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("TVRN:WDWEXPMUT\tTvrn:WdwExpMUT\tExportación MUTRA\n"), std::string::npos) << r.out;
  // An entry without a procedure name and title keeps both tabs, so every line checked here splits
  // into three columns.
  EXPECT_NE(r.out.find("QXVRN:INIT\t\t\n"), std::string::npos);
}

TEST(HostCommandLine, CallRunsOneProcedureBetweenInitAndKill) {
  // The process number keeps test programs running at the same time from sharing one file.
  fs::path db = fs::temp_directory_path() / ("qxvrn_call_" + std::to_string(::getpid()) + ".db");
  HostRun r = runHost("--db sqlite:" + db.string() + " call TVRN:SRCIMPTUR");
  fs::remove(db);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("GLOBALRESPONSE="), std::string::npos) << r.out;
  HostRun bad = runHost("call TVRN:NOEXISTE");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("El módulo no exporta el procedimiento TVRN:NOEXISTE."), std::string::npos) << bad.out;
  // TVRN:FRMCCM takes no text, so a further argument counts as a wrong call and gives 2, like an
  // unknown name.
  HostRun arg = runHost("call TVRN:FRMCCM archivo.txt");
  EXPECT_EQ(arg.status, 2);
}

}  // namespace
}  // namespace qx::host
