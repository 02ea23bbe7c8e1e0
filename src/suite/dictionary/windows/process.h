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
#include "suite/dictionary/windows/framed_window.h"
#include "suite/dictionary/windows/progress.h"

namespace qx::dict {

// open(), accept(), close() and finish() are the window's life (framed_window.h).
class PlainWindow final : public FramedWindow {
 public:
  explicit PlainWindow(std::string title, FrameHooks& frame = noFrame());
  ~PlainWindow() override;

  // Adds the progress bar (bound to GLO:TREG) and the step text (a string bound to GLO:DESC).
  void addProgress(std::string bar = "?Progress1", std::string text = "?GLO:DESC");

  // Process runs: the timer at one hundredth of a second and GLO:TREG at 0.
  void startProcess();
  // GLO:TREG = done * 100 / total and the window redisplayed (as Progress does), the pending
  // events processed once.
  // False when "Cancelar" (cancelButton) was pressed or the window was closed meanwhile; the
  // events the process did not take are kept for accept().
  bool progress(long long done, long long total, std::string_view cancelButton = "?Cancel");
  // GLO:TREG back to 0, timer stopped, window redisplayed.
  void endProcess();
  // True when a close of the window was asked during the run (the loop then ends).
  bool closeAsked() const { return closeAsked_; }

  WindowKind kind() const override { return WindowKind::Plain; }

 private:
  // The events a process run left for accept() first.
  std::optional<ui::Event> nextEvent() override;

  bool closeAsked_ = false;
  std::vector<ui::Event> kept_;
  Progress progress_{&win_};
};

// Progress of a source procedure: GLO:TREG = done * 100 / total and the thread's top window (its
// caller's) redisplayed, as Progress does.
void sourceProgress(long long done, long long total);
// GLO:TREG back to 0 and the caller's window redisplayed.
void sourceProgressEnd();

}  // namespace qx::dict
