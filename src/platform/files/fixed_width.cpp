/*
 * Formats amounts, texts and dates as fixed-width fields and cuts such fields back out of a line.
 * Writers return exactly the width asked for, and fieldNumber parses what fieldText cuts.
 */
#include "platform/files/fixed_width.h"

#include "platform/core/date.h"
#include "platform/core/text.h"

namespace qx::files {

std::string pesosField(Money v, std::size_t width) {
  std::int64_t m = v.pesos();
  if (m < 0) m = -m;
  std::string digits = std::to_string(m);
  // 12345 gives "012345" in width 6 and "####" in width 4.
  if (digits.size() > width) return std::string(width, '#');
  return std::string(width - digits.size(), '0') + digits;
}

// Carries the sign that pesosField drops.
std::string signField(Money v) { return v.negative() ? "N" : " "; }

std::string textField(std::string_view s, std::size_t width) { return u8pad(s, width); }

std::string twoDigits(long n) {
  if (n < 0) n = 0;
  n %= 100;
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

LineDate lineDate(std::int32_t day) {
  Ymd d = day > 0 ? ymdOf(day) : Ymd{};
  LineDate out;
  out.day = twoDigits(d.day);
  out.month = twoDigits(d.month);
  out.year2 = twoDigits(d.year);
  // For 2007, year2 is "07" and year1 is "7".
  out.year1 = std::string(1, static_cast<char>('0' + d.year % 10));
  return out;
}

std::string fieldText(std::string_view line, std::size_t offset, std::size_t width) {
  // Skip offset characters, never splitting one.
  std::size_t i = 0;
  // An offset past the end stops at line.size(), so substr gets a valid position and the field
  // comes out blank.
  for (std::size_t chars = 0; i < line.size() && chars < offset; ++chars) {
    ++i;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  }
  return u8pad(line.substr(i), width);
}

std::optional<std::int64_t> fieldNumber(std::string_view line, std::size_t offset, std::size_t width) {
  const std::string f = fieldText(line, offset, width);
  std::string_view t = f;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // Eighteen digits stay below 10^18, so n cannot overflow 64 bits.
  if (t.empty() || t.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : t) {
    // A sign or an inner blank also refuses the field: " 042 " gives 42, "-5" nothing.
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace qx::files
