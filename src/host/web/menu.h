// The module's menu, as the host shows it: "Procesos Especiales de Vorn de Colombia S.A." with the
// groups "&Vivvorn", "&Enlaces", "Préstamos" and "&Administracion". An item runs one exported
// procedure, after setting the globals it names (the cost-centre browse takes its area and title
// that way). docs/menu.md lists the same layout for the operators.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::host::web {

struct MenuEntry {
  std::string text;       // "&" marks the access letter
  std::string procedure;  // exported name; empty for a submenu
  std::string tip;
  std::vector<std::pair<std::string, std::string>> globals;  // set before the call, in order
  std::vector<MenuEntry> items;                              // submenu
  bool separator = false;
};

struct Menu {
  std::string title;
  std::vector<MenuEntry> groups;  // each a submenu
};

const Menu& moduleMenu();

// The item of a path of indexes (group, item, subitem...), or nullptr when none or a submenu.
const MenuEntry* menuItem(const std::vector<int>& path);

// Every procedure the menu runs, in menu order.
std::vector<std::string> menuProcedures();

// Whether an exported procedure is built (the module's export table knows).
using BuiltCheck = std::function<bool(const std::string& exportedName)>;

// {"title": ..., "groups": [{"text", "tip", "items": [...]} |
//  {"text", "tip", "path": [0, 2], "procedure", "built": true} | {"separator": true}]}: the
// browser runs an item by its path. An item whose procedure is not built yet has "built": false
// and the tip "Disponible en una próxima versión" (no check: every item counts as built).
nlohmann::json menuJson(const BuiltCheck& built = {});

}  // namespace qx::host::web
