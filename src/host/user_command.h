// `qxvrn user`: the users of the suite and their rights.
//
//   user add NAME [--company C] [--group G] [--name "..."]
//        a new active user; the password is read from the terminal without echo (asked twice), or
//        as the first line of standard input when that is not a terminal; USR keeps only its
//        salted memory-hard hash.
//   user grant NAME PROCEDURE... [--add] [--change] [--delete] [--view-only] [--all]
//        access to each procedure (of the installation's application, INS "APLICACION"; also
//        "QSF045", the security definition) with exactly the rights named; --all: every procedure
//        of the application. A procedure the application does not list is refused.
//   user list
//        one line per user: name, company, group, active, procedures granted, full name.
//
// Messages are Spanish; the password is never shown nor logged. Exit status 0 done, 1 refused or
// failed (nothing changed), 2 bad usage.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "host/subcommands.h"

namespace qx::host {

struct UserIo {
  std::istream& in;
  bool terminal;  // in is the user's terminal: prompt and turn echo off
  std::ostream& out;
  std::ostream& err;
};

// Runs `user ARGS...` on the database of opts (its schema brought up to date first).
int userCommand(const HostOptions& opts, const std::vector<std::string>& args, UserIo io);

}  // namespace qx::host
