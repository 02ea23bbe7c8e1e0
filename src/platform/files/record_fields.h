// The fields of fixed-length records: blank-padded texts, signed packed decimals with two
// decimals, and 32-bit day numbers. Every reader and writer of the work files goes through these,
// so the byte convention lives in one place:
// - text: UTF-8 bytes, cut on the right to the field width (never inside a character), then
//   padded with blanks;
// - packed decimal of n bytes: 2n-1 BCD digits, most significant first, then a sign nibble
//   (0xC positive, 0xD negative; 0xA, 0xE, 0xF and 0xB are read as well), the last two digits
//   being the cents;
// - day number: signed 32-bit integer, little-endian (day 4 = 1801-01-01, 0 = no date).
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qx::files {

// Raised when a value does not fit its field or stored bytes are not a valid field.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes s into dst[0..width) blank padded, cut on the right.
void putText(char* dst, std::size_t width, std::string_view s);
// The width bytes at src, blanks kept.
std::string getText(const char* src, std::size_t width);
// s as it is stored in a text field of width bytes.
std::string fitText(std::string_view s, std::size_t width);

// Largest magnitude in cents a packed field of width bytes holds (10^(2*width-1) - 1).
std::int64_t packedMaxCents(std::size_t width);
// Writes cents as a packed decimal of width bytes.
// Throws FieldError when |cents| exceeds packedMaxCents(width). REQUIRES: 1 <= width <= 9.
void putPackedCents(char* dst, std::size_t width, std::int64_t cents);
// Writes v rounded to cents (halves away from zero). Throws FieldError when v is not finite or
// does not fit; with field, the message begins with the field's name ("MEK:VALOR").
void putPacked(char* dst, std::size_t width, double v);
void putPacked(char* dst, std::size_t width, double v, std::string_view field);
// The value in cents of the packed field at src. Throws FieldError on a nibble that is not a
// digit or a sign.
std::int64_t getPackedCents(const char* src, std::size_t width);
// The value as a double (cents / 100).
double getPacked(const char* src, std::size_t width);

// Day numbers and other 32-bit integers, little-endian.
void putInt32(char* dst, std::int32_t v);
std::int32_t getInt32(const char* src);

}  // namespace qx::files
