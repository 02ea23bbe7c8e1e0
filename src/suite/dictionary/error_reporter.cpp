/*
 * Records errors per thread and shows them, naming the procedure on top of that thread's stack.
 * The stack and the status are thread-local and need no lock; the mutex guards only the pointer to
 * the shared reporter.
 */
#include "suite/dictionary/error_reporter.h"

#include <cstdio>
#include <mutex>

#include "platform/ui/driver.h"

namespace qx::dict {
namespace {

std::vector<std::string>& threadProcedures() {
  thread_local std::vector<std::string> names;
  return names;
}

std::mutex mu;
ErrorReporter* shared = nullptr;

}  // namespace

ErrorStatus& threadErrorStatus() {
  thread_local ErrorStatus status;
  return status;
}

void ErrorReporter::pushProcedure(const std::string& name) { threadProcedures().push_back(name); }

void ErrorReporter::popProcedure() {
  auto& v = threadProcedures();
  if (!v.empty()) v.pop_back();
}

std::string ErrorReporter::currentProcedure() const {
  auto& v = threadProcedures();
  return v.empty() ? std::string() : v.back();
}

// Nothing here resets the status after success, so code that reads it to explain a failure clears
// it first, as transferOne does.
void ErrorReporter::report(int code, const std::string& message) {
  ErrorStatus& st = threadErrorStatus();
  st.code = code;
  st.message = message;
  st.procedure = currentProcedure();
  if (ui::currentDriver()) ui::failure(message, st.procedure, ui::Icon::Exclamation);
  else std::fprintf(stderr, "QXVRN: %s\n", message.c_str());
}

ErrorReporter& moduleErrorReporter() {
  static ErrorReporter r;
  return r;
}

ErrorReporter& sharedErrorReporter() {
  std::lock_guard<std::mutex> l(mu);
  // With no host reporter set, the module's own one answers.
  return shared ? *shared : moduleErrorReporter();
}

void setSharedErrorReporter(ErrorReporter* r) {
  std::lock_guard<std::mutex> l(mu);
  shared = r;
}

}  // namespace qx::dict
