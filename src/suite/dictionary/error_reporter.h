// The error-reporting object of the platform. The module keeps one (initialised with the calling
// thread's error status); the host may hand its own to QXVRN:INIT. Table access objects and the
// procedure frame report through the shared one.
#pragma once
#include <string>
#include <vector>

namespace qx::dict {

// Per-thread error status: the last error reported on this thread.
struct ErrorStatus {
  int code = 0;              // 0: no error
  std::string message;       // the text of the last error
  std::string procedure;     // the procedure that was registered when it happened
};
// The calling thread's error status (created when the thread first asks, gone when it ends).
ErrorStatus& threadErrorStatus();

class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  // Registers / withdraws the procedure name of the window opening / closing on this thread.
  // Errors reported meanwhile name the innermost registered procedure.
  virtual void pushProcedure(const std::string& name);
  virtual void popProcedure();
  // The innermost registered procedure of this thread; empty when none.
  virtual std::string currentProcedure() const;
  // Reports an error of a table access object (e.g. a rejected write): records it in the thread's
  // error status and shows it to the user in a message box of the thread's driver (caption: the
  // registered procedure, exclamation icon, OK); on a thread without a driver it goes to
  // standard error.
  virtual void report(int code, const std::string& message);
};

// The shared error reporter (the host's when handed to QXVRN:INIT, else the module's).
ErrorReporter& sharedErrorReporter();
// REQUIRES: r outlives its use as the shared reporter; nullptr restores the module's own.
void setSharedErrorReporter(ErrorReporter* r);
// The module's own reporter.
ErrorReporter& moduleErrorReporter();

}  // namespace qx::dict
