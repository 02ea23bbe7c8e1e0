#include "suite/dictionary/error_reporter.h"

#include <gtest/gtest.h>

#include <thread>

#include "suite/dictionary/table.h"
#include "tiny_tables.h"

namespace qx::dict {
namespace {

TEST(ErrorReporter, RecordsTheErrorWithTheInnermostProcedureOfTheThread) {
  std::vector<std::string> shown;
  ErrorDisplay old = setErrorDisplay([&](const std::string& m) { shown.push_back(m); });
  ErrorReporter& r = moduleErrorReporter();
  r.pushProcedure("Tvrn:BrwMPC");
  r.pushProcedure("Tvrn:FrmMPC");
  r.report(40, "duplicado");
  EXPECT_EQ(threadErrorStatus().code, 40);
  EXPECT_EQ(threadErrorStatus().message, "duplicado");
  EXPECT_EQ(threadErrorStatus().procedure, "Tvrn:FrmMPC");

  ErrorStatus other;
  std::thread t([&] {
    EXPECT_EQ(r.currentProcedure(), "");  // procedures are per thread
    r.report(90, "otro");
    other = threadErrorStatus();
  });
  t.join();
  EXPECT_EQ(other.procedure, "");
  EXPECT_EQ(threadErrorStatus().code, 40);  // untouched by the other thread

  r.popProcedure();
  EXPECT_EQ(r.currentProcedure(), "Tvrn:BrwMPC");
  r.popProcedure();
  r.popProcedure();  // one too many does no harm
  EXPECT_EQ(r.currentProcedure(), "");
  EXPECT_EQ(shown, (std::vector<std::string>{"duplicado", "otro"}));
  setErrorDisplay(std::move(old));
}

TEST(ErrorReporter, SharedReporterAndTheOneHandedToTables) {
  testing::CapturingReporter host;
  EXPECT_EQ(&sharedErrorReporter(), &moduleErrorReporter());
  setSharedErrorReporter(&host);
  EXPECT_EQ(&sharedErrorReporter(), &host);
  EXPECT_EQ(&tableErrorReporter(), &host);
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
