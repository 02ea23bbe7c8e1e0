// The scripted driver: a JSON array of steps says what the user does, window by window; the driver
// checks that each step's window is the one on top, does the step, and records what was shown.
//
// A step names the window it expects on top by its title ("window", optional: any window) and has
// one action:
//   {"set": {"?GLO:TIPO_NOM": "01", "?LOC:BRRFIL": true, "?Option1": "Por Grupo"}}
//        types the values (check boxes true/false, option groups a radio's text); no event
//   {"accept": "?GLO:TIPO_NOM"}      the control is accepted, as leaving it with Enter/Tab
//   {"press": "Aceptar"}             a button is pressed
//   {"select": 2}                    the first list's row 2 (from 0) is highlighted
//   {"select": {"Tipo": "01"}}       the first row whose cells (by column header) show those
//                                    values, trailing blanks ignored; "list": "?List" names a list
//   {"tab": "Por Grupo"}             the tab is chosen
//   {"key": "Alt+F11"}               a key (also "Alt+F12", "Ctrl+'"); nothing happens unless the
//                                    window alerted it
//   {"answer": "Yes"}                answers the message box on top by its button ("OK", "Yes",
//                                    "No", "Cancel" or "Aceptar", "Sí", "Cancelar"), or the stop
//                                    window ("Terminar", "Continuar"); "window" may name the box's
//                                    caption or the window below it
//   {"file": "/tmp/a.txt"}           answers the file dialog ("" cancels)
//   {"close": true}                  the user closes the window
// A control is named by its "?name" or by its text without "&". "optional": true skips the step
// when its window is not on top (or when no box is shown, for an answer).
//
// A message box without an answer step takes its default button; a file dialog without a file
// step is cancelled; a stop window without an answer ends the host. Every message box is written
// to the output as one line "MESSAGE <caption> | <text>", every stop window as
// "STOP <message>", every run's result (driver.h) as "INFO <text>".
//
// Between the rows of a process (Window::pending) only a step that names the process window by its
// "window" is taken; a step without "window" waits for the next accept().
//
// While the step on hand is for another window, a window with its timer running gets Timer events
// (its process goes on until it closes); without a timer the run stops. When the script ends, each
// window that asks for an event is closed as cancelled (a window with its timer running goes on
// getting Timer events first).
//
// Exit status of run(): 0 the script ran to its end; 3 a step's window was not on top; 2 a step
// could not be done (unknown control, hidden or disabled control, a value the picture does not
// read, a button the box does not offer, a malformed step). error() tells which, in Spanish.
//
// A script is one sequence of steps: startThread() runs the new thread's work on a thread of its
// own (its own window stack and record buffers) served by this driver, and waits for it to end
// before the caller goes on, so the started thread's windows take the steps that follow. A failure
// on that thread is thrown again on the caller's.
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/driver.h"

namespace qx::ui {

class ScriptedDriver final : public Driver {
 public:
  // What was shown of one window, as the driver last saw it before it closed.
  struct WindowSeen {
    std::string title;
    std::vector<std::string> hidden;    // control names
    std::vector<std::string> disabled;  // control names
    std::vector<std::string> status;    // status-bar zones
    bool closedByScript = false;        // closed as cancelled when the script ended
  };
  struct MessageSeen {
    std::string caption, text;
    Icon icon = Icon::None;
    Button answer = Button::None;
  };

  // REQUIRES: steps is a JSON array of objects (else std::invalid_argument).
  ScriptedDriver(nlohmann::json steps, std::ostream& out);

  // Runs procedure with this driver installed on the calling thread and returns the exit status.
  int run(const std::function<void()>& procedure);
  const std::string& error() const { return error_; }

  const std::vector<WindowSeen>& windows() const { return windows_; }
  // The last window opened with that title, or nullptr.
  const WindowSeen* window(std::string_view title) const;
  const std::vector<MessageSeen>& messages() const { return messages_; }
  // File dialogs shown (their titles) and stop windows shown (their messages).
  const std::vector<std::string>& fileDialogs() const { return files_; }
  const std::vector<std::string>& stops() const { return stopsSeen_; }
  // The results the runs told (ui::result), in order.
  const std::vector<RunResult>& results() const { return results_; }
  // Steps done or skipped so far.
  std::size_t position() const { return next_; }

  void opened(Window& w) override;
  void changed(Window& w) override;
  void closed(Window& w) override;
  Event nextEvent(Window& w) override;
  std::optional<Event> pendingEvent(Window& w) override;
  Button message(const MessageBox& m) override;
  std::string chooseFile(const FileDialog& d) override;
  StopChoice stop(const std::string& message) override;
  void startThread(std::function<void()> run) override;
  void result(const RunResult& r) override;

 private:
  nlohmann::json steps_;
  std::ostream& out_;
  std::size_t next_ = 0;
  std::string error_;
  std::vector<WindowSeen> windows_;
  std::vector<std::pair<const Window*, std::size_t>> live_;  // open window -> its record
  std::vector<MessageSeen> messages_;
  std::vector<std::string> files_, stopsSeen_;
  std::vector<RunResult> results_;
  long timerRun_ = 0;

  const nlohmann::json* peek() const;
  bool forWindow(const nlohmann::json& step, std::string_view title) const;
  bool isDialogStep(const nlohmann::json& step) const;
  std::optional<Event> perform(Window& w, const nlohmann::json& step);
  void snapshot(const Window& w);
  [[noreturn]] void fail(int status, const std::string& why);
};

// Runs run on a new thread with d installed and waits for it; what it throws is thrown again here.
// For drivers that serve one sequence of events (the scripted driver and its wrappers).
void runThreadToEnd(Driver& d, std::function<void()> run);

}  // namespace qx::ui
