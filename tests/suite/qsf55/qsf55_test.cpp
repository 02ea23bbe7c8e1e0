/*
 * Exercises the rights check, the stored restrictions, the change log, the sign-in and the
 * security, help and calendar windows. The database tests start from the users, procedures and
 * rights that the fixture's SetUp puts in, add rows of their own, and read results from return
 * values, from dict::globals() or back from the tables. Window procedures run inside
 * ScriptedDriver::run, which plays a list of json steps against them and returns 0 when the script
 * went through. The database tests are repeated on each backend; the calendar tests run once,
 * without one.
 */
#include "suite/qsf55/log_block.h"
#include "platform/os/clock.h"
#include "suite/qsf55/qsf55.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sstream>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/ui/scripted_driver.h"
#include "suite/qsf55/signin.h"
#include "suite/qsf55/suite_rows.h"

namespace qx::qsf55 {
namespace {

using nlohmann::json;
using test::putRow;
using S = std::string;
using I = std::int64_t;

// Two users share one company: ana is active with some rights on Tvrn:BrwCCM, luis is inactive
// with all of them. A test that changes these rows changes what the rights check below expects.
class Qsf55Test : public test::SuiteDbTest {
 protected:
  void SetUp() override {
    SuiteDbTest::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that function, so it has to
    // be asked for here before rows are put into a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    putRow("USR", {{"USUARIO", S("ana")}, {"COMPANIA", S("01")}, {"GRUPO", S("ADM")}, {"ACTIVO", I(1)}});
    putRow("USR", {{"USUARIO", S("luis")}, {"COMPANIA", S("01")}, {"GRUPO", S("OPER")}, {"ACTIVO", I(0)}});
    putRow("PRC", {{"APLICACION", S("NOMINA")}, {"PROCESO", S("Tvrn:BrwCCM")}});
    // Has no DER row on purpose: it is the procedure that exists but is granted to nobody.
    putRow("PRC", {{"APLICACION", S("NOMINA")}, {"PROCESO", S("nen012")}});
    putRow("DER", {{"USUARIO", S("ana")}, {"APLICACION", S("NOMINA")}, {"PROCESO", S("Tvrn:BrwCCM")},
                   {"A_ADI", I(1)}, {"A_MOD", I(0)}, {"A_BOR", I(1)}, {"A_VERONLY", I(0)}});
    // Every flag is 1, so when luis is refused the reason can only be his ACTIVO of 0.
    putRow("DER", {{"USUARIO", S("luis")}, {"APLICACION", S("NOMINA")}, {"PROCESO", S("Tvrn:BrwCCM")},
                   {"A_ADI", I(1)}, {"A_MOD", I(1)}, {"A_BOR", I(1)}, {"A_VERONLY", I(1)}});
    // Granted in DER with no flags, and without a PRC row, unlike the other two procedures.
    putRow("DER", {{"USUARIO", S("ana")}, {"APLICACION", S("NOMINA")}, {"PROCESO", S("QSF045")}});
  }

  // Joins the four flags in the order A_ADI, A_MOD, A_BOR, A_VERONLY. The row of ana for
  // Tvrn:BrwCCM has 1, 0, 1, 0 and gives "1010".
  static std::string rights() {
    auto& g = dict::globals();
    return std::to_string(g.QSF_A_ADI.get()) + std::to_string(g.QSF_A_MOD.get()) +
           std::to_string(g.QSF_A_BOR.get()) + std::to_string(g.QSF_A_VERONLY.get());
  }
};

TEST_P(Qsf55Test, AccessCheckAnswersAndLeavesRights) {
  struct Case {
    const char* user;
    const char* app;
    const char* proc;
    int answer;
    const char* rights;
  };
  const Case cases[] = {
      {"ana", "NOMINA", "Tvrn:BrwCCM", 1, "1010"},
      {"nadie", "NOMINA", "Tvrn:BrwCCM", 0, "0000"},  // unknown user
      {"ana", "NOMINA", "Tvrn:NoExiste", 0, "0000"},  // unknown procedure
      {"ana", "OTRA", "Tvrn:BrwCCM", 0, "0000"},      // procedure of another application
      {"ana", "NOMINA", "nen012", 0, "0000"},         // known, but no rights row
      {"luis", "NOMINA", "Tvrn:BrwCCM", 0, "0000"},   // inactive user
      {"ana", "NOMINA", "QSF045", 1, "0000"},         // framework window, granted with no rights
      {"", "NOMINA", "Tvrn:BrwCCM", 0, "0000"},
  };
  for (const Case& c : cases) {
    auto& g = dict::globals();
    // With all four at 1 beforehand, an expected "0000" proves that a refusal clears the flags
    // itself instead of leaving them as they were.
    g.QSF_A_ADI = 1, g.QSF_A_MOD = 1, g.QSF_A_BOR = 1, g.QSF_A_VERONLY = 1;  // a previous check's
    EXPECT_EQ(O_VERIFI(c.user, c.app, c.proc), c.answer) << c.user << " " << c.proc;
    EXPECT_EQ(rights(), c.rights) << c.user << " " << c.proc;
  }
}

TEST_P(Qsf55Test, RefusalTellsTheUserWhenAWindowIsShowing) {
  std::ostringstream out;
  // The script is empty, yet the run must end with 0: the refusal message is recorded without
  // needing a step that answers it.
  ui::ScriptedDriver d(json::array(), out);
  // Starts at a value the check does not give here, so the 0 below must have been assigned by the
  // call.
  std::uint8_t answer = 9;
  EXPECT_EQ(d.run([&] { answer = O_VERIFI("ana", "NOMINA", "nen012"); }), 0) << d.error();
  EXPECT_EQ(answer, 0);
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.messages()[0].text, "El usuario ana no tiene acceso al procedimiento nen012.");
}

// The readers answer with fixed-width text in which each flag has its own position: 1 character
// from LEERSPR, 2 from LEERSCC, 21 from LEERSFL and 25 from LEERSFC. Blanks stand for a flag that
// is not set and also for a row that is not found, so callers can cut by position without checking
// first.
TEST_P(Qsf55Test, RestrictionAnswersAtTheirPositions) {
  putRow("SPR", {{"APLICACION", S("NOMINA")}, {"PROCESO", S("Tvrn:BrwCCM")}, {"ACTIVO", S("1")}});
  putRow("SPR", {{"APLICACION", S("NOMINA")}, {"PROCESO", S("nen012")}, {"ACTIVO", S("0")}});
  putRow("SCC", {{"APLICACION", S("NOMINA")}, {"PROCESO", S("Tvrn:BrwCCM")}, {"CONTROL", S("?Insert:3")},
                 {"GRUPO", S("OPER")}, {"NOEJEC", S("1")}, {"VER", S("d")}});
  putRow("SCC", {{"APLICACION", S("NOMINA")}, {"PROCESO", S("Tvrn:BrwCCM")}, {"CONTROL", S("?Close")},
                 {"GRUPO", S("")}, {"NOEJEC", S("2")}});
  putRow("SFL", {{"TABLA", S("CCM")}, {"LOGNAME", S("LOGQXVRN")}, {"SEGC", S("1")}, {"SEGU", S("0")},
                 {"SEGT", S("")}});
  putRow("SFC", {{"TABLA", S("CCM")}, {"CAMPO", S("?CCM:CCOSTO")}, {"GRUPO", S("")}, {"PROMPT", S("Código Área")},
                 {"NC", S("1")}, {"NV", S("1")}, {"NM", S("1")}});

  EXPECT_EQ(LEERSPR("NOMINA", "Tvrn:BrwCCM"), "1");
  // A row whose ACTIVO is "0" reads the same as no row at all, which is the next case.
  EXPECT_EQ(LEERSPR("NOMINA", "nen012"), " ");
  EXPECT_EQ(LEERSPR("NOMINA", "Tvrn:FrmCCM"), " ");

  struct SccCase {
    const char* control;
    const char* group;
    const char* answer;
  };
  // The answer is NOEJEC followed by VER: "1" and "d" give "1d", and ?Close, with no VER, gives "2
  // ". The control name matches in either case, while the group has to be the one in the row, so
  // ADM gets blanks for a restriction on OPER.
  for (const SccCase& c : {SccCase{"?Insert:3", "OPER", "1d"}, SccCase{"?INSERT:3", "OPER", "1d"},
                           SccCase{"?Insert:3", "ADM", "  "}, SccCase{"?Close", "", "2 "},
                           SccCase{"?Help", "OPER", "  "}})
    EXPECT_EQ(LEERSCC("NOMINA", "Tvrn:BrwCCM", c.control, c.group), c.answer) << c.control << "/" << c.group;

  std::string sfl = LEERSFL("CCM");
  // The log name is padded to 18 characters, then come SEGC, SEGU and SEGT at 19 to 21. The empty
  // SEGT still takes its place as a blank.
  EXPECT_EQ(sfl, "LOGQXVRN          10 ");
  EXPECT_EQ(LEERSFL("DEN"), std::string(21, ' '));

  std::string sfc = LEERSFC("CCM", "?CCM:CCOSTO", "");
  // Counted in characters because the accented letters of the prompt take two bytes each; a byte
  // count would be 27.
  EXPECT_EQ(u8len(sfc), 25u);
  EXPECT_EQ(part(sfc, 1, 20), "Código Área         ");
  // The row sets three of the five flags. The two others stay as blanks between them, so the later
  // ones keep their positions.
  EXPECT_EQ(part(sfc, 21, 5), "1  11");
  // A row with a blank group is not a fallback for named groups: it is found only when the group
  // asked for is blank too.
  EXPECT_EQ(LEERSFC("CCM", "?CCM:CCOSTO", "OPER"), std::string(25, ' '));
  EXPECT_EQ(LEERSFC("CCM", "?CCM:AREA", ""), std::string(25, ' '));
}

TEST_P(Qsf55Test, ChangeLogWritesOneRowPerEntry) {
  std::string before(1500, ' '), after = "VT                   1101";
  after.resize(1500, ' ');
  after[24] = '\0';  // record images carry terminators and binary numbers: kept byte for byte
  // This byte opens a four-byte UTF-8 sequence but is followed by a blank, so the image is not
  // valid UTF-8 and could not be stored as it stands in a UTF-8 text column.
  after[30] = '\xF0';
  std::int32_t day = dayNumber(2024, 5, 17);
  // Times are hundredths of a second counted from 1 at midnight. 3723 seconds are 1 h 2 min 3 s,
  // and 46 less the starting 1 leaves 45 hundredths, hence the STAMP 01:02:03.45 expected below.
  MAKELOG("LOGQXVRN", "CCM", before, 9, "ana", day, 3723 * 100 + 46);
  MAKELOG("LOGQXVRN", "CCM", after, 1, "ana", day, 3723 * 100 + 47);
  dict::Table log(dict::tableDef("LOG"));
  log.setNatural();
  ASSERT_TRUE(log.next());
  EXPECT_EQ(log.rec().lng("ACCION"), 9);
  EXPECT_EQ(decodeLogBlock(log.rec().text("IMAGEN")), before);
  EXPECT_EQ(log.rec().text("STAMP"), "2024-05-17 01:02:03.45");
  ASSERT_TRUE(log.next());
  EXPECT_EQ(log.rec().lng("ACCION"), 1);
  EXPECT_EQ(log.rec().text("LOGNAME"), "LOGQXVRN");
  EXPECT_EQ(log.rec().text("TABLA"), "CCM");
  EXPECT_EQ(log.rec().text("USUARIO"), "ana");
  EXPECT_EQ(decodeLogBlock(log.rec().text("IMAGEN")), after);
  EXPECT_EQ(log.rec().date("FECHA"), day);
  EXPECT_EQ(log.rec().lng("HORA"), 3723 * 100 + 47);
  // Two calls, two rows: the second entry is added after the first and does not replace it.
  EXPECT_FALSE(log.next());
}

TEST_P(Qsf55Test, SignInChecksThePasswordAndSetsTheSession) {
  putRow("USR", {{"USUARIO", S("marta")}, {"COMPANIA", S("02")}, {"GRUPO", S("OPER")},
                 {"CLAVE", S(hashPassword("s3creta ñ"))}, {"ACTIVO", I(1)}});
  // The password used for pedro below is the right one, so his refusal comes from ACTIVO being 0.
  putRow("USR", {{"USUARIO", S("pedro")}, {"CLAVE", S(hashPassword("x"))}, {"ACTIVO", I(0)}});
  putRow("INS", {{"CLAVE", S("APLICACION")}, {"VALOR", S("NOMINA")}});
  putRow("INS", {{"CLAVE", S("EMPRESA")}, {"VALOR", S("Vorn de Colombia S.A.")}});
  auto& g = dict::globals();
  // A marker for the session in force before. A refused sign-in, and a mere password check, must
  // leave it in place.
  g.QSF_USUARIO = "previo";

  struct Case {
    const char* user;
    const char* password;
  };
  // A wrong password, an empty one, an unknown user and an inactive user all get the same message,
  // so the answer does not tell which of them applied.
  for (const Case& c : {Case{"marta", "s3creta"}, Case{"marta", ""}, Case{"nadie", "x"}, Case{"pedro", "x"}}) {
    SignInResult r = signIn(c.user, c.password);
    EXPECT_FALSE(r.ok) << c.user;
    EXPECT_EQ(r.message, "Usuario o clave incorrectos.");
    EXPECT_EQ(g.QSF_USUARIO.get(), "previo");
  }

  // Checking alone sets nothing; an unknown name costs a verification like a known one.
  EXPECT_TRUE(checkPassword(std::string("marta") + std::string(15, ' ') + "x", "s3creta ñ").ok);
  // The 5 letters and 15 blanks fill the 20 characters of the field, so the "x" falls outside and
  // the name found is plain "marta".
  EXPECT_EQ(lookupName(std::string("marta") + std::string(15, ' ') + "x"), "marta");
  EXPECT_EQ(g.QSF_USUARIO.get(), "previo");
  auto cost = [](const char* user) {
    auto t0 = std::chrono::steady_clock::now();
    checkPassword(user, "otra");
    return std::chrono::steady_clock::now() - t0;
  };
  // This result is thrown away: the first unknown name also pays for making that hash, which would
  // distort the comparison that follows.
  cost("nadie");  // the dummy hash is made once
  // The factor of 4 leaves room for timing noise. The test fails only when an unknown name is
  // answered in a quarter of the time of a known one or less, as would happen if no hash were
  // verified for it.
  EXPECT_GT(cost("nadie") * 4, cost("marta"));
  // One key for every spelling the look-up reads as the same user: blanks to the field's 20
  // characters and anything after them.
  EXPECT_EQ(accountKey("marta"), "MARTA");
  EXPECT_EQ(accountKey(std::string("marta") + std::string(15, ' ') + "sufijo"), "MARTA");
  EXPECT_EQ(accountKey("Marta   "), "MARTA");

  // The same password with its last two characters present now succeeds, and only this call fills
  // the session: user and group from the USR row, application and company name from the INS
  // settings.
  SignInResult r = signIn("marta", "s3creta ñ");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(g.QSF_USUARIO.get(), "marta");
  EXPECT_EQ(g.GLO_USUARIO.get(), "marta");
  EXPECT_EQ(g.QSF_GRUPO.get(), "OPER");
  // The COMPANIA of the user goes to two globals, and both must change together.
  EXPECT_EQ(g.GLO_CIAUSR.get(), "02");
  EXPECT_EQ(g.GLO_COMPANIA.get(), "02");
  EXPECT_EQ(g.QSF_APLICACION.get(), "NOMINA");
  EXPECT_EQ(g.GLO_EMPRESA.get(), "Vorn de Colombia S.A.");

  // Takes no password, and ana has none stored. Its messages name the user and the reason, unlike
  // the single answer of signIn.
  EXPECT_TRUE(signInTrusted("ana").ok);
  EXPECT_EQ(g.QSF_GRUPO.get(), "ADM");
  EXPECT_EQ(signInTrusted("pedro").message, "El usuario pedro está inactivo.");
  EXPECT_EQ(signInTrusted("nadie").message, "El usuario nadie no existe.");
}

TEST_P(Qsf55Test, SignInNeedsTheApplicationSetting) {
  // SetUp puts no INS rows in, so even an active user is refused, and the message has to name the
  // setting that is absent.
  SignInResult r = signInTrusted("ana");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("APLICACION"), std::string::npos);
}

TEST_P(Qsf55Test, SecurityWindowStoresWhatTheAdministratorSets) {
  auto& g = dict::globals();
  // QSF045 receives only the controls and fields. The application, procedure and group being
  // restricted reach it through these globals, so they must be set before it runs.
  g.QSF_APLICACION = "NOMINA";
  g.QSF_PROCESO = "Tvrn:FrmCCM";
  g.QSF_GRUPO = "OPER";
  std::vector<std::string> controls{"?CCM:CCOSTO", "?Button4", "?OK"};
  // Pairs the control with its table, CCM, under which the field restriction is read back below.
  std::vector<FieldEntry> fields{{"?CCM:CCOSTO", "CCM"}};
  // The values are set in the window and taken over with an apply button, first for a control and
  // then for a field. The later NOEJEC of "7" is refused with a message that the script must
  // answer before it can go on. Only "Aceptar" at the end stores the work.
  json steps = json::array({
      {{"window", "Definición de Seguridad"}, {"select", {{"Control", "?Button4"}}}},
      {{"set", {{"?LOC:NOEJEC", "1"}, {"?LOC:VER", "D"}}}},
      {{"press", "?AplicarControl"}},
      {{"select", {{"Campo", "?CCM:CCOSTO"}}}, {"list", "?ListaCampos"}},
      {{"set", {{"?LOC:PROMPT", "Centro"}, {"?LOC:NV", true}}}},
      {{"press", "?AplicarCampo"}},
      {{"set", {{"?LOC:NOEJEC", "7"}}}},
      {{"press", "?AplicarControl"}},
      {{"answer", "OK"}},
      {{"press", "Aceptar"}},
  });
  std::ostringstream out;
  ui::ScriptedDriver d(steps, out);
  ASSERT_EQ(d.run([&] { QSF045(controls, fields); }), 0) << d.error();
  EXPECT_EQ(d.messages().size(), 1u);  // the refused "7"

  // Applying a restriction to one control is enough to make the whole procedure count as
  // restricted.
  EXPECT_EQ(LEERSPR("NOMINA", "Tvrn:FrmCCM"), "1");
  // Still the first values: the refused "7" replaced neither NOEJEC nor VER.
  EXPECT_EQ(LEERSCC("NOMINA", "Tvrn:FrmCCM", "?Button4", "OPER"), "1D");
  EXPECT_EQ(LEERSCC("NOMINA", "Tvrn:FrmCCM", "?OK", "OPER"), "  ");
  EXPECT_EQ(LEERSFL("CCM").substr(18, 2), "10");
  // Read with a blank group although QSF_GRUPO is OPER: the control restriction is kept per group,
  // the field restriction is not. Only NV was set, which is position 24.
  EXPECT_EQ(LEERSFC("CCM", "?CCM:CCOSTO", ""), "Centro                 1 ");

  // Cancelling after clearing the restriction keeps the stored one.
  json cancel = json::array({
      {{"select", {{"Control", "?Button4"}}}},
      {{"set", {{"?LOC:NOEJEC", ""}, {"?LOC:VER", ""}}}},
      {{"press", "?AplicarControl"}},
      {{"press", "Cancelar"}},
  });
  ui::ScriptedDriver d2(cancel, out);
  ASSERT_EQ(d2.run([&] { QSF045(controls, fields); }), 0) << d2.error();
  EXPECT_EQ(LEERSCC("NOMINA", "Tvrn:FrmCCM", "?Button4", "OPER"), "1D");

  // Clearing it and accepting removes it, and the procedure has no restrictions left.
  cancel[3] = {{"press", "Aceptar"}};
  ui::ScriptedDriver d3(cancel, out);
  ASSERT_EQ(d3.run([&] { QSF045(controls, fields); }), 0) << d3.error();
  EXPECT_EQ(LEERSCC("NOMINA", "Tvrn:FrmCCM", "?Button4", "OPER"), "  ");
  EXPECT_EQ(LEERSPR("NOMINA", "Tvrn:FrmCCM"), " ");
}

TEST_P(Qsf55Test, HelpWindowShowsTheDocumentOrSaysItIsMissing) {
  // Only this document exists. The second call below asks for one with no row and must still open
  // its window, with an explanation in place of the text.
  putRow("DOC", {{"DOCUMENTO", S("Tvrn_FrmCCM")}, {"CONTENIDO", S("Línea uno\nLínea dos")}});
  std::ostringstream out;
  // The content is split at its newline, so "Línea dos" can be selected as a row of its own.
  ui::ScriptedDriver d(json::array({{{"window", "Ayuda: Tvrn_FrmCCM"}, {"select", {{"Ayuda", "Línea dos"}}}},
                                    {{"press", "Salir"}},
                                    {{"window", "Ayuda: QXVRN_nen0057"},
                                     {"select",
                                      {{"Ayuda",
                                        "No existe el documento de ayuda QXVRN_nen0057 para el procedimiento "
                                        "QXVRN:nen0057 del módulo QXVRN."}}}},
                                    {{"press", "Salir"}}}),
                       out);
  // The windows open one after the other: the first call returns on its "Salir", and the remaining
  // steps then belong to the second.
  EXPECT_EQ(d.run([] {
    O_TRAERTF("Tvrn_FrmCCM", "NOMINA", "QXVRN", "Tvrn:FrmCCM");
    O_TRAERTF("QXVRN_nen0057", "NOMINA", "QXVRN", "QXVRN:nen0057");
  }),
            0)
      << d.error();
}

INSTANTIATE_TEST_SUITE_P(Db, Qsf55Test, test::allBackends(), test::backendName);

// The calendar needs no database.
TEST(Calendar, PicksADayAcrossMonthsOrKeepsTheDateOnCancel) {
  struct Case {
    std::int32_t start;
    json steps;
    std::int32_t expected;
  };
  const std::int32_t mar7 = dayNumber(2005, 3, 7);
  // Three presses of ?Anterior go from March 2005 to December 2004, across the year. Cancelling
  // drops a day already picked. A start of 0 means no date: closing the window keeps 0, while
  // accepting at once gives today.
  const Case cases[] = {
      {mar7, json::array({{{"press", "?Siguiente"}}, {{"press", "30"}}, {{"press", "Aceptar"}}}),
       dayNumber(2005, 4, 30)},
      {mar7,
       json::array({{{"press", "?Anterior"}}, {{"press", "?Anterior"}}, {{"press", "?Anterior"}},
                    {{"press", "31"}}, {{"press", "Aceptar"}}}),
       dayNumber(2004, 12, 31)},
      {mar7, json::array({{{"press", "12"}}, {{"press", "Cancelar"}}}), mar7},
      {mar7, json::array({{{"press", "Aceptar"}}}), mar7},
      {0, json::array({{{"close", true}}}), 0},
      {0, json::array({{{"press", "Aceptar"}}}), os::today()},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    ui::ScriptedDriver d(c.steps, out);
    // No case expects -1, so a calendar that never answered would be noticed.
    std::int32_t got = -1;
    ASSERT_EQ(d.run([&] { got = O_CALENDAR(c.start, 0); }), 0) << d.error() << " " << c.steps.dump();
    EXPECT_EQ(got, c.expected) << c.steps.dump();
  }
}

TEST(Calendar, HidesTheDaysAMonthDoesNotHave) {
  std::ostringstream out;
  // February 2005 has no 29th: pressing it cannot be done.
  ui::ScriptedDriver d(json::array({{{"press", "29"}}}), out);
  // The driver returns 2 when a step cannot be carried out, which here is the result wanted.
  EXPECT_EQ(d.run([] { O_CALENDAR(dayNumber(2005, 2, 1), 0); }), 2);
}

}  // namespace
}  // namespace qx::qsf55
