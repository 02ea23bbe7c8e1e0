// The journal of period runs (table JRN): every run of the consolidation, of an export link and of
// the accounting generation and export leaves one row, whatever its outcome, so that months later
// a clerk can tell which file went out for a period, who sent it, and what it held.
//
//   void linkRun() {
//     RunJournal run("Tvrn:WdwExpMUT");   // the thread's current run until it goes out of scope
//     ...
//     RunJournal::fileWritten(path, lines, total);   // the export file calls this on close
//     if (userStopped) run.cancelled();
//   }                                      // the row is written here
//
// A run ends completed ("C"), cancelled ("X", cancelled()), or stopped ("F"): when a failure was
// told to the user during the run (ui::failure(), a fatal stop), or the run wrote no file after a
// message box (no consolidated movement, say), that text is the row's message. A row that cannot
// be written is reported like any refused write, after the run's own messages: it never hides them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/money.h"

namespace qx::vrn {

class RunJournal {
 public:
  // Notes the start, the user and the period selection (GLO:TIPO_NOM ... GLO:PRD, GLO:ANO_M,
  // GLO:MES_M). Runs may nest (a hub starting a link): the inner one is current until it ends.
  explicit RunJournal(std::string procedure);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  void cancelled() { cancelled_ = true; }

  // The file the thread's current run wrote (no run: nothing): its path, lines or records, the
  // total of its value fields in pesos, and the SHA-256 of its bytes as they now stand.
  static void fileWritten(const std::string& path, std::int64_t lines, Money total);

 private:
  std::string procedure_, user_, type_, class_, period_, accountingPeriod_, start_;
  long startMicro_ = 0;
  std::string file_, sha256_;
  std::int64_t lines_ = 0;
  Money total_;
  bool cancelled_ = false;
  std::uint64_t failuresBefore_ = 0, messagesBefore_ = 0;
  RunJournal* outer_ = nullptr;
};

}  // namespace qx::vrn
