/*
 * Checks the transfer of pending loans, those with an empty state, from table MPC to payroll table
 * MSP. Loans are chosen by a number range, by marks in a list or as the one in the shared record,
 * and these choices are tested through their windows or by calling Tvrn_SrcGenMSP directly. A
 * transfer adds the payroll row under a new number and sets the loan's state to "1"; the tests
 * compare both tables and the messages afterwards. The cases include refused rows, loans taken by
 * someone else meanwhile and two transfers at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "qxvrn/loans/loans_fixture.h"
#include "qxvrn/loans/transfer.h"
#include "suite/dictionary/windows/frame_hooks.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

// The script finds windows by their exact title, so the blank at the end of this one matters.
const char* kGlobal = "Transferencia Global de Préstamos a Nómina ";
const char* kTransferable = "Consultar Préstamos Transferibles";
const char* kIndividual = "Transferir Prestamos Individual";
const char* kNone = "No Hay Prestamos para Pasar - Revise";

// Payroll numbers begin with the current year, so the expected ones are built at run time and not
// written as literals.
std::string year() { return std::to_string(ymdOf(os::today()).year); }

class TransferTest : public testing::LoansTest {
 protected:
  void SetUp() override {
    LoansTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    employee("E1", "GOMEZ", "ANA");
    employee("E2", "PEREZ", "LUIS");
    employee("E3", "ROJAS", "EVA", "77");  // a payroll type not on file
    payrollType("01");
    // P1 is the default class of LoanRow; a loan that names another class is refused as unknown.
    loanClass("P1");
  }
  static void clearLoans() {
    // Payroll rows go too: the cases of one test share the database, and rows left in MSP would
    // spoil the count and could already hold the numbers drawn next.
    for (const char* t : {"MPC", "MSP"}) {
      dict::Table d(dict::tableDef(t));
      d.setNatural();
      while (d.next()) d.del();
    }
  }
  // Runs the window from opening to Aceptar and gives back the exit code of the run, 0 when the
  // script went through.
  int transferRange(const std::string& first, const std::string& last) {
    return run(json::array({{{"window", kGlobal}, {"set", {{"?GLO:NRO_INI", first}, {"?GLO:NRO_FINAL", last}}}},
                            {{"window", kGlobal}, {"press", "Aceptar"}}}),
               Tvrn_WndGenMSP);
  }
  // The result follows the order of the numbers given, so it can be compared with a list position
  // by position.
  static std::vector<std::string> states(const std::vector<std::string>& numbers) {
    std::vector<std::string> out;
    for (const auto& n : numbers) out.push_back(state(n));
    return out;
  }
};

TEST_P(TransferTest, RangeCases) {
  struct Case {
    std::string name;
    std::vector<testing::LoanRow> loans;
    std::string first, last;
    std::vector<std::string> messages, statesAfter;
    std::size_t payroll;
  };
  // A reversed range selects nothing and says so once. A loan with a missing class, employee or
  // payroll type keeps its empty state and gets its own message, without the "nothing to transfer"
  // text, and the loans around it still go through: with P9 in the middle, two of three reach
  // payroll. The last case has equal limits and moves exactly one loan, so both ends belong to the
  // range.
  const std::vector<Case> cases = {
      {"reversed range", {{"200600000001", "E1", ""}, {"200600000002", "E1", ""}}, "200600000002", "200600000001",
       {kNone}, {"", ""}, 0},
      {"only states 2, 4 and 1",
       {{"200600000001", "E1", "2"}, {"200600000002", "E1", "4"}, {"200600000003", "E1", "1"}},
       "200600000001", "200600000003", {kNone}, {"2", "4", "1"}, 0},
      {"middle class missing",
       {{"200600000001", "E1", ""}, {"200600000002", "E1", "", "P9"}, {"200600000003", "E2", ""}},
       "200600000001", "200600000003", {"Clase de Prestamo  - no existe"}, {"1", "", "1"}, 2},
      {"employee missing, payroll type missing",
       {{"200600000001", "E9", ""}, {"200600000002", "E3", ""}}, "200600000001", "200600000002",
       {"EMPLEADO NO ENCONTRADO ", "TIPO DE NOMINA PARA EMPLEADO NO UBICADA"}, {"", ""}, 0},
      {"range inside the table", {{"200600000001", "E1", ""}, {"200600000002", "E1", ""}, {"200600000003", "E1", ""}},
       "200600000002", "200600000002", {}, {"", "1", ""}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases reuse the same loan numbers, so the tables must be empty before the next insert.
    clearLoans();
    std::vector<std::string> numbers;
    for (const auto& l : c.loans) {
      loan(l);
      numbers.push_back(l.number);
    }
    ASSERT_EQ(transferRange(c.first, c.last), 0);
    EXPECT_EQ(messageTexts(), c.messages);
    for (const auto& m : driver().messages()) {
      EXPECT_EQ(m.caption, "");
      EXPECT_EQ(m.icon, ui::Icon::None);
    }
    EXPECT_EQ(states(numbers), c.statesAfter);
    EXPECT_EQ(payrollLoans().size(), c.payroll);
    // Looks only at loans that went from empty to "1" in this run. The loan that already had state
    // "1" was not touched and still has its old remark.
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (c.loans[i].state.empty() && c.statesAfter[i] == "1") EXPECT_EQ(stored(numbers[i]).text("OBS_ERR"), "Transferido");
    // The global counter must be back at zero when the run is over.
    EXPECT_EQ(dict::globals().GLO_TREG.get(), 0);
  }
}

TEST_P(TransferTest, PayrollRowCarriesTheLoanUnderConsecutiveTvpNumbers) {
  // A counter for TVIP already stands at 57. Payroll numbers must not be drawn from it, so they
  // begin at 1 here and the 57 is checked again at the end.
  row("CNS", {{"MODULO", "TVIP"}, {"NUMERO", "57"}});
  testing::LoanRow l{"200600000001", "E1", ""};
  // These values differ from the LoanRow defaults, so a field that was not copied shows up in the
  // comparison.
  l.calendar = "J";
  l.amortisation = "Cuotas";
  l.payment = "Nómina";
  l.approved = dayNumber(2006, 4, 1);
  l.term = 10;
  l.every = 15;
  loan(l);
  // The second loan is there to show that the next number follows directly.
  loan({"200600000002", "E2", ""});
  ASSERT_EQ(transferRange("200600000001", "200600000002"), 0);
  EXPECT_TRUE(messageTexts().empty());
  auto msp = payrollLoans();
  ASSERT_EQ(msp.size(), 2u);
  const dict::Record& r = msp[0];
  EXPECT_EQ(r.text("EMPLEADO"), "E1");
  EXPECT_EQ(r.text("N_PRESTAMO"), year() + "00000001");
  EXPECT_EQ(msp[1].text("N_PRESTAMO"), year() + "00000002");
  EXPECT_EQ(r.text("DESCRIPCION"), "LIBRE INVERSION");
  EXPECT_EQ(r.date("F_PRESTAMO"), dayNumber(2006, 3, 15));
  EXPECT_EQ(r.date("F_INICIO"), dayNumber(2006, 4, 1));
  // F_INICIO2 repeats the start date, as VALOR2 repeats the amount; the loan itself has only one
  // of each.
  EXPECT_EQ(r.date("F_INICIO2"), dayNumber(2006, 4, 1));
  EXPECT_EQ(r.text("CLASE_PRE"), "P1");
  EXPECT_EQ(r.real("VALOR"), 500000);
  EXPECT_EQ(r.real("VALOR2"), 500000);
  EXPECT_EQ(r.real("CUOTA"), 50000);
  EXPECT_EQ(r.lng("PLAZO"), 10);
  EXPECT_EQ(r.lng("AMORTIZACION"), 15);
  EXPECT_EQ(r.text("TP_AMORTIZA"), "Cuotas");
  EXPECT_EQ(r.text("INDICADOR1"), "N");
  EXPECT_EQ(r.text("INDICADOR2"), "1");
  EXPECT_EQ(r.text("CALENDAR"), "J");
  EXPECT_EQ(r.text("F_PAGO"), "Nómina");
  dict::Table cns(dict::tableDef("CNS"));
  cns.rec().setText("MODULO", "TVIP");
  ASSERT_TRUE(cns.fetch("CNSLLAVE"));
  EXPECT_EQ(cns.rec().lng("NUMERO"), 57) << "the import's numbers are untouched";
}

TEST_P(TransferTest, FailedPayrollRowLeavesTheLoanPendingAndTheRunGoesOn) {
  // Payroll already holds the number the first loan would draw: its row is refused.
  row("MSP", {{"EMPLEADO", "X"}, {"N_PRESTAMO", year() + "00000001"}});
  loan({"200600000001", "E1", ""});
  loan({"200600000002", "E2", ""});
  ASSERT_EQ(transferRange("200600000001", "200600000002"), 0);
  auto texts = messageTexts();
  ASSERT_FALSE(texts.empty());
  const std::string prefix = "No se pudo transferir el préstamo 200600000001: ";
  // Only the last message is compared, so messages from lower layers may come before it. The text
  // after the prefix depends on the backend and is only checked for not being empty.
  EXPECT_EQ(texts.back().substr(0, prefix.size()), prefix);
  EXPECT_GT(texts.back().size(), prefix.size()) << "the reason is given";
  EXPECT_EQ(state("200600000001"), "") << "no state change without its payroll row";
  EXPECT_EQ(stored("200600000001").text("OBS_ERR"), "Faltan Datos");
  EXPECT_EQ(state("200600000002"), "1");
  auto msp = payrollLoans();
  // One row is the blocking one of employee X, the other belongs to E2; E1 must have none.
  ASSERT_EQ(msp.size(), 2u);
  EXPECT_EQ(msp[1].text("EMPLEADO"), "E2");
  // The refused number is not tried again: the first loan used up 00000001 and the second draws
  // 00000002.
  EXPECT_EQ(msp[1].text("N_PRESTAMO"), year() + "00000002");
}

TEST_P(TransferTest, RangeEntriesAskForBothEndsAndLookUpUnknownNumbers) {
  loan({"200600000001", "E1", ""});
  // Numbers 2 to 4 are left free, so 200600000004 is unknown and the lookup has a following loan,
  // 5, to stand on.
  loan({"200600000005", "E1", ""});
  loan({"200600000009", "E1", "2"});
  // Aceptar with both ends empty asks for the first number, and with only the first filled in it
  // asks for the last. Accepting the unknown final number opens the list, where Seleccionar brings
  // 200600000005 back into the entry.
  ASSERT_EQ(run(json::array({{{"window", kGlobal}, {"press", "Aceptar"}},
                             {{"window", kGlobal}, {"set", {{"?GLO:NRO_INI", "200600000001"}}}},
                             {{"window", kGlobal}, {"press", "Aceptar"}},
                             {{"window", kGlobal}, {"set", {{"?GLO:NRO_FINAL", "200600000004"}}}},
                             {{"window", kGlobal}, {"accept", "?GLO:NRO_FINAL"}},
                             // Positioned near the typed number: on the next pending loan.
                             {{"window", kTransferable}, {"press", "Seleccionar"}},
                             {{"window", kGlobal}, {"press", "Cancelar"}}}),
                Tvrn_WndGenMSP),
            0);
  ASSERT_EQ(driver().messages().size(), 2u);
  EXPECT_EQ(driver().messages()[0].text, "Debe indicar prestamo inicial ");
  EXPECT_EQ(driver().messages()[1].text, "Debe indicar prestamo final");
  EXPECT_EQ(driver().messages()[1].caption, "Mensaje");
  EXPECT_EQ(driver().messages()[1].icon, ui::Icon::Information);
  // Loan 9 has state "2" and is not offered.
  EXPECT_EQ(column(kTransferable, 0), (std::vector<std::string>{"200600000001", "200600000005"}));
  EXPECT_EQ(dict::globals().GLO_NRO_FINAL.get(), "200600000005");
  EXPECT_TRUE(payrollLoans().empty()) << "Cancelar transfers nothing";
}

TEST_P(TransferTest, MarkedRowsTwoAndFourOfFiveAreTransferredThenInvertMarksTheRest) {
  // The prefix has eleven digits, so i must stay a single digit to give a twelve-digit number.
  for (int i = 1; i <= 5; ++i) loan({"20060000000" + std::to_string(i), "E1", ""});
  loan({"200600000006", "E1", "2"});
  // Rows count from 0, so 1 and 3 are loans 2 and 4; accepting the list on a row marks it. After
  // processing, the transferred loans leave the list, nothing is marked, and inverting therefore
  // marks the three that remain.
  ASSERT_EQ(run(json::array({{{"window", kIndividual}, {"select", 1}},
                             {{"window", kIndividual}, {"accept", "?Browse:1"}},
                             {{"window", kIndividual}, {"select", 3}},
                             {{"window", kIndividual}, {"accept", "?Browse:1"}},
                             {{"window", kIndividual}, {"press", "Procesar Marcados"}},
                             {{"window", kIndividual}, {"press", "Invertir Marcas"}},
                             {{"window", kIndividual}, {"press", "Salir"}}}),
                Tvrn_PckGenMSP),
            0);
  EXPECT_TRUE(messageTexts().empty());
  EXPECT_EQ(states({"200600000001", "200600000002", "200600000003", "200600000004", "200600000005"}),
            (std::vector<std::string>{"", "1", "", "1", ""}));
  auto msp = payrollLoans();
  ASSERT_EQ(msp.size(), 2u);
  EXPECT_EQ(column(kIndividual, 1), (std::vector<std::string>{"200600000001", "200600000003", "200600000005"}));
  EXPECT_EQ(column(kIndividual, 0), (std::vector<std::string>{"1", "1", "1"}));

  // Desmarcar clears every mark; a marked loan someone else took meanwhile is passed over and told
  // as nothing to transfer, for that row only.
  whenOpened(kIndividual, [] {
    dict::Table t(dict::tableDef("MPC"));
    t.rec().setText("N_PRESTAMO", "200600000003");
    ASSERT_TRUE(t.fetch("MPCLLAVE"));
    t.rec().setText("ESTADO", "1");
    ASSERT_TRUE(t.put());
  });
  // The list now holds loans 1, 3 and 5, so rows 1 and 2 are loans 3 and 5. Inverting marks all
  // three and Desmarcar must clear them again, or marking by hand would go wrong and loan 1 could
  // be transferred too.
  ASSERT_EQ(run(json::array({{{"window", kIndividual}, {"press", "Invertir Marcas"}},
                             {{"window", kIndividual}, {"press", "Desmarcar"}},
                             {{"window", kIndividual}, {"select", 1}},
                             {{"window", kIndividual}, {"accept", "?Browse:1"}},
                             {{"window", kIndividual}, {"select", 2}},
                             {{"window", kIndividual}, {"accept", "?Browse:1"}},
                             {{"window", kIndividual}, {"press", "Procesar Marcados"}},
                             {{"window", kIndividual}, {"press", "Salir"}}}),
                Tvrn_PckGenMSP),
            0);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{kNone}));
  // Two rows from the first run and one for loan 5; loan 3 was taken meanwhile and adds none.
  EXPECT_EQ(payrollLoans().size(), 3u);
  EXPECT_EQ(state("200600000005"), "1");
}

TEST_P(TransferTest, OneLoanTakenMeanwhileTellsThereIsNothingToTransfer) {
  loan({"200600000001", "E1", ""});
  // The shared record is loaded while the loan is still pending and then goes stale, since the
  // change below is made through a separate table object. The transfer must go by the stored state
  // and not by this copy.
  dict::table("MPC").rec().assign(stored("200600000001"));
  {
    dict::Table t(dict::tableDef("MPC"));
    t.rec().setText("N_PRESTAMO", "200600000001");
    ASSERT_TRUE(t.fetch("MPCLLAVE"));
    t.rec().setText("ESTADO", "1");
    ASSERT_TRUE(t.put());
  }
  // In this mode the loan comes from the shared MPC record and not from the number range. No
  // window is expected, hence the empty script.
  dict::globals().transferMode = kTransferOne;
  ASSERT_EQ(run(json::array(), Tvrn_SrcGenMSP), 0);
  EXPECT_EQ(messageTexts(), (std::vector<std::string>{kNone}));
  EXPECT_TRUE(payrollLoans().empty());
}

// Two clerks transferring the same loans at the same moment: every loan is transferred once.
TEST_P(TransferTest, TwoTransfersAtOnceTransferEveryLoanExactlyOnce) {
  constexpr int kLoans = 60;
  std::vector<std::string> numbers;
  for (int i = 1; i <= kLoans; ++i) {
    char n[16];
    // Four digits of year and eight of counter make twelve characters and the terminator, which
    // fit in 16.
    std::snprintf(n, sizeof n, "2006%08d", i);
    numbers.push_back(n);
    loan({n, i % 2 ? "E1" : "E2", ""});
  }
  // Each thread has its own driver and sets the mode and range inside its own run, on the thread
  // that does the transfer. The vector of numbers is shared but only read, and it outlives both
  // threads because they are joined below.
  auto clerk = [&] {
    std::ostringstream out;
    ui::ScriptedDriver d(json::array(), out);
    d.run([&] {
      dict::globals().transferMode = kTransferRange;
      dict::globals().GLO_NRO_INI = numbers.front();
      dict::globals().GLO_NRO_FINAL = numbers.back();
      Tvrn_SrcGenMSP();
    });
    // A clerk who finds all loans already taken is told there is nothing to transfer, which is a
    // valid outcome here. Other messages, such as a refused row, count as failures.
    for (const auto& m : d.messages())
      if (m.text != kNone) ADD_FAILURE() << m.text;
  };
  std::thread a(clerk), b(clerk);
  a.join();
  b.join();
  auto msp = payrollLoans();
  EXPECT_EQ(msp.size(), static_cast<std::size_t>(kLoans));
  // A set drops repeats, so its size equals 60 only if the payroll numbers are all different. The
  // row count shows that no loan went twice, and the states that none was left behind.
  std::set<std::string> payrollNumbers;
  for (const auto& r : msp) payrollNumbers.insert(r.text("N_PRESTAMO"));
  EXPECT_EQ(payrollNumbers.size(), static_cast<std::size_t>(kLoans)) << "no payroll number twice";
  for (const auto& n : numbers) EXPECT_EQ(state(n), "1") << n;
}

TEST(PayrollLoanNumberTest, YearThenEightDigits) {
  // The counter is padded with zeros to eight digits: 123 becomes 00000123 behind 2006.
  EXPECT_EQ(payrollLoanNumber(2006, 123), "200600000123");
  EXPECT_EQ(payrollLoanNumber(2026, 1), "202600000001");
}

// Applies to the TEST_P bodies; the number test above needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Db, TransferTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
