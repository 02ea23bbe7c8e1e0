// The HTTP server's threads. A waiting page (the long poll) or a slow client holds a thread, so a
// fixed pool runs dry; this one keeps a few threads and starts more while every one is busy, up to
// a ceiling. A thread beyond the base ends after a while without work.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace qx::host::web {

class ElasticPool final : public httplib::TaskQueue {
 public:
  ElasticPool(std::size_t base, std::size_t ceiling);
  ~ElasticPool() override;
  void enqueue(std::function<void()> fn) override;
  // Runs what is queued, then ends every thread.
  void shutdown() override;

 private:
  void work(bool extra);
  std::size_t base_, ceiling_;
  std::mutex mu_;
  std::condition_variable cv_, gone_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0, idle_ = 0;
  bool shutdown_ = false;
};

}  // namespace qx::host::web
