/*
 * Checks that a 1500-byte record image survives being turned into storable text and back, whatever
 * bytes it holds. One list of sample blocks feeds both tests: the first encodes and decodes in
 * memory, the second writes through MAKELOG and reads the LOG table again on each backend.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "suite/qsf55/log_block.h"
#include "suite/qsf55/qsf55.h"
#include "suite_rows.h"

namespace qx::qsf55 {
namespace {

// Pads with blanks to the full image size, so the samples below only spell out their leading
// bytes.
std::string block(std::string bytes) {
  bytes.resize(1500, ' ');
  return bytes;
}

const std::vector<std::pair<const char*, std::string>>& blocks() {
  static const std::vector<std::pair<const char*, std::string>> b = {
      {"blank", block("")},
      {"plain text", block("VT                   1101")},
      {"text terminators", block(std::string("MT\0\0\0CC01\0\0", 11))},
      {"trailing NULs", std::string("CC01") + std::string(1496, '\0')},
      {"binary number", block(std::string("\x00\x00\x00\x00\x00\x60\x4a\x40\xff\x7f\x80\x01", 12))},
      {"accented text", block("Administración Ñandú")},
      {"text that looks like an escape", block("\xc4\x81\xc4\x80 ā")},  // U+0101, U+0100 typed as text
      {"broken UTF-8", block("\xc3 \xe2\x82 \xf0\x9f\x98")},
  };
  return b;
}

TEST(LogBlockTest, EveryBlockComesBackByteForByteAndFitsIn1500Characters) {
  for (const auto& [name, b] : blocks()) {
    SCOPED_TRACE(name);
    std::string stored = encodeLogBlock(b);
    // PostgreSQL text values cannot hold a NUL character, so none may be left after encoding.
    EXPECT_EQ(stored.find('\0'), std::string::npos);
    // The limit is counted in characters, not bytes: the encoded text may take more than 1500
    // bytes.
    EXPECT_LE(u8len(stored), b.size());
    // Trimming first imitates a column that loses its trailing blanks. Decoding has to restore
    // them up to 1500, even for the blank block.
    EXPECT_EQ(decodeLogBlock(rtrimmed(stored)), b);
  }
  EXPECT_EQ(encodeLogBlock("VT   1101"), "VT   1101") << "plain texts are stored as they are";
}

class LogBlockDbTest : public test::SuiteDbTest {};

TEST_P(LogBlockDbTest, MakelogKeepsTheImageOnTheBackend) {
  for (const auto& [name, b] : blocks()) MAKELOG("LOGQXVRN", "CCM", b, 9, "ana", dayNumber(2024, 5, 17), 100);
  dict::Table log(dict::tableDef("LOG"));
  // The loop below pairs the nth row with the nth block, so it relies on rows being read in the
  // order MAKELOG wrote them.
  log.setNatural();
  for (const auto& [name, b] : blocks()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(log.next());
    EXPECT_EQ(decodeLogBlock(log.rec().text("IMAGEN")), b);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, LogBlockDbTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::qsf55
