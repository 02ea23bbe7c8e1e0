/*
 * Creates users, sets their rights on procedures and lists them, working on the dictionary's
 * tables. userCommand() checks the action's name, opens the database and makes it the shared one,
 * runs the action, and releases the database whether the action returns or throws. The actions
 * report a refusal by throwing Refused, which becomes a message and status 1; a missing or unknown
 * action gives 2 before the database is touched. Input and output go through UserIo, so the same
 * code serves a terminal and piped streams.
 */
#include "host/user_command.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/db/database.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/qsf55.h"
#include "suite/qsf55/signin.h"

namespace qx::host {

namespace {

using dict::Query;
using dict::Table;

const char* kUsage =
    "Uso: qxvrn user add NOMBRE [--company C] [--group G] [--name \"...\"]\n"
    "     qxvrn user grant NOMBRE PROCEDIMIENTO... [--add] [--change] [--delete] [--view-only] [--all]\n"
    "     qxvrn user list\n";

// Not derived from std::exception, so the handlers for database and runtime errors do not catch
// it; userCommand() has a handler of its own for it.
struct Refused {
  std::string message;
};

// Echo off while the password is typed, back on however the read ends.
class NoEcho {
 public:
  NoEcho() : ok_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!ok_) return;
    termios t = saved_;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input that was typed but not yet read, so keys pressed before the
    // echo went off do not become part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
  }
  ~NoEcho() {
    if (ok_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }

 private:
  // Must stay declared before ok_: members are initialised in this order, and the initialiser of
  // ok_ fills saved_. The other way round, the zeroing would come after the settings had been
  // read.
  termios saved_{};
  bool ok_;
};

std::string readLine(UserIo& io, const char* prompt) {
  std::string line;
  if (io.terminal) {
    io.err << prompt << std::flush;
    {
      NoEcho quiet;
      std::getline(io.in, line);
    }
    // The Enter key was not echoed, so the line is ended here.
    io.err << "\n";
  } else {
    std::getline(io.in, line);
  }
  // Piped text with CR LF line ends would otherwise leave the carriage return in the password. At
  // end of input the line stays empty, and readPassword() refuses it.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

constexpr std::size_t kShortestPassword = 10;

std::string readPassword(UserIo& io) {
  std::string pw = readLine(io, "Clave: ");
  if (pw.empty()) throw Refused{"La clave no puede quedar vacía."};
  // Measured with u8len and not in bytes, so an accented letter does not count double. Ten is
  // accepted and nine is refused.
  if (u8len(pw) < kShortestPassword)
    throw Refused{"La clave debe tener al menos " + std::to_string(kShortestPassword) + " caracteres."};
  // The second reading is asked for at a terminal, where typing is not visible. Piped input
  // supplies the password once, on a single line.
  if (io.terminal && readLine(io, "Repita la clave: ") != pw) throw Refused{"Las claves no coinciden."};
  return pw;
}

// The application code from the installation parameters. grant() uses it both to find the
// registered procedures and as part of the key of the rights it writes, so a missing or blank
// value stops the grant.
std::string application() {
  Table ins(dict::tableDef("INS"));
  ins.rec().setText("CLAVE", "APLICACION");
  if (!ins.fetch("INSLLAVE") || blank(ins.rec().text("VALOR")))
    throw Refused{"Falta el código de la aplicación en los parámetros de instalación (INS APLICACION)."};
  return ins.rec().text("VALOR");
}

bool userExists(const std::string& name) {
  Table usr(dict::tableDef("USR"));
  usr.rec().setText("USUARIO", name);
  return usr.fetch("USRLLAVE");
}

// A name with its blanks taken out, upper-cased: two names alike here are too alike to tell apart.
std::string lookalike(std::string_view name) {
  // "Caja 1" and "CAJA1" both become "CAJA1" and so count as the same name.
  std::string s;
  for (char c : name)
    if (c != ' ') s += c;
  return upper(s);
}

// The existing user whose name differs from name only in case or blanks; empty when none.
std::string similarUser(const std::string& name) {
  const std::string key = lookalike(name);
  // Reads through the users in key order and stops at the first match, because the folded name is
  // not a stored key. add() tests for the exact name first, so a match found here is a different
  // spelling.
  Table usr(dict::tableDef("USR"));
  usr.query(Query().orderByKey("USRLLAVE"));
  while (usr.next())
    if (lookalike(usr.rec().text("USUARIO")) == key) return rtrimmed(usr.rec().text("USUARIO"));
  return {};
}

// Control characters shown as \xNN, so a name cannot move the terminal's cursor or colours.
std::string printable(std::string_view s) {
  std::string out;
  // Read as unsigned, so the bytes of UTF-8 letters, 0x80 and above, are not mistaken for control
  // characters and pass unchanged.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) {
      // Room for the backslash, the x, two digits and the closing null; an escape byte comes out
      // as \x1B.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Splits "--opt value" pairs and flags from the positional arguments.
struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> values;
  std::set<std::string> flags;
};

// Accepts "--opt value" and "--opt=value" for the names in withValue, and a bare word for those in
// flags. A flag written with "=" is refused, as is a name in neither set.
Args parse(const std::vector<std::string>& args, const std::set<std::string>& withValue,
           const std::set<std::string>& flags) {
  Args a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s.rfind("--", 0) != 0) {
      a.positional.push_back(s);
      continue;
    }
    std::string name = s, value;
    bool inline_ = false;
    // Split at the first equals sign, so "--name=a=b" gives the value "a=b".
    if (auto eq = s.find('='); eq != std::string::npos) {
      name = s.substr(0, eq);
      value = s.substr(eq + 1);
      inline_ = true;
    }
    if (withValue.count(name)) {
      if (!inline_) {
        if (i + 1 >= args.size()) throw Refused{"Falta el valor de " + name + "."};
        value = args[++i];
      }
      a.values.emplace_back(name, value);
    } else if (flags.count(name) && !inline_) {
      a.flags.insert(name);
    } else {
      throw Refused{"Opción desconocida: " + s + "."};
    }
  }
  return a;
}

// A repeated option takes its last value. One that was not given yields empty text, which add()
// stores as it is.
std::string valueOf(const Args& a, const std::string& name) {
  std::string v;
  for (const auto& [n, val] : a.values)
    if (n == name) v = val;
  return v;
}

int add(const std::vector<std::string>& args, UserIo& io) {
  Args a = parse(args, {"--company", "--group", "--name"}, {});
  if (a.positional.size() != 1) throw Refused{std::string("Indique un solo nombre de usuario.\n") + kUsage};
  const std::string name = a.positional[0];
  if (blank(name) || u8len(name) > 20) throw Refused{"El nombre de usuario debe tener de 1 a 20 caracteres."};
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) throw Refused{"El nombre de usuario no puede llevar caracteres de control."};
  // The name is checked in full before the password is asked for, so nobody types a password for a
  // user who will be refused.
  if (userExists(name)) throw Refused{"El usuario " + name + " ya existe."};
  if (std::string other = similarUser(name); !other.empty())
    throw Refused{"Ya existe el usuario " + other + ", que solo se distingue de " + name + " en mayúsculas o espacios."};
  std::string hash = qsf55::hashPassword(readPassword(io));
  Table usr(dict::tableDef("USR"));
  dict::Record& r = usr.rec();
  r.clear();
  r.setText("USUARIO", name);
  r.setText("NOMBRE", valueOf(a, "--name"));
  r.setText("COMPANIA", valueOf(a, "--company"));
  r.setText("GRUPO", valueOf(a, "--group"));
  r.setText("CLAVE", hash);
  r.setFlag("ACTIVO", 1);
  if (!usr.add()) throw Refused{"No se pudo crear el usuario " + name + "."};
  io.out << "Usuario " << name << " creado.\n";
  return 0;
}

int grant(const std::vector<std::string>& args, UserIo& io) {
  Args a = parse(args, {}, {"--add", "--change", "--delete", "--view-only", "--all"});
  if (a.positional.empty()) throw Refused{std::string("Indique el usuario.\n") + kUsage};
  const std::string name = a.positional[0];
  // The first positional word is the user and the rest are procedures.
  std::vector<std::string> procs(a.positional.begin() + 1, a.positional.end());
  if (procs.empty() && !a.flags.count("--all"))
    throw Refused{std::string("Indique los procedimientos o --all.\n") + kUsage};
  if (!userExists(name)) throw Refused{"El usuario " + name + " no existe."};
  const std::string app = application();

  std::vector<std::string> known;
  {
    Table prc(dict::tableDef("PRC"));
    prc.query(Query().eq("APLICACION", app).orderByKey("PRCLLAVE"));
    while (prc.next()) known.push_back(prc.rec().text("PROCESO"));
  }
  std::vector<std::string> chosen;
  // --all covers what is registered for the application; procedures named as well are added after
  // it.
  if (a.flags.count("--all")) chosen = known;
  // Named in any case; kept as the application registers it.
  for (const std::string& p : procs) {
    // The security procedure is accepted even when the application does not register it, but then
    // it has to be named, since --all takes the registered list alone.
    std::string found = upper(rtrimmed(p)) == qsf55::kSecurityProcedure ? qsf55::kSecurityProcedure : "";
    for (const std::string& k : known)
      if (found.empty() && upper(k) == upper(rtrimmed(p))) found = k;
    if (found.empty()) throw Refused{"El procedimiento " + p + " no está registrado en la aplicación " + app + "."};
    chosen.push_back(found);
  }

  db::Connection& c = dict::database()->connection();
  // The names have all been resolved by now, so a misspelt one stops the grant before anything is
  // written. The commit is reached after the last row is saved; a refusal in the loop leaves
  // before it.
  db::Transaction tx(c);
  int n = 0;
  for (const std::string& p : chosen) {
    Table der(dict::tableDef("DER"));
    dict::Record& r = der.rec();
    r.setText("USUARIO", name);
    r.setText("APLICACION", app);
    r.setText("PROCESO", p);
    bool found = der.fetch("DERLLAVE");
    // Each flag is written, set or not, so a grant replaces the earlier rights and does not add to
    // them. Granting with --add --change and later with --view-only leaves A_ADI and A_MOD at 0
    // and A_VERONLY at 1.
    r.setFlag("A_ADI", a.flags.count("--add") ? 1 : 0);
    r.setFlag("A_MOD", a.flags.count("--change") ? 1 : 0);
    r.setFlag("A_BOR", a.flags.count("--delete") ? 1 : 0);
    r.setFlag("A_VERONLY", a.flags.count("--view-only") ? 1 : 0);
    if (!(found ? der.put() : der.add())) throw Refused{"No se pudieron guardar los derechos de " + p + "."};
    ++n;
  }
  tx.commit();
  io.out << "Derechos de " << name << " guardados en " << n << " procedimiento" << (n == 1 ? "" : "s") << ".\n";
  return 0;
}

int list(const std::vector<std::string>& args, UserIo& io) {
  if (!args.empty()) throw Refused{std::string("user list no lleva argumentos.\n") + kUsage};
  io.out << u8pad("USUARIO", 20) << " " << u8pad("COMPAÑÍA", 20) << " " << u8pad("GRUPO", 5) << " "
         << u8pad("ACTIVO", 6) << " " << u8pad("PROCEDIMIENTOS", 14) << " NOMBRE\n";
  Table usr(dict::tableDef("USR"));
  usr.query(Query().orderByKey("USRLLAVE"));
  Table der(dict::tableDef("DER"));
  while (usr.next()) {
    const dict::Record& r = usr.rec();
    // Counts the user's rows of rights under any application, whatever their flags.
    std::int64_t granted = der.count(Query().eq("USUARIO", r.text("USUARIO")));
    // Stored text goes through printable() before padding, so the width is worked out on what is
    // shown.
    io.out << u8pad(printable(r.text("USUARIO")), 20) << " " << u8pad(printable(r.text("COMPANIA")), 20) << " "
           << u8pad(printable(r.text("GRUPO")), 5) << " " << u8pad(r.flag("ACTIVO") ? "sí" : "no", 6) << " "
           << u8pad(std::to_string(granted), 14) << " " << printable(r.text("NOMBRE")) << "\n";
  }
  return 0;
}

}  // namespace

int userCommand(const HostOptions& opts, const std::vector<std::string>& args, UserIo io) {
  if (args.empty()) {
    io.err << kUsage;
    return 2;
  }
  const std::string& sub = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (sub != "add" && sub != "grant" && sub != "list") {
    io.err << "Acción desconocida: " << sub << "\n" << kUsage;
    return 2;
  }
  int rc = 1;
  try {
    std::shared_ptr<db::Database> database = db::open(opts.db, db::OpenMode::Existing);
    dict::ensureSchema(*database);
    dict::useDatabase(database);
    try {
      rc = sub == "add" ? add(rest, io) : sub == "grant" ? grant(rest, io) : list(rest, io);
    } catch (...) {
      // The shared database is released before the exception travels on to the handlers below,
      // which turn it into a message and status 1.
      dict::useDatabase(nullptr);
      throw;
    }
    dict::useDatabase(nullptr);
  } catch (const Refused& r) {
    io.err << r.message << "\n";
    return 1;
  } catch (const db::Error& e) {
    io.err << "Error de base de datos: " << e.what() << "\n";
    return 1;
  } catch (const std::runtime_error& e) {
    io.err << e.what() << "\n";
    return 1;
  }
  return rc;
}

namespace {

int userMain(const HostOptions& opts, const std::vector<std::string>& args) {
  // The terminal test looks at standard input alone, so redirecting the output does not turn off
  // the prompt and the hidden typing.
  return userCommand(opts, args, UserIo{std::cin, isatty(STDIN_FILENO) == 1, std::cout, std::cerr});
}

}  // namespace

QXVRN_SUBCOMMAND("user", "add NOMBRE [--company C] [--group G] [--name \"...\"] | grant NOMBRE PROC... "
                 "[--add] [--change] [--delete] [--view-only] [--all] | list",
                 "administra los usuarios y sus derechos", userMain);

}  // namespace qx::host
