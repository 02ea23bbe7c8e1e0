/*
 * Carries a window from frame entry to its final response, with flags that record how far it got.
 * run() chains open(), the accept() loop and finish(), and a procedure with its own loop makes the
 * same three calls. finish() is needed even after a refusal, because it makes the frame's leave()
 * call.
 */
#include "suite/dictionary/windows/framed_window.h"

#include "suite/dictionary/globals.h"

namespace qx::dict {

FramedWindow::FramedWindow(std::string title, FrameHooks& frame) : frame_(frame), win_(std::move(title)) {}

FramedWindow::~FramedWindow() = default;

std::uint8_t FramedWindow::run() {
  // A window object may be run again: each run is a life of its own.
  entered_ = opened_ = ended_ = done_ = false;
  response_ = kNoResponse;
  if (open())
    while (auto ev = accept()) handle(*ev);
  return finish();
}

bool FramedWindow::open() {
  if (entered_) return opened_ && !done_;
  entered_ = true;
  if (!frame_.enter(request_)) {
    done_ = true;
    return false;
  }
  setUp();
  win_.open();
  opened_ = true;
  if (!frame_.opened(*this)) {
    done_ = true;
    return false;
  }
  return true;
}

std::optional<ui::Event> FramedWindow::accept() {
  while (!done_ && opened_) {
    std::optional<ui::Event> ev = nextEvent();
    if (!ev) {
      done_ = true;
      break;
    }
    if (ev->kind == ui::EventKind::AlertKey && frame_.key(*this, ev->key)) continue;
    if (ev->kind == ui::EventKind::CloseRequest) {
      response_ = kCancelled;
      done_ = true;  // the procedure may still tidy up; the loop ends at the next call
    }
    return ev;
  }
  return std::nullopt;
}

std::uint8_t FramedWindow::finish() {
  // The initial kNoResponse also ends as cancelled here, so callers see one of two values.
  const std::uint8_t r = response_ == kCompleted ? kCompleted : kCancelled;
  if (ended_) return r;
  ended_ = true;
  done_ = true;
  win_.close();
  response_ = r;
  if (opened_) closing();
  if (entered_) frame_.leave(opened_ ? this : nullptr, r);
  // Written last, because closing() or leave() could call another window, and callWindow()
  // overwrites this global.
  globals().GLOBALRESPONSE = r;
  return r;
}

void FramedWindow::close(std::uint8_t response) {
  response_ = response;
  done_ = true;
}

std::uint8_t FramedWindow::call(const std::function<void()>& procedure, std::uint8_t request) {
  return callFrom(frame_, *this, procedure, request);
}

}  // namespace qx::dict
