// A fresh folder per test, removed afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qx::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qxfiles-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  // The error_code form reports a failure without throwing, which a destructor must not do.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened reads as empty; binary mode keeps CR LF pairs intact.
inline std::string readBytes(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& p, const std::string& data, bool append = false) {
  std::ofstream out(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << data;
}

}  // namespace qx::testing
