// What the configuration-window tests share: a payroll database with a signed-on user who may run
// the procedures, logged tables, a scripted run of a procedure that also remembers what the lists
// showed and where the focus was, and the change-log entries written meanwhile.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "platform/ui/scripted_driver.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/log_block.h"
#include "support/test_db.h"

namespace qx::vrn::testing {

// A scripted driver seen through a recorder: the list rows (cells as shown, trailing blanks
// removed) and the highlighted row of every window, as last seen, and the focus each time a window
// waited for the user. A hook may run when a window of a given title opens.
class RecordingDriver final : public ui::Driver {
 public:
  struct ListSeen {
    std::vector<std::vector<std::string>> rows;
    int selection = -1;
  };

  explicit RecordingDriver(ui::ScriptedDriver& inner) : inner_(inner) {}

  std::map<std::string, std::function<void()>> onOpen;  // by window title
  std::map<std::string, ListSeen> lists;                // by window title, the last one seen
  std::vector<std::string> focus;                       // "title|control" per wait

  void opened(ui::Window& w) override {
    inner_.opened(w);
    remember(w);
    if (auto it = onOpen.find(w.title()); it != onOpen.end()) it->second();
  }
  void changed(ui::Window& w) override {
    inner_.changed(w);
    remember(w);
  }
  void closed(ui::Window& w) override { inner_.closed(w); }
  ui::Event nextEvent(ui::Window& w) override {
    focus.push_back(w.title() + "|" + w.focused());
    return inner_.nextEvent(w);
  }
  std::optional<ui::Event> pendingEvent(ui::Window& w) override { return inner_.pendingEvent(w); }
  ui::Button message(const ui::MessageBox& m) override { return inner_.message(m); }
  std::string chooseFile(const ui::FileDialog& d) override {
    dialogs.push_back(d);
    return inner_.chooseFile(d);
  }
  StopChoice stop(const std::string& message) override { return inner_.stop(message); }
  void startThread(std::function<void()> run) override { ui::runThreadToEnd(*this, std::move(run)); }

  std::vector<ui::FileDialog> dialogs;

 private:
  void remember(const ui::Window& w) {
    for (const auto& c : w.controls()) {
      if (c->kind() != ui::ControlKind::List) continue;
      ListSeen seen;
      for (std::size_t r = 0; r < c->rows().size(); ++r) {
        std::vector<std::string> cells;
        for (std::size_t k = 0; k < c->columnList().size(); ++k) cells.push_back(rtrimmed(c->cellText(r, k)));
        seen.rows.push_back(std::move(cells));
      }
      seen.selection = c->selection();
      lists[w.title()] = std::move(seen);
      break;
    }
  }
  ui::ScriptedDriver& inner_;
};

struct LogEntry {
  int action = 0;
  std::string table;
  std::string image;  // the first `size` characters of the stored block
};

// The image bytes of one text field: its characters, then zeros up to the terminator inclusive.
inline std::string textBytes(std::string_view t, int width) {
  std::string out(static_cast<std::size_t>(width) + 1, '\0');
  std::memcpy(out.data(), t.data(), t.size());
  return out;
}

class ConfigWindowTest : public test::BackendTest {
 protected:
  static constexpr const char* kUser = "ANA";
  static constexpr const char* kApplication = "QXNOM";
  static constexpr const char* kLogName = "LOGCONFIG";

  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dict::ensureSchema(db());
    dict::useDatabase(database());
    dict::Globals& g = dict::globals();
    g.QSF_USUARIO = kUser;
    g.QSF_APLICACION = kApplication;
    g.QSF_GRUPO = "";
    g.GLOBALREQUEST = 0;
    g.GLOBALRESPONSE = 0;
    row("USR", {{"USUARIO", kUser}, {"NOMBRE", "Ana"}, {"COMPANIA", "C1"}, {"ACTIVO", "1"}});
    for (const char* t : {"CCM", "DEN", "NIP", "CPI"}) row("SFL", {{"TABLA", t}, {"LOGNAME", kLogName}});
  }
  void TearDown() override {
    dict::useDatabase(nullptr);
    BackendTest::TearDown();
  }

  // One row of a table, fields by name (texts; a flag or number as its decimal text).
  static void row(const char* table, const std::vector<std::pair<std::string, std::string>>& fields) {
    dict::Table t(dict::tableDef(table));
    t.rec().clear();
    for (const auto& [f, v] : fields) {
      int i = t.rec().index(f);
      if (t.def().fields[static_cast<std::size_t>(i)].type == dict::FieldType::Text) t.rec().setText(i, v);
      else t.rec().setValue(i, db::Value(static_cast<std::int64_t>(std::stoll(v))));
    }
    ASSERT_TRUE(t.add()) << table;
  }

  // The user may run the procedure with these rights.
  static void grant(const char* procedure, bool add = true, bool change = true, bool del = true, bool viewOnly = false) {
    row("PRC", {{"APLICACION", kApplication}, {"PROCESO", procedure}});
    row("DER", {{"USUARIO", kUser},
                {"APLICACION", kApplication},
                {"PROCESO", procedure},
                {"A_ADI", add ? "1" : "0"},
                {"A_MOD", change ? "1" : "0"},
                {"A_BOR", del ? "1" : "0"},
                {"A_VERONLY", viewOnly ? "1" : "0"}});
  }

  // Runs procedure under the script; the scripted driver's exit status (0: the script ran through).
  int run(const nlohmann::json& steps, const std::function<void()>& procedure) {
    out_.str("");
    driver_ = std::make_unique<ui::ScriptedDriver>(steps, out_);
    recorder_ = std::make_unique<RecordingDriver>(*driver_);
    recorder_->onOpen = onOpen_;
    int status = driver_->run([&] {
      ui::DriverScope scope(*recorder_);
      procedure();
    });
    if (status != 0) ADD_FAILURE() << driver_->error();
    return status;
  }
  ui::ScriptedDriver& driver() { return *driver_; }
  RecordingDriver& recorder() { return *recorder_; }
  // Code to run when a window of that title opens (for the next run()).
  void whenOpened(const std::string& title, std::function<void()> fn) { onOpen_[title] = std::move(fn); }

  // The rows a window's list showed last, one column of each.
  std::vector<std::string> column(const std::string& title, std::size_t col) {
    std::vector<std::string> out;
    for (const auto& r : recorder_->lists[title].rows) out.push_back(col < r.size() ? r[col] : "");
    return out;
  }

  // The change-log entries in the order they were written, each image cut to size characters.
  static std::vector<LogEntry> logEntries(std::size_t size) {
    dict::Table log(dict::tableDef("LOG"));
    log.setNatural();
    std::vector<LogEntry> out;
    while (log.next()) {
      const dict::Record& r = log.rec();
      EXPECT_EQ(r.text("LOGNAME"), kLogName);
      EXPECT_EQ(r.text("USUARIO"), kUser);
      std::string img = qsf55::decodeLogBlock(r.text("IMAGEN"));
      EXPECT_EQ(img.size(), 1500u);
      // Nothing beyond the record but blanks.
      EXPECT_TRUE(blank(img.substr(size))) << "bloque con datos después del registro";
      out.push_back({r.lng("ACCION"), r.text("TABLA"), img.substr(0, size)});
    }
    return out;
  }

  static std::int64_t rows(const char* table) {
    dict::Table t(dict::tableDef(table));
    return t.count();
  }

 private:
  std::ostringstream out_;
  std::unique_ptr<ui::ScriptedDriver> driver_;
  std::unique_ptr<RecordingDriver> recorder_;
  std::map<std::string, std::function<void()>> onOpen_;
};

}  // namespace qx::vrn::testing
