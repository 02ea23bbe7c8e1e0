/*
 * Draws a document's pages with Cairo and Pango, either all into a PDF or one into a PNG. Both
 * writers scale the context so that drawing code works in thousandths of an inch, then share
 * drawPage(), which hands each item to the text, picture or line code. Output goes to a temporary
 * file first, and finishFile() renames it over the target or removes it. The writers answer an
 * empty string on success and a message for the user otherwise.
 */
#include "platform/report/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <unistd.h>

#include "platform/core/text.h"

namespace qx::report {
namespace {

// Font sizes come in points while the page is drawn in thousandths of an inch: 72 points make 1000
// units, so a 9-point font is 125 units high.
constexpr double kMilsPerPoint = 1000.0 / 72.0;

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// Pictures of the document, each loaded once per drawing; a file that is not a PNG draws nothing.
class Pictures {
 public:
  // The cache keeps ownership, so the pointer is good only while this object lives. A failed load
  // is stored as null and not tried again for later items.
  cairo_surface_t* get(const std::string& file) {
    auto it = cache_.find(file);
    if (it != cache_.end()) return it->second.get();
    Surface s(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) s.reset();
    return cache_.emplace(file, std::move(s)).first->second.get();
  }

 private:
  std::map<std::string, Surface> cache_;
};

// Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
void setColour(cairo_t* cr, std::uint32_t bgr) {
  cairo_set_source_rgb(cr, (bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0,
                       ((bgr >> 16) & 0xFF) / 255.0);
}

// The layout is shared by all texts of a page, so font and attributes are set anew on every call
// that draws; otherwise an underline would carry over to the next item.
void drawText(cairo_t* cr, PangoLayout* layout, const Item& it, const std::string& text) {
  if (rtrim(text).empty()) return;
  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, familyFor(it.font.typeface).c_str());
  // The absolute size is in page units, not points, because the context's scale already does the
  // conversion to the device.
  pango_font_description_set_absolute_size(fd, it.font.size * kMilsPerPoint * PANGO_SCALE);
  // The low twelve bits of style hold the weight, and 0 stands for the normal 400.
  int weight = it.font.style & 0xFFF;
  pango_font_description_set_weight(fd, static_cast<PangoWeight>(weight == 0 ? 400 : weight));
  pango_font_description_set_style(fd, (it.font.style & kItalic) ? PANGO_STYLE_ITALIC
                                                                  : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);

  PangoAttrList* attrs = pango_attr_list_new();
  if (it.font.style & kUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (it.font.style & kStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  // Right-aligned numbers keep their blanks out of the way; texts keep their leading blanks.
  std::string shown = it.align == Align::Left ? rtrimmed(text) : trimmed(text);
  pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
  // One line, never wrapped: aligned by hand within the control.
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  // Pango measures in 1/PANGO_SCALE units; dividing gives page units. With the control at x 1000,
  // 500 wide, and a text 200 wide, right alignment starts at 1300 and centring at 1150.
  double width = static_cast<double>(logical.width) / PANGO_SCALE;
  double x = it.at.x;
  if (it.align == Align::Right) x += it.at.w - width;
  if (it.align == Align::Center) x += (it.at.w - width) / 2;
  cairo_save(cr);
  // A text is cut at its control's edges, as the suite's reports do.
  cairo_rectangle(cr, it.at.x, it.at.y, it.at.w, std::max(it.at.h, 1));
  cairo_clip(cr);
  setColour(cr, it.font.color);
  cairo_move_to(cr, x, it.at.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

void drawImage(cairo_t* cr, Pictures& pictures, const Item& it) {
  cairo_surface_t* img = pictures.get(it.text);
  if (!img || it.at.w <= 0 || it.at.h <= 0) return;
  double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  if (iw <= 0 || ih <= 0) return;
  // A 200 by 100 picture in a 400 by 400 control gets min(2, 4) = 2 and covers 400 by 200, placed
  // at the top left corner.
  double scale = std::min(it.at.w / iw, it.at.h / ih);  // fits, keeping its proportions
  cairo_save(cr);
  cairo_translate(cr, it.at.x, it.at.y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// n counts from 1 and must not exceed the number of pages, since it indexes d.pages unchecked.
void drawPage(cairo_t* cr, const Document& d, std::size_t n, Pictures& pictures) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // The same glyph advances at every resolution, so the picture and the PDF agree.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
  cairo_font_options_destroy(fo);
  // A layout doesn't notice changes made to its context, so it has to be told about the new font
  // options.
  pango_layout_context_changed(layout);
  for (const auto& it : d.pages[n - 1].items) {
    switch (it.kind) {
      case Item::Kind::Text:
        drawText(cr, layout, it, it.text);
        break;
      case Item::Kind::PageNumber:
        drawText(cr, layout, it, d.pageNumberText(it, n));
        break;
      case Item::Kind::Image:
        drawImage(cr, pictures, it);
        break;
      case Item::Kind::Line:
        setColour(cr, it.font.color);
        // Ten units are a hundredth of an inch, or 0.72 points.
        cairo_set_line_width(cr, 10);
        cairo_move_to(cr, it.at.x, it.at.y);
        cairo_line_to(cr, it.at.x + it.at.w, it.at.y + it.at.h);
        cairo_stroke(cr);
        break;
    }
  }
  g_object_unref(layout);
}

// Being in the target's folder keeps the rename within one file system; the process id keeps two
// processes writing the same path apart.
std::string temporaryBeside(const std::string& path) {
  return path + ".tmp" + std::to_string(::getpid());
}

// Consumes tmp either way: it becomes path, or it is removed and path is left alone.
std::string finishFile(const std::string& tmp, const std::string& path, cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    std::remove(tmp.c_str());
    return "No se pudo escribir " + path + ": " + cairo_status_to_string(status);
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return "No se pudo escribir " + path + ": " + ec.message();
  }
  return {};
}

}  // namespace

std::string familyFor(const std::string& typeface) {
  std::string t = trimmed(typeface);
  // Liberation Sans has the same glyph widths as Arial, so texts keep their measure. Only the
  // exact name is replaced, in any case; "Arial Narrow" passes through.
  if (t.empty() || lower(t) == "arial") return "Liberation Sans";
  return t;
}

std::string writePdf(const Document& d, const std::string& path) {
  std::string tmp = temporaryBeside(path);
  cairo_status_t status;
  {
    // A PDF surface is sized in points: a width of 8500 units gives 612.
    double w = d.width * 72.0 / 1000, h = d.height * 72.0 / 1000;
    Surface s(cairo_pdf_surface_create(tmp.c_str(), w, h));
    status = cairo_surface_status(s.get());
    if (status == CAIRO_STATUS_SUCCESS) {
      cairo_t* cr = cairo_create(s.get());
      cairo_scale(cr, 72.0 / 1000, 72.0 / 1000);
      Pictures pictures;
      for (std::size_t n = 1; n <= d.pages.size(); ++n) {
        drawPage(cr, d, n, pictures);
        cairo_show_page(cr);
      }
      // Cairo errors stick to the context and turn later drawing into no-ops, so one check after
      // the last page covers them all.
      status = cairo_status(cr);
      cairo_destroy(cr);
      // Finishing writes out the rest of the PDF, so the surface's status is read again afterwards
      // and the file is complete before it is renamed.
      cairo_surface_finish(s.get());
      if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(s.get());
    }
  }
  return finishFile(tmp, path, status);
}

std::string writePng(const Document& d, std::size_t n, const std::string& path, int dpi) {
  // A width of 8500 at 96 dpi gives 816 pixels; fractions are cut off.
  int w = static_cast<int>(d.width * static_cast<long>(dpi) / 1000);
  int h = static_cast<int>(d.height * static_cast<long>(dpi) / 1000);
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  cairo_t* cr = cairo_create(s.get());
  // A new RGB24 surface starts out black, so the paper has to be painted first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, dpi / 1000.0, dpi / 1000.0);
  Pictures pictures;
  drawPage(cr, d, n, pictures);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  std::string tmp = temporaryBeside(path);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(s.get(), tmp.c_str());
  return finishFile(tmp, path, status);
}

}  // namespace qx::report
