/*
 * Sets up the module's long-lived objects on load, connects them to the host and the sibling
 * modules in init(), and takes them down on unload. The shared settings object is a plain atomic
 * pointer: it starts at the module's own IniFile and moves to the host's when init() receives one.
 * Translator guards its table with a shared mutex, while FuzzyMatcher has no lock, so its options
 * should not change while another thread is matching.
 */
#include "qxvrn/frame/module.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/schema.h"
#include "suite/siblings/modules.h"

namespace qx::vrn {

namespace {

// Does not own the object: whoever sets it must keep that object alive until the pointer is
// replaced.
std::atomic<files::IniFile*> sharedIni{nullptr};

}  // namespace

// --- Translator -------------------------------------------------------------------------------

void Translator::init() {
  std::unique_lock lock(mu_);
  active_ = true;
}

void Translator::kill() {
  std::unique_lock lock(mu_);
  active_ = false;
  // With the table empty, translate() hands texts back unchanged; it looks only at the table, not
  // at active_.
  table_.clear();
}

bool Translator::active() const {
  std::shared_lock lock(mu_);
  return active_;
}

void Translator::add(std::string_view from, std::string_view to) {
  std::unique_lock lock(mu_);
  table_[std::string(from)] = std::string(to);
}

// Matches the whole text exactly, case and blanks included. The result is a copy, so it stays
// valid after the lock is released.
std::string Translator::translate(std::string_view text) const {
  std::shared_lock lock(mu_);
  auto it = table_.find(std::string(text));
  return it == table_.end() ? std::string(text) : it->second;
}

// --- FuzzyMatcher -----------------------------------------------------------------------------

void FuzzyMatcher::init() { active_ = true; }

void FuzzyMatcher::kill() { active_ = false; }

void FuzzyMatcher::setOption(int which, int value) { options_[which - 1] = value; }

int FuzzyMatcher::option(int which) const { return options_[which - 1]; }

// Both texts are trimmed first. An empty pattern matches only an empty text, which also keeps the
// division in likeness() away from zero.
int FuzzyMatcher::match(std::string_view pattern, std::string_view text) const {
  std::string p = options_[0] ? upper(trimmed(pattern)) : trimmed(pattern);
  std::string t = options_[0] ? upper(trimmed(text)) : trimmed(text);
  if (p.empty()) return t.empty() ? 100 : 0;
  auto likeness = [&p](std::string_view w, bool inside) {
    if (inside ? w.find(p) != std::string_view::npos : w == p) return 100;
    // Edit distance, as a share of the longer text.
    std::vector<std::size_t> row(w.size() + 1);
    // One row serves the whole edit-distance table: row[j] starts as the cost of building the
    // first j characters of w from nothing.
    for (std::size_t j = 0; j <= w.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= p.size(); ++i) {
      std::size_t diag = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= w.size(); ++j) {
        // row[j] still holds the previous row's value here; it is kept because the next column
        // needs it as its diagonal.
        std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (p[i - 1] == w[j - 1] ? 0 : 1)});
        diag = up;
      }
    }
    std::size_t longer = std::max(p.size(), w.size());
    // The share is rounded up, so a differing text cannot reach 100: "CASA" against "CAMA" has
    // distance 1 of 4 and gives 75; distance 1 of 3 gives 100 - 34 = 66.
    return static_cast<int>(100 - (row[w.size()] * 100 + longer - 1) / longer);
  };
  if (!options_[1]) return likeness(t, true);
  int best = 0;
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t end = t.find(' ', pos);
    if (end == std::string::npos) end = t.size();
    // Consecutive blanks yield empty words, which are skipped.
    if (end > pos) {
      std::string_view w(t.data() + pos, end - pos);
      best = std::max(best, likeness(w, false));
    }
    pos = end + 1;
  }
  return best;
}

// --- Module -----------------------------------------------------------------------------------

Module::Module() {
  auto& g = dict::globals();
  g.importFile.clear();
  g.textOutputFile.clear();
  g.QSP.buffer = dict::QspEntry{};

  dict::threadErrorStatus();  // the loading thread's status, for the module error reporter
  settings_.init(std::string(kModuleIni));
  setSharedSettings(&settings_);
  // Only acts when the shared reporter already resolves to the module's own, so one set earlier by
  // somebody else is kept.
  if (&dict::sharedErrorReporter() == &dict::moduleErrorReporter())
    dict::setSharedErrorReporter(&dict::moduleErrorReporter());

  translator_.init();
  fuzzy_.init();
  fuzzy_.setOption(1, 1);
  fuzzy_.setOption(2, 0);
}

Module::~Module() {
  fuzzy_.kill();
  translator_.kill();
  settings_.kill();
  // settings_ is a member and ceases to exist after this body, so the shared pointer must not
  // outlast it.
  setSharedSettings(nullptr);
  dict::setSharedErrorReporter(nullptr);
  tableReporters_.clear();
  dict::globals().QSP.clear();
}

void Module::init(void* errorObject, void* settingsObject) {
  if (initDone_) return;
  // Set before the work starts, so a call coming back in from a sibling returns at once.
  initDone_ = true;

  // The pointers arrive untyped and are cast unchecked: the host must pass exactly these types.
  // Both are taken before the loop below, so the tables receive the host's reporter if there is
  // one.
  if (errorObject) dict::setSharedErrorReporter(static_cast<dict::ErrorReporter*>(errorObject));
  if (settingsObject) setSharedSettings(static_cast<files::IniFile*>(settingsObject));

  dict::ErrorReporter* reporter = &dict::sharedErrorReporter();
  // Keys are stored in upper case; tableErrorReporter() converts its argument the same way.
  for (const dict::TableDef& t : dict::allTables()) tableReporters_[upper(t.prefix)] = reporter;

  for (siblings::Sibling s : siblings::kSiblingOrder) siblings::init(s, errorObject, settingsObject);
}

void Module::kill() {
  if (killDone_) return;
  killDone_ = true;
  for (siblings::Sibling s : siblings::kSiblingOrder) siblings::kill(s);
}

dict::ErrorReporter* Module::tableErrorReporter(std::string_view table) const {
  auto it = tableReporters_.find(upper(table));
  return it == tableReporters_.end() ? nullptr : it->second;
}

// The library's own module: constructed when the library is loaded, destroyed when it is unloaded.
namespace {
// Must stay below sharedIni, which its constructor writes: objects in one source file are
// initialised in order of definition.
Module libraryModule;
}

Module& theModule() { return libraryModule; }

files::IniFile* sharedSettings() { return sharedIni.load(); }

void setSharedSettings(files::IniFile* ini) { sharedIni.store(ini); }

}  // namespace qx::vrn
