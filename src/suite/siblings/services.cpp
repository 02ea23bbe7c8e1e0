// QXLQ's services: consecutive numbers, the current salary row, the balance of a payroll loan and
// the levels of a cost structure.
#include "suite/siblings/services.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/core/fatal.h"
#include "platform/db/statement.h"
#include "platform/os/clock.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"

namespace qx::siblings {

namespace {

const db::TableShape& counters() {
  static const db::TableShape t = dict::shapeOf(dict::tableDef("CNS"));
  return t;
}

// The counter row raised by one and read back in the same statement: the row lock (PostgreSQL) or
// the write lock of BEGIN IMMEDIATE (SQLite) keeps two sessions from reading the same number.
bool raise(db::Connection& c, const std::string& code, std::int64_t& id, std::int32_t& number) {
  const db::TableShape& t = counters();
  const int numero = t.find("NUMERO");
  auto cur = c.query(db::Update(t)
                         .increment(numero)
                         .where(t.find("MODULO"), db::Op::Eq, code)
                         .returning({db::kId, numero})
                         .build(c.dialect()));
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
  const db::TableShape& t = counters();
  db::Statement add = db::Insert(t).columns({t.find("MODULO"), t.find("NUMERO")}).orIgnore().build(c.dialect());
  add.params = {code, std::int64_t{0}};
  c.execute(add);
  if (raise(c, code, id, number)) return number;
  throw db::Error("no se pudo crear el consecutivo de " + code);
}

// A draw that lost to a concurrent one (a serialization failure, a lock that stayed taken) is
// tried again, after a pause drawn at random so that the losers do not meet again, this many
// times before the run stops.
constexpr int kDrawAttempts = 40;

void pauseBeforeAttempt(int attempt) {
  thread_local std::minstd_rand jitter(std::random_device{}());
  const int most = std::min(50, 1 << std::min(attempt, 6));
  std::this_thread::sleep_for(std::chrono::milliseconds(1 + static_cast<int>(jitter() % static_cast<unsigned>(most))));
}

}  // namespace

void OGENCNS() {
  std::string code = rtrimmed(dict::globals().GLO_MODULO.get());
  dict::Table& cns = dict::table("CNS");
  std::int64_t id = 0;
  std::int32_t number = 0;
  for (int attempt = 1;; ++attempt) {
    try {
      db::Connection& c = dict::database()->connection();
      if (c.inTransaction()) {
        db::StatementGuard guard(c);
        number = drawNumber(c, code, id);
        guard.ok();
      } else {
        db::Transaction tx(c);
        number = drawNumber(c, code, id);
        tx.commit();
      }
      break;
    } catch (const db::Error& e) {
      const bool lost = e.kind() == db::Error::Kind::Serialization || e.kind() == db::Error::Kind::Busy;
      if (!lost || attempt == kDrawAttempts) {
        stopQuery("CNS", e.what());
        return;
      }
      pauseBeforeAttempt(attempt);
    }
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
  // The employee's rows up to today in date order: the last one read is the current salary, and
  // the caller's next previous() reaches the one before it. An equality on the employee keeps it
  // to that employee's rows, however long the table.
  hsl.query(dict::Query()
                .eq("EMPLEADO", employee)
                .le("FECHA", static_cast<std::int64_t>(os::today()))
                .orderByKey("HSLLLAVE"));
  bool found = false;
  while (hsl.next()) found = true;
  if (found) return 0;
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
