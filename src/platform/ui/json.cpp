/*
 * Turns windows, message boxes and file dialogs into JSON, and turns the JSON that comes back into
 * a button, a path, or input on a window plus an Event. The toJson functions only read their
 * argument. applyEvent changes the window: typed values go in first, and the event is then checked
 * against the window as those values left it. A refusal reported by the window as text leaves here
 * as std::invalid_argument.
 */
#include "platform/ui/json.h"

#include <stdexcept>

#include "platform/core/text.h"

namespace qx::ui {

using nlohmann::json;

namespace {

// Gives the text that Window::type takes: true becomes "true", 12 becomes "12", null becomes empty
// text, and arrays and objects throw. Integers are tested before is_number, which is true for them
// as well. Fractions go through dump, which writes 1.5 as "1.5" where std::to_string would write
// "1.500000".
std::string valueText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  if (v.is_number()) return v.dump();
  if (v.is_null()) return {};
  throw std::invalid_argument("valor no válido: " + v.dump());
}

// The window's methods return an empty string on success and the reason otherwise; throwing here
// stops applyEvent at the first refusal.
void check(const std::string& err) {
  if (!err.empty()) throw std::invalid_argument(err);
}

}  // namespace

json toJson(const Window& w) {
  json controls = json::array();
  for (const auto& p : w.controls()) {
    const Control& c = *p;
    // Zero means no access letter. It is mapped to empty text below, because std::string(1, 0)
    // would be a string of one NUL character.
    char access = c.accessLetter();
    json j = {{"name", c.name()},
              {"kind", kindName(c.kind())},
              {"text", c.text()},
              {"value", c.screen()},
              {"picture", c.picture().pattern()},
              {"width", c.picture().width()},
              {"tip", c.tip()},
              {"icon", c.icon()},
              {"parent", c.parent()},
              {"hidden", c.hidden()},
              {"disabled", c.disabled()},
              {"required", c.required()},
              {"default", c.isDefault()},
              {"access", access ? std::string(1, access) : std::string()}};
    switch (c.kind()) {
      case ControlKind::Check:
        j["checked"] = c.screen() == "1";
        break;
      case ControlKind::Radio:
        j["radioValue"] = c.value();
        break;
      case ControlKind::Spin:
        j["low"] = c.low();
        j["high"] = c.high();
        j["step"] = c.step();
        break;
      case ControlKind::List: {
        json cols = json::array();
        for (const auto& col : c.columnList())
          cols.push_back({{"header", col.header}, {"picture", col.picture}, {"group", col.group}});
        json rows = json::array();
        for (std::size_t r = 0; r < c.rows().size(); ++r) {
          json row = json::array();
          // Each row is walked by its own cell count, so rows of different lengths keep their
          // lengths in the JSON.
          for (std::size_t k = 0; k < c.rows()[r].size(); ++k) row.push_back(c.cellText(r, k));
          rows.push_back(std::move(row));
        }
        j["columns"] = std::move(cols);
        j["rows"] = std::move(rows);
        j["selected"] = c.selection();
        break;
      }
      case ControlKind::Sheet:
        j["tab"] = c.tabIndex();
        break;
      default:
        break;
    }
    if (!c.popupItems().empty()) {
      json menu = json::array();
      for (const MenuItem& it : c.popupItems()) {
        const Control* b = w.find(it.control);
        // A disabled button keeps its item, flagged below, while a hidden or unknown one loses it.
        // When every item is dropped, "menu" is still sent, as an empty array.
        if (!b || b->hidden()) continue;
        char letter = accessLetterOf(it.text);
        menu.push_back({{"text", it.text},
                        {"control", b->name()},
                        {"access", letter ? std::string(1, letter) : std::string()},
                        {"disabled", b->disabled()}});
      }
      j["menu"] = std::move(menu);
    }
    controls.push_back(std::move(j));
  }
  json keys = json::array();
  for (int k : w.alertedKeys()) {
    std::string n = keyName(k);
    // A key without a name goes out as its number, and applyEvent takes "key" in either form.
    keys.push_back(n.empty() ? json(k) : json(n));
  }
  return {{"id", w.id()},       {"title", w.title()}, {"status", w.status()},
          {"timer", w.timer()}, {"focus", w.focused()}, {"keys", keys},
          {"controls", controls}};
}

json toJson(const MessageBox& m) {
  json buttons = json::array();
  for (Button b : m.buttonList()) buttons.push_back(buttonName(b));
  return {{"caption", m.caption}, {"text", m.text},       {"lines", m.lines()},
          {"icon", iconName(m.icon)}, {"buttons", buttons}, {"default", buttonName(m.defaultButton)}};
}

json toJson(const FileDialog& d) {
  return {{"title", d.title}, {"filter", d.filter}, {"folder", d.folder}};
}

Event applyEvent(Window& w, const json& j) {
  if (!j.is_object()) throw std::invalid_argument("evento no válido: " + j.dump());
  if (auto v = j.find("values"); v != j.end()) {
    if (!v->is_object()) throw std::invalid_argument("\"values\" debe ser un objeto");
    // nlohmann::json keeps members sorted by key, so "?A" is typed before "?B" however they were
    // sent.
    for (auto it = v->begin(); it != v->end(); ++it) check(w.type(it.key(), valueText(it.value())));
  }
  std::string kind = j.value("event", "");
  std::string control = j.value("control", "");
  Event ev;
  // Looks the control up when called, after the values have been typed, so a control that those
  // values hid or disabled is refused. The argument what is the verb phrase that completes the
  // message.
  auto usable = [&](const char* what) -> Control& {
    Control* c = w.find(control);
    if (!c) throw std::invalid_argument("la ventana \"" + w.title() + "\" no tiene el control " + control);
    if (c->hidden() || c->disabled())
      throw std::invalid_argument(std::string("el control ") + c->name() + " no está disponible para " + what);
    return *c;
  };
  if (kind == "accepted") {
    ev.kind = EventKind::Accepted;
    ev.control = usable("aceptar").name();
  } else if (kind == "newselection") {
    ev.kind = EventKind::NewSelection;
    ev.control = usable("seleccionar").name();
    // A missing "row" is passed on as -1, and chooseRow decides what to make of it.
    check(w.chooseRow(ev.control, j.value("row", -1)));
  } else if (kind == "tab") {
    ev.kind = EventKind::TabChanged;
    ev.control = usable("cambiar de pestaña").name();
    check(w.chooseTab(ev.control, j.value("tab", -1)));
  } else if (kind == "key") {
    ev.kind = EventKind::AlertKey;
    // contains must come first: operator[] on a const object has no defined result for a missing
    // member. Key code 0 stands for an unknown key.
    ev.key = j.contains("key") && j["key"].is_number() ? j["key"].get<int>() : keyCode(j.value("key", ""));
    if (ev.key == 0) throw std::invalid_argument("tecla desconocida: " + j.value("key", std::string()));
  } else if (kind == "close") {
    ev.kind = EventKind::CloseRequest;
  } else if (kind == "timer") {
    ev.kind = EventKind::Timer;
  } else {
    throw std::invalid_argument("evento desconocido: " + kind);
  }
  return ev;
}

Button answerOf(const MessageBox& m, const json& j) {
  // Takes {"button": "Yes"} or the bare string "Yes". Other JSON gives an empty name, which goes
  // through the same test as a misspelt one.
  std::string name = j.is_object() ? j.value("button", "") : (j.is_string() ? j.get<std::string>() : "");
  Button b = buttonOf(name);
  if (b == Button::None || !m.offers(b))
    throw std::invalid_argument("el mensaje no ofrece el botón \"" + name + "\"");
  return b;
}

std::string pathOf(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  // An object without "path", or JSON that is neither object nor string, counts as cancelled.
  return j.is_object() ? j.value("path", "") : std::string();
}

}  // namespace qx::ui
