/*
 * Checks the import of loan requests from a fixed-column text file into MPC, both through its
 * window and unattended. Lines built by mtx go into a file, the import runs on it, and the stored
 * rows are compared with the expected state, error marks, class, date and value. A doubtful line
 * is still stored, with marks, while a line whose employee is missing is dropped. Messages go to
 * boxes in the window run and to RRU rows in the unattended one. The date rule is also tested by
 * itself, without a database.
 */
#include <gtest/gtest.h>

#include "qxvrn/imports/imports_fixture.h"
#include "qxvrn/loans/loan_import.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

const char* kLoans = "Importación Archivos de Préstamos";

// One MTX line: employee card, concept, value digits, sign, YYMMDD, description.
std::string mtx(const std::string& card, const std::string& lender, const std::string& value, const std::string& sign,
                const std::string& date, const std::string& description = "LIBRE INVERSI") {
  // The fields add up to 41 characters: 4, 4, 1, 10, 2, 1, 6 and 13. The fixed 9 and 77 only fill
  // their columns so that the fields after them fall in the right place; no check looks at them.
  return pad(card, 4) + pad(lender, 4) + "9" + pad(value, 10) + "77" + pad(sign, 1) + pad(date, 6) + pad(description, 13);
}

class LoanImportTest : public testing::ImportsTest {
 protected:
  void SetUp() override {
    ImportsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* e : {"0123", "0124", "0125"}) row("EMP", {{"EMPLEADO", e}, {"APELLIDO", "PEREZ"}});
    // CPI turns the concept of the file into the loan class. PR01 has two rows to show which one
    // is taken when the concept is not unique.
    row("CPI", {{"CPT_ANT", "PR01"}, {"CLS_PRS", "P1"}});
    row("CPI", {{"CPT_ANT", "PR01"}, {"CLS_PRS", "P9"}});  // the first in key order is P1
    row("CPI", {{"CPT_ANT", "PR02"}, {"CLS_PRS", "P2"}});
  }
  // The window on path ("Aceptar"); every box takes its default.
  void importLoans(const std::string& path) {
    // The empty argument selects the window run, where the name comes from the field.
    ASSERT_EQ(run(json::array({{{"window", kLoans}, {"set", {{"?NMB_TXT", path}}}}, {{"press", "Aceptar"}}}),
                  [] { Tvrn_WndImpMPC(""); }),
              0);
  }
  // The unattended run of the argument: no window, no box.
  void unattendedRun(const char* argument) {
    // The value is padded with blanks, and the run must still count as unattended. RUN-7 is the
    // run's identifier, expected in CORRIDA of each message row.
    dict::globals().QSF_PROCESO_WEB = "  tWEB.exe  ";
    dict::globals().unattendedRun = "RUN-7";
    // The script is empty, so there is no step to answer a window if one opened.
    ASSERT_EQ(run(json::array(), [argument] { Tvrn_WndImpMPC(argument); }), 0);
    EXPECT_TRUE(driver().messages().empty());
  }
  // Rows come in the order added and build up over the runs of a test, so a later check sees the
  // earlier runs' messages as well.
  static std::vector<std::string> rruRows() {
    std::vector<std::string> out;
    for (const dict::Record& r : stored("RRU")) out.push_back(r.text("CORRIDA") + "|" + r.text("MENSAJE"));
    return out;
  }
};

// The checks and their marks, in the order Cpt, Fch, Vlr, Sgn, cut to 15 characters.
TEST_P(LoanImportTest, EachLineBecomesALoanRequestWithItsMarks) {
  struct Case {
    std::string line;
    std::string state, obs, cls;
    std::int32_t date;
    double value;
  };
  // A line without marks gets state 2 and "Faltan Datos"; one with marks gets state 4. With all
  // four, the text "Cpt, Fch, Vlr, Sgn" is 18 characters long; the first 15 end after the third
  // comma and its blank, and the blank is not seen when read back. A sign column other than blank
  // is marked, be it + or -. The short line ends after the value, so its date is blank and gives
  // Fch.
  const Case cases[] = {
      {mtx("0123", "PR01", "0000150000", " ", "060315"), "2", "Faltan Datos", "P1", dayNumber(2006, 3, 15), 150000},
      {mtx("0123", "PR01", "0000000000", "-", "060315"), "4", "Vlr, Sgn", "P1", dayNumber(2006, 3, 15), 0},
      {mtx("0124", "XX99", "0000000000", "-", "000000"), "4", "Cpt, Fch, Vlr,", "", 0, 0},
      {mtx("0124", "PR02", "12345", " ", "991231"), "2", "Faltan Datos", "P2", dayNumber(1999, 12, 31), 12345},
      {mtx("0124", "PR02", "  12345   ", " ", "061332"), "2", "Faltan Datos", "P2", dayNumber(2007, 2, 1), 12345},
      {mtx("0125", "PR02", "0000000001", "+", "06AB15"), "4", "Fch, Sgn", "P2", 0, 1},
      {mtx("0125", "PR02", "0000000001", " ", "      "), "4", "Fch", "P2", 0, 1},
      {"0125PR02 0000000100", "4", "Fch", "P2", 0, 100},  // a short line reads blank-padded
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  importLoans(file("PRE.TXT", lines));
  auto loans = stored("MPC");
  ASSERT_EQ(loans.size(), std::size(cases));
  for (std::size_t i = 0; i < loans.size(); ++i) {
    const dict::Record& r = loans[i];
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(r.text("N_PRESTAMO"), numbered(static_cast<long>(i) + 1));
    EXPECT_EQ(r.text("ESTADO"), cases[i].state);
    EXPECT_EQ(r.text("OBS_ERR"), cases[i].obs);
    EXPECT_EQ(r.text("CLASE_PRE"), cases[i].cls);
    EXPECT_EQ(r.date("F_PRESTAMO"), cases[i].date);
    EXPECT_EQ(r.real("VALOR"), cases[i].value);
    // These three values do not come from the file; they are the same for good and marked lines.
    EXPECT_EQ(r.text("TP_AMORTIZA"), "C");
    EXPECT_EQ(r.text("F_PAGO"), "N");
    EXPECT_EQ(r.lng("PLAZO"), 0);
  }
  EXPECT_EQ(loans[0].text("DESCRIPCION"), "LIBRE INVERSI");
  const std::string path = (work_.path() / "PRE.TXT").string();
  // The unknown concept is told during the run, yet its line is stored and counted: the closing
  // caption says 8, the number of lines.
  EXPECT_EQ(shown(), (std::vector<std::string>{"|El Concepto XX99 No Tiene Sustituto - NO IMPORTADO",
                                               "OK NROREGISTROS 8|IMPORTACION REALIZADA " + path}));
  EXPECT_EQ(driver().messages()[1].icon, ui::Icon::Information);
}

// The two-digit year's century window and the carried parts.
TEST(LoanDate, YymmddWithTheCenturyWindow) {
  struct Case {
    const char* field;
    int thisYear;
    std::int32_t day;
  };
  // With 2026 as the current year, 46 is read as 2046 and 47 as 1947, so the window reaches 20
  // years ahead. Passing the year in keeps the results independent of the clock. A field of zeros
  // is no date, but 000001 is month 0 of 2000 and carries back to 1 December 1999. 060230 runs two
  // days past the end of February, to 2 March.
  const Case cases[] = {{"060315", 2026, dayNumber(2006, 3, 15)}, {"991231", 2026, dayNumber(1999, 12, 31)},
                        {"460101", 2026, dayNumber(2046, 1, 1)},  {"470101", 2026, dayNumber(1947, 1, 1)},
                        {"061301", 2026, dayNumber(2007, 1, 1)},  {"060230", 2026, dayNumber(2006, 3, 2)},
                        {"000000", 2026, 0},                      {"      ", 2026, 0},
                        {"06-315", 2026, 0},                      {"000001", 2026, dayNumber(1999, 12, 1)}};
  for (const Case& c : cases) EXPECT_EQ(loanDate(c.field, c.thisYear), c.day) << c.field;
}

TEST_P(LoanImportTest, MissingEmployeeIsDroppedSilentlyAndCounted) {
  importLoans(file("PRE.TXT", {mtx("0123", "PR01", "0000150000", " ", "060315"),
                               mtx("9999", "PR01", "0000150000", " ", "060315"),
                               mtx("0124", "PR01", "0000150000", " ", "060315")}));
  auto loans = stored("MPC");
  ASSERT_EQ(loans.size(), 2u);
  // Consecutive in the file's order; the dropped line takes no number.
  EXPECT_EQ(loans[0].text("N_PRESTAMO"), numbered(1));
  EXPECT_EQ(loans[1].text("N_PRESTAMO"), numbered(2));
  EXPECT_EQ(loans[1].text("EMPLEADO"), "0124");
  ASSERT_EQ(shown().size(), 1u);
  // The caption counts the lines read, 3, and not the 2 loans stored. It is the single message, so
  // nothing tells of the dropped employee.
  EXPECT_EQ(driver().messages()[0].caption, "OK NROREGISTROS 3");
}

// Every line with the missing concept is looked up and told again.
TEST_P(LoanImportTest, TenLinesWithTheSameMissingConcept) {
  std::vector<std::string> lines(10, mtx("0123", "ZZ", "0000150000", " ", "060315"));
  importLoans(file("PRE.TXT", lines));
  auto loans = stored("MPC");
  ASSERT_EQ(loans.size(), 10u);
  for (const auto& r : loans) {
    EXPECT_EQ(r.text("OBS_ERR"), "Cpt");
    EXPECT_EQ(r.text("CLASE_PRE"), "");
  }
  auto msgs = shown();
  // Ten for the concept, one per line, and the closing message.
  ASSERT_EQ(msgs.size(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(msgs[static_cast<std::size_t>(i)], "|El Concepto ZZ No Tiene Sustituto - NO IMPORTADO");
}

TEST_P(LoanImportTest, WindowMessages) {
  // Empty name: asked once, the window stays.
  ASSERT_EQ(run(json::array({{{"window", kLoans}, {"set", {{"?NMB_TXT", ""}}}},
                             {{"press", "Aceptar"}},
                             {{"window", kLoans}, {"press", "Cancelar"}}}),
                [] { Tvrn_WndImpMPC(""); }),
            0);
  // The trailing blank belongs to the expected text.
  EXPECT_EQ(shown(), std::vector<std::string>{"Mensaje|Debe indicar nombre del archivo "});
  EXPECT_EQ(recorder().focus.back(), std::string(kLoans) + "|?NMB_TXT");

  // The name proposed from the import parameters; missing there.
  row("NIP", {{"PTH_TXT", (work_.path() / "").string()}, {"NMB_TXT", "NOHAY.TXT"}});
  // The script sets no name, so the window must propose one itself: PTH_TXT followed by NMB_TXT
  // from the NIP row. The path was stored with a separator at its end, so the two join into a full
  // file name.
  ASSERT_EQ(run(json::array({{{"window", kLoans}, {"press", "Aceptar"}}}), [] { Tvrn_WndImpMPC(""); }), 0);
  const std::string missing = (work_.path() / "NOHAY.TXT").string();
  EXPECT_EQ(shown(), std::vector<std::string>{"|No Existe el Archivo " + missing});
  EXPECT_EQ(driver().messages()[0].icon, ui::Icon::Question);

  // An empty file; and the file dialog.
  const std::string empty = file("VACIO.TXT", {});
  ASSERT_EQ(run(json::array({{{"window", kLoans}, {"press", "?LookupFile"}},
                             {{"file", empty}},
                             {{"window", kLoans}, {"press", "Aceptar"}}}),
                [] { Tvrn_WndImpMPC(""); }),
            0);
  ASSERT_EQ(recorder().dialogs.size(), 1u);
  EXPECT_EQ(recorder().dialogs[0].title, "Localizar Archivo");
  EXPECT_EQ(recorder().dialogs[0].filter, "All Files|*.*|Archivos Texto|*.txt");
  // The dialog's choice replaced the name proposed from NIP, since the message names the empty
  // file. A file without lines is reported as not imported, not as an import of 0 records.
  EXPECT_EQ(shown(), std::vector<std::string>{"ATENCION|IMPORTACION NO REALIZADA " + empty});
  EXPECT_EQ(driver().messages()[0].icon, ui::Icon::Question);
}

// Unattended: no window and no box; every message an RRU row of the run.
TEST_P(LoanImportTest, UnattendedRunsWriteTheirMessagesToRru) {
  // Three blanks count as no name at all.
  unattendedRun("   ");
  EXPECT_EQ(rruRows(), std::vector<std::string>{"RUN-7|Debe indicar nombre del archivo a IMPORTAR"});

  const std::string path = file("PRE.TXT", {mtx("0123", "QQ", "0000150000", " ", "060315"),
                                            mtx("0124", "PR01", "0000150000", " ", "060315")});
  // The blanks after the path must be cut, as the messages below show it without them. The
  // temporary string lives until the call returns, and the import runs inside that call, so the
  // pointer stays valid.
  unattendedRun((path + "   ").c_str());
  // The first entry is left from the blank run above. The record count, which the window puts in
  // the caption, comes at the end of the text here because an RRU row has no caption.
  EXPECT_EQ(rruRows(), (std::vector<std::string>{"RUN-7|Debe indicar nombre del archivo a IMPORTAR",
                                                 "RUN-7|El Concepto QQ No Tiene Sustituto - NO IMPORTADO",
                                                 "RUN-7|IMPORTACION REALIZADA " + path + " NROREGISTROS 2"}));
  EXPECT_EQ(stored("MPC").size(), 2u);

  unattendedRun("NOHAY.TXT");
  EXPECT_EQ(rruRows().back(), "RUN-7|No Existe el Archivo NOHAY.TXT");
}

TEST_P(LoanImportTest, RefusedRowsAreCountedAndTheRunGoesOn) {
  // One loan per employee, so the second line for 0123 is refused by the database while the line
  // for 0124 after it is still written.
  db().connection().exec("CREATE UNIQUE INDEX MPC_ONE_PER_EMPLOYEE ON MPC (EMPLEADO)");
  importLoans(file("PRE.TXT", {mtx("0123", "PR01", "0000150000", " ", "060315"),
                               mtx("0123", "PR01", "0000150000", " ", "060315"),
                               mtx("0124", "PR01", "0000150000", " ", "060315")}));
  EXPECT_EQ(stored("MPC").size(), 2u);
  auto msgs = shown();
  ASSERT_EQ(msgs.size(), 2u);
  // Refused lines are part of the count: 3 read, 2 stored, and a second message for the 1 that
  // failed.
  EXPECT_EQ(driver().messages()[0].caption, "OK NROREGISTROS 3");
  EXPECT_EQ(msgs[1].rfind("|1 registros no se pudieron grabar: NO SE PUDO AGREGAR EL REGISTRO EN MPC", 0), 0u) << msgs[1];
}

// Covers the TEST_P cases only; the date test above is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Db, LoanImportTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
