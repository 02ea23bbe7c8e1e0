/*
 * Drives the export window over a table of accounting entries and checks the text file it leaves.
 * A test fills the table through enn(), runs the window, and reads the file back whole with file()
 * or cut into its columns with fields(). The expected lines show the rules: entries with the same
 * key are summed, positive and negative amounts apart, and an amount above the ceiling is split in
 * four. The last tests cover a file that is already there and a name that cannot be opened.
 */
#include "qxvrn/accounting/export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/date.h"
#include "platform/files/fixed_width.h"
#include "qxvrn/accounting/accounting_fixture.h"

namespace qx::vrn {
namespace {

using namespace accountingtest;
using Lines = std::vector<std::string>;

// The defaults make a complete entry, so a case names just the fields it is about. Designated
// initializers must follow the order of declaration, so moving a field here can break the cases.
struct Entry {
  std::string voucher = "11905", account = "4012", ccosto = "C1", third = "0374", type = "0";
  double value = 0;
  std::string adjustment = "", code = "001";
};

class ExportTest : public AccountingTest {
 protected:
  void SetUp() override {
    AccountingTest::SetUp();
    // The base SetUp() can skip or fail without leaving this one, so the globals are set only if
    // it finished.
    if (IsSkipped() || HasFatalFailure()) return;
    // Shows at the end of the expected line as 150305.
    dict::globals().GLO_F_PERIODO = dayNumber(2005, 3, 15);
  }
  static void enn(const std::vector<Entry>& entries) {
    EnnFile f;
    ASSERT_TRUE(f.open(".\\ENN0102"));
    // Removes what an earlier case left, so the export sees just these entries.
    ASSERT_TRUE(f.empty());
    for (const Entry& x : entries) {
      EnnRecord e;
      e.COMPROBANTE = x.voucher;
      e.CUENTA = x.account;
      e.CCOSTO = x.ccosto;
      e.TERCERO = x.third;
      e.TIPO_TERCERO = x.type;
      e.VALOR = x.value;
      e.AJUSTE_D = x.adjustment;
      e.CONCEPTO = x.code;
      ASSERT_TRUE(f.add(e));
    }
    ASSERT_TRUE(f.close());
  }
  static linktest::RunResult exportWith(const nlohmann::json& set) {
    nlohmann::json s = set;
    // Turns on the clearing of the old file, so fields() sees the lines of this run alone. A null
    // set becomes an object at this assignment.
    s["?LOC:BRRFIL"] = true;
    return run(Tvrn_WdwExpCnt, "Exportación Contable", s);
  }
  static std::string file() {
    // Binary keeps the carriage return, which the expected text and the line length include.
    std::ifstream in("CONTABLE.TXT", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Each line's variable fields: "NOMINA COMPBTE TERCERO TIPO CUENTA CCOSTO CPTO VAL_ENT VAL_DEC SIGNO".
  static Lines fields() {
    Lines out;
    std::istringstream in(file());
    for (std::string l; std::getline(in, l);) {
      EXPECT_EQ(l.size(), 134u) << l;  // 133 and the carriage return
      auto f = [&](std::size_t at, std::size_t w) { return files::fieldText(l, at, w); };
      out.push_back(f(0, 9) + " " + f(9, 5) + " " + f(22, 4) + " " + f(26, 1) + " " + f(36, 4) + " " + f(53, 5) + " " +
                    f(62, 3) + " " + f(65, 12) + " " + f(77, 2) + " " + f(79, 1));
    }
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(Db, ExportTest, test::allBackends(), test::backendName);

TEST_P(ExportTest, OneLineAsTheAccountingSystemReadsIt) {
  enn({{.value = 1500}});
  ASSERT_EQ(exportWith({}).status, 0);
  EXPECT_EQ(file(), "N2PNOM320119050015030503740        04012             C1          00000000150000 "
                    "                                               150305\r\n");
}

// Amounts add up per side: 1000 and 500 give a line of 1500, and -1500 its own line marked N, not
// a net of zero. An adjustment stays apart on 2199 but not on 4012. Equal keys are gathered even
// when not adjacent: 1 and 5 give 6 on 4012 C1 0374. The concept prints for account 1207; 120705
// looks the same once cut to four characters but gets none.
TEST_P(ExportTest, GroupsAndTheirTotals) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    Lines lines;
    std::string payroll = "2";
    // An amount above this is split into four lines, and one equal to it stays whole. With a
    // ceiling of 1, 10.03 gives three lines of 2.50, the quarter 2.5075 without its fraction of a
    // cent, and 10.03 - 7.50 = 2.53 in the last, so the total holds.
    std::int64_t ceiling = 999999999999;
  } cases[] = {
      {"debits and credits of one group", {{.value = 1000}, {.value = 500}, {.value = -1500}},
       {"N2PNOM320 11905 0374 0 4012 C1        000000001500 00  ", "N2PNOM320 11905 0374 0 4012 C1        000000001500 00 N"}},
      {"a group that sums to nothing on each side", {{.value = 0}}, {}},
      {"an adjustment on 2199 goes apart",
       {{.account = "2199", .ccosto = "00000", .value = -218300},
        {.account = "2199", .ccosto = "00000", .value = 14553, .adjustment = "S"}},
       {"N2PNOM320 11905 0374 0 2199 00000     000000218300 00 N", "N2PNOM320 11905 0374 0 2199 00000     000000014553 00  "}},
      {"an adjustment on another account counts as ordinary", {{.account = "4012", .value = -66667, .adjustment = "S"}},
       {"N2PNOM320 11905 0374 0 4012 C1        000000066667 00 N"}},
      {"above the ceiling: four equal lines", {{.value = 2000000}},
       {"N2PNOM320 11905 0374 0 4012 C1        000000500000 00  ", "N2PNOM320 11905 0374 0 4012 C1        000000500000 00  ",
        "N2PNOM320 11905 0374 0 4012 C1        000000500000 00  ", "N2PNOM320 11905 0374 0 4012 C1        000000500000 00  "},
       "2", 1000000},
      {"above the ceiling: the last line takes the cents left", {{.value = -10.03}},
       {"N2PNOM320 11905 0374 0 4012 C1        000000000002 50 N", "N2PNOM320 11905 0374 0 4012 C1        000000000002 50 N",
        "N2PNOM320 11905 0374 0 4012 C1        000000000002 50 N", "N2PNOM320 11905 0374 0 4012 C1        000000000002 53 N"},
       "2", 1},
      {"at the ceiling: one line", {{.value = 1000000}}, {"N2PNOM320 11905 0374 0 4012 C1        000001000000 00  "}, "2",
       1000000},
      {"choice 1", {{.voucher = "11906", .value = 7.25}}, {"N1PNOM320 11906 0374 0 4012 C1        000000000007 25  "}, "1"},
      {"fields cut to their width",
       {{.account = "12345678", .ccosto = "CC1234", .third = "E0001234", .type = "1", .value = 1}},
       {"N2PNOM320 11905 E000 1 1234 CC123     000000000001 00  "}},
      {"the concept goes with account 1207 only",
       {{.account = "1207", .value = 1, .code = "0701"}, {.account = "120705", .value = 1, .code = "0702"}},
       {"N2PNOM320 11905 0374 0 1207 C1    070 000000000001 00  ", "N2PNOM320 11905 0374 0 1207 C1        000000000001 00  "}},
      {"cuts of account, cost centre and third party, in key order",
       {{.ccosto = "C2", .value = 2}, {.value = 1}, {.third = "0399", .value = 3}, {.account = "4013", .value = 4},
        {.value = 5}},
       {"N2PNOM320 11905 0374 0 4012 C1        000000000006 00  ", "N2PNOM320 11905 0399 0 4012 C1        000000000003 00  ",
        "N2PNOM320 11905 0374 0 4012 C2        000000000002 00  ", "N2PNOM320 11905 0374 0 4013 C1        000000000004 00  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enn(c.entries);
    linktest::RunResult r = exportWith({{"?LOC:NOMINA", c.payroll}, {"?LOC:VLRMXM", std::to_string(c.ceiling)}});
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(fields(), c.lines);
  }
}

TEST_P(ExportTest, WithoutEntriesNoFileIsTouched) {
  // This content must survive though exportWith() asks for clearing: with no entries the window
  // gives its message and leaves the file alone.
  std::ofstream("CONTABLE.TXT", std::ios::binary) << "antes\r\n";
  enn({});
  linktest::RunResult r = exportWith({});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Enlace Contable no Generado");
  EXPECT_EQ(r.messages[0].caption, "Sin Registros de Enlace");
  EXPECT_EQ(r.messages[0].icon, ui::Icon::Information);
  EXPECT_EQ(file(), "antes\r\n");
}

TEST_P(ExportTest, TheFileIsAppendedToOrCreatedAndAFileThatCannotBeWrittenIsTold) {
  enn({{.value = 1}});
  std::filesystem::remove("CONTABLE.TXT");
  linktest::RunResult r = run(Tvrn_WdwExpCnt, "Exportación Contable");  // "Borrar" off, no file yet
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_TRUE(r.messages.empty());
  r = run(Tvrn_WdwExpCnt, "Exportación Contable");
  // The first run created the file and the second added its line to it.
  EXPECT_EQ(fields().size(), 2u);

  // A directory under the configured name makes opening the file fail.
  std::filesystem::create_directory("carpeta");
  dict::table("ENL").rec().setText("ARH_CONT", "carpeta");
  r = exportWith({});
  ASSERT_EQ(r.messages.size(), 1u);
  // rfind() from position 0 matches at the start only, leaving the rest of the message free.
  EXPECT_EQ(r.messages[0].text.rfind("No se pudo abrir el archivo carpeta", 0), 0u) << r.messages[0].text;
}

}  // namespace
}  // namespace qx::vrn
