// Calendar dates as day numbers: day 4 is 1 January 1801, as the suite's other readers of the
// work files count (day 0 means "no date"). Times of day are hundredths of a second since
// midnight plus one (0 means "no time").
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

struct Ymd {
  int year = 0, month = 0, day = 0;
  bool operator==(const Ymd&) const = default;
};

// REQUIRES: ymd is a valid calendar date from 1801 on.
std::int32_t dayNumber(Ymd ymd);
std::int32_t dayNumber(int year, int month, int day);
// REQUIRES: day > 0.
Ymd ymdOf(std::int32_t day);
// True when the three numbers form a real calendar date.
bool validDate(int year, int month, int day);
// ISO "YYYY-MM-DD" of a day number; empty text for 0.
std::string isoDate(std::int32_t day);
// Day number of an ISO date ("YYYY-MM-DD", also with a time after it); 0 when blank or invalid.
std::int32_t parseIsoDate(std::string_view iso);
// The day number and the time of day (hundredths of a second since midnight, plus one) of t in
// the local time zone. The clock itself is os::Env's (platform/os/clock.h).
std::int32_t dayOf(std::chrono::system_clock::time_point t);
std::int32_t timeOf(std::chrono::system_clock::time_point t);
// The year a two-digit year (0..99) stands for: the one of its century that lies at most 20
// years after thisYear (in 2026: 46 is 2046, 47 is 1947). The browser's calendar reads two-digit
// years by the same rule.
int fullYear(int twoDigits, int thisYear);
// The date an import file's digit fields stand for, the way date arithmetic reads them: a month
// outside 1..12 carries into the year (13 is January of the next year, 0 December of the one
// before) and a day outside the month into the months around it (32 January is 1 February, day 0
// the last day of the month before). 0 (no date) when the three are zero, or when the result lies
// outside the years a database date holds here (1801..9999), so that what is stored reads back
// the same.
std::int32_t carriedDate(long long year, long long month, long long day);
// Day of the week, 0 Sunday to 6 Saturday.
int weekday(std::int32_t day);

}  // namespace qx
