/*
 * Turns a fatal stop into a choice for the user: the message is counted first, then put to the
 * driver, and should endHost return, the choice still goes back.
 */
#include "platform/ui/stop_window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/fatal.h"
#include "platform/ui/driver.h"

namespace qx::ui {

void installStopWindow(std::function<void()> endHost) {
  if (!endHost) endHost = [] { std::exit(1); };
  setFatalStopHandler([endHost](const std::string& msg) {
    countFailure(msg);
    Driver* d = currentDriver();
    if (!d) {
      std::fprintf(stderr, "QXVRN: %s\n", msg.c_str());
      return StopChoice::GoOn;
    }
    StopChoice c = d->stop(msg);
    if (c == StopChoice::EndHost) endHost();
    return c;
  });
}

}  // namespace qx::ui
