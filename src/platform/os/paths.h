// Paths as the suite writes them (".\MEK0101", ".\MVORN.INI") and as the host opens them.
#pragma once
#include <string>
#include <string_view>

namespace qx::os {

// Returns path with every "\" turned into "/", so that a path written for the suite opens the same
// file here. Nothing else changes: stored values (settings, link parameters) keep their own text.
std::string mapPath(std::string_view path);

}  // namespace qx::os
