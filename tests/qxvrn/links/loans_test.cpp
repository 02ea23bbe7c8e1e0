/*
 * Runs the loans window over consolidated records and checks the fixed-width lines of 43
 * characters it writes. They come out by employee surname and then by concept code, whatever the
 * order in which the records were added. A line combines the record's date and amount with the
 * week in the CPC buffer and the voucher typed in the window.
 */
#include "qxvrn/links/loans.h"

#include <gtest/gtest.h>

#include "qxvrn/links/link_fixture.h"

namespace qx::vrn {
namespace {

using namespace linktest;

class LoansLinkTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    allow("Tvrn:WdwExpPre");
    dict::Record& enl = dict::table("ENL").rec();
    enl.setText("ARH_PRE", "PRESTAMOS.TXT");
    enl.setText("AGRUP_PRE", "PRE");
    dict::table("CPC").rec().setLng("SEMANA", 17);
    grouping("PRE", "510", "+", 100);
    grouping("PRE", "520", "+", 100);
    grouping("PRE", "530", "+", 100);
  }
  static void person(const std::string& code, const std::string& surname, const std::string& type = "01") {
    row("EMP").text("EMPLEADO", code).text("APELLIDO", surname).text("TIPO_NOM", type).text("CLASE_NOM", "02").add();
  }
  static RunResult runLoans(nlohmann::json set = nlohmann::json::object()) {
    set["?LOC:BRRFIL"] = true;
    return run(Tvrn_WdwExpPre, "Enlace de Préstamos", set);
  }
};

INSTANTIATE_TEST_SUITE_P(Db, LoansLinkTest, test::allBackends(), test::backendName);

TEST_P(LoansLinkTest, DatesWeekAndVoucher) {
  person("E001", "PEREZ");
  mek("E001", "510", 20000, dayNumber(2006, 4, 30));
  RunResult r = runLoans({{"?Loc:Comprobante", "7"}});
  EXPECT_EQ(r.status, 0) << r.error;
  // The record's date, 30/04/2006, gives the 6, the 04 and, further on, 300406; 17 is the week and
  // the next 7 the voucher. The amount 20000 is followed by two zeros and filled to fifteen
  // digits.
  EXPECT_EQ(folder_->read("PRESTAMOS.TXT"), crlf({"3E0016 04173004067      510000000002000000 "}));
}

// BOTERO would fall between the other two surnames but is of type 02, and is left out although
// mek() books the record under 01/02. With no voucher typed the column holds 2; -15000 is written
// as digits closed by N.
TEST_P(LoansLinkTest, SurnameOrderConceptOrderAndSigns) {
  person("E001", "ZAPATA");
  person("E002", "ARANGO");
  person("E003", "BOTERO", "02");
  mek("E001", "520", 300);
  mek("E001", "510", 100);
  mek("E002", "530", -15000);
  mek("E003", "510", 999);
  RunResult r = runLoans();
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(folder_->read("PRESTAMOS.TXT"), crlf({"3E0025 03170703052      530000000001500000N",
                                                   "3E0015 03170703052      510000000000010000 ",
                                                   "3E0015 03170703052      520000000000030000 "}));
}

TEST_P(LoansLinkTest, TheVoucherKeepsItsFirstCharacter) {
  person("E001", "PEREZ");
  mek("E001", "510", 1);
  runLoans({{"?Loc:Comprobante", "XYZ"}});
  EXPECT_EQ(folder_->read("PRESTAMOS.TXT").substr(17, 7), "X      ");
}

}  // namespace
}  // namespace qx::vrn
