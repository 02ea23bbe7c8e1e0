/*
 * Drives KeyedFile through files on disk: adding, positioned reading by key, deleting, buffering,
 * whole-file replacement, holds between objects and the refusal of damaged or foreign files.
 * Records built by rec follow testLayout, and fill stores six of them whose ids a to f let an
 * expected order be written as a short string. A read starts with set, which picks a key and a
 * position, and next then walks from there to the end. Several tests reopen a path or open it
 * twice, since what one object wrote must be what another reads.
 */
#include "platform/files/keyed_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/fatal.h"
#include "platform/files/record_fields.h"
#include "platform/files/temp_dir.h"
#include "platform/os/env.h"
#include "support/fault_env.h"

namespace qx::files {
namespace {

using qx::testing::readBytes;
using qx::testing::TempDir;
using qx::testing::writeBytes;

// A record of 12 bytes: id (1), name (text 4), amount (packed 3), day (int32 4).
constexpr std::size_t kLen = 12;
// The keys are listed in the order of the enum below, which indexes them. A key compares its
// segments in the order given here, so DAYNAME sorts by day and then by name although the name
// comes first in the record. Kind and length can be changed to make files that must be refused.
FileLayout testLayout(std::string kind = "TST", std::size_t len = kLen) {
  return {kind,
          len,
          {
              {"TST:NAME", {{1, 4, SegmentKind::Text}}},
              {"TST:AMOUNT", {{5, 3, SegmentKind::Packed}}},
              {"TST:DAYNAME", {{8, 4, SegmentKind::Int32}, {1, 4, SegmentKind::Text}}},
          }};
}
enum { NAME, AMOUNT, DAYNAME };

// The offsets must match testLayout. An amount or day left out is stored as 0, not as blanks, so
// such records still have a place in those keys.
std::string rec(char id, const std::string& name, double amount = 0, std::int32_t day = 0) {
  std::string r(kLen, ' ');
  r[0] = id;
  putText(r.data() + 1, 4, name);
  putPacked(r.data() + 5, 3, amount);
  putInt32(r.data() + 8, day);
  return r;
}

// The ids of the records read from the current position to the end.
std::string ids(KeyedFile& f) {
  std::string out;
  std::string_view r;
  while (f.next(r)) out += r[0];
  return out;
}

// On disk a 64-byte header comes first, then one slot per record: its 12 bytes and one more. Six
// records therefore take 64 + 6 * 13 = 142 bytes.
constexpr std::size_t kHeader = 64, kSlot = kLen + 1;

class KeyedFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("T.DAT");

  void fill(KeyedFile& f) {
    ASSERT_TRUE(f.open(path)) << f.error().text;
    // Repeated names, two amounts of 5.00 and three days of 100 give duplicates to order; -7,
    // -2.50 and -10.00 tell a numeric order from a bytewise one.
    for (const auto& r : {rec('a', "BETA", 5.00, 300), rec('b', "ALFA", -2.50, 100),
                          rec('c', "BETA", -10.00, 100), rec('d', "ALFA", 5.00, -7),
                          rec('e', "GAMA", 0.01, 100), rec('f', "ALF", 7.00, 300)})
      ASSERT_TRUE(f.add(r));
  }
};

TEST_F(KeyedFileTest, KeysOrderWithDuplicatesInInsertionOrder) {
  KeyedFile f(testLayout());
  fill(f);
  struct Case {
    int key;
    const char* order;
  } cases[] = {
      {kInsertionOrder, "abcdef"},
      {NAME, "fbdace"},     // "ALF " < "ALFA" bytewise; duplicates keep insertion order
      {AMOUNT, "cbeadf"},   // numerically: -10 < -2.5 < 0.01 < 5 = 5 < 7
      {DAYNAME, "dbcefa"},  // -7 first; 100: ALFA, BETA, GAMA; 300: ALF, BETA
  };
  for (const auto& c : cases) {
    f.set(c.key);
    EXPECT_EQ(ids(f), c.order) << c.key;
  }
}

TEST_F(KeyedFileTest, PositionsFromAPartialKeyValue) {
  KeyedFile f(testLayout());
  fill(f);
  // A key value is the stored form of its segments joined together, so the day and the amount have
  // to be encoded just as in a record.
  std::string day100(4, '\0'), neg2(3, '\0');
  putInt32(day100.data(), 100);
  putPacked(neg2.data(), 3, -2.5);
  // The position is the first record not below the value, missing parts counting as lowest. For
  // 100 with "BE", b (ALFA) lies below, so reading starts at c (BETA) and goes on past day 100 to
  // f and a: a partial value sets a start, not an end.
  struct Case {
    int key;
    std::string partial;
    const char* rest;
  } cases[] = {
      {NAME, "ALFA", "bdace"},
      {NAME, "B", "ace"},         // a text segment given in part compares on its first bytes
      {NAME, "BZ", "e"},          // between two values: the next one
      {NAME, "ZZZZ", ""},         // after the last
      {NAME, "", "fbdace"},
      {AMOUNT, neg2, "beadf"},
      {DAYNAME, day100, "bcefa"},  // the name segment is not given: lowest
      {DAYNAME, day100 + "BETA", "cefa"},
      {DAYNAME, day100 + "BE", "cefa"},
  };
  for (const auto& c : cases) {
    f.set(c.key, c.partial);
    EXPECT_EQ(ids(f), c.rest) << c.key << " [" << c.partial << "]";
  }
  // prefixOf takes the leading components from a record.
  const KeyDef& dn = f.layout().keys[DAYNAME];
  EXPECT_EQ(dn.prefixOf(rec('x', "BETA", 0, 100), 1), day100);
  EXPECT_EQ(dn.valueOf(rec('x', "BETA", 0, 100)), day100 + "BETA");
}

// An Env whose writes end the process half-way once the slots of an append come: a writer killed
// inside an append.
class DyingEnv : public qx::test::FaultEnv {
 public:
  Status open(std::string_view path, const os::OpenOptions& o, std::unique_ptr<os::File>& out) override {
    if (Status e = FaultEnv::open(path, o, out); !e.ok()) return e;
    out = std::make_unique<Dying>(std::move(out));
    return {};
  }

 private:
  struct Dying : os::File {
    explicit Dying(std::unique_ptr<os::File> f) : f(std::move(f)) {}
    std::unique_ptr<os::File> f;
    Status readAt(std::uint64_t o, char* b, std::size_t n, std::size_t& got) override { return f->readAt(o, b, n, got); }
    Status writeAt(std::uint64_t o, const char* d, std::size_t n) override {
      // A write past the header longer than one slot is taken for a batch of records; header
      // updates and single slots pass through. For five slots in one write, 65 bytes, 65 / 2 + 3 =
      // 35 are stored: two whole slots and 9 bytes of the third. The exit that follows skips
      // destructors, so nothing is tidied up.
      if (o >= kHeader && n > kSlot) {
        f->writeAt(o, d, n / 2 + 3);
        ::_exit(0);
      }
      return f->writeAt(o, d, n);
    }
    Status info(os::FileInfo& out) override { return f->info(out); }
    Status truncate(std::uint64_t l) override { return f->truncate(l); }
    Status sync() override { return f->sync(); }
    Status lock(os::LockKind k, bool w) override { return f->lock(k, w); }
    Status unlock() override { return f->unlock(); }
    Status map(std::uint64_t l, std::unique_ptr<os::Mapping>& out) override { return f->map(l, out); }
    Status setMode(unsigned m) override { return f->setMode(m); }
    Status close() override { return f->close(); }
  };
};

TEST_F(KeyedFileTest, AnAppendKilledHalfWayIsCutOffAndNothingElse) {
  {
    KeyedFile f(testLayout());
    fill(f);
  }
  const std::uintmax_t whole = kHeader + 6 * kSlot;
  ASSERT_EQ(std::filesystem::file_size(path), whole);
  pid_t child = ::fork();
  if (child == 0) {
    DyingEnv env;
    os::ScopedEnv scoped(env);
    KeyedFile f(testLayout());
    if (!f.open(path)) ::_exit(2);
    // Buffering gathers the five records into one append, which is what the trigger in writeAt
    // waits for; added one by one they would pass.
    f.setBuffered(true);
    for (char c : std::string("ghijk")) f.add(rec(c, "TORN"));
    f.flush();  // dies inside
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit code 0 comes from inside the torn write; 2 means the open failed and 3 that flush
  // returned alive.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(std::filesystem::file_size(path), whole) << "the killed append left part of its slots";
  KeyedFile f(testLayout());
  ASSERT_TRUE(f.open(path)) << f.error().text;
  EXPECT_EQ(f.records(), 6u);
  EXPECT_EQ(std::filesystem::file_size(path), whole) << "cut back to the committed records";
  f.set();
  EXPECT_EQ(ids(f), "abcdef");
  ASSERT_TRUE(f.add(rec('h', "NEXT")));
  ASSERT_TRUE(f.close());
  ASSERT_TRUE(f.open(path));
  f.set(NAME);
  EXPECT_EQ(ids(f), "fbdaceh");
}

TEST_F(KeyedFileTest, AFileCutOrLengthenedByOthersIsRefusedAndLeftAlone) {
  {
    KeyedFile f(testLayout());
    fill(f);
  }
  const std::string good = readBytes(path);
  // Here the length disagrees with the header for reasons other than an unfinished append, so open
  // must refuse and change nothing, unlike the torn tail above, which it cuts. The cut in the
  // records leaves 107 bytes where six records need 142. An existing file of length 0 is not taken
  // for a new one either.
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "no es un archivo de trabajo TST"},
      {"cut in the header", good.substr(0, 20), "el archivo TST está cortado dentro de su cabecera"},
      {"cut in the records", good.substr(0, kHeader + 3 * kSlot + 4), "cabecera indica"},
      {"bytes added by others", good + "R" + rec('z', "JUNK").substr(0, 5), "cabecera indica"},
  };
  for (const auto& c : cases) {
    writeBytes(path, c.bytes);
    KeyedFile f(testLayout());
    EXPECT_FALSE(f.open(path)) << c.what;
    EXPECT_NE(f.error().text.find(path), std::string::npos) << f.error().text;
    EXPECT_NE(f.error().text.find(c.reason), std::string::npos) << c.what << ": " << f.error().text;
    EXPECT_EQ(readBytes(path), c.bytes) << c.what << " untouched";
  }
}

TEST_F(KeyedFileTest, RefusesAFileThatIsNotOfItsKindAndLeavesItAlone) {
  {
    KeyedFile other(testLayout("ANN"));
    ASSERT_TRUE(other.open(dir.file("ANN.DAT")));
    ASSERT_TRUE(other.add(rec('a', "X")));
    KeyedFile longer(testLayout("TST", kLen + 1));
    ASSERT_TRUE(longer.open(dir.file("LONG.DAT")));
  }
  // Both texts are shorter than a header, yet must be reported as foreign, not as cut: what the
  // first bytes say counts before the length.
  writeBytes(dir.file("TEXT.TXT"), "000123VA2006031500850\r\n");
  writeBytes(dir.file("SHORT.TXT"), "QQ");
  struct Case {
    std::string file;
    const char* reason;
  } cases[] = {
      {"ANN.DAT", ": no es un archivo de trabajo TST"},
      {"LONG.DAT", ": el archivo TST tiene registros de 13 bytes y se esperaban 12"},
      {"TEXT.TXT", ": no es un archivo de trabajo TST"},
      {"SHORT.TXT", ": no es un archivo de trabajo TST"},
  };
  for (const auto& c : cases) {
    const std::string before = readBytes(dir.file(c.file));
    KeyedFile f(testLayout());
    EXPECT_FALSE(f.open(dir.file(c.file))) << c.file;
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.error().text, dir.file(c.file) + c.reason);
    EXPECT_EQ(f.error().number, EINVAL);
    EXPECT_EQ(readBytes(dir.file(c.file)), before) << c.file << " untouched";
  }
}

TEST_F(KeyedFileTest, DeleteDuringAScanAndCount) {
  KeyedFile f(testLayout());
  fill(f);
  // Delete the "ALF*" and "BETA" records read forward by name, as a clearing does.
  f.set(NAME, "ALF");
  std::string_view r;
  std::string seen;
  // Removing the current record must not disturb the position: next goes on with the one that
  // followed. The id is copied out of r before remove, as r is only a view. Reading stops at e,
  // which becomes current but is kept, so one record is left.
  while (f.next(r) && r.substr(1, 4) != "GAMA") {
    seen += r[0];
    ASSERT_TRUE(f.remove()) << f.error().text;
    EXPECT_FALSE(f.remove()) << "the current record is gone already";
  }
  EXPECT_EQ(seen, "fbdac");
  EXPECT_EQ(f.records(), 1u);
  f.set();
  EXPECT_FALSE(f.remove()) << "set leaves no current record";
  ASSERT_TRUE(f.close());

  ASSERT_TRUE(f.open(path));
  EXPECT_EQ(f.records(), 1u);
  f.set(AMOUNT);
  EXPECT_EQ(ids(f), "e");
  // Deleting the last one leaves an empty file of its kind.
  f.set();
  ASSERT_TRUE(f.next(r));
  ASSERT_TRUE(f.remove());
  EXPECT_EQ(f.records(), 0u);
  // With no live record left, the file is cut back to its bare header instead of keeping the slots
  // of deleted records.
  EXPECT_EQ(std::filesystem::file_size(path), kHeader);
  ASSERT_TRUE(f.add(rec('z', "ZETA")));
  f.set(NAME);
  EXPECT_EQ(ids(f), "z");
}

TEST_F(KeyedFileTest, EmptyRemovesEverything) {
  KeyedFile f(testLayout());
  fill(f);
  ASSERT_TRUE(f.empty());
  EXPECT_EQ(f.records(), 0u);
  f.set(NAME);
  EXPECT_EQ(ids(f), "");
  ASSERT_TRUE(f.add(rec('n', "NEW")));
  ASSERT_TRUE(f.close());
  ASSERT_TRUE(f.open(path));
  f.set();
  EXPECT_EQ(ids(f), "n");
}

TEST_F(KeyedFileTest, BufferedWritesReachTheFileOnClose) {
  KeyedFile f(testLayout());
  ASSERT_TRUE(f.open(path));
  f.setBuffered(true);
  for (char c : std::string("abc")) ASSERT_TRUE(f.add(rec(c, std::string(1, c))));
  EXPECT_EQ(std::filesystem::file_size(path), kHeader) << "still in the buffer";
  EXPECT_EQ(f.records(), 3u);
  f.set(NAME);
  std::string_view r;
  ASSERT_TRUE(f.next(r));
  ASSERT_TRUE(f.remove());  // a buffered record, deleted before it was written
  ASSERT_TRUE(f.close());
  // Record a was removed while still in the buffer, yet its slot is written: 64 + 3 * 13 = 103
  // bytes, with two of the three records live.
  EXPECT_EQ(std::filesystem::file_size(path), kHeader + 3 * kSlot);
  ASSERT_TRUE(f.open(path));
  f.set();
  EXPECT_EQ(ids(f), "bc");
  // Buffered deletes of written records.
  f.setBuffered(true);
  f.set();
  ASSERT_TRUE(f.next(r));
  ASSERT_TRUE(f.remove());
  KeyedFile g(testLayout());
  ASSERT_TRUE(g.open(path));
  // g reads the file, not the buffer of f, so it still counts b until flush writes the mark; its
  // next records() then picks up the change without reopening.
  EXPECT_EQ(g.records(), 2u) << "the mark is not written yet";
  ASSERT_TRUE(f.flush());
  EXPECT_EQ(g.records(), 1u);
}

TEST_F(KeyedFileTest, ASecondObjectSeesTheChangesOfTheFirst) {
  KeyedFile a(testLayout()), b(testLayout());
  fill(a);
  ASSERT_TRUE(b.open(path));
  EXPECT_EQ(b.records(), 6u);
  ASSERT_TRUE(a.add(rec('g', "AAAA")));
  EXPECT_EQ(b.records(), 7u);
  a.set(NAME, "AAAA");
  std::string_view r;
  ASSERT_TRUE(a.next(r));
  ASSERT_TRUE(a.remove());
  b.set(NAME);
  EXPECT_EQ(ids(b), "fbdace");
  // Both append: neither record is lost and they do not mix.
  ASSERT_TRUE(b.add(rec('x', "XB")));
  ASSERT_TRUE(a.add(rec('y', "YA")));
  ASSERT_TRUE(a.close());
  ASSERT_TRUE(b.close());
  KeyedFile c(testLayout());
  ASSERT_TRUE(c.open(path));
  c.set();
  EXPECT_EQ(ids(c), "abcdefxy");
}

TEST_F(KeyedFileTest, RecordsAddedDuringAScanAreMetInOrder) {
  KeyedFile f(testLayout());
  fill(f);
  f.set(NAME, "BETA");
  std::string_view r;
  ASSERT_TRUE(f.next(r));
  EXPECT_EQ(r[0], 'a');
  // BETB sorts after both BETA records and before GAMA, so the running scan meets it between c and
  // e.
  ASSERT_TRUE(f.add(rec('h', "BETB")));
  ASSERT_TRUE(f.add(rec('i', "AAAA")));  // before the position: not met
  EXPECT_EQ(ids(f), "che");
  ASSERT_TRUE(f.add(rec('j', "ZZZZ")));  // after the end was reached
  // Reaching the end is not final: the position stays behind e, and next finds a record added
  // later beyond it.
  EXPECT_EQ(ids(f), "j");
}

// A new version is seen by nobody until it is put in place, then by everybody, its key orders
// as the file keeps them; one that is dropped leaves no trace.
TEST_F(KeyedFileTest, ANewVersionIsSeenWholeOrNotAtAll) {
  KeyedFile writer(testLayout()), reader(testLayout());
  fill(writer);
  ASSERT_TRUE(writer.close());
  // The writer holds the file exclusively while it makes versions; the reader takes no hold, so it
  // can still open the file.
  ASSERT_TRUE(writer.open(path, false, Hold::Exclusive));
  ASSERT_TRUE(reader.open(path));
  const std::string before = readBytes(path);

  ASSERT_TRUE(writer.beginVersion(/*keep=*/true));
  ASSERT_TRUE(writer.add(rec('g', "AAAA")));
  writer.abandonVersion();
  EXPECT_EQ(readBytes(path), before);
  // The version is built in a side file next to the original, which must be gone once it is
  // abandoned.
  EXPECT_FALSE(std::filesystem::exists(path + ".nuevo"));

  ASSERT_TRUE(writer.beginVersion(true));
  for (char c : std::string("gh")) ASSERT_TRUE(writer.add(rec(c, std::string(1, c == 'g' ? 'A' : 'Z'))));
  reader.set(NAME);
  EXPECT_EQ(ids(reader), "fbdace") << "not before it is in place";
  ASSERT_TRUE(writer.commitVersion());
  // The reader is not reopened after the commit, so records() itself has to notice the new
  // version.
  EXPECT_EQ(reader.records(), 8u);
  reader.set(NAME);
  EXPECT_EQ(ids(reader), "gfbdaceh");
  writer.set(AMOUNT);
  EXPECT_EQ(ids(writer), "cbgheadf");

  // Emptied as a new version: a reader sees the empty file; appends after it go in place.
  ASSERT_TRUE(writer.empty());
  EXPECT_EQ(reader.records(), 0u);
  ASSERT_TRUE(writer.add(rec('z', "ZETA")));
  reader.set(NAME);
  EXPECT_EQ(ids(reader), "z");
}

// Holds: an exclusive one shuts out every other hold, shared ones share; the second comer waits
// a moment, then is told the file is in use.
TEST_F(KeyedFileTest, HoldsExcludeAsTheyShould) {
  {
    KeyedFile f(testLayout());
    fill(f);
  }
  // The wait is common to the objects of the process, so it is short only while refusals are
  // expected and is set to 3000 at the end, for the tests that follow.
  setHoldWait(30);
  struct Case {
    Hold first, second;
    bool secondOpens;
  } cases[] = {
      {Hold::Shared, Hold::Shared, true},     {Hold::Shared, Hold::Exclusive, false},
      {Hold::Exclusive, Hold::Shared, false}, {Hold::Exclusive, Hold::None, true},
  };
  for (const auto& c : cases) {
    // Both objects go out of scope on each pass, which releases their holds before the next pair
    // is tried.
    KeyedFile a(testLayout()), b(testLayout());
    ASSERT_TRUE(a.open(path, false, c.first));
    EXPECT_EQ(b.open(path, false, c.second), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(b.error().number, EAGAIN);
      EXPECT_EQ(b.error().text, path + ": el archivo está en uso por otro proceso");
    }
  }
  // A plain object cannot append while another holds the file shared.
  KeyedFile holder(testLayout()), plain(testLayout());
  ASSERT_TRUE(holder.open(path, false, Hold::Shared));
  ASSERT_TRUE(plain.open(path));
  // Opening plain took no hold, but add needs the file to itself for a moment and gives up with
  // EAGAIN after the wait.
  EXPECT_FALSE(plain.add(rec('x', "X")));
  EXPECT_EQ(plain.error().number, EAGAIN);
  EXPECT_EQ(holder.records(), 6u);
  setHoldWait(3000);
}

// A file that is not a work file can still be replaced whole, never read.
TEST_F(KeyedFileTest, OpenToReplaceTakesAnyFileAndReplacesIt) {
  writeBytes(path, "000123VA2006031500850\r\n");
  KeyedFile f(testLayout());
  ASSERT_TRUE(f.openToReplace(path)) << f.error().text;
  EXPECT_EQ(f.records(), 0u);
  f.set(NAME);
  EXPECT_EQ(ids(f), "");
  // With false the new version starts empty, while true, used above, starts it from the present
  // records.
  ASSERT_TRUE(f.beginVersion(false));
  ASSERT_TRUE(f.add(rec('n', "NEW")));
  ASSERT_TRUE(f.commitVersion());
  ASSERT_TRUE(f.close());
  ASSERT_TRUE(f.open(path, false));
  f.set();
  EXPECT_EQ(ids(f), "n");
}

TEST_F(KeyedFileTest, WrongRecordLengthIsRefused) {
  KeyedFile f(testLayout());
  ASSERT_TRUE(f.open(path));
  EXPECT_FALSE(f.add("short"));
  EXPECT_EQ(f.error().number, EINVAL);
  EXPECT_EQ(f.records(), 0u);
}

TEST_F(KeyedFileTest, BackslashesInThePathAreMapped) {
  std::filesystem::create_directory(dir.path / "sub");
  KeyedFile f(testLayout());
  ASSERT_TRUE(f.open(dir.file("sub") + "\\W0101")) << f.error().text;
  EXPECT_TRUE(std::filesystem::exists(dir.path / "sub" / "W0101"));
}

TEST_F(KeyedFileTest, OpenOrStopCreatesAMissingFileOrStopsWithTheSystemError) {
  std::vector<std::string> stops;
  // GoOn lets openOrStop return false, so its result and the error it leaves can be checked after
  // the stop.
  auto old = setFatalStopHandler([&](const std::string& m) {
    stops.push_back(m);
    return StopChoice::GoOn;
  });
  KeyedFile f(testLayout());
  EXPECT_TRUE(f.openOrStop("MEK", path));
  EXPECT_EQ(std::filesystem::file_size(path), kHeader);
  f.close();

  // A folder that cannot hold the file: its parent is a plain file.
  writeBytes(dir.file("PLAIN"), "x");
  EXPECT_FALSE(f.openOrStop("MEK", dir.file("PLAIN") + "/MEK0101"));
  EXPECT_FALSE(f.isOpen());
  ASSERT_EQ(stops.size(), 1u);
  // In Spanish, after the path as given.
  EXPECT_EQ(stops[0], "ERROR ABRIENDO MEK " + dir.file("PLAIN") + "/MEK0101: No es un directorio " +
                          std::to_string(ENOTDIR));
  EXPECT_EQ(f.error().number, ENOTDIR);

  // A file of another kind stops as well, with the driver's text.
  KeyedFile ann(testLayout("ANN"));
  // The path still holds the file of kind TST made at the start of this test.
  EXPECT_FALSE(ann.openOrStop("ANN", path));
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[1], "ERROR ABRIENDO ANN " + path + ": no es un archivo de trabajo ANN " +
                          std::to_string(EINVAL));
  setFatalStopHandler(old);
}

TEST_F(KeyedFileTest, MissingFileWithoutCreateIsReported) {
  KeyedFile f(testLayout());
  EXPECT_FALSE(f.open(path, /*create=*/false));
  EXPECT_EQ(f.error().number, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace qx::files
