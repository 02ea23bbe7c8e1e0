#include "qxvrn/links/link_window.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "platform/core/date.h"
#include "platform/core/money.h"
#include "platform/core/text.h"
#include "platform/files/record_fields.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/process.h"

namespace qx::vrn {

namespace {

std::mutex exportNameMu;
std::string exportName;

void setExportFileName(std::string_view path) {
  std::lock_guard lock(exportNameMu);
  exportName = u8pad(path, 255);
  exportName = rtrimmed(exportName);
}

void question(const std::string& text) { ui::message(text, "", ui::Icon::Question); }

// MEK:LLAVE: employee and concept, adjacent in the record; MEK:VALOR, packed.
using MekField = MekRecord::Field;
constexpr std::size_t kKeyOffset = MekRecord::offsetOf(MekField::EMPLEADO);
constexpr std::size_t kKeyLength = MekRecord::widthOf(MekField::EMPLEADO) + MekRecord::widthOf(MekField::CONCEPTO);
static_assert(MekRecord::offsetOf(MekField::CONCEPTO) == kKeyOffset + MekRecord::widthOf(MekField::EMPLEADO));
constexpr std::size_t kValorOffset = MekRecord::offsetOf(MekField::VALOR);
constexpr std::size_t kValorLength = MekRecord::widthOf(MekField::VALOR);

}  // namespace

std::string exportFileName() {
  std::lock_guard lock(exportNameMu);
  return exportName;
}

// ---- A and D ----

bool ConsolidatedMovement::open(const std::string& missingMessage) {
  file_.openOrStop(rtrimmed(dict::globals().GLO_MEK.get()));
  if (file_.records() > 0) return true;
  question(missingMessage);
  file_.close();
  return false;
}

void ConsolidatedMovement::close() { file_.close(); }

MekRecord ConsolidatedMovement::lastCounted() const {
  return last_.empty() ? MekRecord{} : MekRecord::unpack(last_);
}

double ConsolidatedMovement::sum(std::string_view employee, std::string_view conceptCode, double percent) {
  return sum(employee, conceptCode, "+", percent);
}

double ConsolidatedMovement::sum(std::string_view employee, std::string_view conceptCode, std::string_view sign,
                                 double percent, const std::function<bool(const MekRecord&)>& counts) {
  const double factor = (sign == "+" ? percent : -percent) / 100;
  key_.EMPLEADO = std::string(employee);
  key_.CONCEPTO = std::string(conceptCode);
  const std::string probe = files::fitText(key_.EMPLEADO, MekRecord::widthOf(MekField::EMPLEADO)) +
                            files::fitText(key_.CONCEPTO, MekRecord::widthOf(MekField::CONCEPTO));
  files::KeyedFile& f = file_.driver();
  f.set(MekFile::LLAVE, probe);
  last_.clear();
  counted_ = 0;
  double total = 0;
  std::string_view bytes;
  while (f.next(bytes)) {
    if (bytes.substr(kKeyOffset, kKeyLength) != probe) break;
    if (counts) {
      rec_ = MekRecord::unpack(bytes);
      if (!counts(rec_)) continue;
    }
    total += files::getPacked(bytes.data() + kValorOffset, kValorLength) * factor;
    last_.assign(bytes);
    ++counted_;
  }
  return roundCents(total);
}

// ---- B ----

bool ExportFile::prepare(std::string_view enlPath, bool erase) {
  setExportFileName(enlPath);
  path_ = exportFileName();
  lines_ = 0;
  if (out_.open(path_, erase ? files::TextWriter::Mode::Replace : files::TextWriter::Mode::Append)) return true;
  question("No se pudo abrir el archivo " + out_.error().text);
  return false;
}

bool ExportFile::write(std::string_view line) {
  if (!out_.writeLine(line)) return false;
  ++lines_;
  return true;
}

bool ExportFile::close() {
  if (!out_.isOpen()) return true;
  if (out_.close()) return true;
  question("No se pudo escribir el archivo " + out_.error().text);
  return false;
}

// ---- C ----

void LinkProgress::start(std::int64_t total) {
  total_ = total;
  done_ = 0;
  dict::globals().GLO_TREG = 0;
}

void LinkProgress::step() {
  ++done_;
  const std::int32_t pct = total_ > 0 ? static_cast<std::int32_t>(done_ * 100 / total_) : 0;
  dict::LongVar& treg = dict::globals().GLO_TREG;
  // The bar only changes with the percentage; redrawing for the same figure shows nothing new.
  if (treg.get() == pct && done_ > 1) return;
  treg = pct;
  show();
}

void LinkProgress::end() {
  dict::globals().GLO_TREG = 0;
  show();
}

void LinkProgress::show() {
  if (w_ && w_->isOpen()) w_->display();
}

// ---- E ----

std::string pesosField(double v, std::size_t width) {
  std::int64_t m = roundPesos(v);
  if (m < 0) m = -m;
  std::string digits = std::to_string(m);
  if (digits.size() > width) return std::string(width, '#');
  return std::string(width - digits.size(), '0') + digits;
}

std::string signField(double v) { return v < 0 ? "N" : " "; }

std::string textField(std::string_view s, std::size_t width) { return u8pad(s, width); }

std::string twoDigits(long n) {
  if (n < 0) n = 0;
  n %= 100;
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

LineDate lineDate(std::int32_t day) {
  Ymd d = day > 0 ? ymdOf(day) : Ymd{};
  LineDate out;
  out.day = twoDigits(d.day);
  out.month = twoDigits(d.month);
  out.year2 = twoDigits(d.year);
  out.year1 = std::string(1, static_cast<char>('0' + d.year % 10));
  return out;
}

// ---- groupings ----

std::vector<GroupingConcept> groupingByKey(std::string_view grouping) {
  dict::Table& cad = dict::table("CAD");
  dict::Record& r = cad.rec();
  const int group = r.index("AGRUPACION"), code = r.index("CONCEPTO"), sign = r.index("SIGNO"),
            percent = r.index("PORCENTAJE");
  r.clear();
  r.setText(group, grouping);
  // The rows from the grouping's first concept up to the first row of another grouping: a scan on
  // the grouping, so that no rows of the groupings after it are fetched.
  cad.scan("CADLLAVE", 1);
  std::vector<GroupingConcept> out;
  while (cad.next()) {
    if (blank(r.text(code))) continue;
    out.push_back({r.text(code), r.text(sign), r.real(percent)});
  }
  return out;
}

// ---- the window ----

struct LinkWindow::Impl {
  Impl(const LinkWindowSpec& s) : frame(s.procedure, s.controls), win(s.title, frame) {}
  ProcedureFrame frame;
  dict::PlainWindow win;
};

LinkWindow::LinkWindow(LinkWindowSpec layout) : spec_(std::move(layout)), impl_(new Impl(spec_)) {
  ui::Window& w = impl_->win.window();
  dict::Globals& g = dict::globals();
  const std::string field = spec_.pathField;
  w.sheet("?Sheet1");
  w.tab("?Tab1", "Parámetros", "?Sheet1");
  w.group("?Group1", spec_.fileCaption).in("?Tab1");
  ui::Control& path = w.entry("?ENL:" + field, "s60",
                              ui::bind([field] { return dict::table("ENL").rec().text(field); },
                                       [field](std::string_view v) {
                                         dict::table("ENL").rec().setText(field, v);
                                         return true;
                                       }))
                          .in("?Group1");
  if (!spec_.pathTip.empty()) path.tip(spec_.pathTip);
  if (spec_.ownFields) spec_.ownFields(w);
  w.check("?LOC:BRRFIL", "Borrar Exportación Anterior ", ui::bindBool(erase_))
      .tip("Borrar Exportación Anterior")
      .in("?Tab1");
  w.progress("?GLO:TREG", ui::bind([&g] { return std::to_string(g.GLO_TREG.get()); },
                                   [&g](std::string_view v) { return g.GLO_TREG.setText(v); }))
      .in("?Tab1");
  w.button("?Button2", "Aceptar").setDefault().setIcon("Aceptar.ICO");
  w.button("?Close", "Cancelar").setIcon("cancelar.ico");
}

LinkWindow::~LinkWindow() { delete impl_; }

ui::Window& LinkWindow::window() { return impl_->win.window(); }

void LinkWindow::run(const std::function<void(LinkWindow&)>& link) {
  dict::PlainWindow& pw = impl_->win;
  ui::Window& w = pw.window();
  if (pw.open()) {
    while (auto ev = pw.accept()) {
      if (ev->accepted("?Close")) {
        pw.close(dict::kCancelled);
      } else if (ev->accepted("?Button2")) {
        w.update();
        link(*this);
        w.display();
        pw.close(dict::kCompleted);
      }
    }
  }
  pw.finish();
}

}  // namespace qx::vrn
