// How the change log keeps a record image in its text column LOG.IMAGEN. A block holds the bytes
// of a record (NUL terminators after texts, binary numbers), which a text column cannot keep on
// every backend (PostgreSQL refuses NUL, trailing NULs are trimmed as blanks are). The column
// holds one character per byte of the block instead:
//   - printable ASCII (0x20-0x7E) stands for itself, so plain texts read as they were written;
//   - a well-formed UTF-8 character outside U+0100-U+01FF stands for its own bytes;
//   - every other byte b is written as the character U+0100 + b.
// The column never needs more characters than the block has bytes, and trailing blanks, which the
// column drops, come back as padding when the block is decoded.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qx::qsf55 {

// The text MAKELOG stores for block.
std::string encodeLogBlock(std::string_view block);
// The block back from the stored text, padded with blanks to size bytes.
std::string decodeLogBlock(std::string_view stored, std::size_t size = 1500);

}  // namespace qx::qsf55
