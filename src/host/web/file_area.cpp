#include "host/web/file_area.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <sodium.h>

namespace qx::host::web {

namespace fs = std::filesystem;

namespace {

fs::path canonicalFolder(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec || !fs::is_directory(c)) throw std::runtime_error("La carpeta " + p.string() + " no existe.");
  return c;
}

bool under(const fs::path& p, const fs::path& root) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *q != *r) return false;
  return true;
}

}  // namespace

FileArea::FileArea(std::vector<fs::path> folders, fs::path importFolder) {
  std::error_code ec;
  fs::create_directories(importFolder, ec);
  import_ = canonicalFolder(importFolder);
  roots_.push_back(import_);
  for (const fs::path& f : folders) {
    fs::path c = canonicalFolder(f);
    if (std::find(roots_.begin(), roots_.end(), c) == roots_.end()) roots_.push_back(c);
  }
}

bool FileArea::inside(const fs::path& p) const {
  for (const fs::path& r : roots_)
    if (under(p, r)) return true;
  return false;
}

std::string FileArea::check(const std::string& path) const {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::path(path), ec);
  if (ec || !c.is_absolute() || !inside(c)) return "El archivo " + path + " está fuera de las carpetas permitidas.";
  return {};
}

nlohmann::json FileArea::list(const std::string& folder) const {
  fs::path dir = folder.empty() ? roots_.front() : fs::path(folder);
  std::error_code ec;
  fs::path c = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(c)) throw std::invalid_argument("La carpeta " + folder + " no existe.");
  if (!inside(c)) throw std::invalid_argument("La carpeta " + folder + " está fuera de las carpetas permitidas.");
  std::vector<std::string> dirs;
  nlohmann::json files = nlohmann::json::array();
  std::vector<std::pair<std::string, std::uintmax_t>> found;
  for (const auto& e : fs::directory_iterator(c, fs::directory_options::skip_permission_denied, ec)) {
    std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    if (e.is_directory(e2)) {
      if (inside(fs::canonical(e.path(), e2))) dirs.push_back(name);
    } else if (e.is_regular_file(e2)) {
      found.emplace_back(name, e.file_size(e2));
    }
  }
  std::sort(dirs.begin(), dirs.end());
  std::sort(found.begin(), found.end());
  for (auto& [n, s] : found) files.push_back({{"name", n}, {"size", s}});
  nlohmann::json parent = nullptr;
  bool isRoot = std::find(roots_.begin(), roots_.end(), c) != roots_.end();
  if (!isRoot && inside(c.parent_path())) parent = c.parent_path().string();
  nlohmann::json roots = nlohmann::json::array();
  for (const fs::path& r : roots_) roots.push_back(r.string());
  return {{"path", c.string()}, {"parent", parent}, {"roots", roots}, {"dirs", dirs}, {"files", files}};
}

std::string FileArea::upload(const std::string& name, const std::string& content) const {
  bool plain = !name.empty() && name != "." && name != ".." && name[0] != '.' && name.size() <= 200;
  for (unsigned char ch : name) plain = plain && ch >= 0x20 && ch != '/' && ch != '\\' && ch != 0x7f;
  if (!plain) throw std::invalid_argument("El nombre de archivo \"" + name + "\" no es válido.");
  fs::path target = import_ / name;
  fs::path temp = import_ / ("." + name + ".subiendo." + std::to_string(randombytes_random()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw std::runtime_error("No se pudo grabar el archivo " + target.string() + ".");
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error("No se pudo grabar el archivo " + target.string() + ".");
  }
  return target.string();
}

}  // namespace qx::host::web
