/*
 * Implements the Env interface on POSIX calls and holds two process-wide values: the path policy
 * and the Env put in front. Calls that name a path turn it into a host path through resolvePath(),
 * except loadLibrary() with a bare name, then make the system call and turn a failure into a
 * Status. open() and loadLibrary() hand out objects that own the descriptor or handle and release
 * it when destroyed. readFile() goes through Env::current(), so an Env put in front serves it too.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <shared_mutex>

#include "platform/os/env.h"

namespace qx::os {

namespace {

// Guards policy: setPathPolicy() takes it alone, while resolvePath() calls share it and so don't
// hold one another up.
std::shared_mutex policyMu;
PathPolicy policy;


void fill(const struct stat& st, FileInfo& out) {
  out.exists = true;
  out.directory = S_ISDIR(st.st_mode);
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.mode = st.st_mode & 07777;
  out.device = st.st_dev;
  out.inode = st.st_ino;
}

// Owns one mapped region and keeps no descriptor: a mapping stays valid after the file it came
// from is closed. munmap needs the length that was given to mmap, so n_ must stay as constructed.
class PosixMapping final : public Mapping {
 public:
  PosixMapping(void* p, std::uint64_t n) : p_(p), n_(n) {}
  ~PosixMapping() override { ::munmap(p_, n_); }
  const char* data() const override { return static_cast<const char*>(p_); }
  std::uint64_t length() const override { return n_; }

 private:
  void* p_;
  std::uint64_t n_;
};

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string_view path) : fd_(fd), path_(path) {}
  ~PosixFile() override { close(); }

  Status readAt(std::uint64_t offset, char* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    // pread may give fewer bytes than asked, so the loop goes on from offset + got until buf is
    // full or a read of 0 marks the end of the file. On failure got still counts the bytes already
    // placed.
    while (got < n) {
      ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return failed();
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return {};
  }

  Status writeAt(std::uint64_t offset, const char* data, std::size_t n) override {
    while (n > 0) {
      ssize_t w = ::pwrite(fd_, data, n, static_cast<off_t>(offset));
      if (w < 0) {
        if (errno == EINTR) continue;
        return failed();
      }
      // Going round again after a write of 0 bytes could loop for ever, and there is no errno to
      // pass on.
      if (w == 0) return Status::system(ENOSPC, path_);
      data += w;
      n -= static_cast<std::size_t>(w);
      offset += static_cast<std::uint64_t>(w);
    }
    return {};
  }

  Status info(FileInfo& out) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failed();
    fill(st, out);
    return {};
  }

  Status truncate(std::uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return failed();
    return {};
  }

  Status sync() override {
    // fdatasync covers the data and the size needed to read it back, not the file's name in its
    // folder; that takes syncFolderOf().
    if (::fdatasync(fd_) != 0) return failed();
    return {};
  }

  Status lock(LockKind kind, bool wait) override { return setLock(kind == LockKind::Shared ? F_RDLCK : F_WRLCK, wait); }
  Status unlock() override { return setLock(F_UNLCK, false); }

  Status map(std::uint64_t length, std::unique_ptr<Mapping>& out) override {
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return failed();
    out = std::make_unique<PosixMapping>(p, length);
    return {};
  }

  Status setMode(unsigned mode) override {
    if (::fchmod(fd_, mode) != 0) return failed();
    return {};
  }

  Status close() override {
    if (fd_ < 0) return {};
    // fd_ is cleared first, so the destructor's own close() then does nothing. A failed close is
    // not repeated: Linux has already freed the number, and another thread may have been given it.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failed();
    return {};
  }

 private:
  Status failed() const { return Status::system(errno, path_); }

  // Open-file-description locks, so that two objects of one process exclude each other.
  Status setLock(short type, bool wait) {
    // The zeroed fields count: l_len 0 stretches the lock to the end of the file however far it
    // grows, and open-file-description locks demand l_pid 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    int r;
    do {
      r = ::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return {};
    // fcntl may report a conflicting lock as EACCES or EAGAIN; callers have only EAGAIN to test
    // for.
    return Status::system(errno == EACCES ? EAGAIN : errno, path_);
  }

  int fd_;
  std::string path_;
};

class PosixLibrary final : public Library {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { ::dlclose(handle_); }
  void* symbol(const char* name) override {
    ::dlerror();
    // "NAME@VERSION" is ELF's notation for a versioned symbol, the only way a name with "@" can
    // be exported.
    std::string_view n(name);
    // "f@V1" looks up f in version V1. A name that starts with "@" has no base to split off and
    // goes to dlsym whole.
    if (std::size_t at = n.find('@'); at != std::string_view::npos && at > 0) {
      std::string base(n.substr(0, at)), version(n.substr(at + 1));
      return ::dlvsym(handle_, base.c_str(), version.c_str());
    }
    return ::dlsym(handle_, name);
  }

 private:
  void* handle_;
};

class PosixEnv final : public Env {
 public:
  Status open(std::string_view path, const OpenOptions& o, std::unique_ptr<File>& out) override {
    std::string host;
    if (Status e = resolvePath(path, o.write ? Access::Write : Access::Read, host); !e.ok()) return e;
    // O_CLOEXEC keeps the descriptor out of programs started later; an inherited copy would keep
    // this file's lock held after close().
    int flags = (o.write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (o.create) flags |= O_CREAT;
    if (o.create && o.exclusive) flags |= O_EXCL;
    if (o.truncate) flags |= O_TRUNC;
    int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) return Status::system(errno, path);
    struct stat st {};
    // Opening a folder for reading succeeds, so it is refused here. st starts zeroed: when fstat
    // itself fails, S_ISDIR is false and errno is what gets reported.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      Status e = Status::system(S_ISDIR(st.st_mode) ? EISDIR : errno, path);
      ::close(fd);
      return e;
    }
    out = std::make_unique<PosixFile>(fd, path);
    return {};
  }

  Status rename(std::string_view from, std::string_view to) override {
    std::string a, b;
    if (Status e = resolvePath(from, Access::Write, a); !e.ok()) return e;
    // Both names must pass the policy before anything is renamed. A failure of the rename itself
    // is reported under to, even when from is the missing one.
    if (Status e = resolvePath(to, Access::Write, b); !e.ok()) return e;
    if (::rename(a.c_str(), b.c_str()) != 0) return Status::system(errno, to);
    return {};
  }

  Status remove(std::string_view path) override {
    std::string host;
    if (Status e = resolvePath(path, Access::Write, host); !e.ok()) return e;
    if (::unlink(host.c_str()) != 0) return Status::system(errno, path);
    return {};
  }

  Status info(std::string_view path, FileInfo& out) override {
    out = {};
    std::string host;
    if (Status e = resolvePath(path, Access::Read, host); !e.ok()) return e;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return errno == ENOENT ? Status{} : Status::system(errno, path);
    fill(st, out);
    return {};
  }

  Status syncFolderOf(std::string_view path) override {
    std::string host;
    if (Status e = resolvePath(path, Access::Read, host); !e.ok()) return e;
    std::size_t slash = host.rfind('/');
    // "data/x" gives "data", "/x" gives "/", and a bare "x" gives the working folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::system(errno, folder);
    Status e;
    // Some file systems can't sync a folder and answer EINVAL; that counts as success.
    if (::fsync(fd) != 0 && errno != EINVAL) e = Status::system(errno, folder);
    ::close(fd);
    return e;
  }

  Status loadLibrary(std::string_view path, std::unique_ptr<Library>& out) override {
    std::string host;
    // A bare name skips resolvePath(), so neither the policy nor the slash mapping touches it and
    // the loader can search its own folders.
    if (path.find('/') != std::string_view::npos || path.find('\\') != std::string_view::npos) {
      if (Status e = resolvePath(path, Access::Read, host); !e.ok()) return e;
    } else {
      host = std::string(path);
    }
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    void* h = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = ::dlerror();
      return Status::failure(why ? why : std::string(path) + ": error desconocido", ENOENT);
    }
    out = std::make_unique<PosixLibrary>(h);
    return {};
  }

  std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
};

// Null means that no ScopedEnv is alive and current() falls back to system().
std::atomic<Env*> front{nullptr};

}  // namespace

void setPathPolicy(PathPolicy p) {
  std::unique_lock lock(policyMu);
  policy = std::move(p);
}

Status resolvePath(std::string_view path, Access access, std::string& host) {
  host.assign(path);
  std::replace(host.begin(), host.end(), '\\', '/');
  // The lock is held while the policy runs, so a policy must not call setPathPolicy() or
  // resolvePath(), directly or through an Env call that names a path.
  std::shared_lock lock(policyMu);
  if (policy) return policy(host, access);
  return {};
}

Status readFile(std::string_view path, std::string& out) {
  out.clear();
  std::unique_ptr<File> f;
  if (Status e = Env::current().open(path, {}, f); !e.ok()) return e;
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    const std::size_t at = out.size();
    // Grows out by a chunk, reads into the new part, then cuts it back to what arrived. 70000
    // bytes take reads of 65536, 4464 and 0, and the last one ends the loop. After a failed read
    // out keeps the bytes read so far.
    out.resize(at + kChunk);
    std::size_t got = 0;
    Status e = f->readAt(at, out.data() + at, kChunk, got);
    out.resize(at + got);
    if (!e.ok()) return e;
    if (got == 0) return {};
  }
}

Env& Env::system() {
  static PosixEnv env;
  return env;
}

Env& Env::current() {
  Env* e = front.load(std::memory_order_acquire);
  return e ? *e : system();
}

// Each object remembers the Env it displaced, so nested ones must be destroyed in reverse order;
// otherwise a stale pointer comes back to the front.
ScopedEnv::ScopedEnv(Env& env) : previous_(front.exchange(&env, std::memory_order_acq_rel)) {}

ScopedEnv::~ScopedEnv() { front.store(previous_, std::memory_order_release); }

}  // namespace qx::os
