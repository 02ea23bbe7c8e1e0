/*
 * Checks the row buffer of a table: typed fields reached by name, prefixed name or index, with
 * values cut, narrowed or converted on the way in. An unknown field or a wrong type throws
 * std::logic_error. value() and setValue() pass fields in the form the database stores, and
 * clear() resets the fields and the row id.
 */
#include "suite/dictionary/record.h"

#include <gtest/gtest.h>

#include "platform/core/date.h"
#include "tiny_tables.h"

namespace qx::dict {
namespace {

using testing::tinyTable;

TEST(Record, TextIsCutToWidthWithoutTrailingBlanks) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"AB", "AB"},
      {"AB  ", "AB"},
      {" AB", " AB"},           // leading blanks stay
      {"ABCDEF", "ABCD"},       // cut on the right
      {"ABC DEF", "ABC"},       // cut, then the blank at the cut goes
      {"ÑÑÑÑÑ", "ÑÑÑÑ"},        // width is in characters, a character is never split
      {"", ""},
  };
  Record r(tinyTable());
  for (const auto& c : cases) {
    r.setText("CODE", c.in);
    EXPECT_EQ(r.text("CODE"), c.out) << c.in;
  }
}

TEST(Record, ByNameByIndexAndPrefixedName) {
  Record r(tinyTable());
  r.setReal("qtt:amt", 12.5);
  EXPECT_EQ(r.real(2), 12.5);
  EXPECT_EQ(r.index("QTT:NAME"), 1);
  // Just the low byte is kept: 257 - 256 = 1.
  r.setFlag("ACTIVO", 257);
  EXPECT_EQ(r.flag("ACTIVO"), 1);  // a byte
  EXPECT_THROW(r.text("NOPE"), std::logic_error);
  EXPECT_THROW(r.real("CODE"), std::logic_error);  // wrong type
  EXPECT_THROW(r.setText(99, "x"), std::logic_error);
}

TEST(Record, ValuesAsStoredAndBack) {
  Record r(tinyTable());
  r.setDate("DAY", dayNumber(2024, 2, 29));
  r.setLng("NUM", -5);
  // Dates go out as ISO text and longs as 64-bit integers; day number 0 goes out as null.
  EXPECT_EQ(std::get<std::string>(r.value(3)), "2024-02-29");
  EXPECT_EQ(std::get<std::int64_t>(r.value(4)), -5);
  r.setDate("DAY", 0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r.value(3)));  // no date is null

  r.setValue(3, std::string("2023-12-31"));
  EXPECT_EQ(r.date("DAY"), dayNumber(2023, 12, 31));
  r.setValue(0, std::string("LONGER  "));
  EXPECT_EQ(r.text(0), "LONG");
  // The fraction is dropped, not rounded: 7.9 gives 7.
  r.setValue(4, 7.9);
  EXPECT_EQ(r.lng(4), 7);
  r.setValue(2, db::Value());
  EXPECT_EQ(r.real(2), 0.0);

  r.setId(9);
  Record copy(tinyTable());
  copy.assign(r);
  EXPECT_EQ(copy.id(), 9);
  EXPECT_EQ(copy.text(0), "LONG");
  r.clear();
  EXPECT_EQ(r.id(), 0);
  EXPECT_EQ(r.text(0), "");
  EXPECT_EQ(r.date(3), 0);
}

}  // namespace
}  // namespace qx::dict
