// Loads libqxvrn.so at run time and binds its entries through its export table (qxvrn_exports());
// the host never links the module.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/env.h"
#include "qxvrn/frame/exports.h"

namespace qx::host {

// A load or bind failure; what() is a Spanish message for the operator.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the module is looked for: $QXVRN_MODULE when set, else libqxvrn.so in the folder of the
// running executable.
std::string defaultModulePath();

class LoadedModule {
 public:
  // Loads the library at path (defaultModulePath() when empty) and checks that its table lists
  // QXVRN:INIT, QXVRN:KILL and a function for every entry. Throws LoadError.
  static std::unique_ptr<LoadedModule> load(const std::string& path = {});
  // Calls QXVRN:KILL when init() ran and kill() did not, then unloads the library.
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  const std::string& path() const { return path_; }
  // Every exported entry, in the library's order.
  const std::vector<vrn::ExportEntry>& entries() const { return entries_; }
  // The entry of an exported name (case-insensitive); nullptr when not exported.
  const vrn::ExportEntry* find(std::string_view name) const;
  // True when the exported procedure is built into the library (not only exported).
  bool built(const std::string& name) const;

  // QXVRN:INIT and QXVRN:KILL.
  void init(void* errorObject = nullptr, void* settingsObject = nullptr);
  void kill();

  // Calls the exported procedure with argument (passed only to a procedure taking one; the others
  // take none). Throws LoadError when name is not an exported procedure.
  void call(std::string_view name, const std::string& argument = {});

  // A function the library exports under symbol (e.g. "TVRN_FRMCCM"); nullptr when none.
  void* symbol(const char* symbol) const;

 private:
  LoadedModule() = default;
  std::unique_ptr<os::Library> library_;
  std::string path_;
  std::vector<vrn::ExportEntry> entries_;
  bool (*built_)(const char*) = nullptr;
  const vrn::ExportEntry* init_ = nullptr;
  const vrn::ExportEntry* kill_ = nullptr;
  bool initCalled_ = false;
  bool killCalled_ = false;
};

}  // namespace qx::host
