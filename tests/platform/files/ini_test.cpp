/*
 * Exercises IniFile on real files in a private folder: lookups, edits that keep the surrounding
 * text byte for byte, refused and failed writes, and writers in several processes. The fixture
 * makes that folder the current one, so the tests use bare file names. File contents are compared
 * as raw bytes read through a plain stream, not through the class under test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/ini.h"
#include "support/fault_env.h"

namespace qx::files {
namespace {

namespace fs = std::filesystem;

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // The process id keeps two runs at the same time out of each other's folder; leftovers of an
    // earlier run with the same id are removed first.
    dir_ = fs::temp_directory_path() / ("qxvrn_ini_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The folder must stop being the current one before it is removed, and its owner permissions
    // come back first so that the removal can go through.
    fs::current_path(old_);
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  static void write(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as given, and the temporary stream closes with the statement, so
    // the text is in the file on return.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path old_, dir_;
};

TEST_F(IniTest, ReadsEntriesCaseInsensitivelyWithBlanksAroundIgnored) {
  write("A.INI", "; comentario\n[VORN10101]\n MEK = .\\MEK0101 \nANN=\n[Otra]\nMEK=otro\n");
  IniFile ini("A.INI");
  EXPECT_EQ(ini.find("vorn10101", "mek"), ".\\MEK0101");
  EXPECT_EQ(ini.find("VORN10101", "ANN"), "");  // present but empty is not missing
  EXPECT_EQ(ini.find("VORN10101", "ENN"), std::nullopt);
  EXPECT_EQ(ini.get("VORN10101", "ENN", ".\\ENN0101"), ".\\ENN0101");
  EXPECT_EQ(ini.get("OTRA", "MEK"), "otro");
  EXPECT_EQ(ini.find("NADA", "MEK"), std::nullopt);
  EXPECT_EQ(IniFile("NOEXISTE.INI").find("VORN10101", "MEK"), std::nullopt);
}

TEST_F(IniTest, WritingOneEntryKeepsEveryOtherLine) {
  // The name "x" finds X and the line keeps its own spelling. An added entry goes after the last
  // entry of its section, before the blank lines that part it from the next, and a missing final
  // newline is supplied first. An empty "before" means no file at all.
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* entry;
    const char* value;
    std::string after;
  } cases[] = {
      {"replace", "; c\n[A]\nX=1\nY=2\n\n[B]\nX=9\n", "A", "x", "3", "; c\n[A]\nX=3\nY=2\n\n[B]\nX=9\n"},
      {"add to section before its blank lines", "[A]\nX=1\n\n[B]\nX=9\n", "A", "Z", "5",
       "[A]\nX=1\nZ=5\n\n[B]\nX=9\n"},
      {"add to last section without final newline", "[A]\nX=1", "a", "Z", "5", "[A]\nX=1\nZ=5\n"},
      {"new section at the end", "[A]\nX=1\n", "B", "MEK", ".\\MEK0101", "[A]\nX=1\n[B]\nMEK=.\\MEK0101\n"},
      {"new file", "", "VORN10102", "MEK", ".\\MEK0102", "[VORN10102]\nMEK=.\\MEK0102\n"},
      {"CRLF file stays CRLF", "[A]\r\nX=1\r\n", "A", "Y", "2", "[A]\r\nX=1\r\nY=2\r\n"},
      {"first of two equal sections", "[A]\nX=1\n[A]\nX=2\n", "A", "X", "7", "[A]\nX=7\n[A]\nX=2\n"},
  };
  for (const Case& c : cases) {
    fs::remove("T.INI");
    if (!c.before.empty()) write("T.INI", c.before);
    IniFile ini("T.INI");
    Status st = ini.put(c.section, c.entry, c.value);
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.text;
    EXPECT_EQ(read("T.INI"), c.after) << c.name;
    EXPECT_EQ(ini.find(c.section, c.entry), c.value) << c.name;
  }
}

TEST_F(IniTest, BackslashPathsNameTheSameFileOnThisSystem) {
  fs::create_directories("sub");
  IniFile ini(".\\sub\\MVORN.INI");
  ASSERT_TRUE(ini.put("VORN10101", "MEK", ".\\MEK0101").ok());
  EXPECT_EQ(read("sub/MVORN.INI"), "[VORN10101]\nMEK=.\\MEK0101\n");
  EXPECT_EQ(ini.path(), ".\\sub\\MVORN.INI");  // the name keeps its text
  EXPECT_EQ(IniFile("./sub/MVORN.INI").get("VORN10101", "MEK"), ".\\MEK0101");
}

TEST_F(IniTest, RefusedOrFailedWritesLeaveTheFileAsItWas) {
  write("A.INI", "[A]\nX=1\n");
  IniFile ini("A.INI");
  // Each of these would change the structure of the file: a newline starts another line, = in a
  // name moves the split, ] ends the section early, and a blank name leaves none.
  EXPECT_FALSE(ini.put("A", "X", "dos\nlineas").ok());
  EXPECT_FALSE(ini.put("A", "X=Y", "1").ok());
  EXPECT_FALSE(ini.put("A]", "X", "1").ok());
  EXPECT_FALSE(ini.put("A", " ", "1").ok());
  EXPECT_EQ(ini.put("A", "X=Y", "1").text, "A.INI: sección, entrada o valor no válido");
  EXPECT_EQ(read("A.INI"), "[A]\nX=1\n");

  // A folder that cannot be written, and a full disk: the failures come from the file layer, so
  // they are the same as root.
  write("B.INI", "[A]\nX=1\n");
  for (int number : {EACCES, ENOSPC}) {
    test::FaultEnv fault;
    os::ScopedEnv use(fault);
    if (number == EACCES) fault.refuseCreates(EACCES);
    else fault.fillDiskAfter(0);
    IniFile b("B.INI");
    EXPECT_EQ(b.put("A", "X", "2").text, Status::system(number, "B.INI").text);
    EXPECT_EQ(read("B.INI"), "[A]\nX=1\n");
  }
  // A folder that does not exist cannot take the file.
  IniFile missing("nada/C.INI");
  EXPECT_FALSE(missing.put("A", "X", "1").ok());
  EXPECT_FALSE(fs::exists("nada"));
}

TEST_F(IniTest, AnUnboundObjectFindsNothingAndWritesNothing) {
  IniFile ini;
  EXPECT_EQ(ini.find("A", "X"), std::nullopt);
  EXPECT_FALSE(ini.put("A", "X", "1").ok());
  ini.init("A.INI");
  ASSERT_TRUE(ini.put("A", "X", "1").ok());
  ini.kill();
  EXPECT_EQ(ini.find("A", "X"), std::nullopt);
}

// Processes writing at once each keep every entry they wrote.
TEST_F(IniTest, ChangesMadeAtOnceByManyProcessesAreAllKept) {
  // The six processes write into one file, each in its own section. Unless put keeps other writers
  // out from reading the file to storing it, entries would be lost. Values such as 207 for entry 7
  // of writer 2 are distinct, so a mix-up shows too.
  constexpr int kWriters = 6, kEntries = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child leaves through _exit, which skips the fixture's TearDown; otherwise the first
      // one done would delete the folder under the others.
      IniFile ini(".\\MVORN.INI");
      for (int e = 0; e < kEntries; ++e)
        if (!ini.put("VORN" + std::to_string(w), "E" + std::to_string(e), std::to_string(w * 100 + e)).ok()) ::_exit(1);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IniFile ini(".\\MVORN.INI");
  int kept = 0;
  for (int w = 0; w < kWriters; ++w)
    for (int e = 0; e < kEntries; ++e)
      kept += ini.get("VORN" + std::to_string(w), "E" + std::to_string(e)) == std::to_string(w * 100 + e);
  EXPECT_EQ(kept, kWriters * kEntries);
}

}  // namespace
}  // namespace qx::files
