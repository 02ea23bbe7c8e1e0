// The report engine: a report is a description (bands of controls on a paper), fed one record at
// a time, laid out into pages (Document) and drawn to PDF and page pictures (render.h).
//
//   Report r = Report::fromLayout("#REPORT,AT(250,1479,7740,8969),PAPER(PAPER:USER,8500,11000)"
//                                 "#DETAIL,AT(,,,135)");
//   std::size_t grupo = r.field("ANN:GRUPO"), valor = r.field("VALOR");
//   r.pageHeader.at = {250, 250, 7740, 1229};
//   r.pageHeader.text({0, 0, 3000, 200}, "Informe");
//   Group& g = r.group("GRUPO", {grupo});
//   g.footer.height = 160;
//   g.footer.sum({5000, 0, 1500, 160}, valor, "n-15.2", Reset::Group, "GRUPO");
//   r.detail.visible = false;
//   Printer p(r);
//   for (...) p.detail({"01", "1234.50"});
//   Document d = p.finish();            // d.pages.size() known only now: "n de N" is drawn later
//
// All lengths are thousandths of an inch. Page header and page footer stand at their own place on
// the paper; group headers and footers and the detail band flow down the report area, a new page
// beginning when the next band does not fit. Values are texts as the window layer's pictures take
// them (platform/ui/picture.h); sums add them exactly as Money (six decimals) whatever their number.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/money.h"
#include "platform/ui/picture.h"

namespace qx::report {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Font styles as the suite numbers them: the weight (400 normal, 700 bold; 0 counts as 400) plus
// these flags.
inline constexpr int kItalic = 0x1000;
inline constexpr int kUnderline = 0x2000;
inline constexpr int kStrikeout = 0x4000;
inline constexpr int kBold = 700;

struct Font {
  std::string typeface = "Arial";  // "Arial" is drawn with Liberation Sans, its metric twin
  int size = 8;                    // points
  std::uint32_t color = 0;         // 0x00BBGGRR as the suite stores colours; 0 black
  int style = 400;
};

enum class Align { Left, Center, Right };
// When a sum starts again from zero: never (a running total since the first record), on each new
// page, or after the footer of its group.
enum class Reset { Never, Page, Group };

struct Control {
  enum class Kind { Text, Field, Sum, PageNumber, Image, Line };
  Kind kind = Kind::Text;
  Rect at;  // relative to the band's top left
  // Text: what it shows. PageNumber: the pattern, "@n" the page and "@N" the page count
  // ("Pagina @n de @N"). Image: the picture file (PNG).
  std::string text;
  std::size_t field = 0;  // Field, Sum: index into Report::fields
  ui::Picture picture;    // Field, Sum, PageNumber (the numbers)
  Align align = Align::Left;
  Font font;
  Reset reset = Reset::Never;  // Sum
  std::string group;           // Sum with Reset::Group: the group's name

  // Builders for chaining.
  Control& right() { align = Align::Right; return *this; }
  Control& center() { align = Align::Center; return *this; }
  Control& withFont(Font f) { font = std::move(f); return *this; }
  Control& bold() { font.style = kBold; return *this; }
  Control& size(int points) { font.size = points; return *this; }
};

struct Band {
  // Page header and footer: the band's place on the paper. Others: only the height counts.
  Rect at;
  int height = 0;
  bool visible = true;  // an invisible band takes no room and shows nothing; its sums still add
  std::vector<Control> controls;

  // Adders; each returns the control. REQUIRES for field and sum: a field index of the report.
  Control& text(Rect at, std::string text);
  Control& field(Rect at, std::size_t field, std::string_view picture = {});
  Control& sum(Rect at, std::size_t field, std::string_view picture, Reset reset,
               std::string group = {});
  Control& pageNumber(Rect at, std::string pattern = "@n", std::string_view picture = {});
  Control& image(Rect at, std::string file);
  Control& line(Rect at);  // a line from the top left to the bottom right of at
  int bandHeight() const { return height > 0 ? height : at.h; }
};

// A group: its header and footer print when the values of its break fields change (or at the
// first and last record). Groups nest in the order they are added, outermost first.
struct Group {
  std::string name;
  std::vector<std::size_t> breakOn;
  Band header, footer;
};

class Report {
 public:
  Report() = default;
  // The report whose area, paper and detail height the layout string gives:
  // "#REPORT,AT(x,y,w,h),PAPER(PAPER:USER,width,height)#DETAIL,AT(x,y,w,detail height)", the
  // detail's x, y and w optional (detail.at; 0 when left out).
  // REQUIRES: a string of that form (else std::invalid_argument).
  static Report fromLayout(std::string_view layout);
  // The layout string of this report (the same numbers the report is drawn with).
  std::string layoutString() const;

  Rect area{250, 1000, 8000, 9000};
  int paperWidth = 8500, paperHeight = 11000;  // portrait; landscape turns the paper
  bool landscape = false;

  // Field names, in the order Printer::detail() takes their values.
  std::vector<std::string> fields;
  // The index of a field, adding it when new.
  std::size_t field(std::string_view name);

  Band pageHeader, pageFooter, detail;
  std::deque<Group> groups;  // a deque: a group added later leaves the earlier ones in place
  // Adds a group inside the last one added. REQUIRES: field indexes of this report.
  Group& group(std::string name, std::vector<std::size_t> breakOn);

  // Every control of the report takes this font.
  void setFont(const Font& f);

  // Paper as printed: width and height swapped in landscape.
  int pageWidth() const { return landscape ? paperHeight : paperWidth; }
  int pageHeight() const { return landscape ? paperWidth : paperHeight; }
};

// A laid-out page: what to draw where (absolute, thousandths of an inch).
struct Item {
  enum class Kind { Text, PageNumber, Image, Line };
  Kind kind = Kind::Text;
  Rect at;
  std::string text;  // Text: as shown; PageNumber: the pattern; Image: the file
  ui::Picture picture;
  Align align = Align::Left;
  Font font;
};

struct Page {
  std::vector<Item> items;
};

struct Document {
  int width = 8500, height = 11000;  // the page as printed
  std::vector<Page> pages;
  // The text of a page-number item on page n (1-based) of pages.size().
  std::string pageNumberText(const Item& item, std::size_t n) const;
};

// Lays a report out as its records arrive. A report with no records still has one page (headers
// and footers only).
class Printer {
 public:
  explicit Printer(const Report& r);
  // Prints one record. REQUIRES: values.size() == report's fields.size().
  void detail(const std::vector<std::string>& values);
  // Records printed so far.
  std::size_t records() const { return records_; }
  // Closes the open groups and the last page.
  Document finish();

 private:
  struct Sum {
    const Control* control;
    Money total;
  };
  const Report& r_;
  Document doc_;
  std::vector<Sum> sums_;
  std::vector<std::string> last_;
  std::size_t records_ = 0;
  int y_ = 0;  // next free line in the area, relative to its top
  bool pageOpen_ = false;

  void newPage();
  void endPage();
  void place(const Band& b, const std::vector<std::string>& values);
  void draw(const Band& b, int x, int y, const std::vector<std::string>& values);
  void reset(Reset how, const std::string& group);
  std::string sumText(const Control& c) const;
};

}  // namespace qx::report
