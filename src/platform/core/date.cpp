/*
 * Converts between calendar dates and day numbers, with validation, ISO text, local clock time and
 * carrying of out-of-range months and days built on top. Two inverse functions count days from
 * 1970, and kEpoch shifts that count so that day 0 is 28 December 1800. Functions that read or
 * compose dates return 0 when there is none.
 */
#include "platform/core/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qx {
namespace {
// Days from the civil epoch 1970-01-01 (Howard Hinnant's algorithm).
long long daysFromCivil(int y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to round down.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of a year that begins in March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1 January 1970.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}
Ymd civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing. Day 1460, the leap day ending the fourth year, gives
  // (1460 - 1) / 365 = 3, still that year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Reverses the month formula: day 306 gives 1532 / 153 = 10, which is January.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp + (mp < 10 ? 3 : -9);
  return Ymd{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}
// 1800-12-28 is day 0.
const long long kEpoch = daysFromCivil(1800, 12, 28);
}  // namespace

std::int32_t dayNumber(Ymd v) { return static_cast<std::int32_t>(daysFromCivil(v.year, v.month, v.day) - kEpoch); }
std::int32_t dayNumber(int y, int m, int d) { return dayNumber(Ymd{y, m, d}); }
Ymd ymdOf(std::int32_t day) { return civilFromDays(day + kEpoch); }

bool validDate(int y, int m, int d) {
  // Starting at 1801 keeps the day number of a valid date at 4 or more, clear of the 0 for no
  // date.
  if (y < 1801 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int n = len[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) n = 29;
  return d <= n;
}

std::string isoDate(std::int32_t day) {
  if (day <= 0) return {};
  Ymd v = ymdOf(day);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", v.year, v.month, v.day);
  return b;
}

std::int32_t parseIsoDate(std::string_view s) {
  int y = 0, m = 0, d = 0;
  // Only the first ten characters are read. A well-formed but impossible date such as 2023-02-29
  // also gives 0.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return 0;
  for (int i : {0, 1, 2, 3}) { if (s[i] < '0' || s[i] > '9') return 0; y = y * 10 + (s[i] - '0'); }
  for (int i : {5, 6}) { if (s[i] < '0' || s[i] > '9') return 0; m = m * 10 + (s[i] - '0'); }
  for (int i : {8, 9}) { if (s[i] < '0' || s[i] > '9') return 0; d = d * 10 + (s[i] - '0'); }
  return validDate(y, m, d) ? dayNumber(y, m, d) : 0;
}

std::int32_t dayOf(std::chrono::system_clock::time_point now) {
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  return dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::int32_t timeOf(std::chrono::system_clock::time_point now) {
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto cs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  // 14:05:09.237 gives 50709 seconds, so 5070900 + 23 + 1 = 5070924. The added 1 keeps midnight
  // apart from 0.
  return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 + static_cast<int>(cs) + 1;
}

int fullYear(int twoDigits, int thisYear) {
  int year = thisYear - thisYear % 100 + twoDigits;
  // The other branch serves the end of a century: in 2090, 5 first gives 2005, which is 80 or more
  // years back, and becomes 2105.
  if (year > thisYear + 20) year -= 100;
  else if (year <= thisYear - 80) year += 100;
  return year;
}

// A year of 10000 is let through because month 0 brings it back to December 9999.
std::int32_t carriedDate(long long year, long long month, long long day) {
  if (year == 0 && month == 0 && day == 0) return 0;
  // Far outside the range: no carrying brings it back, and the sums below stay small.
  if (year < 0 || year > 10000 || month < -1000 || month > 1000 || day < -100000 || day > 100000) return 0;
  // Months are counted from 0 across years: 2024 with month 13 gives 24300, hence year 2025 and
  // month 1. Negative counts are shifted by 11 to round down.
  long long m0 = year * 12 + (month - 1);
  long long y = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  long long m = m0 - y * 12 + 1;
  const long long first = daysFromCivil(static_cast<int>(y), static_cast<unsigned>(m), 1) - kEpoch;
  // Adding days to the first of the month does the carrying: 32 January is 31 days after 1
  // January.
  const long long d = first + day - 1;
  const long long lowest = dayNumber(1801, 1, 1), highest = dayNumber(9999, 12, 31);
  if (d < lowest || d > highest) return 0;
  return static_cast<std::int32_t>(d);
}

// day + kEpoch counts from 1 January 1970, a Thursday, hence the 4 in 11; the other 7 keeps a
// negative remainder from giving a negative result. Day 4 gives remainder 0 and so 4, Thursday.
int weekday(std::int32_t day) { return static_cast<int>(((day + kEpoch) % 7 + 11) % 7); }

}  // namespace qx
