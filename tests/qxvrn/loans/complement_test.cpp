/*
 * Loans seeded in the MPC table are shown by three procedures, a completion browse, a query browse
 * and an edit form, which scripted JSON steps drive as a user would. run() plays the steps in
 * order against the entry procedure it is given, and list contents are read with column() after
 * the run has ended. What exists only while a window is open has to be caught by a whenOpened()
 * hook registered before run(). Form results are checked in the stored record, not on the screen.
 */
#include <gtest/gtest.h>

#include "qxvrn/loans/loans_fixture.h"
#include "qxvrn/loans/complement.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

// The browse and the form it opens share this title. Steps naming it reach whichever of the two is
// open at that point, so their order matters: "Aceptar" and "Cancelar" answer the form, "Salir"
// leaves the browse.
const char* kComplement = "Complementar Préstamos";
const char* kQuery = "Consultar Préstamos";

class ComplementTest : public testing::LoansTest {
 protected:
  // One loan per state: 2, blank, 1 and 4. The completion browse lists the first two, the query
  // lists the four. E9 has no employee row on purpose, so the last loan tests a missing name.
  void fourStates() {
    employee("E1", "GOMEZ", "ANA");
    employee("E2", "PEREZ", "LUIS");
    loan({"200600000001", "E1", "2"});
    loan({"200600000002", "E2", ""});
    loan({"200600000003", "E1", "1", "P1", 1, 1, "C", "N", "", "Transferido"});
    loan({"200600000004", "E9", "4", "", 0, 0, "C", "N", "", "Cpt, Vlr"});
  }
};

TEST_P(ComplementTest, CompletionListsStatesBlankAndTwoTheQueryListsEveryState) {
  fourStates();
  ASSERT_EQ(run(json::array({{{"window", kComplement}, {"press", "Salir"}}}), Tvrn_BrwMPC), 0);
  // By employee: E1's loan, then E2's.
  EXPECT_EQ(column(kComplement, 2), (std::vector<std::string>{"200600000001", "200600000002"}));
  EXPECT_EQ(column(kComplement, 3), (std::vector<std::string>{"GOMEZ", "PEREZ"}));
  EXPECT_EQ(column(kComplement, 5), (std::vector<std::string>{"2", ""}));

  // Below the list, the highlighted loan's other fields.
  std::vector<std::string> below;
  // The hook runs as the window opens, before the script's "select", so it sees the first loan
  // highlighted: the state it reads is "2", although the script then moves to the fourth row,
  // index 3, whose state is "4".
  whenOpened(kQuery, [&] {
    ui::Window* w = ui::Window::top();
    for (const char* c : {"?MPC:OBS_ERR", "?MPC:VALOR", "?MPC:CUOTA", "?MPC:ESTADO"}) below.push_back(trimmed(w->at(c).screen()));
  });
  ASSERT_EQ(run(json::array({{{"window", kQuery}, {"select", 3}}, {{"window", kQuery}, {"press", "Salir"}}}), Tvrn_SlcMPC), 0);
  EXPECT_EQ(below, (std::vector<std::string>{"Faltan Datos", "500,000", "50,000", "2"}));
  EXPECT_EQ(column(kQuery, 0), (std::vector<std::string>{"200600000001", "200600000002", "200600000003", "200600000004"}));
  // The query joins surname and first name without a space. The loan of the missing employee E9
  // stays in the list with a blank name.
  EXPECT_EQ(column(kQuery, 2), (std::vector<std::string>{"GOMEZANA", "PEREZLUIS", "GOMEZANA", ""}));
  EXPECT_EQ(column(kQuery, 10), (std::vector<std::string>{"2", "", "1", "4"}));
  const auto* w = driver().window(kQuery);
  ASSERT_NE(w, nullptr);
  // The query is read-only, so its update and select buttons must be hidden.
  for (const char* hidden : {"?Insert", "?Change", "?Delete", "?Select"})
    EXPECT_NE(std::find(w->hidden.begin(), w->hidden.end(), hidden), w->hidden.end()) << hidden;
}

TEST_P(ComplementTest, QueryTabsSortByNumberEmployeeAndClass) {
  employee("E1", "GOMEZ", "ANA");
  employee("E2", "PEREZ", "LUIS");
  // The rows are chosen so that the three orders differ. By employee, E1's loan 2 comes first and
  // E2's loans 1 and 3 follow by number; by class, P1, P2, P3 gives loans 3, 1, 2.
  loan({"200600000001", "E2", "2", "P2"});
  loan({"200600000002", "E1", "", "P3"});
  loan({"200600000003", "E2", "4", "P1", 7, 3, "C", "N", "J", "Fch"});
  struct Case {
    std::string tab;
    std::vector<std::string> numbers;
  };
  const std::vector<Case> cases = {{"Por Número", {"200600000001", "200600000002", "200600000003"}},
                                   {"Por Empleado", {"200600000002", "200600000001", "200600000003"}},
                                   {"Por Clase", {"200600000003", "200600000001", "200600000002"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    ASSERT_EQ(run(json::array({{{"window", kQuery}, {"tab", c.tab}}, {{"window", kQuery}, {"press", "Salir"}}}), Tvrn_SlcMPC), 0);
    EXPECT_EQ(column(kQuery, 0), c.numbers);
  }
}

TEST_P(ComplementTest, FormStoresChosenCaptionsCutToTheFieldAndKeepsUntouchedOnes) {
  employee("E1", "GOMEZ", "ANA");
  struct Case {
    std::string name;
    json set;
    std::string amortisation, calendar, payment, state;
  };
  // A chosen caption is stored as text and cut to the field's length: "Juliano" leaves "J", "1 -
  // Aprobado" leaves "1", while "Constantes" fits whole. " - Pendiente" begins with a blank, so
  // the state reads back as empty. The first case shows that "C" and "N" survive a save when no
  // radio is touched.
  const std::vector<Case> cases = {
      {"untouched", json::object(), "C", "", "N", "2"},
      {"juliano constantes", {{"?MPC:CALENDAR", "Juliano"}, {"?MPC:TP_AMORTIZA", "Constantes"}}, "Constantes", "J", "N", "2"},
      {"comercial cuotas nomina pendiente",
       {{"?MPC:CALENDAR", "Comercial"}, {"?MPC:TP_AMORTIZA", "Cuotas"}, {"?MPC:F_PAGO", "Nómina"}, {"?MPC:ESTADO", " - Pendiente"}},
       "Cuotas", "C", "Nómina", ""},
      {"aprobado", {{"?MPC:ESTADO", "1 - Aprobado"}}, "C", "", "N", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The cases share one database, so the loan saved by the previous case is deleted before the
      // same number is added again.
      dict::Table t(dict::tableDef("MPC"));
      t.setNatural();
      while (t.next()) t.del();
    }
    loan({"200600000001", "E1", "2"});
    json steps = json::array({{{"window", kComplement}, {"select", 0}}, {{"window", kComplement}, {"press", "?Change"}}});
    // With nothing to set the step is left out, so the form is accepted exactly as it was loaded.
    if (!c.set.empty()) steps.push_back({{"window", kComplement}, {"set", c.set}});
    steps.push_back({{"window", kComplement}, {"press", "Aceptar"}});
    steps.push_back({{"window", kComplement}, {"press", "Salir"}});
    ASSERT_EQ(run(steps, Tvrn_BrwMPC), 0);
    dict::Record r = stored("200600000001");
    EXPECT_EQ(r.text("TP_AMORTIZA"), c.amortisation);
    EXPECT_EQ(r.text("CALENDAR"), c.calendar);
    EXPECT_EQ(r.text("F_PAGO"), c.payment);
    EXPECT_EQ(r.text("ESTADO"), c.state);
    // The list after the form: an approved loan has left it.
    EXPECT_EQ(column(kComplement, 2).size(), c.state == "1" ? 0u : 1u);
  }
}

TEST_P(ComplementTest, ImportedLoanShowsNoRadioChosenForItsAmortisationAndPayment) {
  employee("E1", "GOMEZ", "ANA");
  loan({"200600000001", "E1", "2"});
  std::map<std::string, std::string> screens;
  whenOpened("Complementar Préstamos", [&] {
    ui::Window* top = ui::Window::top();
    // The hook also fires for the browse, which has the same title but lacks the form's controls.
    // Without this test, at() would be asked for controls that are not there.
    if (!top || !top->find("?MPC:TP_AMORTIZA")) return;
    for (const char* o : {"?MPC:TP_AMORTIZA", "?MPC:F_PAGO", "?MPC:ESTADO", "?EMP:APELLIDO"}) screens[o] = top->at(o).screen();
  });
  ASSERT_EQ(run(json::array({{{"window", kComplement}, {"select", 0}},
                             {{"window", kComplement}, {"press", "?Change"}},
                             {{"window", kComplement}, {"press", "Cancelar"}},
                             {{"window", kComplement}, {"press", "Salir"}}}),
                Tvrn_BrwMPC),
            0);
  // Screens of the option groups hold the stored values, which no radio carries.
  EXPECT_EQ(screens["?MPC:TP_AMORTIZA"], "C");
  EXPECT_EQ(screens["?MPC:F_PAGO"], "N");
  EXPECT_EQ(screens["?MPC:ESTADO"], "2");
  EXPECT_EQ(rtrimmed(screens["?EMP:APELLIDO"]), "GOMEZ");
}

TEST_P(ComplementTest, InsertOpensNothingAndViewSavesNothing) {
  fourStates();
  ASSERT_EQ(run(json::array({{{"window", kComplement}, {"press", "?Insert"}},
                             {{"window", kComplement}, {"press", "Salir"}}}),
                Tvrn_BrwMPC),
            0);
  EXPECT_EQ(driver().windows().size(), 1u) << "no form opened";
  EXPECT_EQ(column(kComplement, 2), (std::vector<std::string>{"200600000001", "200600000002"}));
  // This counts table rows, not list rows: the loans in states 1 and 4 are missing from the browse
  // but must still be stored.
  EXPECT_EQ(rows("MPC"), 4);

  // The form is started without its browse here, so the test itself supplies what the browse
  // otherwise would: the record in the shared buffer and the request.
  dict::table("MPC").rec().assign(stored("200600000001"));
  dict::globals().GLOBALREQUEST = dict::kView;
  ASSERT_EQ(run(json::array({{{"window", "View Record"}, {"press", "Aceptar"}}}), Tvrn_FrmMPC), 0);
  // Accepting a viewed record answers "cancelled", because nothing was saved.
  EXPECT_EQ(dict::globals().GLOBALRESPONSE.get(), dict::kCancelled);
  const auto* w = driver().window("View Record");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(std::find(w->disabled.begin(), w->disabled.end(), "?Button3"), w->disabled.end());
}

TEST_P(ComplementTest, CalendarButtonStoresThePickedApprovalDate) {
  employee("E1", "GOMEZ", "ANA");
  loan({"200600000001", "E1", "2"});
  // The first "Aceptar" closes the calendar and hands the day to the form; the second saves the
  // loan. Leaving out the second would leave F_INICIO unsaved.
  ASSERT_EQ(run(json::array({{{"window", kComplement}, {"select", 0}},
                             {{"window", kComplement}, {"press", "?Change"}},
                             {{"window", kComplement}, {"press", "?Button3"}},
                             {{"window", "Calendario"}, {"press", "?Dia20"}},
                             {{"window", "Calendario"}, {"press", "Aceptar"}},
                             {{"window", kComplement}, {"press", "Aceptar"}},
                             {{"window", kComplement}, {"press", "Salir"}}}),
                Tvrn_BrwMPC),
            0);
  const Ymd picked = ymdOf(stored("200600000001").date("F_INICIO"));
  const Ymd now = ymdOf(os::today());
  // The calendar is expected to open on the current month, so year and month come from today's
  // date. Day 20 exists in any month.
  EXPECT_EQ(picked, (Ymd{now.year, now.month, 20}));
}

INSTANTIATE_TEST_SUITE_P(Db, ComplementTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
