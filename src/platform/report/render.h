// Drawing laid-out pages (report.h): one PDF of the whole document, one PNG picture per page.
// Page numbers are drawn here, when the page count is known. Files are written beside their
// final name and renamed into place: a file is complete or, on failure, untouched.
#pragma once
#include <string>

#include "platform/report/report.h"

namespace qx::report {

// Pixels per inch of the page pictures.
inline constexpr int kPictureDpi = 96;

// Writes the document as one PDF. Returns an empty text, or the reason (Spanish) it failed.
std::string writePdf(const Document& d, const std::string& path);
// Writes page n (1-based) as a PNG picture at dpi. Empty text, or the reason (Spanish).
// REQUIRES: 1 <= n <= d.pages.size().
std::string writePng(const Document& d, std::size_t n, const std::string& path,
                     int dpi = kPictureDpi);

// The family drawn for a typeface: "Arial" is drawn with "Liberation Sans" (any case).
std::string familyFor(const std::string& typeface);

}  // namespace qx::report
