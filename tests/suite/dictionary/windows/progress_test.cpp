/*
 * Checks how Progress turns a row count into a percentage and how seldom it redraws its window. A
 * driver counts the redraws while a fixed clock is moved by hand, so the outcome doesn't depend on
 * the speed of the machine.
 */
#include "suite/dictionary/windows/progress.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/driver.h"
#include "suite/dictionary/globals.h"
#include "support/fault_env.h"

namespace qx::dict {
namespace {

// Counts the redraws of the window.
struct CountingDriver final : ui::Driver {
  int redraws = 0;
  void opened(ui::Window&) override {}
  void changed(ui::Window&) override { ++redraws; }
  void closed(ui::Window&) override {}
  ui::Event nextEvent(ui::Window&) override { return {ui::EventKind::CloseRequest}; }
  std::optional<ui::Event> pendingEvent(ui::Window&) override { return std::nullopt; }
  ui::Button message(const ui::MessageBox&) override { return ui::Button::Ok; }
  std::string chooseFile(const ui::FileDialog&) override { return {}; }
  StopChoice stop(const std::string&) override { return StopChoice::GoOn; }
};

TEST(Progress, OneRuleForTheFigureAndRedrawsOnlyWhenItShowsSomethingNew) {
  struct Case {
    long long done, total;
    std::int32_t pct;
  } cases[] = {{1, 3, 33}, {0, 5, 0}, {5, 0, 0}, {3, -1, 0}, {7, 5, 100}, {5, 5, 100}};
  // The figure is cut, not rounded up, and stays within 0 and 100: 7 of 5 gives 100, and a total
  // of zero or less gives 0 instead of a division.
  for (const Case& c : cases) EXPECT_EQ(percentOf(c.done, c.total), c.pct) << c.done << "/" << c.total;

  test::FaultEnv clock;
  os::ScopedEnv use(clock);
  auto t = std::chrono::system_clock::now();
  // Time stands still during the thousand steps, so only a new figure can cause a redraw there.
  clock.fixClock(t);
  CountingDriver d;
  ui::DriverScope scope(d);
  ui::Window w("Progreso");
  w.open();
  Progress p(&w);
  p.start(100000);
  const int atStart = d.redraws;
  for (int i = 0; i < 1000; ++i) p.step();  // 1 %: one new figure
  EXPECT_EQ(globals().GLO_TREG.get(), 1);
  EXPECT_EQ(d.redraws - atStart, 1);
  clock.fixClock(t + std::chrono::milliseconds(40));  // the same figure, but 40 ms later
  p.step();
  EXPECT_EQ(d.redraws - atStart, 2);
  // No time has passed since the last redraw and the figure is the same, so nothing is drawn.
  p.step();
  EXPECT_EQ(d.redraws - atStart, 2);
  p.end();
  EXPECT_EQ(globals().GLO_TREG.get(), 0);
  EXPECT_EQ(d.redraws - atStart, 3);
  EXPECT_EQ(atStart, 0) << "the start is shown with the first figure";
}

}  // namespace
}  // namespace qx::dict
