// The web driver: shows the windows of one browser session and delivers what the browser sends.
//
// Every thread of the session that opens a window (or a message box) gets a lane: its stack of
// windows, the dialog on top of it (message box, file dialog or stop window) and a queue of the
// browser's events. A lane's thread blocks in nextEvent() on that queue; a window with its timer
// running gets Timer events while nothing arrives. The browser reads the whole state (every lane)
// with state(), which waits until the version passes the one it last saw.
//
// Every event and answer the browser sends carries the session's next sequence number (1, 2, ...):
// the driver takes them in that order, whatever order the requests arrive in, so a field's value
// sent just before a key or button is always applied before it. A number that arrives early waits
// for the ones before it (at most a few seconds: then the missing ones count as lost); a number
// already used is refused. 0 means unnumbered (callers inside the host).
//
// Snapshots (json.h) are taken on the window's own thread when the model tells of a change, at most
// one per window every 40 ms; a pending one goes out before the thread waits or looks for events.
//
// startThread(): every thread the session runs procedures on is started here (the menu's run and
// a report a window starts on a thread of its own), so each gets a lane and the driver knows when
// the last one ended.
//
// Results (ui::result) are notices of the session, not of a lane: they stay in the state until the
// browser dismisses them, after the run's windows closed. A result's file is offered for download
// when the path check allows it.
//
// end(): the session goes away (or the user chose "Terminar" in a stop window). Every waiting window
// gets a close request, every process loop finds one among its pending events, message boxes answer
// Cancel (or No, or the one button they have), file dialogs answer cancelled, stop windows "Terminar".
// The threads started here before end() stay ended; a thread started after it is a new run, so a
// "Terminar" ends the run, not the session. Other threads see the end until reset() (or until the
// last thread started here ended); finish() ends everything for good.
#pragma once
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/driver.h"

namespace qx::host::web {

// Thrown on a procedure's thread when the user chose "Terminar" in the stop window: ends the run
// of that thread (its windows close on the way out).
class RunEnded : public std::runtime_error {
 public:
  RunEnded() : std::runtime_error("el usuario terminó el procedimiento") {}
};

class WebDriver final : public ui::Driver {
 public:
  // Checks a path chosen in a file dialog; empty when allowed, else the reason in Spanish.
  using PathCheck = std::function<std::string(const std::string&)>;
  explicit WebDriver(PathCheck checkPath = {});
  // finish().
  ~WebDriver() override;

  // ---- browser side (any thread) ----
  // {"version": N, "lanes": [{"lane": 1, "windows": [window json, bottom first],
  //   "dialog": null | {"id": 3, "kind": "message"|"file"|"stop", ...}, "error": ""}],
  //  "results": [{"id": 1, "text": "...", "what": "...", "written": 120, "unit": "lines"|"records",
  //   "file": "salidas/MUTRA.TXT", "before": -1, "download": "/abs/salidas/MUTRA.TXT" | null}],
  //  "seq": the number the browser's next event must carry}
  // Waits up to `wait` for a version above `since` (returns at once when it already is).
  nlohmann::json state(std::uint64_t since, std::chrono::milliseconds wait);
  std::uint64_t version() const;
  // Queues an event (json.h form) for the window on top of the lane, in its turn (seq). Empty when
  // queued, else why not (the number is used up either way).
  std::string postEvent(int lane, std::uint64_t window, const nlohmann::json& event, std::uint64_t seq = 0);
  // Answers the lane's dialog (message box: {"button": "Yes"}; file: {"path": ...}; stop:
  // {"button": "Terminar"|"Continuar"}), in its turn. Empty when taken, else why not.
  std::string answer(int lane, std::uint64_t dialog, const nlohmann::json& answer, std::uint64_t seq = 0);
  // Takes a result notice off the state. Empty when done, else why not.
  std::string dismiss(std::uint64_t result);
  // The sequence number the next event of the browser must carry.
  std::uint64_t nextSeq() const;
  // True while some lane shows a window or a dialog.
  bool busy() const;
  void end();
  void reset();
  bool ended() const;
  // end() for good (no reset after), then waits for every thread started here.
  void finish();
  // Where the failure of a thread started here goes (its message in Spanish). Set before the first
  // thread starts.
  void onFailure(std::function<void(const std::string&)> report);
  // Wakes state() waiters (e.g. when the session adds a notice).
  void touch();
  // The file a window of the lane shows: the page picture of an image control or the file of a
  // link control, as the window's last snapshot holds it; empty when there is none. The browser
  // gets no other file this way.
  std::string shownFile(int lane, std::uint64_t window, const std::string& control);
  // The file of the lane's print dialog; empty when that dialog is not shown.
  std::string printedFile(int lane, std::uint64_t dialog);

  // ---- ui::Driver (on the window's thread) ----
  void opened(ui::Window& w) override;
  void changed(ui::Window& w) override;
  void closed(ui::Window& w) override;
  ui::Event nextEvent(ui::Window& w) override;
  std::optional<ui::Event> pendingEvent(ui::Window& w) override;
  ui::Button message(const ui::MessageBox& m) override;
  std::string chooseFile(const ui::FileDialog& d) override;
  StopChoice stop(const std::string& message) override;
  // A print dialog ({"kind": "print", "file": path}): the browser prints the file and answers.
  bool printFile(const std::string& path) override;
  void result(const ui::RunResult& r) override;
  // Runs run on a new thread with this driver installed; the thread's windows form a lane of their
  // own. An exception ends that thread only (RunEnded: "Terminar" in a stop window) and goes to the
  // failure report.
  void startThread(std::function<void()> run) override;

 private:
  struct Queued {
    std::uint64_t window;
    nlohmann::json event;
  };
  struct Lane {
    int number = 0;
    std::vector<std::uint64_t> stack;                  // window ids, bottom first
    std::map<std::uint64_t, nlohmann::json> snapshot;  // per window id
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> snapTime;
    std::set<std::uint64_t> stale;
    std::deque<Queued> queue;
    nlohmann::json dialog;  // null when none
    nlohmann::json reply;   // the answer to dialog, null until given
    std::string error;
    std::chrono::steady_clock::time_point nextTimer{};
  };

  Lane& lane();  // of this thread (created when missing). REQUIRES: mu_ held.
  Lane* findLane(int number);
  void snap(Lane& l, ui::Window& w);
  void flushStale(Lane& l);
  void restack(Lane& l);
  void dropIfEmpty();
  nlohmann::json dialogWait(nlohmann::json dialog, std::unique_lock<std::mutex>& lock);
  // Waits until seq is the next number; empty when it is, else why it cannot be taken.
  std::string awaitTurn(std::uint64_t seq, std::unique_lock<std::mutex>& lock);
  void passTurn(std::uint64_t seq);  // REQUIRES: mu_ held
  void bump();

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void joinDone();         // REQUIRES: mu_ held
  bool endedHere() const;  // for the calling thread. REQUIRES: mu_ held

  PathCheck checkPath_;
  std::function<void(const std::string&)> report_;
  std::vector<Worker> workers_;
  int live_ = 0;        // threads started here still running
  bool final_ = false;  // finish() was called
  // Runs: end() ends the threads started before it (generation below cut_); a thread started here
  // is of its starter's generation, or of the present one.
  std::map<std::thread::id, std::uint64_t> generation_;
  std::uint64_t epoch_ = 0, cut_ = 0;
  mutable std::mutex mu_;
  std::condition_variable laneCv_;   // lanes' threads wait here
  std::condition_variable stateCv_;  // browser requests wait here
  std::map<std::thread::id, Lane> lanes_;
  int nextLane_ = 1;
  std::uint64_t version_ = 1;
  std::uint64_t nextDialog_ = 1;
  std::uint64_t nextSeq_ = 1;
  std::vector<nlohmann::json> results_;
  std::uint64_t nextResult_ = 1;
  std::condition_variable seqCv_;  // events waiting for their turn
  bool ended_ = false;
};

}  // namespace qx::host::web
