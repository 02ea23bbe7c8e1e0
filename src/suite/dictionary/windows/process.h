// The plain window kind (a menu of buttons, or a window that takes a few values and runs a
// process) and the progress of processes and source procedures.
//
//   PlainWindow w("Generacion CCosto", frame);
//   w.window().button("?OK", "&Aceptar");
//   w.addProgress();                       // progress bar on GLO:TREG, text on GLO:DESC
//   if (w.open()) {
//     while (auto ev = w.accept()) {
//       if (ev->accepted("?OK")) {
//         w.startProcess();
//         for (long i = 0; i < n; ++i) {
//           ...one row...
//           if (!w.progress(i + 1, n)) break;   // "Cancelar" or a close stops the run
//         }
//         w.endProcess();
//       }
//     }
//   }
//   w.finish();                             // closing steps; GLOBALRESPONSE set
//
// A source procedure has no window and no frame: it reports its progress with sourceProgress(),
// which sets GLO:TREG and redisplays the caller's window (the thread's top window).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/window.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::dict {

class PlainWindow final : public WindowSite {
 public:
  explicit PlainWindow(std::string title, FrameHooks& frame = noFrame());
  ~PlainWindow() override;

  // Adds the progress bar (bound to GLO:TREG) and the step text (a string bound to GLO:DESC).
  void addProgress(std::string bar = "?Progress1", std::string text = "?GLO:DESC");

  // Frame entry, window open, frame opening steps. False when the window may not run or closed at
  // once; then finish() is still to be called (it sets the response cancelled).
  bool open();
  // The next event the window's procedure handles; the frame's hot keys are taken here. Nothing
  // once the window closed, was asked to close (the response stays as set), or close() was called.
  std::optional<ui::Event> accept();
  // Ends the loop with this response (kCompleted or kCancelled).
  void close(std::uint8_t response = kCancelled);
  // Closes the window if open, runs the frame's closing steps and sets GLOBALRESPONSE.
  // Returns the response. Repeated calls do nothing more.
  std::uint8_t finish();

  // Opens another window through the frame and returns its response.
  std::uint8_t call(const std::function<void()>& procedure, std::uint8_t request);

  // Process runs: the timer at one hundredth of a second and GLO:TREG at 0.
  void startProcess();
  // GLO:TREG = done * 100 / total, the window redisplayed, the pending events processed once.
  // False when "Cancelar" (cancelButton) was pressed or the window was closed meanwhile; the
  // events the process did not take are kept for accept().
  bool progress(long long done, long long total, std::string_view cancelButton = "?Cancel");
  // GLO:TREG back to 0, timer stopped, window redisplayed.
  void endProcess();
  // True when a close of the window was asked during the run (the loop then ends).
  bool closeAsked() const { return closeAsked_; }

  void setRequest(std::uint8_t r) { request_ = r; }

  // WindowSite.
  WindowKind kind() const override { return WindowKind::Plain; }
  ui::Window& window() override { return win_; }
  std::uint8_t request() const override { return request_; }

 private:
  FrameHooks& frame_;
  ui::Window win_;
  std::uint8_t request_ = 0;
  std::uint8_t response_ = 0;
  bool entered_ = false, opened_ = false, finished_ = false, done_ = false, closeAsked_ = false;
  std::vector<ui::Event> kept_;
};

// Progress of a source procedure: GLO:TREG = done * 100 / total and the thread's top window (its
// caller's) redisplayed. total <= 0 counts as done.
void sourceProgress(long long done, long long total);
// GLO:TREG back to 0 and the caller's window redisplayed.
void sourceProgressEnd();

// done * 100 / total, within 0..100 (100 when total <= 0).
std::int32_t percentOf(long long done, long long total);

}  // namespace qx::dict
