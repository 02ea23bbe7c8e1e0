#include <gtest/gtest.h>

#include "platform/core/date.h"
#include "platform/core/money.h"
#include "platform/core/text.h"

namespace qx {
namespace {

TEST(Text, PadCutsAndFills) {
  struct Case { const char* in; std::size_t n; const char* out; } cases[] = {
      {"01", 4, "01  "}, {"ABCDEF", 4, "ABCD"}, {"", 3, "   "}, {" ab ", 4, " ab "},
  };
  for (const auto& c : cases) EXPECT_EQ(pad(c.in, c.n), c.out) << c.in;
}

TEST(Text, ComparesIgnoringTrailingBlanks) {
  EXPECT_TRUE(textEq("01  ", "01"));
  EXPECT_FALSE(textEq(" 01", "01"));
  EXPECT_EQ(textCmp("AB", "AB   "), 0);
  EXPECT_LT(textCmp("AB", "ABC"), 0);
  EXPECT_TRUE(blank("   "));
}

TEST(Text, Utf8PadNeverSplitsACharacter) {
  EXPECT_EQ(u8pad("Año", 5), "Año  ");
  EXPECT_EQ(u8pad("Préstamos", 3), "Pré");
  EXPECT_EQ(u8len("Nóminas"), 7u);
}

TEST(Date, DayNumbersRoundTrip) {
  struct Case { int y, m, d; std::int32_t day; } cases[] = {
      {1801, 1, 1, 4}, {1800, 12, 28, 0}, {2000, 2, 29, 72746}, {2026, 12, 22, 82539},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dayNumber(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    if (c.day > 0) { EXPECT_EQ(ymdOf(c.day), (Ymd{c.y, c.m, c.d})); }
  }
}

TEST(Date, IsoTextAndValidity) {
  EXPECT_EQ(isoDate(dayNumber(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(parseIsoDate("2024-03-05"), dayNumber(2024, 3, 5));
  EXPECT_EQ(parseIsoDate("2024-03-05 00:00:00"), dayNumber(2024, 3, 5));
  EXPECT_EQ(parseIsoDate("2023-02-29"), 0);
  EXPECT_EQ(parseIsoDate(""), 0);
  EXPECT_EQ(isoDate(0), "");
  EXPECT_EQ(weekday(dayNumber(2026, 12, 22)), 2);  // a Tuesday
}

TEST(Money, RoundsHalvesAwayFromZeroAfterCents) {
  struct Case { double v; std::int64_t pesos; } cases[] = {
      {500.5, 501}, {-500.5, -501}, {500.49, 500}, {0.5, 1}, {1234.5 * 3 / 3, 1235},
      {500.49999999999994, 501}, {-0.4, 0}, {1e9 + 0.5, 1000000001},
  };
  for (const auto& c : cases) EXPECT_EQ(roundPesos(c.v), c.pesos) << c.v;
}

}  // namespace
}  // namespace qx
