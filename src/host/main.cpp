// qxvrn: the host of the special-processes module. Subcommands enrol themselves (subcommands.h).
#include <string>
#include <vector>

#include "host/subcommands.h"

int main(int argc, char** argv) {
  return qx::host::hostMain(std::vector<std::string>(argv, argv + argc));
}
