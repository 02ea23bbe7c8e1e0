// The window model: a window is data (title, controls, status-bar zones, timer) that a procedure
// builds, opens and runs through its event loop. Procedures know this model only; a driver
// (driver.h: scripted for tests and batch runs, web for the browser) shows it and delivers what the
// user does. A complete tiny procedure:
//
//   void Tvrn_Demo() {
//     qx::ui::Window win("Consolidacion de Novedades");
//     std::string mek;
//     bool erase = false;
//     win.entry("?GLO:MEK", "s60", qx::ui::bindText(mek));
//     win.check("?LOC:BRRFIL", "Borrar Anterior", qx::ui::bindBool(erase))
//         .tip("Borrar Exportación Anterior");
//     win.button("?OK", "&Aceptar").setDefault();
//     win.button("?Cancel", "Cancelar");
//     win.open();
//     while (auto ev = win.accept()) {
//       if (ev->accepted("?Cancel")) win.close();
//       if (ev->accepted("?OK")) {
//         win.update();                       // screen values into their variables
//         bool cancelled = false;
//         for (int row = 0; row < 100 && !cancelled; ++row) {
//           for (const auto& p : win.pending())  // lets "Cancelar" or a close be noticed
//             cancelled |= p.accepted("?Cancel") || p.is(qx::ui::EventKind::CloseRequest);
//         }
//         qx::ui::message("Proceso terminado", "Aviso");
//         win.close();
//       }
//     }
//   }
//
// Controls are named "?" plus the variable or button name ("?GLO:TIPO_NOM", "?Button5", "?OK");
// names compare without regard to case. Each control's screen text is its own; display() formats
// the bound variables into the screen, update() reads the screen back into them. Input from the
// user (type()) goes to the screen and, when the picture reads it, straight into the variable.
//
// Windows form a stack per thread: open() puts the window on top; a window opened while another
// is open is modal over it (the procedure that opened it waits in its call). The model is not
// locked: it is used on the thread that opened the window, drivers included (they take snapshots,
// json.h, when they are told of a change).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/picture.h"

namespace qx::ui {

class Driver;
class Window;

// A control's tie to a variable, through its value text: a text as it is, a number in decimal
// form, a date as its day number, a time as its clock number (the picture formats and reads it).
// Lets the same window serve globals, record fields and locals.
class Binding {
 public:
  virtual ~Binding() = default;
  virtual std::string get() const = 0;
  // False when the variable cannot take the value (it stays unchanged).
  virtual bool set(std::string_view value) = 0;
};
using BindingPtr = std::shared_ptr<Binding>;

// Bindings to plain variables. REQUIRES: the variable outlives the window.
BindingPtr bindText(std::string& v);
BindingPtr bindDouble(double& v);
BindingPtr bindInt(std::int32_t& v);   // also dates (day numbers) and times (clock numbers)
BindingPtr bindBool(bool& v);          // "1" / "0"
BindingPtr bind(std::function<std::string()> get, std::function<bool(std::string_view)> set);

enum class ControlKind {
  Entry, Prompt, String, Button, Check, Option, Radio, Spin, List, Sheet, Tab, Group, Progress,
  Image, Link
};
const char* kindName(ControlKind k);  // "entry", "prompt", ... as in the JSON form

// One column of a list: header text, picture of its cells, and the group header above it (blank
// for none; adjacent columns with the same group share it).
struct Column {
  std::string header;
  std::string picture;
  std::string group;
};

// The access letter of a control text (lower case; "&&" is no mark), or 0.
char accessLetterOf(std::string_view text);

// One item of a control's pop-up menu: its text ("&" marks the access letter) and the button it
// stands for; choosing it is pressing that button (an Accepted event of that control).
struct MenuItem {
  std::string text;
  std::string control;
};

class Control {
 public:
  Control(ControlKind kind, std::string name);

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  // Label: button, prompt, check box, radio, tab and group text ("&" marks the access letter).
  const std::string& text() const { return text_; }
  // The text without "&" ("&&" stands for one "&").
  std::string plainText() const;
  // The access letter (lower case), or 0.
  char accessLetter() const;
  const Picture& picture() const { return picture_; }
  const std::string& tip() const { return tip_; }
  // The picture file shown on a button ("Aceptar.ICO", "Exits.ico"); empty for none.
  const std::string& icon() const { return icon_; }
  const std::string& parent() const { return parent_; }
  bool hidden() const { return hidden_; }
  bool disabled() const { return disabled_; }
  bool required() const { return required_; }
  bool isDefault() const { return default_; }
  const BindingPtr& binding() const { return binding_; }
  // Screen text: what an entry, spin or string shows, a check box's "1"/"0", an option group's
  // chosen radio value, a progress bar's percentage, an image's or a link's file name.
  const std::string& screen() const { return screen_; }

  // Builders; each returns the control for chaining.
  Control& setText(std::string t);
  Control& setPicture(std::string_view pattern);  // REQUIRES: a valid picture (picture.h)
  Control& tip(std::string t);
  Control& in(std::string parentName);  // lies on that tab, group box or option group
  Control& hide(bool on = true);
  Control& disable(bool on = true);
  Control& require(bool on = true);
  Control& setDefault(bool on = true);
  Control& setIcon(std::string file);
  Control& setBinding(BindingPtr b);
  Control& setScreen(std::string s);
  // Check box: the values stored for checked and unchecked (default "1" and "0").
  Control& checkValues(std::string on, std::string off);
  const std::string& checkedValue() const { return on_; }
  const std::string& uncheckedValue() const { return off_; }
  // Radio: the value its option group takes when it is chosen (default its plain text).
  Control& radioValue(std::string v);
  const std::string& value() const { return value_; }
  // Spin box: range and step (in value units; dates step by days).
  Control& range(double low, double high, double step = 1);
  double low() const { return low_; }
  double high() const { return high_; }
  double step() const { return step_; }

  // Lists.
  Control& columns(std::vector<Column> cols);
  const std::vector<Column>& columnList() const { return columns_; }
  // Rows hold value texts, formatted through the columns' pictures when shown.
  void setRows(std::vector<std::vector<std::string>> rows);
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }
  // Cell as shown (formatted through the column's picture).
  std::string cellText(std::size_t row, std::size_t col) const;
  // The highlighted row, -1 for none.
  int selection() const { return selection_; }
  // REQUIRES: -1 <= row < rows().size().
  void setSelection(int row);
  // Pop-up menu (a list's actions, shown on right-click or the menu key); empty for none.
  Control& popup(std::vector<MenuItem> items);
  const std::vector<MenuItem>& popupItems() const { return popup_; }
  // Sheets: index of the chosen tab (among the tabs lying on this sheet).
  int tabIndex() const { return tab_; }
  void setTabIndex(int i) { tab_ = i; }

 private:
  friend class Window;
  Window* win_ = nullptr;
  ControlKind kind_;
  std::string name_;
  std::string text_;
  Picture picture_;
  std::string tip_;
  std::string icon_;
  std::string parent_;
  bool hidden_ = false, disabled_ = false, required_ = false, default_ = false;
  BindingPtr binding_;
  std::string screen_;
  std::string on_ = "1", off_ = "0";
  std::string value_;
  double low_ = 0, high_ = 0, step_ = 1;
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<MenuItem> popup_;
  int selection_ = -1;
  int tab_ = 0;
  void touch();
};

// Key codes in the suite's numbering (a key plus 512 for Ctrl, 1024 for Alt).
namespace keys {
inline constexpr int AltF11 = 1146;
inline constexpr int AltF12 = 1147;
inline constexpr int CtrlApostrophe = 734;
inline constexpr int Home = 36;
inline constexpr int End = 35;
}  // namespace keys
// "Alt+F11", "Alt+F12", "Ctrl+'", "Home", "End" and back; 0 / empty for others.
int keyCode(std::string_view name);
std::string keyName(int code);

enum class EventKind {
  Accepted,      // a control left with Enter/Tab, a button pressed, a check box or radio chosen
  NewSelection,  // a list's highlighted row changed (control: the list)
  AlertKey,      // an alerted key was pressed (key)
  CloseRequest,  // the user closed the window; the loop ends after it
  Timer,         // the window's timer ran out
  TabChanged,    // a sheet's tab was chosen (control: the sheet)
};
const char* eventName(EventKind k);  // "accepted", "newselection", "key", "close", "timer", "tab"

struct Event {
  EventKind kind = EventKind::Accepted;
  std::string control;  // Accepted, NewSelection, TabChanged
  int key = 0;          // AlertKey

  bool accepted(std::string_view name) const;
  bool is(EventKind k, std::string_view name = {}) const;
};

class Window {
 public:
  explicit Window(std::string title);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Closes the window if it is still open.
  ~Window();

  // A number that tells this window from every other of the process.
  std::uint64_t id() const { return id_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string t);

  // Adding controls (in window order). REQUIRES: the name is not taken in this window.
  Control& add(ControlKind kind, std::string name);
  Control& entry(std::string name, std::string_view picture, BindingPtr b);
  Control& prompt(std::string name, std::string text);
  Control& string(std::string name, std::string_view picture, BindingPtr b);  // display only
  Control& button(std::string name, std::string text);
  Control& check(std::string name, std::string text, BindingPtr b);
  Control& option(std::string name, std::string text, BindingPtr b);
  Control& radio(std::string name, std::string text, std::string optionName);
  Control& spin(std::string name, std::string_view picture, BindingPtr b);
  Control& list(std::string name, std::vector<Column> cols);
  Control& sheet(std::string name);
  Control& tab(std::string name, std::string text, std::string sheetName);
  Control& group(std::string name, std::string text);
  Control& progress(std::string name, BindingPtr b);  // percentage 0..100
  Control& image(std::string name, std::string file);
  // A file the user may take to his own machine (a download in the browser): text its label.
  Control& link(std::string name, std::string text, std::string file);

  // The control of that name, or nullptr.
  Control* find(std::string_view name);
  const Control* find(std::string_view name) const;
  // REQUIRES: the control exists (else std::out_of_range naming it).
  Control& at(std::string_view name);
  // The control named by "?name" or by its text without "&" (names first), or nullptr.
  Control* findByNameOrText(std::string_view nameOrText);
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  // The tabs of a sheet, in order.
  std::vector<Control*> tabsOf(std::string_view sheetName);

  // Status-bar zones (from 0); a zone beyond the present ones extends the bar.
  void setStatus(std::size_t zone, std::string text);
  const std::vector<std::string>& status() const { return status_; }
  // Timer in hundredths of a second; 0 stops it.
  void setTimer(int hundredths);
  int timer() const { return timer_; }
  // Keys the window wants as AlertKey events.
  void alert(int key);
  bool alerted(int key) const;
  const std::vector<int>& alertedKeys() const { return keys_; }
  // Focus: the control the user types into next.
  void focus(std::string_view name);
  const std::string& focused() const { return focus_; }

  // Formats every bound control's variable into its screen (or one control's) and tells the
  // driver (redisplay).
  void display();
  void display(std::string_view name);
  // Reads every entry-like control's screen back into its variable (or one control's). A screen
  // text its picture cannot read leaves the variable as it was.
  void update();
  void update(std::string_view name);

  // Opens the window on top of this thread's stack, displays it and tells the driver.
  // REQUIRES: a driver is installed on this thread (driver.h), else std::logic_error.
  void open();
  bool isOpen() const { return open_; }
  // The next event; nothing once the window is closed (the loop ends). Blocks in the driver.
  // After a CloseRequest the next call closes the window and returns nothing.
  std::optional<Event> accept();
  // Processes the pending events once without waiting and returns them (possibly none).
  std::vector<Event> pending();
  // Closes the window (takes it off the stack, tells the driver). Repeated calls do nothing.
  void close();

  // What the user does, as a driver delivers it. Each returns an empty text when done, otherwise
  // the reason in Spanish (the control is missing, hidden or disabled, the value does not fit).
  // type: entry, spin, string-less controls with a picture; a check box takes true/false/1/0;
  // an option group takes a radio's text or value.
  std::string type(std::string_view name, std::string_view text);
  std::string chooseRow(std::string_view listName, int row);
  std::string chooseTab(std::string_view sheetName, int index);

  // True when something changed since the driver was last told.
  bool dirty() const { return dirty_; }

  // This thread's open windows, bottom first.
  static const std::vector<Window*>& stack();
  // The window on top of this thread's stack, or nullptr.
  static Window* top();

 private:
  friend class Control;
  std::uint64_t id_;
  std::string title_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::string> status_;
  std::vector<int> keys_;
  std::string focus_;
  int timer_ = 0;
  bool open_ = false, closing_ = false, dirty_ = true;
  Driver* driver_ = nullptr;
  void notify();
};

}  // namespace qx::ui
