/*
 * Checks the writers and readers of fixed-width lines: amounts become zero-filled pesos plus a
 * separate sign column, texts are cut or padded, and the readers take a field by zero-based
 * position and width, counted in characters.
 */
#include "platform/files/fixed_width.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/date.h"

namespace qx::files {
namespace {

TEST(FixedWidth, ValueFieldsRoundOnceAndKeepTheirWidth) {
  struct Case {
    Money v;
    std::size_t width;
    std::string field, sign;
  };
  // Rounding goes from the exact amount straight to pesos. 66.67 % of 218548.82 is 145706.498...,
  // which gives 145706; rounding to cents first would make 145706.50 and then 145707. An amount
  // that rounds to more digits than the width, as 99999999.5 does, fills the field with #. The
  // sign comes from the amount before rounding, so -0.4 gives zeros with N.
  const std::vector<Case> cases = {
      {Money::fromPesos(3000.60), 8, "00003001", " "},
      {Money::fromPesos(500.5), 8, "00000501", " "},
      {Money::fromPesos(-500.5), 13, "0000000000501", "N"},
      {Money(), 13, "0000000000000", " "},
      {Money::fromPesos(-0.4), 8, "00000000", "N"},
      {Money::fromPesos(99999999.49), 8, "99999999", " "},
      {Money::fromPesos(99999999.5), 8, "########", " "},
      {Money::fromPesos(2.675), 4, "0003", " "},
      {Money::share(std::int64_t{21854882}, 66.67), 8, "00145706", " "},
      {Money::share(std::int64_t{100099}, 50), 8, "00000500", " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pesosField(c.v, c.width), c.field) << c.v.millionths();
    EXPECT_EQ(signField(c.v), c.sign) << c.v.millionths();
  }
}

TEST(FixedWidth, DatesAndTexts) {
  LineDate d = lineDate(dayNumber(2005, 3, 7));
  EXPECT_EQ(d.day + d.month + d.year2 + d.year1, "0703055");
  LineDate none = lineDate(0);
  EXPECT_EQ(none.day + none.month + none.year2 + none.year1, "0000000");
  EXPECT_EQ(twoDigits(9), "09");
  EXPECT_EQ(twoDigits(153), "53");
  EXPECT_EQ(textField("Ñandú", 3), "Ñan");
  EXPECT_EQ(textField("AB", 4), "AB  ");
}

TEST(FixedWidth, ReadersCountCharacters) {
  const std::string line = "000123VA2006031500850";
  EXPECT_EQ(fieldText(line, 6, 2), "VA");
  EXPECT_EQ(fieldNumber(line, 8, 4), 2006);
  EXPECT_EQ(fieldNumber(line, 16, 3), 8);
  EXPECT_EQ(fieldText("ÑO12", 1, 3), "O12");  // a Ñ is one column
  EXPECT_EQ(fieldNumber("ÑO12", 2, 2), 12);
  EXPECT_EQ(fieldText("AB", 1, 4), "B   ");   // a short line reads as blank padded
  EXPECT_EQ(fieldText("AB", 5, 2), "  ");
  // A field of blanks is no number rather than 0, and a minus sign or an inner blank voids it.
  struct Case {
    std::string field;
    std::optional<std::int64_t> n;
  } numbers[] = {{" 42 ", 42}, {"    ", std::nullopt}, {"4 2 ", std::nullopt}, {"-1  ", std::nullopt},
                 {"0007", 7}};
  for (const Case& c : numbers) EXPECT_EQ(fieldNumber(c.field, 0, 4), c.n) << c.field;
}

}  // namespace
}  // namespace qx::files
