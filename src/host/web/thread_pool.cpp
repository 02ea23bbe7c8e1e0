/*
 * Runs queued jobs on detached threads that share one mutex, one queue and the thread counts.
 * enqueue() adds a thread when the idle ones cannot cover the queue, work() is the loop the
 * threads run, and shutdown() waits for the thread count to reach zero, as detached threads cannot
 * be joined.
 */
#include "host/web/thread_pool.h"

#include <chrono>

namespace qx::host::web {

namespace {
constexpr auto kLinger = std::chrono::seconds(30);
}

ElasticPool::ElasticPool(std::size_t base, std::size_t ceiling) : base_(base), ceiling_(ceiling) {
  std::lock_guard lock(mu_);
  for (std::size_t i = 0; i < base_; ++i) {
    ++threads_;
    std::thread([this] { work(false); }).detach();
  }
}

ElasticPool::~ElasticPool() { shutdown(); }

void ElasticPool::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mu_);
  jobs_.push_back(std::move(fn));
  // A notified thread counts as idle until it wakes, so idle threads are compared with the queue
  // length: one idle and two jobs start another.
  if (idle_ < jobs_.size() && threads_ < ceiling_) {
    ++threads_;
    std::thread([this] { work(true); }).detach();
  }
  cv_.notify_one();
}

void ElasticPool::work(bool extra) {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    bool woke = extra ? cv_.wait_for(lock, kLinger, [&] { return shutdown_ || !jobs_.empty(); })
                      : (cv_.wait(lock, [&] { return shutdown_ || !jobs_.empty(); }), true);
    --idle_;
    if (jobs_.empty() && (shutdown_ || !woke)) break;
    auto fn = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    fn();
    lock.lock();
  }
  if (--threads_ == 0) gone_.notify_all();
}

// Must not be called from a job: its own thread would keep the count above zero.
void ElasticPool::shutdown() {
  std::unique_lock lock(mu_);
  shutdown_ = true;
  cv_.notify_all();
  gone_.wait(lock, [&] { return threads_ == 0; });
}

}  // namespace qx::host::web
