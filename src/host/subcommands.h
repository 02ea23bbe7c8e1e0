// The host's subcommands: `qxvrn [--db DB] SUBCOMMAND ARGS...`. Each subcommand lives in its own
// source file of the host and enrols itself with one QXVRN_SUBCOMMAND line.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::host {

// Options the host takes before handing over to a subcommand.
struct HostOptions {
  std::string db = "sqlite:qxvrn.db";  // --db: sqlite:PATH, a plain path, or postgresql://...
};

struct Subcommand {
  std::string name;     // e.g. "demo-db"
  std::string usage;    // arguments after the name, e.g. "NOMBRE [ARGUMENTO]"
  std::string summary;  // one line in Spanish for the usage text
  // Runs with the arguments after the name (--db already taken out); returns the exit status.
  std::function<int(const HostOptions&, const std::vector<std::string>&)> run;
  bool internal = false;  // started by the host itself; not in the usage text
};

// Enrols a subcommand; false (and no change) when the name is taken.
bool registerSubcommand(Subcommand s);
// nullptr when there is none of that name.
const Subcommand* findSubcommand(std::string_view name);
// Every subcommand, by name.
std::vector<const Subcommand*> subcommands();

// The usage text listing every subcommand.
std::string usageText();

// The host's command line: takes out "--db X" / "--db=X" (anywhere before a "--"), picks the
// subcommand and runs it. Unknown or missing subcommand: a message and exit status 2.
int hostMain(const std::vector<std::string>& argv);

}  // namespace qx::host

// At namespace scope in the subcommand's source file.
#define QXVRN_SUBCOMMAND_CAT2(a, b) a##b
#define QXVRN_SUBCOMMAND_CAT(a, b) QXVRN_SUBCOMMAND_CAT2(a, b)
#define QXVRN_SUBCOMMAND(...)                                                              \
  [[maybe_unused]] static const bool QXVRN_SUBCOMMAND_CAT(qxvrn_subcommand_, __LINE__) = \
      ::qx::host::registerSubcommand(::qx::host::Subcommand{__VA_ARGS__})
