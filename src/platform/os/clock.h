// Today and the time of day by the Env's clock, so that a test can fix the date.
#pragma once
#include <cstdint>

namespace qx::os {

// Today's day number, in the local time zone.
std::int32_t today();
// The time of day: hundredths of a second since midnight, plus one.
std::int32_t clockNow();

}  // namespace qx::os
