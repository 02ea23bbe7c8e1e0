/*
 * Runs a window's event loop against a Driver and carries values between bound variables and the
 * controls' screen texts. Outward, a binding's value goes through the picture into the screen;
 * inward, typed text is read by the picture and handed to the binding. Setters that alter what is
 * shown mostly just mark the window dirty, and display(), accept() and pending() then tell the
 * driver. open() needs a driver on the calling thread and keeps it until close(); the open windows
 * of a thread share one stack.
 */
#include "platform/ui/window.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

#include "platform/core/text.h"
#include "platform/ui/driver.h"

namespace qx::ui {
namespace {

// Non-owning pointers: open() pushes the window and close(), which the destructor also calls,
// takes it out.
thread_local std::vector<Window*> tStack;
std::atomic<std::uint64_t> nextId{1};


// Whole numbers below 1e15 print without decimals, so 12.0 gives "12"; the bound also keeps the
// cast within long long. Other values get at most ten significant digits: 2.50 gives "2.5".
std::string numberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Blank text reads as 0. The whole text must be a number: for "12a" stod uses 2 of 3 characters,
// so nothing is returned. stod throws on text that is no number or is out of range, which ends the
// same way.
std::optional<double> readNumber(std::string_view s) {
  std::string t = trimmed(s);
  if (t.empty()) return 0.0;
  try {
    std::size_t used = 0;
    double v = std::stod(t, &used);
    if (used != t.size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

class FnBinding final : public Binding {
 public:
  FnBinding(std::function<std::string()> g, std::function<bool(std::string_view)> s)
      : get_(std::move(g)), set_(std::move(s)) {}
  std::string get() const override { return get_(); }
  bool set(std::string_view v) override { return set_(v); }

 private:
  std::function<std::string()> get_;
  std::function<bool(std::string_view)> set_;
};

}  // namespace

BindingPtr bind(std::function<std::string()> get, std::function<bool(std::string_view)> set) {
  return std::make_shared<FnBinding>(std::move(get), std::move(set));
}

BindingPtr bindText(std::string& v) {
  return bind([&v] { return v; }, [&v](std::string_view s) { v = std::string(s); return true; });
}

BindingPtr bindDouble(double& v) {
  return bind([&v] { return numberText(v); },
              [&v](std::string_view s) {
                auto n = readNumber(s);
                if (!n) return false;
                v = *n;
                return true;
              });
}

BindingPtr bindInt(std::int32_t& v) {
  return bind([&v] { return std::to_string(v); },
              [&v](std::string_view s) {
                auto n = readNumber(s);
                // Checked before the cast, which could not hold a larger number. The limit is
                // symmetric, so -2147483648 is refused too. Fractions round to the nearest whole,
                // halves away from zero: "2.5" stores 3.
                if (!n || std::fabs(*n) > 2147483647.0) return false;
                v = static_cast<std::int32_t>(std::llround(*n));
                return true;
              });
}

BindingPtr bindBool(bool& v) {
  return bind([&v] { return std::string(v ? "1" : "0"); },
              [&v](std::string_view s) {
                std::string t = trimmed(s);
                // Only blank and exactly "0" mean false; other text, even "00" or "false", sets
                // true.
                v = !(t.empty() || t == "0");
                return true;
              });
}

const char* kindName(ControlKind k) {
  switch (k) {
    case ControlKind::Entry: return "entry";
    case ControlKind::Prompt: return "prompt";
    case ControlKind::String: return "string";
    case ControlKind::Button: return "button";
    case ControlKind::Check: return "check";
    case ControlKind::Option: return "option";
    case ControlKind::Radio: return "radio";
    case ControlKind::Spin: return "spin";
    case ControlKind::List: return "list";
    case ControlKind::Sheet: return "sheet";
    case ControlKind::Tab: return "tab";
    case ControlKind::Group: return "group";
    case ControlKind::Progress: return "progress";
    case ControlKind::Image: return "image";
    case ControlKind::Link: return "link";
  }
  return "";
}

// ---- Control ----

Control::Control(ControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

// Only marks the window; the driver hears of it at the next notify(), so a chain of setters costs
// one redisplay. win_ is null until Window::add() sets it.
void Control::touch() {
  if (win_) win_->dirty_ = true;
}

// "&Aceptar" gives "Aceptar" and "A && B" gives "A & B"; a single "&" at the end is dropped.
std::string Control::plainText() const {
  std::string out;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '&') {
      if (i + 1 < text_.size() && text_[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text_[i];
  }
  return out;
}

// The first single "&" decides: "Sa&lir" gives 'l', and "A&&B &C" skips the pair and gives 'c'. A
// non-ASCII byte after the mark gives 0 without trying later marks. The unsigned char matters
// because tolower() must not get a negative value.
char accessLetterOf(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i + 1]);
    if (c < 0x80) return static_cast<char>(std::tolower(c));
    return 0;
  }
  return 0;
}

char Control::accessLetter() const { return accessLetterOf(text_); }

Control& Control::setText(std::string t) { text_ = std::move(t); touch(); return *this; }
Control& Control::setPicture(std::string_view pattern) { picture_ = Picture(pattern); touch(); return *this; }
Control& Control::tip(std::string t) { tip_ = std::move(t); touch(); return *this; }
Control& Control::setIcon(std::string file) { icon_ = std::move(file); touch(); return *this; }
Control& Control::in(std::string p) { parent_ = std::move(p); touch(); return *this; }
Control& Control::hide(bool on) { hidden_ = on; touch(); return *this; }
Control& Control::disable(bool on) { disabled_ = on; touch(); return *this; }
Control& Control::require(bool on) { required_ = on; touch(); return *this; }
Control& Control::setDefault(bool on) { default_ = on; touch(); return *this; }
Control& Control::setBinding(BindingPtr b) { binding_ = std::move(b); touch(); return *this; }
Control& Control::setScreen(std::string s) { screen_ = std::move(s); touch(); return *this; }
// No touch() here: the screen holds "1" or "0" whatever the stored values are, and it is worked
// out again from the variable at the next display().
Control& Control::checkValues(std::string on, std::string off) {
  on_ = std::move(on);
  off_ = std::move(off);
  return *this;
}
Control& Control::radioValue(std::string v) { value_ = std::move(v); touch(); return *this; }
Control& Control::range(double low, double high, double step) {
  low_ = low;
  high_ = high;
  step_ = step;
  touch();
  return *this;
}
Control& Control::columns(std::vector<Column> cols) {
  // Each picture is built once before anything is stored, so if the constructor throws, the old
  // columns stay.
  for (const auto& c : cols)
    if (!c.picture.empty()) Picture check(c.picture);
  columns_ = std::move(cols);
  touch();
  return *this;
}

Control& Control::popup(std::vector<MenuItem> items) {
  popup_ = std::move(items);
  touch();
  return *this;
}

void Control::setRows(std::vector<std::vector<std::string>> rows) {
  rows_ = std::move(rows);
  // The highlight is kept by index, not by content. With row 5 highlighted and 3 new rows it moves
  // to 0, with no rows to -1; a list without a highlight stays at -1.
  if (selection_ >= static_cast<int>(rows_.size())) selection_ = rows_.empty() ? -1 : 0;
  touch();
}

std::string Control::cellText(std::size_t row, std::size_t col) const {
  // Rows may be shorter than the column list; a missing cell shows as empty text.
  if (row >= rows_.size() || col >= rows_[row].size()) return {};
  const std::string& v = rows_[row][col];
  if (col < columns_.size() && !columns_[col].picture.empty())
    return Picture(columns_[col].picture).format(v);
  return v;
}

// -1 clears the highlight and is the only value an empty list takes. The size is cast to int
// because -1 compared with an unsigned size would count as huge.
void Control::setSelection(int row) {
  if (row < -1 || row >= static_cast<int>(rows_.size()))
    throw std::out_of_range("fila fuera de la lista " + name_ + ": " + std::to_string(row));
  selection_ = row;
  touch();
}

// ---- keys and events ----

int keyCode(std::string_view name) {
  std::string n = upper(trimmed(name));
  if (n == "ALT+F11") return keys::AltF11;
  if (n == "ALT+F12") return keys::AltF12;
  if (n == "CTRL+'") return keys::CtrlApostrophe;
  if (n == "HOME") return keys::Home;
  if (n == "END") return keys::End;
  return 0;
}

std::string keyName(int code) {
  switch (code) {
    case keys::AltF11: return "Alt+F11";
    case keys::AltF12: return "Alt+F12";
    case keys::CtrlApostrophe: return "Ctrl+'";
    case keys::Home: return "Home";
    case keys::End: return "End";
  }
  return {};
}

const char* eventName(EventKind k) {
  switch (k) {
    case EventKind::Accepted: return "accepted";
    case EventKind::NewSelection: return "newselection";
    case EventKind::AlertKey: return "key";
    case EventKind::CloseRequest: return "close";
    case EventKind::Timer: return "timer";
    case EventKind::TabChanged: return "tab";
  }
  return "";
}

bool Event::accepted(std::string_view name) const { return is(EventKind::Accepted, name); }

// An empty name matches an event of that kind from any control.
bool Event::is(EventKind k, std::string_view name) const {
  return kind == k && (name.empty() || sameName(control, name));
}

// ---- Window ----

Window::Window(std::string title) : id_(nextId++), title_(std::move(title)) {}

// Closing here keeps the stack from holding a dangling pointer, and the driver is told while the
// members still exist. The driver must therefore outlive the open window.
Window::~Window() { close(); }

void Window::setTitle(std::string t) {
  title_ = std::move(t);
  dirty_ = true;
}

Control& Window::add(ControlKind kind, std::string name) {
  if (find(name)) throw std::invalid_argument("control repetido en la ventana: " + name);
  // Controls are held by pointer, so references returned earlier stay valid when the vector grows.
  controls_.push_back(std::make_unique<Control>(kind, std::move(name)));
  controls_.back()->win_ = this;
  dirty_ = true;
  return *controls_.back();
}

Control& Window::entry(std::string name, std::string_view picture, BindingPtr b) {
  return add(ControlKind::Entry, std::move(name)).setPicture(picture).setBinding(std::move(b));
}
Control& Window::prompt(std::string name, std::string text) {
  return add(ControlKind::Prompt, std::move(name)).setText(std::move(text));
}
Control& Window::string(std::string name, std::string_view picture, BindingPtr b) {
  return add(ControlKind::String, std::move(name)).setPicture(picture).setBinding(std::move(b));
}
Control& Window::button(std::string name, std::string text) {
  return add(ControlKind::Button, std::move(name)).setText(std::move(text));
}
Control& Window::check(std::string name, std::string text, BindingPtr b) {
  return add(ControlKind::Check, std::move(name)).setText(std::move(text)).setBinding(std::move(b));
}
Control& Window::option(std::string name, std::string text, BindingPtr b) {
  return add(ControlKind::Option, std::move(name)).setText(std::move(text)).setBinding(std::move(b));
}
Control& Window::radio(std::string name, std::string text, std::string optionName) {
  Control& c = add(ControlKind::Radio, std::move(name)).setText(std::move(text)).in(std::move(optionName));
  // Taken once: a later setText() changes the label but not the value, which then needs
  // radioValue().
  c.value_ = c.plainText();
  return c;
}
Control& Window::spin(std::string name, std::string_view picture, BindingPtr b) {
  return add(ControlKind::Spin, std::move(name)).setPicture(picture).setBinding(std::move(b));
}
Control& Window::list(std::string name, std::vector<Column> cols) {
  return add(ControlKind::List, std::move(name)).columns(std::move(cols));
}
Control& Window::sheet(std::string name) { return add(ControlKind::Sheet, std::move(name)); }
Control& Window::tab(std::string name, std::string text, std::string sheetName) {
  return add(ControlKind::Tab, std::move(name)).setText(std::move(text)).in(std::move(sheetName));
}
Control& Window::group(std::string name, std::string text) {
  return add(ControlKind::Group, std::move(name)).setText(std::move(text));
}
Control& Window::progress(std::string name, BindingPtr b) {
  return add(ControlKind::Progress, std::move(name)).setBinding(std::move(b)).range(0, 100);
}
Control& Window::image(std::string name, std::string file) {
  return add(ControlKind::Image, std::move(name)).setScreen(std::move(file));
}

Control& Window::link(std::string name, std::string text, std::string file) {
  return add(ControlKind::Link, std::move(name)).setText(std::move(text)).setScreen(std::move(file));
}

Control* Window::find(std::string_view name) {
  for (auto& c : controls_)
    if (sameName(c->name(), name)) return c.get();
  return nullptr;
}

const Control* Window::find(std::string_view name) const {
  return const_cast<Window*>(this)->find(name);
}

Control& Window::at(std::string_view name) {
  if (Control* c = find(name)) return *c;
  throw std::out_of_range("la ventana \"" + title_ + "\" no tiene el control " + std::string(name));
}

Control* Window::findByNameOrText(std::string_view key) {
  if (Control* c = find(key)) return c;
  // Unlike names, texts compare with regard to case; only trailing blanks are ignored. When two
  // controls carry the same text, the one added first is found, be it a prompt or a button.
  std::string k = rtrimmed(key);
  for (auto& c : controls_)
    if (!c->text().empty() && rtrimmed(c->plainText()) == k) return c.get();
  return nullptr;
}

// The order is that of adding, and hidden or disabled tabs are included, so a tab's index does not
// shift when another one is hidden.
std::vector<Control*> Window::tabsOf(std::string_view sheetName) {
  std::vector<Control*> out;
  for (auto& c : controls_)
    if (c->kind() == ControlKind::Tab && sameName(c->parent(), sheetName)) out.push_back(c.get());
  return out;
}

void Window::setStatus(std::size_t zone, std::string text) {
  // Setting zone 3 on an empty bar makes four zones, with 0 to 2 blank.
  if (status_.size() <= zone) status_.resize(zone + 1);
  status_[zone] = std::move(text);
  dirty_ = true;
}

void Window::setTimer(int hundredths) {
  timer_ = hundredths < 0 ? 0 : hundredths;
  dirty_ = true;
}

void Window::alert(int key) {
  if (!alerted(key)) keys_.push_back(key);
}

bool Window::alerted(int key) const {
  for (int k : keys_)
    if (k == key) return true;
  return false;
}

void Window::focus(std::string_view name) {
  focus_ = std::string(name);
  dirty_ = true;
}

namespace {

void displayOne(Control& c) {
  // Unbound controls keep their screen text; for images and links that is the file name.
  if (!c.binding()) return;
  std::string v = c.binding()->get();
  switch (c.kind()) {
    case ControlKind::Check:
      // A variable holding neither of the two values shows as unchecked, and a later update() then
      // stores the unchecked value.
      c.setScreen(textEq(v, c.checkedValue()) ? "1" : "0");
      break;
    case ControlKind::Option:
    case ControlKind::Progress:
      c.setScreen(rtrimmed(v));
      break;
    default:
      c.setScreen(c.picture().empty() ? v : c.picture().format(v));
  }
}

// False when the screen text does not read through the picture (or the variable refused it).
bool updateOne(Control& c) {
  if (!c.binding()) return true;
  switch (c.kind()) {
    case ControlKind::Entry:
    case ControlKind::Spin: {
      auto v = c.picture().empty() ? std::optional<std::string>(c.screen()) : c.picture().read(c.screen());
      // Text the picture cannot read never reaches the binding, so the variable keeps its value.
      return v && c.binding()->set(*v);
    }
    case ControlKind::Check:
      return c.binding()->set(c.screen() == "1" ? c.checkedValue() : c.uncheckedValue());
    case ControlKind::Option:
      return c.binding()->set(c.screen());
    default:
      return true;
  }
}

}  // namespace

void Window::display() {
  for (auto& c : controls_) displayOne(*c);
  notify();
}

void Window::display(std::string_view name) {
  displayOne(at(name));
  notify();
}

void Window::update() {
  // A refused control does not stop the rest, and the result is dropped: the caller is not told
  // which variables kept their old value.
  for (auto& c : controls_) updateOne(*c);
}

void Window::update(std::string_view name) { updateOne(at(name)); }

void Window::notify() {
  if (open_ && driver_) {
    // Cleared before the call, so a change made inside changed() marks the window again instead of
    // being lost.
    dirty_ = false;
    driver_->changed(*this);
  }
}

void Window::open() {
  if (open_) return;
  Driver* d = currentDriver();
  if (!d) throw std::logic_error("no hay controlador de ventanas en este hilo: " + title_);
  driver_ = d;
  // The screens are filled, and the window is put on the stack and marked open, before opened()
  // runs, so the driver finds it complete and on top.
  for (auto& c : controls_) displayOne(*c);
  tStack.push_back(this);
  open_ = true;
  closing_ = false;
  // Filling the screens has just set this through touch(). It is cleared because opened() hands
  // over the whole window; otherwise the first accept() would report it again.
  dirty_ = false;
  driver_->opened(*this);
}

std::optional<Event> Window::accept() {
  if (!open_) return std::nullopt;
  // A close request takes two calls: the first returns the event so that the loop body can react
  // to it, the next one lands here, closes the window and ends the loop without asking the driver.
  if (closing_) {
    close();
    return std::nullopt;
  }
  if (dirty_) notify();
  Event ev = driver_->nextEvent(*this);
  if (ev.kind == EventKind::CloseRequest) closing_ = true;
  return ev;
}

std::vector<Event> Window::pending() {
  std::vector<Event> out;
  if (!open_) return out;
  if (dirty_) notify();
  while (auto ev = driver_->pendingEvent(*this)) {
    if (ev->kind == EventKind::CloseRequest) closing_ = true;
    out.push_back(std::move(*ev));
    // Nothing more is asked for after a close request. closing_ stays set, so the procedure's next
    // accept() closes the window even if the caller ignores the returned event.
    if (closing_) break;
  }
  return out;
}

void Window::close() {
  if (!open_) return;
  // Cleared first, so a second close(), even one made from within closed(), returns at once.
  open_ = false;
  closing_ = false;
  // The whole stack is searched, since the window being closed need not be the one on top.
  for (auto it = tStack.begin(); it != tStack.end(); ++it)
    if (*it == this) {
      tStack.erase(it);
      break;
    }
  // Told last, when top() already gives the window that remains.
  if (driver_) driver_->closed(*this);
}

std::string Window::type(std::string_view name, std::string_view text) {
  Control* c = findByNameOrText(name);
  if (!c) return "la ventana \"" + title_ + "\" no tiene el control " + std::string(name);
  if (c->hidden()) return "el control " + c->name() + " está oculto";
  if (c->disabled()) return "el control " + c->name() + " está deshabilitado";
  switch (c->kind()) {
    case ControlKind::Entry:
    case ControlKind::Spin: {
      auto v = c->picture().empty() ? std::optional<std::string>(std::string(text))
                                    : c->picture().read(text);
      if (!v) return "el valor \"" + std::string(text) + "\" no es válido para " + c->name() +
                     " (" + c->picture().pattern() + ")";
      // The variable goes first: if it refuses the value, the screen and the focus stay as they
      // were. After success the screen shows the value as the picture formats it, not as typed. No
      // event is made here.
      if (c->binding() && !c->binding()->set(*v))
        return "el valor \"" + std::string(text) + "\" no es válido para " + c->name();
      c->setScreen(c->picture().empty() ? *v : c->picture().format(*v));
      focus_ = c->name();
      return {};
    }
    case ControlKind::Check: {
      std::string t = lower(trimmed(text));
      bool on;
      if (t == "true" || t == "1") on = true;
      else if (t == "false" || t == "0") on = false;
      else return "la casilla " + c->name() + " solo toma true o false";
      c->setScreen(on ? "1" : "0");
      if (c->binding()) c->binding()->set(on ? c->checkedValue() : c->uncheckedValue());
      return {};
    }
    case ControlKind::Option: {
      for (auto& r : controls_) {
        if (r->kind() != ControlKind::Radio || !sameName(r->parent(), c->name())) continue;
        // A radio answers to its label, its stored value or its name, and the first match in
        // window order wins.
        if (rtrimmed(r->plainText()) == rtrimmed(text) || textEq(r->value(), text) ||
            sameName(r->name(), text)) {
          // A match that is hidden or disabled ends the search with a reason; later radios are not
          // tried.
          if (r->hidden() || r->disabled()) return "la opción " + r->name() + " no está disponible";
          c->setScreen(r->value());
          if (c->binding()) c->binding()->set(r->value());
          return {};
        }
      }
      return "el grupo " + c->name() + " no tiene la opción \"" + std::string(text) + "\"";
    }
    default:
      return "no se puede escribir en el control " + c->name();
  }
}

std::string Window::chooseRow(std::string_view listName, int row) {
  Control* c = findByNameOrText(listName);
  if (!c || c->kind() != ControlKind::List)
    return "la ventana \"" + title_ + "\" no tiene la lista " + std::string(listName);
  if (c->hidden() || c->disabled()) return "la lista " + c->name() + " no está disponible";
  // Checked here so that a bad row comes back as a reason; setSelection() would throw instead.
  if (row < 0 || row >= static_cast<int>(c->rows().size()))
    return "la lista " + c->name() + " no tiene la fila " + std::to_string(row) + " (tiene " +
           std::to_string(c->rows().size()) + ")";
  c->setSelection(row);
  return {};
}

std::string Window::chooseTab(std::string_view sheetName, int index) {
  Control* c = find(sheetName);
  if (!c || c->kind() != ControlKind::Sheet)
    return "la ventana \"" + title_ + "\" no tiene la hoja " + std::string(sheetName);
  auto tabs = tabsOf(c->name());
  if (index < 0 || index >= static_cast<int>(tabs.size()))
    return "la hoja " + c->name() + " no tiene la pestaña " + std::to_string(index);
  if (tabs[index]->hidden() || tabs[index]->disabled())
    return "la pestaña " + tabs[index]->name() + " no está disponible";
  c->setTabIndex(index);
  // setTabIndex() does not mark the window, so without this line the next accept() would not
  // report the new tab.
  dirty_ = true;
  return {};
}

const std::vector<Window*>& Window::stack() { return tStack; }

Window* Window::top() { return tStack.empty() ? nullptr : tStack.back(); }

}  // namespace qx::ui
