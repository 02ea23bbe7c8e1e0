/*
 * Builds reports in code, prints rows through a Printer and checks the resulting Document, both
 * directly and as a rendered PDF or PNG. The fixture sets up two nested groups with totals; rows
 * pass through detail() one by one, and finish() closes the open groups and yields the pages. PDF
 * content is read back with the command line tools pdftotext, pdfinfo and pdffonts, which must be
 * installed for these tests to pass. Positions are in thousandths of an inch.
 */
#include "platform/report/report.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/core/text.h"
#include "platform/files/temp_dir.h"
#include "platform/report/render.h"

namespace qx::report {
namespace {

using qx::testing::TempDir;

// Returns standard output only. If the tool is not installed the result is empty, so the calling
// test fails on its content.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The text of page n of a PDF, one line per printed line, blanks squeezed.
std::vector<std::string> pdfLines(const std::string& pdf, int page) {
  // Giving the same page as first and last limits the output to it, and the final dash sends the
  // text to standard output.
  std::string text = run("pdftotext -layout -f " + std::to_string(page) + " -l " +
                         std::to_string(page) + " '" + pdf + "' -");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::string squeezed;
    for (char c : l) {
      // pdftotext ends a page with a form feed; kept, it would appear as an extra line.
      if (c == '\f') continue;
      // Column spacing depends on the layout, so runs of blanks shrink to one and leading ones go.
      // The expected texts then hold words and numbers only.
      if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
      squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    if (!squeezed.empty()) lines.push_back(squeezed);
  }
  return lines;
}

int pdfPages(const std::string& pdf) {
  std::string info = run("pdfinfo '" + pdf + "'");
  auto at = info.find("Pages:");
  // The 6 steps over "Pages:", and atoi skips the blanks that follow. -1 marks output without that
  // entry.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A small report over (group, concept, value): a line per line height in an area of `lines`.
struct Fixture {
  Report r;
  std::size_t grp, cpt, val;
  explicit Fixture(int lines, bool detailVisible) {
    // The height is lines times 200, and each band used here is 200 high, so `lines` is exactly
    // how many fit on a page.
    r = Report::fromLayout("#REPORT,AT(500,1000,7500," + std::to_string(lines * 200) +
                           "),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,200)");
    // The order of these calls fixes the column order of the rows: group, concept, value.
    grp = r.field("GRP");
    cpt = r.field("CPT");
    val = r.field("VAL");
    r.pageHeader.at = {500, 300, 7500, 400};
    r.pageHeader.text({0, 0, 3000, 200}, "Informe de Prueba");
    r.pageHeader.pageNumber({5000, 0, 2500, 200}, "Pagina @n de @N").right();
    // Groups are added from the outside in. G is entry 0 of r.groups, which is how its footer is
    // reached further down.
    Group& g = r.group("G", {grp});
    g.header.height = 200;
    g.header.text({0, 0, 1000, 200}, "Grupo :");
    g.header.field({1000, 0, 500, 200}, grp, "s2");
    Group& c = r.group("C", {cpt});
    c.footer.height = 200;
    c.footer.field({500, 0, 800, 200}, cpt, "s4");
    // This total restarts whenever group C ends, so it covers one concept; the one reset by "G"
    // below covers the whole group.
    c.footer.sum({4000, 0, 1500, 200}, val, "n-15.2", Reset::Group, "C");
    r.groups[0].footer.height = 200;
    r.groups[0].footer.text({0, 0, 1500, 200}, "Total Grupo");
    r.groups[0].footer.field({1500, 0, 500, 200}, grp, "s2");
    r.groups[0].footer.sum({4000, 0, 1500, 200}, val, "n-15.2", Reset::Group, "G");
    r.detail.visible = detailVisible;
    r.detail.text({0, 0, 500, 200}, "det");
    r.detail.field({2000, 0, 1500, 200}, val, "n-12.2");
    r.pageFooter.at = {500, 1000 + lines * 200 + 100, 7500, 200};
    r.pageFooter.text({0, 0, 2000, 200}, "Total General");
    // Two totals over the same field: the first runs through the whole report, the second starts
    // again on each page.
    r.pageFooter.sum({4000, 0, 1500, 200}, val, "n-15.2", Reset::Never);
    r.pageFooter.sum({6000, 0, 1500, 200}, val, "n-12.2", Reset::Page);
  }
  // Each call uses its own Printer, so no totals carry over from one print to another.
  Document print(const std::vector<std::vector<std::string>>& rows) {
    Printer p(r);
    for (const auto& row : rows) p.detail(row);
    return p.finish();
  }
};

TEST(Report, LayoutStringGivesTheNumbersItIsDrawnWith) {
  // Slots left empty between commas must come back empty, so that the string survives a round trip
  // unchanged.
  const char* s = "#REPORT,AT(250,1479,7740,8969),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,135)";
  Report r = Report::fromLayout(s);
  EXPECT_EQ(r.area.x, 250);
  EXPECT_EQ(r.area.h, 8969);
  EXPECT_EQ(r.paperHeight, 11000);
  EXPECT_EQ(r.detail.height, 135);
  EXPECT_EQ(r.layoutString(), s);
  // A detail placed across.
  const char* placed = "#REPORT,AT(240,2010,8000,8469),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(42,,6896,73)";
  r = Report::fromLayout(placed);
  EXPECT_EQ(r.detail.at.x, 42);
  EXPECT_EQ(r.detail.at.w, 6896);
  EXPECT_EQ(r.detail.height, 73);
  EXPECT_EQ(r.layoutString(), placed);
  // An AT with three numbers instead of four is refused rather than filled up with a default.
  EXPECT_THROW(Report::fromLayout("#REPORT,AT(1,2,3),PAPER(PAPER:USER,1,2)#DETAIL,AT(,,,1)"),
               std::invalid_argument);
}

TEST(Report, SumsAddExactly) {
  // Amounts are whole millionths. Text that is empty or not a number counts as 0, and a seventh
  // decimal is rounded: 1.0000005 gives 1000001.
  struct Case {
    const char* text;
    std::int64_t micros;
  } cases[] = {{"0.1", 100000}, {"-12.5", -12500000}, {"", 0}, {"abc", 0},
               {"145706.4985", 145706498500}, {"1.0000005", 1000001}, {"+3", 3000000}};
  for (const auto& c : cases) EXPECT_EQ(Money::fromText(c.text).millionths(), c.micros) << c.text;
  EXPECT_EQ(Money::fromMillionths(-12500000).text(), "-12.500000");
  // 0.1 added ten times is exactly one.
  Report r;
  std::size_t v = r.field("V");
  r.pageFooter.at = {0, 10000, 8000, 200};
  r.pageFooter.sum({0, 0, 2000, 200}, v, "n-10.2", Reset::Never);
  Printer p(r);
  for (int i = 0; i < 10; ++i) p.detail({"0.1"});
  Document d = p.finish();
  // Ten times 100000 millionths is exactly 1000000. The picture n-10.2 is ten characters wide,
  // hence six blanks before 1.00. The footer sum is the last item placed on the page.
  EXPECT_EQ(d.pages.back().items.back().text, "      1.00");
}

TEST(Report, GroupBreaksAndNestedSums) {
  TempDir dir;
  // Hidden details print no line, but their values still feed the sums.
  Fixture f(40, false);
  // A change of concept closes C; a change of group closes both. In group 01, 10.50 + 4.50 gives
  // 15.00 for A, and 1.25 for B brings the group to 16.25.
  Document d = f.print({{"01", "A", "10.50"}, {"01", "A", "4.50"}, {"01", "B", "1.25"},
                        {"03", "A", "-7"}, {"03", "C", "100"}});
  // The writers return an empty string on success and the reason otherwise.
  ASSERT_EQ(writePdf(d, dir.file("r.pdf")), "");
  EXPECT_EQ(pdfLines(dir.file("r.pdf"), 1),
            (std::vector<std::string>{"Informe de Prueba Pagina 1 de 1", "Grupo : 01", "A 15.00",
                                      "B 1.25", "Total Grupo 01 16.25", "Grupo : 03", "A -7.00",
                                      "C 100.00", "Total Grupo 03 93.00",
                                      "Total General 109.25 109.25"}));
}

TEST(Report, VisibleDetailPrintsEachRecord) {
  TempDir dir;
  Fixture f(40, true);
  // Both rows share group and concept, so one heading covers two detail lines, and 1234.50 + 1.00
  // gives 1,235.50 at every level.
  Document d = f.print({{"01", "A", "1234.5"}, {"01", "A", "1"}});
  ASSERT_EQ(writePdf(d, dir.file("r.pdf")), "");
  EXPECT_EQ(pdfLines(dir.file("r.pdf"), 1),
            (std::vector<std::string>{"Informe de Prueba Pagina 1 de 1", "Grupo : 01",
                                      "det 1,234.50", "det 1.00", "A 1,235.50",
                                      "Total Grupo 01 1,235.50", "Total General 1,235.50 1,235.50"}));
}

TEST(Report, RunningTotalsOnEveryPageAndThePageCount) {
  TempDir dir;
  // Four lines an area: one group of seven concepts takes 1 + 7 + 1 lines, on three pages.
  Fixture f(4, false);
  std::vector<std::vector<std::string>> rows;
  // The concepts run from A to G, each with a single row, so every new row closes the concept
  // before it.
  for (int i = 0; i < 7; ++i) rows.push_back({"01", std::string(1, char('A' + i)), "10"});
  Document d = f.print(rows);
  ASSERT_EQ(d.pages.size(), 3u);
  ASSERT_EQ(writePdf(d, dir.file("r.pdf")), "");
  EXPECT_EQ(pdfPages(dir.file("r.pdf")), 3);
  // "Total General" holds every record read so far: D's line goes to page 2, but D was read
  // before the page broke. The page sum starts again on each page.
  EXPECT_EQ(pdfLines(dir.file("r.pdf"), 1),
            (std::vector<std::string>{"Informe de Prueba Pagina 1 de 3", "Grupo : 01", "A 10.00",
                                      "B 10.00", "C 10.00", "Total General 40.00 40.00"}));
  // D's line stands here, but its 10 was counted on page 1. The page sum is therefore E, F and G,
  // 30.00, beside four printed lines.
  EXPECT_EQ(pdfLines(dir.file("r.pdf"), 2),
            (std::vector<std::string>{"Informe de Prueba Pagina 2 de 3", "D 10.00", "E 10.00",
                                      "F 10.00", "G 10.00", "Total General 70.00 30.00"}));
  // No record is read after the second break, so the page sum is zero while the running total
  // stays at 70.00.
  EXPECT_EQ(pdfLines(dir.file("r.pdf"), 3),
            (std::vector<std::string>{"Informe de Prueba Pagina 3 de 3", "Total Grupo 01 70.00",
                                      "Total General 70.00 0.00"}));
}

TEST(Report, NoRecordsStillPrintsItsHeadings) {
  TempDir dir;
  Fixture f(10, true);
  // Without a first record no group opens, so neither group headings nor group totals appear, only
  // the page bands.
  Document d = f.print({});
  ASSERT_EQ(writePdf(d, dir.file("r.pdf")), "");
  EXPECT_EQ(pdfLines(dir.file("r.pdf"), 1),
            (std::vector<std::string>{"Informe de Prueba Pagina 1 de 1", "Total General 0.00 0.00"}));
}

TEST(Report, LandscapeTurnsThePaper) {
  TempDir dir;
  Fixture f(10, true);
  // The flag has to be set before printing; the paper size itself stays 8500 by 11000.
  f.r.landscape = true;
  Document d = f.print({{"01", "A", "1"}});
  ASSERT_EQ(writePdf(d, dir.file("r.pdf")), "");
  // 11 by 8.5 inches is 792 by 612 points, and at 100 dots per inch 1100 by 850 pixels.
  EXPECT_NE(run("pdfinfo '" + dir.file("r.pdf") + "'").find("792 x 612 pts"), std::string::npos);
  ASSERT_EQ(writePng(d, 1, dir.file("p.png"), 100), "");
  cairo_surface_t* s = cairo_image_surface_create_from_png(dir.file("p.png").c_str());
  EXPECT_EQ(cairo_image_surface_get_width(s), 1100);
  EXPECT_EQ(cairo_image_surface_get_height(s), 850);
  cairo_surface_destroy(s);
}

TEST(Report, FontOverrideAndTypefaces) {
  EXPECT_EQ(familyFor("Arial"), "Liberation Sans");
  // Case and trailing blanks do not matter, and a name without a substitute comes back as it is.
  EXPECT_EQ(familyFor("ARIAL "), "Liberation Sans");
  EXPECT_EQ(familyFor("Liberation Serif"), "Liberation Serif");
  TempDir dir;
  Fixture f(10, true);
  f.r.setFont({"Liberation Serif", 10, 0x0000FF, kBold | kItalic});
  Document d = f.print({{"01", "A", "1"}});
  // The override has to reach every control on the page, whatever font it had before.
  for (const auto& it : d.pages[0].items) EXPECT_EQ(it.font.typeface, "Liberation Serif");
  ASSERT_EQ(writePdf(d, dir.file("r.pdf")), "");
  // This checks the PDF itself: the bold and italic flags must select the real BoldItalic face.
  EXPECT_NE(run("pdffonts '" + dir.file("r.pdf") + "'").find("LiberationSerif-BoldItalic"),
            std::string::npos);
}

// The rendered page against a picture of its layout: ink only where a control stands (a margin of
// a few pixels for glyph overhang), and ink in every control that shows a text.
TEST(Report, PageInkLiesInsideItsControls) {
  TempDir dir;
  Fixture f(40, true);
  Document d = f.print({{"01", "A", "1234.5"}, {"03", "B", "-2"}});
  const int dpi = 100;
  ASSERT_EQ(writePng(d, 1, dir.file("p.png"), dpi), "");
  cairo_surface_t* s = cairo_image_surface_create_from_png(dir.file("p.png").c_str());
  // Cairo returns an error surface rather than null when the file cannot be read, so the status is
  // checked before the pixels are used.
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  ASSERT_EQ(w, 850);
  // Rows may be padded, so the step from one to the next is the stride, not w * 4.
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* px = cairo_image_surface_get_data(s);
  // A pixel is four bytes, and one dark colour channel is enough to count. The limit of 160 leaves
  // out the pale edges of smoothed glyphs.
  auto inked = [&](int x, int y) {
    const unsigned char* p = px + y * stride + x * 4;
    return p[0] < 160 || p[1] < 160 || p[2] < 160;
  };
  std::vector<char> mask(static_cast<std::size_t>(w) * h, 0);
  const int margin = 3;
  for (const auto& it : d.pages[0].items) {
    // Thousandths of an inch become pixels: at 100 dpi an edge at 500 lies on pixel 50, and the
    // margin moves it out to 47.
    int x0 = it.at.x * dpi / 1000 - margin, y0 = it.at.y * dpi / 1000 - margin;
    int x1 = (it.at.x + it.at.w) * dpi / 1000 + margin, y1 = (it.at.y + it.at.h) * dpi / 1000 + margin;
    // The margin can push a box over the edge of the page, so the loops are clamped to the
    // picture.
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) mask[y * w + x] = 1;
    // A page number item gets its text only when the page count is known, so it is built here.
    // Blank items keep their mask but need no ink.
    if (qx::trimmed(it.kind == Item::Kind::PageNumber ? d.pageNumberText(it, 1) : it.text).empty())
      continue;
    int ink = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) ink += inked(x, y);
    EXPECT_GT(ink, 10) << "no ink for \"" << it.text << "\"";
  }
  // Counts dark pixels outside every box. A handful is tolerated, since glyph edges can reach a
  // little past the margin.
  int stray = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) stray += inked(x, y) && !mask[y * w + x];
  EXPECT_LE(stray, 5);
  cairo_surface_destroy(s);
}

TEST(Report, FailedWriteLeavesNoFile) {
  TempDir dir;
  Fixture f(10, true);
  Document d = f.print({});
  // The folder does not exist. Both writers must return a reason, and neither may create the
  // folder to get round it.
  std::string bad = dir.file("missing/r.pdf");
  EXPECT_NE(writePdf(d, bad), "");
  EXPECT_NE(writePng(d, 1, dir.file("missing/p.png")), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
}  // namespace qx::report
