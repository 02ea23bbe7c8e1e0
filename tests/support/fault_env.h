// An Env for tests that breaks the system where a test says: a disk that fills after so many
// bytes, renames that fail, a fixed clock. Put in front with os::ScopedEnv.
#pragma once
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/os/env.h"

namespace qx::test {

using qx::Status;

class FaultEnv : public os::EnvWrapper {
 public:
  FaultEnv() : os::EnvWrapper(os::Env::system()) {}

  // Writes succeed for bytes more bytes in all (counted over every file), then the disk is full:
  // the write that crosses the limit puts what fits and fails with ENOSPC, as a short write does.
  void fillDiskAfter(std::uint64_t bytes) {
    std::lock_guard lock(mu_);
    room_ = bytes;
  }
  void failRenames(int number) { renameError_ = number; }
  // Opens that would create a file fail with number (a folder that cannot be written).
  void refuseCreates(int number) { createError_ = number; }
  void fixClock(std::chrono::system_clock::time_point t) { clock_ = t; }
  int writesRefused() const { return refused_; }

  Status open(std::string_view path, const os::OpenOptions& options, std::unique_ptr<os::File>& out) override {
    if (createError_ && options.create) {
      os::FileInfo info;
      target().info(path, info);
      if (!info.exists) return Status::system(createError_, path);
    }
    std::unique_ptr<os::File> f;
    if (Status e = target().open(path, options, f); !e.ok()) return e;
    out = std::make_unique<File>(*this, std::move(f), path);
    return {};
  }
  Status rename(std::string_view from, std::string_view to) override {
    if (renameError_) return Status::system(renameError_, to);
    return target().rename(from, to);
  }
  std::chrono::system_clock::time_point now() override { return clock_ ? *clock_ : target().now(); }

 private:
  class File : public os::File {
   public:
    File(FaultEnv& env, std::unique_ptr<os::File> f, std::string_view path) : env_(env), f_(std::move(f)), path_(path) {}
    Status readAt(std::uint64_t o, char* b, std::size_t n, std::size_t& got) override { return f_->readAt(o, b, n, got); }
    Status writeAt(std::uint64_t o, const char* d, std::size_t n) override {
      std::size_t allowed = env_.take(n);
      if (allowed > 0)
        if (Status e = f_->writeAt(o, d, allowed); !e.ok()) return e;
      return allowed == n ? Status{} : Status::system(ENOSPC, path_);
    }
    Status info(os::FileInfo& out) override { return f_->info(out); }
    Status truncate(std::uint64_t l) override { return f_->truncate(l); }
    Status sync() override { return f_->sync(); }
    Status lock(os::LockKind k, bool w) override { return f_->lock(k, w); }
    Status unlock() override { return f_->unlock(); }
    Status map(std::uint64_t l, std::unique_ptr<os::Mapping>& out) override { return f_->map(l, out); }
    Status setMode(unsigned m) override { return f_->setMode(m); }
    Status close() override { return f_->close(); }

   private:
    FaultEnv& env_;
    std::unique_ptr<os::File> f_;
    std::string path_;
  };

  std::size_t take(std::size_t n) {
    std::lock_guard lock(mu_);
    if (!room_) return n;
    std::size_t allowed = n < *room_ ? n : static_cast<std::size_t>(*room_);
    *room_ -= allowed;
    if (allowed < n) ++refused_;
    return allowed;
  }

  std::mutex mu_;
  std::optional<std::uint64_t> room_;
  int renameError_ = 0;
  int createError_ = 0;
  int refused_ = 0;
  std::optional<std::chrono::system_clock::time_point> clock_;
};

}  // namespace qx::test
