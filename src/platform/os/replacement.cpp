#include "platform/os/replacement.h"

#include <cerrno>
#include <vector>

namespace qx::os {

namespace {

constexpr std::size_t kCopyChunk = 1 << 16;

// Copies the whole of from into to, from offset 0; size is the number of bytes copied.
Status copyInto(File& from, File& to, std::uint64_t& size) {
  std::vector<char> buf(kCopyChunk);
  size = 0;
  for (;;) {
    std::size_t got = 0;
    if (Status e = from.readAt(size, buf.data(), buf.size(), got); !e.ok()) return e;
    if (got == 0) return {};
    if (Status e = to.writeAt(size, buf.data(), got); !e.ok()) return e;
    size += got;
  }
}

}  // namespace

Replacement::~Replacement() { abandon(); }

std::string Replacement::newPathOf(std::string_view path) { return std::string(path) + ".nuevo"; }

Status Replacement::begin(std::string_view path, bool keepContent) {
  abandon();
  Env& env = Env::current();
  if (path.empty()) return Status::system(ENOENT, path);
  // The file at path must be one this process may write: a replacement never gets round a file's
  // own protection.
  FileInfo old;
  if (Status e = env.info(path, old); !e.ok()) return e;
  if (old.directory) return Status::system(EISDIR, path);
  if (old.exists) {
    std::unique_ptr<File> probe;
    if (Status e = env.open(path, {.write = true}, probe); !e.ok()) return e;
  }
  path_.assign(path);
  newPath_ = newPathOf(path);
  // The lock is taken on the file the name pointed to when it was opened; a replacement that
  // finished meanwhile has renamed that file away, so the name is checked again under the lock.
  std::unique_ptr<File> f;
  for (int attempt = 0;; ++attempt) {
    if (Status e = env.open(newPath_, {.write = true, .create = true}, f); !e.ok()) return named(e);
    if (Status e = f->lock(LockKind::Exclusive, false); !e.ok())
      return e.number == EAGAIN ? Status::failure(path_ + ": el archivo está en uso por otro proceso", EAGAIN) : named(e);
    FileInfo mine, now;
    if (Status e = f->info(mine); !e.ok()) return named(e);
    if (Status e = env.info(newPath_, now); !e.ok()) return named(e);
    if (now.exists && now.device == mine.device && now.inode == mine.inode) break;
    if (attempt == 3) return Status::failure(path_ + ": el archivo está en uso por otro proceso", EAGAIN);
  }
  if (Status e = f->truncate(0); !e.ok()) return named(e);
  size_ = 0;
  file_ = std::move(f);
  if (keepContent && old.exists) {
    std::unique_ptr<File> from;
    Status e = env.open(path_, {}, from);
    if (e.ok()) e = copyInto(*from, *file_, size_);
    if (!e.ok()) {
      abandon();
      return named(e);
    }
  }
  return {};
}

Status Replacement::append(std::string_view bytes) {
  if (Status e = file_->writeAt(size_, bytes.data(), bytes.size()); !e.ok()) return named(e);
  size_ += bytes.size();
  return {};
}

Status Replacement::commit() {
  Env& env = Env::current();
  FileInfo old;
  Status e = env.info(path_, old);
  if (e.ok() && old.exists) e = file_->setMode(old.mode);
  if (e.ok()) e = file_->sync();
  if (e.ok()) e = env.rename(newPath_, path_);
  if (!e.ok()) {
    abandon();
    return named(e);
  }
  // The rename is done: the new content stands whatever the folder's sync answers.
  env.syncFolderOf(path_);
  file_->close();
  file_.reset();
  return {};
}

void Replacement::abandon() {
  if (!file_) return;
  Env::current().remove(newPath_);
  file_->close();
  file_.reset();
}

Status Replacement::named(const Status& e) const {
  // The new file is this object's business; the caller knows only the path it gave.
  return e.ok() ? e : Status::system(e.number, path_);
}

}  // namespace qx::os
