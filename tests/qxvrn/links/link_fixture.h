// A payroll database and a working folder for one link test: the selection of payroll 01/02, a
// user allowed to run the links, the ENL and CPC buffers as the hub leaves them, MEK records
// written straight into the file, and a run of a link window through the scripted driver that
// also records every value GLO:TREG showed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/date.h"
#include "platform/ui/scripted_driver.h"
#include "qxvrn/consolidation/mek.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "support/test_db.h"
#include "support/work_folder.h"

namespace qx::vrn::linktest {

using WorkFolder = ::qx::test::WorkFolder;

// Lines joined with CR LF after each, as an export file holds them.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Forwards to the scripted driver and notes GLO:TREG at every redisplay.
class ProgressRecorder final : public ui::Driver {
 public:
  explicit ProgressRecorder(ui::Driver& inner) : inner_(inner) {}
  std::vector<int> seen;
  void opened(ui::Window& w) override { inner_.opened(w); }
  void changed(ui::Window& w) override {
    int v = dict::globals().GLO_TREG.get();
    if (seen.empty() || seen.back() != v) seen.push_back(v);
    inner_.changed(w);
  }
  void closed(ui::Window& w) override { inner_.closed(w); }
  ui::Event nextEvent(ui::Window& w) override { return inner_.nextEvent(w); }
  std::optional<ui::Event> pendingEvent(ui::Window& w) override { return inner_.pendingEvent(w); }
  ui::Button message(const ui::MessageBox& m) override { return inner_.message(m); }
  std::string chooseFile(const ui::FileDialog& d) override { return inner_.chooseFile(d); }
  StopChoice stop(const std::string& m) override { return inner_.stop(m); }
  void result(const ui::RunResult& r) override { inner_.result(r); }

 private:
  ui::Driver& inner_;
};

struct RunResult {
  int status = 0;
  std::vector<ui::ScriptedDriver::MessageSeen> messages;
  std::vector<int> progress;  // distinct successive GLO:TREG values shown
  std::vector<std::string> results;  // the results the run told, as texts
  std::string error;
};

class LinkTest : public ::testing::TestWithParam<db::Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Backend::PostgreSQL && !test::postgresAvailable())
      GTEST_SKIP() << "QXVRN_TEST_PG no está definido";
    folder_ = std::make_unique<WorkFolder>();
    db_ = test::openTestDatabase(GetParam());
    ASSERT_TRUE(db_);
    dict::ensureSchema(db_->db());
    dict::useDatabase(db_->shared());
    auto& g = dict::globals();
    g.GLO_COMPANIA = "1";
    g.GLO_CIAUSR = "1";
    g.GLO_TIPO_NOM = "01";
    g.GLO_CLASE_NOM = "02";
    g.GLO_ANO = "2005";
    g.GLO_MES = "03";
    g.GLO_PRD = "01";
    g.GLO_MEK = ".\\MEK0102";
    g.GLO_TREG = 0;
    g.QSF_USUARIO = "prueba";
    g.QSF_APLICACION = "QXVRN";
    row("USR").text("USUARIO", "prueba").text("COMPANIA", "1").flag("ACTIVO", 1).add();
    dict::table("ENL").rec().clear();
    dict::table("CPC").rec().clear();
    dict::table("CPC").rec().setLng("SEMANA", 9);
  }
  void TearDown() override {
    if (db_) dict::useDatabase(nullptr);
    db_.reset();
    folder_.reset();
  }

  // One row of a table, set field by field.
  class Row {
   public:
    explicit Row(const char* table) : t_(dict::table(table)) { t_.rec().clear(); }
    Row& text(const char* f, const std::string& v) { return t_.rec().setText(f, v), *this; }
    Row& real(const char* f, double v) { return t_.rec().setReal(f, v), *this; }
    Row& flag(const char* f, int v) { return t_.rec().setFlag(f, v), *this; }
    void add() { ASSERT_TRUE(t_.add()) << t_.def().prefix; }

   private:
    dict::Table& t_;
  };
  static Row row(const char* table) { return Row(table); }

  static void allow(const std::string& procedure) {
    row("PRC").text("APLICACION", "QXVRN").text("PROCESO", procedure).add();
    row("DER").text("USUARIO", "prueba").text("APLICACION", "QXVRN").text("PROCESO", procedure)
        .flag("A_ADI", 1).flag("A_MOD", 1).flag("A_BOR", 1).add();
  }
  static void employee(const std::string& code, const std::string& area = "ADM", const std::string& type = "01",
                       const std::string& cls = "02") {
    row("EMP").text("EMPLEADO", code).text("AREA", area).text("TIPO_NOM", type).text("CLASE_NOM", cls).add();
  }
  static void grouping(const std::string& g, const std::string& code, const std::string& sign, double percent) {
    row("CAD").text("AGRUPACION", g).text("CONCEPTO", code).text("SIGNO", sign).real("PORCENTAJE", percent).add();
  }
  // One consolidated record, added at the end of .\MEK0102.
  static void mek(const std::string& employee, const std::string& conceptCode, double value,
                  std::int32_t fLiq = dayNumber(2005, 3, 7), const std::string& costCentre = "") {
    MekFile f;
    ASSERT_TRUE(f.open(".\\MEK0102"));
    MekRecord r;
    r.TIPO = "01";
    r.CLASE = "02";
    r.EMPLEADO = employee;
    r.CONCEPTO = conceptCode;
    r.VALOR = value;
    r.F_LIQ = fLiq;
    r.CCOSTO = costCentre;
    ASSERT_TRUE(f.add(r));
    ASSERT_TRUE(f.close());
  }

  // Runs procedure under the scripted driver: the values set (if any), then "Aceptar" (or the
  // given button).
  static RunResult run(const std::function<void()>& procedure, const std::string& title,
                       const nlohmann::json& set = nlohmann::json::object(), const std::string& button = "Aceptar") {
    nlohmann::json steps = nlohmann::json::array();
    if (!set.empty()) steps.push_back({{"window", title}, {"set", set}});
    steps.push_back({{"window", title}, {"press", button}});
    std::ostringstream out;
    ui::ScriptedDriver driver(steps, out);
    ProgressRecorder rec(driver);
    RunResult r;
    r.status = driver.run([&] {
      ui::DriverScope scope(rec);
      procedure();
    });
    r.messages = driver.messages();
    r.progress = rec.seen;
    for (const ui::RunResult& told : driver.results()) r.results.push_back(told.text());
    r.error = driver.error();
    return r;
  }

  std::unique_ptr<WorkFolder> folder_;
  std::unique_ptr<test::TestDatabase> db_;
};

}  // namespace qx::vrn::linktest
