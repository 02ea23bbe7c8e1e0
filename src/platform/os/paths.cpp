/*
 * Swaps backslashes for slashes on a copy; no policy is consulted.
 */
#include "platform/os/paths.h"

#include <algorithm>

namespace qx::os {

std::string mapPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace qx::os
