// Rounding of amounts: first to cents, so that binary error never turns 500.5 into 500, then to
// whole pesos with halves away from zero.
#pragma once
#include <cstdint>

namespace qx {

// Rounds v to two decimals, halves away from zero.
double roundCents(double v);
// Rounds v to whole units, halves away from zero (after rounding to cents).
std::int64_t roundPesos(double v);

}  // namespace qx
