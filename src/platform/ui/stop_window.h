// The stop window of fatal conditions (platform/core/fatal.h): the message is shown through the
// driver of the thread that stopped, with the choices "Terminar" (end the host) and "Continuar"
// (go on with the next step).
#pragma once
#include <functional>

namespace qx::ui {

inline constexpr const char* kStopCaption = "Error Fatal";
inline constexpr const char* kStopEnd = "Terminar";
inline constexpr const char* kStopGoOn = "Continuar";

// Installs the stop window as qx's fatal-stop handler. endHost runs when the user chooses to end
// the host; by default it ends the process with exit status 1. On a thread without a driver the
// message goes to standard error and the run goes on.
void installStopWindow(std::function<void()> endHost = {});

}  // namespace qx::ui
