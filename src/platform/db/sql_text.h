// Small SQL-text helpers shared by the backends.
#pragma once
#include <string>
#include <string_view>

namespace qx::db {

// Rewrites each "?" placeholder as $1, $2, ... in order. A "?" inside a quoted text ('...'),
// a quoted name ("...") or a comment (-- to end of line, /* ... */) is left as it is.
// Sets *count to the number of placeholders when count is given.
std::string numberPlaceholders(std::string_view sql, int* count = nullptr);

// A table or column name as the data layer writes it in SQL: double-quoted, so that names that
// are reserved words work, and lower-cased on PostgreSQL, where unquoted names fold to lower case
// (so unquoted SQL written by hand still reaches the same columns).
// REQUIRES: name holds no double quote (names come from the dictionary, never from input).
std::string quoteName(bool postgres, std::string_view name);

// A connection location as it may be shown: the password of a URL ("user:secret@host" or a
// "password=" parameter) is left out.
std::string withoutPassword(std::string_view location);

}  // namespace qx::db
