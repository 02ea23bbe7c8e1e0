// The start-up and shut-down entries of the eight sibling modules the module initialises:
// QXDIC, QXLQ, QXCO2, QXNOM, QXCOMUN, QXPL, QXCSG, QXER0. Each keeps whether it is initialised and
// the error and settings objects it was handed (either may be absent), and every entry call is
// recorded, in order, in a log that the host and tests can read.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qx::siblings {

enum class Sibling { QXDIC, QXLQ, QXCO2, QXNOM, QXCOMUN, QXPL, QXCSG, QXER0 };
// The eight in the order the module initialises and shuts them down.
constexpr std::array<Sibling, 8> kSiblingOrder = {
    Sibling::QXDIC, Sibling::QXLQ, Sibling::QXCO2, Sibling::QXNOM,
    Sibling::QXCOMUN, Sibling::QXPL, Sibling::QXCSG, Sibling::QXER0};
// "QXDIC", "QXLQ", ...
std::string_view siblingName(Sibling s);

// State of one sibling module.
struct SiblingState {
  bool initialised = false;
  void* errorObject = nullptr;     // as handed to its INIT; cleared by its KILL
  void* settingsObject = nullptr;  // as handed to its INIT; cleared by its KILL
  int initCalls = 0;
  int killCalls = 0;
};
// A copy of the sibling's state now.
SiblingState siblingState(Sibling s);

// One recorded entry call.
struct SiblingCall {
  std::string entry;               // "QXDIC:INIT", "QXER0:KILL", ...
  void* errorObject = nullptr;     // INIT only
  void* settingsObject = nullptr;  // INIT only
};
// Every entry call since the last clearCallLog(), oldest first.
std::vector<SiblingCall> callLog();
void clearCallLog();

// INIT: the sibling keeps both objects exactly as given and is initialised; a repeated INIT takes
// the new objects. KILL: the sibling drops the objects and is no longer initialised.
void init(Sibling s, void* errorObject, void* settingsObject);
void kill(Sibling s);

// The entries under their suite names.
void QXDIC_INIT(void* errorObject, void* settingsObject);
void QXLQ_INIT(void* errorObject, void* settingsObject);
void QXCO2_INIT(void* errorObject, void* settingsObject);
void QXNOM_INIT(void* errorObject, void* settingsObject);
void QXCOMUN_INIT(void* errorObject, void* settingsObject);
void QXPL_INIT(void* errorObject, void* settingsObject);
void QXCSG_INIT(void* errorObject, void* settingsObject);
void QXER0_INIT(void* errorObject, void* settingsObject);
void QXDIC_KILL();
void QXLQ_KILL();
void QXCO2_KILL();
void QXNOM_KILL();
void QXCOMUN_KILL();
void QXPL_KILL();
void QXCSG_KILL();
void QXER0_KILL();

}  // namespace qx::siblings
