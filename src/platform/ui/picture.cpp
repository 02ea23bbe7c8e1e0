/*
 * Parses a display pattern once, in the constructor, into a kind, a width and a few flags, which
 * format and read then work from. format turns value text into screen text, and read turns typed
 * text back into value text, or gives nothing when it does not fit. Both branch on the kind. Dates
 * and times travel as whole numbers written as text, with 0 for none, so both directions must
 * agree on the same numbering.
 */
#include "platform/ui/picture.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/os/clock.h"

namespace qx::ui {
namespace {

// Compares directly because std::isdigit is undefined for negative char values, which the bytes of
// UTF-8 text can be.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at s[i...]; -1 when there are none.
int digitsAt(std::string_view s, std::size_t& i) {
  // Moves i past the digits it takes, six at most, so v cannot overflow. A seventh digit stays
  // unread, and the constructor then rejects the pattern for its leftover text.
  std::size_t start = i;
  int v = 0;
  while (i < s.size() && isDigit(s[i]) && i - start < 6) v = v * 10 + (s[i++] - '0');
  return i == start ? -1 : v;
}

// The whole text must be a finite number: "12abc" gives 0, not 12, and so do "inf" and "nan".
double valueOf(std::string_view text) {
  std::string t = trimmed(text);
  if (t.empty()) return 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return 0;
  return v;
}

std::string hashes(int n) { return std::string(static_cast<std::size_t>(n), '#'); }

std::string group3(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes in where the digits still to come are a multiple of three. "1234567" gets one
    // at i = 1 (six left) and one at i = 4 (three left), giving 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Splits "12.05.2005" (separators . / - :) or a run of digits into numbers; false when neither.
bool splitParts(const std::string& t, std::vector<std::string>& parts) {
  // Starts with one empty part, and each separator opens another. Empty text and a leading,
  // trailing or doubled separator therefore leave an empty part, which fails below.
  parts.assign(1, {});
  for (char c : t) {
    if (isDigit(c)) parts.back() += c;
    else if (c == '.' || c == '/' || c == '-' || c == ':') parts.emplace_back();
    else return false;
  }
  for (const auto& p : parts)
    if (p.empty()) return false;
  return true;
}

}  // namespace

std::optional<Picture> Picture::make(std::string_view pattern) {
  try {
    return Picture(pattern);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

Picture::Picture(std::string_view pattern) {
  std::string s = trimmed(pattern);
  if (!s.empty() && s[0] == '@') s.erase(0, 1);
  auto bad = [&] { return std::invalid_argument("picture no válida: " + std::string(pattern)); };
  if (s.empty()) throw bad();
  // i walks the pattern after its letter. Each case takes what it knows, and the check after the
  // switch rejects any rest, as in "s10x".
  std::size_t i = 1;
  switch (s[0]) {
    case 's':
    case 'S':
      kind_ = Kind::Text;
      width_ = digitsAt(s, i);
      if (width_ <= 0) throw bad();
      break;
    case 'n':
    case 'N':
      kind_ = Kind::Number;
      while (i < s.size() && (s[i] == '-' || s[i] == '$')) {
        if (s[i] == '-') signed_ = true;
        else currency_ = true;
        ++i;
      }
      // A 0 is a flag only when another digit follows: "n05" is five zero-filled positions, while
      // in "n0" the 0 is read as the width and rejected.
      if (i + 1 < s.size() && s[i] == '0' && isDigit(s[i + 1])) {
        zeros_ = true;
        ++i;
      }
      width_ = digitsAt(s, i);
      if (width_ <= 0) throw bad();
      if (i < s.size() && s[i] == '.') {
        ++i;
        decimals_ = digitsAt(s, i);
        // The width must hold at least one whole digit and the point besides the decimals, so
        // "n5.3" is accepted and "n4.3" is not.
        if (decimals_ < 0 || decimals_ > 9 || decimals_ + 2 > width_) throw bad();
      }
      break;
    case 'd':
    case 'D': {
      kind_ = Kind::Date;
      if (digitsAt(s, i) != 6) throw bad();
      // The letter's case matters only for dates; the other kinds read both cases alike.
      longYear_ = s[0] == 'D';
      sep_ = '/';
      width_ = longYear_ ? 10 : 8;
      if (i < s.size() && (s[i] == '.' || s[i] == '-' || s[i] == '/')) sep_ = s[i++];
      break;
    }
    case 't':
    case 'T': {
      kind_ = Kind::Time;
      int n = digitsAt(s, i);
      if (n != 1 && n != 4) throw bad();
      seconds_ = n == 4;
      width_ = seconds_ ? 8 : 5;
      sep_ = ':';
      if (i < s.size() && (s[i] == '.' || s[i] == ':')) sep_ = s[i++];
      break;
    }
    default:
      throw bad();
  }
  if (i != s.size()) throw bad();
  pattern_ = s;
}

std::string Picture::format(std::string_view value) const {
  switch (kind_) {
    case Kind::Text:
      return empty() ? std::string(value) : u8pad(value, static_cast<std::size_t>(width_));
    case Kind::Number:
      return format(valueOf(value));
    case Kind::Date: {
      double v = valueOf(value);
      // The range test comes before the cast, so the number fits 32 bits. Values outside it show
      // as blanks of full width.
      if (v < 1 || v > 3000000) return std::string(width_, ' ');
      Ymd d = ymdOf(static_cast<std::int32_t>(v));
      char buf[32];
      if (longYear_)
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d.day, sep_, d.month, sep_, d.year);
      else
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", d.day, sep_, d.month, sep_, d.year % 100);
      return buf;
    }
    case Kind::Time: {
      double v = valueOf(value);
      if (v < 1) return std::string(width_, ' ');
      // The clock number counts hundredths of a second, with midnight as 1. 4530001 gives 45300
      // seconds, shown as 12:35. Numbers past one day wrap round.
      long secs = static_cast<long>((static_cast<long long>(v) - 1) / 100) % 86400;
      char buf[32];
      if (seconds_)
        std::snprintf(buf, sizeof buf, "%02ld%c%02ld%c%02ld", secs / 3600, sep_, secs / 60 % 60, sep_, secs % 60);
      else
        std::snprintf(buf, sizeof buf, "%02ld%c%02ld", secs / 3600, sep_, secs / 60 % 60);
      return buf;
    }
  }
  return std::string(value);
}

std::string Picture::format(double number) const {
  if (kind_ != Kind::Number) return format(std::string_view(std::to_string(number)));
  double scaled = number * std::pow(10.0, decimals_);
  // Cents first, so that binary error never turns a half into less than a half.
  scaled = std::round(scaled * 100.0) / 100.0;
  // The limit keeps llround and the negation below within long long.
  if (!std::isfinite(scaled) || std::fabs(scaled) > 9e17) return hashes(width_);
  long long q = std::llround(scaled);
  // The sign is taken after rounding, so -0.004 with two decimals shows as 0.00 even in an
  // unsigned picture.
  bool neg = q < 0;
  if (neg && !signed_) return hashes(width_);
  std::string digits = std::to_string(neg ? -q : q);
  // Guarantees a digit before the point: q = 5 with two decimals becomes "005" and then "0.05".
  if (static_cast<int>(digits.size()) <= decimals_)
    digits.insert(0, static_cast<std::size_t>(decimals_ + 1) - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - decimals_);
  std::string body = zeros_ ? whole : group3(whole);
  if (decimals_ > 0) body += "." + digits.substr(digits.size() - decimals_);
  std::string prefix = std::string(neg ? "-" : "") + (currency_ ? "$" : "");
  int len = static_cast<int>(prefix.size() + body.size());
  if (len > width_) return hashes(width_);
  std::string fill(static_cast<std::size_t>(width_ - len), zeros_ ? '0' : ' ');
  // Zeros go between sign and digits, blanks before the sign: -42 in five positions is "-0042" or
  // "  -42".
  return zeros_ ? prefix + fill + body : fill + prefix + body;
}

std::optional<std::string> Picture::read(std::string_view typed) const {
  std::string t = trimmed(typed);
  switch (kind_) {
    case Kind::Text:
      if (empty()) return std::string(typed);
      // u8pad cuts to the width but also pads, so the padding is taken off again. Leading blanks
      // stay as typed.
      return rtrimmed(u8pad(typed, static_cast<std::size_t>(width_)));
    case Kind::Number: {
      std::string n;
      for (char c : t)
        if (c != ',' && c != '$' && c != ' ') n += c;
      if (n.empty()) return std::string("0");
      std::size_t i = 0;
      bool neg = false;
      if (n[0] == '-') {
        neg = true;
        i = 1;
      }
      // Only digits and one point may follow the optional minus, which keeps exponents,
      // hexadecimal and "inf" away from strtod.
      bool digit = false, point = false;
      for (std::size_t k = i; k < n.size(); ++k) {
        if (isDigit(n[k])) digit = true;
        else if (n[k] == '.' && !point) point = true;
        else return std::nullopt;
      }
      if (!digit) return std::nullopt;
      double v = std::strtod(n.c_str(), nullptr);
      if (neg && !signed_ && v != 0) return std::nullopt;
      double p = std::pow(10.0, decimals_);
      // Rounds in the same two steps as format, so that halves fall the same way in both
      // directions.
      double r = static_cast<double>(std::llround(std::round(v * p * 100.0) / 100.0)) / p;
      if (r == 0) r = 0;  // no "-0"
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", decimals_, r);
      return std::string(buf);
    }
    case Kind::Date: {
      if (t.empty()) return std::string("0");
      std::vector<std::string> parts;
      if (!splitParts(t, parts)) return std::nullopt;
      std::string d, m, y;
      if (parts.size() == 3) {
        d = parts[0], m = parts[1], y = parts[2];
      } else if (parts.size() == 1 && (t.size() == 6 || t.size() == 8)) {
        // Without separators the positions decide: "12052005" splits into 12, 05 and 2005, and
        // "120505" into 12, 05 and 05.
        d = t.substr(0, 2), m = t.substr(2, 2), y = t.substr(4);
      } else {
        return std::nullopt;
      }
      if (d.size() > 2 || m.size() > 2 || (y.size() != 2 && y.size() != 4)) return std::nullopt;
      int year = std::atoi(y.c_str());
      // A two-digit year is completed with the current year as reference, so the result depends on
      // when it is read.
      if (y.size() == 2) year = fullYear(year, ymdOf(os::today()).year);
      int month = std::atoi(m.c_str()), day = std::atoi(d.c_str());
      // The date is checked before it is numbered, so 31.02.2005 is refused.
      if (year < 1801 || !validDate(year, month, day)) return std::nullopt;
      return std::to_string(dayNumber(year, month, day));
    }
    case Kind::Time: {
      if (t.empty()) return std::string("0");
      std::vector<std::string> parts;
      if (!splitParts(t, parts) || parts.size() < 2 || parts.size() > 3) return std::nullopt;
      for (const auto& p : parts)
        if (p.size() > 2) return std::nullopt;
      int h = std::atoi(parts[0].c_str()), mi = std::atoi(parts[1].c_str());
      int s = parts.size() == 3 ? std::atoi(parts[2].c_str()) : 0;
      if (h > 23 || mi > 59 || s > 59) return std::nullopt;
      // The inverse of format: 12:35 gives 45300 seconds and so 4530001. The added 1 keeps
      // midnight apart from 0, no time.
      return std::to_string((h * 3600L + mi * 60L + s) * 100L + 1);
    }
  }
  return std::nullopt;
}

}  // namespace qx::ui
