/*
 * Counts each fatal stop and hands its text to the installed handler, or prints it on standard
 * error when there is none. The three wording helpers all end in fatalStop(), and one mutex guards
 * the handler slot that it shares with setFatalStopHandler().
 */
#include "platform/core/fatal.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace qx {
namespace {
std::mutex mu;
std::atomic<std::uint64_t> shown{0};
FatalStopHandler& handler() {
  static FatalStopHandler h;
  return h;
}
}  // namespace

std::uint64_t fatalStopsShown() { return shown.load(); }

StopChoice fatalStop(const std::string& message) {
  ++shown;
  FatalStopHandler h;
  {
    // The handler is copied under the lock and called after its release, so it may itself call
    // fatalStop() without deadlocking on mu.
    std::lock_guard<std::mutex> l(mu);
    h = handler();
  }
  if (h) return h(message);
  std::fprintf(stderr, "QXVRN: %s\n", message.c_str());
  return StopChoice::GoOn;
}

StopChoice stopOpening(std::string_view code, const Status& s) {
  return fatalStop("ERROR ABRIENDO " + std::string(code) + " " + s.message());
}

StopChoice stopWriting(std::string_view code, const Status& s) {
  return fatalStop("ERROR GRABANDO " + std::string(code) + " " + s.message());
}

StopChoice stopQuery(std::string_view table, std::string_view dbMessage) {
  return fatalStop("ERROR EN CONSULTA DE " + std::string(table) + " " + std::string(dbMessage));
}

FatalStopHandler setFatalStopHandler(FatalStopHandler h) {
  std::lock_guard<std::mutex> l(mu);
  FatalStopHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

}  // namespace qx
