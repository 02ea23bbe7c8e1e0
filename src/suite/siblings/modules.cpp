/*
 * Passes the named entries on to init() or kill(), which change a sibling's state and append to
 * the call log under one lock. siblingState() and callLog() take the same lock and return copies,
 * so later entry calls do not alter what a caller holds.
 */
#include "suite/siblings/modules.h"

#include <mutex>

namespace qx::siblings {

namespace {

// mu guards both states and log; hold it for any access to either.
struct Registry {
  std::mutex mu;
  std::array<SiblingState, kSiblingOrder.size()> states;
  std::vector<SiblingCall> log;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The enumerator's value is its place in states: QXCO2 gives 2. A new enumerator therefore needs
// kSiblingOrder to grow with it, or the index runs past the array.
std::size_t index(Sibling s) { return static_cast<std::size_t>(s); }

}  // namespace

std::string_view siblingName(Sibling s) {
  switch (s) {
    case Sibling::QXDIC: return "QXDIC";
    case Sibling::QXLQ: return "QXLQ";
    case Sibling::QXCO2: return "QXCO2";
    case Sibling::QXNOM: return "QXNOM";
    case Sibling::QXCOMUN: return "QXCOMUN";
    case Sibling::QXPL: return "QXPL";
    case Sibling::QXCSG: return "QXCSG";
    case Sibling::QXER0: return "QXER0";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

SiblingState siblingState(Sibling s) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  return r.states[index(s)];
}

std::vector<SiblingCall> callLog() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  return r.log;
}

void clearCallLog() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  r.log.clear();
}

// std::mutex is not recursive, so nothing called while the lock is held may lock the registry
// again; siblingName() does not.
void init(Sibling s, void* errorObject, void* settingsObject) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  SiblingState& st = r.states[index(s)];
  st.initialised = true;
  st.errorObject = errorObject;
  st.settingsObject = settingsObject;
  ++st.initCalls;
  r.log.push_back({std::string(siblingName(s)) + ":INIT", errorObject, settingsObject});
}

// The counters survive: killCalls rises even for a sibling that was not initialised, and initCalls
// keeps its value.
void kill(Sibling s) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  SiblingState& st = r.states[index(s)];
  st.initialised = false;
  st.errorObject = nullptr;
  st.settingsObject = nullptr;
  ++st.killCalls;
  r.log.push_back({std::string(siblingName(s)) + ":KILL", nullptr, nullptr});
}

void QXDIC_INIT(void* e, void* i) { init(Sibling::QXDIC, e, i); }
void QXLQ_INIT(void* e, void* i) { init(Sibling::QXLQ, e, i); }
void QXCO2_INIT(void* e, void* i) { init(Sibling::QXCO2, e, i); }
void QXNOM_INIT(void* e, void* i) { init(Sibling::QXNOM, e, i); }
void QXCOMUN_INIT(void* e, void* i) { init(Sibling::QXCOMUN, e, i); }
void QXPL_INIT(void* e, void* i) { init(Sibling::QXPL, e, i); }
void QXCSG_INIT(void* e, void* i) { init(Sibling::QXCSG, e, i); }
void QXER0_INIT(void* e, void* i) { init(Sibling::QXER0, e, i); }
void QXDIC_KILL() { kill(Sibling::QXDIC); }
void QXLQ_KILL() { kill(Sibling::QXLQ); }
void QXCO2_KILL() { kill(Sibling::QXCO2); }
void QXNOM_KILL() { kill(Sibling::QXNOM); }
void QXCOMUN_KILL() { kill(Sibling::QXCOMUN); }
void QXPL_KILL() { kill(Sibling::QXPL); }
void QXCSG_KILL() { kill(Sibling::QXCSG); }
void QXER0_KILL() { kill(Sibling::QXER0); }

}  // namespace qx::siblings
