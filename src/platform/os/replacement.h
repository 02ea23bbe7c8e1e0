// A file written in full beside its final path and put in its place by one rename, so that a
// reader, a kill or a full disk never meets a part of it: the path holds the old file or the
// whole new one.
//
//   Replacement r;
//   if (Status e = r.begin(path, /*keepContent=*/!erase); !e.ok()) ...;   // nothing touched yet
//   r.append(line) ...;
//   if (Status e = r.commit(); !e.ok()) ...;                               // the old file still stands
//
// The new file is "<path>.nuevo" in the same folder. While a replacement is under way it holds a
// lock on that file, so a second replacement of the same path is refused ("<path>: el archivo
// está en uso por otro proceso", EAGAIN) instead of mixing lines; one left by a killed process is
// taken over and emptied. Failures name path, never the new file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/env.h"

namespace qx::os {

class Replacement {
 public:
  Replacement() = default;
  ~Replacement();  // abandons a replacement not committed
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The new file of path (path plus ".nuevo").
  static std::string newPathOf(std::string_view path);

  // Starts the new file of path. keepContent: it starts with a copy of the file at path (none:
  // empty). Nothing at path changes. A replacement under way is abandoned first.
  Status begin(std::string_view path, bool keepContent);
  bool active() const { return file_ != nullptr; }
  // Bytes of the new file so far.
  std::uint64_t size() const { return size_; }
  // Adds bytes at the end of the new file.
  // REQUIRES: active().
  Status append(std::string_view bytes);
  // The new file itself, for writers that place their bytes (size() is not kept for them).
  // REQUIRES: active().
  File& file() { return *file_; }
  // Makes the new file durable and renames it over path, keeping the old file's permissions.
  // On failure the new file is removed and path keeps what it held.
  // REQUIRES: active().
  Status commit();
  // Removes the new file; path keeps what it held.
  void abandon();

 private:
  Status named(const Status& e) const;
  std::string path_, newPath_;
  std::unique_ptr<File> file_;
  std::uint64_t size_ = 0;
};

}  // namespace qx::os
