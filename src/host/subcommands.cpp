/*
 * Keeps a table of subcommands by name and dispatches the command line to one of them. Entries
 * arrive through registerSubcommand(), typically while static objects are being initialised, and
 * hostMain() later looks one up after taking out its own options. The table is never reduced, so
 * the pointers handed out by the lookups stay valid after the lock is released.
 */
#include "host/subcommands.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/files/code_page.h"

namespace qx::host {

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, std::unique_ptr<Subcommand>, std::less<>> byName;
};

// Built on first use, so enrolment from another source file works whatever order the static
// objects are initialised in.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

bool registerSubcommand(Subcommand s) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  // The name is copied first because s is moved from in the next statement. If the name is taken,
  // emplace leaves the earlier entry in place and the result is false.
  std::string name = s.name;
  return r.byName.emplace(std::move(name), std::make_unique<Subcommand>(std::move(s))).second;
}

const Subcommand* findSubcommand(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second.get();
}

std::vector<const Subcommand*> subcommands() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  std::vector<const Subcommand*> all;
  for (auto& [name, s] : r.byName) all.push_back(s.get());
  return all;
}

std::string usageText() {
  std::string text =
      "Uso: qxvrn [--db BASE] SUBCOMANDO [ARGUMENTOS...]\n"
      "  --db BASE  base de datos de nómina: sqlite:RUTA, una ruta, o postgresql://...\n"
      "             (por omisión sqlite:qxvrn.db)\n"
      "Subcomandos:\n";
  for (const Subcommand* s : subcommands()) {
    if (s->internal) continue;
    std::string head = "  " + s->name + (s->usage.empty() ? "" : " " + s->usage);
    text += head + "\n      " + s->summary + "\n";
  }
  return text;
}

int hostMain(const std::vector<std::string>& argv) {
  // Salaries and password hashes: what the host creates (the database, work and export files) is
  // readable by its owner and group only.
  ::umask(027);
  HostOptions opts;
  std::vector<std::string> rest;
  bool literal = false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // After a bare "--" the host stops looking for its own options. "--db A run -- --db B" opens A
    // and passes "--db" and "B" to run.
    if (literal) {
      rest.push_back(a);
    } else if (a == "--") {
      literal = true;
    } else if (a == "--db") {
      if (i + 1 >= argv.size()) {
        std::cerr << "Falta el valor de --db.\n" << usageText();
        return 2;
      }
      opts.db = argv[++i];
    } else if (a.rfind("--db=", 0) == 0) {
      opts.db = a.substr(5);
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty() || rest.front() == "--help" || rest.front() == "-h" || rest.front() == "ayuda") {
    std::cerr << usageText();
    // Asking for help succeeds with 0; giving no subcommand prints the same text but counts as bad
    // usage.
    return rest.empty() ? 2 : 0;
  }
  // The installation's code page of the fixed-width files (Windows-1252 unless set).
  if (const char* cp = std::getenv("QXVRN_CODE_PAGE"); cp && *cp) {
    std::string why;
    if (!files::setCodePage(cp, &why)) {
      std::cerr << "QXVRN_CODE_PAGE: " << why << "\n";
      return 2;
    }
  }
  const Subcommand* s = findSubcommand(rest.front());
  if (!s) {
    std::cerr << "Subcomando desconocido: " << rest.front() << "\n" << usageText();
    return 2;
  }
  std::vector<std::string> args(rest.begin() + 1, rest.end());
  return s->run(opts, args);
}

}  // namespace qx::host
