/*
 * Runs a printed report from the device choice to the preview. runReport() builds a Run, whose
 * go() opens the progress window; that opening calls back into chooseDevice(), which leaves the
 * destination, file name and printer in members the later steps read. The report's own reader then
 * feeds records through print() and progress(), which answer false once cancelled_ is set. The
 * finished document becomes page pictures and a PDF in a temporary folder, copied out or mailed
 * according to the destination, then shown in the preview.
 */
#include "qxvrn/frame/report_frame.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fmt/format.h>

#include "platform/os/clock.h"
#include "platform/core/text.h"
#include "platform/files/text_file.h"
#include "platform/os/env.h"
#include "platform/os/replacement.h"
#include "platform/report/render.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"
#include "qxvrn/frame/procedure_frame.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/field_text.h"
#include "suite/dictionary/windows/process.h"
#include "suite/qsf55/device.h"
#include "suite/qsf55/mail.h"

namespace qx::vrn {

namespace fs = std::filesystem;

namespace {

// Compares without regard to case or surrounding blanks, since the destination is text taken from
// a global.
bool destinationIs(const std::string& destination, const char* name) {
  return textEq(lower(trimmed(destination)), lower(name));
}

// The folder of one run's preview pages and PDF, removed with the run.
struct RunFolder {
  fs::path path;
  RunFolder() {
    // mkdtemp writes the chosen letters over the X's in tmpl's own buffer. When it fails path
    // stays empty, which endOfPrint() tests and the destructor skips.
    std::string tmpl = (fs::temp_directory_path() / "qxvrn-vista-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~RunFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Copies a page picture; false (and the target as it was) when it cannot be read or is empty.
bool copyPage(const std::string& from, const std::string& to) {
  std::string data;
  if (!os::readFile(from, data).ok() || data.empty()) return false;
  os::Replacement r;
  Status e = r.begin(to, false);
  if (e.ok()) e = r.append(data);
  if (e.ok()) e = r.commit();
  return e.ok();
}

void removeFile(const std::string& path) { (void)os::Env::current().remove(path); }

class Run final : public ReportOutput {
 public:
  // Members are built in declaration order: progress_ needs frame_, and win_ refers to the window
  // inside progress_. The lambda holds this, so a Run must stay where it was built.
  explicit Run(const ReportDefinition& d)
      : d_(d), g_(dict::globals()), frame_(d.procedure, [this] { return chooseDevice(); }),
        progress_("Generando Reporte...", frame_), win_(progress_.window()) {}

  std::uint8_t go() {
    std::uint8_t response = open() ? runAndPrint() : dict::kCancelled;
    // An echo still open here belongs to a run that stopped before endOfPrint() closed it, so it
    // is dropped.
    if (syt_.isOpen()) syt_.abandon();
    // The printer name is a shared global; without this the next report would inherit the file
    // destination of "Disco".
    if (toFile_) g_.printerName = savedPrinter_;
    progress_.close(response);
    return progress_.finish();
  }

  bool print(const std::vector<std::string>& values, const std::string& fileLine) override {
    // Cancelling is sticky: once cancelled_ is set the window is no longer asked. Passing the last
    // done_ and total_ lets each printed record notice the Cancel button without moving the
    // thermometer.
    if (cancelled_ || !progress_.progress(done_, total_, "?Progress:Cancel")) return cancel();
    printer_->detail(values);
    // The line is cut to 5000 first and loses its trailing blanks afterwards. A refused write goes
    // through fileFailed(), which sets cancelled_, so the return below already answers false.
    if (syt_.isOpen() && !fileLine.empty() && !syt_.writeLine(rtrimmed(fileLine.substr(0, 5000))))
      fileFailed(tmpfile_ + ".syt", syt_.error());
    return !cancelled_;
  }

  bool progress(long long done, long long total) override {
    done_ = done;
    total_ = total;
    pctText_ = std::to_string(dict::percentOf(done, total)) + "%";
    if (cancelled_ || !progress_.progress(done, total, "?Progress:Cancel")) return cancel();
    return true;
  }

 private:
  // Opening steps 1 to 9: the frame registers the procedure, takes the request and opens the
  // progress window; the device choice comes before its access check.
  bool open() {
    progress_.addProgress("?Progress:Thermometer", "?Progress:UserString");
    win_.string("?Progress:PctText", "s8", ui::bindText(pctText_));
    win_.button("?Progress:Cancel", "Cancel");
    // chooseDevice() runs inside this call, so destination_ and tmpfile_ hold nothing before it.
    if (!progress_.open()) return false;
    if (destinationIs(destination_, "Archivo")) {
      std::string syt = tmpfile_ + ".syt";
      removeFile(syt);
      if (!syt_.open(syt, files::TextWriter::Mode::Replace)) {
        fileFailed(syt, syt_.error());
        return false;
      }
    }
    progress_.startProcess();
    win_.setTimer(10);
    return true;
  }

  // Steps 2 to 5.
  bool chooseDevice() {
    g_.GLO_FECHA = os::today();
    g_.GLO_HORA = os::clockNow();
    // The choice comes back through the globals: GLOBALREQUEST equal to kChange or a blank
    // QSF_PROCESO afterwards ends the report, otherwise the destination, file name and copies are
    // read from them.
    qsf55::O_GETDEV();
    if (g_.GLOBALREQUEST == dict::kChange || blank(g_.QSF_PROCESO.get())) return false;
    destination_ = trimmed(g_.QSF_DESTINO.get());
    tmpfile_ = trimmed(g_.QSF_TMPFILE.get());
    // Must be taken before the "Disco" branch overwrites printerName, as go() puts this value
    // back.
    savedPrinter_ = g_.printerName.get();
    if (destinationIs(destination_, "Disco")) {
      g_.QSF_SAVPRINTER = g_.printerName.get();
      g_.printerName = g_.QSF_GENPRINT.get();
      toFile_ = true;
    }
    copies_ = g_.QSF_NCOPIAS;
    return true;
  }

  bool cancel() {
    cancelled_ = true;
    return false;
  }

  // The layout steps and the run over the records.
  std::uint8_t runAndPrint() {
    // The order matters: the standard header comes first so that describe() can add to it, and the
    // user's font is applied once the report's own bands exist.
    report::Report r = report::Report::fromLayout(d_.layout);
    standardPageHeader(r);
    d_.describe(r);
    if (g_.QSF_SLCFONT) {
      report::Font f;
      // A blank typeface falls back to Arial and a size of zero or less to 8; the mask keeps the
      // low 24 bits of the colour.
      f.typeface = blank(g_.QSF_TYPEFACE.get()) ? "Arial" : trimmed(g_.QSF_TYPEFACE.get());
      f.size = g_.QSF_FONTSIZE > 0 ? g_.QSF_FONTSIZE.get() : 8;
      f.color = static_cast<std::uint32_t>(g_.QSF_FONTCOLOR.get()) & 0xFFFFFF;
      f.style = g_.QSF_FONTSTYLE;
      r.setFont(f);
    }
    if (g_.QSF_LANDSCAPE) r.landscape = true;
    report::Printer printer(r);
    // print() uses this pointer without a test, and it points at a local of this method, so
    // print() may be called only while d_.records runs.
    printer_ = &printer;
    d_.records(*this);
    if (cancelled_) return dict::kCancelled;  // the echo is dropped rather than cut
    report::Document doc = printer.finish();
    progress_.endProcess();
    return endOfPrint(doc, r.layoutString()) ? dict::kCompleted : dict::kCancelled;
  }

  // The end-of-print steps 1 to 7.
  bool endOfPrint(const report::Document& doc, const std::string& layout) {
    // Lives until this method returns, so the copies, the mail and the preview all finish with its
    // files before they are removed.
    RunFolder folder;
    if (folder.path.empty()) {
      ui::message("No se pudo crear la carpeta de la vista previa", "Reporte", ui::Icon::Exclamation);
      return false;
    }
    // The page queue; each page gets its count once the last one is known.
    std::vector<std::string> queue;
    for (std::size_t n = 1; n <= doc.pages.size(); ++n) {
      std::string page = folder.file(fmt::format("pagina{:03}.png", n));
      std::string failed = report::writePng(doc, n, page);
      if (!failed.empty()) ui::message(failed, "Reporte", ui::Icon::Exclamation);
      // A page whose picture failed is queued all the same, so that queue positions keep matching
      // page numbers in the preview.
      queue.push_back(page);
    }
    std::string pdf = folder.file(replaceAll(d_.procedure, ":", "_") + ".pdf");
    std::string failed = report::writePdf(doc, pdf);
    if (!failed.empty()) {
      ui::message(failed, "Reporte", ui::Icon::Exclamation);
      return false;
    }
    // The copies are made before the preview opens, so they exist whether or not the user then
    // prints.
    bool pictures = destinationIs(destination_, "MetaFile") || destinationIs(destination_, "Email");
    if (pictures && !queue.empty()) copyPages(queue, layout, pdf);
    preview(queue, pdf);
    if (syt_.isOpen() && !syt_.close()) fileFailed(tmpfile_ + ".syt", syt_.error());
    return true;
  }

  void copyPages(const std::vector<std::string>& queue, const std::string& layout, const std::string& pdf) {
    std::vector<std::string> copied;
    for (const auto& page : queue) {
      // Numbers follow the pages actually copied, leaving no gap: if page 2 of 3 cannot be copied,
      // page 3 is written as 002.
      std::string name = tmpfile_ + fmt::format("{:03}", copied.size() + 1) + ".wmf";
      if (copyPage(page, name)) copied.push_back(name);
    }
    if (copied.empty()) return;
    std::string wsy = tmpfile_ + ".wsy";
    removeFile(wsy);
    files::TextWriter list;
    bool ok = list.open(wsy, files::TextWriter::Mode::Replace) && list.writeLine(layout);
    for (const auto& name : copied) ok = ok && list.writeLine(name);
    // close() stands first so that the list is closed even after a failed write. The mail is
    // reached only with a complete list.
    if (!list.close() || !ok) {
      fileFailed(wsy, list.error());
      return;
    }
    if (destinationIs(destination_, "Email")) {
      // The mail carries the whole report as well as its pages.
      copyPage(pdf, tmpfile_ + ".pdf");
      qsf55::O_ENVIARMAIL(wsy, g_.QSF_PROCESO.get(), g_.QSF_COMPANIA.get());
    }
  }

  void preview(const std::vector<std::string>& pages, const std::string& pdf) {
    ui::Window w("Vista Previa");
    std::size_t at = 0;
    std::string where;
    w.image("?LOC:PAGINA", pages.empty() ? std::string() : pages[0]);
    w.string("?LOC:DONDE", "s30", ui::bindText(where));
    w.button("?Primera", "|<");
    w.button("?Anterior", "<");
    w.button("?Siguiente", ">");
    w.button("?Ultima", ">|");
    w.link("?LOC:PDF", "Descargar PDF", pdf);
    w.button("?Imprimir", "&Imprimir").setIcon("Print.ico");
    w.button("?Salir", "&Salir").setIcon("Exits.ico");
    // Every move goes through show(), which rewrites the bound text and the buttons from at,
    // counted from 0.
    auto show = [&] {
      where = fmt::format("Página {} de {}", at + 1, pages.size());
      w.at("?LOC:PAGINA").setScreen(pages.empty() ? std::string() : pages[at]);
      w.at("?Primera").disable(at == 0);
      w.at("?Anterior").disable(at == 0);
      // Written as at + 1 because size() is unsigned and size() - 1 would wrap with no pages. With
      // 3 pages, at = 2 gives 3 >= 3 and disables both forward buttons; with none, all four are
      // disabled.
      w.at("?Siguiente").disable(at + 1 >= pages.size());
      w.at("?Ultima").disable(at + 1 >= pages.size());
      w.display();
    };
    w.open();
    show();
    while (auto ev = w.accept()) {
      if (ev->kind != ui::EventKind::Accepted) continue;
      if (ev->accepted("?Salir")) break;
      if (ev->accepted("?Primera")) at = 0;
      if (ev->accepted("?Anterior") && at > 0) --at;
      if (ev->accepted("?Siguiente") && at + 1 < pages.size()) ++at;
      if (ev->accepted("?Ultima")) at = pages.empty() ? 0 : pages.size() - 1;
      // A failed print falls through to show(), leaving the preview open for another try.
      if (ev->accepted("?Imprimir") && printReport(pdf)) break;
      show();
    }
    w.close();
  }

  // The preview accepted: to the file of "Disco", or to the chosen printer. False when nothing
  // was printed (the preview stays).
  bool printReport(const std::string& pdf) {
    // The file destination is tested first, because printerName then holds the "Disco" name and
    // not a device.
    if (toFile_) {
      if (!copyPage(pdf, tmpfile_)) {
        ui::message("No se pudo escribir el archivo " + tmpfile_, "Reporte", ui::Icon::Exclamation);
        return false;
      }
      return true;
    }
    std::string printer = trimmed(g_.printerName.get());
    if (!printer.empty()) {
      std::string failed = qsf55::printThrough(printer, pdf, copies_);
      if (failed.empty()) return true;
      ui::message(failed, "Reporte", ui::Icon::Exclamation);
      return false;
    }
    if (ui::printFile(pdf)) return true;
    ui::message("Este equipo no tiene impresoras; descargue el PDF para imprimirlo", "Reporte",
                ui::Icon::Exclamation);
    return false;
  }

  void fileFailed(const std::string& file, const files::FileError& e) {
    ui::message("No se pudo escribir " + file + ": " + e.text, "Reporte", ui::Icon::Exclamation);
    cancelled_ = true;
  }

  // Held by reference, so the definition must outlive the run; runReport() keeps it for the whole
  // call.
  const ReportDefinition& d_;
  dict::Globals& g_;
  ReportFrame frame_;
  dict::PlainWindow progress_;
  ui::Window& win_;
  long long done_ = 0, total_ = 0;
  std::string pctText_;
  std::string destination_, tmpfile_, savedPrinter_;
  bool toFile_ = false, cancelled_ = false;
  int copies_ = 1;
  files::TextWriter syt_;
  report::Printer* printer_ = nullptr;
};

}  // namespace

std::uint8_t runReport(const ReportDefinition& d) { return Run(d).go(); }

std::string moduleLogo() {
  Dl_info info{};
  // dladdr names the binary that contains this very function, so the picture is looked for beside
  // the module and not beside the host program. If that fails, the bare name is relative to the
  // working directory.
  if (::dladdr(reinterpret_cast<void*>(&moduleLogo), &info) && info.dli_fname)
    return (fs::path(info.dli_fname).parent_path() / "qxvrn-logo.png").string();
  return "qxvrn-logo.png";
}

void standardPageHeader(report::Report& r) {
  dict::Globals& g = dict::globals();
  report::Band& h = r.pageHeader;
  int w = r.area.w;
  // The band fills the space from 250 down to 10 above the report area, but never less than the
  // standard height: an area at 1479 gives 1219, one at 800 gives 620 instead of 540.
  h.at = {r.area.x, 250, w, std::max(r.area.y - 250 - 10, kStandardHeaderHeight)};
  std::string logo = trimmed(g.QSF_LOGO.get()), host;
  os::FileInfo info;
  // host is filled by resolvePath and is used below only when the whole test holds.
  bool own = !logo.empty() && os::resolvePath(logo, os::Access::Read, host).ok() &&
             os::Env::current().info(logo, info).ok() && info.exists && !info.directory;
  h.image({0, 0, 1000, 500}, own ? host : moduleLogo());
  h.text({1100, 0, w - 3300, 200}, g.GLO_EMPRESA.get()).bold().size(10);
  h.text({1100, 220, 2500, 170}, "Sistema - Tolbarin");
  h.text({1100, 400, 2500, 170}, "Ref. " + g.QSF_PROCESO.get());
  h.text({3700, 400, w - 5900, 170}, g.GLO_USUARIO.get());
  // Columns are measured from the right edge: with a width of 7740 the labels start at 5640 and
  // the values at 6340, ending exactly at 7740. The company and user texts stop at 5540, clear of
  // the labels.
  int labels = w - 2100, values = w - 1400;
  h.text({labels, 0, 700, 170}, "Fecha :");
  h.text({values, 0, 1400, 170}, ui::Picture("D6.").format(std::to_string(g.GLO_FECHA.get()))).right();
  h.text({labels, 200, 700, 170}, "Hora :");
  h.text({values, 200, 1400, 170}, ui::Picture("t4").format(std::to_string(g.GLO_HORA.get()))).right();
  h.text({labels, 400, 700, 170}, "Pagina");
  h.pageNumber({values, 400, 1400, 170}, "@n de @N").right();
}

}  // namespace qx::vrn
