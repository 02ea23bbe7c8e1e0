/*
 * Builds report descriptions and lays their records out into pages. The caller fills a Report with
 * fields, groups and controls, hands it to a Printer, calls detail() once per record and finish()
 * once at the end. Flowing bands go through place(), which advances y_ and breaks pages; page
 * header and footer are drawn at fixed positions. The Printer refers to the Report and points at
 * its sum controls, so the report must outlive it and gain no controls meanwhile.
 */
#include "platform/report/report.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/core/text.h"

namespace qx::report {

// The reference returned by this and the other adders lasts only until the next control is added
// to the band, because controls is a vector and may move its elements.
Control& Band::text(Rect at, std::string t) {
  Control c;
  c.kind = Control::Kind::Text;
  c.at = at;
  c.text = std::move(t);
  return controls.emplace_back(std::move(c));
}

Control& Band::field(Rect at, std::size_t f, std::string_view picture) {
  Control c;
  c.kind = Control::Kind::Field;
  c.at = at;
  c.field = f;
  if (!picture.empty()) c.picture = ui::Picture(picture);
  // Numbers line up on the right by default; the caller can still change this on the returned
  // control.
  if (c.picture.kind() == ui::Picture::Kind::Number) c.align = Align::Right;
  return controls.emplace_back(std::move(c));
}

Control& Band::sum(Rect at, std::size_t f, std::string_view picture, Reset reset, std::string group) {
  Control c;
  c.kind = Control::Kind::Sum;
  c.at = at;
  c.field = f;
  c.picture = ui::Picture(picture);
  c.align = Align::Right;
  c.reset = reset;
  c.group = std::move(group);
  return controls.emplace_back(std::move(c));
}

Control& Band::pageNumber(Rect at, std::string pattern, std::string_view picture) {
  Control c;
  c.kind = Control::Kind::PageNumber;
  c.at = at;
  c.text = std::move(pattern);
  if (!picture.empty()) c.picture = ui::Picture(picture);
  return controls.emplace_back(std::move(c));
}

Control& Band::image(Rect at, std::string file) {
  Control c;
  c.kind = Control::Kind::Image;
  c.at = at;
  c.text = std::move(file);
  return controls.emplace_back(std::move(c));
}

Control& Band::line(Rect at) {
  Control c;
  c.kind = Control::Kind::Line;
  c.at = at;
  return controls.emplace_back(std::move(c));
}

// The whole string must match, without extra blanks. The detail's x, y and w may be empty, which
// atoi turns into 0: "#DETAIL,AT(,,,135)" gives a zero detail.at and a height of 135.
Report Report::fromLayout(std::string_view layout) {
  static const std::regex form(
      R"(#REPORT,AT\((\d+),(\d+),(\d+),(\d+)\),PAPER\(PAPER:USER,(\d+),(\d+)\)#DETAIL,AT\((\d*),(\d*),(\d*),(\d+)\))");
  std::cmatch m;
  if (!std::regex_match(layout.data(), layout.data() + layout.size(), m, form))
    throw std::invalid_argument("Cadena de diseño de reporte inválida: " + std::string(layout));
  auto n = [&](int i) { return std::atoi(m[i].str().c_str()); };
  Report r;
  r.area = {n(1), n(2), n(3), n(4)};
  r.paperWidth = n(5);
  r.paperHeight = n(6);
  r.detail.at = {n(7), n(8), n(9), 0};
  r.detail.height = n(10);
  return r;
}

// Carries only area, paper and detail position and height; landscape, groups and controls are not
// in the string.
std::string Report::layoutString() const {
  // A detail position of zero is one the layout left out.
  auto given = [](int v) { return v ? std::to_string(v) : std::string(); };
  return fmt::format("#REPORT,AT({},{},{},{}),PAPER(PAPER:USER,{},{})#DETAIL,AT({},{},{},{})", area.x, area.y, area.w,
                     area.h, paperWidth, paperHeight, given(detail.at.x), given(detail.at.y), given(detail.at.w),
                     detail.height);
}

// A known name gives its existing index, and a new one goes to the end, so indexes already handed
// out stay valid.
std::size_t Report::field(std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == name) return i;
  fields.emplace_back(name);
  return fields.size() - 1;
}

Group& Report::group(std::string name, std::vector<std::size_t> breakOn) {
  Group g;
  g.name = std::move(name);
  g.breakOn = std::move(breakOn);
  return groups.emplace_back(std::move(g));
}

// Reaches only the controls present now and overwrites their whole font, so call it after adding
// controls and before styling single ones.
void Report::setFont(const Font& f) {
  auto all = [&](Band& b) {
    for (auto& c : b.controls) c.font = f;
  };
  all(pageHeader);
  all(pageFooter);
  all(detail);
  for (auto& g : groups) {
    all(g.header);
    all(g.footer);
  }
}

std::string Document::pageNumberText(const Item& item, std::size_t n) const {
  auto num = [&](std::size_t v) {
    std::string s = std::to_string(v);
    // Trimming removes the padding a picture may add, which would leave gaps inside the sentence.
    return item.picture.empty() ? s : trimmed(item.picture.format(s));
  };
  std::string out = replaceAll(item.text, "@N", num(pages.size()));
  return replaceAll(out, "@n", num(n));
}

Printer::Printer(const Report& r) : r_(r) {
  doc_.width = r.pageWidth();
  doc_.height = r.pageHeight();
  // Visibility is not looked at, so sums in hidden bands are kept too. The stored address is how
  // sumText() later recognises the control.
  auto collect = [&](const Band& b) {
    for (const auto& c : b.controls)
      if (c.kind == Control::Kind::Sum) sums_.push_back({&c, Money()});
  };
  collect(r.pageHeader);
  collect(r.pageFooter);
  collect(r.detail);
  for (const auto& g : r.groups) {
    collect(g.header);
    collect(g.footer);
  }
}

// The group name matters only for Reset::Group; groups sharing a name restart together.
void Printer::reset(Reset how, const std::string& group) {
  for (auto& s : sums_)
    if (s.control->reset == how && (how != Reset::Group || s.control->group == group)) s.total = Money();
}

std::string Printer::sumText(const Control& c) const {
  for (const auto& s : sums_)
    if (s.control == &c) return s.total.text();
  return {};
}

void Printer::draw(const Band& b, int x, int y, const std::vector<std::string>& values) {
  Page& page = doc_.pages.back();
  for (const auto& c : b.controls) {
    Item it;
    it.at = {x + c.at.x, y + c.at.y, c.at.w, c.at.h};
    it.align = c.align;
    it.font = c.font;
    switch (c.kind) {
      case Control::Kind::Text:
        it.text = c.text;
        break;
      case Control::Kind::Field: {
        // The bounds check matters for the first page header, drawn while last_ is still empty:
        // its fields come out blank.
        const std::string& v = c.field < values.size() ? values[c.field] : std::string();
        it.text = c.picture.empty() ? rtrimmed(v) : c.picture.format(v);
        break;
      }
      case Control::Kind::Sum:
        it.text = c.picture.format(sumText(c));
        break;
      case Control::Kind::PageNumber:
        it.kind = Item::Kind::PageNumber;
        it.text = c.text;
        it.picture = c.picture;
        break;
      case Control::Kind::Image:
        it.kind = Item::Kind::Image;
        it.text = c.text;
        break;
      case Control::Kind::Line:
        it.kind = Item::Kind::Line;
        break;
    }
    page.items.push_back(std::move(it));
  }
}

// Page sums restart before the header is drawn, so the header does not show the previous page's
// totals.
void Printer::newPage() {
  doc_.pages.emplace_back();
  pageOpen_ = true;
  y_ = 0;
  reset(Reset::Page, {});
  if (r_.pageHeader.visible) draw(r_.pageHeader, r_.pageHeader.at.x, r_.pageHeader.at.y, last_);
}

// Draws the footer while the page sums still hold this page's totals; newPage() clears them later.
void Printer::endPage() {
  if (!pageOpen_) return;
  if (r_.pageFooter.visible) draw(r_.pageFooter, r_.pageFooter.at.x, r_.pageFooter.at.y, last_);
  pageOpen_ = false;
}

void Printer::place(const Band& b, const std::vector<std::string>& values) {
  if (!pageOpen_) newPage();
  if (!b.visible) return;
  int h = b.bandHeight();
  // With an area height of 8969 and bands of 135, 66 bands reach 8910; the next would end at 9045
  // and opens a new page. The y_ > 0 test lets a band taller than the area print at the top of a
  // page instead of leaving an empty one before it.
  if (y_ > 0 && y_ + h > r_.area.h) {
    endPage();
    newPage();
  }
  draw(b, r_.area.x, r_.area.y + y_, values);
  y_ += h;
}

void Printer::detail(const std::vector<std::string>& values) {
  std::size_t from = r_.groups.size();  // outermost group that breaks
  if (records_ == 0) {
    from = 0;
  } else {
    // Stops at the outermost changed group, since the groups inside it break too. If the second of
    // three groups changes, footers print for the third and second, then headers for the second
    // and third.
    for (std::size_t g = 0; g < r_.groups.size() && from == r_.groups.size(); ++g)
      for (std::size_t f : r_.groups[g].breakOn)
        if (!textEq(values[f], last_[f])) {
          from = g;
          break;
        }
  }
  // Footers run innermost first and use last_, the closing group's final record. Each group's sums
  // restart only after its footer has shown them.
  if (records_ > 0)
    for (std::size_t g = r_.groups.size(); g-- > from;) {
      place(r_.groups[g].footer, last_);
      reset(Reset::Group, r_.groups[g].name);
    }
  for (std::size_t g = from; g < r_.groups.size(); ++g) place(r_.groups[g].header, values);
  // A hidden first detail must still open the page here: opening it after the sums are added would
  // reset the page sums and lose this record.
  if (!pageOpen_) newPage();
  // The page break comes before the record counts, so a page's footer shows what is on it.
  if (r_.detail.visible && y_ > 0 && y_ + r_.detail.bandHeight() > r_.area.h) {
    endPage();
    newPage();
  }
  for (auto& s : sums_) s.total += Money::fromText(values[s.control->field]);
  // Replaced only after the footers and page break above, which need the previous record.
  last_ = values;
  ++records_;
  place(r_.detail, values);
}

// Closes the groups innermost first. The document is moved out, so the Printer is not to be used
// afterwards.
Document Printer::finish() {
  if (records_ > 0)
    for (std::size_t g = r_.groups.size(); g-- > 0;) place(r_.groups[g].footer, last_);
  if (!pageOpen_ && doc_.pages.empty()) newPage();
  endPage();
  return std::move(doc_);
}

}  // namespace qx::report
