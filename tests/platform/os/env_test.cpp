/*
 * Tests the system layer: path mapping and policy, file locks, library loading, the clock, and the
 * replacement of a file as a whole. Calls go through Env::current(), which a ScopedEnv swaps for a
 * FaultEnv so that a full disk, a refused rename or a fixed time can be produced at will.
 * Replacement is driven as begin, append, commit; leaving out commit or failing on the way must
 * keep the old file and remove the new one.
 */
#include "platform/os/env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/core/date.h"
#include "platform/os/clock.h"
#include "platform/os/replacement.h"
#include "platform/files/temp_dir.h"
#include "support/fault_env.h"

namespace qx::os {
namespace {

using qx::testing::readBytes;
using qx::testing::TempDir;
using qx::testing::writeBytes;

TEST(Env, PathsAreMappedAndPassThroughThePolicy) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "exp");
  writeBytes(dir.file("exp/A.TXT"), "a");
  std::string host;
  ASSERT_TRUE(resolvePath(dir.file("exp") + "\\A.TXT", Access::Read, host).ok());
  EXPECT_EQ(host, dir.file("exp/A.TXT"));

  // A policy that lets reads through, sends writes of "OUT" to another name and refuses the rest.
  setPathPolicy([&](std::string& path, Access access) -> Status {
    // An empty Status means allowed. The policy takes the path by reference, so it can also
    // redirect the operation.
    if (access == Access::Read) return {};
    if (path.ends_with("/OUT")) {
      path += ".ok";
      return {};
    }
    return {"fuera de las carpetas permitidas", EACCES};
  });
  std::unique_ptr<File> f;
  EXPECT_TRUE(Env::current().open(dir.file("exp\\A.TXT"), {}, f).ok());
  // Creation is asked for, so the missing file afterwards proves that the policy ran before the
  // host was touched.
  Status refused = Env::current().open(dir.file("NEW"), {.write = true, .create = true}, f);
  EXPECT_EQ(refused.number, EACCES);
  EXPECT_EQ(refused.text, "fuera de las carpetas permitidas");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "NEW")) << "a refused path is never touched";
  EXPECT_EQ(Env::current().remove(dir.file("exp/A.TXT")).number, EACCES);
  EXPECT_TRUE(Env::current().open(dir.file("OUT"), {.write = true, .create = true}, f).ok());
  EXPECT_TRUE(std::filesystem::exists(dir.path / "OUT.ok"));
  // The policy applies to the whole process, so it is cleared here. The remove that was refused
  // above then succeeds, which also shows the file had survived.
  setPathPolicy({});
  EXPECT_TRUE(Env::current().remove(dir.file("exp/A.TXT")).ok());
}

TEST(Env, LocksExcludeOtherObjectsOfTheSameProcess) {
  TempDir dir;
  // Two File objects on one path stand for two users. Classic POSIX record locks belong to the
  // process and would let both through, so this guards against relying on them.
  std::unique_ptr<File> a, b;
  ASSERT_TRUE(Env::current().open(dir.file("L"), {.write = true, .create = true}, a).ok());
  ASSERT_TRUE(Env::current().open(dir.file("L"), {.write = true}, b).ok());
  ASSERT_TRUE(a->lock(LockKind::Exclusive, false).ok());
  EXPECT_EQ(b->lock(LockKind::Shared, false).number, EAGAIN);
  ASSERT_TRUE(a->unlock().ok());
  EXPECT_TRUE(b->lock(LockKind::Shared, false).ok());
  EXPECT_TRUE(a->lock(LockKind::Shared, false).ok()) << "readers share";
  // b still holds its shared lock, so a cannot move up to an exclusive one.
  EXPECT_EQ(a->lock(LockKind::Exclusive, false).number, EAGAIN);
}

TEST(Env, LoadsLibrariesAndTellsWhyNot) {
  std::unique_ptr<Library> lib;
  ASSERT_TRUE(Env::current().loadLibrary("libc.so.6", lib).ok());
  EXPECT_NE(lib->symbol("strlen"), nullptr);
  EXPECT_EQ(lib->symbol("no_such_symbol_here"), nullptr);
  Status e = Env::current().loadLibrary("/nonexistent/libnada.so", lib);
  EXPECT_FALSE(e.ok());
  // The message has to name the library, or a user could not tell which one is missing.
  EXPECT_NE(e.text.find("libnada.so"), std::string::npos);
}

TEST(Env, TheDateComesFromTheEnvClock) {
  test::FaultEnv fault;
  ScopedEnv use(fault);
  std::tm tm{};
  tm.tm_year = 2005 - 1900;
  // Months count from 0 in std::tm, so 2 is March and matches the 3 given to dayNumber. mktime
  // reads the fields as local time.
  tm.tm_mon = 2;
  tm.tm_mday = 7;
  tm.tm_hour = 12;
  fault.fixClock(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
  EXPECT_EQ(os::today(), dayNumber(2005, 3, 7));
}

TEST(Replacement, PutsTheWholeNewFileInPlaceOrLeavesTheOldOne) {
  TempDir dir;
  const std::string path = dir.file("OUT.TXT");
  struct Case {
    const char* name;
    bool keep;
    // Two bytes are too few for either three-byte text: with keep the copy of "OLD" already fails,
    // without it "NEW" does.
    std::uint64_t room;  // bytes the disk takes; 0: no limit
    int renameError;
    std::string expect;
    int error;
  } cases[] = {
      {"replaced", false, 0, 0, "NEW", 0},
      {"appended copy", true, 0, 0, "OLDNEW", 0},
      {"disk full in the copy", true, 2, 0, "OLD", ENOSPC},
      {"disk full in the new lines", false, 2, 0, "OLD", ENOSPC},
      {"rename refused", false, 0, EPERM, "OLD", EPERM},
  };
  for (const Case& c : cases) {
    writeBytes(path, "OLD");
    ::chmod(path.c_str(), 0640);
    test::FaultEnv fault;
    ScopedEnv use(fault);
    if (c.room) fault.fillDiskAfter(c.room);
    if (c.renameError) fault.failRenames(c.renameError);
    // The first failing step decides e, since later steps run only while it is ok. The inner block
    // ends r before the checks, so its cleanup has happened by then.
    Status e;
    {
      Replacement r;
      e = r.begin(path, c.keep);
      if (e.ok()) e = r.append("NEW");
      if (e.ok()) e = r.commit();
    }
    EXPECT_EQ(e.number, c.error) << c.name << ": " << e.text;
    EXPECT_EQ(readBytes(path), c.expect) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Replacement::newPathOf(path))) << c.name;
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The new file takes over the mode of the old one; without that, a replacement would change
    // who can read it.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.name << ": the file keeps its permissions";
  }
}

TEST(Replacement, ASecondOneOfThePathIsRefusedAndALeftoverIsTakenOver) {
  TempDir dir;
  const std::string path = dir.file("OUT.TXT");
  // Only the leftover exists, not the target. With keep set, begin must start from an empty file,
  // so the result is "A" with none of the old text.
  writeBytes(Replacement::newPathOf(path), "left by a killed run");
  Replacement a, b;
  ASSERT_TRUE(a.begin(path, true).ok());
  EXPECT_EQ(b.begin(path, true).number, EAGAIN);
  ASSERT_TRUE(a.append("A").ok());
  ASSERT_TRUE(a.commit().ok());
  EXPECT_EQ(readBytes(path), "A");
  ASSERT_TRUE(b.begin(path, true).ok()) << "free again once the first is done";
  ASSERT_TRUE(b.append("B").ok());
  // abandon drops the pending "B" and removes the new file, leaving the "A" committed before.
  b.abandon();
  EXPECT_EQ(readBytes(path), "A");
  EXPECT_FALSE(std::filesystem::exists(Replacement::newPathOf(path)));
}

TEST(Replacement, RefusesWhatCannotBeReplaced) {
  TempDir dir;
  writeBytes(dir.file("PLAIN"), "x");
  std::filesystem::create_directory(dir.path / "FOLDER");
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {"", ENOENT},
      {dir.file("FOLDER"), EISDIR},
      {dir.file("PLAIN") + "/OUT", ENOTDIR},
      {dir.file("MISSING") + "/OUT", ENOENT},
  };
  for (const Case& c : cases) {
    Replacement r;
    EXPECT_EQ(r.begin(c.path, false).number, c.number) << c.path;
    // A refused begin must leave the object idle, with nothing to commit.
    EXPECT_FALSE(r.active());
  }
}

}  // namespace
}  // namespace qx::os
