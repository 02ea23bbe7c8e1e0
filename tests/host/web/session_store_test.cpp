// Sessions end at their lifetime however busy they are, and a user keeps only a few: the oldest
// goes. (The workers are left out here: a session without one is still a session of the store.)
#include "host/web/session.h"

#include <gtest/gtest.h>

#include <thread>

namespace qx::host::web {
namespace {

using namespace std::chrono_literals;

TEST(SessionStore, AUsersOldestSessionGoesBeyondTheCap) {
  SessionStore store({30min, 12h, 2});
  auto a = store.create("ANA", "ana", nullptr);
  auto b = store.create("ANA", "Ana", nullptr);
  auto other = store.create("LUIS", "luis", nullptr);
  auto c = store.create("ANA", "ana", nullptr);
  EXPECT_EQ(store.find(a->id(), true), nullptr);
  EXPECT_NE(store.find(b->id(), true), nullptr);
  EXPECT_NE(store.find(c->id(), true), nullptr);
  EXPECT_NE(store.find(other->id(), true), nullptr);
  EXPECT_NE(a->id(), c->id());
}

TEST(SessionStore, ASessionEndsAtItsLifetimeThoughItIsBusy) {
  SessionStore store({30min, 1s, 3});
  auto s = store.create("ANA", "ana", nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(store.find(s->id(), true), nullptr);
    std::this_thread::sleep_for(200ms);
  }
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(store.find(s->id(), true), nullptr);
}

}  // namespace
}  // namespace qx::host::web
