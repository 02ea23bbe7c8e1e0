/*
 * Connects procedure threads, which own windows and block for input, with browser requests, which
 * arrive on other threads. A procedure thread publishes JSON snapshots of its windows in its lane
 * and waits on laneCv_; state() hands the snapshots out, and postEvent() and answer() put input
 * into the lane and wake it. One mutex guards all of this, and each visible change goes through
 * bump(), which raises the version that state() waits for. Ending works by flags that the waiting
 * threads test when woken, so whoever sets one must also notify laneCv_.
 */
#include "host/web/web_driver.h"

#include <filesystem>

#include "platform/core/text.h"
#include "platform/os/env.h"
#include "platform/ui/json.h"
#include "platform/ui/stop_window.h"

namespace qx::host::web {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
constexpr auto kSnapInterval = std::chrono::milliseconds(40);
// How long an early event waits for the ones before it.
constexpr auto kTurnWait = std::chrono::seconds(5);

// Passes the turn on however the event's handling ends.
struct Turn {
  std::function<void()> pass;
  ~Turn() { pass(); }
};
}

WebDriver::WebDriver(PathCheck checkPath) : checkPath_(std::move(checkPath)) {}

WebDriver::~WebDriver() { finish(); }

void WebDriver::onFailure(std::function<void(const std::string&)> report) {
  std::lock_guard lock(mu_);
  report_ = std::move(report);
}

void WebDriver::joinDone() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    // A thread sets done as its last step under mu_, which the caller holds here, so it has
    // already let go of the mutex and the join cannot deadlock.
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool WebDriver::endedHere() const {
  if (final_) return true;
  auto g = generation_.find(std::this_thread::get_id());
  // A thread started here goes by its generation, another thread by ended_. After the first end()
  // cut_ is 1: a run of generation 0 is ended, one started later has generation 1 and goes on.
  return g == generation_.end() ? ended_ : g->second < cut_;
}

void WebDriver::startThread(std::function<void()> run) {
  std::lock_guard lock(mu_);
  joinDone();
  // A thread belongs to the run of the thread that started it; a new run to the present one.
  auto parent = generation_.find(std::this_thread::get_id());
  // Inheriting matters when an ended run starts a thread on its way out: with the present epoch
  // that thread would count as a new run and live on.
  std::uint64_t gen = parent == generation_.end() ? epoch_ : parent->second;
  ++live_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([this, done, gen, run = std::move(run)] {
    {
      // startThread() still holds mu_ while it stores the worker, so the thread waits here first;
      // its generation is set before run can ask whether it has ended.
      std::lock_guard lock(mu_);
      generation_[std::this_thread::get_id()] = gen;
    }
    std::string failure;
    {
      ui::DriverScope scope(*this);
      try {
        run();
      } catch (const RunEnded&) {
        failure = "El procedimiento terminó por un error fatal.";
      } catch (const std::exception& e) {
        failure = std::string("El procedimiento terminó con un error: ") + e.what();
      }
    }
    std::function<void(const std::string&)> report;
    {
      std::lock_guard lock(mu_);
      // Copied so that the report is called without mu_: it may then call touch(), which locks the
      // same mutex.
      report = report_;
    }
    if (!failure.empty() && report) report(failure);
    std::lock_guard lock(mu_);
    // The last thread to leave clears the end for threads not started here, except after finish().
    if (--live_ == 0 && !final_) ended_ = false;
    // Thread ids can be used again by the system, so a lane or generation left behind would pass
    // to a later thread.
    lanes_.erase(std::this_thread::get_id());
    generation_.erase(std::this_thread::get_id());
    bump();
    done->store(true);
  });
  workers_.push_back({std::move(t), std::move(done)});
}

// Must not be called on a thread started here, which would then join itself.
void WebDriver::finish() {
  {
    std::lock_guard lock(mu_);
    final_ = true;
    ended_ = true;
    laneCv_.notify_all();
    bump();
  }
  // A thread may start another on its way out: join until none is left.
  for (;;) {
    std::vector<Worker> ws;
    {
      std::lock_guard lock(mu_);
      // The list is taken out under the lock but joined without it, because the ending threads
      // need mu_. A thread stores the ones it starts before it ends, so the next round finds them.
      ws.swap(workers_);
    }
    if (ws.empty()) break;
    for (auto& w : ws)
      if (w.thread.joinable()) w.thread.join();
  }
}

// Needs mu_ held, as do the other helpers that touch lanes.
void WebDriver::bump() {
  ++version_;
  stateCv_.notify_all();
}

void WebDriver::touch() {
  std::lock_guard lock(mu_);
  bump();
}

std::uint64_t WebDriver::version() const {
  std::lock_guard lock(mu_);
  return version_;
}

WebDriver::Lane& WebDriver::lane() {
  auto [it, fresh] = lanes_.try_emplace(std::this_thread::get_id());
  if (fresh) {
    // Lane numbers are not used twice, so a late event for a lane that is gone finds none instead
    // of hitting a newer one.
    it->second.number = nextLane_++;
    it->second.dialog = nullptr;
    it->second.reply = nullptr;
  }
  return it->second;
}

WebDriver::Lane* WebDriver::findLane(int number) {
  for (auto& [id, l] : lanes_)
    if (l.number == number) return &l;
  return nullptr;
}

// Turns the live window into JSON on its own thread; browser requests read this copy and leave the
// window alone.
void WebDriver::snap(Lane& l, ui::Window& w) {
  l.snapshot[w.id()] = ui::toJson(w);
  l.snapTime[w.id()] = Clock::now();
  l.stale.erase(w.id());
  bump();
}

void WebDriver::flushStale(Lane& l) {
  if (l.stale.empty()) return;
  for (ui::Window* w : ui::Window::stack())
    if (l.stale.count(w->id())) snap(l, *w);
  l.stale.clear();
}

// Takes the window stack anew and forgets the snapshots, times and pending marks of windows no
// longer in it.
void WebDriver::restack(Lane& l) {
  l.stack.clear();
  for (ui::Window* w : ui::Window::stack()) l.stack.push_back(w->id());
  for (auto it = l.snapshot.begin(); it != l.snapshot.end();) {
    bool live = false;
    for (auto id : l.stack) live |= id == it->first;
    if (live) {
      ++it;
    } else {
      l.snapTime.erase(it->first);
      l.stale.erase(it->first);
      it = l.snapshot.erase(it);
    }
  }
}

// Erases the calling thread's lane once it has neither window nor dialog, which is what lets
// busy() turn false. References to the lane are invalid afterwards.
void WebDriver::dropIfEmpty() {
  auto it = lanes_.find(std::this_thread::get_id());
  if (it != lanes_.end() && it->second.stack.empty() && it->second.dialog.is_null()) lanes_.erase(it);
}

void WebDriver::opened(ui::Window& w) {
  std::lock_guard lock(mu_);
  Lane& l = lane();
  restack(l);
  // The timer counts hundredths of a second: a value of 50 gives 500 milliseconds.
  l.nextTimer = Clock::now() + std::chrono::milliseconds(10 * w.timer());
  snap(l, w);
}

void WebDriver::changed(ui::Window& w) {
  std::lock_guard lock(mu_);
  Lane& l = lane();
  auto t = l.snapTime.find(w.id());
  // A change 10 ms after the last snapshot is just marked stale and goes out later, from
  // flushStale() or pendingEvent(); one 40 ms after it goes out at once.
  if (t == l.snapTime.end() || Clock::now() - t->second >= kSnapInterval) {
    snap(l, w);
  } else {
    l.stale.insert(w.id());
  }
}

void WebDriver::closed(ui::Window& w) {
  std::lock_guard lock(mu_);
  Lane& l = lane();
  restack(l);
  // Events sent to the closed window are of no use to the one below.
  for (auto it = l.queue.begin(); it != l.queue.end();)
    it = it->window == w.id() ? l.queue.erase(it) : it + 1;
  dropIfEmpty();
  bump();
}

// Blocks until the window has something to handle. The end is tested before the queue, so events
// still waiting at that point are not delivered, and queued events come before a timer tick that
// is due.
ui::Event WebDriver::nextEvent(ui::Window& w) {
  std::unique_lock lock(mu_);
  for (;;) {
    Lane& l = lane();
    flushStale(l);
    if (!l.snapshot.count(w.id())) snap(l, w);
    if (endedHere()) return ui::Event{ui::EventKind::CloseRequest, {}, 0};
    while (!l.queue.empty()) {
      Queued q = std::move(l.queue.front());
      l.queue.pop_front();
      // An event for another window of the lane is dropped, not kept for later.
      if (q.window != w.id()) continue;
      try {
        ui::Event ev = ui::applyEvent(w, q.event);
        if (!l.error.empty()) {
          l.error.clear();
          bump();
        }
        return ev;
      } catch (const std::exception& e) {
        // A malformed event is refused, never the end of the procedure.
        l.error = e.what();
        snap(l, w);
      }
    }
    if (w.timer() > 0) {
      auto now = Clock::now();
      if (now >= l.nextTimer) {
        // The next tick is counted from now, not from when this one was due, so a slow handler
        // does not cause a burst of late ticks.
        l.nextTimer = now + std::chrono::milliseconds(10 * w.timer());
        return ui::Event{ui::EventKind::Timer, {}, 0};
      }
      // laneCv_ is shared by all lanes, so a wake may be meant for another one; the loop then
      // finds nothing and waits again.
      laneCv_.wait_until(lock, l.nextTimer);
    } else {
      laneCv_.wait(lock);
    }
  }
}

// The form of nextEvent() for a procedure that is working: it never waits for input and gives
// nothing when none is queued, but still reports the end as a close request.
std::optional<ui::Event> WebDriver::pendingEvent(ui::Window& w) {
  std::lock_guard lock(mu_);
  Lane& l = lane();
  for (auto id : l.stale) {
    auto t = l.snapTime.find(id);
    if (id == w.id() && (t == l.snapTime.end() || Clock::now() - t->second >= kSnapInterval)) {
      snap(l, w);
      // snap() has just erased this id from the set being walked, so the loop must not take
      // another step.
      break;
    }
  }
  if (endedHere()) return ui::Event{ui::EventKind::CloseRequest, {}, 0};
  while (!l.queue.empty()) {
    Queued q = std::move(l.queue.front());
    l.queue.pop_front();
    if (q.window != w.id()) continue;
    try {
      ui::Event ev = ui::applyEvent(w, q.event);
      l.error.clear();
      // Taken whatever the interval, so the browser sees the event's effect even if the procedure
      // works on for long before it waits.
      snap(l, w);
      return ev;
    } catch (const std::exception& e) {
      l.error = e.what();
      snap(l, w);
    }
  }
  return std::nullopt;
}

// Shows the dialog in the thread's lane and sleeps until it is answered or the run ends; a null
// result means ended. The wait releases mu_, which the caller must hold through lock. A thread
// without windows gets a lane for the dialog alone, and it is dropped again at the end.
json WebDriver::dialogWait(json dialog, std::unique_lock<std::mutex>& lock) {
  Lane& l = lane();
  flushStale(l);
  dialog["id"] = nextDialog_++;
  l.dialog = std::move(dialog);
  l.reply = nullptr;
  bump();
  laneCv_.wait(lock, [&] { return endedHere() || !lane().reply.is_null(); });
  Lane& again = lane();
  // The end wins over an answer that arrived at the same moment.
  json reply = endedHere() ? json(nullptr) : again.reply;
  again.dialog = nullptr;
  again.reply = nullptr;
  dropIfEmpty();
  bump();
  return reply;
}

ui::Button WebDriver::message(const ui::MessageBox& m) {
  std::unique_lock lock(mu_);
  auto endAnswer = [&] {
    // The first of these the box offers is the answer when the run ends: Yes and No give No. A box
    // with none of them gives its first button.
    for (ui::Button b : {ui::Button::Cancel, ui::Button::No, ui::Button::Ok})
      if (m.offers(b)) return b;
    auto list = m.buttonList();
    return list.empty() ? ui::Button::Ok : list.front();
  };
  if (endedHere()) return endAnswer();
  json d = ui::toJson(m);
  d["kind"] = "message";
  json reply = dialogWait(std::move(d), lock);
  if (reply.is_null()) return endAnswer();
  return ui::answerOf(m, reply);  // checked when it was given
}

std::string WebDriver::chooseFile(const ui::FileDialog& f) {
  std::unique_lock lock(mu_);
  if (endedHere()) return {};
  json d = ui::toJson(f);
  d["kind"] = "file";
  json reply = dialogWait(std::move(d), lock);
  // An empty path stands for both a cancelled dialog and an ended run.
  return reply.is_null() ? std::string() : ui::pathOf(reply);
}

bool WebDriver::printFile(const std::string& path) {
  std::unique_lock lock(mu_);
  if (endedHere()) return false;
  json reply = dialogWait({{"kind", "print"}, {"file", path}, {"text", "Imprimiendo en este equipo"}}, lock);
  // A reply that does not say it was printed counts as not printed.
  return !reply.is_null() && reply.value("printed", false);
}

std::string WebDriver::shownFile(int lane, std::uint64_t window, const std::string& control) {
  std::lock_guard lock(mu_);
  Lane* l = findLane(lane);
  if (!l) return {};
  auto s = l->snapshot.find(window);
  if (s == l->snapshot.end()) return {};
  // Searches the stored snapshot, since the window itself belongs to another thread; control names
  // match whatever their case.
  for (const auto& c : s->second.value("controls", json::array())) {
    std::string kind = c.value("kind", "");
    if ((kind == "image" || kind == "link") && lower(c.value("name", "")) == lower(control))
      return c.value("value", "");
  }
  return {};
}

std::string WebDriver::printedFile(int lane, std::uint64_t dialog) {
  std::lock_guard lock(mu_);
  Lane* l = findLane(lane);
  // Dialog ids are unique across lanes, so a request for an earlier dialog gets nothing, even if
  // another print dialog is up by now.
  if (!l || l->dialog.is_null() || l->dialog.value("id", std::uint64_t{0}) != dialog ||
      l->dialog.value("kind", "") != "print")
    return {};
  return l->dialog.value("file", "");
}

StopChoice WebDriver::stop(const std::string& message) {
  std::unique_lock lock(mu_);
  if (endedHere()) return StopChoice::EndHost;
  json d = {{"kind", "stop"},        {"caption", ui::kStopCaption}, {"text", message},
            {"lines", json::array({message})}, {"icon", "exclamation"},
            {"buttons", json::array({ui::kStopEnd, ui::kStopGoOn})}, {"default", ui::kStopEnd}};
  json reply = dialogWait(std::move(d), lock);
  if (reply.is_null()) return StopChoice::EndHost;
  // Anything but the button for going on ends the run.
  return reply.value("button", "") == ui::kStopGoOn ? StopChoice::GoOn : StopChoice::EndHost;
}

void WebDriver::result(const ui::RunResult& r) {
  std::string host;
  std::error_code ec;
  std::filesystem::path full;
  // The disk is looked at and the path check called before mu_ is taken, so a slow file system
  // does not hold up the lanes and browser requests.
  if (!r.file.empty() && os::resolvePath(r.file, os::Access::Read, host).ok())
    full = std::filesystem::absolute(host, ec);
  // An empty string from the path check means allowed. A file that fails a test here still gets
  // its notice, with a null download.
  bool offered = !ec && !full.empty() && std::filesystem::is_regular_file(full, ec) &&
                 (!checkPath_ || checkPath_(full.string()).empty());
  std::lock_guard lock(mu_);
  // Old notices nobody dismissed give way to new ones.
  if (results_.size() >= 20) results_.erase(results_.begin());
  results_.push_back({{"id", nextResult_++},
                      {"text", r.text()},
                      {"what", r.what},
                      {"written", r.written},
                      {"unit", r.unit == ui::RunResult::Unit::Lines ? "lines" : "records"},
                      {"file", r.file},
                      {"before", r.before},
                      {"download", offered ? json(full.string()) : json(nullptr)}});
  bump();
}

std::string WebDriver::dismiss(std::uint64_t id) {
  std::lock_guard lock(mu_);
  for (auto it = results_.begin(); it != results_.end(); ++it) {
    if ((*it)["id"] != id) continue;
    results_.erase(it);
    bump();
    return {};
  }
  return "El aviso ya no está en pantalla.";
}

json WebDriver::state(std::uint64_t since, std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  // When the time runs out the present state is returned all the same, with a version no higher
  // than since.
  stateCv_.wait_for(lock, wait, [&] { return version_ > since; });
  std::vector<const Lane*> ordered;
  for (auto& [id, l] : lanes_) ordered.push_back(&l);
  // The map is ordered by thread id, which means nothing to the browser; by number, the lanes stay
  // in the order they were made.
  std::sort(ordered.begin(), ordered.end(), [](const Lane* a, const Lane* b) { return a->number < b->number; });
  json lanes = json::array();
  for (const Lane* l : ordered) {
    json windows = json::array();
    for (auto id : l->stack)
      if (auto s = l->snapshot.find(id); s != l->snapshot.end()) windows.push_back(s->second);
    lanes.push_back({{"lane", l->number}, {"windows", windows}, {"dialog", l->dialog}, {"error", l->error}});
  }
  return {{"version", version_}, {"lanes", lanes}, {"results", results_}, {"seq", nextSeq_}};
}

std::uint64_t WebDriver::nextSeq() const {
  std::lock_guard lock(mu_);
  return nextSeq_;
}

// With 5 next, event 7 waits up to five seconds for 5 and 6. If they do not come, 7 becomes the
// next number and is taken, and a 6 that arrives after that is refused as already used. A number
// below the next one is refused without waiting.
std::string WebDriver::awaitTurn(std::uint64_t seq, std::unique_lock<std::mutex>& lock) {
  if (seq == 0) return {};
  if (!seqCv_.wait_for(lock, kTurnWait, [&] { return nextSeq_ >= seq; })) {
    // The events before it never came: go on from this one rather than stall the session.
    nextSeq_ = seq;
  }
  if (nextSeq_ > seq) return "Esa acción ya había llegado; la ventana se muestra de nuevo.";
  return {};
}

void WebDriver::passTurn(std::uint64_t seq) {
  if (seq == 0 || seq != nextSeq_) return;
  ++nextSeq_;
  // All are woken because each waits for a number of its own.
  seqCv_.notify_all();
}

std::string WebDriver::postEvent(int number, std::uint64_t window, const json& event, std::uint64_t seq) {
  std::unique_lock lock(mu_);
  if (std::string why = awaitTurn(seq, lock); !why.empty()) return why;
  // Declared after lock and so destroyed before it: the turn is passed with mu_ still held, on
  // refusals too, and a refused event does not stall the ones behind it.
  Turn turn{[&] { passTurn(seq); }};
  Lane* l = findLane(number);
  if (!l || l->stack.empty()) return "La ventana ya no está abierta.";
  if (!l->dialog.is_null()) return "Primero responda el mensaje que está en pantalla.";
  // Events go to the top window alone; those below wait until it closes.
  if (l->stack.back() != window) return "La ventana espera a otra que está abierta sobre ella.";
  if (!event.is_object()) return "Evento no válido.";
  l->queue.push_back({window, event});
  laneCv_.notify_all();
  return {};
}

std::string WebDriver::answer(int number, std::uint64_t dialog, const json& reply, std::uint64_t seq) {
  std::unique_lock lock(mu_);
  if (std::string why = awaitTurn(seq, lock); !why.empty()) return why;
  Turn turn{[&] { passTurn(seq); }};
  Lane* l = findLane(number);
  if (!l || l->dialog.is_null() || l->dialog.value("id", std::uint64_t{0}) != dialog)
    return "El mensaje ya no está en pantalla.";
  std::string kind = l->dialog.value("kind", "");
  if (kind == "message") {
    // A box with just the buttons the dialog showed is enough to check the reply. A bad one is
    // refused here, to the browser, and the procedure's thread goes on waiting.
    ui::MessageBox m;
    m.buttons = 0;
    for (const auto& b : l->dialog["buttons"]) m.buttons |= static_cast<unsigned>(ui::buttonOf(b.get<std::string>()));
    try {
      ui::answerOf(m, reply);
    } catch (const std::exception& e) {
      return e.what();
    }
  } else if (kind == "stop") {
    std::string b = reply.is_object() ? reply.value("button", "") : "";
    if (b != ui::kStopEnd && b != ui::kStopGoOn) return "Elija \"Terminar\" o \"Continuar\".";
  } else if (kind == "file") {
    std::string path = ui::pathOf(reply);
    // An empty path is a cancelled dialog and needs no check. The check runs with mu_ held, so it
    // must not call driver methods that lock it.
    if (!path.empty() && checkPath_) {
      std::string why = checkPath_(path);
      if (!why.empty()) return why;
    }
  }
  // A null reply in the lane means not answered yet, so a null from the browser is stored as an
  // empty object; otherwise the thread would sleep on.
  l->reply = reply.is_null() ? json::object() : reply;
  laneCv_.notify_all();
  return {};
}

bool WebDriver::busy() const {
  std::lock_guard lock(mu_);
  return !lanes_.empty();
}

void WebDriver::end() {
  std::lock_guard lock(mu_);
  ended_ = true;
  // The threads started so far are ended; the ones started from now on are a new run.
  cut_ = ++epoch_;
  laneCv_.notify_all();
  bump();
}

// Clears the end for threads not started here; cut_ stays, so runs already ended do not come back
// to life.
void WebDriver::reset() {
  std::lock_guard lock(mu_);
  if (final_) return;
  ended_ = false;
  bump();
}

bool WebDriver::ended() const {
  std::lock_guard lock(mu_);
  // The view of the session, not of the calling thread: it can be true while a run started after
  // end() is working.
  return ended_ || final_;
}

}  // namespace qx::host::web
