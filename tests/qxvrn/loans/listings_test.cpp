/*
 * Three range windows, for loans not transferred, transferred and inconsistent, are run from the
 * entry of the loan numbers through the output device window and the preview to the file produced.
 * The family is decided by the loan's state: 2 or blank, 1, and 4. The range entries are kept in
 * global fields that outlive a window, so a value left by one run can reach the next. Output goes
 * to a work folder, where text files are compared line by line and the PDF is searched for its
 * text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "qxvrn/loans/listings.h"
#include "qxvrn/loans/loans_fixture.h"
#include "support/work_folder.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

class ListingsTest : public testing::LoansTest {
 protected:
  void SetUp() override {
    LoansTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Each family gets two loans with numbers interleaved with the others, so a listing that
    // ignored the state would show foreign numbers inside its range.
    employee("E1", "GOMEZ", "ANA");
    loan({"200600000001", "E1", "2"});
    loan({"200600000002", "E1", ""});
    loan({"200600000003", "E1", "1"});
    loan({"200600000004", "E1", "4"});
    loan({"200600000005", "E1", "1"});
    loan({"200600000006", "E1", "4"});
  }
};

// A number typed that no loan has opens the family's lookup, listing the family's loans; the one
// chosen fills the entry.
TEST_P(ListingsTest, UnknownNumberOpensTheFamilysLookupAndTheChoiceFillsTheEntry) {
  // The lookups differ in title and in the caption of the number column, so both are part of the
  // case. The last member tells whether the range window has the "?Desde" control.
  struct Case {
    void (*window)();
    std::string title, lookup, column;
    std::vector<std::string> listed;
    bool headings;
  };
  const std::vector<Case> cases = {
      {Tvrn_WndMPCStf, "Préstamos sin Transferir", "Complementar Préstamos", "Numero del Prestamo :",
       {"200600000001", "200600000002"}, true},
      {Tvrn_WndMPCTrf, "Préstamos Transferidos", "Consultar Préstamos Transferidos", "Numero del Prestamo",
       {"200600000003", "200600000005"}, true},
      {Tvrn_WndMPCInc, "Préstamos Inconsistentes", "Consultar Préstamos Inconsistentes", "Numero del Prestamo",
       {"200600000004", "200600000006"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The number chosen in the previous case is still in the global, and would otherwise hide a
    // lookup that failed to fill the entry.
    dict::globals().GLO_NRO_INI.clear();
    bool headings = false;
    whenOpened(c.title, [&] { headings = ui::Window::top()->find("?Desde") != nullptr; });
    // Accepting the unknown number is what opens the lookup. The last loan is chosen rather than
    // the first, so that a lookup returning its initial row would be noticed. Cancelling the range
    // window afterwards does not undo the entry.
    ASSERT_EQ(run(json::array({{{"window", c.title}, {"set", {{"?GLO:NRO_INI", "200699999999"}}}},
                               {{"window", c.title}, {"accept", "?GLO:NRO_INI"}},
                               {{"window", c.lookup}, {"select", {{c.column, c.listed.back()}}}},
                               {{"window", c.lookup}, {"press", "Seleccionar"}},
                               {{"window", c.title}, {"press", "Cancelar"}}}),
                  c.window),
              0);
    std::vector<std::string> listed;
    // Loan numbers are recognised by their form, 12 characters starting with "2006", so the test
    // does not depend on which column holds them. A date such as 15.03.2006 does not match.
    for (const auto& r : recorder().lists[c.lookup].rows)
      for (std::size_t k = 0; k < r.size(); ++k)
        if (r[k].size() == 12 && r[k].rfind("2006", 0) == 0) listed.push_back(r[k]);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(dict::globals().GLO_NRO_INI.get(), c.listed.back());
    EXPECT_EQ(headings, c.headings);
  }
}

TEST_P(ListingsTest, AceptarAsksForBothEnds) {
  ASSERT_EQ(run(json::array({{{"window", "Préstamos Transferidos"}, {"press", "Aceptar"}},
                             {{"window", "Préstamos Transferidos"}, {"set", {{"?GLO:NRO_INI", "200600000001"}}}},
                             {{"window", "Préstamos Transferidos"}, {"press", "Aceptar"}},
                             {{"window", "Préstamos Transferidos"}, {"press", "Cancelar"}}}),
                Tvrn_WndMPCTrf),
            0);
  // The ends are asked for one at a time: with both blank only the first is reported, and the
  // second follows once the first is filled.
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Debe indicar prestamo inicial ", "Debe indicar prestamo final"}));
  EXPECT_EQ(recorder().focus.back(), "Préstamos Transferidos|?GLO:NRO_FINAL");
}

// "Archivo": one comma-separated line per printed loan, the states of the family only, in loan
// number order; the not-transferred number as 15 digits, the others as their text.
TEST_P(ListingsTest, ArchivoLinesPerFamily) {
  test::WorkFolder folder;
  employee("E2", "PEREZ", "LUIS");
  // This loan covers the formatting limits: 1234567.5 is printed rounded as 000000001234568, and
  // the empty remark leaves two commas at the end of the line.
  testing::LoanRow odd{"200600000123", "E2", ""};
  odd.value = 1234567.5;
  odd.instalment = 61728;
  odd.obs = "";
  loan(odd);
  loan({"200600000124", "E9", "2"});  // employee missing: blank name
  struct Case {
    void (*window)();
    std::string title;
    std::vector<std::string> lines;
  };
  // The part shared by E1's loans. The instalment, 50,000, comes before the value, 500,000, and
  // both are padded with zeros to 15 digits.
  const std::string ana = "E1,GOMEZANA,15.03.2006,000000000050000,000000000500000,";
  const std::vector<Case> cases = {
      {Tvrn_WndMPCStf, "Préstamos sin Transferir",
       {"000200600000001," + ana + "Faltan Datos,", "000200600000002," + ana + "Faltan Datos,",
        "000200600000123,E2,PEREZLUIS,15.03.2006,000000000061728,000000001234568,,",
        "000200600000124,E9,,15.03.2006,000000000050000,000000000500000,Faltan Datos,"}},
      {Tvrn_WndMPCTrf, "Préstamos Transferidos", {"200600000003," + ana + "Faltan Datos,", "200600000005," + ana + "Faltan Datos,"}},
      {Tvrn_WndMPCInc, "Préstamos Inconsistentes", {"200600000004," + ana + "Faltan Datos,", "200600000006," + ana + "Faltan Datos,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The range reaches past the two extra loans, 123 and 124, so they appear in the first family
    // and must be absent from the other two. The preview opens for file output as well and has to
    // be closed.
    ASSERT_EQ(run(json::array({{{"window", c.title}, {"set", {{"?GLO:NRO_INI", "200600000001"}, {"?GLO:NRO_FINAL", "200600000200"}}}},
                               {{"window", c.title}, {"press", "Aceptar"}},
                               {{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\lista"}}}},
                               {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                               {{"window", "Vista Previa"}, {"press", "Salir"}}}),
                  c.window),
              0);
    EXPECT_TRUE(driver().messages().empty());
    // The output name is given without an extension and ".syt" is added. The three cases write the
    // same name, so the comparison also shows that the file is replaced and not appended to.
    std::string text = folder.read("lista.syt");
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Splits the text into lines with or without a carriage return. When the last line has no
    // newline, find() gives npos: substr() then takes the rest and the position moves to the end,
    // which stops the loop.
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      at = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// The printed listing: title, the family's loans with their names, and the footer's count and
// totals.
TEST_P(ListingsTest, PrintedListingCountsAndTotalsTheLoansPrinted) {
  test::WorkFolder folder;
  ASSERT_EQ(run(json::array({{{"window", "Préstamos sin Transferir"}, {"set", {{"?GLO:NRO_INI", "200600000001"}, {"?GLO:NRO_FINAL", "200600000006"}}}},
                             {{"window", "Préstamos sin Transferir"}, {"press", "Aceptar"}},
                             {{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ".\\lista.pdf"}}}},
                             {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                             {{"window", "Vista Previa"}, {"press", "Imprimir"}}}),
                Tvrn_WndMPCStf),
            0);
  ASSERT_TRUE(folder.exists("lista.pdf"));
  std::string text;
  // The relative name works because the work folder is the current directory. pdftotext must be
  // installed: popen() succeeds even when the shell cannot find it, and the test then fails
  // further down on empty text.
  FILE* p = ::popen("pdftotext -layout lista.pdf -", "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  // Runs of spaces shrink to one, so the expected strings need not know the column widths.
  // Comparing with the end of the collected text, not with the previous buffer byte, keeps this
  // right when a run is split between two reads.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
    for (std::size_t i = 0; i < n; ++i)
      if (buf[i] != ' ' || (!text.empty() && text.back() != ' ')) text += buf[i];
  ::pclose(p);
  // The totals follow from the two loans printed: 2 x 50,000 = 100,000 and 2 x 500,000 =
  // 1,000,000. Dates have a two-digit year here, unlike in the text file.
  for (const char* shown : {"Informe de Prestamos Sin transferir", "Ref. Tvrn:RptMPCStf", "200600000001 E1 GOMEZANA 15.03.06",
                            "200600000002", "Total Lineas Procesadas : 2", "Totales : 100,000 1,000,000"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  // Loans 3 and 4 lie inside the range, so only their state can keep them out.
  for (const char* absent : {"200600000003", "200600000004"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

// A reversed range prints an empty listing: no line in the ".syt" file.
TEST_P(ListingsTest, RangeWithoutLoansLeavesTheEchoEmpty) {
  test::WorkFolder folder;
  // Both ends are themselves transferred loans, so the listing is empty because of the order of
  // the range and not because of their state.
  ASSERT_EQ(run(json::array({{{"window", "Préstamos Transferidos"}, {"set", {{"?GLO:NRO_INI", "200600000005"}, {"?GLO:NRO_FINAL", "200600000001"}}}},
                             {{"window", "Préstamos Transferidos"}, {"press", "Aceptar"}},
                             {{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\vacia"}}}},
                             {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                             {{"window", "Vista Previa"}, {"press", "Salir"}}}),
                Tvrn_WndMPCTrf),
            0);
  // The file must be created even when there is nothing to write, so its existence is checked
  // apart from its content.
  EXPECT_TRUE(folder.exists("vacia.syt"));
  EXPECT_EQ(folder.read("vacia.syt"), "");
}

INSTANTIATE_TEST_SUITE_P(Db, ListingsTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
