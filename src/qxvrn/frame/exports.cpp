/*
 * Expands the single list QXVRN_PROCEDURES into an index, a description table, the export table
 * and the extern "C" functions, so one list entry keeps all four in step. Implementations register
 * under their suite name, which is turned into an index and stored in an atomic slot. Each
 * exported procedure loads the slot of its own index and calls it, or falls back to notAvailable()
 * while the slot is empty. QXVRN_INIT and QXVRN_KILL bypass the slots and go straight to the
 * module.
 */
#include "qxvrn/frame/exports.h"

#include <array>
#include <atomic>
#include <iostream>
#include <string>

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/module.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::vrn {

namespace {

// Numbers follow the order of the list: k_TVRN_FRMCCM is 0, k_TVRN_BRWCCM is 1. kProcedureCount
// comes last, so it is both the array size and the "not found" answer of indexOf().
enum ProcedureIndex : std::size_t {
#define QXVRN_INDEX(sym, name, procedure, title, kind) k_##sym,
  QXVRN_PROCEDURES(QXVRN_INDEX)
#undef QXVRN_INDEX
  kProcedureCount
};

struct Described {
  const char* name;
  const char* procedure;
  bool text;
};
// The kind is turned into a string and judged by its first letter: "Text" gives true, "Plain"
// gives false. A new kind starting with T would be taken for Text.
constexpr Described kDescribed[kProcedureCount] = {
#define QXVRN_DESCRIBE(sym, name, procedure, title, kind) {name, procedure, #kind[0] == 'T'},
    QXVRN_PROCEDURES(QXVRN_DESCRIBE)
#undef QXVRN_DESCRIBE
};

// The installed implementations; empty slots are not available in this build.
struct Slots {
  // Both arrays have full length so that one index fits either; a procedure uses only the array of
  // its kind.
  std::array<std::atomic<ProcedureFn>, kProcedureCount> plain{};
  std::array<std::atomic<TextProcedureFn>, kProcedureCount> text{};
};
// Registrations run from static initialisers in other source files, in no fixed order relative to
// this one. A function-local static is built on first use, so the slots exist whichever file comes
// first.
Slots& slots() {
  static Slots s;
  return s;
}

std::size_t indexOf(std::string_view exportedName) {
  for (std::size_t i = 0; i < kProcedureCount; ++i)
    if (sameName(kDescribed[i].name, exportedName)) return i;
  return kProcedureCount;
}

void run(std::size_t i) {
  if (ProcedureFn fn = slots().plain[i].load()) return fn();
  const Described& d = kDescribed[i];
  // Procedures without a window have an empty procedure name, so TVRN:SRCIMPAUS is announced by
  // its exported name.
  notAvailable(*d.procedure ? d.procedure : d.name);
}

void runText(std::size_t i, const char* arg) {
  // A null argument reaches the implementation as an empty text, never as null.
  if (TextProcedureFn fn = slots().text[i].load()) return fn(arg ? arg : "");
  const Described& d = kDescribed[i];
  notAvailable(*d.procedure ? d.procedure : d.name);
}

void moduleInit(void* errorObject, void* settingsObject) { theModule().init(errorObject, settingsObject); }
void moduleKill() { theModule().kill(); }

// The kind decides which function pointer is filled; the others stay null. The leading :: picks
// the extern "C" function at global scope.
#define QXVRN_ENTRY_Plain(sym, name, procedure, title) \
  {name, #sym, procedure, title, EntryKind::Procedure, nullptr, &::sym, nullptr},
#define QXVRN_ENTRY_Text(sym, name, procedure, title) \
  {name, #sym, procedure, title, EntryKind::TextProcedure, nullptr, nullptr, &::sym},
#define QXVRN_ENTRY(sym, name, procedure, title, kind) QXVRN_ENTRY_##kind(sym, name, procedure, title)

const ExportEntry kEntries[] = {
    {"QXVRN:INIT", "QXVRN_INIT", "", "", EntryKind::Init, &::QXVRN_INIT, nullptr, nullptr},
    {"QXVRN:KILL", "QXVRN_KILL", "", "", EntryKind::Kill, nullptr, &::QXVRN_KILL, nullptr},
    QXVRN_PROCEDURES(QXVRN_ENTRY)};

#undef QXVRN_ENTRY
#undef QXVRN_ENTRY_Plain
#undef QXVRN_ENTRY_Text

bool built(const char* exportedName) { return exportedName && isAvailable(exportedName); }

const ExportTable kTable{kEntries, sizeof kEntries / sizeof kEntries[0], &built};

}  // namespace

// Refuses a null function, so a filled slot can be called without a further check. Registering the
// same name again replaces the earlier function.
bool registerProcedure(std::string_view exportedName, ProcedureFn fn) {
  std::size_t i = indexOf(exportedName);
  if (i == kProcedureCount || kDescribed[i].text || !fn) return false;
  slots().plain[i].store(fn);
  return true;
}

bool registerProcedure(std::string_view exportedName, TextProcedureFn fn) {
  std::size_t i = indexOf(exportedName);
  if (i == kProcedureCount || !kDescribed[i].text || !fn) return false;
  slots().text[i].store(fn);
  return true;
}

bool isAvailable(std::string_view exportedName) {
  std::size_t i = indexOf(exportedName);
  if (i == kProcedureCount) return false;
  return kDescribed[i].text ? slots().text[i].load() != nullptr : slots().plain[i].load() != nullptr;
}

void notAvailable(std::string_view name) {
  std::string text = "El procedimiento " + std::string(name) + " no está disponible en esta versión.";
  // Unattended (no driver on this thread): the operator's terminal is the only place to say it.
  if (ui::currentDriver())
    ui::message(text, "QXVRN", ui::Icon::Information);
  else
    std::cerr << "QXVRN: " << text << '\n';
  dict::globals().GLOBALRESPONSE = 2;
}

void startProcedure(std::string_view exportedName) {
  const ExportTable* t = qxvrn_exports();
  for (std::size_t i = 0; i < t->count; ++i) {
    const ExportEntry& e = t->entries[i];
    if (e.kind == EntryKind::Procedure && sameName(e.name, exportedName)) {
      // Goes through the exported function, so an empty slot still ends in notAvailable() by way
      // of run().
      dict::callWindow(e.procedureFn, dict::kNoRequest);
      return;
    }
  }
  notAvailable(exportedName);
}

}  // namespace qx::vrn

extern "C" {

const qx::vrn::ExportTable* qxvrn_exports() { return &qx::vrn::kTable; }

void QXVRN_INIT(void* errorObject, void* settingsObject) { qx::vrn::moduleInit(errorObject, settingsObject); }
void QXVRN_KILL() { qx::vrn::moduleKill(); }

#define QXVRN_DEFINE_Plain(sym) \
  void sym() { qx::vrn::run(qx::vrn::k_##sym); }
#define QXVRN_DEFINE_Text(sym) \
  void sym(const char* fileName) { qx::vrn::runText(qx::vrn::k_##sym, fileName); }
#define QXVRN_DEFINE(sym, name, procedure, title, kind) QXVRN_DEFINE_##kind(sym)
QXVRN_PROCEDURES(QXVRN_DEFINE)
#undef QXVRN_DEFINE
#undef QXVRN_DEFINE_Plain
#undef QXVRN_DEFINE_Text
}
