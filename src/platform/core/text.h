// Fixed-width texts: blank padded, cut on the right, compared with trailing blanks ignored.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Returns s cut or blank-padded to exactly n bytes.
std::string pad(std::string_view s, std::size_t n);
// Returns s without trailing blanks (and NULs, which fixed records may hold).
std::string_view rtrim(std::string_view s);
std::string rtrimmed(std::string_view s);
// Returns s without leading and trailing blanks.
std::string trimmed(std::string_view s);
// Returns s with ASCII letters upper-cased.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Names (controls, fields, tables, procedures, settings sections) compare without regard to
// ASCII case: "?glo:ano_m" names "?GLO:ANO_M".
bool sameName(std::string_view a, std::string_view b);
// Equality with trailing blanks ignored ("01  " == "01").
bool textEq(std::string_view a, std::string_view b);
// Ordering with trailing blanks ignored; <0, 0, >0.
int textCmp(std::string_view a, std::string_view b);
// True when s holds only blanks (or is empty).
inline bool blank(std::string_view s) { return rtrim(s).empty(); }
// Replaces every occurrence of from by to.
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
// Number of characters (UTF-8 code points) in s.
std::size_t u8len(std::string_view s);
// Returns s cut or padded to n characters (UTF-8 aware: a character is never split).
std::string u8pad(std::string_view s, std::size_t n);

}  // namespace qx
