#include "host/web/allowed_folders.h"

#include <cerrno>
#include <string>

namespace qx::host::web {

namespace fs = std::filesystem;

bool under(const fs::path& p, const fs::path& root) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *q != *r) return false;
  return true;
}

os::PathPolicy allowedFolders(std::vector<fs::path> folders, std::vector<fs::path> denied) {
  return [folders = std::move(folders), denied = std::move(denied)](std::string& path, os::Access) -> Status {
    const std::string asked = path;
    auto refused = [&] {
      return Status::failure(asked + ": La ruta " + asked + " está fuera de las carpetas permitidas", EACCES);
    };
    if (path.empty() || path.find('\0') != std::string::npos) return refused();
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec) return refused();
    // A link to nothing would let the opening create its target wherever the link points.
    if (fs::is_symlink(fs::symlink_status(abs, ec)) && !fs::exists(fs::status(abs, ec))) return refused();
    // The parts that exist are resolved; a file still to be made is judged by its folder.
    fs::path c = fs::weakly_canonical(abs, ec);
    if (ec) return refused();
    for (const fs::path& d : denied)
      if (c == d || (c.parent_path() == d.parent_path() && c.filename().string().rfind(d.filename().string() + "-", 0) == 0))
        return refused();
    for (const fs::path& f : folders)
      if (under(c, f)) {
        path = c.string();
        return {};
      }
    return refused();
  };
}

}  // namespace qx::host::web
