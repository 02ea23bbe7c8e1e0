#include "suite/qsf55/device.h"

#include <algorithm>
#include <sstream>

#include "platform/core/text.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::qsf55 {

namespace {

const char* const kDestinations[] = {"Impresora", "Disco", "Archivo", "MetaFile", "Email"};

std::string defaultFile(const std::string& procedure) {
  return ".\\salidas\\" + replaceAll(trimmed(procedure), ":", "_");
}

// The user's last choices into the globals; the file only when they were for this report.
void loadChoices(dict::Globals& g) {
  dict::Table dev(dict::tableDef("DEV"));
  dev.rec().setText("USUARIO", g.QSF_USUARIO.get());
  std::string procedure = g.QSF_PROCESO.get();
  g.QSF_TMPFILE = defaultFile(procedure);
  if (!dev.fetch("DEVLLAVE")) {
    if (blank(g.QSF_DESTINO.get())) g.QSF_DESTINO = "Impresora";
    if (g.QSF_NCOPIAS < 1) g.QSF_NCOPIAS = 1;
    return;
  }
  const dict::Record& r = dev.rec();
  g.QSF_DESTINO = r.text("DESTINO");
  if (textEq(r.text("PROCESO"), procedure) && !blank(r.text("TMPFILE"))) g.QSF_TMPFILE = r.text("TMPFILE");
  g.QSF_NCOPIAS = static_cast<std::int16_t>(std::clamp(r.lng("NCOPIAS"), 1, 99));
  g.printerName = r.text("IMPRESORA");
  g.QSF_LANDSCAPE = static_cast<std::uint8_t>(r.flag("LANDSCAPE"));
  g.QSF_LOGO = r.text("LOGO");
  g.QSF_SLCFONT = static_cast<std::uint8_t>(r.flag("SLCFONT"));
  g.QSF_TYPEFACE = r.text("TYPEFACE");
  g.QSF_FONTSIZE = r.lng("FONTSIZE");
  g.QSF_FONTCOLOR = r.lng("FONTCOLOR");
  g.QSF_FONTSTYLE = r.lng("FONTSTYLE");
}

void saveChoices(const dict::Globals& g) {
  dict::Table dev(dict::tableDef("DEV"));
  dict::Record& r = dev.rec();
  r.setText("USUARIO", g.QSF_USUARIO.get());
  bool found = dev.fetch("DEVLLAVE");
  r.setText("PROCESO", g.QSF_PROCESO.get());
  r.setText("DESTINO", g.QSF_DESTINO.get());
  r.setText("TMPFILE", g.QSF_TMPFILE.get());
  r.setLng("NCOPIAS", g.QSF_NCOPIAS);
  r.setText("IMPRESORA", g.printerName.get());
  r.setFlag("LANDSCAPE", g.QSF_LANDSCAPE);
  r.setText("LOGO", g.QSF_LOGO.get());
  r.setFlag("SLCFONT", g.QSF_SLCFONT);
  r.setText("TYPEFACE", g.QSF_TYPEFACE.get());
  r.setLng("FONTSIZE", g.QSF_FONTSIZE);
  r.setLng("FONTCOLOR", g.QSF_FONTCOLOR);
  r.setLng("FONTSTYLE", g.QSF_FONTSTYLE);
  // A choice that cannot be kept only costs the user the next opening's defaults; the table
  // layer reports it.
  found ? dev.put() : dev.add();
}

bool writesFiles(const std::string& destination) {
  for (const char* d : {"Disco", "Archivo", "MetaFile", "Email"})
    if (textEq(lower(destination), lower(d))) return true;
  return false;
}

class DeviceWindow {
 public:
  DeviceWindow() : g_(dict::globals()), win_("Dispositivo de Salida"), printers_(printers()) {}

  void run() {
    loadChoices(g_);
    build();
    win_.open();
    fontFields();
    bool done = false;
    while (auto ev = win_.accept()) {
      if (ev->is(ui::EventKind::CloseRequest)) break;
      if (ev->kind != ui::EventKind::Accepted) continue;
      if (ev->accepted("?Cancel")) break;
      if (ev->accepted("?QSF:SLCFONT")) fontFields();
      if (ev->accepted("?BtnArchivo")) browse("?QSF:TMPFILE", "Archivo de Salida", "Todos|*.*");
      if (ev->accepted("?BtnLogo")) browse("?QSF:LOGO", "Logo", "Imágenes|*.png;*.PNG|Todos|*.*");
      if (ev->accepted("?OK") && accept()) {
        done = true;
        win_.close();
      }
    }
    win_.close();
    if (!done) {
      g_.QSF_PROCESO.clear();
      g_.GLOBALREQUEST = dict::kChange;
    }
  }

 private:
  void build() {
    win_.group("?Group1", "Destino");
    win_.option("?QSF:DESTINO", "Destino", dict::bindVar(g_.QSF_DESTINO)).in("?Group1");
    for (int i = 0; i < 5; ++i)
      win_.radio("?Radio" + std::to_string(i + 1), kDestinations[i], "?QSF:DESTINO");
    win_.prompt("?Prompt1", "Archivo :");
    win_.entry("?QSF:TMPFILE", "s60", dict::bindVar(g_.QSF_TMPFILE));
    win_.button("?BtnArchivo", "...");
    win_.prompt("?Prompt2", "Copias :");
    win_.spin("?QSF:NCOPIAS", "n2", dict::bindVar(g_.QSF_NCOPIAS)).range(1, 99);
    auto& list = win_.list("?LOC:IMPRESORAS", {{"Impresora", "s30", ""}});
    std::vector<std::vector<std::string>> rows;
    int chosen = printers_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < printers_.size(); ++i) {
      rows.push_back({printers_[i]});
      if (textEq(printers_[i], g_.printerName.get())) chosen = static_cast<int>(i);
    }
    list.setRows(rows);
    list.setSelection(chosen);
    list.hide(printers_.empty());
    win_.check("?QSF:LANDSCAPE", "Horizontal", dict::bindVar(g_.QSF_LANDSCAPE));
    win_.prompt("?Prompt3", "Logo :");
    win_.entry("?QSF:LOGO", "s255", dict::bindVar(g_.QSF_LOGO));
    win_.button("?BtnLogo", "...");
    win_.check("?QSF:SLCFONT", "Cambiar Fuente", dict::bindVar(g_.QSF_SLCFONT));
    win_.prompt("?Prompt4", "Fuente :");
    win_.entry("?QSF:TYPEFACE", "s20", dict::bindVar(g_.QSF_TYPEFACE));
    win_.prompt("?Prompt5", "Tamaño :");
    win_.spin("?QSF:FONTSIZE", "n3", dict::bindVar(g_.QSF_FONTSIZE)).range(4, 72);
    win_.prompt("?Prompt6", "Color :");
    win_.entry("?QSF:FONTCOLOR", "n8", dict::bindVar(g_.QSF_FONTCOLOR));
    win_.prompt("?Prompt7", "Estilo :");
    win_.entry("?QSF:FONTSTYLE", "n5", dict::bindVar(g_.QSF_FONTSTYLE));
    win_.button("?OK", "&Aceptar").setDefault().setIcon("Aceptar.ICO");
    win_.button("?Cancel", "&Cancelar").setIcon("cancelar.ico");
    if (g_.QSF_FONTSIZE <= 0) g_.QSF_FONTSIZE = 8;
    if (blank(g_.QSF_TYPEFACE.get())) g_.QSF_TYPEFACE = "Arial";
    if (g_.QSF_FONTSTYLE <= 0) g_.QSF_FONTSTYLE = 400;
  }

  void fontFields() {
    win_.update("?QSF:SLCFONT");
    bool on = g_.QSF_SLCFONT != 0;
    for (const char* c : {"?QSF:TYPEFACE", "?QSF:FONTSIZE", "?QSF:FONTCOLOR", "?QSF:FONTSTYLE"})
      win_.at(c).disable(!on);
    win_.display();
  }

  void browse(const char* entry, const char* title, const char* filter) {
    std::string chosen = ui::chooseFile({title, filter, {}});
    if (chosen.empty()) return;
    win_.at(entry).setScreen(chosen);
    win_.update(entry);
    win_.display();
  }

  bool accept() {
    win_.update();
    std::string destination = trimmed(g_.QSF_DESTINO.get());
    std::string file = trimmed(g_.QSF_TMPFILE.get());
    if (writesFiles(destination)) {
      if (file.empty()) {
        ui::message("Indique el archivo de salida", "Dispositivo de Salida", ui::Icon::Exclamation);
        win_.focus("?QSF:TMPFILE");
        return false;
      }
      std::string host;
      Status refused = os::resolvePath(file, os::Access::Write, host);
      if (!refused.ok()) {
        ui::message("No se pudo abrir el archivo " + refused.text, "Dispositivo de Salida", ui::Icon::Exclamation);
        win_.focus("?QSF:TMPFILE");
        return false;
      }
    }
    if (g_.QSF_NCOPIAS < 1 || g_.QSF_NCOPIAS > 99) g_.QSF_NCOPIAS = 1;
    const ui::Control& list = win_.at("?LOC:IMPRESORAS");
    if (list.selection() >= 0) g_.printerName = printers_[static_cast<std::size_t>(list.selection())];
    if (blank(g_.QSF_GENPRINT.get())) g_.QSF_GENPRINT = kGenericPrinter;
    saveChoices(g_);
    return true;
  }

  dict::Globals& g_;
  ui::Window win_;
  std::vector<std::string> printers_;
};

}  // namespace

void O_GETDEV() { DeviceWindow().run(); }

std::vector<std::string> printers() {
  os::ProgramResult r = os::runProgram({"lpstat", "-e"});
  std::vector<std::string> out;
  if (!r.started || r.status != 0) return out;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);)
    if (!blank(line)) out.push_back(trimmed(line));
  return out;
}

std::string printThrough(const std::string& printer, const std::string& file, int copies) {
  os::ProgramResult r =
      os::runProgram({"lp", "-d", printer, "-n", std::to_string(std::clamp(copies, 1, 99)), "--", file});
  if (!r.started) return "No se pudo ejecutar lp para imprimir en " + printer;
  if (r.status != 0) return "La impresora " + printer + " no aceptó el trabajo: " + trimmed(r.errors + r.output);
  return {};
}

}  // namespace qx::qsf55
