#include "host/web/session.h"

#include <sodium.h>

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "suite/dictionary/globals.h"

namespace qx::host::web {

using Clock = std::chrono::steady_clock;

const std::vector<std::string>& UserState::names() {
  static const std::vector<std::string> n{"QSF:USUARIO", "GLO:USUARIO", "QSF:GRUPO", "GLO:CIAUSR",
                                          "GLO:COMPANIA", "QSF:APLICACION", "GLO:EMPRESA"};
  return n;
}

UserState UserState::capture(std::string user) {
  UserState s;
  s.user = std::move(user);
  for (const std::string& n : names())
    if (dict::Var* v = dict::findVar(n)) s.globals.emplace_back(n, v->text());
  return s;
}

void UserState::apply() const {
  for (const auto& [n, value] : globals)
    if (dict::Var* v = dict::findVar(n)) v->setText(value);
}

std::string randomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// ---- Session ----

Session::Session(std::string id, std::string csrf, UserState user, WebDriver::PathCheck check)
    : id_(std::move(id)), csrf_(std::move(csrf)), user_(std::move(user)), driver_(std::move(check)),
      lastSeen_(Clock::now()) {
  driver_.onFailure([this](const std::string& why) { setNotice(why); });
}

Session::~Session() { finish(); }

bool Session::start(std::function<void()> run) {
  std::lock_guard lock(mu_);
  if (finishing_ || running_) return false;
  running_ = true;
  notice_.clear();
  driver_.startThread([this, run = std::move(run)] {
    struct Done {
      Session& s;
      ~Done() {
        s.running_ = false;
        s.driver_.touch();
      }
    } done{*this};
    user_.apply();
    run();
  });
  return true;
}

void Session::finish() {
  finishing_ = true;
  driver_.finish();
}

std::string Session::notice() {
  std::lock_guard lock(mu_);
  return notice_;
}

void Session::setNotice(std::string n) {
  {
    std::lock_guard lock(mu_);
    notice_ = std::move(n);
  }
  driver_.touch();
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

std::shared_ptr<Session> SessionStore::create(UserState user, WebDriver::PathCheck check) {
  auto s = std::make_shared<Session>(randomToken(), randomToken(), std::move(user), std::move(check));
  std::lock_guard lock(mu_);
  sessions_[s->id()] = s;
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
  if (Clock::now() - s->lastSeen() > idle_) {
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
    s = std::move(it->second);
    sessions_.erase(it);
  }
  s->finish();
}

void SessionStore::expire() {
  std::vector<std::string> old;
  {
    std::lock_guard lock(mu_);
    for (auto& [id, s] : sessions_)
      if (Clock::now() - s->lastSeen() > idle_) old.push_back(id);
  }
  for (const auto& id : old) remove(id);
}

void SessionStore::finishAll() {
  std::map<std::string, std::shared_ptr<Session>> all;
  {
    std::lock_guard lock(mu_);
    all.swap(sessions_);
  }
  for (auto& [id, s] : all) s->driver().end();
  for (auto& [id, s] : all) s->finish();
}

// ---- SignInThrottle ----

int SignInThrottle::wait(const std::string& name) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(upper(rtrimmed(name)));
  if (it == entries_.end() || it->second.failures == 0) return 0;
  int delay = it->second.failures >= 7 ? 60 : 1 << (it->second.failures - 1);
  auto until = it->second.last + std::chrono::seconds(delay);
  auto now = Clock::now();
  if (now >= until) return 0;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(until - now).count()) + 1;
}

void SignInThrottle::failed(const std::string& name) {
  std::lock_guard lock(mu_);
  // Forget names that stopped failing an hour ago, so the table stays small.
  auto now = Clock::now();
  for (auto it = entries_.begin(); it != entries_.end();)
    it = now - it->second.last > std::chrono::hours(1) ? entries_.erase(it) : std::next(it);
  Entry& e = entries_[upper(rtrimmed(name))];
  ++e.failures;
  e.last = now;
}

void SignInThrottle::succeeded(const std::string& name) {
  std::lock_guard lock(mu_);
  entries_.erase(upper(rtrimmed(name)));
}

}  // namespace qx::host::web
