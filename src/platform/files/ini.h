// The INI-file object of the platform: "key=value" entries under "[section]" headings in a text
// file. Sections and entries match case-insensitively; blanks around keys and values are not part
// of them. Every read looks at the file as it is now; a write changes only the one entry's line
// and keeps every other line (comments, other sections, their order) as it was.
#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace qx::files {

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::string path) { init(std::move(path)); }
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Binds the object to the file; path is written as the suite writes it (".\MVORN.INI") and is
  // mapped to the host's form when the file is opened. The file need not exist yet.
  void init(std::string path);
  // Unbinds the object; reads then find nothing and writes fail.
  void kill();
  // The path as given to init (empty when unbound).
  std::string path() const;

  // The value of entry in section; nullopt when the file, the section or the entry is missing.
  std::optional<std::string> find(std::string_view section, std::string_view entry) const;
  // The value, or def when missing.
  std::string get(std::string_view section, std::string_view entry, std::string_view def = {}) const;

  // Sets entry in section to value, adding the entry (at the end of its section) or the section
  // (at the end of the file) when missing, and creating the file when it does not exist. The file
  // is replaced as a whole (written beside it, then renamed), so a failed or interrupted write
  // leaves the old file intact. The read, the change and the write happen under a lock on the
  // file, so that changes made at once by several processes are all kept. Returns why when the
  // file could not be written.
  // A section or entry that is blank or holds a line break, "]" (section) or "=" (entry), or a
  // value with a line break, is refused and the file is left as it was.
  Status put(std::string_view section, std::string_view entry, std::string_view value);

 private:
  // put() once the file is locked.
  Status rewrite(std::string_view section, std::string_view entry, std::string_view value);
  mutable std::mutex mu_;
  std::string path_;
};

}  // namespace qx::files
