#include "suite/qsf55/log_block.h"

namespace qx::qsf55 {

namespace {

constexpr char32_t kByteBase = 0x100;

void putUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 character starting at s[i] (its code point in cp), or 0.
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool standsForByte(char32_t cp) { return cp >= kByteBase && cp < kByteBase + 0x100; }

}  // namespace

std::string encodeLogBlock(std::string_view block) {
  std::string out;
  out.reserve(block.size() + block.size() / 2);
  for (std::size_t i = 0; i < block.size();) {
    unsigned char c = static_cast<unsigned char>(block[i]);
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t n = c >= 0x80 ? utf8At(block, i, cp) : 0;
    if (n > 0 && !standsForByte(cp)) {
      out.append(block.substr(i, n));
      i += n;
      continue;
    }
    putUtf8(out, kByteBase + c);
    ++i;
  }
  return out;
}

std::string decodeLogBlock(std::string_view stored, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < stored.size();) {
    char32_t cp = 0;
    std::size_t n = utf8At(stored, i, cp);
    if (n == 0) {
      // Not written by encodeLogBlock: kept as it is.
      out += stored[i++];
      continue;
    }
    if (standsForByte(cp)) out += static_cast<char>(cp - kByteBase);
    else out.append(stored.substr(i, n));
    i += n;
  }
  if (out.size() < size) out.resize(size, ' ');
  return out;
}

}  // namespace qx::qsf55
