// The web driver between a procedure's thread and the browser: events reach the window on top of
// its lane, two threads are two lanes usable at once, a bad value is reported and waited past, and
// a session that goes away closes its windows as cancelled, and a window may start a thread whose
// windows stand beside its own.
#include "host/web/web_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/window.h"

namespace qx::host::web {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs a window with an entry "?N" (n3) and a button "?OK" on a thread; records how it ended.
struct WindowThread {
  WebDriver& d;
  std::string title;
  std::atomic<bool> ok{false}, closed{false};
  std::string typed;
  ui::Button answer = ui::Button::None;
  bool ask = false;
  std::thread t;
  WindowThread(WebDriver& drv, std::string ti, bool askFirst = false) : d(drv), title(std::move(ti)), ask(askFirst) {
    t = std::thread([this] {
      ui::DriverScope scope(d);
      if (ask) answer = ui::message("¿Seguro?", "QXVRN", ui::Icon::Question, ui::Button::Yes | ui::Button::Cancel,
                                    ui::Button::Cancel);
      ui::Window w(title);
      std::string n;
      w.entry("?N", "n3", ui::bindText(n));
      w.button("?OK", "Aceptar");
      w.open();
      while (auto ev = w.accept()) {
        if (ev->is(ui::EventKind::CloseRequest)) closed = true;
        if (ev->accepted("?OK")) {
          ok = true;
          typed = n;
          w.close();
        }
      }
    });
  }
  ~WindowThread() {
    if (t.joinable()) t.join();
  }
};

// Waits until the driver's state satisfies pred.
json waitFor(WebDriver& d, const std::function<bool(const json&)>& pred) {
  std::uint64_t since = 0;
  for (int i = 0; i < 200; ++i) {
    json s = d.state(since, 50ms);
    if (pred(s)) return s;
    since = s["version"];
  }
  ADD_FAILURE() << "state never came: " << d.state(0, 0ms).dump();
  return {};
}

const json* laneWith(const json& s, const std::string& title) {
  for (const auto& l : s["lanes"])
    if (!l["windows"].empty() && l["windows"].back()["title"] == title) return &l;
  return nullptr;
}

TEST(WebDriver, TwoThreadsAreTwoLanesUsableAtOnce) {
  WebDriver d;
  WindowThread a(d, "Saldos de Préstamos"), b(d, "Generando Reporte...");
  json s = waitFor(d, [](const json& s) { return s["lanes"].size() == 2 && laneWith(s, "Saldos de Préstamos") &&
                                                 laneWith(s, "Generando Reporte..."); });
  const json& la = *laneWith(s, "Saldos de Préstamos");
  const json& lb = *laneWith(s, "Generando Reporte...");
  // The second lane answers first: neither waits for the other.
  EXPECT_EQ(d.postEvent(lb["lane"], lb["windows"].back()["id"],
                        {{"event", "accepted"}, {"control", "?OK"}, {"values", {{"?N", "7"}}}}), "");
  b.t.join();
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.typed, "7");
  EXPECT_FALSE(a.ok);
  // An event for a window that is not on top of the lane is refused.
  EXPECT_NE(d.postEvent(la["lane"], 999999, {{"event", "accepted"}, {"control", "?OK"}}), "");
  EXPECT_EQ(d.postEvent(la["lane"], la["windows"].back()["id"], {{"event", "accepted"}, {"control", "?OK"}}), "");
  a.t.join();
  EXPECT_TRUE(a.ok);
  EXPECT_FALSE(d.busy());
}

TEST(WebDriver, AValueThePictureCannotReadIsReportedAndTheWindowWaitsOn) {
  WebDriver d;
  WindowThread a(d, "Registro");
  json s = waitFor(d, [](const json& s) { return laneWith(s, "Registro") != nullptr; });
  const json& l = *laneWith(s, "Registro");
  int lane = l["lane"];
  std::uint64_t id = l["windows"].back()["id"];
  EXPECT_EQ(d.postEvent(lane, id, {{"event", "accepted"}, {"control", "?OK"}, {"values", {{"?N", "abc"}}}}), "");
  s = waitFor(d, [](const json& s) { return !s["lanes"].empty() && !s["lanes"][0]["error"].get<std::string>().empty(); });
  EXPECT_NE(s["lanes"][0]["error"].get<std::string>().find("no es válido"), std::string::npos);
  EXPECT_FALSE(a.ok);
  // Events of the wrong shape are refused the same way; the window waits on.
  for (json bad : {json{{"event", 7}}, json{{"event", "accepted"}, {"control", {1, 2}}},
                   json{{"event", "accepted"}, {"control", "?OK"}, {"values", "?N"}},
                   json{{"event", "key"}, {"key", json::array()}}}) {
    EXPECT_EQ(d.postEvent(lane, id, bad), "");
    s = waitFor(d, [&](const json& st) { return st["version"] > s["version"]; });
  }
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(d.postEvent(lane, id, {{"event", "accepted"}, {"control", "?OK"}, {"values", {{"?N", "12"}}}}), "");
  a.t.join();
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.typed, "12");
}

// The browser numbers its events; the button that follows a typed value may reach the server
// first (its request was sent while the value's was still on the way) and must wait for it.
TEST(WebDriver, NumberedEventsAreTakenInTheirOrderWhateverOrderTheyArriveIn) {
  WebDriver d;
  WindowThread a(d, "Registro");
  json s = waitFor(d, [](const json& s) { return laneWith(s, "Registro") != nullptr; });
  const json& l = *laneWith(s, "Registro");
  int lane = l["lane"];
  std::uint64_t id = l["windows"].back()["id"];
  ASSERT_EQ(d.nextSeq(), 1u);
  std::string pressed = "?";
  std::thread early([&] { pressed = d.postEvent(lane, id, {{"event", "accepted"}, {"control", "?OK"}}, 2); });
  std::this_thread::sleep_for(80ms);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(d.postEvent(lane, id, {{"event", "accepted"}, {"control", "?N"}, {"values", {{"?N", "12"}}}}, 1), "");
  early.join();
  EXPECT_EQ(pressed, "");
  a.t.join();
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.typed, "12");
  // A number already used (a second tab, a page drawn from an old session state) is refused.
  EXPECT_EQ(d.nextSeq(), 3u);
  EXPECT_NE(d.postEvent(lane, id, {{"event", "close"}}, 2), "");
  EXPECT_EQ(d.nextSeq(), 3u);
}

TEST(WebDriver, MessageBoxTakesOnlyAButtonItOffers) {
  WebDriver d;
  WindowThread a(d, "Aviso", true);
  json s = waitFor(d, [](const json& s) { return !s["lanes"].empty() && s["lanes"][0]["dialog"].is_object(); });
  const json& dlg = s["lanes"][0]["dialog"];
  EXPECT_EQ(dlg["kind"], "message");
  EXPECT_EQ(dlg["default"], "Cancel");
  int lane = s["lanes"][0]["lane"];
  EXPECT_NE(d.answer(lane, dlg["id"], {{"button", "No"}}), "");
  EXPECT_EQ(d.answer(lane, dlg["id"], {{"button", "Yes"}}), "");
  s = waitFor(d, [](const json& s) { return laneWith(s, "Aviso") != nullptr; });
  d.end();
  a.t.join();
  EXPECT_EQ(a.answer, ui::Button::Yes);
}

TEST(WebDriver, EndingTheSessionClosesWindowsAsCancelledAndAnswersCancel) {
  WebDriver d;
  WindowThread waiting(d, "Consultar");
  waitFor(d, [](const json& s) { return laneWith(s, "Consultar") != nullptr; });
  d.end();
  waiting.t.join();
  EXPECT_TRUE(waiting.closed);
  EXPECT_FALSE(waiting.ok);
  // After the end a new box answers at once, with Cancel when it offers it.
  WindowThread late(d, "Tarde", true);
  late.t.join();
  EXPECT_EQ(late.answer, ui::Button::Cancel);
  EXPECT_TRUE(late.closed);
  EXPECT_FALSE(d.busy());
}

TEST(WebDriver, ATimerWindowGetsTimerEventsWhileNothingArrives) {
  WebDriver d;
  std::atomic<int> ticks{0};
  std::thread t([&] {
    ui::DriverScope scope(d);
    ui::Window w("Proceso");
    w.setTimer(1);
    w.open();
    while (auto ev = w.accept()) {
      if (ev->is(ui::EventKind::Timer) && ++ticks == 5) w.close();
    }
  });
  t.join();
  EXPECT_EQ(ticks, 5);
}

// A window that starts a report on a thread of its own and stays open: the report's window is a
// lane of its own beside it, and each takes events while the other waits.
TEST(WebDriver, AThreadStartedByAWindowIsALaneBesideIt) {
  WebDriver d;
  std::atomic<int> starts{0};
  std::atomic<bool> starterClosed{false}, reportDone{false};
  std::thread::id starterThread, reportThread;
  d.startThread([&] {
    starterThread = std::this_thread::get_id();
    ui::Window w("Saldos de Préstamos");
    w.button("?Aceptar", "Aceptar");
    w.button("?Cancel", "Cancelar");
    w.open();
    while (auto ev = w.accept()) {
      if (ev->accepted("?Aceptar")) {
        ++starts;
        ui::startThread([&] {
          reportThread = std::this_thread::get_id();
          ui::Window r("Relación de Saldos e Intereses por Préstamo de Vivienda");
          r.button("?OK", "Aceptar");
          r.open();
          while (auto e = r.accept())
            if (e->accepted("?OK")) r.close();
          reportDone = true;
        });
      }
      if (ev->accepted("?Cancel")) w.close();
    }
    starterClosed = true;
  });
  const std::string report = "Relación de Saldos e Intereses por Préstamo de Vivienda";
  json s = waitFor(d, [](const json& s) { return laneWith(s, "Saldos de Préstamos") != nullptr; });
  const json starter = *laneWith(s, "Saldos de Préstamos");
  EXPECT_EQ(d.postEvent(starter["lane"], starter["windows"].back()["id"], {{"event", "accepted"}, {"control", "?Aceptar"}}), "");
  s = waitFor(d, [&](const json& s) { return laneWith(s, report) && laneWith(s, "Saldos de Préstamos"); });
  const json rep = *laneWith(s, report);
  EXPECT_NE(rep["lane"], starter["lane"]);
  EXPECT_EQ(rep["windows"].size(), 1u);  // not stacked over the window that started it
  // The starter is still usable while the report waits, and the other way round.
  EXPECT_EQ(d.postEvent(starter["lane"], starter["windows"].back()["id"], {{"event", "accepted"}, {"control", "?Cancel"}}), "");
  waitFor(d, [&](const json& s) { return laneWith(s, "Saldos de Préstamos") == nullptr; });
  EXPECT_FALSE(reportDone);
  EXPECT_EQ(d.postEvent(rep["lane"], rep["windows"].back()["id"], {{"event", "accepted"}, {"control", "?OK"}}), "");
  waitFor(d, [](const json& s) { return s["lanes"].empty(); });
  d.finish();
  EXPECT_TRUE(starterClosed);
  EXPECT_TRUE(reportDone);
  EXPECT_EQ(starts, 1);
  EXPECT_NE(starterThread, reportThread);
}

// A thread's failure is reported and ends that thread only; "Terminar" (end(), then RunEnded)
// closes every window of the run, and once the run's last thread is gone the next run works.
TEST(WebDriver, AThreadsFailureIsReportedAndTheNextRunWorks) {
  WebDriver d;
  std::mutex mu;
  std::vector<std::string> failures;
  d.onFailure([&](const std::string& why) {
    std::lock_guard lock(mu);
    failures.push_back(why);
  });
  std::atomic<bool> otherClosed{false};
  d.startThread([&] {
    ui::Window w("Consultar");
    w.open();
    while (auto ev = w.accept())
      if (ev->is(ui::EventKind::CloseRequest)) otherClosed = true;
  });
  waitFor(d, [](const json& s) { return laneWith(s, "Consultar") != nullptr; });
  d.startThread([] { throw std::runtime_error("sin datos"); });
  d.startThread([&] {
    d.end();
    throw RunEnded();
  });
  waitFor(d, [&](const json& s) {
    std::lock_guard lock(mu);
    return s["lanes"].empty() && failures.size() == 2;
  });
  EXPECT_TRUE(otherClosed);
  {
    std::lock_guard lock(mu);
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures[0], "El procedimiento terminó con un error: sin datos");
    EXPECT_EQ(failures[1], "El procedimiento terminó por un error fatal.");
  }
  // The next run is not ended by the earlier "Terminar", even while that run's threads wind down.
  std::atomic<bool> again{false};
  d.startThread([&] {
    ui::Window w("Otra vez");
    w.button("?OK", "Aceptar");
    w.open();
    while (auto ev = w.accept())
      if (ev->accepted("?OK")) {
        again = true;
        w.close();
      }
  });
  json s = waitFor(d, [&](const json& s) { return laneWith(s, "Otra vez") != nullptr; });
  const json& l = *laneWith(s, "Otra vez");
  EXPECT_EQ(d.postEvent(l["lane"], l["windows"].back()["id"], {{"event", "accepted"}, {"control", "?OK"}}), "");
  waitFor(d, [&](const json& s) { return laneWith(s, "Otra vez") == nullptr; });
  d.finish();
  EXPECT_TRUE(again);
}

// finish() closes the windows of every thread as cancelled and waits for them all, also for a
// thread started on the way out.
TEST(WebDriver, FinishWaitsForEveryThreadItStarted) {
  WebDriver d;
  std::atomic<bool> firstClosed{false}, lateRan{false};
  d.startThread([&] {
    ui::Window w("Primera");
    w.open();
    while (auto ev = w.accept()) {
    }
    firstClosed = true;
    ui::startThread([&] {
      ui::Window late("Tarde");
      late.open();
      while (late.accept()) {
      }
      lateRan = true;
    });
  });
  waitFor(d, [](const json& s) { return laneWith(s, "Primera") != nullptr; });
  d.finish();
  EXPECT_TRUE(firstClosed);
  EXPECT_TRUE(lateRan);
  EXPECT_TRUE(d.ended());
  d.reset();  // the end is for good
  EXPECT_TRUE(d.ended());
  EXPECT_FALSE(d.busy());
}

}  // namespace
}  // namespace qx::host::web
