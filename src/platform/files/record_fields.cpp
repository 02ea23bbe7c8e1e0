/*
 * Converts between values in memory and the fixed-width bytes of a record field. Amounts travel as
 * whole cents: putPacked range-checks and rounds a double, putPackedCents writes its digits, and
 * getPacked goes back through getPackedCents. The functions keep no state and check no buffer
 * sizes, so the caller must supply the full width at the pointer. Amounts that do not fit and bad
 * nibbles raise FieldError, whereas long text is cut without notice.
 */
#include "platform/files/record_fields.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/money.h"

namespace qx::files {

namespace {
// Length of the longest prefix of s of at most n bytes that does not end inside a UTF-8 character.
std::size_t cutPoint(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s.size();
  // s[cut] is the first byte left out, and a continuation byte (10xxxxxx) there means the cut
  // splits a character. With n = 2 and bytes 61 C3 B1, cut steps back to 1 and only 61 is kept.
  std::size_t cut = n;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}
}  // namespace

void putText(char* dst, std::size_t width, std::string_view s) {
  std::size_t n = cutPoint(s, width);
  std::memcpy(dst, s.data(), n);
  std::memset(dst + n, ' ', width - n);
}

std::string getText(const char* src, std::size_t width) { return std::string(src, width); }

std::string fitText(std::string_view s, std::size_t width) {
  std::string out(width, ' ');
  putText(out.data(), width, s);
  return out;
}

std::int64_t packedMaxCents(std::size_t width) {
  std::int64_t m = 1;
  // Width 2 gives 3 digits, so 999; width 9 gives 17 digits, still inside int64, but width 10
  // would overflow it.
  for (std::size_t i = 0; i < 2 * width - 1; ++i) m *= 10;
  return m - 1;
}

void putPackedCents(char* dst, std::size_t width, std::int64_t cents) {
  const bool neg = cents < 0;
  // Magnitude as unsigned so that the most negative value does not overflow.
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  if (mag > static_cast<std::uint64_t>(packedMaxCents(width)))
    throw FieldError("valor " + std::string(neg ? "-" : "") + std::to_string(mag / 100) + "." +
                     (mag % 100 < 10 ? "0" : "") + std::to_string(mag % 100) +
                     " no cabe en un campo de " + std::to_string(2 * width - 1) + " dígitos");
  // Nibbles from the right: sign first, then digits.
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  unsigned sign = (neg && mag != 0) ? 0xD : 0xC;
  out[width - 1] = static_cast<unsigned char>(((mag % 10) << 4) | sign);
  mag /= 10;
  // -12345 in width 3 becomes 12 34 5D: the last byte already holds the 5 and the sign, and each
  // earlier byte takes two digits, low nibble first.
  for (std::size_t i = width - 1; i-- > 0;) {
    unsigned lo = mag % 10;
    mag /= 10;
    unsigned hi = mag % 10;
    mag /= 10;
    out[i] = static_cast<unsigned char>((hi << 4) | lo);
  }
}

void putPacked(char* dst, std::size_t width, double v) {
  if (!std::isfinite(v)) throw FieldError("valor no numérico en un campo decimal");
  // Bounds v before the conversion: 9.0e15 is 9.0e17 cents, which int64 holds. The field's own
  // limit is applied afterwards, in putPackedCents.
  if (std::fabs(v) > 9.0e15) throw FieldError("valor fuera de rango en un campo decimal");
  putPackedCents(dst, width, qx::centsOf(v));
}

void putPacked(char* dst, std::size_t width, double v, std::string_view field) {
  try {
    putPacked(dst, width, v);
  } catch (const FieldError& e) {
    throw FieldError(std::string(field) + ": " + e.what());
  }
}

std::int64_t getPackedCents(const char* src, std::size_t width) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  std::int64_t mag = 0;
  for (std::size_t i = 0; i < width; ++i) {
    unsigned hi = in[i] >> 4, lo = in[i] & 0xF;
    if (hi > 9) throw FieldError("campo decimal dañado");
    mag = mag * 10 + hi;
    if (i + 1 < width) {
      if (lo > 9) throw FieldError("campo decimal dañado");
      mag = mag * 10 + lo;
    } else {
      if (lo < 0xA) throw FieldError("campo decimal dañado");
      if (lo == 0xB || lo == 0xD) mag = -mag;
    }
  }
  return mag;
}

double getPacked(const char* src, std::size_t width) {
  return static_cast<double>(getPackedCents(src, width)) / 100.0;
}

void putInt32(char* dst, std::int32_t v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::int32_t getInt32(const char* src) {
  std::uint32_t u = 0;
  // The cast through unsigned char keeps a byte such as 0xFF from sign-extending over the higher
  // bytes.
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(src[i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}

}  // namespace qx::files
