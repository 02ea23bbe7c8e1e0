// The text lines of a PDF as pdftotext -layout gives them, runs of blanks made one and blank
// lines dropped: what a report test compares.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace qx::test {

inline std::vector<std::string> pdfLines(const std::string& pdf) {
  std::string text;
  FILE* p = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r");
  if (!p) return {};
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  ::pclose(p);
  std::vector<std::string> lines;
  std::string l;
  for (char c : text + "\n") {
    if (c == '\n' || c == '\f') {
      while (!l.empty() && l.back() == ' ') l.pop_back();
      if (!l.empty()) lines.push_back(l);
      l.clear();
    } else if (c != ' ' || (!l.empty() && l.back() != ' ')) {
      l += c;
    }
  }
  return lines;
}

}  // namespace qx::test
