#include "platform/core/money.h"

#include <cmath>

namespace qx {

std::int64_t centsOf(double pesos) { return std::llround(pesos * 100.0); }

std::int64_t hundredthsOf(double percent) { return std::llround(percent * 100.0); }

Money Money::fromPesos(double pesos) { return fromCents(centsOf(pesos)); }

Money Money::share(std::int64_t cents, double percent) {
  // cents x hundredths of a percent = millionths of a peso.
  return Money(cents * hundredthsOf(percent));
}

Money Money::share(double pesos, double percent) { return share(centsOf(pesos), percent); }

std::int64_t Money::roundTo(std::int64_t unit) const {
  const std::int64_t mag = m_ < 0 ? -m_ : m_;
  const std::int64_t r = (mag + unit / 2) / unit;
  return m_ < 0 ? -r : r;
}

}  // namespace qx
