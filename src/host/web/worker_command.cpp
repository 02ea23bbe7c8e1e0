// `qxvrn session-worker`: the process of one browser session, started by `qxvrn serve` at
// sign-in with its channel on descriptor 3 (worker.h). Not for running by hand.
#include <iostream>

#include "host/subcommands.h"
#include "host/web/worker.h"

namespace qx::host {

namespace {

int sessionWorker(const HostOptions&, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "session-worker lo inicia qxvrn serve.\n";
    return 2;
  }
  return web::runWorker(3);
}

}  // namespace

QXVRN_SUBCOMMAND("session-worker", "", "", sessionWorker, true);

}  // namespace qx::host
