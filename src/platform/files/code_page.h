// The code page of fixed-width files (the interface files written, the import files read): one
// single-byte code page for the installation, Windows-1252 unless set otherwise, so that every
// character is one byte and a field's width counts characters of the file. Texts inside the
// program are UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace qx::files {

inline constexpr std::string_view kDefaultCodePage = "WINDOWS-1252";

// Makes name (a code page the system's iconv knows, e.g. "WINDOWS-1252", "ISO-8859-1") the code
// page of fixed-width files for the whole process. Refused (false, the reason in why) for a name
// the system does not know or a code page that is not single-byte; the code page stays as it was.
bool setCodePage(std::string_view name, std::string* why = nullptr);
std::string codePage();

// utf8 in the code page: one byte per character; a character the code page lacks, or a byte that
// is not UTF-8, is written "?".
std::string toCodePage(std::string_view utf8);
// bytes of the code page as UTF-8; a byte the code page leaves undefined reads as "?".
std::string fromCodePage(std::string_view bytes);

}  // namespace qx::files
