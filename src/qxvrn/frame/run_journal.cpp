/*
 * Records one JRN row per run, by scope. The constructor notes the selection, the start and the
 * message counters, and makes itself the thread's current run; fileWritten() fills in that run's
 * file; the destructor compares the counters to settle the outcome and adds the row.
 */
#include "qxvrn/frame/run_journal.h"

#include <cstdio>
#include <ctime>

#include "platform/core/text.h"
#include "platform/files/digest.h"
#include "platform/os/env.h"
#include "platform/ui/driver.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace qx::vrn {

namespace {

// One per thread; outer_ links back to the enclosing run, so nested runs must end in reverse
// order.
thread_local RunJournal* tCurrent = nullptr;

// "YYYY-MM-DD HH:MM:SS", local; micro gets the microseconds within the second.
std::string localTime(long* micro = nullptr) {
  const auto now = os::Env::current().now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  if (micro)
    *micro = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - std::chrono::system_clock::from_time_t(t)).count());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[20];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// "2026-06-30 14:05:09" and 120 us as "73739369857490999879": the key of the newest first.
std::string newestFirst(const std::string& time, long micro) {
  char us[8];
  std::snprintf(us, sizeof us, "%06ld", micro < 0 ? 0 : micro % 1000000);
  std::string out;
  for (char c : time + us)
    if (c >= '0' && c <= '9') out += static_cast<char>('9' - (c - '0'));
  return out;
}

}  // namespace

RunJournal::RunJournal(std::string procedure) : procedure_(std::move(procedure)) {
  dict::Globals& g = dict::globals();
  user_ = g.QSF_USUARIO.get();
  // Copied now because the globals may change before the row is written.
  type_ = g.GLO_TIPO_NOM.get();
  class_ = g.GLO_CLASE_NOM.get();
  period_ = rtrimmed(g.GLO_ANO.get()) + rtrimmed(g.GLO_MES.get()) + rtrimmed(g.GLO_PRD.get());
  accountingPeriod_ = rtrimmed(g.GLO_ANO_M.get()) + rtrimmed(g.GLO_MES_M.get());
  start_ = localTime(&startMicro_);
  failuresBefore_ = ui::failuresShown();
  messagesBefore_ = ui::messagesShown();
  outer_ = tCurrent;
  tCurrent = this;
}

void RunJournal::fileWritten(const std::string& path, std::int64_t lines, Money total) {
  RunJournal* run = tCurrent;
  if (!run) return;
  run->file_ = rtrimmed(path);
  run->lines_ = lines;
  run->total_ = total;
  // A second file in the same run replaces the first. An empty digest marks a file that could not
  // be read.
  if (!files::sha256OfFile(run->file_, run->sha256_).ok()) run->sha256_.clear();
}

RunJournal::~RunJournal() {
  // Done before anything that can throw, so the outer run becomes current again even when the row
  // fails.
  tCurrent = outer_;
  try {
    const bool failed = ui::failuresShown() != failuresBefore_;
    // A message box counts as the outcome only when no file was written; after a file it may be
    // mere information.
    const bool told = file_.empty() && ui::messagesShown() != messagesBefore_;
    dict::Table jrn(dict::tableDef("JRN"));
    dict::Record& r = jrn.rec();
    r.clear();
    r.setText("PROCEDIMIENTO", procedure_);
    r.setText("USUARIO", user_);
    r.setText("TIPO_NOM", type_);
    r.setText("CLASE_NOM", class_);
    r.setText("PERIODO", period_);
    r.setText("PERIODO_CONT", accountingPeriod_);
    r.setText("INICIO", start_);
    r.setText("FIN", localTime());
    r.setText("ARCHIVO", file_);
    r.setLng("LINEAS", static_cast<std::int32_t>(lines_));
    r.setReal("TOTAL", static_cast<double>(total_.pesos()));
    r.setText("SHA256", sha256_);
    // A failure or such a message outranks cancelling: a cancelled run that also failed is "F".
    r.setText("RESULTADO", failed || told ? "F" : cancelled_ ? "X" : "C");
    if (failed) r.setText("MENSAJE", rtrimmed(u8pad(ui::lastFailure(), 255)));
    else if (told) r.setText("MENSAJE", rtrimmed(u8pad(ui::lastMessage(), 255)));
    r.setText("ORDEN", newestFirst(start_, startMicro_));
    jrn.add();
  } catch (...) {
    // The journal never takes the run's own result away.
  }
}

}  // namespace qx::vrn
