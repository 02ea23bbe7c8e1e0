/*
 * Passes requests and responses between windows through two globals. A caller sets the request and
 * zeroes the response, runs the procedure and reads back what it left; on the other side enter()
 * takes the request and zeroes both. callFrom() puts the calling window's frame in between, which
 * can change the request or stop the call.
 */
#include "suite/dictionary/windows/frame_hooks.h"

#include "platform/ui/driver.h"
#include "suite/dictionary/globals.h"

namespace qx::dict {

namespace {

class NoFrame final : public FrameHooks {
 public:
  bool enter(std::uint8_t& request) override {
    Globals& g = globals();
    request = g.GLOBALREQUEST;
    g.GLOBALREQUEST = 0;
    g.GLOBALRESPONSE = 0;
    return true;
  }
  bool opened(WindowSite&) override { return true; }
  bool key(WindowSite&, int) override { return false; }
  std::uint8_t handOn(WindowSite&, std::uint8_t requested) override { return requested; }
  void help(WindowSite& site) override {
    ui::message("No hay ayuda disponible para esta ventana.", site.window().title(), ui::Icon::Information);
  }
  void leave(WindowSite*, std::uint8_t) override {}
};

}  // namespace

FrameHooks& noFrame() {
  static NoFrame f;
  return f;
}

std::uint8_t callWindow(const std::function<void()>& procedure, std::uint8_t request) {
  Globals& g = globals();
  g.GLOBALREQUEST = request;
  g.GLOBALRESPONSE = 0;
  procedure();
  // A procedure that returns without setting a response leaves the 0 written above, and that
  // counts as cancelled.
  std::uint8_t r = g.GLOBALRESPONSE == kCompleted ? kCompleted : kCancelled;
  g.GLOBALREQUEST = 0;
  g.GLOBALRESPONSE = r;
  return r;
}

std::uint8_t callFrom(FrameHooks& frame, WindowSite& site, const std::function<void()>& procedure,
                      std::uint8_t request) {
  std::uint8_t handed = frame.handOn(site, request);
  if (handed == kNoRequest) {
    globals().GLOBALRESPONSE = kCancelled;
    return kCancelled;
  }
  return callWindow(procedure, handed);
}

}  // namespace qx::dict
