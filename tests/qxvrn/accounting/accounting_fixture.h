// The accounting link's tests: the link fixture plus a chart of distribution concepts, bank
// accounts, a sales cost centre, a renouncer and an integral-salary employee; consolidated rows
// written straight into .\MEK0102, and the ENN entries read back as text.
#pragma once
#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "qxvrn/accounting/enn.h"
#include "qxvrn/links/link_fixture.h"

namespace qx::vrn::accountingtest {

// A consolidated row of payroll 01/02; bank "0701" account "123" unless told.
struct Consolidated {
  std::string employee = "E1", code = "001";
  double value = 1000000;
  std::string kind = "1", ccosto = "C1";
  std::string bank = "0701", account = "123";
  std::string year = "2005", month = "03", period = "01";
  std::int32_t fLiq = 0;
};

class AccountingTest : public linktest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto& g = dict::globals();
    g.GLO_ENN = ".\\ENN0102";
    g.GLO_ANO_D = "2005", g.GLO_MES_D = "03", g.GLO_PRD_D = "01";
    g.GLO_ANO_H = "2005", g.GLO_MES_H = "03", g.GLO_PRD_H = "01";
    for (const char* p : {"Tvrn:MnuGenCnt", "Tvrn:WdwGenCnt", "Tvrn:WdwRptCnt", "Tvrn:RptCmpCnt", "Tvrn:WdwExpCnt"})
      allow(p);
    dict::Record& enl = dict::table("ENL").rec();
    enl.setReal("FACTOR", 21.83);
    enl.setReal("FACTOR_SI", 30);
    enl.setText("REL_SINDICAL", "RE");
    enl.setText("ARH_CONT", "CONTABLE.TXT");
    days(30, 30);
    row("VSY").text("COD_SAL_INTEGRAL", "INT").add();
    employee("E1");
    row("EMP").text("EMPLEADO", "E2").text("REL_SINDICAL", "RE").add();   // a renouncer
    row("EMP").text("EMPLEADO", "E3").text("TIPO_SALARIO", "INT").add();  // integral salary
    den("001", "01", "5105");
    den("001", "03", "9999");  // a second group: the first by group counts
    den("901", "04", "5106", "0399", "2");  // the renouncers' equivalent of 001
    row("CEQ").text("CONCEPTO", "001").text("CONCEPTO_EQ", "901").add();
    den("002", "02", "2370", "0390", "2");
    den("041", "04", "4015", "0391", "2");
    den("050", "05", "2105", "0392", "2");
    den("065", "05", "5110", "0393", "2");
    den("368", "06", "2380", "0394", "2");
    den("070", "06", "120705", "0395", "2");
    row("BCT").text("BANCO", "07").text("SUCURSAL", "01").text("CUENTA", "123").text("TERCERO", "8600")
        .text("TIPO_TERC", "2").text("CUENTA_CONTABLE", "1110").add();
    row("BCT").text("BANCO", "08").text("SUCURSAL", "02").text("CUENTA", "555").text("TERCERO", "8700")
        .text("TIPO_TERC", "2").text("CUENTA_CONTABLE", "1365").add();
    row("CCM").text("AREA", "VT").text("CCOSTO", "V1").add();
    ASSERT_TRUE(MekFile().open(".\\MEK0102"));
  }

  static void days(double production, double payroll) {
    dict::Record& cpc = dict::table("CPC").rec();
    cpc.setReal("D_P", production);
    cpc.setReal("D_N", payroll);
  }
  static void den(const std::string& c, const std::string& group, const std::string& account,
                  const std::string& third = "", const std::string& type = "") {
    row("DEN").text("CONCEPTO", c).text("GRUPO", group).text("CUENTA", account).text("TERCERO", third)
        .text("TIPO_TERC", type).add();
  }
  static void mek(const Consolidated& m) {
    MekFile f;
    ASSERT_TRUE(f.open(".\\MEK0102"));
    MekRecord r;
    r.TIPO = "01";
    r.CLASE = "02";
    r.ANO = m.year;
    r.MES = m.month;
    r.PERIODO = m.period;
    r.EMPLEADO = m.employee;
    r.CONCEPTO = m.code;
    r.VALOR = m.value;
    r.TIPO_C = m.kind;
    r.CCOSTO = m.ccosto;
    r.BANCO = m.bank;
    r.CTA_BCO = m.account;
    r.F_LIQ = m.fLiq;
    ASSERT_TRUE(f.add(r));
    ASSERT_TRUE(f.close());
  }
  static void emptyMek() {
    MekFile f;
    ASSERT_TRUE(f.open(".\\MEK0102"));
    ASSERT_TRUE(f.empty());
    ASSERT_TRUE(f.close());
  }

  // The ENN records in insertion order.
  static std::vector<EnnRecord> entries() {
    std::vector<EnnRecord> out;
    EnnFile f;
    if (!f.open(".\\ENN0102", false)) return out;
    f.set();
    EnnRecord e;
    while (f.next(e)) out.push_back(e);
    return out;
  }
  // An entry as "VOUCHER ACCOUNT CCOSTO THIRD TYPE VALOR" and " S" for an adjustment entry.
  static std::string line(const EnnRecord& e) {
    return fmt::format("{} {} {} {} {} {:.2f}{}", rtrimmed(e.COMPROBANTE), rtrimmed(e.CUENTA), rtrimmed(e.CCOSTO),
                       rtrimmed(e.TERCERO), rtrimmed(e.TIPO_TERCERO), e.VALOR, e.AJUSTE_D == "S" ? " S" : "");
  }
  static std::vector<std::string> entryLines() {
    std::vector<std::string> out;
    for (const EnnRecord& e : entries()) out.push_back(line(e));
    return out;
  }
};

}  // namespace qx::vrn::accountingtest
