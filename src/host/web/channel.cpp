/*
 * Moves whole JSON objects over a socket that passes bytes in pieces of any size. send() and
 * receive() agree on the frame, and writeAll() and readAll() loop until all of it is through. A
 * failure partway through a frame leaves the stream out of step, and nothing here looks for the
 * start of the next one.
 */
#include "host/web/channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace qx::host::web {

namespace {

// A window snapshot of a long browse is the largest message; far below this.
constexpr std::uint32_t kMaxFrame = 256u << 20;

bool writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns the SIGPIPE of a closed peer, which by default ends the process, into an
    // error return.
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool readAll(int fd, char* p, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

Channel::Channel(int fd) : fd_(fd) {}

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

bool Channel::send(const nlohmann::json& message) {
  std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxFrame) return false;
  auto n = static_cast<std::uint32_t>(text.size());
  // A text of 300 bytes gets the head 00 00 01 2C.
  char head[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                  static_cast<char>(n)};
  // Held over both writes, or another thread's frame could land between a length and its text.
  std::lock_guard lock(writeMu_);
  return writeAll(fd_, head, 4) && writeAll(fd_, text.data(), text.size());
}

std::optional<nlohmann::json> Channel::receive() {
  unsigned char head[4];
  if (!readAll(fd_, reinterpret_cast<char*>(head), 4)) return std::nullopt;
  std::uint32_t n = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                    (std::uint32_t{head[2]} << 8) | head[3];
  if (n > kMaxFrame) return std::nullopt;
  // n comes from the other end, so the cap is tested before this much memory is taken.
  std::string text(n, '\0');
  if (!readAll(fd_, text.data(), n)) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  return j;
}

void Channel::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace qx::host::web
