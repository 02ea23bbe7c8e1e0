/*
 * Checks fixed-width record fields against literal bytes: packed decimals, 32-bit integers and
 * padded text. The encoding tests fill a buffer with '?' and compare it whole, so a byte left
 * unwritten shows up, then read the bytes back through the matching getter. Values that do not fit
 * and damaged bytes must raise FieldError instead of yielding a number.
 */
#include "platform/files/record_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace qx::files {
namespace {

// Amounts are stored as cents, one digit per half byte, right-aligned, with the sign last: C for
// plus, D for minus. 1234.56 is 123456 cents, so its seven bytes end in 01 23 45 6C.
TEST(PackedDecimal, EncodesDigitsThenSignNibble) {
  struct Case {
    std::size_t width;
    double value;
    std::string bytes;
  } cases[] = {
      {7, 1234.56, std::string("\x00\x00\x00\x01\x23\x45\x6C", 7)},
      {7, -1234567.89, std::string("\x00\x00\x12\x34\x56\x78\x9D", 7)},
      {4, -0.01, std::string("\x00\x00\x00\x1D", 4)},
      {4, 0.0, std::string("\x00\x00\x00\x0C", 4)},
      {4, -0.001, std::string("\x00\x00\x00\x0C", 4)},  // rounds to zero: no negative zero
      {4, 0.125, std::string("\x00\x00\x01\x3C", 4)},   // halves away from zero
      {4, -0.125, std::string("\x00\x00\x01\x3D", 4)},
      {4, 99999.99, std::string("\x99\x99\x99\x9C", 4)},
      {6, 2.5, std::string("\x00\x00\x00\x00\x25\x0C", 6)},
      {7, 99999999999.99, std::string("\x99\x99\x99\x99\x99\x99\x9C", 7)},
  };
  for (const auto& c : cases) {
    std::string out(c.width, '?');
    putPacked(out.data(), c.width, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    // Reading back gives the value rounded to cents, not the input: 0.125 returns as 0.13.
    EXPECT_DOUBLE_EQ(getPacked(out.data(), c.width), std::round(c.value * 100) / 100) << c.value;
  }
}

TEST(PackedDecimal, RefusesWhatDoesNotFit) {
  // Four bytes hold seven digits, so 99999.99 is the limit and 100000.0 needs an eighth. Infinity
  // and NaN have no digits to store.
  struct Case {
    std::size_t width;
    double value;
  } cases[] = {{4, 100000.0}, {4, -100000.0}, {5, 10000000.0}, {4, 1.0 / 0.0}, {4, 0.0 / 0.0}};
  for (const auto& c : cases) {
    std::string out(c.width, '?');
    EXPECT_THROW(putPacked(out.data(), c.width, c.value), FieldError) << c.value;
    EXPECT_EQ(out, std::string(c.width, '?')) << "field left as it was";
  }
  std::string out(7, ' ');
  try {
    putPacked(out.data(), 4, 123456.0, "ANN:HORAS");
    FAIL();
  } catch (const FieldError& e) {
    // rfind from position 0 matches only at the start, so the field name must lead the message.
    EXPECT_EQ(std::string(e.what()).rfind("ANN:HORAS", 0), 0u) << e.what();
  }
}

// A and F read as plus, B as minus. A last nibble of 3, a digit nibble of A, and blanks are
// refused.
TEST(PackedDecimal, ReadsOtherSignNibblesAndRefusesDamage) {
  struct Case {
    std::string bytes;
    std::int64_t cents;
  } good[] = {
      {std::string("\x00\x12\x3F", 3), 123},
      {std::string("\x00\x12\x3B", 3), -123},
      {std::string("\x00\x12\x3A", 3), 123},
  };
  for (const auto& c : good) EXPECT_EQ(getPackedCents(c.bytes.data(), 3), c.cents);
  for (std::string bad : {std::string("\x00\x12\x33", 3), std::string("\x0A\x12\x3C", 3),
                          std::string("   ", 3)})
    EXPECT_THROW(getPackedCents(bad.data(), 3), FieldError);
}

TEST(Int32Field, LittleEndianSigned) {
  // 72746 is 0x00011C2A, stored lowest byte first as 2A 1C 01 00.
  struct Case {
    std::int32_t v;
    std::string bytes;
  } cases[] = {
      {4, std::string("\x04\x00\x00\x00", 4)},
      {72746, std::string("\x2A\x1C\x01\x00", 4)},
      {-1, std::string("\xFF\xFF\xFF\xFF", 4)},
      {0, std::string(4, '\0')},
  };
  for (const auto& c : cases) {
    std::string out(4, '?');
    putInt32(out.data(), c.v);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(getInt32(c.bytes.data()), c.v);
  }
}

TEST(TextField, PadsAndCutsWithoutSplittingACharacter) {
  struct Case {
    const char* in;
    std::size_t width;
    const char* out;
  } cases[] = {
      {"01", 4, "01  "}, {"ABCDEF", 4, "ABCD"}, {"", 3, "   "},
      {"Añoñ", 3, "Añ"},   // "ñ" takes two bytes
      {"Año", 2, "A "},    // the second byte of "ñ" does not fit: blank instead
  };
  for (const auto& c : cases) EXPECT_EQ(fitText(c.in, c.width), c.out) << c.in;
}

}  // namespace
}  // namespace qx::files
