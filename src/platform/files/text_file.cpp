#include "platform/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/paths.h"

namespace qx::files {

namespace {
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

TextWriter::~TextWriter() { close(); }

bool TextWriter::open(const std::string& path, Mode mode) {
  close();
  error_ = {};
  failed_ = false;
  path_ = path;
  const std::string host = qx::os::mapPath(path);
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = Status::system(errno, path_);
    return false;
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    error_ = Status::system(errno, path_);
    ::close(fd);
    return false;
  }
  // Emptied only once the lock is held, so a file another writer is busy with stays whole.
  if (mode == Mode::Replace && ftruncate(fd, 0) != 0) {
    error_ = Status::system(errno, path_);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool TextWriter::flushBuffer() {
  const char* p = buf_.data();
  std::size_t n = buf_.size();
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = Status::system(errno, path_);
      failed_ = true;
      buf_.clear();
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  buf_.clear();
  return true;
}

bool TextWriter::writeLine(std::string_view line) {
  if (fd_ < 0) {
    error_ = Status::system(EBADF, path_);
    return false;
  }
  buf_.append(line);
  buf_.append("\r\n");
  if (buf_.size() >= kChunk) return flushBuffer();
  return !failed_;
}

bool TextWriter::close() {
  if (fd_ < 0) return true;
  bool ok = flushBuffer() && !failed_;
  if (::close(fd_) != 0 && ok) {
    error_ = Status::system(errno, path_);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path) {
  close();
  error_ = {};
  path_ = path;
  const std::string host = qx::os::mapPath(path);
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = Status::system(errno, path_);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error_ = Status::system(errno, path_);
    ::close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error_ = Status::system(EISDIR, path_);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  buf_.clear();
  pos_ = 0;
  eof_ = false;
  return true;
}

bool TextReader::fill() {
  if (eof_) return false;
  buf_.erase(0, pos_);
  pos_ = 0;
  std::size_t old = buf_.size();
  buf_.resize(old + kChunk);
  ssize_t r;
  do {
    r = ::read(fd_, buf_.data() + old, kChunk);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    error_ = Status::system(errno, path_);
    buf_.resize(old);
    eof_ = true;
    return false;
  }
  buf_.resize(old + static_cast<std::size_t>(r));
  if (r == 0) eof_ = true;
  return r > 0;
}

bool TextReader::readLine(std::string& line) {
  if (fd_ < 0) return false;
  std::size_t scanned = pos_;
  for (;;) {
    std::size_t nl = buf_.find('\n', scanned);
    if (nl != std::string::npos) {
      std::size_t end = nl;
      if (end > pos_ && buf_[end - 1] == '\r') --end;
      line.assign(buf_, pos_, end - pos_);
      pos_ = nl + 1;
      return true;
    }
    scanned = buf_.size() - pos_;
    if (!fill()) break;
    scanned += pos_;
  }
  if (error_.number != 0 || pos_ >= buf_.size()) return false;
  // The last line, without a line end.
  std::size_t end = buf_.size();
  if (buf_[end - 1] == '\r') --end;
  line.assign(buf_, pos_, end - pos_);
  pos_ = buf_.size();
  return true;
}

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buf_.clear();
  pos_ = 0;
}

}  // namespace qx::files
