#include <gtest/gtest.h>

#include "qxvrn/loans/listings.h"
#include "qxvrn/loans/loans_fixture.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

class ListingsTest : public testing::LoansTest {
 protected:
  void SetUp() override {
    LoansTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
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
    dict::globals().GLO_NRO_INI.clear();
    bool headings = false;
    whenOpened(c.title, [&] { headings = ui::Window::top()->find("?Desde") != nullptr; });
    ASSERT_EQ(run(json::array({{{"window", c.title}, {"set", {{"?GLO:NRO_INI", "200699999999"}}}},
                               {{"window", c.title}, {"accept", "?GLO:NRO_INI"}},
                               {{"window", c.lookup}, {"select", {{c.column, c.listed.back()}}}},
                               {{"window", c.lookup}, {"press", "Seleccionar"}},
                               {{"window", c.title}, {"press", "Cancelar"}}}),
                  c.window),
              0);
    std::vector<std::string> listed;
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
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Debe indicar prestamo inicial ", "Debe indicar prestamo final"}));
  EXPECT_EQ(recorder().focus.back(), "Préstamos Transferidos|?GLO:NRO_FINAL");
}

INSTANTIATE_TEST_SUITE_P(Db, ListingsTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
