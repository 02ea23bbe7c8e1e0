// qxvrn history: the journal of period runs for scripts, newest first.
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/subcommands.h"
#include "platform/core/text.h"
#include "platform/db/database.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/journal.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"

namespace qx::host {

namespace {

const char* kUsage = "Uso: qxvrn history [--period AAAAMMPP] [--json]\n";

// Reads the options, opens the journal table JRN and prints its rows as text or as one JSON array.
// Returns 0 on success, even when no row matches, 1 on a database error and 2 on bad arguments.
int historyMain(const HostOptions& opts, const std::vector<std::string>& args) {
  std::string period;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--period" && i + 1 < args.size()) {
      period = args[++i];
    } else {
      std::cerr << "Opción desconocida: " << args[i] << "\n" << kUsage;
      return 2;
    }
  }
  try {
    std::shared_ptr<db::Database> database = db::open(opts.db);
    dict::ensureSchema(*database);
    // The Table below is given no connection, so the current database has to be set before it is
    // used.
    dict::useDatabase(database);
    dict::Table jrn(dict::tableDef("JRN"));
    // One record serves both directions: it carries the search value into scan(), and each next()
    // puts the row read into it.
    dict::Record& r = jrn.rec();
    if (period.empty()) {
      jrn.query(dict::Query().orderByKey("JRNLLAVE"));
    } else {
      // scan() receives no period, so the value has to be in the record beforehand. Clearing first
      // keeps other fields from holding anything left over.
      r.clear();
      r.setText("PERIODO", period);
      jrn.scan("JRNLLAVE1", 1);
    }
    // Created explicitly as an array so that an empty journal prints [] instead of null.
    nlohmann::json rows = nlohmann::json::array();
    while (jrn.next()) {
      if (json) {
        // Texts lose their trailing blanks. The total is cut to whole units, not rounded: 1234.75
        // becomes 1234. The outcome stays as the stored code, whereas the text listing passes it
        // through runOutcomeText.
        rows.push_back({{"procedimiento", rtrimmed(r.text("PROCEDIMIENTO"))},
                        {"usuario", rtrimmed(r.text("USUARIO"))},
                        {"tipo_nom", rtrimmed(r.text("TIPO_NOM"))},
                        {"clase_nom", rtrimmed(r.text("CLASE_NOM"))},
                        {"periodo", rtrimmed(r.text("PERIODO"))},
                        {"periodo_cont", rtrimmed(r.text("PERIODO_CONT"))},
                        {"inicio", rtrimmed(r.text("INICIO"))},
                        {"fin", rtrimmed(r.text("FIN"))},
                        {"archivo", rtrimmed(r.text("ARCHIVO"))},
                        {"lineas", r.lng("LINEAS")},
                        {"total", static_cast<long long>(r.real("TOTAL"))},
                        {"sha256", rtrimmed(r.text("SHA256"))},
                        {"resultado", rtrimmed(r.text("RESULTADO"))},
                        {"mensaje", rtrimmed(r.text("MENSAJE"))}});
      } else {
        std::cout << rtrimmed(r.text("INICIO")) << "  " << rtrimmed(r.text("PROCEDIMIENTO")) << "  "
                  << rtrimmed(r.text("USUARIO")) << "  " << rtrimmed(r.text("TIPO_NOM")) << "/"
                  << rtrimmed(r.text("CLASE_NOM")) << "  " << rtrimmed(r.text("PERIODO")) << "  "
                  << dict::runOutcomeText(r.text("RESULTADO")) << "  " << rtrimmed(r.text("ARCHIVO")) << "  "
                  << r.lng("LINEAS") << " líneas  " << static_cast<long long>(r.real("TOTAL")) << "  "
                  << rtrimmed(r.text("SHA256"));
        // The message is optional and comes last, so the fields before it keep their order whether
        // or not it is present.
        if (!blank(r.text("MENSAJE"))) std::cout << "  " << rtrimmed(r.text("MENSAJE"));
        std::cout << "\n";
      }
    }
    // JSON is printed only after the last row has been read, so a database error in the loop
    // leaves no truncated document on stdout. Text lines, in contrast, are written as the rows
    // arrive.
    if (json) std::cout << rows.dump(2) << "\n";
    dict::useDatabase(nullptr);
  } catch (const db::Error& e) {
    dict::useDatabase(nullptr);
    std::cerr << "Error de base de datos: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

QXVRN_SUBCOMMAND("history", "[--period AAAAMMPP] [--json]", "el historial de los enlaces y consolidaciones",
                 historyMain);

}  // namespace qx::host
