/*
 * Keeps the browser sessions in a map from id to shared_ptr and decides when each one ends. A
 * request's find() checks the time limits and may renew the idle clock, while expire() applies the
 * same limits to the whole map. The store's mutex guards only the map: sessions leave it under the
 * lock and their workers are stopped after it is released, so a slow stop doesn't hold up other
 * look-ups.
 */
#include "host/web/session.h"

#include <sodium.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qx::host::web {

using Clock = std::chrono::steady_clock;

std::string randomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 32 bytes give 64 hex digits, plus one for the terminating NUL that sodium_bin2hex writes.
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// ---- Session ----

Session::Session(std::string id, std::string csrf, std::string account, std::string user,
                 std::unique_ptr<WorkerProcess> worker)
    : id_(std::move(id)), csrf_(std::move(csrf)), account_(std::move(account)), user_(std::move(user)),
      worker_(std::move(worker)),
      created_(Clock::now()), lastSeen_(created_) {}

Session::~Session() { end(); }

// Runs at least twice for a session the store ends, there and again from the destructor, so the
// worker's stop() must bear repeated calls.
void Session::end() {
  if (worker_) worker_->stop();
}

Clock::time_point Session::lastSeen() const {
  std::lock_guard lock(mu_);
  return lastSeen_;
}

void Session::seen() {
  std::lock_guard lock(mu_);
  lastSeen_ = Clock::now();
}

// ---- SessionStore ----

bool SessionStore::over(const Session& s) const {
  auto now = Clock::now();
  return now - s.lastSeen() > limits_.idle || now - s.created() > limits_.lifetime;
}

std::shared_ptr<Session> SessionStore::create(const std::string& account, const std::string& user,
                                             std::unique_ptr<WorkerProcess> worker) {
  auto s = std::make_shared<Session>(randomToken(), randomToken(), account, user, std::move(worker));
  std::vector<std::shared_ptr<Session>> gone;
  {
    std::lock_guard lock(mu_);
    sessions_[s->id()] = s;
    std::vector<std::shared_ptr<Session>> mine;
    for (auto& [id, other] : sessions_)
      if (other->account() == account) mine.push_back(other);
    std::sort(mine.begin(), mine.end(), [](auto& a, auto& b) { return a->created() < b->created(); });
    // The new session is already in the list. With a cap of 3 and 4 sessions, i = 0 passes (0 + 3
    // < 4) and drops the oldest; i = 1 stops the loop.
    for (std::size_t i = 0; i + static_cast<std::size_t>(limits_.perUser) < mine.size(); ++i) {
      sessions_.erase(mine[i]->id());
      gone.push_back(mine[i]);
    }
  }
  for (auto& g : gone) g->end();
  return s;
}

std::shared_ptr<Session> SessionStore::find(const std::string& id, bool touch) {
  if (id.empty()) return nullptr;
  std::shared_ptr<Session> s;
  {
    std::lock_guard lock(mu_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return nullptr;
    s = it->second;
  }
  if (over(*s)) {
    remove(id);
    return nullptr;
  }
  if (touch) s->seen();
  return s;
}

void SessionStore::remove(const std::string& id) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard lock(mu_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    // Moved out before the erase so that the session outlives its map entry and end() can run
    // unlocked.
    s = std::move(it->second);
    sessions_.erase(it);
  }
  s->end();
}

void SessionStore::expire() {
  std::vector<std::string> old;
  {
    std::lock_guard lock(mu_);
    for (auto& [id, s] : sessions_)
      if (over(*s)) old.push_back(id);
  }
  // remove() locks the mutex and erases from the map, so it can't be called inside the loop above.
  for (const auto& id : old) remove(id);
}

void SessionStore::finishAll() {
  std::map<std::string, std::shared_ptr<Session>> all;
  {
    std::lock_guard lock(mu_);
    all.swap(sessions_);
  }
  // All at once: each worker may take a moment to close its windows.
  std::vector<std::thread> ending;
  for (auto& [id, s] : all) ending.emplace_back([s = s] { s->end(); });
  // Destroying a thread that is still joinable would terminate the process.
  for (auto& t : ending) t.join();
}

}  // namespace qx::host::web
