/*
 * Checks the printed accounting voucher. Entries are written straight to ENN, the voucher window
 * is run by script with its output sent to a file, and the text lines of the resulting PDF are
 * compared. The fixture also supplies the payroll type and company name, and the tests depend on
 * the days set beforehand for the headings.
 */
#include "qxvrn/accounting/voucher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "qxvrn/accounting/accounting_fixture.h"
#include "support/pdf_text.h"

namespace qx::vrn {
namespace {

using namespace accountingtest;
using nlohmann::json;
using Lines = std::vector<std::string>;

class VoucherTest : public AccountingTest {
 protected:
  void SetUp() override {
    AccountingTest::SetUp();
    // A skip or fatal failure in the base SetUp does not end this method by itself, and the rows
    // below need a working database.
    if (IsSkipped() || HasFatalFailure()) return;
    row("NOM").text("TIPO_NOM", "01").text("CLASE_NOM", "02").add();
    dict::globals().GLO_EMPRESA = "Vorn de Colombia S.A.";
  }
  // Writes ENN directly, so these tests do not depend on the generation. Entries are added to
  // whatever ENN already holds, which lets a test store two vouchers.
  static void enn(const std::vector<std::tuple<std::string, std::string, double, std::string>>& entries,
                  const std::string& voucher = "11905") {
    EnnFile f;
    ASSERT_TRUE(f.open(".\\ENN0102"));
    for (const auto& [account, centre, value, adjustment] : entries) {
      EnnRecord e;
      e.COMPROBANTE = voucher;
      e.CUENTA = account;
      e.CCOSTO = centre;
      e.VALOR = value;
      e.AJUSTE_D = adjustment;
      ASSERT_TRUE(f.add(e));
    }
    ASSERT_TRUE(f.close());
  }
  // The voucher window run for a voucher number, printed to the file of "Disco".
  static Lines printed(const std::string& voucher) {
    std::ostringstream out;
    ui::ScriptedDriver d(
        json::array({{{"window", "Comprobante Contable"}, {"set", {{"?GLO:NROCMP", voucher}}}},
                     {{"window", "Comprobante Contable"}, {"press", "Aceptar"}},
                     {{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ".\\cmp"}}}},
                     {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                     {{"window", "Vista Previa"}, {"press", "Imprimir"}}}),
        out);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(d.run(Tvrn_WdwRptCnt), 0) << d.error();
    return test::pdfLines("cmp");
  }
  static Lines body(const Lines& all) {
    auto at = std::find_if(all.begin(), all.end(),
                           [](const std::string& l) { return l.find("Comprobante Cuenta C.Costo") == 0; });
    // Without the column heading the whole text is returned, so a report that lost its heading
    // cannot pass for one with an empty body.
    return at == all.end() ? all : Lines(at + 1, all.end());
  }
};

INSTANTIATE_TEST_SUITE_P(Db, VoucherTest, test::allBackends(), test::backendName);

// Entries are given out of order and come back sorted by account and cost centre. The first amount
// column holds plain entries, the second those marked S. An account's total adds both into its
// first column: for 2199, -218,300 + 14,553 = -203,747. The factor shown is 28/30 cut to two
// decimals, 0.93.
TEST_P(VoucherTest, GroupsByAccountAndCostCentreWithTheAdjustmentsApart) {
  days(28, 30);
  enn({{"4012", "C1", 1000000, ""}, {"4012", "C1", -66667, "S"}, {"4012", "C2", 500, ""}, {"2199", "00000", -218300, ""},
       {"2199", "00000", 14553, "S"}, {"1110", "00000", -1000500, ""}});
  enn({{"4012", "C1", 777, ""}}, "11906");  // another voucher
  const Lines all = printed("11905");
  EXPECT_EQ(body(all), (Lines{"11905 1110 00000 -1,000,500.00 0.00", "Total Cuenta 1110 -1,000,500.00 0.00",
                              "11905 2199 00000 -218,300.00 14,553.00", "Total Cuenta 2199 -203,747.00 14,553.00",
                              "11905 4012 C1 1,000,000.00 -66,667.00", "11905 4012 C2 500.00 0.00",
                              "Total Cuenta 4012 933,833.00 -66,667.00"}));
  for (const char* shown : {"Comprobante Cuenta - Centro de Costo", "Valor Ajuste al Grupo 01 en Nómina 01 02 Mes : 03 Año : 2005",
                            "Días de Nómina : 30 Días de Producción : 28 Factor : 0.93"})
    EXPECT_NE(std::find(all.begin(), all.end(), shown), all.end()) << shown;
  EXPECT_NE(std::find_if(all.begin(), all.end(), [](auto& l) { return l.find("Ref. Tvrn:RptCmpCnt") != std::string::npos; }),
            all.end());
}

TEST_P(VoucherTest, AVoucherWithoutEntriesPrintsTheHeadingsOnly) {
  // One entry of another voucher keeps ENN from being empty, so the blank body is due to the
  // voucher number.
  enn({{"4012", "C1", 1, ""}});
  EXPECT_TRUE(body(printed("99999")).empty());
}

}  // namespace
}  // namespace qx::vrn
