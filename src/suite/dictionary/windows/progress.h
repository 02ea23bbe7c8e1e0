// The progress of a run in GLO:TREG: rows done x 100 / rows of the whole source, a whole number,
// shown on the run's window. One rule everywhere: a total of zero (or less) shows 0, and the
// figure stays within 0..100.
//
// The window is redrawn when the figure changes, and otherwise at most every 40 ms (the step text
// GLO:DESC may change on every row), so a run of a million rows does not redraw a million times.
// Taking the window's pending events is not the progress's business: process windows do it on
// every row (PlainWindow::progress).
#pragma once
#include <chrono>
#include <cstdint>

#include "platform/ui/window.h"

namespace qx::dict {

// done x 100 / total within 0..100; 0 when total <= 0.
std::int32_t percentOf(long long done, long long total);

class Progress {
 public:
  // w: the window showing the bar; nullptr: the thread's top window (a source procedure's caller).
  explicit Progress(ui::Window* w = nullptr) : w_(w) {}

  // GLO:TREG = 0 (shown with the next figure); total is what the percentage is taken over.
  void start(std::int64_t total);
  // One more row.
  void step() { set(done_ + 1, total_); }
  // done rows of total.
  void set(std::int64_t done, std::int64_t total);
  // GLO:TREG back to 0 and the window redrawn.
  void end();

  std::int64_t done() const { return done_; }

 private:
  void redraw();
  ui::Window* w_;
  std::int64_t total_ = 0, done_ = 0;
  std::chrono::system_clock::time_point drawn_{};
};

}  // namespace qx::dict
