/*
 * Runs procedures unattended through runCommand and checks the exit status, the texts written and
 * the rows left in the database. The fixture creates the schema and inserts the user ana, her
 * rights and two groupings; run writes the JSON script to a temporary file, calls the command as
 * ana and collects both outputs. The cases expect 0 for a clean run, 1 for a refused user or
 * database, 2 for a wrong call, 3 for a step that does not fit the open window and 4 for a run in
 * which something failed.
 */
#include "host/run_command.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/user_command.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/migrations.h"
#include "support/test_db.h"

namespace qx::host {
namespace {

class RunCommandTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip or failure in the base returns from its own SetUp only, so this one has to look
    // before it uses a database that may not be open.
    if (IsSkipped() || HasFatalFailure()) return;
    dict::ensureSchema(db());
    // Rights are given for two procedures only. A test that runs another one adds its PRC and DER
    // rows first, as the transfer test does.
    for (const char* sql : {
             "INSERT INTO INS (CLAVE, VALOR) VALUES ('APLICACION', 'NOMINA')",
             "INSERT INTO INS (CLAVE, VALOR) VALUES ('EMPRESA', 'Vorn de Colombia S.A.')",
             "INSERT INTO USR (USUARIO, NOMBRE, COMPANIA, GRUPO, CLAVE, ACTIVO) VALUES ('ana', 'Ana', '1', 'G1', 'x', 1)",
             "INSERT INTO PRC (APLICACION, PROCESO) VALUES ('NOMINA', 'nen0060')",
             "INSERT INTO DER (USUARIO, APLICACION, PROCESO, A_ADI, A_MOD, A_BOR, A_VERONLY) "
             "VALUES ('ana', 'NOMINA', 'nen0060', 1, 1, 1, 0)",
             "INSERT INTO PRC (APLICACION, PROCESO) VALUES ('NOMINA', 'Tvrn:WdwExpMUT')",
             "INSERT INTO DER (USUARIO, APLICACION, PROCESO, A_ADI, A_MOD, A_BOR, A_VERONLY) "
             "VALUES ('ana', 'NOMINA', 'Tvrn:WdwExpMUT', 1, 1, 1, 0)",
             "INSERT INTO SFL (TABLA, LOGNAME, SEGC, SEGU, SEGT) VALUES ('ENL', 'LOGENL', ' ', ' ', ' ')",
             "INSERT INTO AGC (AGRUPACION, DESCRIPCION) VALUES ('AJ01', 'Ajustes uno')",
             "INSERT INTO AGC (AGRUPACION, DESCRIPCION) VALUES ('AJ02', 'Ajustes dos')",
         })
      db().connection().execute(sql);
    scriptPath = std::filesystem::temp_directory_path() / test::uniqueName("run_script");
    scriptPath += ".json";
  }
  void TearDown() override {
    std::filesystem::remove(scriptPath);
    // Cleared before the base tears down, so that the suite keeps no pointer to a database that is
    // already closed.
    dict::useDatabase(nullptr);
    BackendTest::TearDown();
  }

  struct Result {
    int rc;
    std::string out, err;
  };
  // The arguments given are placed after the user and the script, so they begin with the
  // procedure's name; an empty list tests a call without a procedure.
  Result run(const std::string& script, std::vector<std::string> args) {
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before the command reads it. Each call overwrites the previous script.
    std::ofstream(scriptPath) << script;
    HostOptions opts;
    opts.db = testDb().location();
    std::vector<std::string> all = {"--user", "ana", "--script", scriptPath.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream out, err;
    int rc = runCommand(opts, all, out, err);
    return {rc, out.str(), err.str()};
  }

  std::filesystem::path scriptPath;
};

// The adjustment-grouping form: a code that does not exist opens the groupings' selection browse;
// the chosen one is saved and the change is logged.
TEST_P(RunCommandTest, FormWithASelectionBrowseWritesTheChangeLog) {
  // ZZ is neither of the two groupings inserted by the fixture, so accepting the field opens the
  // browse, and the steps that follow belong to that window until Seleccionar returns to the form.
  Result r = run(R"([
    {"window": "Registro Parametros de Consolidacion", "set": {"?ENL:AGRUP_AJUSTE": "ZZ"}},
    {"window": "Registro Parametros de Consolidacion", "accept": "?ENL:AGRUP_AJUSTE"},
    {"window": "Agrupaciones de Conceptos", "select": {"Agrupación": "AJ02"}},
    {"window": "Agrupaciones de Conceptos", "press": "Seleccionar"},
    {"window": "Registro Parametros de Consolidacion", "press": "Aceptar"}
  ])",
                 {"NEN0060"});
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  auto enl = db().connection().query("SELECT AGRUP_AJUSTE FROM ENL");
  ASSERT_TRUE(enl->next());
  EXPECT_EQ(enl->text(0), "AJ02");
  auto log = db().connection().query("SELECT ACCION, TABLA, USUARIO FROM LOG ORDER BY ID");
  std::vector<std::string> entries;
  while (log->next()) entries.push_back(std::to_string(log->integer(0)) + log->text(1) + log->text(2));
  // Each text joins ACCION, TABLA and USUARIO, so the order is checked as well: action 9 comes
  // first, then action 1, both on ENL by ana.
  EXPECT_EQ(entries, (std::vector<std::string>{"9ENLana", "1ENLana"}));
}

TEST_P(RunCommandTest, StatusAndMessages) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    int rc;
    std::string out, err;  // texts the output holds
  };
  const std::vector<Case> cases = {
      {"a step for another window", R"([{"window": "Otra Ventana", "press": "Aceptar"}])", {"NEN0060"}, 3, "",
       "Otra Ventana"},
      {"a message box is printed", R"([{"window": "Registro Parametros de Consolidacion", "key": "Alt+F12"}])",
       {"NEN0060"}, 0, "MESSAGE QXVRN VERSION  | Define Seguridad en QXVRN| para el Procedimiento :| ? nen0060\n", ""},
      {"unknown procedure", "[]", {"TVRN:NOEXISTE"}, 2, "", "no exporta"},
      {"argument to a procedure without one", "[]", {"NEN0060", "x"}, 2, "", "no lleva argumento"},
      {"no procedure", "[]", {}, 2, "", "Falta el procedimiento"},
      {"not JSON", "{", {"NEN0060"}, 2, "", "no es JSON"},
      // No work file named: the link stops; going on, the run still ends as failed.
      {"a stop the script goes on from",
       R"([{"window": "Exportación MUTRA", "press": "Aceptar"}, {"answer": "Continuar"}])", {"TVRN:WDWEXPMUT"}, 4,
       "STOP ERROR ABRIENDO MEK", "mostró 1 falla"},
  };
  for (const Case& c : cases) {
    Result r = run(c.script, c.args);
    EXPECT_EQ(r.rc, c.rc) << c.name << ": " << r.err;
    // An empty text is found at position 0 of any output, so a case that gives "" leaves that
    // output unchecked.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.name << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
  }
}

// This answer ends the process instead of returning from runCommand, so the run takes place in a
// child; otherwise the whole test program would stop here. The status is the same 4 as when the
// script goes on after the stop.
TEST_P(RunCommandTest, AStopThatEndsTheHostEndsTheRunAsFailed) {
  EXPECT_EXIT(run(R"([{"window": "Exportación MUTRA", "press": "Aceptar"}, {"answer": "Terminar"}])",
                  {"TVRN:WDWEXPMUT"}),
              ::testing::ExitedWithCode(4), "");
}

// Calls the command directly because run would add the user ana. A refused user gives 1, not the 2
// of a wrong call.
TEST_P(RunCommandTest, AnUnknownUserIsRefused) {
  std::ofstream(scriptPath) << "[]";
  HostOptions opts;
  opts.db = testDb().location();
  std::ostringstream out, err;
  EXPECT_EQ(runCommand(opts, {"--user", "nadie", "--script", scriptPath.string(), "NEN0060"}, out, err), 1);
  EXPECT_FALSE(err.str().empty());
}

// The global transfer run unattended: the loan goes to payroll and the run ends clean; a loan whose
// payroll row is refused stays pending and the run ends with the failure status.
TEST_P(RunCommandTest, UnattendedGlobalTransfer) {
  // Both loans start with an empty ESTADO, and their consecutive numbers let the end of the range
  // decide how many take part.
  for (const char* sql : {
           "INSERT INTO PRC (APLICACION, PROCESO) VALUES ('NOMINA', 'Tvrn:WndGenMSP')",
           "INSERT INTO DER (USUARIO, APLICACION, PROCESO, A_ADI, A_MOD, A_BOR, A_VERONLY) "
           "VALUES ('ana', 'NOMINA', 'Tvrn:WndGenMSP', 1, 1, 1, 0)",
           "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM) VALUES ('E1', 'GOMEZ', 'ANA', '01')",
           "INSERT INTO TNM (TIPO_NOM, DESCRIPCION) VALUES ('01', 'Quincenal')",
           "INSERT INTO CMP (CLASE_PRE, DESCRIPCION) VALUES ('LIB', 'Libre')",
           "INSERT INTO MPC (N_PRESTAMO, EMPLEADO, CLASE_PRE, VALOR, CUOTA, ESTADO) VALUES ('200600000001', 'E1', 'LIB', 500000, 50000, '')",
           "INSERT INTO MPC (N_PRESTAMO, EMPLEADO, CLASE_PRE, VALOR, CUOTA, ESTADO) VALUES ('200600000002', 'E1', 'LIB', 700000, 70000, '')",
       })
    db().connection().execute(sql);
  // RANGE_END is a mark that withEnd replaces in a copy, so the same steps serve both runs. The
  // window's title ends in a space, and the script repeats it as it stands.
  const std::string script = R"([
    {"window": "Transferencia Global de Préstamos a Nómina ", "set": {"?GLO:NRO_INI": "200600000001", "?GLO:NRO_FINAL": "RANGE_END"}},
    {"window": "Transferencia Global de Préstamos a Nómina ", "press": "Aceptar"}
  ])";
  auto withEnd = [&](const std::string& end) {
    std::string s = script;
    s.replace(s.find("RANGE_END"), 9, end);
    return s;
  };
  Result r = run(withEnd("200600000001"), {"TVRN:WNDGENMSP"});
  EXPECT_EQ(r.rc, 0) << r.err << r.out;
  // A missing loan gives "?", so it cannot be mistaken for a pending one, whose state is empty.
  auto state = [&](const char* number) {
    auto c = db().connection().query("SELECT ESTADO FROM MPC WHERE N_PRESTAMO = ?", {std::string(number)});
    return c->next() ? c->text(0) : std::string("?");
  };
  EXPECT_EQ(state("200600000001"), "1");

  // Payroll already holds the next number: the second loan's row is refused.
  auto cns = db().connection().query("SELECT NUMERO FROM CNS WHERE MODULO = 'TVP'");
  // The first transfer drew its number from the TVP counter, so the row must exist by now.
  ASSERT_TRUE(cns->next());
  const std::time_t now = std::time(nullptr);
  char taken[24];
  std::strftime(taken, 5, "%Y", std::localtime(&now));
  // Builds the number that the next transfer will draw: four digits of the year and the counter
  // plus one in eight digits. With the counter at 1 in 2024 that is 202400000002. The text starts
  // at index 4, over the terminator that strftime left after the year.
  std::snprintf(taken + 4, sizeof taken - 4, "%08lld", static_cast<long long>(cns->integer(0) + 1));
  db().connection().execute("INSERT INTO MSP (EMPLEADO, N_PRESTAMO) VALUES ('X', ?)", {std::string(taken)});
  // The range begins again with the first loan, which is already in state 1; the second is the one
  // still pending, and its row meets the number taken above.
  r = run(withEnd("200600000002"), {"TVRN:WNDGENMSP"});
  EXPECT_EQ(r.rc, 4) << r.err << r.out;
  EXPECT_NE(r.out.find("No se pudo transferir el préstamo 200600000002: "), std::string::npos) << r.out;
  // The refused loan keeps its empty state, so a later run can still pick it up.
  EXPECT_EQ(state("200600000002"), "");
}

// Only demo-db creates a database: a mistyped --db must not leave an empty one behind.
TEST(OpenCommandsTest, ADatabaseThatDoesNotExistIsRefusedAndNotCreated) {
  // A new folder of its own ensures that the database file is absent at the start and that a file
  // found there later came from the commands.
  const auto dir = std::filesystem::temp_directory_path() / test::uniqueName("qxvrn_nodb");
  std::filesystem::create_directories(dir);
  const auto missing = dir / "falta.db";
  const auto script = dir / "guion.json";
  std::ofstream(script) << "[]";
  HostOptions opts;
  opts.db = "sqlite:" + missing.string();
  std::ostringstream out, err;
  EXPECT_EQ(runCommand(opts, {"--user", "ana", "--script", script.string(), "NEN0060"}, out, err), 1);
  std::istringstream in;
  // Both commands write to the same error text, which lets the checks below look for one message
  // from each.
  EXPECT_EQ(userCommand(opts, {"list"}, UserIo{in, false, out, err}), 1);
  const std::string said = err.str();
  EXPECT_NE(said.find("No existe la base de datos " + missing.string()), std::string::npos) << said;
  // The second search starts one character after the first hit, so it succeeds only when the
  // message appears twice.
  EXPECT_NE(said.find("No existe", said.find("No existe") + 1), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(missing));
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Db, RunCommandTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::host
