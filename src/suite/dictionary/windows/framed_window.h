// The life every window kind shares, written once: the frame's calls at their places around the
// kind's own steps. A kind (browse, update form, plain window) derives from FramedWindow and fills
// in setUp(), handle() and closing(); a new kind adds only those.
//
//   run():  frame.enter()                 refused: frame.leave(nullptr), response cancelled
//           setUp()                       the request is known; build, prime, read
//           window opened, frame.opened() false: the window closes at once, cancelled
//           events: the frame's hot keys  taken by frame.key(); every other event to handle(),
//                                         until close() or the window ends
//           window closed, closing()      the response is final here (kCompleted/kCancelled)
//           frame.leave(this), GLOBALRESPONSE
//
// A procedure that runs its own event loop (a plain window) uses the same life in three steps:
// open(), accept() until nothing, finish().
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/window.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::dict {

class FramedWindow : public WindowSite {
 public:
  FramedWindow(const FramedWindow&) = delete;
  FramedWindow& operator=(const FramedWindow&) = delete;

  // The whole life of the window. Returns the response, also left in GLOBALRESPONSE.
  std::uint8_t run();

  // Frame entry, setUp(), window open, frame opening steps. False when the window may not run or
  // closed at once; finish() is still to be called. A second call answers as the first did.
  bool open();
  // The next event the procedure handles (the frame's hot keys are taken here). A close of the
  // window is returned once, with the response set cancelled; nothing after it, after close(),
  // or once the window ended.
  std::optional<ui::Event> accept();
  // Closes the window if open, closing(), the frame's closing steps, GLOBALRESPONSE. Returns the
  // response; repeated calls do nothing more.
  std::uint8_t finish();

  // Ends the event loop with this response.
  void close(std::uint8_t response = kCancelled);
  // Opens another window through the frame (the request adjusted by it) and returns its response.
  std::uint8_t call(const std::function<void()>& procedure, std::uint8_t request);
  FrameHooks& frame() { return frame_; }
  void setRequest(std::uint8_t r) { request_ = r; }
  std::uint8_t response() const { return response_; }

  // WindowSite.
  ui::Window& window() override { return win_; }
  std::uint8_t request() const override { return request_; }

 protected:
  FramedWindow(std::string title, FrameHooks& frame);
  ~FramedWindow() override;

  // The kind's steps (see above); none by default.
  virtual void setUp() {}
  virtual void handle(const ui::Event&) {}
  virtual void closing() {}
  // Where accept() takes its events from: the window by default.
  virtual std::optional<ui::Event> nextEvent() { return win_.accept(); }

  FrameHooks& frame_;
  ui::Window win_;
  std::uint8_t request_ = 0;
  std::uint8_t response_ = 0;
  bool done_ = false;

 private:
  bool entered_ = false, opened_ = false, ended_ = false;
};

}  // namespace qx::dict
