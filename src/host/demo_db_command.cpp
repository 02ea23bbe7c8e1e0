// `qxvrn demo-db`: creates the demo payroll database (demo_db.h).
#include "host/demo_db.h"
#include "host/subcommands.h"

namespace qx::host {

namespace {

int demoDb(const HostOptions& opts, const std::vector<std::string>& args) {
  std::vector<std::string> all{"--db", opts.db};
  all.insert(all.end(), args.begin(), args.end());
  return demoDbMain(all);
}

}  // namespace

QXVRN_SUBCOMMAND("demo-db", "[--employees N] [--seed S] [--force]",
                 "crea la base de datos de demostración en --db", demoDb);

}  // namespace qx::host
