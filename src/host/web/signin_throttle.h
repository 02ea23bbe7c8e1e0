// The delay between failed sign-ins, per account (the user name as the lookup sees it) and per
// client address: after n failures the next attempt waits 2^(n-1) seconds (at most 60) from the
// last one; the account's delay holds the addresses that failed on it. An attempt is counted when it begins, before its password is checked, so guesses sent
// at once wait like guesses sent one after another. An address that has not been failing is not
// held back by the failures of others on the same account: a user is never locked out by someone
// else's guessing. The table is bounded: entries are forgotten an hour after their last failure
// and, when it is full, the oldest goes first.
#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace qx::host::web {

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit SignInThrottle(std::size_t capacity = 10000) : capacity_(capacity) {}

  // 0: the attempt may be checked now (and counts as failed until succeeded() says otherwise);
  // else the seconds to wait before trying again.
  int begin(const std::string& account, const std::string& address, Clock::time_point now = Clock::now());
  // The check of an attempt ended: failed() starts the delay from now (the check took a while),
  // succeeded() takes the attempt back.
  void failed(const std::string& account, const std::string& address, Clock::time_point now = Clock::now());
  void succeeded(const std::string& account, const std::string& address);
  // Entries held (for the bound).
  std::size_t size() const;

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point last;
  };
  using Table = std::map<std::string, Entry>;
  std::size_t capacity_;
  mutable std::mutex mu_;
  Table accounts_, addresses_;
  Table pairs_;  // account and address: the addresses that failed on an account

  static int waitFor(const Entry& e, Clock::time_point now);
  Entry& slot(Table& t, const std::string& key, Clock::time_point now);
};

}  // namespace qx::host::web
