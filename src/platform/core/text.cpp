/*
 * Pads, trims, compares and replaces texts by byte, except in u8len() and u8pad(), which count
 * UTF-8 characters. textEq(), textCmp() and the trimming copies build on rtrim(), so trailing
 * blanks and NULs count for nothing there; sameName() does not, and needs equal lengths.
 */
#include "platform/core/text.h"

#include <algorithm>

namespace qx {

std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

std::string_view rtrim(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return s.substr(0, e);
}

std::string rtrimmed(std::string_view s) { return std::string(rtrim(s)); }

std::string trimmed(std::string_view s) {
  s = rtrim(s);
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return std::string(s.substr(b));
}

std::string upper(std::string_view s) {
  std::string r(s);
  // Only the bytes a to z change, so accented UTF-8 letters pass through as they are.
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool textEq(std::string_view a, std::string_view b) { return rtrim(a) == rtrim(b); }

int textCmp(std::string_view a, std::string_view b) {
  int c = rtrim(a).compare(rtrim(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty text is found at every position, so the loop below would never end.
  if (from.empty()) return s;
  std::size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Continues after the inserted text, so a replacement that contains from is not replaced
    // again.
    p += to.size();
  }
  return s;
}

std::size_t u8len(std::string_view s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character; counting the others counts characters.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string u8pad(std::string_view s, std::size_t n) {
  std::size_t chars = 0, i = 0;
  while (i < s.size() && chars < n) {
    // Takes the lead byte, then its continuation bytes, so the cut falls between characters.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  std::string r(s.substr(0, i));
  r.append(n - chars, ' ');
  return r;
}

}  // namespace qx
