/*
 * Stands in for the user: answers windows, message boxes, file dialogs and stop messages from a
 * JSON list of steps, and records what was shown. All requests for input share one position in the
 * list, next_, so the order of steps must follow the order in which the program asks. A step that
 * does not fit the request is skipped if optional; otherwise it stays where it is, and the request
 * fails or takes a default. run starts the procedure and turns a failure into a status.
 */
#include "platform/ui/scripted_driver.h"

#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/core/text.h"
#include "platform/ui/stop_window.h"

namespace qx::ui {

using nlohmann::json;

namespace {

// Thrown to end the run; not a std::exception, so that a procedure's own handlers let it pass.
struct ScriptAbort {
  // Returned by run: 2 when a step cannot be carried out, 3 when the script expects something
  // other than what is open.
  int status;
};

// A guard against a window that keeps its timer running forever while the script waits.
constexpr long kTimerLimit = 10'000'000;

// Null, arrays and objects give empty text without an error, so a "file" step holding null answers
// with an empty path.
std::string valueText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  if (v.is_number()) return v.dump();
  return {};
}

// Relies on the step being an object, which the constructor has checked.
bool stepOptional(const json& s) { return s.value("optional", false); }

}  // namespace

// The shape of the whole script is checked before anything runs, so the other methods can look up
// members in a step without testing it first.
ScriptedDriver::ScriptedDriver(json steps, std::ostream& out) : steps_(std::move(steps)), out_(out) {
  if (!steps_.is_array()) throw std::invalid_argument("el guion debe ser una lista de pasos");
  for (const auto& s : steps_)
    if (!s.is_object()) throw std::invalid_argument("cada paso del guion debe ser un objeto: " + s.dump());
}

int ScriptedDriver::run(const std::function<void()>& procedure) {
  DriverScope scope(*this);
  try {
    procedure();
  } catch (const ScriptAbort& a) {
    // fail has already stored the reason in error_. Leftover steps are not looked at after an
    // abort, and other exceptions pass through to the caller of run.
    return a.status;
  }
  if (next_ < steps_.size()) {
    // Optional steps left over are fine; any other step was never reached.
    for (std::size_t i = next_; i < steps_.size(); ++i)
      if (!stepOptional(steps_[i])) {
        error_ = "el guion no llegó al paso " + std::to_string(i + 1) + ": " + steps_[i].dump();
        return 3;
      }
  }
  return 0;
}

const ScriptedDriver::WindowSeen* ScriptedDriver::window(std::string_view title) const {
  // Searches from the newest, so a title opened several times gives its latest record. The result
  // points into windows_, not to a copy.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (it->title == title) return &*it;
  return nullptr;
}

// Never returns. Callers rely on this: they use a pointer right after its null check has called
// fail, and perform ends with such a call instead of a return.
void ScriptedDriver::fail(int status, const std::string& why) {
  error_ = "paso " + std::to_string(next_ + 1) + ": " + why;
  throw ScriptAbort{status};
}

const json* ScriptedDriver::peek() const { return next_ < steps_.size() ? &steps_[next_] : nullptr; }

// A step without "window" fits any title; one whose "window" is not a string fits none.
bool ScriptedDriver::forWindow(const json& step, std::string_view title) const {
  auto w = step.find("window");
  return w == step.end() || (w->is_string() && w->get<std::string>() == title);
}

// These steps are left for message, chooseFile and stop, and are never performed on a window.
bool ScriptedDriver::isDialogStep(const json& step) const {
  return step.contains("answer") || step.contains("file");
}

void ScriptedDriver::snapshot(const Window& w) {
  // live_ pairs the address of an open window with its index in windows_. The record is
  // overwritten each time, so it holds the latest state, and a window not in live_ is ignored.
  for (auto& [win, idx] : live_) {
    if (win != &w) continue;
    WindowSeen& s = windows_[idx];
    s.title = w.title();
    s.hidden.clear();
    s.disabled.clear();
    for (const auto& c : w.controls()) {
      if (c->hidden()) s.hidden.push_back(c->name());
      if (c->disabled()) s.disabled.push_back(c->name());
    }
    s.status = w.status();
  }
}

void ScriptedDriver::opened(Window& w) {
  // The record must exist before its index is taken, and the index must be in live_ before
  // snapshot can find it.
  windows_.push_back(WindowSeen{w.title(), {}, {}, {}, false});
  live_.emplace_back(&w, windows_.size() - 1);
  snapshot(w);
}

void ScriptedDriver::changed(Window& w) { snapshot(w); }

void ScriptedDriver::closed(Window& w) {
  // The last state is taken while the window is still in live_. The entry then goes, so that a
  // later window at the same address is not mistaken for this one, but the record in windows_
  // stays.
  snapshot(w);
  for (auto it = live_.begin(); it != live_.end(); ++it)
    if (it->first == &w) {
      live_.erase(it);
      break;
    }
}

// Carries out one step. The actions are tried in a fixed order and the first one found wins, so a
// step with both "set" and "press" only sets. An empty result means the step is done but raises no
// event, and the callers go on to the next step.
std::optional<Event> ScriptedDriver::perform(Window& w, const json& step) {
  // Refuses controls a user could not reach. "set" does not pass through here; there the answer of
  // Window::type decides.
  auto usable = [&](const json& key, const char* what) -> Control& {
    std::string name = valueText(key);
    Control* c = w.findByNameOrText(name);
    if (!c) fail(2, "la ventana \"" + w.title() + "\" no tiene el control " + name);
    if (c->hidden()) fail(2, std::string("no se puede ") + what + " " + c->name() + ": está oculto");
    if (c->disabled()) fail(2, std::string("no se puede ") + what + " " + c->name() + ": está deshabilitado");
    return *c;
  };
  if (auto s = step.find("set"); s != step.end()) {
    if (!s->is_object()) fail(2, "\"set\" debe ser un objeto");
    for (auto it = s->begin(); it != s->end(); ++it) {
      std::string err = w.type(it.key(), valueText(it.value()));
      if (!err.empty()) fail(2, err);
    }
    return std::nullopt;
  }
  if (auto a = step.find("accept"); a != step.end()) {
    Control& c = usable(*a, "aceptar");
    return Event{EventKind::Accepted, c.name(), 0};
  }
  if (auto p = step.find("press"); p != step.end()) {
    Control& c = usable(*p, "pulsar");
    // The event is the same as for "accept"; "press" only adds the demand that the control be a
    // button.
    if (c.kind() != ControlKind::Button) fail(2, c.name() + " no es un botón");
    return Event{EventKind::Accepted, c.name(), 0};
  }
  if (auto sel = step.find("select"); sel != step.end()) {
    Control* list = nullptr;
    if (step.contains("list")) {
      list = &usable(step["list"], "seleccionar en");
    } else {
      // Without "list", the first list in control order is taken.
      for (const auto& c : w.controls())
        if (c->kind() == ControlKind::List) {
          list = c.get();
          break;
        }
      if (!list) fail(2, "la ventana \"" + w.title() + "\" no tiene lista");
    }
    if (list->kind() != ControlKind::List) fail(2, list->name() + " no es una lista");
    int row = -1;
    if (sel->is_number_integer()) {
      // Row numbers count from 0, like the index that the search by columns finds.
      row = sel->get<int>();
    } else if (sel->is_object()) {
      std::vector<std::pair<std::size_t, std::string>> want;
      for (auto it = sel->begin(); it != sel->end(); ++it) {
        // Headers are resolved to indexes before any row is looked at. The column count itself
        // means not found, and trailing blanks do not matter.
        std::size_t col = list->columnList().size();
        for (std::size_t k = 0; k < list->columnList().size(); ++k)
          if (rtrimmed(list->columnList()[k].header) == rtrimmed(it.key())) {
            col = k;
            break;
          }
        if (col == list->columnList().size()) fail(2, "la lista " + list->name() + " no tiene la columna " + it.key());
        want.emplace_back(col, valueText(it.value()));
      }
      // Stops at the first row in which every wanted column matches; an empty object therefore
      // takes the first row.
      for (std::size_t r = 0; r < list->rows().size() && row < 0; ++r) {
        bool all = true;
        for (const auto& [col, v] : want) {
          const auto& cells = list->rows()[r];
          std::string raw = col < cells.size() ? cells[col] : std::string();
          // A cell matches by its shown text or by its raw content: where 1500 is shown as
          // "1,500", either spelling finds it.
          if (!textEq(trimmed(list->cellText(r, col)), trimmed(v)) && !textEq(raw, v)) {
            all = false;
            break;
          }
        }
        if (all) row = static_cast<int>(r);
      }
      if (row < 0) fail(2, "la lista " + list->name() + " no tiene una fila con " + sel->dump());
    } else {
      fail(2, "\"select\" debe ser un número de fila o un objeto de columnas");
    }
    std::string err = w.chooseRow(list->name(), row);
    if (!err.empty()) fail(2, err);
    return Event{EventKind::NewSelection, list->name(), 0};
  }
  if (auto t = step.find("tab"); t != step.end()) {
    Control& tab = usable(*t, "elegir la pestaña");
    if (tab.kind() != ControlKind::Tab) fail(2, tab.name() + " no es una pestaña");
    // The script names a tab, but chooseTab wants the parent and a position, so the second tab
    // becomes index 1. The event carries the parent's name, not the tab's.
    auto tabs = w.tabsOf(tab.parent());
    int index = 0;
    for (std::size_t k = 0; k < tabs.size(); ++k)
      if (tabs[k] == &tab) index = static_cast<int>(k);
    std::string err = w.chooseTab(tab.parent(), index);
    if (!err.empty()) fail(2, err);
    return Event{EventKind::TabChanged, w.at(tab.parent()).name(), 0};
  }
  if (auto k = step.find("key"); k != step.end()) {
    int code = keyCode(valueText(*k));
    if (code == 0) fail(2, "tecla desconocida: " + valueText(*k));
    if (!w.alerted(code)) return std::nullopt;  // the window does not listen to it
    return Event{EventKind::AlertKey, {}, code};
  }
  if (step.contains("close")) return Event{EventKind::CloseRequest, {}, 0};
  fail(2, "paso sin acción conocida: " + step.dump());
}

Event ScriptedDriver::nextEvent(Window& w) {
  for (;;) {
    const json* step = peek();
    if (!step) {
      // With the script used up, a window with a timer still gets timer events, which may let it
      // finish by itself. Past the limit, or without a timer, it is asked to close.
      if (w.timer() > 0 && timerRun_++ < kTimerLimit) return Event{EventKind::Timer, {}, 0};
      for (auto& [win, idx] : live_)
        if (win == &w) windows_[idx].closedByScript = true;
      return Event{EventKind::CloseRequest, {}, 0};
    }
    bool mine = !isDialogStep(*step) && forWindow(*step, w.title());
    if (!mine) {
      if (stepOptional(*step)) {
        ++next_;
        continue;
      }
      // The timer may be what brings up the window or dialog the step waits for, so it is allowed
      // to run before the mismatch counts as a failure.
      if (w.timer() > 0 && timerRun_++ < kTimerLimit) return Event{EventKind::Timer, {}, 0};
      if (isDialogStep(*step))
        fail(3, "se esperaba un mensaje o diálogo y está abierta la ventana \"" + w.title() + "\"");
      fail(3, "se esperaba la ventana \"" + step->value("window", "") + "\" y está abierta la ventana \"" +
                  w.title() + "\"");
    }
    // The limit applies to timer events between two steps, not to the whole run.
    timerRun_ = 0;
    ++next_;
    if (auto ev = perform(w, *step)) return *ev;
  }
}

std::optional<Event> ScriptedDriver::pendingEvent(Window& w) {
  for (;;) {
    const json* step = peek();
    // Stricter than nextEvent: the step must name this window, since one without "window" would
    // fit any. A mismatch neither fails nor skips the step, even an optional one.
    if (!step || isDialogStep(*step) || !step->contains("window") || !forWindow(*step, w.title()))
      return std::nullopt;
    ++next_;
    if (auto ev = perform(w, *step)) return ev;
  }
}

Button ScriptedDriver::message(const MessageBox& m) {
  out_ << "MESSAGE " << m.caption << " | " << m.text << "\n";
  Button answer = m.defaultButton;
  std::string below = Window::top() ? Window::top()->title() : std::string();
  for (;;) {
    const json* step = peek();
    if (!step || !step->contains("answer")) break;
    // The step may name either the box's caption or the title of the top window.
    bool mine = forWindow(*step, m.caption) || forWindow(*step, below);
    if (!mine) {
      if (stepOptional(*step)) {
        ++next_;
        continue;
      }
      break;  // meant for a later box; this one takes its default
    }
    Button b = buttonOf(valueText((*step)["answer"]));
    if (b == Button::None || !m.offers(b))
      fail(2, "el mensaje \"" + m.text + "\" no ofrece el botón \"" + valueText((*step)["answer"]) + "\"");
    // The step is used up only once its button is known to be on offer.
    ++next_;
    answer = b;
    break;
  }
  // Defaults are recorded too, so messages_ alone does not tell whether a step gave the answer.
  messages_.push_back(MessageSeen{m.caption, m.text, m.icon, answer});
  return answer;
}

std::string ScriptedDriver::chooseFile(const FileDialog& d) {
  files_.push_back(d.title);
  std::string below = Window::top() ? Window::top()->title() : std::string();
  for (;;) {
    const json* step = peek();
    // Unlike an optional "file" step for another title, a step of another sort is not skipped; the
    // dialog just gets an empty path.
    if (!step || !step->contains("file")) return {};
    if (forWindow(*step, d.title) || forWindow(*step, below)) {
      ++next_;
      return valueText((*step)["file"]);
    }
    if (!stepOptional(*step)) return {};
    ++next_;
  }
}

// Looks only at "answer", never at "window". Going on needs an explicit answer; without one the
// choice is EndHost. An answer meant for a message box is skipped if optional, and otherwise stays
// for that box.
StopChoice ScriptedDriver::stop(const std::string& message) {
  out_ << "STOP " << message << "\n";
  stopsSeen_.push_back(message);
  for (;;) {
    const json* step = peek();
    if (!step || !step->contains("answer")) return StopChoice::EndHost;
    std::string a = valueText((*step)["answer"]);
    bool stopAnswer = textEq(a, kStopEnd) || textEq(a, kStopGoOn);
    if (!stopAnswer) {
      if (stepOptional(*step)) {
        ++next_;
        continue;
      }
      return StopChoice::EndHost;
    }
    ++next_;
    return textEq(a, kStopGoOn) ? StopChoice::GoOn : StopChoice::EndHost;
  }
}

void ScriptedDriver::startThread(std::function<void()> run) {
  runThreadToEnd(*this, std::move(run));
}

// The caller waits in join while run works, so the two threads do not use the driver at the same
// time, and failed needs no lock.
void runThreadToEnd(Driver& d, std::function<void()> run) {
  std::exception_ptr failed;
  std::thread t([&] {
    DriverScope scope(d);
    try {
      run();
    } catch (...) {
      failed = std::current_exception();
    }
  });
  t.join();
  if (failed) std::rethrow_exception(failed);
}

void ScriptedDriver::result(const RunResult& r) {
  results_.push_back(r);
  out_ << "INFO " << r.text() << '\n';
}

}  // namespace qx::ui
