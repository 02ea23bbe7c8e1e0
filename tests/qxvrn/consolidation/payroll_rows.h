// A payroll database for one test, made the module's database, with the test run in a fresh
// working folder (where ".\MVORN.INI" and ".\MEK..." land), and small helpers to add the rows a
// case needs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/files/keyed_file.h"
#include "qxvrn/consolidation/mek.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "support/test_db.h"
#include "support/work_folder.h"

namespace qx::vrn::testing {

using WorkFolder = ::qx::test::WorkFolder;

// One row of a table, set field by field and added through the table's access object.
class Row {
 public:
  explicit Row(const char* table) : t_(dict::table(table)) { t_.rec().clear(); }
  Row& text(const char* f, const std::string& v) { return t_.rec().setText(f, v), *this; }
  Row& real(const char* f, double v) { return t_.rec().setReal(f, v), *this; }
  Row& date(const char* f, std::int32_t d) { return t_.rec().setDate(f, d), *this; }
  Row& lng(const char* f, std::int32_t v) { return t_.rec().setLng(f, v), *this; }
  Row& flag(const char* f, int v) { return t_.rec().setFlag(f, v), *this; }
  void add() { ASSERT_TRUE(t_.add()) << t_.def().prefix; }

 private:
  dict::Table& t_;
};

inline void addEmployee(const std::string& code, const std::string& type, const std::string& cls,
                        const std::string& state = "") {
  Row("EMP")
      .text("EMPLEADO", code)
      .text("TIPO_NOM", type)
      .text("CLASE_NOM", cls)
      .text("BANCO", "07")
      .text("SUCURSAL", "01")
      .text("CTA_BCO", "123456")
      .text("DEPARTAMENTO", "VEN")
      .text("CCOSTO", "CC09")
      .text("RETIRO", state)
      .add();
}

inline void addConcept(const std::string& code, const std::string& kind) {
  Row("CPT").text("CONCEPTO", code).text("DESCRIPCION", "Concepto " + code).text("TIPO_C", kind).add();
}

inline void addGrouping(const std::string& grouping, const std::string& code) {
  Row("CAD").text("AGRUPACION", grouping).text("CONCEPTO", code).text("SIGNO", "+").real("PORCENTAJE", 100).add();
}

struct Movement {
  std::string type = "01", cls = "02", year = "2024", month = "06", period = "02";
  std::string employee = "E0001", conceptCode = "100", state = "";
  double value = 1500000.50;
};

inline void addMovement(const Movement& m) {
  Row("MLQ")
      .text("TIPO", m.type)
      .text("CLASE", m.cls)
      .text("ANO", m.year)
      .text("MES", m.month)
      .text("PERIODO", m.period)
      .text("EMPLEADO", m.employee)
      .text("CONCEPTO", m.conceptCode)
      .real("CANTIDAD", 15)
      .real("HORAS", 120)
      .real("VALOR", m.value)
      .date("F_LIQ", dayNumber(2024, 6, 30))
      .text("CCOSTO", "CC01")
      .text("CUENTA", "5105")
      .text("DPTO", "ADM")
      .text("MES_CONTABLE", "06")
      .text("N_PRESTAMO", "P1")
      .text("ESTADO", m.state)
      .text("TIPO_C", "D")
      .add();
}

struct Adjustment {
  std::int32_t number = 7;
  std::string employee = "E0001", conceptCode = "200", year = "2024", month = "06", period = "02";
  std::string state = "";
  double value = -25000;
};

inline void addAdjustment(const Adjustment& a) {
  Row("AJE")
      .lng("N_AJUSTE", a.number)
      .text("EMPLEADO", a.employee)
      .text("CONCEPTO", a.conceptCode)
      .text("ANO_ACT", a.year)
      .text("MES_ACT", a.month)
      .text("PERIODO_ACT", a.period)
      .text("ESTADO", a.state)
      .real("HORAS", 4.5)
      .real("VALOR", a.value)
      .add();
}

// The selection of payroll 01/02, period 2024-06-02, company "1", file .\MEK0102, and an ENL
// buffer whose adjustment grouping is "AJUS".
inline void selectPeriod() {
  auto& g = dict::globals();
  g.GLO_COMPANIA = "1";
  g.GLO_CIAUSR = "1";
  g.GLO_TIPO_NOM = "01";
  g.GLO_CLASE_NOM = "02";
  g.GLO_ANO = "2024";
  g.GLO_MES = "06";
  g.GLO_PRD = "02";
  g.GLO_F_PERIODO = dayNumber(2024, 6, 15);
  g.GLO_MEK = ".\\MEK0102";
  g.GLO_DESC.clear();
  g.GLO_TREG = 0;
  dict::Record& enl = dict::table("ENL").rec();
  enl.clear();
  enl.setText("AGRUP_AJUSTE", "AJUS");
}

// Every record of a MEK file in insertion order, as stored.
inline std::vector<std::string> mekRecords(const std::string& path) {
  std::vector<std::string> out;
  MekFile f;
  if (!f.open(path, false)) return out;
  f.driver().set();
  std::string_view r;
  while (f.driver().next(r)) out.emplace_back(r);
  return out;
}

// A fresh database for one backend, made the module's database; schema created.
class PayrollDb {
 public:
  explicit PayrollDb(db::Backend b) : db_(test::openTestDatabase(b)) {
    if (!db_) return;
    dict::ensureSchema(db_->db());
    dict::useDatabase(db_->shared());
  }
  ~PayrollDb() {
    if (db_) dict::useDatabase(nullptr);
  }
  bool ok() const { return db_ != nullptr; }
  // What db::open() takes to reach the same database from another session.
  const std::string& location() const { return db_->location(); }

 private:
  std::unique_ptr<test::TestDatabase> db_;
};

}  // namespace qx::vrn::testing
