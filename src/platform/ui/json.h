// JSON form of windows, message boxes and file dialogs, and of the user's answers, for drivers
// that show them elsewhere (the browser). The forms:
//
// Window:
//   {"id": 7, "title": "Enlaces Especiales", "status": ["", "Record Will Be Added"], "timer": 0,
//    "focus": "?GLO:TIPO_NOM", "keys": ["Alt+F11", "Alt+F12"],
//    "controls": [
//      {"name": "?GLO:TIPO_NOM", "kind": "entry", "text": "", "value": "01", "picture": "s2",
//       "width": 2, "tip": "", "parent": "?Tab1", "hidden": false, "disabled": false,
//       "required": false, "default": false, "access": ""},
//      ... kind-specific members:
//      check:    "checked": true
//      radio:    "radioValue": "01"
//      spin:     "low": 0, "high": 0, "step": 1          (low == high: no range)
//      list:     "columns": [{"header": "Tipo", "picture": "s2", "group": ""}],
//                "rows": [["01", "Nómina"]]   (cells as shown), "selected": -1
//      sheet:    "tab": 0
//      any kind with a pop-up menu:
//                "menu": [{"text": "&Insertar", "control": "?Insert", "access": "i",
//                          "disabled": false}]   (items whose button is hidden or missing are
//                left out; no "menu" member when the control has no pop-up menu)
//   ]}
//   "kind" is one of entry, prompt, string, button, check, option, radio, spin, list, sheet, tab,
//   group, progress, image. "value" is the screen text as shown (formatted by the picture).
//
// Event (what the user did, with the input that goes with it; a pop-up menu item is an
// "accepted" of its button):
//   {"event": "accepted", "control": "?OK",
//    "values": {"?GLO:TIPO_NOM": "01", "?LOC:BRRFIL": true}}   (typed before, optional)
//   {"event": "newselection", "control": "?List", "row": 3}
//   {"event": "tab", "control": "?Sheet1", "tab": 1}
//   {"event": "key", "key": "Alt+F11"}
//   {"event": "close"}      {"event": "timer"}
//   "values" may come with any event and is applied first, in order.
//
// Message box: {"caption": "", "text": "a|b", "lines": ["a", "b"], "icon": "question",
//               "buttons": ["Yes", "Cancel"], "default": "Cancel"}
//   answer: {"button": "Yes"}
// File dialog: {"title": "...", "filter": "...", "folder": "..."}   answer: {"path": "..."}
#pragma once
#include <nlohmann/json.hpp>

#include "platform/ui/driver.h"
#include "platform/ui/window.h"

namespace qx::ui {

nlohmann::json toJson(const Window& w);
nlohmann::json toJson(const MessageBox& m);
nlohmann::json toJson(const FileDialog& d);

// Applies the input an event carries to w and returns the event. Throws std::invalid_argument
// with the reason in Spanish (unknown event or control, hidden or disabled control, a value the
// picture does not read); input applied before the fault stays.
Event applyEvent(Window& w, const nlohmann::json& j);
// The button of an answer; throws std::invalid_argument when the box does not offer it.
Button answerOf(const MessageBox& m, const nlohmann::json& j);
// The path of a file-dialog answer (empty: cancelled).
std::string pathOf(const nlohmann::json& j);

}  // namespace qx::ui
