#include "platform/core/money.h"

#include <cmath>

namespace qx {

double roundCents(double v) { return std::round(v * 100.0) / 100.0; }

std::int64_t roundPesos(double v) {
  // Work in integer cents so the half is exact.
  const long long cents = std::llround(v * 100.0);
  const long long mag = cents < 0 ? -cents : cents;
  const long long pesos = (mag + 50) / 100;
  return cents < 0 ? -pesos : pesos;
}

}  // namespace qx
