#include "qxvrn/loans/transfer.h"

#include <cstdio>
#include <set>

#include "platform/core/date.h"
#include "platform/os/clock.h"
#include "platform/core/text.h"
#include "platform/ui/driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/frame/procedure_frame.h"
#include "qxvrn/loans/loan_range.h"
#include "qxvrn/loans/loan_views.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/transaction.h"
#include "suite/dictionary/windows/browse.h"
#include "suite/dictionary/windows/process.h"
#include "suite/siblings/services.h"

namespace qx::vrn {

namespace {

using dict::Record;
using dict::Table;

// The transfer's messages: no caption, no icon, one OK button.
void tell(const std::string& text) { ui::message(text, "", ui::Icon::None); }

bool exists(const char* table, const char* key, const char* field, const std::string& value) {
  Table& t = dict::table(table);
  t.rec().clear();
  t.rec().setText(field, value);
  return t.fetch(key);
}

// The employee, the employee's payroll type and the loan class exist; otherwise the message.
bool checksPass(const Record& loan) {
  if (!readLoanEmployee(loan)) {
    tell("EMPLEADO NO ENCONTRADO ");
    return false;
  }
  if (!exists("TNM", "TNMLLAVE", "TIPO_NOM", dict::table("EMP").rec().text("TIPO_NOM"))) {
    tell("TIPO DE NOMINA PARA EMPLEADO NO UBICADA");
    return false;
  }
  if (!exists("CMP", "CMPLLAVE", "CLASE_PRE", loan.text("CLASE_PRE"))) {
    tell("Clase de Prestamo  - no existe");
    return false;
  }
  return true;
}

void fillPayrollLoan(const Record& loan, const std::string& number, Record& msp) {
  msp.clear();
  msp.setText("EMPLEADO", loan.text("EMPLEADO"));
  msp.setText("N_PRESTAMO", number);
  msp.setText("DESCRIPCION", loan.text("DESCRIPCION"));
  msp.setDate("F_PRESTAMO", loan.date("F_PRESTAMO"));
  msp.setDate("F_INICIO", loan.date("F_INICIO"));
  msp.setText("CLASE_PRE", loan.text("CLASE_PRE"));
  msp.setDate("F_INICIO2", loan.date("F_INICIO"));
  msp.setReal("VALOR", loan.real("VALOR"));
  msp.setReal("VALOR2", loan.real("VALOR"));
  msp.setLng("PLAZO", loan.lng("PLAZO"));
  msp.setLng("AMORTIZACION", loan.lng("AMORTIZACION"));
  msp.setText("TP_AMORTIZA", loan.text("TP_AMORTIZA"));
  msp.setText("INDICADOR1", "N");
  msp.setText("INDICADOR2", "1");
  msp.setReal("CUOTA", loan.real("CUOTA"));
  msp.setText("CALENDAR", loan.text("CALENDAR"));
  msp.setText("F_PAGO", loan.text("F_PAGO"));
}

// A new "TVP" consecutive as a payroll loan number; empty when none could be drawn.
std::string drawPayrollNumber() {
  dict::globals().GLO_MODULO = "TVP";
  Table& cns = dict::table("CNS");
  cns.rec().clear();
  siblings::OGENCNS();
  if (!textEq(cns.rec().text("MODULO"), "TVP") || cns.rec().lng("NUMERO") <= 0) return {};
  return payrollLoanNumber(ymdOf(os::today()).year, cns.rec().lng("NUMERO"));
}

enum class Outcome { Transferred, Taken, Failed };

// The loan's change of state and its MSP row, as one unit. loans' buffer holds the loan as read.
// The payroll number is drawn first and stays used whatever happens to the loan, so that a number
// payroll refuses is not drawn again for the next loan.
Outcome transferOne(Table& loans) {
  dict::threadErrorStatus() = {};
  Record& loan = loans.rec();
  const std::string number = drawPayrollNumber();
  bool done = false;
  if (!number.empty()) {
    dict::WriteTransaction tx;
    if (tx.open()) {
      loan.setText("OBS_ERR", "Transferido");
      loan.setText("ESTADO", "1");
      Table::PutIf put = loans.putIf(dict::Query().eq("ESTADO", ""));
      if (put == Table::PutIf::Unmet) return Outcome::Taken;
      Table& msp = dict::table("MSP");
      fillPayrollLoan(loan, number, msp.rec());
      done = put == Table::PutIf::Written && msp.add() && tx.commit();
    }
  }
  if (done) return Outcome::Transferred;
  std::string why = dict::threadErrorStatus().message;
  if (why.empty()) why = "no se pudo obtener el número de préstamo de nómina";
  // Told as a failure, so that an unattended transfer ends with a failure status.
  ui::failure("No se pudo transferir el préstamo " + rtrimmed(loan.text("N_PRESTAMO")) + ": " + why, "", ui::Icon::None);
  return Outcome::Failed;
}

}  // namespace

std::string payrollLoanNumber(int year, long consecutive) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%08ld", year, consecutive);
  return buf;
}

void Tvrn_SrcGenMSP() {
  dict::Globals& g = dict::globals();
  g.GLO_TREG = 0;
  Table loans(dict::tableDef("MPC"));
  const long long base = loans.count();
  if (textEq(g.transferMode.get(), kTransferOne)) {
    const std::string number = dict::table("MPC").rec().text("N_PRESTAMO");
    g.GLO_NRO_INI = number;
    g.GLO_NRO_FINAL = number;
  }
  const std::string first = g.GLO_NRO_INI.get(), last = g.GLO_NRO_FINAL.get();
  // Loan numbers are 12 zero-padded digits: as texts they compare in numeric order.
  loans.query(dict::Query().ge("N_PRESTAMO", first).le("N_PRESTAMO", last).orderByKey("MPCLLAVE"));
  long long count = 0;
  while (loans.next()) {
    if (!blank(loans.rec().text("ESTADO"))) continue;
    ++count;
    dict::sourceProgress(count, base);
    if (!checksPass(loans.rec())) continue;
    // A loan another transfer took meanwhile was never pending for this one.
    if (transferOne(loans) == Outcome::Taken) --count;
  }
  if (count == 0) tell("No Hay Prestamos para Pasar - Revise");
  dict::sourceProgressEnd();
}

void Tvrn_WndGenMSP() {
  LoanRangeLayout s;
  s.procedure = "Tvrn:WndGenMSP";
  s.title = "Transferencia Global de Préstamos a Nómina ";
  s.progress = true;
  s.lookup = Tvrn_SlcMPCTrf;
  s.onOpen = [] { dict::globals().transferMode = kTransferRange; };
  s.run = [](dict::PlainWindow&) { Tvrn_SrcGenMSP(); };
  runLoanRangeWindow(s);
}

void Tvrn_SlcMPCTrf() {
  ProcedureFrame frame("Tvrn:SlcMPCTrf", {});
  dict::Browse b(dict::tableDef("MPC"), loanStateBrowse("Consultar Préstamos Transferibles", "", "n08"), frame);
  b.run();
}

// --- "Transferir Prestamos Individual" ---------------------------------------------------------

namespace {

class MarkedTransfer {
 public:
  MarkedTransfer()
      : frame_("Tvrn:PckGenMSP", {"?MPC:N_PRESTAMO", "?MPC:EMPLEADO", "?MPC:CLASE_PRE", "?Close", "?Help",
                                  "?Button4", "?Button5", "?Button3"}),
        b_(dict::tableDef("MPC"), browseLayout(), frame_) {
    ui::Window& w = b_.window();
    w.button("?Button3", "Invertir Marcas");
    w.button("?Button4", "Desmarcar");
    w.button("?Button5", "Procesar Marcados");
    b_.onEvent([this](dict::Browse&, const ui::Event& ev) { return handle(ev); });
  }

  void run() {
    dict::globals().transferMode = kTransferOne;
    b_.run();
  }

 private:
  dict::BrowseSpec browseLayout() {
    dict::BrowseSpec s;
    s.title = "Transferir Prestamos Individual";
    s.columns = loanQueryColumns();
    s.columns.insert(s.columns.begin(), dict::BrowseColumn{"Procesar", "n1", {}, [this](const Record& mpc) {
                       return std::string(marked_.count(mpc.id()) ? "1" : "0");
                     }});
    s.orders = loanQueryOrders("s12");
    s.filter = [](const Record& mpc) { return blank(mpc.text("ESTADO")); };
    return s;
  }

  // Every loan in the order of the tab in use: the pending ones (those listed), or all of them.
  template <class Fn>
  void eachLoan(bool pendingOnly, Fn fn) {
    Table t(dict::tableDef("MPC"));
    t.query(dict::Query().orderByKey(b_.layout().orders[static_cast<std::size_t>(b_.order())].key));
    while (t.next())
      if (!pendingOnly || blank(t.rec().text("ESTADO"))) fn(t.rec());
  }

  bool handle(const ui::Event& ev) {
    if (ev.accepted(b_.layout().list)) {
      if (const Record* cur = b_.current()) {
        if (!marked_.erase(cur->id())) marked_.insert(cur->id());
        b_.redisplay();
      }
      return true;
    }
    if (ev.accepted("?Button3")) {
      eachLoan(true, [this](const Record& r) {
        if (!marked_.erase(r.id())) marked_.insert(r.id());
      });
      b_.redisplay();
      return true;
    }
    if (ev.accepted("?Button4")) {
      marked_.clear();
      b_.redisplay();
      return true;
    }
    if (ev.accepted("?Button5")) {
      // A marked loan someone else transferred meanwhile is still tried, and told as nothing to
      // transfer.
      std::vector<Record> chosen;
      eachLoan(false, [&](const Record& r) {
        if (marked_.count(r.id())) chosen.push_back(r);
      });
      for (const Record& r : chosen) {
        dict::globals().transferMode = kTransferOne;
        dict::table("MPC").rec().assign(r);
        Tvrn_SrcGenMSP();
      }
      // Transferred loans leave the list.
      b_.reload(nullptr);
      return true;
    }
    return false;
  }

  ProcedureFrame frame_;
  std::set<std::int64_t> marked_;
  dict::Browse b_;
};

}  // namespace

void Tvrn_PckGenMSP() {
  MarkedTransfer t;
  t.run();
}

QXVRN_PROCEDURE("TVRN:SRCGENMSP", Tvrn_SrcGenMSP);
QXVRN_PROCEDURE("TVRN:WNDGENMSP", Tvrn_WndGenMSP);
QXVRN_PROCEDURE("TVRN:SLCMPCTRF", Tvrn_SlcMPCTrf);
QXVRN_PROCEDURE("TVRN:PCKGENMSP", Tvrn_PckGenMSP);

}  // namespace qx::vrn
