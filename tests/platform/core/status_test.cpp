/*
 * Pins the exact Spanish texts that a failed Status and the fatal stop functions produce, so a
 * change of wording, of separators or of the place of the error number shows up here. The first
 * test looks at Status alone; the second passes such values through the stop functions and catches
 * their final text with a handler.
 */
#include "platform/core/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/core/fatal.h"

namespace qx {
namespace {

TEST(Status, SystemErrorsAreInSpanishAfterThePath) {
  struct Case {
    Status got;
    std::string text;
    int number;
  } cases[] = {
      {Status::system(ENOENT, ".\\MEK0101"), ".\\MEK0101: No existe el archivo o el directorio", ENOENT},
      {Status::system(ENOSPC, "/d/ANN"), "/d/ANN: No queda espacio en el dispositivo", ENOSPC},
      {Status::system(EACCES), "Permiso denegado", EACCES},
      {Status::system(ENOENT, ""), ": No existe el archivo o el directorio", ENOENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.text);
    EXPECT_EQ(c.got.number, c.number);
    EXPECT_FALSE(c.got.ok());
  }
  EXPECT_TRUE(Status{}.ok());
  EXPECT_EQ(Status::failure("archivo dañado", EIO).message(), "archivo dañado " + std::to_string(EIO));
}

TEST(Status, StopTextsAreBuiltInOnePlace) {
  std::vector<std::string> shown;
  // The handler answers GoOn, so each stop function returns to the test. It writes to the local
  // vector by reference, hence the old handler goes back before the test ends.
  auto old = setFatalStopHandler([&](const std::string& m) {
    shown.push_back(m);
    return StopChoice::GoOn;
  });
  const Status missing = Status::system(ENOENT, "/x/MEK0101");
  EXPECT_EQ(stopOpening("MEK", missing), StopChoice::GoOn);
  stopWriting("ENN", Status::system(ENOSPC, "ENN0101"));
  stopQuery("MLQ", "relation \"mlq\" does not exist");
  setFatalStopHandler(std::move(old));
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "ERROR ABRIENDO MEK /x/MEK0101: No existe el archivo o el directorio 2",
                       "ERROR GRABANDO ENN ENN0101: No queda espacio en el dispositivo 28",
                       "ERROR EN CONSULTA DE MLQ relation \"mlq\" does not exist",
                   }));
}

}  // namespace
}  // namespace qx
