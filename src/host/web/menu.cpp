/*
 * Builds the menu once as a tree of MenuEntry values and answers from it. An entry's place in the
 * tree is its address: menuJson() gives the browser a path of indexes for each item, and
 * menuItem() walks the same tree to turn a path back into the entry with its procedure and
 * globals. Inserting or moving an entry therefore changes the paths of those after it.
 */
#include "host/web/menu.h"

namespace qx::host::web {

namespace {

MenuEntry item(std::string text, std::string procedure, std::string tip = {}) {
  MenuEntry e;
  e.text = std::move(text);
  e.procedure = std::move(procedure);
  e.tip = std::move(tip);
  return e;
}

MenuEntry sub(std::string text, std::vector<MenuEntry> items) {
  MenuEntry e;
  e.text = std::move(text);
  e.items = std::move(items);
  return e;
}

MenuEntry separator() {
  MenuEntry e;
  e.separator = true;
  return e;
}

// The cost-centre browse serves every area: its caller names the area and the title.
MenuEntry costCentres(std::string text, std::string area) {
  // text is copied, not moved, because the globals below need it again. It goes there as it
  // stands, so an access-letter "&" in it would reach GLO:DESCPMTO too.
  MenuEntry e = item(text, "TVRN:BRWCCM");
  e.globals = {{"GLO:DESCPMTO", text}, {"GLO:STRING99", std::move(area)}};
  return e;
}

Menu build() {
  // Places count from 0 within each list, separators included. In this first group the separator
  // holds {0, 2}, so "Procesos de Centros de C&osto" is {0, 3}, and the second report of
  // "&Informes", TVRN:NEN620, is {0, 7, 1}.
  Menu m;
  m.title = "Procesos Especiales de Vorn de Colombia S.A.";
  m.groups.push_back(sub("&Vivvorn", {
      item("&Enlaces Especiales", "TVRN:MNUWINSPE"),
      item("&Consolidacion de Novedades", "TVRN:WINCONSOL"),
      separator(),
      item("Procesos de Centros de C&osto", "TVRN:MNUGENANN"),
      item("&Generacion CCosto", "TVRN:WDWGENANN"),
      item("Procesos de Con&tabilización", "TVRN:MNUGENCNT"),
      item("Generación Co&ntable", "TVRN:WDWGENCNT"),
      sub("&Informes", {
          item("Informe Grupo Concepto del &Periodo", "TVRN:NEN630R"),
          item("Informe &Ccosto Grupo Concepto", "TVRN:NEN620"),
          item("Informe Grupo Concepto &Acumulado", "TVRN:NEN640"),
          item("Comprobante Co&ntable", "TVRN:WDWRPTCNT"),
      }),
      separator(),
      item("Enlaces de &Ausencias y Permisos", "TVRN:WNDIMPAUS"),
      item("Grabar T&urnos en Empleados", "TVRN:WNDGRBTUR"),
  }));
  m.groups.push_back(sub("&Enlaces", {
      item("Exportación &MUTRA", "TVRN:WDWEXPMUT"),
      item("Enlace de &Vivienda", "TVRN:WDWEXPVIV"),
      item("Enlace de &Saldos", "TVRN:WDWEXPSLD"),
      item("Enlace de &Empleados", "TVRN:WDWEXPEMP"),
      item("Enlace de Man&tenimiento", "TVRN:WDWEXPMTO"),
      item("Enlace de &Préstamos", "TVRN:WDWEXPPRE"),
      item("Enlace de &Cooperativa", "TVRN:WDWEXPCOO"),
      separator(),
      item("Exportación C&ontable", "TVRN:WDWEXPCNT"),
      item("&Historial de Enlaces", "TVRN:BRWJRN"),
  }));
  m.groups.push_back(sub("Préstamos", {
      item("Importación", "TVRN:WNDIMPMPC"),
      item("Complementación", "TVRN:BRWMPC"),
      item("Consulta", "TVRN:SLCMPC"),
      sub("Informes", {
          item("Préstamos sin &Transferir", "TVRN:WNDMPCSTF"),
          item("Préstamos T&ransferidos", "TVRN:WNDMPCTRF"),
          item("Préstamos &Inconsistentes", "TVRN:WNDMPCINC"),
          separator(),
          item("Consultar Préstamos Tr&ansferidos", "TVRN:BRWMPCTRF"),
          item("Consultar Préstamos I&nconsistentes", "TVRN:BRWMPCINC"),
          separator(),
          item("&Saldos de Préstamos", "TVRN:WNDSLDPRE"),
      }),
      sub("Transferencia a Nómina", {
          item("Transferencia Global", "TVRN:WNDGENMSP"),
          item("Transferencia Individual", "TVRN:PCKGENMSP"),
      }),
      item("&Certificados", "TVRN:WNDCRTPRE", "Genera Certificados en Editor de Texto"),
  }));
  // The first two entries run the same procedure, TVRN:BRWCCM, and differ in text and globals, so
  // a procedure name cannot tell them apart. A path can: {3, 0} is area MT and {3, 1} is VT.
  m.groups.push_back(sub("&Administracion", {
      costCentres("Centros de Costo de Mantenimiento", "MT"),
      costCentres("Centros de Costo de Ventas", "VT"),
      item("Conceptos de &Distribucion Contable", "NEN012"),
      sub("&Parametros de Enlace", {
          item("Parametros de &Empleados", "NEN0059"),
          item("Parametros de &Consolidacion", "NEN0060"),
          item("Parametros Con&tables", "NEN00500"),
          item("Parametros de &Vivienda", "NEN0054"),
          item("Parametros de &Saldos", "NEN0056"),
          item("Parametros de C&ooperativa", "QXVRN:NEN0057"),
          item("Parametros de &MUTRA", "NEN0052"),
          item("Parametros de Ma&ntenimiento", "NEN0051"),
          item("Parametros de &Prestamos", "NEN0055"),
      }),
      separator(),
      item("Parámetros de &Importación", "TVRN:FRMNIP"),
      item("&Sustitución de Conceptos", "TVRN:BRWCPI"),
  }));
  return m;
}

// Walks depth first, which gives menu order. Separators and submenus have no procedure and add
// nothing themselves. A procedure run by two entries, as TVRN:BRWCCM, comes out twice.
void collect(const std::vector<MenuEntry>& items, std::vector<std::string>& out) {
  for (const MenuEntry& e : items) {
    if (!e.procedure.empty()) out.push_back(e.procedure);
    collect(e.items, out);
  }
}

// path is one scratch vector for the whole recursion. Each entry adds its index, an item copies
// the result into its JSON, and the index is taken off again, so the vector ends as it came.
nlohmann::json entriesJson(const std::vector<MenuEntry>& items, std::vector<int>& path, const BuiltCheck& built) {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuEntry& e = items[i];
    path.push_back(static_cast<int>(i));
    if (e.separator) {
      out.push_back({{"separator", true}});
    } else if (e.procedure.empty()) {
      out.push_back({{"text", e.text}, {"tip", e.tip}, {"items", entriesJson(e.items, path, built)}});
    } else {
      // An empty check counts as yes; calling an empty std::function would throw.
      const bool ready = !built || built(e.procedure);
      out.push_back({{"text", e.text},
                     {"tip", ready ? e.tip : std::string("Disponible en una próxima versión")},
                     {"path", path},
                     {"procedure", e.procedure},
                     {"built", ready}});
    }
    path.pop_back();
  }
  return out;
}

}  // namespace

const Menu& moduleMenu() {
  // Built on the first call, once even when threads race for it. It lives until the program ends,
  // so pointers from menuItem() stay valid.
  static const Menu m = build();
  return m;
}

const MenuEntry* menuItem(const std::vector<int>& path) {
  const std::vector<MenuEntry>* level = &moduleMenu().groups;
  const MenuEntry* e = nullptr;
  for (int i : path) {
    // An item has no entries below it, so a path that runs on past one, such as {0, 0, 0}, fails
    // here on a size of 0.
    if (i < 0 || static_cast<std::size_t>(i) >= level->size()) return nullptr;
    e = &(*level)[static_cast<std::size_t>(i)];
    level = &e->items;
  }
  // An empty path leaves e null, and separators and submenus have no procedure.
  return e && !e->procedure.empty() ? e : nullptr;
}

std::vector<std::string> menuProcedures() {
  std::vector<std::string> out;
  collect(moduleMenu().groups, out);
  return out;
}

nlohmann::json menuJson(const BuiltCheck& built) {
  std::vector<int> path;
  return {{"title", moduleMenu().title}, {"groups", entriesJson(moduleMenu().groups, path, built)}};
}

}  // namespace qx::host::web
