/*
 * Carries an import from the text file to the database: it reads lines while moving the progress,
 * draws row numbers, groups writes into transactions and delivers messages. For each line to be
 * written the caller calls begin(), writes, then done(); finish() after the last line commits the
 * rest and tells how many rows were refused. Whether a run is unattended decides between a box and
 * an RRU row, and whether a message closes the open group.
 */
#include "qxvrn/imports/import_run.h"

#include <cstdio>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/os/clock.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/windows/process.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

bool unattended() { return sameName(trimmed(dict::globals().QSF_PROCESO_WEB.get()), "Tweb.exe"); }

namespace {

// A box; on a thread no window driver serves (a smoke call of the host), standard error.
void show(const std::string& text, const std::string& caption, ui::Icon icon, bool failure) {
  if (!ui::currentDriver()) {
    std::fprintf(stderr, "QXVRN: %s\n", text.c_str());
    if (failure) ui::countFailure();
  } else if (failure) {
    ui::failure(text, caption, icon);
  } else {
    ui::message(text, caption, icon);
  }
}

}  // namespace

void tell(const std::string& boxText, const std::string& caption, ui::Icon icon, const std::string& rowText) {
  if (!unattended()) {
    show(boxText, caption, icon, false);
    return;
  }
  dict::Table& rru = dict::table("RRU");
  dict::Record& r = rru.rec();
  r.clear();
  r.setText("MENSAJE", rowText);
  r.setDate("FECHA", os::today());
  r.setLng("HORA", os::clockNow());
  r.setText("CORRIDA", dict::globals().unattendedRun.get());
  rru.add();
}

std::string drawYearNumber(const char* code) {
  dict::globals().GLO_MODULO = code;
  dict::Table& cns = dict::table("CNS");
  // Cleared first so that a failed draw can't pass off an earlier row as its result: the buffer
  // must come back with this code and a number above zero.
  cns.rec().clear();
  siblings::OGENCNS();
  const std::int32_t n = cns.rec().lng("NUMERO");
  if (!textEq(cns.rec().text("MODULO"), code) || n <= 0) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%08ld", ymdOf(os::today()).year, static_cast<long>(n));
  return buf;
}

// --- the file ------------------------------------------------------------------------------

ImportFile::~ImportFile() {
  if (reader_.isOpen()) dict::sourceProgressEnd();
}

bool ImportFile::open(const std::string& path) {
  if (!reader_.open(path)) return false;
  // Whole lines only: at 23 bytes a line, 71 bytes give 3, and 67 bytes (three lines, the last
  // without its line end) give 2.
  expected_ = static_cast<long long>(reader_.size() / lineBytes_);
  count_ = 0;
  dict::sourceProgress(0, expected_);
  return true;
}

bool ImportFile::next(std::string& line) {
  if (!reader_.readLine(line)) return false;
  ++count_;
  // A file longer than its size promised (lines shorter than the layout) stays at 100.
  dict::sourceProgress(count_, expected_);
  return true;
}

// --- the writes ----------------------------------------------------------------------------

void ImportWrites::Counter::report(int code, const std::string& message) {
  dict::ErrorStatus& st = dict::threadErrorStatus();
  st.code = code;
  st.message = message;
  // Only the first message is kept for the closing summary, while the thread's error status
  // follows the latest one.
  if (first.empty()) first = message;
}

ImportWrites::ImportWrites() = default;
ImportWrites::~ImportWrites() = default;

void ImportWrites::begin() {
  // With a group already open this does nothing, so it can be called for each line.
  if (!tx_) {
    tx_ = std::make_unique<dict::WriteTransaction>();
    inGroup_ = writtenInGroup_ = 0;
  }
}

void ImportWrites::done(bool written) {
  // Counts lines, refused ones included, so a group closes after 500 calls however many rows were
  // written.
  ++inGroup_;
  if (written) ++writtenInGroup_;
  else ++refused_;
  if (inGroup_ >= kGroup) commit();
}

void ImportWrites::commit() {
  // Also called with no group open, by tell() and finish(). If 497 of 500 rows were written and
  // the commit fails, the 3 refused earlier become 500.
  if (!tx_) return;
  // Rows written in a group that did not commit are rows not written.
  if (tx_->open() && !tx_->commit()) refused_ += writtenInGroup_;
  tx_.reset();
  inGroup_ = writtenInGroup_ = 0;
}

void ImportWrites::tell(const std::string& boxText, const std::string& caption, ui::Icon icon,
                        const std::string& rowText) {
  if (!unattended()) commit();
  vrn::tell(boxText, caption, icon, rowText);
}

void ImportWrites::finish() {
  // A second call does nothing, so the summary can't be told twice.
  if (finished_) return;
  finished_ = true;
  commit();
  if (refused_ == 0) return;
  const std::string text = std::to_string(refused_) + " registros no se pudieron grabar: " + counter_.first;
  if (unattended()) {
    tell(text, "", ui::Icon::Exclamation);
    ui::countFailure();
  } else {
    show(text, "", ui::Icon::Exclamation, true);
  }
}

}  // namespace qx::vrn
