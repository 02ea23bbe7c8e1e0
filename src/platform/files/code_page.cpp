/*
 * Converts text between UTF-8 and one single-byte code page shared by the whole process. iconv is
 * used just while a table is built; after that, conversions are lookups in an immutable table held
 * by a shared pointer. setCodePage puts a new table in place, and the first lookup without one
 * builds the default. Pure ASCII text is copied without any table.
 */
#include "platform/files/code_page.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qx::files {

namespace {

// A code page as two tables, built once through iconv: what each byte reads as, and the byte of
// each character above ASCII.
struct Table {
  std::string name;
  // Indexed by the unsigned byte value.
  std::array<std::string, 256> utf8;              // empty: undefined byte
  std::unordered_map<char32_t, char> bytes;       // characters from U+0080 on
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Feeds the 256 byte values to iconv one at a time and records each result in both directions.
// Returns null with the reason in why when the page is unknown, is not single-byte or moves an
// ASCII character, so both conversions may pass ASCII through.
std::shared_ptr<const Table> build(std::string_view name, std::string& why) {
  // Naming the byte order keeps iconv from writing a byte order mark, so one character is exactly
  // 4 bytes of output, which the test of n relies on.
  iconv_t cd = iconv_open("UTF-32LE", std::string(name).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    why = "código de página desconocido: " + std::string(name);
    return nullptr;
  }
  auto t = std::make_shared<Table>();
  t->name = std::string(name);
  for (int b = 0; b < 256; ++b) {
    // Resets the conversion state, so a byte that failed or was left incomplete cannot affect the
    // next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char* ip = &in;
    std::size_t il = 1;
    unsigned char out[16];
    char* op = reinterpret_cast<char*>(out);
    std::size_t ol = sizeof out;
    const bool converted = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    // EINVAL: the byte starts a sequence of several, so the code page is not single-byte.
    if (!converted && b >= 0x80 && errno != EINVAL) continue;
    const std::size_t n = sizeof out - ol;
    if (!converted || n != 4) {
      iconv_close(cd);
      why = "el código de página " + std::string(name) + " no es de un byte por carácter";
      return nullptr;
    }
    // Byte 0x80 of Windows-1252 comes out as AC 20 00 00, giving U+20AC, stored as E2 82 AC. The
    // cast keeps the top shift out of signed int.
    const char32_t c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    if (b < 0x80 && c != static_cast<char32_t>(b)) {
      iconv_close(cd);
      why = "el código de página " + std::string(name) + " no conserva los caracteres ASCII";
      return nullptr;
    }
    appendUtf8(t->utf8[b], c);
    // emplace keeps the first entry, so if two bytes read as the same character, the lower one is
    // written.
    if (c >= 0x80) t->bytes.emplace(c, static_cast<char>(b));
  }
  iconv_close(cd);
  return t;
}

std::mutex setMu;
std::atomic<std::shared_ptr<const Table>> current;

std::shared_ptr<const Table> table() {
  std::shared_ptr<const Table> t = current.load();
  if (t) return t;
  // The second load under the lock keeps a late default from replacing a page that setCodePage
  // stored meanwhile.
  std::lock_guard lock(setMu);
  t = current.load();
  if (!t) {
    std::string why;
    t = build(kDefaultCodePage, why);
    current.store(t);
  }
  return t;
}

// The next character of s from i (advanced past it); false for a byte that starts no valid
// UTF-8 sequence (i advanced by one).
bool nextChar(std::string_view s, std::size_t& i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: C3 B1 has C3 >> 5 == 6, so two bytes, and 3 << 6 |
  // 0x31 is U+00F1. i must be below s.size().
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return false;
  }
  c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
  for (int k = 1; k < len; ++k) {
    const auto x = static_cast<unsigned char>(s[i + k]);
    if ((x >> 6) != 2) {
      // Skips just the lead byte, so the byte that broke the sequence is tried as a start: E2 41
      // gives "?" and then "A".
      ++i;
      return false;
    }
    c = c << 6 | (x & 0x3F);
  }
  i += len;
  return true;
}

bool ascii(std::string_view s) {
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

}  // namespace

bool setCodePage(std::string_view name, std::string* why) {
  std::string reason;
  // Built before the lock is taken, so a refused name leaves current untouched.
  std::shared_ptr<const Table> t = build(name, reason);
  if (!t) {
    if (why) *why = reason;
    return false;
  }
  std::lock_guard lock(setMu);
  current.store(std::move(t));
  return true;
}

std::string codePage() { return table()->name; }

std::string toCodePage(std::string_view utf8) {
  if (ascii(utf8)) return std::string(utf8);
  std::shared_ptr<const Table> t = table();
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    if (!nextChar(utf8, i, c)) {
      out += '?';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      auto it = t->bytes.find(c);
      out += it == t->bytes.end() ? '?' : it->second;
    }
  }
  return out;
}

std::string fromCodePage(std::string_view bytes) {
  if (ascii(bytes)) return std::string(bytes);
  // One table serves the whole call and stays alive here even if setCodePage swaps it meanwhile.
  std::shared_ptr<const Table> t = table();
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const std::string& u = t->utf8[static_cast<unsigned char>(ch)];
    if (u.empty())
      out += '?';
    else
      out += u;
  }
  return out;
}

}  // namespace qx::files
