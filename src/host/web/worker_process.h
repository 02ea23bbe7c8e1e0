// The host's end of a session's worker process (worker.h): starts it, passes it requests and
// learns when it ends. A worker that dies (a crash in a procedure) takes only its session along.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/web/channel.h"

namespace qx::host::web {

struct WorkerLaunch {
  std::string program;  // the qxvrn executable
  std::string database;
  std::vector<std::string> folders;
  std::string denied;
};

class WorkerProcess {
 public:
  // Starts the worker of user and waits until it is ready. Throws std::runtime_error (Spanish)
  // when it cannot start or refuses.
  static std::unique_ptr<WorkerProcess> start(const WorkerLaunch& launch, const std::string& user);
  // stop().
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // Passes request on and waits for its answer ({"status", "body"}); nullopt when the worker is
  // gone (or has not answered within timeout).
  std::optional<nlohmann::json> call(nlohmann::json request, std::chrono::milliseconds timeout);
  bool alive() const;
  pid_t pid() const { return pid_; }
  // Why the worker ended when it ended on its own ("" while alive or after stop()).
  std::string endedBecause() const;
  // Asks the worker to end (its windows close as cancelled), waits up to a few seconds, then
  // kills it.
  void stop();

 private:
  WorkerProcess(pid_t pid, int fd);
  void readLoop();

  pid_t pid_;
  Channel channel_;
  std::thread reader_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool alive_ = true, stopping_ = false, reaped_ = false;
  std::string because_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::optional<nlohmann::json>> answers_;  // waiting calls
  std::optional<nlohmann::json> hello_;
};

}  // namespace qx::host::web
