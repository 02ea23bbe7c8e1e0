/*
 * Implements the demo-db command and the steps it is made of. demoDbMain parses the options, opens
 * the database, looks for existing payroll tables and drops them only with consent, then has
 * createDemoDatabase build the schema and fill it. The drop and the fill each commit their own
 * transaction, the drop first. The generated password travels back in DemoResult, is printed once
 * and is then wiped from memory.
 */
#include "host/demo_db.h"

#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/demo/company.h"
#include "platform/core/text.h"
#include "platform/db/statement.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/schema.h"

namespace qx::host {
namespace {

// Accepts plain decimal digits only, so signs, spaces and an empty string are refused. The limit
// of 18 digits keeps the value below 10^18, which fits a long long, so std::stoll cannot throw.
// out is assigned before the minimum is tested: "0" with min 1 sets it to 0 and returns false.
bool parseNumber(const std::string& s, long long min, long long& out) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoll(s);
  return out >= min;
}

// Anything but an explicit yes counts as no, including an empty line and end of input.
bool askReplace(const std::string& where) {
  std::cout << "La base de datos " << where << " ya tiene tablas de nómina. ¿Reemplazarla? (s/N) " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  answer = lower(trimmed(answer));
  return answer == "s" || answer == "si" || answer == "sí" || answer == "y" || answer == "yes";
}

}  // namespace

DemoResult createDemoDatabase(db::Database& database, const DemoOptions& options) {
  if (options.employees < 1) throw std::invalid_argument("El número de empleados debe ser al menos 1");
  // libsodium must be initialised before its random and hashing functions are used. A repeated
  // call returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("No se pudo iniciar libsodium");
  dict::ensureSchema(database);
  DemoResult result;
  db::Connection& c = database.connection();
  db::Transaction tx(c);
  demo::writeCompany(c, options, result);
  // The result is returned only after this commit, so the caller never reports a user or row
  // counts that were not stored.
  tx.commit();
  return result;
}

std::vector<std::string> existingPayrollTables(db::Database& database) {
  db::Connection& c = database.connection();
  std::vector<std::string> names;
  for (const dict::TableDef& t : dict::allTables()) names.push_back(t.prefix);
  // Added by hand to the names from allTables(): dropPayrollTables removes only what this function
  // finds, so without this line the version table would survive a replacement.
  names.push_back("QXSCHEMA");
  std::vector<std::string> found;
  for (const std::string& n : names)
    if (db::tableExists(c, n)) found.push_back(n);
  return found;
}

// The names are collected before the transaction opens. SQLite and PostgreSQL both roll back DROP
// TABLE, so a failure halfway leaves all the tables in place.
void dropPayrollTables(db::Database& database) {
  std::vector<std::string> tables = existingPayrollTables(database);
  db::Connection& c = database.connection();
  db::Transaction tx(c);
  for (const std::string& t : tables) c.exec(db::dropTable(c.dialect(), t).sql);
  tx.commit();
}

int demoDbMain(const std::vector<std::string>& args) {
  std::string where;
  DemoOptions options;
  bool force = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current option and moves i onto it, so the loop does not read
    // the value as an option. Returns false, leaving out unchanged, when the option is the last
    // argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--db") {
      // value() must run first because it fills where; the second test then rejects an explicit
      // empty string.
      if (!value(where) || where.empty()) {
        std::cerr << "Falta la base de datos después de --db\n";
        return 2;
      }
    } else if (a == "--employees") {
      // The upper bound also makes the later cast to int lossless.
      if (!value(v) || !parseNumber(v, 1, n) || n > 1000000) {
        std::cerr << "--employees necesita un número de empleados entre 1 y 1000000\n";
        return 2;
      }
      options.employees = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!value(v) || !parseNumber(v, 0, n)) {
        std::cerr << "--seed necesita un número entero no negativo\n";
        return 2;
      }
      options.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--force") {
      force = true;
    } else {
      std::cerr << "Opción desconocida: " << a << "\nUso: qxvrn demo-db --db BD [--employees N] [--seed S] [--force]\n";
      return 2;
    }
  }
  if (where.empty()) {
    std::cerr << "Falta --db: la base de datos que se va a crear (sqlite:RUTA o postgresql://...)\n";
    return 2;
  }
  try {
    std::shared_ptr<db::Database> database = db::open(where);
    if (!existingPayrollTables(*database).empty()) {
      bool replace = force;
      // The question is asked only when standard input is a terminal. A script without --force is
      // not left waiting for an answer: it gets the refusal below and exit status 1.
      if (!replace && isatty(STDIN_FILENO)) replace = askReplace(database->displayName());
      if (!replace) {
        std::cerr << "La base de datos " << database->displayName()
                  << " ya tiene tablas de nómina y no se reemplazó. Use --force para reemplazarla.\n";
        return 1;
      }
      dropPayrollTables(*database);
    }
    DemoResult r = createDemoDatabase(*database, options);
    std::cout << "Base de datos de demostración creada en " << database->displayName() << ": "
              << r.rows["EMP"] << " empleados, " << r.rows["MLQ"] << " movimientos liquidados.\n";
    std::cout << "Usuario: " << r.user << "  Clave: " << r.password << "\n" << std::flush;
    // The link parameters name files under .\salidas\ of the working directory: make it usable.
    std::error_code ec;
    // The rows are already committed here, so a folder that cannot be created gives a warning and
    // the exit status stays 0. A folder that already exists is not an error.
    std::filesystem::create_directories("salidas", ec);
    if (ec) std::cerr << "No se pudo crear la carpeta de salida salidas: " << ec.message() << "\n";
    else std::cout << "Carpeta de salida: " << std::filesystem::absolute("salidas").string() << "\n";
    // sodium_memzero is used because a plain memset on a string about to be destroyed may be
    // optimised away.
    sodium_memzero(r.password.data(), r.password.size());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "No se pudo crear la base de datos de demostración: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace qx::host
