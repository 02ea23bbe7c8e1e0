/*
 * Turns floating-point amounts, percentages and decimal texts into whole millionths and rounds
 * them back with integer arithmetic. Doubles go through llround once on entry, as cents or
 * hundredths; after that share(), times() and roundTo() work on integers alone.
 */
#include "platform/core/money.h"

#include <cmath>

namespace qx {

std::int64_t centsOf(double pesos) { return std::llround(pesos * 100.0); }

std::int64_t hundredthsOf(double percent) { return std::llround(percent * 100.0); }

Money Money::fromPesos(double pesos) { return fromCents(centsOf(pesos)); }

// 100 pesos at 66.67 %: 10000 x 6667 = 66670000 millionths, which is 66.67 pesos.
Money Money::share(std::int64_t cents, double percent) {
  // cents x hundredths of a percent = millionths of a peso.
  return Money(cents * hundredthsOf(percent));
}

Money Money::share(double pesos, double percent) { return share(centsOf(pesos), percent); }

Money Money::fromText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t whole = 0, frac = 0;
  int fracDigits = 0;
  bool digits = false, point = false, roundUp = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
      } else if (fracDigits < 6) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      } else if (fracDigits == 6) {
        roundUp = c >= '5';  // halves away from zero, on the seventh decimal
        ++fracDigits;
      }
    } else {
      return Money();
    }
  }
  // A blank text, a lone sign or a lone point gets here without a digit.
  if (!digits) return Money();
  // Scales a short fraction to six digits: "12.5" leaves frac at 5 after one digit, and five more
  // steps make it 500000.
  for (int k = fracDigits < 6 ? fracDigits : 6; k < 6; ++k) frac *= 10;
  const std::int64_t m = whole * 1000000 + frac + (roundUp ? 1 : 0);
  return Money(negative ? -m : m);
}

std::string Money::text() const {
  // Negated as unsigned, so that even the lowest 64-bit value has a magnitude.
  const std::uint64_t mag = m_ < 0 ? 0 - static_cast<std::uint64_t>(m_) : static_cast<std::uint64_t>(m_);
  std::string frac = std::to_string(mag % 1000000);
  return (m_ < 0 ? "-" : "") + std::to_string(mag / 1000000) + "." + std::string(6 - frac.size(), '0') + frac;
}

Money Money::times(std::int64_t hundredths) const {
  // The product can need more than 64 bits before the division by 100 shrinks it.
  const __int128 p = static_cast<__int128>(m_) * hundredths;
  const __int128 mag = p < 0 ? -p : p;
  const auto r = static_cast<std::int64_t>((mag + 50) / 100);
  return Money(p < 0 ? -r : r);
}

std::int64_t Money::roundTo(std::int64_t unit) const {
  const std::int64_t mag = m_ < 0 ? -m_ : m_;
  // Half a unit is added to the magnitude: 145706498000 + 500000, divided by 1000000, gives
  // 145706.
  const std::int64_t r = (mag + unit / 2) / unit;
  return m_ < 0 ? -r : r;
}

}  // namespace qx
