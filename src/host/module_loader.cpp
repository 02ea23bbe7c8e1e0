/*
 * Opens the shared library, copies its export table and hands calls on to the function pointers in
 * that copy. load() is the way in and does all its checking before an object is handed out, so the
 * other methods use their pointers without testing them again. A caller then runs init(), any
 * number of call()s and kill(), and the destructor supplies a missing kill().
 */
#include "host/module_loader.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/text.h"

namespace qx::host {

std::string defaultModulePath() {
  if (const char* env = std::getenv("QXVRN_MODULE"); env && *env) return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Both filesystem calls take ec, so a failure here does not throw. An unreadable link falls back
  // to the current folder, and if that fails too the path is the bare "libqxvrn.so".
  std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  return (dir / "libqxvrn.so").string();
}

std::unique_ptr<LoadedModule> LoadedModule::load(const std::string& path) {
  std::unique_ptr<LoadedModule> m(new LoadedModule);
  m->path_ = path.empty() ? defaultModulePath() : path;
  if (Status e = os::Env::current().loadLibrary(m->path_, m->library_); !e.ok())
    throw LoadError("No se pudo cargar el módulo " + m->path_ + ": " + e.text);
  using TableFn = const vrn::ExportTable* (*)();
  auto tableFn = reinterpret_cast<TableFn>(m->symbol("qxvrn_exports"));
  if (!tableFn) throw LoadError("El módulo " + m->path_ + " no tiene la tabla de entradas qxvrn_exports.");
  const vrn::ExportTable* table = tableFn();
  if (!table || !table->entries) throw LoadError("El módulo " + m->path_ + " entregó una tabla de entradas vacía.");
  m->entries_.assign(table->entries, table->entries + table->count);
  m->built_ = table->built;
  for (const vrn::ExportEntry& e : m->entries_) {
    bool bound = false;
    switch (e.kind) {
      case vrn::EntryKind::Init: bound = e.init; break;
      // Kill shares procedureFn with the plain procedures, which is why kill() calls that member.
      case vrn::EntryKind::Kill:
      case vrn::EntryKind::Procedure: bound = e.procedureFn; break;
      case vrn::EntryKind::TextProcedure: bound = e.textFn; break;
    }
    if (!bound) throw LoadError("La entrada " + std::string(e.name) + " del módulo no tiene función.");
  }
  // These pointers go into entries_, so the vector must not grow or be reassigned after this
  // point.
  m->init_ = m->find("QXVRN:INIT");
  m->kill_ = m->find("QXVRN:KILL");
  if (!m->init_ || m->init_->kind != vrn::EntryKind::Init || !m->kill_ || m->kill_->kind != vrn::EntryKind::Kill)
    throw LoadError("El módulo " + m->path_ + " no exporta QXVRN:INIT y QXVRN:KILL.");
  return m;
}

LoadedModule::~LoadedModule() {
  // The body runs before library_ is destroyed, so the module's code is still loaded for this
  // call.
  if (initCalled_ && !killCalled_ && kill_) kill();
}

const vrn::ExportEntry* LoadedModule::find(std::string_view name) const {
  std::string key = upper(name);
  for (const vrn::ExportEntry& e : entries_)
    if (upper(e.name) == key) return &e;
  return nullptr;
}

bool LoadedModule::built(const std::string& name) const { return find(name) && built_ && built_(name.c_str()); }

void LoadedModule::init(void* errorObject, void* settingsObject) {
  // Set before the call, so an init that throws is still followed by a kill from the destructor.
  initCalled_ = true;
  init_->init(errorObject, settingsObject);
}

void LoadedModule::kill() {
  killCalled_ = true;
  kill_->procedureFn();
}

void LoadedModule::call(std::string_view name, const std::string& argument) {
  const vrn::ExportEntry* e = find(name);
  if (!e || (e->kind != vrn::EntryKind::Procedure && e->kind != vrn::EntryKind::TextProcedure))
    throw LoadError("El módulo no exporta el procedimiento " + std::string(name) + ".");
  if (e->kind == vrn::EntryKind::TextProcedure)
    e->textFn(argument.c_str());
  else
    e->procedureFn();
}

void* LoadedModule::symbol(const char* name) const { return library_->symbol(name); }

}  // namespace qx::host
