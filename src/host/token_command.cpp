// `qxvrn token`: the API tokens of the unattended calls (api_tokens.h).
//
//   token add NAME --procedure PROC... [--user USER]
//        a new token for the procedures named, running as USER (NAME when not given, a user of the
//        suite); its secret is printed once, on standard output, and never again.
//   token revoke NAME
//        the token stops working at once.
//
// Exit status 0 done, 1 refused (nothing changed), 2 bad usage.
#include <iostream>
#include <string>
#include <vector>

#include "host/api_tokens.h"
#include "host/subcommands.h"
#include "platform/core/text.h"
#include "platform/db/database.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"

namespace qx::host {

namespace {

const char* kUsage =
    "Uso: qxvrn token add NOMBRE --procedure PROCEDIMIENTO... [--user USUARIO]\n"
    "     qxvrn token revoke NOMBRE\n";

// Looks a token up by name whether or not it is active. When it returns true, t holds the stored
// row, and revoke() relies on that to change one field and write it back.
bool named(dict::Table& t, const std::string& name) {
  t.rec().clear();
  t.rec().setText("NOMBRE", name);
  return t.fetch("TKNLLAVE");
}

int add(const std::vector<std::string>& args) {
  std::string name, user;
  std::vector<std::string> procedures;
  // While this is set, bare words are procedures and not the name. "CI --procedure A B --user U"
  // gives the name CI, the procedures A and B, and the user U; --user ends the list, so a bare
  // word after it is a name again.
  bool inProcedures = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--procedure") inProcedures = true;
    else if (args[i] == "--user" && i + 1 < args.size()) user = args[++i], inProcedures = false;
    else if (args[i].rfind("--", 0) == 0) return std::cerr << "Opción desconocida: " << args[i] << "\n" << kUsage, 2;
    else if (inProcedures) procedures.push_back(upper(args[i]));
    else if (name.empty()) name = args[i];
    else return std::cerr << "Sobran argumentos.\n" << kUsage, 2;
  }
  // The comma operator prints the text and then yields the exit status; the other refusals use the
  // same form.
  if (name.empty() || procedures.empty()) return std::cerr << kUsage, 2;
  if (user.empty()) user = name;
  dict::Table usr(dict::tableDef("USR"));
  usr.rec().setText("USUARIO", user);
  if (!usr.fetch("USRLLAVE")) return std::cerr << "El usuario " << user << " no existe.\n", 1;
  std::string list;
  // The procedures go into one field separated by single spaces, so A and B become "A B". The
  // limit below counts the bytes of this joined text, spaces included.
  for (const std::string& p : procedures) list += (list.empty() ? "" : " ") + p;
  if (list.size() > 1000) return std::cerr << "Demasiados procedimientos para una ficha.\n", 1;
  dict::Table t(dict::tableDef("TKN"));
  // A revoked token keeps its row, so its name stays taken and is refused here.
  if (named(t, name)) return std::cerr << "Ya existe una ficha llamada " << name << ".\n", 1;
  const std::string secret = newTokenSecret();
  t.rec().clear();
  t.rec().setText("NOMBRE", name);
  // The row receives the hash and not the secret, so the secret cannot be read back from the table
  // later.
  t.rec().setText("HASH", tokenHash(secret));
  t.rec().setText("USUARIO", user);
  t.rec().setText("PROCESOS", list);
  t.rec().setFlag("ACTIVO", 1);
  if (!t.add()) return 1;
  // Printed after the row is stored, so a failed add shows no secret. The secret goes to standard
  // output and the advice to standard error, which lets a script capture the secret alone.
  std::cout << secret << "\n";
  std::cerr << "Guarde la ficha ahora: no se mostrará de nuevo.\n";
  return 0;
}

int revoke(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::cerr << kUsage, 2;
  dict::Table t(dict::tableDef("TKN"));
  if (!named(t, args[0])) return std::cerr << "No existe la ficha " << args[0] << ".\n", 1;
  // Revoking clears the flag and keeps the row with its user and procedures.
  t.rec().setFlag("ACTIVO", 0);
  if (!t.put()) return 1;
  std::cerr << "Ficha " << args[0] << " revocada.\n";
  return 0;
}

int tokenMain(const HostOptions& opts, const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "add" && args[0] != "revoke")) return std::cerr << kUsage, 2;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    std::shared_ptr<db::Database> database = db::open(opts.db, db::OpenMode::Existing);
    dict::ensureSchema(*database);
    dict::useDatabase(database);
    // Declared after useDatabase(), so the shared database is released on return and also when
    // add() or revoke() throws.
    struct Release {
      ~Release() { dict::useDatabase(nullptr); }
    } release;
    return args[0] == "add" ? add(rest) : revoke(rest);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace

QXVRN_SUBCOMMAND("token", "add NOMBRE --procedure PROC... [--user USUARIO] | revoke NOMBRE",
                 "administra las fichas de las llamadas desatendidas", tokenMain);

}  // namespace qx::host
