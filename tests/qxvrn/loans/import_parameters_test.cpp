/*
 * The import parameters form (table NIP) and the concept substitution browse with its form (table
 * CPI) are run by scripted steps, then checked through the stored rows and the change log. The NIP
 * form edits a single row, inserting it when the table is empty and otherwise changing the first.
 * A CPI row needs both entries, and a class not found in CMP opens the class browse. Log entries
 * carry whole records as fixed-width images, which two helpers rebuild for comparison; a last test
 * without a database checks those images directly.
 */
#include <gtest/gtest.h>

#include "qxvrn/config/config_windows.h"
#include "qxvrn/loans/import_parameters.h"
#include "suite/dictionary/error_reporter.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::vrn {
namespace {

using nlohmann::json;
using testing::textBytes;

const char* kNipTitle = "Parámetros de Importación";
const char* kCpiTitle = "Sustitución de Conceptos";
const char* kClasses = "Clases de Préstamo";

// Expected log image of a NIP row. The two leading blanks stand for the reserved field, which the
// module does not fill.
std::string nipBytes(const std::string& path, const std::string& name) {
  return "  " + textBytes(path, 40) + textBytes(name, 12);
}
std::string cpiBytes(const std::string& lender, const std::string& cls) {
  return textBytes(lender, 4) + textBytes(cls, 4);
}

class ImportParametersTest : public testing::ConfigWindowTest {
 protected:
  void SetUp() override {
    ConfigWindowTest::SetUp();
    // A skip or fatal failure in the base SetUp() returns from that function only, so it has to be
    // tested here before going on to a database that may not be ready.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* p : {"Tvrn:FrmNIP", "Tvrn:BrwCPI", "Tvrn:FrmCPI"}) grant(p);
    // The NIP record buffer is shared, so values left by an earlier test are cleared before a form
    // can pick them up.
    dict::table("NIP").rec().clear();
  }
  // Reads the rows back in natural order as path and file name pairs, so a test can tell the first
  // row from a later one.
  static std::vector<std::pair<std::string, std::string>> nipRows() {
    dict::Table t(dict::tableDef("NIP"));
    t.setNatural();
    std::vector<std::pair<std::string, std::string>> out;
    while (t.next()) out.emplace_back(t.rec().text("PTH_TXT"), t.rec().text("NMB_TXT"));
    return out;
  }
  static std::vector<std::string> cpiRows() {
    dict::Table t(dict::tableDef("CPI"));
    t.setNatural();
    std::vector<std::string> out;
    while (t.next()) out.push_back(t.rec().text("CPT_ANT") + "/" + t.rec().text("CLS_PRS"));
    return out;
  }
};

TEST_P(ImportParametersTest, FirstSaveInsertsTheRowThenTheFormChangesTheFirstRow) {
  // The table starts empty, so this save has to insert, although the test sets no request.
  ASSERT_EQ(run(json::array({{{"window", kNipTitle}, {"set", {{"?NIP:NMB_TXT", "PREST.TXT"}}}},
                             {{"set", {{"?NIP:PTH_TXT", "C:\\PRESTAMOS\\"}}}},
                             {{"press", "Aceptar"}}}),
                Tvrn_FrmNIP),
            0);
  ASSERT_EQ(nipRows(), (std::vector<std::pair<std::string, std::string>>{{"C:\\PRESTAMOS\\", "PREST.TXT"}}));
  // A save logs two entries: action 9 with the record as it was before, then the change itself
  // with its result. An insert has no earlier record, so its first image is blank.
  auto log = logEntries(56);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].action, 9);
  EXPECT_EQ(log[0].table, "NIP");
  EXPECT_EQ(log[0].image, std::string(56, ' '));
  EXPECT_EQ(log[1].action, 1);
  EXPECT_EQ(log[1].image, nipBytes("C:\\PRESTAMOS\\", "PREST.TXT"));

  // A second row is never the one edited; the caller's request (delete) does not matter.
  row("NIP", {{"PTH_TXT", "D:\\OTRO\\"}, {"NMB_TXT", "OTRO.TXT"}});
  // With the buffer blank, the path that survives the second save can only have come from the
  // stored first row.
  dict::table("NIP").rec().clear();
  dict::globals().GLOBALREQUEST = dict::kDelete;
  ASSERT_EQ(run(json::array({{{"window", kNipTitle}, {"set", {{"?NIP:NMB_TXT", "JUNIO.TXT"}}}},
                             {{"press", "Aceptar"}}}),
                Tvrn_FrmNIP),
            0);
  EXPECT_EQ(nipRows(), (std::vector<std::pair<std::string, std::string>>{{"C:\\PRESTAMOS\\", "JUNIO.TXT"},
                                                                          {"D:\\OTRO\\", "OTRO.TXT"}}));
  EXPECT_EQ(dict::globals().GLOBALRESPONSE.get(), dict::kCompleted);
  log = logEntries(56);
  ASSERT_EQ(log.size(), 4u);
  // Entries 0 and 1 belong to the insert above. The row added directly by row() logged nothing, so
  // the change is at 2 and 3, where action 2 marks a change as 1 marked the insert.
  EXPECT_EQ(log[2].action, 9);
  EXPECT_EQ(log[2].image, nipBytes("C:\\PRESTAMOS\\", "PREST.TXT"));
  EXPECT_EQ(log[3].action, 2);
  EXPECT_EQ(log[3].image, nipBytes("C:\\PRESTAMOS\\", "JUNIO.TXT"));
}

TEST_P(ImportParametersTest, FileDialogReplacesTheFolderCutTo40Characters) {
  row("NIP", {{"PTH_TXT", "C:\\ANTES\\"}, {"NMB_TXT", "A.TXT"}});
  const std::string longName = "/srv/prestamos/entradas/2024/junio/archivo_de_prestamos.txt";
  struct Case {
    std::string name, chosen, stored;
  };
  // The cases build on each other, because the row is not reset between them. The 59-character
  // name is cut to "/srv/prestamos/entradas/2024/junio/archi", and the cancelled dialog, given as
  // an empty name, must leave just that value. The short name checks that accented letters survive
  // storage.
  const std::vector<Case> cases = {
      {"chosen", longName, longName.substr(0, 40)},
      {"cancelled", "", longName.substr(0, 40)},
      {"short name", "/tmp/ñandú.txt", "/tmp/ñandú.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(json::array({{{"window", kNipTitle}, {"press", "?LookupFile"}},
                               {{"window", kNipTitle}, {"file", c.chosen}},
                               {{"window", kNipTitle}, {"press", "Aceptar"}}}),
                  Tvrn_FrmNIP),
              0);
    ASSERT_EQ(recorder().dialogs.size(), 1u);
    EXPECT_EQ(recorder().dialogs[0].title, "Elija un Archivo");
    EXPECT_EQ(recorder().dialogs[0].filter, "All Files|*.*");
    ASSERT_EQ(nipRows().size(), 1u);
    EXPECT_EQ(nipRows()[0].first, c.stored);
    // The dialog's result goes whole into the path field; the separate file name must not change.
    EXPECT_EQ(nipRows()[0].second, "A.TXT");
  }
}

TEST_P(ImportParametersTest, RejectedSaveStillClosesTheFormCancelledAndLogsNothing) {
  row("NIP", {{"PTH_TXT", "C:\\ANTES\\"}, {"NMB_TXT", "A.TXT"}});
  // The error status belongs to the thread and outlives a run. Resetting it ensures that the code
  // checked below comes from this save.
  dict::threadErrorStatus() = {};
  // Someone else removes the row while the form is open.
  whenOpened(kNipTitle, [] {
    dict::Table other(dict::tableDef("NIP"));
    other.setNatural();
    while (other.next()) other.del();
  });
  ASSERT_EQ(run(json::array({{{"window", kNipTitle}, {"set", {{"?NIP:NMB_TXT", "B.TXT"}}}},
                             {{"window", kNipTitle}, {"press", "Aceptar"}}}),
                Tvrn_FrmNIP),
            0);
  const auto* w = driver().window(kNipTitle);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->closedByScript) << "the form closes on Aceptar even when the save is rejected";
  EXPECT_EQ(dict::globals().GLOBALRESPONSE.get(), dict::kCancelled);
  EXPECT_EQ(dict::threadErrorStatus().code, dict::kRecordNotAvailable) << "the rejected write is reported";
  EXPECT_TRUE(nipRows().empty());
  // A refused write leaves no trace in the log, not even the action 9 entry that precedes a
  // successful one.
  EXPECT_TRUE(logEntries(56).empty());
}

TEST_P(ImportParametersTest, SubstitutionNeedsBothEntries) {
  // P1 is a known class, so the case with only the lender missing fails on that entry and not on
  // an unknown class.
  row("CMP", {{"CLASE_PRE", "P1"}, {"DESCRIPCION", "Libre inversión"}, {"CPTO_K", "K01"}});
  struct Case {
    std::string lender, cls, focus;
  };
  // The focus must land on the first blank entry. With both blank that is the lender, and a single
  // message is shown, so the check stops at the first gap.
  const std::vector<Case> cases = {
      {"", "", "?CPI:CPT_ANT"},
      {"L01", "", "?CPI:CLS_PRS"},
      {"", "P1", "?CPI:CPT_ANT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.lender + "' '" + c.cls + "'");
    // After the message the form stays open, so the script has to cancel it before it can leave
    // the browse.
    ASSERT_EQ(run(json::array({{{"window", kCpiTitle}, {"press", "?Insert"}},
                               {{"window", kCpiTitle}, {"set", {{"?CPI:CPT_ANT", c.lender}, {"?CPI:CLS_PRS", c.cls}}}},
                               {{"window", kCpiTitle}, {"press", "Aceptar"}},
                               {{"window", kCpiTitle}, {"press", "Cancelar"}},
                               {{"window", kCpiTitle}, {"press", "Salir"}}}),
                  Tvrn_BrwCPI),
              0);
    ASSERT_EQ(driver().messages().size(), 1u);
    EXPECT_EQ(driver().messages()[0].text, " Debe hacer un ingreso");
    EXPECT_EQ(driver().messages()[0].caption, "Mensaje");
    EXPECT_EQ(driver().messages()[0].icon, ui::Icon::Information);
    // Waits: the browse (Insert), the form (typing, Aceptar), the form after the message
    // (Cancelar), the browse (Salir).
    const auto& focus = recorder().focus;
    ASSERT_EQ(focus.size(), 4u);
    EXPECT_EQ(focus[2], std::string(kCpiTitle) + "|" + c.focus);
    EXPECT_TRUE(cpiRows().empty());
  }
}

TEST_P(ImportParametersTest, BrowseListsInTheOrderAddedWithBlankClassColumnsWhenMissing) {
  // L09 is added before L01, so a list sorted by lender would come out the other way round. Only
  // P1 exists in CMP: the row with P9 is still listed, with its two looked-up columns blank.
  row("CMP", {{"CLASE_PRE", "P1"}, {"DESCRIPCION", "Libre inversión"}, {"CPTO_K", "K01"}});
  row("CPI", {{"CPT_ANT", "L09"}, {"CLS_PRS", "P1"}});
  row("CPI", {{"CPT_ANT", "L01"}, {"CLS_PRS", "P9"}});
  ASSERT_EQ(run(json::array({{{"window", kCpiTitle}, {"press", "Salir"}}}), Tvrn_BrwCPI), 0);
  EXPECT_EQ(column(kCpiTitle, 0), (std::vector<std::string>{"L09", "L01"}));
  EXPECT_EQ(column(kCpiTitle, 1), (std::vector<std::string>{"P1", "P9"}));
  EXPECT_EQ(column(kCpiTitle, 2), (std::vector<std::string>{"K01", ""}));
  EXPECT_EQ(column(kCpiTitle, 3), (std::vector<std::string>{"Libre inversión", ""}));
}

TEST_P(ImportParametersTest, InsertThenDeleteLogTheTenCharacterRecord) {
  row("CMP", {{"CLASE_PRE", "P1"}, {"DESCRIPCION", "Libre inversión"}, {"CPTO_K", "K01"}});
  // The "accept" step makes the form check the class as if the user had left the field. Deletion
  // then takes two confirmations: "Aceptar" on the untitled form and "Sí" to the question that
  // follows.
  ASSERT_EQ(run(json::array({{{"window", kCpiTitle}, {"press", "?Insert"}},
                             {{"window", kCpiTitle}, {"set", {{"?CPI:CPT_ANT", "L05"}, {"?CPI:CLS_PRS", "P1"}}}},
                             {{"window", kCpiTitle}, {"accept", "?CPI:CLS_PRS"}},
                             {{"window", kCpiTitle}, {"press", "Aceptar"}},
                             {{"window", kCpiTitle}, {"press", "?Delete"}},
                             {{"window", ""}, {"press", "Aceptar"}},
                             {{"answer", "Sí"}},
                             {{"window", kCpiTitle}, {"press", "Salir"}}}),
                Tvrn_BrwCPI),
            0);
  EXPECT_EQ(driver().window(kClasses), nullptr) << "a known class opens no lookup";
  EXPECT_NE(driver().window(""), nullptr) << "the delete form has a blank title";
  EXPECT_TRUE(cpiRows().empty());
  auto log = logEntries(10);
  ASSERT_EQ(log.size(), 4u);
  // The insert logs blank, then the new record. The delete logs the old record twice, as action 9
  // and as action 3, since there is no later state to show.
  const std::vector<std::pair<int, std::string>> expected = {
      {9, std::string(10, ' ')}, {1, cpiBytes("L05", "P1")}, {9, cpiBytes("L05", "P1")}, {3, cpiBytes("L05", "P1")}};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].action, expected[i].first) << i;
    EXPECT_EQ(log[i].table, "CPI") << i;
    EXPECT_EQ(log[i].image, expected[i].second) << i;
  }
}

TEST_P(ImportParametersTest, UnknownClassOpensTheClassBrowse) {
  row("CMP", {{"CLASE_PRE", "P1"}, {"DESCRIPCION", "Libre inversión"}, {"CPTO_K", "K01"}});
  struct Case {
    std::string name;
    json lookupSteps;
    std::vector<std::string> stored;
  };
  // P7 is not in CMP, so accepting it opens the class browse. Leaving that browse stores nothing,
  // while choosing P1 replaces the typed P7 and gives "L07/P1". The storing case comes last
  // because its row stays in the table; a case added after it would find that row too.
  const std::vector<Case> cases = {
      {"cancelled", json::array({{{"window", kClasses}, {"press", "Salir"}}}), {}},
      {"chosen",
       json::array({{{"window", kClasses}, {"select", {{"Clase", "P1"}}}}, {{"window", kClasses}, {"press", "Seleccionar"}}}),
       {"L07/P1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json steps = json::array({{{"window", kCpiTitle}, {"press", "?Insert"}},
                              {{"window", kCpiTitle}, {"set", {{"?CPI:CPT_ANT", "L07"}, {"?CPI:CLS_PRS", "P7"}}}},
                              {{"window", kCpiTitle}, {"accept", "?CPI:CLS_PRS"}}});
    for (const auto& s : c.lookupSteps) steps.push_back(s);
    // An empty expectation means the lookup was abandoned, so the form is cancelled as well;
    // otherwise it is saved.
    steps.push_back({{"window", kCpiTitle}, {"press", c.stored.empty() ? "Cancelar" : "Aceptar"}});
    steps.push_back({{"window", kCpiTitle}, {"press", "Salir"}});
    ASSERT_EQ(run(steps, Tvrn_BrwCPI), 0);
    EXPECT_NE(driver().window(kClasses), nullptr);
    EXPECT_EQ(cpiRows(), c.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, ImportParametersTest, test::allBackends(), test::backendName);

TEST(ImportParameterImagesTest, FieldsAtTheirPositions) {
  dict::Record nip(dict::tableDef("NIP"));
  nip.setText("RESERVA", "X");  // not the module's: stays blank in the image
  // Both texts are one step too long on purpose: 45 characters are cut to 40, and the 13 of
  // "PRESTAMOS.TXT" to 12, which drops the last "T".
  nip.setText("PTH_TXT", std::string(45, 'p'));
  nip.setText("NMB_TXT", "PRESTAMOS.TXT");
  EXPECT_EQ(nipImage().of(nip), nipBytes(std::string(40, 'p'), "PRESTAMOS.TX"));
  dict::Record cpi(dict::tableDef("CPI"));
  // "0123" fills its four places exactly, and "P" has to be padded to the same width.
  cpi.setText("CPT_ANT", "0123");
  cpi.setText("CLS_PRS", "P");
  EXPECT_EQ(cpiImage().of(cpi), cpiBytes("0123", "P"));
}

}  // namespace
}  // namespace qx::vrn
