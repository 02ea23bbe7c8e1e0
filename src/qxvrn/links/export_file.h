// An export file of a link (step B of every link run): the link's ENL path, emptied first or
// appended to. The lines go to a new file beside the path, which takes the path's place when the
// file is closed with every line written; until then, and whenever a write fails, the file at the
// path stays as it was.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/money.h"
#include "platform/files/text_file.h"

namespace qx::vrn {

// The shared export-file name: the trimmed path of whichever export file a link last prepared
// (up to 255 characters). Shared by every thread, as the suite's module variable is.
std::string exportFileName();

class ExportFile {
 public:
  // Sets the shared export-file name to enlPath (trimmed) and starts the file: empty when erase,
  // else a copy of the file's content. A missing file is created. When that fails (also an empty
  // path, a folder, a file another writer has open), shows "No se pudo abrir el archivo <path>:
  // <why>" (no caption, question mark, OK; counted as a failure) and answers false.
  bool prepare(std::string_view enlPath, bool erase);
  // Writes one record, in the code page, followed by CR LF; values are the line's value fields,
  // added (as written, in whole pesos) to the file's total for the journal of runs. False once a
  // write has failed.
  // REQUIRES: prepare() answered true.
  bool write(std::string_view line, std::initializer_list<Money> values = {});
  // Puts the file in the path's place. When any write failed or it could not take the place,
  // shows "No se pudo escribir el archivo <path>: <why>" (no caption, question mark, OK; counted
  // as a failure), leaves the path's previous file as it was and answers false. A file put in
  // place is noted for the thread's current run (run_journal.h).
  bool close();
  std::size_t lines() const { return lines_; }
  // Lines the file held before this run when it was appended to (0 when it was missing); -1 when
  // it was emptied first.
  std::int64_t linesBefore() const { return before_; }
  // Tells the run's result (ui::result): what ran, the lines written, the file, and the lines it
  // held before. REQUIRES: close() answered true.
  void report(std::string what) const;

 private:
  files::TextWriter out_;
  std::string path_;
  std::size_t lines_ = 0;
  Money total_;
  std::int64_t before_ = -1;
};

}  // namespace qx::vrn
