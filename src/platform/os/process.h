// Starting programs: by name on the PATH, with their arguments as they are (never through a
// shell, so no argument is ever read as a command).
#pragma once
#include <string>
#include <vector>

namespace qx::os {

struct ProgramResult {
  bool started = false;  // false: the program could not be started (missing, not executable)
  int status = -1;       // its exit status (-1 when it did not exit normally)
  std::string output;    // what it wrote on standard output
  std::string errors;    // what it wrote on standard error
};

// Runs argv[0] with argv and waits for it. REQUIRES: argv not empty.
ProgramResult runProgram(const std::vector<std::string>& argv);

}  // namespace qx::os
