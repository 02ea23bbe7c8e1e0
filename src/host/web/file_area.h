// The folders the file dialog of the browser may show: the ones the installation allows, and the
// import folder, where the browser uploads the files it imports. Nothing outside them is listed,
// chosen or written; symbolic links count by where they lead.
#pragma once
#include <filesystem>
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
  // The allowed folders, import folder first.
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

  // Empty when path lies in an allowed folder, else the reason in Spanish.
  std::string check(const std::string& path) const;
  // {"path": ..., "parent": ... | null, "roots": [...], "dirs": [names], "files": [{"name", "size"}]}
  // of a folder (empty: the first root). Throws std::invalid_argument (Spanish) when not allowed.
  nlohmann::json list(const std::string& folder) const;
  // Writes an uploaded file into the import folder under its own base name (replacing one of the
  // same name, never half-written) and returns its path. Throws std::invalid_argument (Spanish)
  // for a name that is not a plain file name, std::runtime_error when it cannot be written.
  std::string upload(const std::string& name, const std::string& content) const;

 private:
  std::vector<std::filesystem::path> roots_;
  std::filesystem::path import_;
  bool inside(const std::filesystem::path& p) const;
};

}  // namespace qx::host::web
