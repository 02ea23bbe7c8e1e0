/*
 * Performs one scripted run from argument parsing to exit status. Cheap checks come first: the
 * arguments, the script file and its steps are settled before the database is opened, and the
 * procedure's name and kind before the module is initialised. After that the driver runs the call,
 * and its status is combined with anything thrown and with the count of failures shown. The module
 * lives in an inner scope, so it is gone before the database is released.
 */
#include "host/run_command.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/module_loader.h"
#include "platform/db/database.h"
#include "platform/ui/driver.h"
#include "platform/ui/scripted_driver.h"
#include "platform/ui/stop_window.h"
#include "suite/dictionary/database.h"
#include "suite/qsf55/signin.h"

namespace qx::host {

namespace {

// The exit status of a run that showed a failure: a fatal stop, a file that could not be written,
// a write that was refused.
constexpr int kRunFailed = 4;

constexpr const char* kUsage = "Uso: qxvrn run --db BASE --user USUARIO --script GUION PROCEDIMIENTO [ARGUMENTO]";

struct RunArgs {
  std::string user, script, procedure, argument;
  bool hasArgument = false;
};

// Empty text when the arguments are fine, else the reason.
std::string parse(const std::vector<std::string>& args, RunArgs& r) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word as the option's value and moves i past it, so the loop does not see that
    // word again. The word is taken as it is, even when it begins with two dashes.
    auto value = [&](std::string& into, const char* opt) -> std::string {
      if (i + 1 >= args.size()) return std::string("Falta el valor de ") + opt + ".";
      into = args[++i];
      return {};
    };
    std::string e;
    if (a == "--user") e = value(r.user, "--user");
    else if (a.rfind("--user=", 0) == 0) r.user = a.substr(7);
    else if (a == "--script") e = value(r.script, "--script");
    else if (a.rfind("--script=", 0) == 0) r.script = a.substr(9);
    else if (a.size() > 2 && a.rfind("--", 0) == 0) e = "Opción desconocida: " + a + ".";
    else rest.push_back(a);
    if (!e.empty()) return e;
  }
  if (r.user.empty()) return "Falta --user.";
  if (r.script.empty()) return "Falta --script.";
  if (rest.empty()) return "Falta el procedimiento.";
  if (rest.size() > 2) return "Sobran argumentos.";
  r.procedure = rest[0];
  // hasArgument tells an empty argument that was given from one left out; the check on the entry's
  // kind depends on this difference.
  if (rest.size() == 2) {
    r.argument = rest[1];
    r.hasArgument = true;
  }
  return {};
}

}  // namespace

int runCommand(const HostOptions& opts, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  RunArgs r;
  if (std::string e = parse(args, r); !e.empty()) {
    err << e << "\n" << kUsage << "\n";
    return 2;
  }
  // The inner block closes the script file as soon as it has been parsed.
  nlohmann::json steps;
  {
    std::ifstream in(r.script);
    if (!in) {
      err << "No se pudo abrir el guion " << r.script << ".\n";
      return 1;
    }
    try {
      steps = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
      err << "El guion " << r.script << " no es JSON válido: " << e.what() << "\n";
      return 2;
    }
  }
  std::unique_ptr<ui::ScriptedDriver> driver;
  try {
    driver = std::make_unique<ui::ScriptedDriver>(steps, out);
  } catch (const std::exception& e) {
    err << "Guion inválido: " << e.what() << "\n";
    return 2;
  }

  // Declared before the database is opened, so each return below releases it. The module is
  // destroyed earlier than this object, which lets a kill made by its destructor still find the
  // database in place.
  struct DatabaseScope {
    ~DatabaseScope() { dict::useDatabase(nullptr); }
  } dbScope;
  try {
    dict::useDatabase(db::open(opts.db, db::OpenMode::Existing));
  } catch (const std::exception& e) {
    err << "No se pudo abrir la base de datos: " << e.what() << "\n";
    return 1;
  }
  qsf55::SignInResult signedIn = qsf55::signInTrusted(r.user);
  if (!signedIn.ok) {
    err << signedIn.message << "\n";
    return 1;
  }

  int status = 0;
  try {
    auto module = LoadedModule::load();
    const vrn::ExportEntry* e = module->find(r.procedure);
    // INIT and KILL are exported names too, but they belong to the life cycle handled below and
    // cannot be asked for as the procedure. Returning here comes before init(), so the module's
    // destructor makes no kill call.
    if (!e || e->kind == vrn::EntryKind::Init || e->kind == vrn::EntryKind::Kill) {
      err << "El módulo no exporta el procedimiento " << r.procedure << ".\n";
      return 2;
    }
    if (r.hasArgument && e->kind != vrn::EntryKind::TextProcedure) {
      err << "El procedimiento " << e->name << " no lleva argumento.\n";
      return 2;
    }
    module->init(nullptr, nullptr);
    // A stop the script answers "Terminar" ends the run as failed.
    ui::installStopWindow([&out] {
      // std::exit does not destroy local objects: neither the module's destructor nor
      // DatabaseScope runs on this path, and the output has to be flushed by hand.
      out.flush();
      std::exit(kRunFailed);
    });
    const std::string name = e->name;
    // The counter is read before and after, and the difference belongs to this run. With 5 before
    // and 7 after, two failures are reported and a status of 0 becomes 4.
    const std::uint64_t failuresBefore = ui::failuresShown();
    // What a procedure throws is read here, while the module that threw it is still loaded.
    try {
      status = driver->run([&] { module->call(name, r.argument); });
      if (status != 0) err << driver->error() << "\n";
    } catch (const std::exception& x) {
      err << "El procedimiento " << name << " terminó con un error: " << x.what() << "\n";
      status = 1;
    } catch (...) {
      err << "El procedimiento " << name << " terminó con un error desconocido.\n";
      status = 1;
    }
    out.flush();
    // A status that is already nonzero is kept, since it says more exactly what stopped the run.
    if (const std::uint64_t failures = ui::failuresShown() - failuresBefore; status == 0 && failures > 0) {
      err << "La ejecución mostró " << failures << (failures == 1 ? " falla." : " fallas.") << "\n";
      status = kRunFailed;
    }
    // Called here and not left to the destructor, so that an exception from it reaches the handler
    // below and gives status 1 in place of the one computed above.
    module->kill();
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
  return status;
}

namespace {

int runSubcommand(const HostOptions& opts, const std::vector<std::string>& args) {
  return runCommand(opts, args, std::cout, std::cerr);
}

}  // namespace

QXVRN_SUBCOMMAND("run", "--user USUARIO --script GUION PROCEDIMIENTO [ARGUMENTO]",
                 "ejecuta un procedimiento con un guion de pasos (controlador de guion)", runSubcommand);

}  // namespace qx::host
