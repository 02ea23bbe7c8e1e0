// The line between the host and a session's worker process: JSON messages on a stream socket,
// each written as its length (4 bytes, big-endian) and its text. One reader at a time; any
// number of writers (each message goes out whole).
#pragma once
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace qx::host::web {

class Channel {
 public:
  // Takes fd over (closed by the destructor).
  explicit Channel(int fd);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // False when the other end is gone.
  bool send(const nlohmann::json& message);
  // The next message; nullopt at the end of the line or on a frame that is not a JSON object.
  std::optional<nlohmann::json> receive();
  // Ends both directions: a receive() waiting on either side returns nullopt.
  void shutdown();

 private:
  int fd_;
  std::mutex writeMu_;
};

}  // namespace qx::host::web
