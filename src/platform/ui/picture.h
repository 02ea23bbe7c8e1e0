// Display pictures: how a value is shown in a window or a report, and how a typed text is read
// back. One picture kind per family:
//
//   sN        text of N characters (blank padded, cut on the right, UTF-8 aware)
//   n-N       number in N positions, leading minus for negatives, commas between groups of three
//   n-N.d     the same with d decimals (the point and decimals count in N)
//   nN, nN.d  the same without sign: a negative value does not fit and shows as N "#"
//   n0N       N digits with leading zeros, no grouping (n0N.d with decimals)
//   n$N       currency: "$" right before the number, grouped (n-$N also shows a minus)
//   d6.  D6.  dates: dd.mm.yy and dd.mm.yyyy (no date shows blank)
//   tN        time of day: t1 hh:mm, t4 hh:mm:ss; a trailing "." writes dots instead of colons
//
// Values travel as text, the same text a binding gives (window.h): a text as it is, a number in
// decimal form ("-1234.5"), a date as its day number ("0" = no date, platform/core/date.h), a time
// as its clock number. Numbers are right-aligned in their N positions and rounded to their decimals
// halves away from zero; a number that needs more than N positions shows as N "#". A leading "@"
// is accepted and ignored ("@n-12").
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qx::ui {

class Picture {
 public:
  enum class Kind { Text, Number, Date, Time };

  // The empty picture: values are shown as they are.
  Picture() = default;
  // REQUIRES: pattern is a picture of the forms above (else std::invalid_argument).
  explicit Picture(std::string_view pattern);
  // The picture of pattern, or nothing when pattern is not one.
  static std::optional<Picture> make(std::string_view pattern);

  // The picture as written (without "@"); empty for the empty picture.
  const std::string& pattern() const { return pattern_; }
  Kind kind() const { return kind_; }
  bool empty() const { return pattern_.empty(); }
  // Characters the formatted value takes (0 for the empty picture).
  int width() const { return width_; }
  int decimals() const { return decimals_; }

  // The value as shown: exactly width() characters. A number or date value that is not a number
  // counts as 0.
  std::string format(std::string_view value) const;
  std::string format(double number) const;

  // Reads a typed text back into the value text; nothing when the text does not fit the picture
  // (not a number, a minus in an unsigned picture, not a calendar date or time). Blank reads as
  // the empty text, 0, no date or no time. Grouping commas and "$" are allowed when typed.
  std::optional<std::string> read(std::string_view typed) const;

 private:
  std::string pattern_;
  Kind kind_ = Kind::Text;
  int width_ = 0;
  int decimals_ = 0;
  bool signed_ = false;
  bool zeros_ = false;
  bool currency_ = false;
  bool longYear_ = false;  // D6.: four-digit year
  bool seconds_ = false;   // t4: seconds shown
  char sep_ = 0;           // date and time separator
};

}  // namespace qx::ui
