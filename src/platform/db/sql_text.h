// Small SQL-text helpers shared by the backends.
#pragma once
#include <string>
#include <string_view>

namespace qx::db {

// Rewrites each "?" placeholder as $1, $2, ... in order. A "?" inside a quoted text ('...'),
// a quoted name ("...") or a comment (-- to end of line, /* ... */) is left as it is.
// Sets *count to the number of placeholders when count is given.
std::string numberPlaceholders(std::string_view sql, int* count = nullptr);

// A connection location as it may be shown: the password of a URL ("user:secret@host" or a
// "password=" parameter) is left out.
std::string withoutPassword(std::string_view location);

}  // namespace qx::db
