// Browser sessions: who signed in, the session's random id (its cookie) and CSRF token, its web
// driver and the host threads its procedures run on. A session that has seen no request for the
// idle time expires: its windows close as cancelled and its threads end.
//
// The framework state the sign-in leaves (QSF:USUARIO and the rest) is process-wide, so each
// session keeps its own copy and puts it back before each procedure it starts.
#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/web/web_driver.h"

namespace qx::host::web {

// The sign-in globals of one user, as the sign-in left them.
struct UserState {
  std::string user;
  std::vector<std::pair<std::string, std::string>> globals;  // "QSF:USUARIO" -> value, ...
  // Reads the sign-in globals now.
  static UserState capture(std::string user);
  // Puts them back into the shared globals.
  void apply() const;
  // Names of the globals a sign-in sets.
  static const std::vector<std::string>& names();
};

class Session {
 public:
  Session(std::string id, std::string csrf, UserState user, WebDriver::PathCheck check);
  ~Session();  // REQUIRES: its threads have ended (SessionStore::finish)

  const std::string& id() const { return id_; }
  const std::string& csrf() const { return csrf_; }
  const UserState& user() const { return user_; }
  WebDriver& driver() { return driver_; }

  // Starts run on a thread of the session (through its driver) with the session's globals in
  // place. False when a procedure of the menu is still running (one at a time per session); the
  // threads the procedures start themselves do not count.
  bool start(std::function<void()> run);
  bool running() const { return running_; }
  // Ends every window of the session (closing as cancelled) and waits for its threads.
  void finish();
  bool finishing() const { return finishing_; }

  std::string notice();
  void setNotice(std::string n);

  std::chrono::steady_clock::time_point lastSeen() const;
  void seen();

 private:
  std::string id_, csrf_;
  UserState user_;
  WebDriver driver_;
  std::atomic<bool> running_{false}, finishing_{false};
  mutable std::mutex mu_;
  std::string notice_;
  std::chrono::steady_clock::time_point lastSeen_;
};

class SessionStore {
 public:
  explicit SessionStore(std::chrono::seconds idle) : idle_(idle) {}
  std::shared_ptr<Session> create(UserState user, WebDriver::PathCheck check);
  // The live session of that id (and marks it seen when touch); nullptr when none or expired.
  std::shared_ptr<Session> find(const std::string& id, bool touch);
  void remove(const std::string& id);
  // Ends the sessions idle for longer than the idle time.
  void expire();
  // Ends every session (server stop).
  void finishAll();
  std::chrono::seconds idle() const { return idle_; }

 private:
  std::chrono::seconds idle_;
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
};

// A delay that grows with the failed sign-ins of a user name: after n failures in a row the next
// attempt is refused until 2^(n-1) seconds (at most 60) have passed since the last one.
class SignInThrottle {
 public:
  // Seconds still to wait before name may try again (0: now).
  int wait(const std::string& name);
  void failed(const std::string& name);
  void succeeded(const std::string& name);

 private:
  struct Entry {
    int failures = 0;
    std::chrono::steady_clock::time_point last;
  };
  std::mutex mu_;
  std::map<std::string, Entry> entries_;
};

// 32 random bytes in hex.
std::string randomToken();

}  // namespace qx::host::web
