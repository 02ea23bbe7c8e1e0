// Browser sessions of the host: who signed in, the session's random id (its cookie) and CSRF
// token, and the worker process that runs the module for it (worker_process.h). A session ends
// when it has seen no request for the idle time, when its lifetime is over however busy it is,
// when its user signs in more often than the cap allows (the oldest goes), or when its worker
// dies; its windows then close as cancelled.
#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/web/worker_process.h"

namespace qx::host::web {

struct SessionLimits {
  std::chrono::seconds idle{30 * 60};
  std::chrono::seconds lifetime{12 * 60 * 60};
  int perUser = 3;  // sessions of one user at a time
};

class Session {
 public:
  // account: the user's name as the look-up sees it (qsf55::accountKey); user: as typed.
  Session(std::string id, std::string csrf, std::string account, std::string user,
          std::unique_ptr<WorkerProcess> worker);
  ~Session();  // end()

  const std::string& id() const { return id_; }
  const std::string& csrf() const { return csrf_; }
  const std::string& account() const { return account_; }
  const std::string& user() const { return user_; }
  WorkerProcess& worker() { return *worker_; }
  std::chrono::steady_clock::time_point created() const { return created_; }
  std::chrono::steady_clock::time_point lastSeen() const;
  void seen();
  // Stops the worker (its windows close as cancelled). Safe to call again.
  void end();

  // Long polls of this session waiting now (the host lets a session have only a few).
  std::atomic<int> polls{0};
  // The last state version the browser was given: a session whose worker died answers above it.
  std::atomic<std::uint64_t> version{0};

 private:
  std::string id_, csrf_, account_, user_;
  std::unique_ptr<WorkerProcess> worker_;
  std::chrono::steady_clock::time_point created_;
  mutable std::mutex mu_;
  std::chrono::steady_clock::time_point lastSeen_;
};

class SessionStore {
 public:
  explicit SessionStore(SessionLimits limits) : limits_(limits) {}
  // A new session with a fresh id; ends the user's oldest sessions beyond the cap.
  std::shared_ptr<Session> create(const std::string& account, const std::string& user,
                                  std::unique_ptr<WorkerProcess> worker);
  // The live session of that id (and marks it seen when touch); nullptr when none, idle for too
  // long or past its lifetime. A session whose worker died is still found (it tells why once).
  std::shared_ptr<Session> find(const std::string& id, bool touch);
  void remove(const std::string& id);
  // Ends the sessions idle for too long or past their lifetime.
  void expire();
  // Ends every session (server stop).
  void finishAll();
  const SessionLimits& limits() const { return limits_; }

 private:
  SessionLimits limits_;
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  bool over(const Session& s) const;
};

// 32 random bytes in hex.
std::string randomToken();

}  // namespace qx::host::web
