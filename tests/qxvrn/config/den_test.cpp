/*
 * Drives the accounting distribution windows with scripted steps and checks what they leave
 * behind: the rows in DEN, the order and highlight of the list, and the images in the change log.
 * The fixture stores rights and concepts first, addDen then puts rows straight into the table, run
 * plays the steps, and the checks read table, log and recorder afterwards. Expected images come
 * from denBytes, built apart from denImage, so a layout error shows as a difference between the
 * two.
 */
#include <gtest/gtest.h>

#include "qxvrn/config/config_windows.h"
#include "qxvrn/config/distribution_concepts.h"

namespace qx::vrn {
namespace {

using nlohmann::json;
using testing::textBytes;

const char* kTitle = "Conceptos de Distribucion Contable";
const char* kConcepts = "Conceptos de Nómina";

struct Den {
  std::string code, group, account, third, thirdType, credit, voucher;
};

// The fields and their terminators fill 72 bytes: 65 characters (4+2+16+20+1+16+6) and seven
// zeros. The order is that of the stored image. A text must fit its width, because textBytes
// copies it uncut.
std::string denBytes(const Den& d) {
  return textBytes(d.code, 4) + textBytes(d.group, 2) + textBytes(d.account, 16) + textBytes(d.third, 20) +
         textBytes(d.thirdType, 1) + textBytes(d.credit, 16) + textBytes(d.voucher, 6);
}

class DenTest : public testing::ConfigWindowTest {
 protected:
  void SetUp() override {
    ConfigWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    grant("nen012");
    grant("nen012f");
    // Concepts 100 and 300 are the known ones; the tests use 777, 999 and 9 as codes that CPT
    // lacks.
    row("CPT", {{"CONCEPTO", "100"}, {"DESCRIPCION", "Sueldo básico"}});
    row("CPT", {{"CONCEPTO", "300"}, {"DESCRIPCION", "Horas extras"}});
  }
  static void addDen(const Den& d) {
    row("DEN", {{"CONCEPTO", d.code},
                {"GRUPO", d.group},
                {"CUENTA", d.account},
                {"TERCERO", d.third},
                {"TIPO_TERC", d.thirdType},
                {"CUENTA_CR", d.credit},
                {"COMPROBANTE", d.voucher}});
  }
  static std::vector<std::string> storedKeys() {
    dict::Table t(dict::tableDef("DEN"));
    t.rec().clear();
    // Started from a cleared record, the key walks the table by concept and then group, so results
    // compare in a fixed order whatever order the rows were added in.
    t.set("DENLLAVE");
    std::vector<std::string> out;
    while (t.next()) out.push_back(t.rec().text("CONCEPTO") + "/" + t.rec().text("GRUPO"));
    return out;
  }
};

TEST_P(DenTest, TabsSortByConceptOrGroupAndTheLocatorPositionsTheList) {
  for (const Den& d : std::vector<Den>{{"100", "02"}, {"200", "01"}, {"300", "01"}, {"050", "03"}, {"400", "02"}})
    addDen(d);
  struct Case {
    std::string name;
    json steps;
    std::vector<std::string> concepts;
    std::string selected;
  };
  // No row has concept 150, so the locator stops at the next one, 200. By group, ties are ordered
  // by concept: 01 gives 200 and 300, 02 gives 100 and 400, 03 gives 050; locating 02 therefore
  // highlights 100.
  const std::vector<Case> cases = {
      {"by concept", json::array({{{"set", {{"?DEN:CONCEPTO", "150"}}}}, {{"accept", "?DEN:CONCEPTO"}}}),
       {"050", "100", "200", "300", "400"}, "200"},
      {"by group 01",
       json::array({{{"tab", "Por Grupo"}}, {{"set", {{"?DEN:GRUPO", "01"}}}}, {{"accept", "?DEN:GRUPO"}}}),
       {"200", "300", "100", "400", "050"}, "200"},
      {"by group 02",
       json::array({{{"tab", "Por Grupo"}}, {{"set", {{"?DEN:GRUPO", "02"}}}}, {{"accept", "?DEN:GRUPO"}}}),
       {"200", "300", "100", "400", "050"}, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json steps = c.steps;
    steps.push_back({{"window", kTitle}, {"press", "Salir"}});
    ASSERT_EQ(run(steps, nen012), 0);
    EXPECT_EQ(column(kTitle, 0), c.concepts);
    const auto& seen = recorder().lists[kTitle];
    // A list without a highlight reports -1, which the cast below would turn into a huge index.
    ASSERT_GE(seen.selection, 0);
    EXPECT_EQ(seen.rows[static_cast<std::size_t>(seen.selection)][0], c.selected);
  }
}

TEST_P(DenTest, ConceptMissingFromCptIsListedWithoutDescription) {
  addDen({"100", "01"});
  addDen({"777", "01"});
  ASSERT_EQ(run(json::array({{{"window", kTitle}, {"press", "Salir"}}}), nen012), 0);
  EXPECT_EQ(column(kTitle, 1), (std::vector<std::string>{"Sueldo básico", ""}));
}

TEST_P(DenTest, ChangingOnlyTheVoucherLogsTheRowBeforeAndAfter) {
  const Den before{"100", "01", "51050501", "800123456", "N", "25050501", "CV01"};
  addDen(before);
  ASSERT_EQ(run(json::array({{{"window", kTitle}, {"press", "?Change:3"}},
                             {{"window", "Changing a DEN Record"}, {"set", {{"?DEN:COMPROBANTE", "CV02"}}}},
                             {{"press", "Aceptar"}},
                             {{"window", kTitle}, {"press", "Salir"}}}),
                nen012),
            0);
  Den after = before;
  after.voucher = "CV02";
  // Two entries prove as well that addDen itself logs nothing: action 9 carries the row as it was,
  // action 2 the row as saved, and they differ in the last field alone.
  auto log = logEntries(72);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].action, 9);
  EXPECT_EQ(log[0].table, "DEN");
  EXPECT_EQ(log[0].image, denBytes(before));
  EXPECT_EQ(log[1].action, 2);
  EXPECT_EQ(log[1].table, "DEN");
  EXPECT_EQ(log[1].image, denBytes(after));
}

TEST_P(DenTest, DeleteShowsABlankTitleAndLogsTheRecordTwice) {
  const Den d{"300", "02", "5105", "", "", "2505", "CD"};
  addDen(d);
  ASSERT_EQ(run(json::array({{{"window", kTitle}, {"press", "?Delete:3"}},
                             {{"window", ""}, {"press", "Aceptar"}},
                             {{"answer", "Sí"}},
                             {{"window", kTitle}, {"press", "Salir"}}}),
                nen012),
            0);
  EXPECT_NE(driver().window(""), nullptr);
  EXPECT_TRUE(storedKeys().empty());
  // A delete has no new state to show, so the entry with action 3 repeats the image of the entry
  // with action 9.
  auto log = logEntries(72);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].action, 9);
  EXPECT_EQ(log[1].action, 3);
  EXPECT_EQ(log[0].image, denBytes(d));
  EXPECT_EQ(log[1].image, denBytes(d));
}

TEST_P(DenTest, ConceptLookup) {
  struct Case {
    std::string name, typed;
    json lookupSteps;
    bool lookupOpens;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"known concept", "100", json::array(), false, {"100/05"}},
      {"unknown concept, lookup cancelled", "999", json::array({{{"window", kConcepts}, {"press", "Salir"}}}), true, {}},
      {"unknown concept, chosen", "9",
       json::array({{{"window", kConcepts}, {"select", {{"Concepto", "300"}}}},
                    {{"window", kConcepts}, {"press", "Seleccionar"}}}),
       true, {"300/05"}},
  };
  const std::string form = "Adding a DEN Record";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so the row 100/05 of the first would otherwise still be there
    // when the later ones compare storedKeys.
    dict::Table t(dict::tableDef("DEN"));
    t.setNatural();
    while (t.next()) t.del();
    json steps = json::array({{{"window", kTitle}, {"press", "?Insert:3"}},
                              {{"window", form}, {"set", {{"?DEN:CONCEPTO", c.typed}, {"?DEN:GRUPO", "05"}}}},
                              {{"window", form}, {"accept", "?DEN:CONCEPTO"}}});
    for (const auto& s : c.lookupSteps) steps.push_back(s);
    steps.push_back({{"window", form}, {"press", c.stored.empty() ? "Cancelar" : "Aceptar"}});
    ASSERT_EQ(run(steps, nen012), 0);
    EXPECT_EQ(driver().window(kConcepts) != nullptr, c.lookupOpens);
    EXPECT_EQ(storedKeys(), c.stored);
    if (c.stored.empty()) {
      // The lookup gave nothing: the focus went back to the concept.
      std::string last;
      for (const auto& f : recorder().focus)
        if (f.rfind(form + "|", 0) == 0) last = f;
      EXPECT_EQ(last, form + "|?DEN:CONCEPTO");
    }
  }
}

TEST_P(DenTest, EverySevenFieldsTakesItsValueFromTheLastSavedRecord) {
  const Den first{"100", "01", "51050501", "800123456", "N", "25050501", "CV01"};
  // A row with other contents, put in without the form: values taken from it instead of from the
  // last save would show as concept 050 or as empty fields.
  addDen({"050", "01"});
  const std::string form = "Adding a DEN Record";
  json steps = json::array({{{"window", kTitle}, {"press", "?Insert:3"}}});
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"?DEN:CONCEPTO", first.code}, {"?DEN:GRUPO", first.group},     {"?DEN:CUENTA", first.account},
      {"?DEN:CUENTA_CR", first.credit}, {"?DEN:TERCERO", first.third}, {"?DEN:TIPO_TERC", first.thirdType},
      {"?DEN:COMPROBANTE", first.voucher}};
  for (const auto& [control, value] : typed) steps.push_back({{"window", form}, {"set", {{control, value}}}});
  steps.push_back({{"window", form}, {"press", "Aceptar"}});
  steps.push_back({{"window", kTitle}, {"press", "?Insert:3"}});
  // In the new record, Ctrl+' in each field brings back the saved value; only the group differs.
  for (const auto& [control, value] : typed) {
    // Emptying the field first moves the focus there and makes sure that the value found later
    // came from the key press and not from a default.
    steps.push_back({{"window", form}, {"set", {{control, ""}}}});
    steps.push_back({{"window", form}, {"key", "Ctrl+'"}});
  }
  // The key press brought back group 01; 09 gives the new row its own pair, 100/09.
  steps.push_back({{"window", form}, {"set", {{"?DEN:GRUPO", "09"}}}});
  steps.push_back({{"window", form}, {"press", "Aceptar"}});
  steps.push_back({{"window", kTitle}, {"press", "Salir"}});
  ASSERT_EQ(run(steps, nen012), 0);
  EXPECT_EQ(storedKeys(), (std::vector<std::string>{"050/01", "100/01", "100/09"}));
  Den second = first;
  second.group = "09";
  // Each of the two inserts writes an entry with action 9 and one with action 1, so index 3 is the
  // second insert.
  auto log = logEntries(72);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].action, 1);
  EXPECT_EQ(log[3].image, denBytes(second));
}

INSTANTIATE_TEST_SUITE_P(Db, DenTest, test::allBackends(), test::backendName);

TEST(DenImageTest, SevenTextsAtTheirPositionsEachWithItsTerminator) {
  dict::Record r(dict::tableDef("DEN"));
  // Every text fills its width exactly, so the fields start at 0, 5, 8, 25, 46, 48 and 65 with a
  // single zero between them, and a field shifted by one byte or cut short changes the image.
  const Den d{"1234", "AB", "1234567890123456", "TERCERO-12345678901X", "J", "6543210987654321", "COMPRO"};
  r.setText("CONCEPTO", d.code);
  r.setText("GRUPO", d.group);
  r.setText("CUENTA", d.account);
  r.setText("TERCERO", d.third);
  r.setText("TIPO_TERC", d.thirdType);
  r.setText("CUENTA_CR", d.credit);
  r.setText("COMPROBANTE", d.voucher);
  const std::string img = denImage().of(r);
  ASSERT_EQ(img.size(), 72u);
  EXPECT_EQ(img, denBytes(d));
  dict::Record empty(dict::tableDef("DEN"));
  // An empty record gives 72 zero bytes, not blanks.
  EXPECT_EQ(denImage().of(empty), denBytes({}));
}

}  // namespace
}  // namespace qx::vrn
