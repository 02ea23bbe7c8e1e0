// The module's life: the objects it keeps from load to unload (module error reporter, settings
// object on "QXVRN.INI", translator, fuzzy matcher), the shared error reporter and settings object,
// and the start-up and shut-down entries QXVRN:INIT and QXVRN:KILL.
//
// The library holds one Module, created when the library is loaded and destroyed when it is
// unloaded; theModule() is that one. A Module built elsewhere (tests) behaves the same way and
// takes over the shared references while it lives.
#pragma once
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/files/ini.h"
#include "suite/dictionary/error_reporter.h"

namespace qx::vrn {

// Maps the texts windows show through a table; a text without an entry stays as it is.
class Translator {
 public:
  void init();
  void kill();
  bool active() const;
  void add(std::string_view from, std::string_view to);
  std::string translate(std::string_view text) const;

 private:
  mutable std::shared_mutex mu_;
  bool active_ = false;
  std::unordered_map<std::string, std::string> table_;
};

// Fuzzy text matching. Option 1: case is ignored when not 0. Option 2: only whole words of the
// text are matched when not 0.
class FuzzyMatcher {
 public:
  void init();
  void kill();
  bool active() const { return active_; }
  // REQUIRES: which is 1 or 2.
  void setOption(int which, int value);
  int option(int which) const;
  // Likeness of pattern to text, 0 (nothing alike) to 100 (equal, or found inside the text; with
  // option 2 on, equal to one of its words).
  int match(std::string_view pattern, std::string_view text) const;

 private:
  bool active_ = false;
  int options_[2] = {0, 0};
};

class Module {
 public:
  // Load: clears the module-level texts and the QSP buffer, creates the objects, initialises the
  // settings object on "QXVRN.INI" and makes it the shared settings object, makes the module error
  // reporter the shared one unless another was set, sets fuzzy options 1 = 1 and 2 = 0.
  Module();
  // Unload: shuts the objects down, clears the shared references, releases the QSP list.
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // QXVRN:INIT. Once only (later calls change nothing). A present error object
  // (a dict::ErrorReporter*) becomes the shared error reporter, a present settings object
  // (a files::IniFile*) the shared settings object; the shared error reporter is handed to every
  // table; the siblings are initialised in order with the two arguments exactly as received.
  void init(void* errorObject, void* settingsObject);
  // QXVRN:KILL. Once only, whether or not init ran: shuts the siblings down in the same order.
  // The module's own objects stay alive until unload.
  void kill();

  bool initialised() const { return initDone_; }
  bool shutDown() const { return killDone_; }

  Translator& translator() { return translator_; }
  FuzzyMatcher& fuzzyMatcher() { return fuzzy_; }
  files::IniFile& settings() { return settings_; }
  // The error reporter handed to the table's access object by init; nullptr before init or for
  // a table the module does not know.
  dict::ErrorReporter* tableErrorReporter(std::string_view table) const;

 private:
  bool initDone_ = false;
  bool killDone_ = false;
  Translator translator_;
  FuzzyMatcher fuzzy_;
  files::IniFile settings_;
  std::map<std::string, dict::ErrorReporter*, std::less<>> tableReporters_;
};

// The library's module (alive from load to unload).
Module& theModule();

// The shared settings object: the host's when it handed one to QXVRN:INIT, else the module's.
// nullptr only before load or after unload.
files::IniFile* sharedSettings();
void setSharedSettings(files::IniFile* ini);

// The module's settings file name.
constexpr std::string_view kModuleIni = "QXVRN.INI";

}  // namespace qx::vrn
