// What the three imports (absences, shifts, lenders' loans) share: the import file read line by
// line with the progress on GLO:TREG, their messages (a box, or an RRU row in an unattended run),
// the consecutive numbers of the rows they add, and their writes grouped into transactions with
// the rows the database refused counted and told once at the end.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files/text_file.h"
#include "platform/ui/driver.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/transaction.h"

namespace qx::vrn {

// True when QSF:PROCESO_WEB, trimmed, is "Tweb.exe" in any letter case: the suite's web server
// runs the procedure, no window opens and every message becomes an RRU row.
bool unattended();

// A message of an import: a box with one OK button; in an unattended run a new RRU row holding
// rowText, stamped with the run (unattendedRun), today and the time.
void tell(const std::string& boxText, const std::string& caption, ui::Icon icon, const std::string& rowText);
inline void tell(const std::string& text, const std::string& caption, ui::Icon icon) { tell(text, caption, icon, text); }

// A new consecutive of code (GLO:MODULO, OGENCNS) written after the current year as 12 digits
// (45 drawn in 2006: "200600000045"); empty when none could be drawn (the reason went to the
// table error reporter).
std::string drawYearNumber(const char* code);

// The import file: opened for reading only and locked against other writers; each line read
// raises the count and GLO:TREG = count x 100 / expected lines (0 while no whole line is
// expected), shown on the caller's window. GLO:TREG goes back to 0 when the file closes.
class ImportFile {
 public:
  // lineBytes: the bytes of one line in the file, its line end included.
  explicit ImportFile(std::uint64_t lineBytes) : lineBytes_(lineBytes) {}
  ~ImportFile();
  bool open(const std::string& path);
  // The next line (UTF-8, without its line end); false at the end.
  bool next(std::string& line);
  long long count() const { return count_; }

 private:
  files::TextReader reader_;
  std::uint64_t lineBytes_;
  long long expected_ = 0, count_ = 0;
};

// The writes of an import, a group of lines per transaction, so that a crash loses at most the
// group in flight; a row the database refuses is rolled back alone and the run goes on. While it
// lives, the thread's table errors are counted here instead of shown one by one.
class ImportWrites {
 public:
  static constexpr int kGroup = 500;
  ImportWrites();
  // Without finish() (a run ended by a stop), the group in flight is rolled back.
  ~ImportWrites();
  // Before the writes of a line (and the numbers it draws): a group is opened when none is.
  void begin();
  // The writes of the line are over; written false counts a row not written.
  void done(bool written);
  // A message in the middle of the run (tell() above): in an interactive run the group is
  // committed first, so that no lock is held while the box waits for the user.
  void tell(const std::string& boxText, const std::string& caption, ui::Icon icon, const std::string& rowText);
  void tell(const std::string& text, const std::string& caption, ui::Icon icon) { tell(text, caption, icon, text); }
  // Commits the group in flight; when rows were not written, tells
  // "N registros no se pudieron grabar: <the database's first message>" as a failure.
  void finish();
  long long refused() const { return refused_; }

 private:
  struct Counter final : dict::ErrorReporter {
    std::string first;
    void report(int code, const std::string& message) override;
  };
  void commit();

  Counter counter_;
  dict::ThreadReporter scope_{counter_};
  std::unique_ptr<dict::WriteTransaction> tx_;
  int inGroup_ = 0, writtenInGroup_ = 0;
  long long refused_ = 0;
  bool finished_ = false;
};

}  // namespace qx::vrn
