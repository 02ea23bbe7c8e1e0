/*
 * Pins the text, date and money primitives to tables of literal inputs and results, mostly at the
 * edges where cutting, carrying or rounding changes the answer. The tests share no state and can
 * run in any order. The date tests do lean on dayNumber to express their expected values, so its
 * own check against literal day counts is the one to look at first when several fail together.
 */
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

// Widths count characters, not bytes. "Pré" takes 4 bytes, so a cut after 3 bytes would leave half
// of the é; "Año" is 3 characters in 4 bytes and therefore gets two blanks to reach 5.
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
    // Day 0 is checked in one direction only, because 0 also serves as the value for no date.
    if (c.day > 0) { EXPECT_EQ(ymdOf(c.day), (Ymd{c.y, c.m, c.d})); }
  }
}

// The century is chosen so that the year is no more than 20 ahead of the current one: in 2026, 46
// gives 2046 but 47 gives 1947. The window crosses centuries too, so 15 seen in 2095 is 2115.
TEST(Date, TwoDigitYearsLieAtMostTwentyYearsAhead) {
  struct Case { int yy, now, year; } cases[] = {
      {47, 2026, 1947}, {46, 2026, 2046}, {0, 2026, 2000}, {99, 2026, 1999},
      {15, 2095, 2115}, {16, 2095, 2016}, {79, 2000, 1979}, {20, 2000, 2020}, {21, 2000, 1921},
  };
  for (const Case& c : cases) EXPECT_EQ(fullYear(c.yy, c.now), c.year) << c.yy << " in " << c.now;
}

// Import files' digit fields: parts out of range carry as date arithmetic does; nothing outside
// the years a database date holds.
TEST(Date, CarriedDate) {
  struct Case {
    long long y, m, d;
    std::int32_t day;
  };
  // The range is judged after carrying: 1800-12-31 gives 0, yet 1800-12-32 becomes the first day
  // of 1801 and is accepted. For 2006-99-99, month 99 is March 2014, and 98 days after March 1 is
  // June 7.
  const Case cases[] = {
      {2006, 3, 15, dayNumber(2006, 3, 15)},   {2006, 13, 1, dayNumber(2007, 1, 1)},
      {2006, 1, 32, dayNumber(2006, 2, 1)},    {2006, 2, 29, dayNumber(2006, 3, 1)},
      {2024, 2, 29, dayNumber(2024, 2, 29)},   {2006, 0, 15, dayNumber(2005, 12, 15)},
      {2006, 3, 0, dayNumber(2006, 2, 28)},    {2006, 99, 99, dayNumber(2014, 6, 7)},
      {0, 0, 0, 0},                            {0, 3, 15, 0},
      {1800, 12, 31, 0},                       {1800, 12, 32, dayNumber(1801, 1, 1)},
      {9999, 12, 31, dayNumber(9999, 12, 31)}, {9999, 12, 32, 0},
      {9999, 13, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(carriedDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Date, IsoTextAndValidity) {
  EXPECT_EQ(isoDate(dayNumber(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(parseIsoDate("2024-03-05"), dayNumber(2024, 3, 5));
  EXPECT_EQ(parseIsoDate("2024-03-05 00:00:00"), dayNumber(2024, 3, 5));
  // An impossible day is rejected here, where carriedDate would move it on to March 1.
  EXPECT_EQ(parseIsoDate("2023-02-29"), 0);
  EXPECT_EQ(parseIsoDate(""), 0);
  EXPECT_EQ(isoDate(0), "");
  EXPECT_EQ(weekday(dayNumber(2026, 12, 22)), 2);  // a Tuesday
}

TEST(Money, StoredAmountsAreTakenToTheCentAndRoundedOnce) {
  // The amount goes to whole cents first and to pesos from there, so 500.49999999999994 becomes
  // 50050 cents and then 501. Halves go away from zero on both sides.
  struct Case { double v; std::int64_t pesos, cents; } cases[] = {
      {500.5, 501, 50050}, {-500.5, -501, -50050}, {500.49, 500, 50049}, {0.5, 1, 50},
      {1234.5 * 3 / 3, 1235, 123450}, {500.49999999999994, 501, 50050}, {-0.4, 0, -40},
      {1e9 + 0.5, 1000000001, 100000000050},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Money::fromPesos(c.v).pesos(), c.pesos) << c.v;
    EXPECT_EQ(Money::fromPesos(c.v).cents(), c.cents) << c.v;
  }
}

// Cents times hundredths of a percent are millionths of a peso, so the product stays a whole
// number: 21854882 times 6667 is 145706498294.
TEST(Money, SharesAreExactAndRoundedOnceToTheField) {
  struct Case {
    std::int64_t cents;
    double percent;
    std::int64_t millionths, pesos;
  } cases[] = {
      {21854882, 66.67, 145706498294, 145706},  // 145706.498294: never 145707 through 145706.50
      {100099, 50, 500495000, 500},             // 500.495
      {100100, 50, 500500000, 501},             // 500.5: the half goes away from zero
      {-100100, 50, -500500000, -501},
      {100040, 100, 1000400000, 1000},
      {1, 0.01, 1, 0},
  };
  for (const auto& c : cases) {
    Money m = Money::share(c.cents, c.percent);
    EXPECT_EQ(m.millionths(), c.millionths) << c.cents << " " << c.percent;
    EXPECT_EQ(m.pesos(), c.pesos) << c.cents << " " << c.percent;
  }
  // Two records that cancel out give exactly zero; a sum is rounded only at the end.
  Money sum = Money::share(std::int64_t{333}, 33.33) + Money::share(std::int64_t{-333}, 33.33);
  EXPECT_TRUE(sum.isZero());
  Money three;
  for (int i = 0; i < 3; ++i) three += Money::share(std::int64_t{50}, 99.99);  // 0.499950 each
  EXPECT_EQ(three.millionths(), 1499850);
  EXPECT_EQ(three.pesos(), 1);  // 1.49985, where rounding each to cents first gives 1.50 -> 2
  // Here the amount is in pesos, not cents; the type of the first argument decides. 1000.99 at 50
  // percent is 500.495, which rounds to 500.
  EXPECT_EQ(Money::share(1000.99, 50.0).pesos(), 500);
}

}  // namespace
}  // namespace qx
