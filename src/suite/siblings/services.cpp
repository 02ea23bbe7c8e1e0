// QXLQ's services: consecutive numbers, the current salary row, the balance of a payroll loan and
// the levels of a cost structure.
#include "suite/siblings/services.h"

#include <cstdlib>
#include <map>
#include <string>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/db/database.h"
#include "platform/os/clock.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace qx::siblings {

namespace {

// The counter row raised by one and read back in the same statement: the row lock (PostgreSQL) or
// the write lock of BEGIN IMMEDIATE (SQLite) keeps two sessions from reading the same number.
bool raise(db::Connection& c, const std::string& code, std::int64_t& id, std::int32_t& number) {
  auto cur = c.query("UPDATE CNS SET NUMERO = NUMERO + 1 WHERE MODULO = ? RETURNING ID, NUMERO", {code});
  if (!cur->next()) return false;
  id = cur->integer(0);
  number = static_cast<std::int32_t>(cur->integer(1));
  while (cur->next()) {
  }
  return true;
}

std::int32_t drawNumber(db::Connection& c, const std::string& code, std::int64_t& id) {
  std::int32_t number = 0;
  if (raise(c, code, id, number)) return number;
  // First number of the code: whoever inserts the row first starts it at 0; a session that lost
  // the race finds the row there and raises it.
  c.execute("INSERT INTO CNS (MODULO, NUMERO) VALUES (?, 0) ON CONFLICT DO NOTHING", {code});
  if (raise(c, code, id, number)) return number;
  throw db::Error("no se pudo crear el consecutivo de " + code);
}

}  // namespace

void OGENCNS() {
  std::string code = rtrimmed(dict::globals().GLO_MODULO.get());
  dict::Table& cns = dict::table("CNS");
  std::int64_t id = 0;
  std::int32_t number = 0;
  try {
    db::Connection& c = dict::database()->connection();
    if (c.inTransaction()) {
      number = drawNumber(c, code, id);
    } else {
      db::Transaction tx(c);
      number = drawNumber(c, code, id);
      tx.commit();
    }
  } catch (const db::Error& e) {
    dict::tableErrorReporter().report(dict::kWriteFailed, std::string("CNS: ") + e.what());
    return;
  }
  cns.rec().clear();
  cns.rec().setText("MODULO", code);
  cns.rec().setLng("NUMERO", number);
  cns.rec().setId(id);
}

int O_CNSHSL() {
  const std::string employee = dict::table("EMP").rec().text("EMPLEADO");
  dict::Table& hsl = dict::table("HSL");
  dict::Record before(hsl.def());
  before.assign(hsl.rec());
  // Positioned just after today's rows of the employee, the row before is the current one, and the
  // caller's next previous() reaches the salary before it.
  hsl.rec().clear();
  hsl.rec().setText("EMPLEADO", employee);
  hsl.rec().setDate("FECHA", os::today() + 1);
  hsl.set("HSLLLAVE");
  if (hsl.previous() && textEq(hsl.rec().text("EMPLEADO"), employee)) return 0;
  hsl.rec().assign(before);
  return 1;
}

double O_SLDMSP(const std::string& loanNumber, const std::string& conceptCode, int, int, int) {
  std::string loan = rtrimmed(loanNumber);
  const int width = dict::tableDef("PCD").fields[static_cast<std::size_t>(dict::tableDef("PCD").fieldIndex("N_PRESTAMO"))].width;
  if (loan.size() > static_cast<std::size_t>(width)) loan = loan.substr(loan.size() - width);
  if (loan.empty()) return 0;

  dict::Table pcd(dict::tableDef("PCD"));
  dict::Table cmp(dict::tableDef("CMP"));
  std::map<std::string, bool> classCounts;
  auto counts = [&](const std::string& cls) {
    if (blank(conceptCode)) return true;
    auto it = classCounts.find(cls);
    if (it != classCounts.end()) return it->second;
    cmp.rec().clear();
    cmp.rec().setText("CLASE_PRE", cls);
    bool ok = cmp.fetch("CMPLLAVE") && textEq(cmp.rec().text("CPTO_K"), conceptCode);
    classCounts.emplace(cls, ok);
    return ok;
  };

  pcd.rec().clear();
  pcd.rec().setText("N_PRESTAMO", loan);
  pcd.scan("PCDLLAVE", 1);
  bool any = false;
  long bestPeriod = 0;
  double balance = 0;
  while (pcd.next()) {
    const dict::Record& r = pcd.rec();
    if (!counts(r.text("CLASE_PRE"))) continue;
    long period = std::atol(r.text("ANO").c_str()) * 100 + std::atol(r.text("MES").c_str());
    // Later periods win; within one period the row added last.
    if (!any || period >= bestPeriod) {
      any = true;
      bestPeriod = period;
      balance = r.real("VALOR_A") + r.real("VALOR_B") - r.real("VALOR_C");
    }
  }
  return balance;
}

void O_CREARQCL(const std::string& structure) {
  auto& qcl = dict::globals().GLO_QCL;
  qcl.clear();
  dict::Table est(dict::tableDef("EST"));
  est.rec().setText("ESTRUCTURA", structure);
  est.scan("ESTLLAVE", 1);
  while (est.next()) {
    const dict::Record& r = est.rec();
    qcl.rows.push_back({r.text("NIVEL"), r.text("VALOR"), r.flag("POR_COMPANIA") != 0});
  }
}

}  // namespace qx::siblings
