// Fingerprints of files, so a journal can tell later which file went out.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace qx::files {

// The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read through the Env.
Status sha256OfFile(std::string_view path, std::string& hex);

}  // namespace qx::files
