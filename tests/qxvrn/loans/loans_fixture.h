// What the loan tests share: the configuration-window fixture with the loan procedures granted,
// loans, employees, payroll types and loan classes built row by row, and the loans as stored.
#pragma once
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/os/clock.h"
#include "qxvrn/config/config_windows.h"

namespace qx::vrn::testing {

// Tests fill this by position, as in {"200600000001", "E1", ""}, so the order of the fields is
// part of its use: the third is the state and the fourth the class. The default state "2" is not
// transferable; a loan waiting for transfer needs an explicit "".
struct LoanRow {
  std::string number, employee, state = "2", cls = "P1";
  double value = 500000, instalment = 50000;
  std::string amortisation = "C", payment = "N", calendar = "", obs = "Faltan Datos";
  std::string description = "LIBRE INVERSION";
  std::int32_t requested = dayNumber(2006, 3, 15), approved = 0;
  std::int32_t term = 0, every = 0;
};

class LoansTest : public ConfigWindowTest {
 protected:
  void SetUp() override {
    ConfigWindowTest::SetUp();
    // Stops here when the base fixture has skipped or failed, as the grants need its database.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* p : {"Tvrn:BrwMPC", "Tvrn:FrmMPC", "Tvrn:SlcMPC", "Tvrn:WndGenMSP", "Tvrn:SlcMPCTrf",
                          "Tvrn:PckGenMSP", "Tvrn:WndMPCStf", "Tvrn:WndMPCTrf", "Tvrn:WndMPCInc", "Tvrn:BrwMPCTrf",
                          "Tvrn:BrwMPCInc", "Tvrn:RptMPCStf", "Tvrn:RptMPCTrf", "Tvrn:RptMPCInc"})
      grant(p);
    // The shared MPC record and the range limits outlive a test; left over, they could preset a
    // window or name the loan to transfer.
    dict::table("MPC").rec().clear();
    dict::globals().GLO_NRO_INI.clear();
    dict::globals().GLO_NRO_FINAL.clear();
  }

  // Adds only the employee. The payroll type must be put on file separately with payrollType, and
  // a test can leave it out on purpose.
  static void employee(const std::string& code, const std::string& surname, const std::string& name,
                       const std::string& payroll = "01") {
    row("EMP", {{"EMPLEADO", code}, {"APELLIDO", surname}, {"NOMBRE", name}, {"TIPO_NOM", payroll}});
  }
  static void payrollType(const std::string& code) { row("TNM", {{"TIPO_NOM", code}, {"DESCRIPCION", "Quincenal"}}); }
  static void loanClass(const std::string& code) { row("CMP", {{"CLASE_PRE", code}, {"DESCRIPCION", "Libre"}}); }

  // The fatal assertion at the end leaves only this helper, not the test that called it.
  static void loan(const LoanRow& l) {
    dict::Table t(dict::tableDef("MPC"));
    dict::Record& r = t.rec();
    r.clear();
    r.setText("N_PRESTAMO", l.number);
    r.setText("EMPLEADO", l.employee);
    r.setText("DESCRIPCION", l.description);
    r.setDate("F_PRESTAMO", l.requested);
    r.setDate("F_INICIO", l.approved);
    r.setText("CLASE_PRE", l.cls);
    r.setText("CALENDAR", l.calendar);
    r.setReal("VALOR", l.value);
    r.setReal("CUOTA", l.instalment);
    r.setLng("PLAZO", l.term);
    r.setText("TP_AMORTIZA", l.amortisation);
    r.setLng("AMORTIZACION", l.every);
    r.setText("F_PAGO", l.payment);
    r.setText("ESTADO", l.state);
    r.setText("OBS_ERR", l.obs);
    ASSERT_TRUE(t.add());
  }

  // One loan's stored fields by name.
  static dict::Record stored(const std::string& number) {
    dict::Table t(dict::tableDef("MPC"));
    t.rec().setText("N_PRESTAMO", number);
    // A missing loan is reported but not fatal, because ASSERT cannot be used in a function that
    // returns a value. The caller then gets a record with little more than the number in it.
    EXPECT_TRUE(t.fetch("MPCLLAVE")) << number;
    return t.rec();
  }
  static std::string state(const std::string& number) { return stored(number).text("ESTADO"); }

  // The MSP rows in the order added.
  static std::vector<dict::Record> payrollLoans() {
    dict::Table t(dict::tableDef("MSP"));
    // Natural order follows insertion, which lets tests take msp[0] as the first loan transferred.
    t.setNatural();
    std::vector<dict::Record> out;
    while (t.next()) out.push_back(t.rec());
    return out;
  }

  // Keeps the texts alone; a test that cares about caption or icon reads driver().messages()
  // itself.
  std::vector<std::string> messageTexts() {
    std::vector<std::string> out;
    for (const auto& m : driver().messages()) out.push_back(m.text);
    return out;
  }
};

}  // namespace qx::vrn::testing
