// `qxvrn procedures` and `qxvrn call`: the module's export table, and one procedure run by hand.
#include <exception>
#include <iostream>

#include "host/module_loader.h"
#include "host/subcommands.h"
#include "platform/db/database.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"

namespace qx::host {

namespace {

// Needs no database and does not initialise the module: the entries are read straight after
// loading. Fields are separated by tabs, one entry per line.
int listProcedures(const HostOptions&, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "procedures no lleva argumentos.\n";
    return 2;
  }
  try {
    auto module = LoadedModule::load();
    for (const vrn::ExportEntry& e : module->entries())
      std::cout << e.name << '\t' << e.procedure << '\t' << e.title << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

int callProcedure(const HostOptions& opts, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "Uso: qxvrn call NOMBRE [ARGUMENTO]\n";
    return 2;
  }
  try {
    auto module = LoadedModule::load();
    const vrn::ExportEntry* e = module->find(args[0]);
    // Init and Kill entries are reported as not exported because this function runs those two
    // steps itself, around the requested call.
    if (!e || e->kind == vrn::EntryKind::Init || e->kind == vrn::EntryKind::Kill) {
      std::cerr << "El módulo no exporta el procedimiento " << args[0] << ".\n";
      return 2;
    }
    // Checked before the database is opened, so a wrong argument touches no data. A text procedure
    // called without an argument gets an empty string.
    if (args.size() == 2 && e->kind != vrn::EntryKind::TextProcedure) {
      std::cerr << "El procedimiento " << e->name << " no lleva argumento.\n";
      return 2;
    }
    // The database is made current before init(), so the module's start-up and the procedure can
    // both use it.
    dict::useDatabase(db::open(opts.db));
    module->init(nullptr, nullptr);
    module->call(e->name, args.size() == 2 ? args[1] : std::string());
    // Copied before kill(), so the printed value is the one the procedure left, whatever the
    // shutdown does to the globals.
    int response = dict::globals().GLOBALRESPONSE;
    module->kill();
    // The response does not affect the exit status, which is 0 whenever nothing throws. A script
    // has to read this line to learn the procedure's outcome.
    std::cout << "GLOBALRESPONSE=" << response << '\n';
    dict::useDatabase(nullptr);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace

QXVRN_SUBCOMMAND("procedures", "", "lista las entradas que exporta el módulo (nombre, procedimiento, título)",
                 listProcedures);
QXVRN_SUBCOMMAND("call", "NOMBRE [ARGUMENTO]",
                 "inicia el módulo y llama un procedimiento exportado (pruebas de humo)", callProcedure);

}  // namespace qx::host
