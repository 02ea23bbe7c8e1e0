/*
 * Writes a link's export file and keeps the tallies its report and journal entry need. prepare()
 * sets the shared name, resets the tallies and opens the writer; write() adds lines; close()
 * finishes the file and notes it in the journal; report() shows the result. A mutex guards the
 * shared name.
 */
#include "qxvrn/links/export_file.h"

#include <mutex>

#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/run_journal.h"

namespace qx::vrn {

namespace {

std::mutex exportNameMu;
std::string exportName;

void setExportFileName(std::string_view path) {
  std::lock_guard lock(exportNameMu);
  exportName = rtrimmed(u8pad(path, 255));
}

// The lines of a file already there (0 when there is none): a link that appends says how many.
std::int64_t countLines(const std::string& path) {
  files::TextReader in;
  std::int64_t lines = 0;
  if (!in.open(path)) return 0;
  for (std::string line; in.readLine(line);) ++lines;
  return lines;
}

}  // namespace

std::string exportFileName() {
  std::lock_guard lock(exportNameMu);
  return exportName;
}

bool ExportFile::prepare(std::string_view enlPath, bool erase) {
  setExportFileName(enlPath);
  path_ = exportFileName();
  lines_ = 0;
  total_ = Money();
  // Counted before the writer opens, so the figure holds none of this run's lines.
  before_ = erase ? -1 : countLines(path_);
  if (out_.open(path_, erase ? files::TextWriter::Mode::Replace : files::TextWriter::Mode::Append)) return true;
  ui::failure("No se pudo abrir el archivo " + out_.error().text, "", ui::Icon::Question);
  return false;
}

bool ExportFile::write(std::string_view line, std::initializer_list<Money> values) {
  if (!out_.writeLine(line)) return false;
  ++lines_;
  // Cents are left out of the total, so that it agrees with the whole-peso fields in the lines.
  for (Money v : values) total_ += Money::fromCents(v.pesos() * 100);
  return true;
}

bool ExportFile::close() {
  // With no file open there is nothing to put in place, so nothing is journalled.
  if (!out_.isOpen()) return true;
  if (out_.close()) {
    RunJournal::fileWritten(exportFileName(), static_cast<std::int64_t>(lines_), total_);
    return true;
  }
  ui::failure("No se pudo escribir el archivo " + out_.error().text, "", ui::Icon::Question);
  return false;
}

void ExportFile::report(std::string what) const {
  ui::result({std::move(what), static_cast<std::int64_t>(lines_), ui::RunResult::Unit::Lines, path_, before_});
}

}  // namespace qx::vrn
