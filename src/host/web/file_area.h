// The folders the file dialog of the browser may show: the ones the installation allows, and the
// import folder, where the browser uploads the files it imports. Nothing outside them is listed,
// chosen or written; symbolic links count by where they lead, and a link that leads nowhere or
// outside is not shown.
//
// Uploads keep who sent them (in the import folder's hidden ".subidas"): a user may replace a
// file of their own, never one of another user or one put there otherwise, and the files a user
// keeps there may not exceed a quota.
#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::host::web {

class FileArea {
 public:
  // Creates the import folder when missing. Throws std::runtime_error (Spanish) when a folder
  // does not exist or cannot be made.
  FileArea(std::vector<std::filesystem::path> folders, std::filesystem::path importFolder);

  const std::filesystem::path& importFolder() const { return import_; }
  // The allowed folders, import folder first (absolute, canonical).
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

  // {"path": ..., "parent": ... | null, "roots": [...], "dirs": [names], "files": [{"name", "size"}]}
  // of a folder (empty: the first root). Throws std::invalid_argument with one text, "La carpeta
  // <f> no está disponible.", whether it does not exist or is not allowed.
  nlohmann::json list(const std::string& folder) const;
  // Writes an uploaded file of owner into the import folder under its own base name (never
  // half-written) and returns its path. Throws std::invalid_argument (Spanish) for a name that is
  // not a plain file name, a file of that name that is not owner's, or a quota overrun;
  // std::runtime_error when it cannot be written.
  std::string upload(const std::string& owner, const std::string& name, const std::string& content,
                     std::uintmax_t quota);

 private:
  std::vector<std::filesystem::path> roots_;
  std::filesystem::path import_;
  std::mutex uploadMu_;
  bool inside(const std::filesystem::path& p) const;
  nlohmann::json owners() const;
};

}  // namespace qx::host::web
