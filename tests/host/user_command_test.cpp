/*
 * Runs the user administration command in-process against a test database, once for each backend,
 * and judges it by its exit code, its captured output and the rows it leaves in USR and DER. The
 * fixture feeds input through a string stream and reads the tables over its own connection, so
 * what the command prints and what it stores are checked apart. The one test is a chain: the
 * schema must exist before rows are seeded, marta before the refusals and grants, and the closing
 * sign-in relies on the hash stored at the start.
 */
#include "host/user_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "suite/dictionary/database.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/qsf55.h"
#include "suite/qsf55/signin.h"
#include "support/test_db.h"

namespace qx::host {
namespace {

class UserCommandTest : public test::BackendTest {
 protected:
  struct Result {
    int rc;
    std::string out, err;
  };
  // The command receives only the database's location and opens it from there; input is what it
  // would read from the keyboard, including the newline that ends a password.
  Result user(std::vector<std::string> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    HostOptions opts;
    opts.db = testDb().location();
    int rc = userCommand(opts, args, UserIo{in, false, out, err});
    return {rc, out.str(), err.str()};
  }
  void exec(const std::string& sql) { db().connection().execute(sql); }
  // The database set with useDatabase is cleared first, so the dictionary holds no pointer to it
  // while the base fixture cleans up.
  void TearDown() override {
    dict::useDatabase(nullptr);
    BackendTest::TearDown();
  }
  // Packs the four flags into one string in the order add, change, delete, view-only, so "1001" is
  // add plus view-only. A missing row gives "none", which differs from "0000", a row that grants
  // nothing.
  std::string rights(const std::string& u, const std::string& p) {
    auto c = db().connection().query(
        "SELECT A_ADI, A_MOD, A_BOR, A_VERONLY FROM DER WHERE USUARIO = ? AND PROCESO = ?", {u, p});
    if (!c->next()) return "none";
    std::string s;
    for (int i = 0; i < 4; ++i) s += std::to_string(c->integer(i));
    return s;
  }
};

TEST_P(UserCommandTest, AddGrantAndList) {
  ASSERT_EQ(user({"list"}).rc, 0);  // creates the schema
  // NOMINA is the application being administered. Tvrn:Ajeno is filed under OTRA, so a grant that
  // names it must be refused and --all must pass it by.
  exec("INSERT INTO INS (CLAVE, VALOR) VALUES ('APLICACION', 'NOMINA')");
  exec("INSERT INTO PRC (APLICACION, PROCESO) VALUES ('NOMINA', 'Tvrn:BrwCCM')");
  exec("INSERT INTO PRC (APLICACION, PROCESO) VALUES ('NOMINA', 'nen012')");
  exec("INSERT INTO PRC (APLICACION, PROCESO) VALUES ('OTRA', 'Tvrn:Ajeno')");

  // Covers both option spellings, the value as the next argument and the value after an equals
  // sign. The blank inside the password belongs to it.
  Result r = user({"add", "marta", "--company", "01", "--group=OPER", "--name", "Marta Gómez"}, "Cl4ve segura\n");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.find("Cl4ve"), std::string::npos);
  EXPECT_EQ(r.err.find("Cl4ve"), std::string::npos);
  {
    auto c = db().connection().query("SELECT CLAVE, COMPANIA, GRUPO, NOMBRE, ACTIVO FROM USR WHERE USUARIO = 'marta'");
    ASSERT_TRUE(c->next());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(c->text(0).rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(c->text(0).find("Cl4ve"), std::string::npos);
    EXPECT_EQ(c->text(1), "01");
    EXPECT_EQ(c->text(2), "OPER");
    EXPECT_EQ(c->text(3), "Marta Gómez");
    EXPECT_EQ(c->integer(4), 1);
  }

  struct Refusal {
    std::vector<std::string> args;
    std::string input;
    int rc;
    std::string message;
  };
  // These need marta to exist already. The first reports the taken name although "otra" is also
  // too short; "corta1234" has 9 characters, one below the minimum. "MARTA" and " Mar ta" collide
  // with marta because case and blanks do not make a name different. An unknown action returns 2,
  // the other refusals 1.
  const Refusal refusals[] = {
      {{"add", "marta"}, "otra\n", 1, "El usuario marta ya existe."},
      {{"add", "pablo"}, "\n", 1, "La clave no puede quedar vacía."},
      {{"add", "pablo"}, "corta1234\n", 1, "La clave debe tener al menos 10 caracteres."},
      {{"add", "MARTA"}, "Cl4ve segura\n", 1, "Ya existe el usuario marta, que solo se distingue de MARTA"},
      {{"add", " Mar ta"}, "Cl4ve segura\n", 1, "Ya existe el usuario marta, que solo se distingue"},
      {{"add", "pa\x1b[2Jblo"}, "Cl4ve segura\n", 1, "El nombre de usuario no puede llevar caracteres de control."},
      {{"add", "pablo", "--color", "x"}, "x\n", 1, "Opción desconocida: --color."},
      {{"grant", "nadie", "nen012"}, "", 1, "El usuario nadie no existe."},
      {{"grant", "marta", "nen012", "Tvrn:Ajeno"}, "", 1,
       "El procedimiento Tvrn:Ajeno no está registrado en la aplicación NOMINA."},
      {{"grant", "marta"}, "", 1, "Indique los procedimientos o --all."},
      {{"borrar", "marta"}, "", 2, "Acción desconocida: borrar"},
  };
  for (const Refusal& f : refusals) {
    Result x = user(f.args, f.input);
    EXPECT_EQ(x.rc, f.rc) << f.message;
    EXPECT_EQ(x.err.rfind(f.message, 0), 0u) << x.err;
  }
  // nen012 is valid and came before the foreign name in that call, so a missing row shows that a
  // grant is all or nothing.
  EXPECT_EQ(rights("marta", "nen012"), "none");  // the refused grant changed nothing

  // Procedures in any case, kept as the application registers them.
  ASSERT_EQ(user({"grant", "marta", "NEN012", "qsf045", "--add", "--view-only"}).rc, 0);
  EXPECT_EQ(rights("marta", "nen012"), "1001");
  EXPECT_EQ(rights("marta", "QSF045"), "1001");
  ASSERT_EQ(user({"grant", "marta", "--all", "--change", "--delete"}).rc, 0);
  // The earlier "1001" is replaced, not merged: a union of both grants would read "1111".
  EXPECT_EQ(rights("marta", "nen012"), "0110");  // exactly the rights named
  EXPECT_EQ(rights("marta", "Tvrn:BrwCCM"), "0110");
  EXPECT_EQ(rights("marta", "Tvrn:Ajeno"), "none");

  Result l = user({"list"});
  ASSERT_EQ(l.rc, 0);
  EXPECT_NE(l.out.find("marta"), std::string::npos);
  EXPECT_NE(l.out.find("Marta Gómez"), std::string::npos);
  EXPECT_EQ(l.out.find("argon2"), std::string::npos);
  // A name written straight into USR cannot drive the terminal: control characters are escaped.
  db().connection().execute("INSERT INTO USR (USUARIO, NOMBRE, ACTIVO) VALUES ('mal', ?, 1)", {std::string("x\x1b[2J")});
  l = user({"list"});
  EXPECT_NE(l.out.find("x\\x1B[2J"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find('\x1b'), std::string::npos);

  // The stored hash signs the user on with that password only.
  dict::useDatabase(database());
  // signIn takes no database argument and works on the one set just above.
  EXPECT_FALSE(qsf55::signIn("marta", "otra").ok);
  EXPECT_TRUE(qsf55::signIn("marta", "Cl4ve segura").ok);
  EXPECT_EQ(qsf55::O_VERIFI("marta", "NOMINA", "Tvrn:BrwCCM"), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, UserCommandTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::host
