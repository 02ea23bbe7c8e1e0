// The operating system as the platform sees it: files, advisory locks, renames, the clock and
// dynamic libraries, all through one interface, in the manner of LevelDB's Env. Code above the
// platform's os folder never calls the system for these; it asks Env::current(). Tests put an Env
// of their own in front (a full disk, a short write, a fixed date) with ScopedEnv.
//
// Failures are Status::system(errno, path), path as the caller gave it.
//
// Paths are given as the suite writes them (".\MEK0101"). Every call that names a path resolves
// it first through resolvePath(): backslashes become slashes, then the process's path policy, when
// one is set, may refuse the path or name the file it stands for. That is the one place where a
// path meets the file system.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace qx::os {

// ---- paths ----

// What a path is opened for; a policy may allow reading where it refuses writing.
enum class Access { Read, Write };

// A process-wide rule applied to every path at the moment it is opened, renamed or removed.
// It gets the path with backslashes already mapped and may rewrite it (the file it stands for);
// it answers a failure to refuse the path (nothing is touched then), whose text the caller shows
// after "No se pudo abrir el archivo ", so it starts with the path.
using PathPolicy = std::function<Status(std::string& path, Access access)>;

// Installs policy for the whole process (an empty function removes it). Meant to be set once at
// start-up, before any thread opens files.
void setPathPolicy(PathPolicy policy);

// path with "\" turned into "/", then passed through the path policy. On success, host holds the
// path to give the system.
Status resolvePath(std::string_view path, Access access, std::string& host);

// ---- files ----

struct FileInfo {
  bool exists = false;
  bool directory = false;
  std::uint64_t size = 0;
  unsigned mode = 0;  // permission bits
  // Identity: two names or two open files with equal device and inode are the same file.
  std::uint64_t device = 0, inode = 0;
};

struct OpenOptions {
  bool write = false;      // open for reading and writing (else reading only)
  bool create = false;     // create a missing file (mode 0666 less the umask)
  bool exclusive = false;  // with create: fail with EEXIST when the file exists
  bool truncate = false;   // empty the file on open
};

enum class LockKind { Shared, Exclusive };

// A read-only view of the start of a file, shared with it: what any object writes to the file
// shows in the view at once. Only bytes inside the file's current size may be read. Unmapped
// when destroyed.
class Mapping {
 public:
  virtual ~Mapping() = default;
  virtual const char* data() const = 0;
  virtual std::uint64_t length() const = 0;
};

// An open file. Positions are explicit; the object keeps none. Used by one thread at a time.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset into buf; got is the number read (fewer only at the end of the
  // file).
  virtual Status readAt(std::uint64_t offset, char* buf, std::size_t n, std::size_t& got) = 0;
  // Writes all n bytes at offset, or answers why not (a short write is a failure: ENOSPC when the
  // system reported none).
  // REQUIRES: opened with write.
  virtual Status writeAt(std::uint64_t offset, const char* data, std::size_t n) = 0;
  // Size, permission bits and identity of the open file.
  virtual Status info(FileInfo& out) = 0;
  // REQUIRES: opened with write.
  virtual Status truncate(std::uint64_t length) = 0;
  // Makes what was written durable.
  virtual Status sync() = 0;
  // An advisory lock on the whole file, held by this object (not by the process: two objects of
  // one process exclude each other too). wait: block until granted; else fail at once with
  // EAGAIN when another holder is in the way.
  // REQUIRES: an exclusive lock needs a file opened with write.
  virtual Status lock(LockKind kind, bool wait) = 0;
  virtual Status unlock() = 0;
  // A view of the first length bytes (length may exceed the file's size: the part past the end
  // becomes readable as the file grows). REQUIRES: length > 0.
  virtual Status map(std::uint64_t length, std::unique_ptr<Mapping>& out) = 0;
  // Sets the permission bits (a replacement keeps those of the file it replaces).
  virtual Status setMode(unsigned mode) = 0;
  // Closes; the object can do nothing more. The destructor closes too, ignoring errors.
  virtual Status close() = 0;
};


// A loaded dynamic library; unloaded when destroyed.
class Library {
 public:
  virtual ~Library() = default;
  // The address of symbol; nullptr when the library has none. "NAME@VERSION" names the symbol NAME
  // of that version (ELF's notation: a name with "@" can only be exported that way).
  virtual void* symbol(const char* name) = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The Env every caller uses: the one a ScopedEnv put in front, else the system's.
  static Env& current();
  // The system's own Env.
  static Env& system();

  virtual Status open(std::string_view path, const OpenOptions& options, std::unique_ptr<File>& out) = 0;
  // Renames from over to in one step: to, when it exists, is replaced (both in one folder).
  virtual Status rename(std::string_view from, std::string_view to) = 0;
  // Removes a file; ENOENT when there is none.
  virtual Status remove(std::string_view path) = 0;
  // What is at path; exists false (and no error) when nothing is.
  virtual Status info(std::string_view path, FileInfo& out) = 0;
  // Makes the entries of the folder of path durable (after a rename or a create).
  virtual Status syncFolderOf(std::string_view path) = 0;
  // Loads the library at path (the system's loader rules apply to a name without a slash).
  virtual Status loadLibrary(std::string_view path, std::unique_ptr<Library>& out) = 0;
  // The wall clock.
  virtual std::chrono::system_clock::time_point now() = 0;
};

// The whole content of the file at path, through Env::current().
Status readFile(std::string_view path, std::string& out);

// An Env that passes every call to another one; a test overrides the calls it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() { return target_; }

  Status open(std::string_view path, const OpenOptions& options, std::unique_ptr<File>& out) override {
    return target_.open(path, options, out);
  }
  Status rename(std::string_view from, std::string_view to) override { return target_.rename(from, to); }
  Status remove(std::string_view path) override { return target_.remove(path); }
  Status info(std::string_view path, FileInfo& out) override { return target_.info(path, out); }
  Status syncFolderOf(std::string_view path) override { return target_.syncFolderOf(path); }
  Status loadLibrary(std::string_view path, std::unique_ptr<Library>& out) override {
    return target_.loadLibrary(path, out);
  }
  std::chrono::system_clock::time_point now() override { return target_.now(); }

 private:
  Env& target_;
};

// Puts env in front of Env::current() for the whole process while the object lives; the previous
// one comes back afterwards. For tests: set it up before the code under test starts threads.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace qx::os
