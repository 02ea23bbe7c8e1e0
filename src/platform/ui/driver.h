// Drivers show windows and deliver what the user does. Procedures never see a driver: they use
// the window model (window.h) and the calls below (message boxes, file dialog); the window layer
// finds the driver installed on the current thread.
//
// Two drivers exist: ScriptedDriver (scripted_driver.h) for tests and batch runs, and the web
// driver of the host, which runs each procedure on a thread of its own and blocks nextEvent() on
// a queue fed by the browser's requests. Both can use json.h to describe a window, a message box
// or a file dialog and to read the user's answer.
//
// Every call is made on the thread of the window concerned. A driver may serve several threads;
// then it does its own locking.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fatal.h"
#include "platform/ui/window.h"

namespace qx::ui {

enum class Icon { None, Information, Question, Exclamation };
const char* iconName(Icon i);  // "none", "information", "question", "exclamation"

// Message-box buttons; a box offers a combination (bit set).
enum class Button : unsigned { None = 0, Ok = 1, Yes = 2, No = 4, Cancel = 8 };
constexpr unsigned operator|(Button a, Button b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, Button b) { return a | static_cast<unsigned>(b); }
// "OK", "Yes", "No", "Cancel"; buttonOf also reads "Aceptar", "Sí"/"Si", "Cancelar" (any case).
const char* buttonName(Button b);
Button buttonOf(std::string_view name);

struct MessageBox {
  std::string text;     // "|" starts a new line
  std::string caption;  // may be empty
  Icon icon = Icon::Information;
  unsigned buttons = static_cast<unsigned>(Button::Ok);
  Button defaultButton = Button::Ok;

  // The text split at "|".
  std::vector<std::string> lines() const;
  // The offered buttons in the order OK, Yes, No, Cancel.
  std::vector<Button> buttonList() const;
  bool offers(Button b) const { return (buttons & static_cast<unsigned>(b)) != 0; }
};

struct FileDialog {
  std::string title;
  std::string filter;  // e.g. "Archivos de Texto|*.txt|Todos|*.*" (description|pattern pairs)
  std::string folder;  // start folder; empty for the working directory
};

// What a run wrote, told once at its end (a consolidation, a link, a generation, an import) so
// that the user always sees what happened and where.
struct RunResult {
  enum class Unit { Lines, Records };
  std::string what;             // what ran: the window's title ("Exportación MUTRA")
  std::int64_t written = 0;     // lines or records written
  Unit unit = Unit::Lines;
  std::string file;             // the file written, as the run named it (".\\MEK0101")
  std::int64_t before = -1;     // lines (records) the file already had when the run appended
                                // to it; -1 when the run emptied it first
  // One line in Spanish: "Exportación MUTRA: 120 líneas escritas en salidas/MUTRA.TXT." and,
  // when the run appended to lines already there, " El archivo ya tenía 120 líneas; las nuevas
  // quedaron a continuación."
  std::string text() const;
};

class Driver {
 public:
  virtual ~Driver() = default;

  // w was opened and is on top of its thread's stack.
  virtual void opened(Window& w) = 0;
  // w changed (redisplay); called by display() and before waiting for an event.
  virtual void changed(Window& w) = 0;
  // w was closed and taken off the stack.
  virtual void closed(Window& w) = 0;
  // The next event of w (on top of its thread's stack), waiting for it; the driver applies the
  // user's input to w (Window::type, chooseRow, chooseTab) before returning the event.
  virtual Event nextEvent(Window& w) = 0;
  // An event of w that is already waiting, or nothing; never waits.
  virtual std::optional<Event> pendingEvent(Window& w) = 0;
  // Shows the box (modal over the thread's top window) and returns the button chosen, which is one
  // the box offers.
  virtual Button message(const MessageBox& m) = 0;
  // Returns the chosen path, or empty when the user cancelled.
  virtual std::string chooseFile(const FileDialog& d) = 0;
  // The stop window: shows the fatal message and returns the user's choice.
  virtual StopChoice stop(const std::string& message) = 0;
  // A run's result: a notice that stays until the user dismisses it, without waiting for it.
  // The default, for drivers that show no notices, prints "INFO <text>" on standard output.
  virtual void result(const RunResult& r);
  // "INFO <text>" on standard output.
  static void printResult(const RunResult& r);
  // Runs run on a new thread served by this driver, beside the calling one: the windows of each
  // stay usable. Returns once the thread started. A driver that serves one thread only refuses
  // with std::logic_error (Spanish); that is the default.
  virtual void startThread(std::function<void()> run);
  // Has the user's own machine print the file (the browser's print dialog). False when this
  // driver cannot; the default.
  virtual bool printFile(const std::string& path);
};

// The driver of the current thread, or nullptr.
Driver* currentDriver();

// Installs a driver on the current thread for the scope's lifetime (the previous one comes back
// after). REQUIRES: d outlives the scope.
class DriverScope {
 public:
  explicit DriverScope(Driver& d);
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;

 private:
  Driver* previous_;
};

// Shows a message box through the current thread's driver and returns the button chosen.
// REQUIRES: a driver is installed on this thread (else std::logic_error).
Button message(const MessageBox& m);
Button message(std::string text, std::string caption = {}, Icon icon = Icon::Information,
               unsigned buttons = static_cast<unsigned>(Button::Ok),
               Button defaultButton = Button::Ok);
// A box that tells of a failure (a file that could not be written, a write the database
// refused): shown as message() shows it, and counted in failuresShown(), so that an unattended
// run ends with a failure status.
// REQUIRES: a driver is installed on this thread.
Button failure(std::string text, std::string caption = {}, Icon icon = Icon::Exclamation);
// Failures told in this process so far: failure() boxes and fatal stops.
std::uint64_t failuresShown();
// Counts a failure told some other way (the stop window); text is what the user was told.
void countFailure(std::string_view text = {});
// The text of the last failure counted in this process ("" when none).
std::string lastFailure();
// Message boxes shown on this thread so far, and the text of the last one.
std::uint64_t messagesShown();
std::string lastMessage();
// File dialog through the current thread's driver; the chosen path or empty.
// REQUIRES: a driver is installed on this thread.
std::string chooseFile(const FileDialog& d);
// Tells what a run wrote; every run that writes a file calls it once at its end, after the file
// is closed and before its window closes. Through the current thread's driver (the browser shows
// a notice that stays until dismissed, with a link to download the file when it lies in a folder
// the host serves; a scripted run prints "INFO <text>"); with no driver, "INFO <text>" on
// standard output.
void result(const RunResult& r);
// Starts run on a thread of its own served by the current thread's driver (Driver::startThread).
// The new thread has its own window stack and record buffers; the shared globals stay shared.
// REQUIRES: a driver is installed on this thread (else std::logic_error).
void startThread(std::function<void()> run);
// Driver::printFile of the current thread's driver (false without one).
bool printFile(const std::string& path);

}  // namespace qx::ui
