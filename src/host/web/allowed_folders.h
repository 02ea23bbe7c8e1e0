// The folders a browser session's files may lie in. A session's worker installs this as the
// process's path policy (os::setPathPolicy), so every file the module opens for the session, from
// a typed path, a path stored in the database or a settings file, is resolved at the moment it is
// opened (relative to the working directory, symbolic links by where they lead) and refused when
// it lies outside. Unattended runs by the local operator set no policy.
#pragma once
#include <filesystem>
#include <vector>

#include "platform/os/env.h"

namespace qx::host::web {

// Refuses with "<path>: La ruta <path> está fuera de las carpetas permitidas" (EACCES) a path
// outside folders, one of denied (and its "-wal"/"-shm" companions), a link that leads nowhere, and
// a path holding a NUL byte; an allowed path is rewritten to the file it resolves to.
// REQUIRES: folders and denied are absolute and canonical.
os::PathPolicy allowedFolders(std::vector<std::filesystem::path> folders, std::vector<std::filesystem::path> denied);

// True when p (absolute, canonical) is root or lies under it.
bool under(const std::filesystem::path& p, const std::filesystem::path& root);

}  // namespace qx::host::web
