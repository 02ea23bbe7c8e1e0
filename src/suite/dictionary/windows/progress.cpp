/*
 * Turns row counts into a percentage and limits how often the window is redrawn. A changed figure
 * redraws at once; an unchanged one waits until kRedrawEvery has passed since the last drawing.
 */
#include "suite/dictionary/windows/progress.h"

#include "platform/os/env.h"
#include "suite/dictionary/globals.h"

namespace qx::dict {

namespace {
constexpr std::chrono::milliseconds kRedrawEvery{40};
}  // namespace

std::int32_t percentOf(long long done, long long total) {
  if (total <= 0 || done <= 0) return 0;
  if (done >= total) return 100;
  // The division drops the fraction: 999 of 1000 gives 99, so 100 appears only when done reaches
  // total.
  return static_cast<std::int32_t>(done * 100 / total);
}

void Progress::start(std::int64_t total) {
  total_ = total;
  done_ = 0;
  globals().GLO_TREG = 0;
  drawn_ = os::Env::current().now();
}

void Progress::set(std::int64_t done, std::int64_t total) {
  done_ = done;
  total_ = total;
  const std::int32_t pct = percentOf(done, total);
  LongVar& treg = globals().GLO_TREG;
  if (treg.get() != pct) {
    treg = pct;
    redraw();
  } else if (os::Env::current().now() - drawn_ >= kRedrawEvery) {
    redraw();
  }
}

void Progress::end() {
  globals().GLO_TREG = 0;
  redraw();
}

void Progress::redraw() {
  drawn_ = os::Env::current().now();
  ui::Window* w = w_ ? w_ : ui::Window::top();
  if (w && w->isOpen()) w->display();
}

}  // namespace qx::dict
