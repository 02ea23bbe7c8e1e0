/*
 * Lets a long run share its window with the event loop. progress() drains the pending events
 * between rows, takes the cancel button itself and queues the rest in kept_, which nextEvent()
 * empties before asking the window again. Source procedures use one Progress per thread instead.
 */
#include "suite/dictionary/windows/process.h"

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::dict {

namespace {

// The progress of this thread's source procedure.
Progress& sourceRun() {
  thread_local Progress p;
  return p;
}

}  // namespace

PlainWindow::PlainWindow(std::string title, FrameHooks& frame) : FramedWindow(std::move(title), frame) {}

// Called here while this class's overrides can still be reached from the frame's leave(); after an
// explicit finish() the call changes nothing.
PlainWindow::~PlainWindow() { finish(); }

void PlainWindow::addProgress(std::string bar, std::string text) {
  Globals& g = globals();
  win_.progress(std::move(bar), bindVar(g.GLO_TREG));
  win_.string(std::move(text), "s60", bindVar(g.GLO_DESC));
}

std::optional<ui::Event> PlainWindow::nextEvent() {
  if (kept_.empty()) return win_.accept();
  ui::Event ev = std::move(kept_.front());
  kept_.erase(kept_.begin());
  return ev;
}

void PlainWindow::startProcess() {
  win_.setTimer(1);
  progress_.start(0);
  win_.display();
}

bool PlainWindow::progress(long long done, long long total, std::string_view cancelButton) {
  progress_.set(done, total);
  bool stop = false;
  for (ui::Event& ev : win_.pending()) {
    if (ev.kind == ui::EventKind::CloseRequest) {
      closeAsked_ = true;
      stop = true;
      // The close is kept as well, so that accept() later sees it and ends the loop as cancelled.
      kept_.push_back(std::move(ev));
    } else if (ev.kind == ui::EventKind::Accepted && sameName(ev.control, cancelButton)) {
      stop = true;
    } else {
      kept_.push_back(std::move(ev));
    }
  }
  return !stop;
}

void PlainWindow::endProcess() {
  win_.setTimer(0);
  progress_.end();
}

void sourceProgress(long long done, long long total) { sourceRun().set(done, total); }

void sourceProgressEnd() { sourceRun().end(); }

}  // namespace qx::dict
