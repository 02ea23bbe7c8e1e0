/*
 * Keeps one list of canonical folders and serves both the file dialog and uploads from it. The
 * constructor fills roots_ and import_, which stay as they are afterwards, and list() tests
 * resolved paths against them through inside(). upload() holds uploadMu_ from reading the
 * ownership record to writing it back, since two uploads at once could otherwise each write a
 * record without the other's entry.
 */
#include "host/web/file_area.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <sodium.h>

#include "host/web/allowed_folders.h"

namespace qx::host::web {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOwners = ".subidas";

fs::path canonicalFolder(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec || !fs::is_directory(c)) throw std::runtime_error("La carpeta " + p.string() + " no existe.");
  return c;
}

// Writes content to target through a temporary file beside it, so target is whole or untouched.
void writeWhole(const fs::path& target, const std::string& content) {
  // The leading dot hides the temporary file from list(). Lying in the target's own folder keeps
  // the rename on one file system, where it replaces the target in a single step. The random
  // number keeps two writers apart.
  fs::path temp = target.parent_path() / ("." + target.filename().string() + ".subiendo." +
                                          std::to_string(randombytes_random()));
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closed before the test, because the last buffered bytes may fail only when they are flushed.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      throw std::runtime_error("No se pudo grabar el archivo " + target.string() + ".");
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error("No se pudo grabar el archivo " + target.string() + ".");
  }
}

}  // namespace

FileArea::FileArea(std::vector<fs::path> folders, fs::path importFolder) {
  std::error_code ec;
  fs::create_directories(importFolder, ec);
  import_ = canonicalFolder(importFolder);
  roots_.push_back(import_);
  for (const fs::path& f : folders) {
    fs::path c = canonicalFolder(f);
    // A folder named twice, or through a link to one already held, resolves to the same path and
    // is kept once.
    if (std::find(roots_.begin(), roots_.end(), c) == roots_.end()) roots_.push_back(c);
  }
}

bool FileArea::inside(const fs::path& p) const {
  for (const fs::path& r : roots_)
    if (under(p, r)) return true;
  return false;
}

nlohmann::json FileArea::list(const std::string& folder) const {
  const std::invalid_argument unavailable("La carpeta " + folder + " no está disponible.");
  if (folder.find('\0') != std::string::npos) throw unavailable;
  fs::path dir = folder.empty() ? roots_.front() : fs::path(folder);
  std::error_code ec;
  fs::path c = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(c) || !inside(c)) throw unavailable;
  std::vector<std::string> dirs;
  nlohmann::json files = nlohmann::json::array();
  std::vector<std::pair<std::string, std::uintmax_t>> found;
  for (const auto& e : fs::directory_iterator(c, fs::directory_options::skip_permission_denied, ec)) {
    std::string name = e.path().filename().string();
    // This also leaves out the ownership record and unfinished uploads, whose names begin with a
    // dot.
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    // Where it leads, for a link; a link to nothing or to outside is left out.
    fs::path real = fs::canonical(e.path(), e2);
    if (e2 || !inside(real)) continue;
    if (fs::is_directory(real, e2)) dirs.push_back(name);
    else if (fs::is_regular_file(real, e2)) found.emplace_back(name, fs::file_size(real, e2));
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(found.begin(), found.end());
  for (auto& [n, s] : found) files.push_back({{"name", n}, {"size", s}});
  nlohmann::json parent = nullptr;
  // A root offers no way up even when another root contains it: with /a and /a/b allowed, /a/b
  // gets a null parent and /a/b/c gets /a/b.
  bool isRoot = std::find(roots_.begin(), roots_.end(), c) != roots_.end();
  if (!isRoot && inside(c.parent_path())) parent = c.parent_path().string();
  nlohmann::json roots = nlohmann::json::array();
  for (const fs::path& r : roots_) roots.push_back(r.string());
  return {{"path", c.string()}, {"parent", parent}, {"roots", roots}, {"dirs", dirs}, {"files", files}};
}

nlohmann::json FileArea::owners() const {
  std::ifstream in(import_ / kOwners);
  // A missing or unparsable record gives an empty object, and upload() then takes existing files
  // for someone else's.
  nlohmann::json j = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json::object();
  return j.is_object() ? j : nlohmann::json::object();
}

std::string FileArea::upload(const std::string& owner, const std::string& name, const std::string& content,
                             std::uintmax_t quota) {
  bool plain = !name.empty() && name != "." && name != ".." && name[0] != '.' && name.size() <= 200;
  for (unsigned char ch : name) plain = plain && ch >= 0x20 && ch != '/' && ch != '\\' && ch != 0x7f;
  if (!plain) throw std::invalid_argument("El nombre de archivo \"" + name + "\" no es válido.");
  std::lock_guard lock(uploadMu_);
  nlohmann::json own = owners();
  fs::path target = import_ / name;
  std::error_code ec;
  // symlink_status() looks at the link itself, so a link that leads nowhere still occupies its
  // name.
  bool exists = fs::exists(fs::symlink_status(target, ec));
  if (exists && own.value(name, "") != owner)
    throw std::invalid_argument("Ya hay un archivo " + name +
                                " en la carpeta de importación que no es suyo; súbalo con otro nombre.");
  std::uintmax_t kept = 0;
  // The file being replaced is left out, as its old content is about to go. With a quota of 10
  // MiB, 6 MiB in other files and 3 MiB under this name, a new version of 4 MiB fits: 6 + 4 = 10.
  for (auto& [file, who] : own.items())
    if (who == owner && file != name) {
      auto size = fs::file_size(import_ / file, ec);
      if (!ec) kept += size;
    }
  if (kept + content.size() > quota)
    throw std::invalid_argument("Sus archivos subidos pasarían de " +
                                (quota >= (1u << 20) ? std::to_string(quota >> 20) + " MiB" : std::to_string(quota) + " bytes") +
                                "; reemplace uno de los suyos en vez de subir otro.");
  // Content goes before the record: if this write fails, no entry claims a name that has no file.
  writeWhole(target, content);
  own[name] = owner;
  writeWhole(import_ / kOwners, own.dump());
  return target.string();
}

}  // namespace qx::host::web
