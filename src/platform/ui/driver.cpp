/*
 * Connects procedures to the window driver of their thread. DriverScope sets a thread-local
 * pointer, and the free functions forward to the driver it names; those that cannot work without
 * one throw through required(), while result() and printFile() have an answer of their own.
 * Message counts belong to each thread, but failure counts and the last failure text are shared by
 * the whole process and so are synchronised.
 */
#include "platform/ui/driver.h"

#include <atomic>
#include <mutex>
#include <iostream>
#include <stdexcept>

#include "platform/core/text.h"

namespace qx::ui {
namespace {
// Not owned, and null on each new thread until a DriverScope is made there.
thread_local Driver* tDriver = nullptr;

Driver& required(const char* what) {
  if (!tDriver) throw std::logic_error(std::string("no hay controlador de ventanas en este hilo: ") + what);
  return *tDriver;
}
}  // namespace

const char* iconName(Icon i) {
  switch (i) {
    case Icon::None: return "none";
    case Icon::Information: return "information";
    case Icon::Question: return "question";
    case Icon::Exclamation: return "exclamation";
  }
  return "";
}

const char* buttonName(Button b) {
  switch (b) {
    case Button::Ok: return "OK";
    case Button::Yes: return "Yes";
    case Button::No: return "No";
    case Button::Cancel: return "Cancel";
    case Button::None: break;
  }
  return "";
}

// Blanks around the name and case are ignored, so " Aceptar " gives Ok; an unknown or empty name
// gives None.
Button buttonOf(std::string_view name) {
  std::string n = lower(trimmed(name));
  if (n == "ok" || n == "aceptar") return Button::Ok;
  if (n == "yes" || n == "si" || n == "sí") return Button::Yes;
  if (n == "no") return Button::No;
  if (n == "cancel" || n == "cancelar") return Button::Cancel;
  return Button::None;
}

// Starts with one line, so an empty text still yields one empty line; "a||b" yields "a", "" and
// "b".
std::vector<std::string> MessageBox::lines() const {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '|') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

std::vector<Button> MessageBox::buttonList() const {
  std::vector<Button> out;
  for (Button b : {Button::Ok, Button::Yes, Button::No, Button::Cancel})
    if (offers(b)) out.push_back(b);
  return out;
}

Driver* currentDriver() { return tDriver; }

// Scopes may nest; they must end in reverse order on the thread that made them, or the wrong
// driver is restored.
DriverScope::DriverScope(Driver& d) : previous_(tDriver) { tDriver = &d; }
DriverScope::~DriverScope() { tDriver = previous_; }

// Passes the box on as given; counting and the choice of a default button happen in the overload
// that takes a text.
Button message(const MessageBox& m) { return required("mensaje").message(m); }

namespace {
std::atomic<std::uint64_t> failures{0};
}  // namespace

Button failure(std::string text, std::string caption, Icon icon) {
  // Counted before the text is moved away and before showing, so the failure counts even when no
  // driver is installed and message() throws.
  countFailure(text);
  return message(std::move(text), std::move(caption), icon);
}

std::uint64_t failuresShown() { return failures.load(); }

namespace {
std::mutex lastFailureMu;
std::string lastFailureText;
}  // namespace

// The text is stored before the count rises, so a thread that sees the new count finds this text
// or a later one. An empty text replaces the earlier one.
void countFailure(std::string_view text) {
  {
    std::lock_guard lock(lastFailureMu);
    lastFailureText = std::string(text);
  }
  ++failures;
}

std::string lastFailure() {
  std::lock_guard lock(lastFailureMu);
  return lastFailureText;
}

namespace {
thread_local std::uint64_t tMessages = 0;
thread_local std::string tLastMessage;
}  // namespace

std::uint64_t messagesShown() { return tMessages; }

std::string lastMessage() { return tLastMessage; }

Button message(std::string text, std::string caption, Icon icon, unsigned buttons,
               Button defaultButton) {
  // Counted and copied first, because text is moved into the box below.
  ++tMessages;
  tLastMessage = text;
  MessageBox m;
  m.text = std::move(text);
  m.caption = std::move(caption);
  m.icon = icon;
  // No buttons at all means OK. With Yes and No (2 + 4 = 6) and the default left at Ok (1), the
  // check below finds Ok missing and picks Yes.
  m.buttons = buttons == 0 ? static_cast<unsigned>(Button::Ok) : buttons;
  m.defaultButton = defaultButton;
  // A default the box does not offer falls to its first button.
  if (!m.offers(m.defaultButton)) m.defaultButton = m.buttonList().front();
  return message(m);
}

std::string chooseFile(const FileDialog& d) { return required("diálogo de archivo").chooseFile(d); }

std::string RunResult::text() const {
  const bool one = written == 1;
  std::string t = what + ": " + std::to_string(written) + " " +
                  (unit == Unit::Lines ? (one ? "línea escrita" : "líneas escritas")
                                       : (one ? "registro escrito" : "registros escritos")) +
                  " en " + file + ".";
  // Both -1 (emptied first) and 0 (nothing there) leave this sentence out.
  if (before > 0)
    t += " El archivo ya tenía " + std::to_string(before) +
         (unit == Unit::Lines ? (before == 1 ? " línea; las nuevas" : " líneas; las nuevas")
                              : (before == 1 ? " registro; los nuevos" : " registros; los nuevos")) +
         " quedaron a continuación.";
  return t;
}

void Driver::printResult(const RunResult& r) { std::cout << "INFO " << r.text() << '\n' << std::flush; }

void Driver::result(const RunResult& r) { printResult(r); }

void result(const RunResult& r) {
  // A run without a driver still reports on standard output instead of throwing.
  if (Driver* d = currentDriver()) d->result(r);
  else Driver::printResult(r);
}

// A driver that serves several threads must override this; here run is never called.
void Driver::startThread(std::function<void()>) {
  throw std::logic_error("este controlador de ventanas atiende un solo hilo: el proceso no se inició");
}

void startThread(std::function<void()> run) { required("hilo nuevo").startThread(std::move(run)); }

bool Driver::printFile(const std::string&) { return false; }

// False covers both a missing driver and one that cannot print.
bool printFile(const std::string& path) {
  Driver* d = currentDriver();
  return d && d->printFile(path);
}

}  // namespace qx::ui
