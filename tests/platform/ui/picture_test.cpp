/*
 * Tables of cases pin down how a Picture turns a stored value into fixed-width screen text and
 * typed text back into a stored value. Values travel as strings: plain digits for numbers, a day
 * number for dates, a count of hundredths for times. format() fills the field with # when a number
 * does not fit, while read() answers nullopt for input it cannot take. The last tests cover the
 * parsing of the picture itself and the overload for doubles.
 */
#include "platform/ui/picture.h"

#include <gtest/gtest.h>

#include "platform/core/date.h"
#include "platform/core/text.h"

namespace qx::ui {
namespace {

std::string day(int y, int m, int d) { return std::to_string(qx::dayNumber(y, m, d)); }
// Hundredths of a second since midnight, plus one, which leaves 0 free for no time: midnight is 1
// and 14:05:33 is 50733 * 100 + 1 = 5073301.
std::string clock(int h, int m, int s) { return std::to_string((h * 3600 + m * 60 + s) * 100 + 1); }

struct FormatCase {
  const char* picture;
  std::string value;
  const char* shown;
};

class PictureFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormat, ShowsValue) {
  const auto& c = GetParam();
  Picture p(c.picture);
  EXPECT_EQ(p.format(c.value), c.shown) << c.picture << " " << c.value;
  // Counted in characters, not bytes: "ñand" fills s4 though its ñ takes two bytes in UTF-8.
  EXPECT_EQ(static_cast<int>(qx::u8len(p.format(c.value))), p.width());  // always the full width
}

// The sign, the $ and the commas count towards the width: -1234 under n-5 needs the six characters
// of -1,234 and gives #####, while n-6 holds it. Halves round away from zero, so -2.5 shows as -3.
// A picture without the minus cannot show a negative, and text that is no number shows as 0. A
// lower-case d gives a two-digit year, an upper-case D four.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFormat,
    ::testing::Values(
        FormatCase{"s4", "ab", "ab  "}, FormatCase{"s2", "abc", "ab"},
        FormatCase{"s4", "ñandú", "ñand"},
        FormatCase{"n-12", "1234567", "   1,234,567"}, FormatCase{"n-12", "-1234567", "  -1,234,567"},
        FormatCase{"n-12", "0", "           0"}, FormatCase{"n-12", "", "           0"},
        FormatCase{"n-12", "999", "         999"}, FormatCase{"n-12", "1000", "       1,000"},
        FormatCase{"n-6", "-1234", "-1,234"}, FormatCase{"n-5", "-1234", "#####"},
        FormatCase{"@n-12", "12", "          12"},
        FormatCase{"n-14.2", "1234.5", "      1,234.50"}, FormatCase{"n-14.2", "-0.005", "         -0.01"},
        FormatCase{"n-14.2", "0.004", "          0.00"}, FormatCase{"n-14.2", "-1000000", " -1,000,000.00"},
        FormatCase{"n-14.0", "1234.5", "         1,235"}, FormatCase{"n-14.0", "-2.5", "            -3"},
        FormatCase{"n7.2", "12.345", "  12.35"}, FormatCase{"n7.2", "-1", "#######"},
        FormatCase{"n7.2", "12345.67", "#######"}, FormatCase{"n9.2", "1234.5", " 1,234.50"},
        FormatCase{"n012", "123", "000000000123"}, FormatCase{"n08", "0", "00000000"},
        FormatCase{"n08", "-5", "########"}, FormatCase{"n08", "123456789", "########"},
        FormatCase{"n5", "123", "  123"}, FormatCase{"n5", "1234", "1,234"},
        FormatCase{"n5", "12345", "#####"}, FormatCase{"n4", "12", "  12"}, FormatCase{"n1", "7", "7"},
        FormatCase{"n$12", "1234567", "  $1,234,567"}, FormatCase{"n-$12", "-98765", "    -$98,765"},
        FormatCase{"n-12", "no", "           0"},
        FormatCase{"d6.", day(2005, 12, 31), "31.12.05"}, FormatCase{"D6.", day(2005, 12, 31), "31.12.2005"},
        FormatCase{"d6.", day(2000, 1, 5), "05.01.00"}, FormatCase{"D6.", day(1801, 1, 1), "01.01.1801"},
        FormatCase{"d6.", "0", "        "}, FormatCase{"D6.", "", "          "},
        FormatCase{"d6", day(2005, 3, 4), "04/03/05"},
        FormatCase{"t4.", clock(14, 5, 33), "14.05.33"}, FormatCase{"t4", clock(9, 0, 7), "09:00:07"},
        FormatCase{"t1", clock(23, 59, 59), "23:59"}, FormatCase{"t4.", "0", "        "}));

struct ReadCase {
  const char* picture;
  const char* typed;
  std::optional<std::string> value;  // nothing: the text does not fit
};

class PictureRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PictureRead, ReadsTypedText) {
  const auto& c = GetParam();
  EXPECT_EQ(Picture(c.picture).read(c.typed), c.value) << c.picture << " \"" << c.typed << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureRead,
    ::testing::Values(
        ReadCase{"s2", "abc", "ab"}, ReadCase{"s4", "", ""},
        ReadCase{"n-12", "1,234,567", "1234567"}, ReadCase{"n-12", " -5 ", "-5"},
        ReadCase{"n-12", "", "0"}, ReadCase{"n-12", "abc", std::nullopt},
        ReadCase{"n-12", "1e5", std::nullopt}, ReadCase{"n-12", "1.2.3", std::nullopt},
        ReadCase{"n-12", "-", std::nullopt}, ReadCase{"n-12", "2.5", "3"},
        ReadCase{"n5", "-5", std::nullopt}, ReadCase{"n5", "-0", "0"},
        ReadCase{"n7.2", "12.345", "12.35"}, ReadCase{"n7.2", "3", "3.00"},
        ReadCase{"n$12", "$1,000", "1000"}, ReadCase{"n012", "000123", "123"},
        ReadCase{"d6.", "31.12.05", day(2005, 12, 31)}, ReadCase{"d6.", "31/12/2005", day(2005, 12, 31)},
        ReadCase{"D6.", "311205", day(2005, 12, 31)}, ReadCase{"D6.", "31122005", day(2005, 12, 31)},
        ReadCase{"d6.", "1.1.99", day(1999, 1, 1)}, ReadCase{"d6.", "", "0"},
        ReadCase{"d6.", "31.02.05", std::nullopt}, ReadCase{"d6.", "01.01.1800", std::nullopt},
        ReadCase{"d6.", "1.1", std::nullopt}, ReadCase{"d6.", "aa.bb.cc", std::nullopt},
        ReadCase{"t4.", "14:05:33", clock(14, 5, 33)}, ReadCase{"t4.", "14.05", clock(14, 5, 0)},
        ReadCase{"t4", "25:00", std::nullopt}, ReadCase{"t4", "", "0"}));

TEST(PictureSpec, RejectsWhatIsNotAPicture) {
  // Among these, s0 has no width, n-12x has text left over, and n2.2 is too narrow for a point and
  // two decimals.
  for (const char* bad : {"", "@", "x9", "n-", "s", "s0", "d5.", "t2", "n-12x", "n2.2"})
    EXPECT_FALSE(Picture::make(bad)) << bad;
  // The leading @ is optional and is not kept in the pattern.
  auto p = Picture::make("@n-$14.2");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pattern(), "n-$14.2");
  EXPECT_EQ(p->width(), 14);
  EXPECT_EQ(p->decimals(), 2);
  EXPECT_THROW(Picture("zz"), std::invalid_argument);
}

TEST(PictureFormatNumber, FormatsDoublesDirectly) {
  // 500.5 is exact in binary, so this is a true half: it goes to 501, where rounding to even would
  // give 500.
  EXPECT_EQ(Picture("n-12").format(500.5), "         501");
  EXPECT_EQ(Picture("n-12").format(-500.5), "        -501");
  EXPECT_EQ(Picture("n$12").format(98765.0), "     $98,765");
}

}  // namespace
}  // namespace qx::ui
