/*
 * Keeps three tables of recent failures, keyed by address, by account and by the two joined, under
 * one mutex. begin() either returns a wait or books the attempt as a failure in all three;
 * failed() then moves the start of the delay to the end of the check, and succeeded() takes the
 * booking back.
 */
#include "host/web/signin_throttle.h"

#include <algorithm>

namespace qx::host::web {

namespace {
constexpr auto kForget = std::chrono::hours(1);
}

int SignInThrottle::waitFor(const Entry& e, Clock::time_point now) {
  if (e.failures == 0) return 0;
  // Three failures give 1 << 2 = 4 seconds and six give 32; from seven on it is 60, which also
  // keeps the shift small however high the count goes.
  int delay = e.failures >= 7 ? 60 : 1 << (e.failures - 1);
  auto until = e.last + std::chrono::seconds(delay);
  if (now >= until) return 0;
  // Rounded up: 3.2 seconds left are told as 4, so a caller who waits that long is not early.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(until - now).count());
}

SignInThrottle::Entry& SignInThrottle::slot(Table& t, const std::string& key, Clock::time_point now) {
  if (auto it = t.find(key); it != t.end()) return it->second;
  if (t.size() >= capacity_) {
    // Old entries are swept out when a table is full, and each table has the whole capacity to
    // itself.
    for (auto it = t.begin(); it != t.end();) it = now - it->second.last > kForget ? t.erase(it) : std::next(it);
    if (t.size() >= capacity_)
      t.erase(std::min_element(t.begin(), t.end(), [](auto& a, auto& b) { return a.second.last < b.second.last; }));
  }
  return t[key];
}

int SignInThrottle::begin(const std::string& account, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mu_);
  const std::string pair = account + '\n' + address;
  if (auto a = addresses_.find(address); a != addresses_.end())
    if (int w = waitFor(a->second, now)) return w;
  if (pairs_.count(pair))
    if (auto c = accounts_.find(account); c != accounts_.end())
      if (int w = waitFor(c->second, now)) return w;
  for (Entry* e : {&slot(addresses_, address, now), &slot(accounts_, account, now), &slot(pairs_, pair, now)}) {
    ++e->failures;
    e->last = now;
  }
  return 0;
}

void SignInThrottle::failed(const std::string& account, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mu_);
  // Nothing is counted here, since begin() did that; an entry dropped in the meantime is not made
  // again.
  for (auto [t, key] : {std::pair{&addresses_, address}, std::pair{&accounts_, account},
                        std::pair{&pairs_, account + '\n' + address}})
    if (auto e = t->find(key); e != t->end()) e->second.last = std::max(e->second.last, now);
}

void SignInThrottle::succeeded(const std::string& account, const std::string& address) {
  std::lock_guard lock(mu_);
  // Only this attempt is taken back, so that signing in to an account of one's own does not
  // clear the failures on another.
  for (auto [t, key] : {std::pair{&addresses_, address}, std::pair{&accounts_, account}})
    if (auto e = t->find(key); e != t->end() && --e->second.failures <= 0) t->erase(e);
  pairs_.erase(account + '\n' + address);
}

std::size_t SignInThrottle::size() const {
  std::lock_guard lock(mu_);
  return accounts_.size() + addresses_.size() + pairs_.size();
}

}  // namespace qx::host::web
