// Fields of fixed-width lines: the writers of the interface files and the readers of the import
// files. Widths and offsets count characters; in the file each character is one byte of the
// installation's code page (code_page.h), so they count the file's columns too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/money.h"

namespace qx::files {

// ---- writing ----

// The magnitude of v rounded once to whole pesos (halves away from zero), leading zeros, width
// characters. A magnitude with more digits than the field has is written as width "#", so that
// the line keeps its length and no receiver takes a cut number for a real one.
std::string pesosField(Money v, std::size_t width);
// "N" when v is negative, else a blank.
std::string signField(Money v);
// s left-justified, blank-padded and cut on the right to width characters.
std::string textField(std::string_view s, std::size_t width);
// n as two digits with a leading zero (its last two digits when larger; 0 for a negative n).
std::string twoDigits(long n);

// The parts of a date a layout writes.
struct LineDate {
  std::string day, month;  // two digits each
  std::string year2;       // last two digits of the year
  std::string year1;       // last digit of the year
};
// The parts of a day number (0, no date, gives zeros).
LineDate lineDate(std::int32_t day);

// ---- reading ----

// The width characters of line from offset (0-based), blank padded when the line is shorter.
std::string fieldText(std::string_view line, std::size_t offset, std::size_t width);
// The field as a whole number: digits only, blanks around them allowed; nullopt for a field that
// is blank or holds anything else.
std::optional<std::int64_t> fieldNumber(std::string_view line, std::size_t offset, std::size_t width);

}  // namespace qx::files
