// The sign-in delay: counted before the check, per account and per address, never holding back an
// address that has not been failing, and bounded however many names and addresses try.
#include "host/web/signin_throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qx::host::web {
namespace {

using namespace std::chrono_literals;
using Clock = SignInThrottle::Clock;

TEST(SignInThrottle, GuessesSentAtOnceWaitLikeGuessesInARow) {
  SignInThrottle t;
  std::atomic<int> checked{0};
  std::vector<std::thread> guesses;
  for (int i = 0; i < 30; ++i)
    guesses.emplace_back([&] {
      if (t.begin("DEMO", "10.0.0.9") == 0) ++checked;
    });
  for (auto& g : guesses) g.join();
  EXPECT_EQ(checked, 1);
}

TEST(SignInThrottle, DelaysGrowPerAddressAndHoldOnlyTheAddressesThatFailed) {
  SignInThrottle t;
  auto now = Clock::now();
  struct Step {
    const char* account;
    const char* address;
    std::chrono::seconds at;
    int wait;  // 0: checked (and counted until it succeeds)
  };
  const Step steps[] = {
      {"DEMO", "a", 0s, 0},   // failure 1: 1 s
      {"DEMO", "a", 0s, 1},   // too soon
      {"DEMO", "a", 1s, 0},   // failure 2: 2 s
      {"DEMO", "a", 2s, 1},
      {"OTRO", "a", 2s, 1},   // the address waits whatever name it tries
      {"DEMO", "b", 2s, 0},   // an address that has not failed is checked at once
      {"DEMO", "a", 3s, 3},   // the account's failures (b's too) hold a: 3 failures, 4 s
      {"DEMO", "a", 6s, 0},   // failure 3 of a (4 s), 4 of the account (8 s)
      {"DEMO", "a", 10s, 4},  // the address's own delay is over, the account's is not
      {"DEMO", "a", 14s, 0},
  };
  for (const Step& s : steps)
    EXPECT_EQ(t.begin(s.account, s.address, now + s.at), s.wait) << s.account << " " << s.address << " " << s.at.count();
}

TEST(SignInThrottle, SigningInToOnesOwnAccountDoesNotClearFailuresOnAnother) {
  SignInThrottle t;
  auto now = Clock::now();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(t.begin("DEMO", "a", now + std::chrono::seconds(10 * i)), 0);
  ASSERT_EQ(t.begin("MIO", "a", now + 40s), 0);
  t.succeeded("MIO", "a");
  EXPECT_GT(t.begin("DEMO", "a", now + 41s), 0);
  // The rightful user from an address of their own is let in and clears what it added.
  ASSERT_EQ(t.begin("DEMO", "b", now + 41s), 0);
  t.succeeded("DEMO", "b");
  EXPECT_EQ(t.begin("DEMO", "b", now + 41s), 0);
}

TEST(SignInThrottle, TheTableStaysWithinItsCapacity) {
  SignInThrottle t(100);
  auto now = Clock::now();
  for (int i = 0; i < 5000; ++i) t.begin("NAME" + std::to_string(i), "addr" + std::to_string(i % 700), now);
  EXPECT_LE(t.size(), 300u);
}

}  // namespace
}  // namespace qx::host::web
