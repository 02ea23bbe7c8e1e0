// A fresh working folder for one test: the test runs in it (".\MVORN.INI", ".\MEK...", the export
// files land there); the previous working folder comes back afterwards.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qx::test {

class WorkFolder {
 public:
  WorkFolder() {
    previous_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "qxvrn-work-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    std::filesystem::current_path(path_);
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
  }

 private:
  std::filesystem::path previous_, path_;
};

}  // namespace qx::test
