// `qxvrn run --db DB --user USER --script FILE PROCEDURE [ARGUMENT]`: one exported procedure run
// under the scripted driver (platform/ui/scripted_driver.h), as a batch or a test would.
//
// Opens the database, signs USER in by name (a local command the operator runs), loads the module,
// calls QXVRN:INIT, runs the procedure with the script's steps, prints every message box as a
// "MESSAGE caption | text" line on standard output, calls QXVRN:KILL and answers the driver's
// status: 0 the script ran, 3 a step's window was not on top, 2 a step could not be done (the
// reason on standard error). Bad arguments, a database, sign-in or module that fails: a Spanish
// message on standard error and status 2 (arguments) or 1.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "host/subcommands.h"

namespace qx::host {

// args: what follows "run" (--db already taken by the host).
int runCommand(const HostOptions& opts, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err);

}  // namespace qx::host
