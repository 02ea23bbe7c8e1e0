/*
 * Checks where a reported error ends up and which reporter receives it. Each thread has its own
 * stack of procedure names and its own error status; report() stores code, message and innermost
 * procedure there and shows the message through the thread's driver, if it has one. The shared and
 * table reporters fall back to the module's own one when set to null.
 */
#include "suite/dictionary/error_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "platform/ui/scripted_driver.h"

#include "suite/dictionary/table.h"
#include "tiny_tables.h"

namespace qx::dict {
namespace {

TEST(ErrorReporter, RecordsTheErrorWithTheInnermostProcedureOfTheThread) {
  ErrorReporter& r = moduleErrorReporter();
  r.pushProcedure("Tvrn:BrwMPC");
  r.pushProcedure("Tvrn:FrmMPC");
  std::ostringstream out;
  ui::ScriptedDriver driver(nlohmann::json::array(), out);
  EXPECT_EQ(driver.run([&] { r.report(40, "duplicado"); }), 0);
  ASSERT_EQ(driver.messages().size(), 1u);  // the user sees it
  EXPECT_EQ(driver.messages()[0].text, "duplicado");
  EXPECT_EQ(driver.messages()[0].caption, "Tvrn:FrmMPC");
  EXPECT_EQ(driver.messages()[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(threadErrorStatus().code, 40);
  EXPECT_EQ(threadErrorStatus().message, "duplicado");
  EXPECT_EQ(threadErrorStatus().procedure, "Tvrn:FrmMPC");

  ErrorStatus other;
  std::thread t([&] {
    EXPECT_EQ(r.currentProcedure(), "");  // procedures are per thread
    r.report(90, "otro");
    // Copied inside the thread, because threadErrorStatus() gives each thread its own status and
    // the main thread could not see this one.
    other = threadErrorStatus();
  });
  t.join();  // no driver there: standard error
  EXPECT_EQ(other.procedure, "");
  EXPECT_EQ(threadErrorStatus().code, 40);  // untouched by the other thread

  r.popProcedure();
  EXPECT_EQ(r.currentProcedure(), "Tvrn:BrwMPC");
  r.popProcedure();
  r.popProcedure();  // one too many does no harm
  EXPECT_EQ(r.currentProcedure(), "");
}

TEST(ErrorReporter, SharedReporterAndTheOneHandedToTables) {
  testing::CapturingReporter host;
  EXPECT_EQ(&sharedErrorReporter(), &moduleErrorReporter());
  setSharedErrorReporter(&host);
  EXPECT_EQ(&sharedErrorReporter(), &host);
  EXPECT_EQ(&tableErrorReporter(), &host);
  // host is a local object, so the pointer to it must be cleared before the test ends.
  setSharedErrorReporter(nullptr);
  EXPECT_EQ(&sharedErrorReporter(), &moduleErrorReporter());

  testing::CapturingReporter handed;
  handReporterToTables(&handed);
  EXPECT_EQ(&tableErrorReporter(), &handed);
  handReporterToTables(nullptr);
  EXPECT_EQ(&tableErrorReporter(), &moduleErrorReporter());
}

}  // namespace
}  // namespace qx::dict
