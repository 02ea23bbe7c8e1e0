/*
 * Exercises line-based text output and input on real files in a temporary folder, plus the code
 * page conversion between them. Written lines go from UTF-8 to one byte per character and end in
 * CR LF; reading strips the line end and converts back. A writer's output reaches the target path
 * only through a successful close(), so the tests compare the raw bytes on disk after success,
 * failure and abandonment. The code page is shared state, so the test that changes it must put the
 * default back.
 */
#include "platform/files/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/code_page.h"
#include "platform/files/temp_dir.h"
#include "support/fault_env.h"

namespace qx::files {
namespace {

using qx::testing::readBytes;
using qx::testing::TempDir;
using qx::testing::writeBytes;

TEST(TextWriter, AppendsOrReplacesLinesEndedByCrLf) {
  TempDir dir;
  const std::string path = dir.file("MUTRA.TXT");
  // The runs share one file and build on each other: the second Append expects the two lines of
  // the first, and an empty Replace leaves a file of zero bytes.
  struct Case {
    TextWriter::Mode mode;
    std::vector<std::string> lines;
    std::string content;  // the file afterwards
  } runs[] = {
      {TextWriter::Mode::Append, {"000123  0001", "000124  0002"}, "000123  0001\r\n000124  0002\r\n"},
      {TextWriter::Mode::Append, {"X"}, "000123  0001\r\n000124  0002\r\nX\r\n"},
      {TextWriter::Mode::Replace, {"ONE", ""}, "ONE\r\n\r\n"},
      {TextWriter::Mode::Replace, {}, ""},
  };
  for (const auto& r : runs) {
    TextWriter w;
    ASSERT_TRUE(w.open(path, r.mode)) << w.error().text;
    for (const auto& l : r.lines) ASSERT_TRUE(w.writeLine(l));
    ASSERT_TRUE(w.close());
    EXPECT_EQ(readBytes(path), r.content);
  }
}

TEST(TextWriter, ReportsTheSystemErrorWhenItCannotOpen) {
  TempDir dir;
  writeBytes(dir.file("PLAIN"), "x");
  std::filesystem::create_directory(dir.path / "FOLDER");
  // Each path fails for its own reason: a plain file used as a folder, a missing folder, a folder
  // as the target, and an empty name. Both modes must report the same number.
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {dir.file("PLAIN") + "/OUT.TXT", ENOTDIR},
      {dir.file("MISSING") + "/OUT.TXT", ENOENT},
      {dir.file("FOLDER"), EISDIR},
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    for (auto mode : {TextWriter::Mode::Append, TextWriter::Mode::Replace}) {
      TextWriter w;
      EXPECT_FALSE(w.open(c.path, mode)) << c.path;
      EXPECT_EQ(w.error().number, c.number) << c.path;
      EXPECT_FALSE(w.error().text.empty());
      EXPECT_FALSE(w.writeLine("lost")) << "never a silent success";
    }
  }
}

TEST(TextWriter, ASecondWriterIsRefusedAndTheFileStaysWhole) {
  TempDir dir;
  const std::string path = dir.file("OUT.TXT");
  TextWriter a, b;
  ASSERT_TRUE(a.open(path, TextWriter::Mode::Replace));
  ASSERT_TRUE(a.writeLine("A1"));
  ASSERT_TRUE(a.close());
  // The same writer object can be opened again once closed. While it holds the path, b is refused,
  // and b's Replace mode must not empty the file that a is adding to.
  ASSERT_TRUE(a.open(path, TextWriter::Mode::Append));
  EXPECT_FALSE(b.open(path, TextWriter::Mode::Replace));
  EXPECT_NE(b.error().number, 0);
  ASSERT_TRUE(a.writeLine("A2"));
  ASSERT_TRUE(a.close());
  EXPECT_EQ(readBytes(path), "A1\r\nA2\r\n");
}

TEST(TextWriter, MapsBackslashes) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "exp");
  TextWriter w;
  // The backslash has to become a folder separator; otherwise the host would create one file whose
  // name contains it.
  ASSERT_TRUE(w.open(dir.file("exp") + "\\VIV.TXT", TextWriter::Mode::Append));
  ASSERT_TRUE(w.writeLine("L"));
  ASSERT_TRUE(w.close());
  EXPECT_EQ(readBytes(dir.file("exp/VIV.TXT")), "L\r\n");
}

TEST(TextWriter, AFailedWriteLeavesThePreviousFileAsItWas) {
  TempDir dir;
  const std::string path = dir.file("OUT.TXT");
  const std::string big(70000, 'x');  // more than one buffer: written before close
  for (auto mode : {TextWriter::Mode::Append, TextWriter::Mode::Replace}) {
    writeBytes(path, "OLD\r\n");
    test::FaultEnv fault;
    // Declared after fault, so it is destroyed first and the fault environment is no longer in use
    // when it goes away.
    os::ScopedEnv use(fault);
    // 1000 bytes is far less than the 70000 of the line, so the failure already surfaces in
    // writeLine and close() has to repeat it.
    fault.fillDiskAfter(1000);
    TextWriter w;
    ASSERT_TRUE(w.open(path, mode));
    EXPECT_FALSE(w.writeLine(big));
    EXPECT_FALSE(w.writeLine("after")) << "once failed, stays failed";
    EXPECT_FALSE(w.close());
    EXPECT_EQ(w.error().number, ENOSPC);
    EXPECT_EQ(readBytes(path), "OLD\r\n");
    // The partly written new file must be gone too, not just kept away from the target.
    EXPECT_FALSE(std::filesystem::exists(os::Replacement::newPathOf(path)));
  }
  // A writer dropped without close() (a run that stopped) changes nothing either.
  {
    TextWriter w;
    ASSERT_TRUE(w.open(path, TextWriter::Mode::Replace));
    ASSERT_TRUE(w.writeLine("NEW"));
  }
  EXPECT_EQ(readBytes(path), "OLD\r\n");
}

TEST(CodePage, OneBytePerCharacterAndQuestionMarksForTheRest) {
  // Some literals are split because a hex escape takes in every hex digit after it: \xD1 directly
  // followed by "and" would swallow the a.
  struct Case {
    std::string utf8, bytes;
  } cases[] = {
      {"MUÑOZ", "MU\xD1OZ"},
      {"Ñandú €", "\xD1" "and\xFA \x80"},
      {"Ωmega", "?mega"},             // not in Windows-1252
      {"a\xFF" "b", "a?b"},           // not UTF-8
      {"plain", "plain"},
  };
  ASSERT_EQ(codePage(), "WINDOWS-1252");
  for (const Case& c : cases) EXPECT_EQ(toCodePage(c.utf8), c.bytes) << c.utf8;
  EXPECT_EQ(fromCodePage("MU\xD1OZ \x80"), "MUÑOZ €");
  EXPECT_EQ(fromCodePage("\x81"), "?");  // undefined in Windows-1252

  std::string why;
  EXPECT_FALSE(setCodePage("NO-SUCH-PAGE", &why));
  EXPECT_FALSE(why.empty());
  // These pages exist but do not use one byte per character, so they are refused, and a refused
  // call leaves the current page in force.
  EXPECT_FALSE(setCodePage("UTF-16", &why)) << why;
  EXPECT_FALSE(setCodePage("UTF-8", &why)) << why;
  EXPECT_EQ(codePage(), "WINDOWS-1252");
  ASSERT_TRUE(setCodePage("ISO-8859-15"));
  // The same character is 0x80 in Windows-1252 and 0xA4 here, which shows that the switch took
  // effect.
  EXPECT_EQ(toCodePage("€"), "\xA4");
  // The setting outlives this test, so the writer below and later tests depend on this reset.
  ASSERT_TRUE(setCodePage(kDefaultCodePage));

  TempDir dir;
  TextWriter w;
  ASSERT_TRUE(w.open(dir.file("N.TXT"), TextWriter::Mode::Replace));
  ASSERT_TRUE(w.writeLine("MUÑOZ"));
  ASSERT_TRUE(w.close());
  EXPECT_EQ(readBytes(dir.file("N.TXT")), "MU\xD1OZ\r\n");
  TextReader r;
  ASSERT_TRUE(r.open(dir.file("N.TXT")));
  std::string line;
  ASSERT_TRUE(r.readLine(line));
  EXPECT_EQ(line, "MUÑOZ");
}

TEST(TextReader, ReadsLinesWithoutTheirEnds) {
  TempDir dir;
  const std::string big(70000, 'x');  // longer than one read
  // An empty file has no lines, while a lone CR LF is one empty line. The last case has lines
  // longer than one read, so a line has to be joined from several reads.
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},  // last line without a line end
      {"A\nB\n", {"A", "B"}},
      {"A\r\n\r\nC\r\n", {"A", "", "C"}},
      {"", {}},
      {"\r\n", {""}},
      {"A\rB\r\n", {"A\rB"}},  // a CR inside a line stays
      {"LAST\r", {"LAST"}},
      {big + "\r\n" + big, {big, big}},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("IN.TXT");
    writeBytes(path, c.content);
    TextReader r;
    ASSERT_TRUE(r.open(path)) << r.error().text;
    EXPECT_EQ(r.size(), c.content.size());
    std::vector<std::string> got;
    std::string line;
    while (r.readLine(line)) got.push_back(line);
    // readLine returns false both at the end and on failure; only the error number tells them
    // apart.
    EXPECT_EQ(r.error().number, 0);
    EXPECT_EQ(got, c.lines) << c.content.substr(0, 20);
  }
}

TEST(TextReader, ReportsWhyItCannotOpen) {
  TempDir dir;
  struct Case {
    std::string path;
    // A folder is refused at open, not at the first read.
    int number;
  } cases[] = {{dir.file("NONE.TXT"), ENOENT}, {dir.path.string(), EISDIR}};
  for (const auto& c : cases) {
    TextReader r;
    EXPECT_FALSE(r.open(c.path));
    EXPECT_EQ(r.error().number, c.number);
    std::string line;
    EXPECT_FALSE(r.readLine(line));
  }
}

}  // namespace
}  // namespace qx::files
