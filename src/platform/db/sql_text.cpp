/*
 * Prepares SQL and connection text as plain strings, without touching a database. One function
 * walks a statement once, copying quoted parts and comments whole and numbering the question marks
 * that remain; the other cuts the password out of a location, first before the host and then among
 * the parameters. They share no state.
 */
#include "platform/db/sql_text.h"

#include "platform/core/text.h"

namespace qx::db {

// For example, "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2", with a count
// of 2.
std::string numberPlaceholders(std::string_view sql, int* count) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  std::size_t i = 0;
  const std::size_t len = sql.size();
  while (i < len) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      // Doubled quotes inside stay within the quoted part.
      std::size_t j = i + 1;
      while (j < len) {
        if (sql[j] == c) {
          if (j + 1 < len && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unclosed quote runs to the end of the text, so nothing after it is numbered.
      std::size_t end = j < len ? j + 1 : len;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < len && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      if (j == std::string_view::npos) j = len;
      out.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '/' && i + 1 < len && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = j == std::string_view::npos ? len : j + 2;
      out.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++n);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  if (count) *count = n;
  return out;
}

std::string withoutPassword(std::string_view loc) {
  std::string s(loc);
  auto scheme = s.find("://");
  if (scheme != std::string::npos) {
    std::size_t start = scheme + 3;
    std::size_t hostEnd = s.find_first_of("/?", start);
    if (hostEnd == std::string::npos) hostEnd = s.size();
    std::size_t at = s.rfind('@', hostEnd);
    if (at != std::string::npos && at >= start) {
      std::size_t colon = s.find(':', start);
      if (colon != std::string::npos && colon < at) s.erase(colon, at - colon);
    }
  }
  // "password=..." in the parameters, as one whole parameter.
  std::size_t q = s.find('?');
  if (q != std::string::npos) {
    std::string head = s.substr(0, q), params = s.substr(q + 1), kept;
    std::size_t p = 0;
    while (p <= params.size()) {
      std::size_t amp = params.find('&', p);
      if (amp == std::string::npos) amp = params.size();
      std::string part = params.substr(p, amp - p);
      // Nine is the length of "password="; "a=1&Password=x&b=2" leaves "a=1&b=2".
      if (!part.empty() && lower(part.substr(0, 9)) != "password=") {
        if (!kept.empty()) kept += '&';
        kept += part;
      }
      p = amp + 1;
    }
    s = kept.empty() ? head : head + "?" + kept;
  }
  return s;
}

}  // namespace qx::db
