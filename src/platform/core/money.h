// Exact money. An amount is a whole number of millionths of a peso: values come in cents (the
// work files' packed decimals, the database's amounts) and percentages in hundredths, so
// value x percentage / 100 is an exact number of millionths and sums of such products are exact.
// An amount is rounded once, at the end, to the unit of the field it is written to, halves away
// from zero: 145706.498 is 145706 pesos, never 145707 through an intermediate rounding to cents.
#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

class Money {
 public:
  constexpr Money() = default;

  static constexpr Money fromMillionths(std::int64_t m) { return Money(m); }
  static constexpr Money fromCents(std::int64_t cents) { return Money(cents * 10000); }
  // A stored amount held as a floating-point number of pesos (a database real, a packed field
  // read as double): taken to the cent, halves away from zero, so binary error never moves it.
  static Money fromPesos(double pesos);
  // cents x percent / 100, exact; percent is taken to hundredths first (66.67 is 6667).
  static Money share(std::int64_t cents, double percent);
  // The same for an amount held as pesos (taken to the cent first).
  static Money share(double pesos, double percent);
  // A decimal text ("-12.5", "+3", blanks around it) to the millionth, halves away from zero on
  // the seventh decimal; zero for a blank text or one that is not a number.
  static Money fromText(std::string_view text);

  constexpr std::int64_t millionths() const { return m_; }
  // Rounded once to whole pesos, halves away from zero.
  std::int64_t pesos() const { return roundTo(1000000); }
  // Rounded once to cents, halves away from zero.
  std::int64_t cents() const { return roundTo(10000); }
  // The amount as pesos in floating point, for a field stored as a real (rounded to cents).
  double toPesos() const { return static_cast<double>(cents()) / 100; }
  // The exact amount with six decimals ("-12.500000").
  std::string text() const;

  // This amount x a factor held in hundredths (0.87 as 87), to the millionth, halves away from
  // zero: the only rounding before the field's, and below what any field shows.
  Money times(std::int64_t hundredths) const;

  constexpr bool isZero() const { return m_ == 0; }
  constexpr bool negative() const { return m_ < 0; }

  constexpr Money operator-() const { return Money(-m_); }
  constexpr Money operator+(Money o) const { return Money(m_ + o.m_); }
  constexpr Money operator-(Money o) const { return Money(m_ - o.m_); }
  constexpr Money& operator+=(Money o) {
    m_ += o.m_;
    return *this;
  }
  constexpr Money& operator-=(Money o) {
    m_ -= o.m_;
    return *this;
  }
  constexpr auto operator<=>(const Money&) const = default;

 private:
  constexpr explicit Money(std::int64_t m) : m_(m) {}
  std::int64_t roundTo(std::int64_t unit) const;
  std::int64_t m_ = 0;
};

// A floating-point amount to whole cents, halves away from zero (what a packed field stores).
std::int64_t centsOf(double pesos);
// A percentage to whole hundredths, halves away from zero (66.67 is 6667).
std::int64_t hundredthsOf(double percent);

}  // namespace qx
