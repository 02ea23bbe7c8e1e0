/*
 * Drives two import windows from text files of fixed columns: one adds absences to APE, the other
 * updates the shift columns of EMP. A test writes a file in the working folder, names it in the
 * window or picks it in the file dialog, presses "Aceptar", and compares the stored rows and shown
 * messages with what the lines should give. The employees and the absence type stored in SetUp
 * decide which lines find a match. Messages belong to the last run, while rows add up over the
 * runs of a test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "qxvrn/imports/imports_fixture.h"
#include "platform/os/env.h"
#include "qxvrn/imports/absences.h"
#include "qxvrn/imports/shifts.h"
#include "suite/dictionary/windows/field_text.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

const char* kAbsences = "Enlaces de Ausencias y Permisos";
const char* kShifts = "Grabar Turnos en Empleados";

class AbsencesTest : public testing::ImportsTest {
 protected:
  void SetUp() override {
    ImportsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The shift and cost centre differ from those in the shift file, so an update that did nothing
    // would be noticed. AREA and DEPARTAMENTO are what an absence of this employee must copy.
    row("EMP", {{"EMPLEADO", "000123"}, {"APELLIDO", "PEREZ"}, {"AREA", "PRODUCCION"}, {"DEPARTAMENTO", "ANTIOQUIA"},
                {"CCOSTO", "CC99"}, {"TURNO", "T9"}, {"CARGO", "OPERARIO"}});
    row("EMP", {{"EMPLEADO", "000124"}, {"APELLIDO", "GOMEZ"}, {"AREA", "VENTAS"}, {"DEPARTAMENTO", "CALDAS"}});
    row("APT", {{"TIPO", "VA"}, {"DESCRIPCION", "Vacaciones"}});
  }
  // Runs the absences window on path, pressing "Aceptar".
  void importAbsences(const std::string& path) {
    // An ASSERT needs a void function, and its failure leaves only this helper; the caller goes on
    // to its own checks.
    ASSERT_EQ(run(json::array({{{"window", kAbsences}, {"set", {{"?GLO:IMP_TXT", path}}}}, {{"press", "Aceptar"}}}),
                  Tvrn_WndImpAus),
              0);
  }
};

// The start date and the hours of one line, the fields read as whole numbers.
TEST_P(AbsencesTest, EachLineAddsOneNumberedAbsence) {
  struct Case {
    const char* line;
    std::int32_t start;
    double hours;
  };
  // Columns are employee 6, type 2, date 8 and hours 5, the last being three whole digits and two
  // of hundredths: 00850 is 008 and 50, so 8.5, and "  1  " is 1 and blank, so 1. In 20061332,
  // month 13 carries to January 2007 and day 32 on to 1 February.
  const Case cases[] = {
      {"000123VA2006031500850", dayNumber(2006, 3, 15), 8.5},
      {"000123VA2006133200100", dayNumber(2007, 2, 1), 1},   // month 13, day 32 carry
      {"000123VA2006022900025", dayNumber(2006, 3, 1), 0.25},
      {"000123VA0000000000000", 0, 0},                        // all zero: no date
      {"000123VA    AB    1  ", 0, 1},                        // no digits: zero
      {"000123VA 6 6 3 1 12  ", 0, 12},                       // "6 6" is not a number
      {"000123VA2006031500850EXTRA", dayNumber(2006, 3, 15), 8.5},
      {"000123VA20060315", dayNumber(2006, 3, 15), 0},        // short: blank hours
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  importAbsences(file("AUS.TXT", lines));
  EXPECT_TRUE(shown().empty());
  auto rows = stored("APE");
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const dict::Record& r = rows[i];
    SCOPED_TRACE(cases[i].line);
    // The number is the current year followed by the line's position as 8 digits, so the first row
    // of a year ends in 00000001.
    EXPECT_EQ(r.text("N_AUSENCIA"), numbered(static_cast<long>(i) + 1));
    EXPECT_EQ(r.text("EMPLEADO"), "000123");
    EXPECT_EQ(r.text("TIPO"), "VA");
    EXPECT_EQ(r.date("F_INICIO"), cases[i].start);
    EXPECT_EQ(r.real("HORAS"), cases[i].hours);
    // A new absence starts with its full hours pending.
    EXPECT_EQ(r.real("HORAS_PEND"), cases[i].hours);
    EXPECT_EQ(r.text("AREA"), "PRODUCCION");
    EXPECT_EQ(r.text("DEPARTAMENTO"), "ANTIOQUIA");
  }
  EXPECT_EQ(dict::globals().GLO_TREG.get(), 0);
}

TEST_P(AbsencesTest, MissingEmployeeOrTypeIsToldAndSkipped) {
  importAbsences(file("AUS.TXT", {"000123VA2006031500800", "000999VA2006031500800", "000124VA2006031600400",
                                  "000124XX2006031600400"}));
  // Messages follow the order of the lines, and the part before the bar is an empty caption. The
  // third line, between the two bad ones, is still imported.
  EXPECT_EQ(shown(), (std::vector<std::string>{"|Empleado 000999 No encontrado", "|Ausencia XX No encontrada"}));
  auto rows = stored("APE");
  ASSERT_EQ(rows.size(), 2u);
  // Skipped lines draw no number.
  EXPECT_EQ(rows[0].text("N_AUSENCIA"), numbered(1));
  EXPECT_EQ(rows[1].text("N_AUSENCIA"), numbered(2));
  EXPECT_EQ(rows[1].text("AREA"), "VENTAS");
}

TEST_P(AbsencesTest, EmptyNameAsksAndStays) {
  // The fixture clears the file name, so "Aceptar" finds it empty. The window stays open with the
  // focus back on the field, and "Cancelar" is needed to end the run.
  ASSERT_EQ(run(json::array({{{"window", kAbsences}, {"press", "Aceptar"}},
                             {{"window", kAbsences}, {"press", "Cancelar"}}}),
                Tvrn_WndImpAus),
            0);
  EXPECT_EQ(shown(), std::vector<std::string>{"|Diligencie campos de Pantalla"});
  EXPECT_EQ(driver().messages()[0].icon, ui::Icon::Information);
  EXPECT_EQ(recorder().focus.back(), std::string(kAbsences) + "|?GLO:IMP_TXT");
}

TEST_P(AbsencesTest, FileDialogFillsTheName) {
  const std::string path = file("AUS.TXT", {"000123VA2006031500850"});
  // The file step answers the dialog opened by ?LookupFile. No name is set by the script, so the
  // row imported at the end proves that the dialog's path reached the field.
  ASSERT_EQ(run(json::array({{{"window", kAbsences}, {"press", "?LookupFile"}},
                             {{"file", path}},
                             {{"window", kAbsences}, {"press", "Aceptar"}}}),
                Tvrn_WndImpAus),
            0);
  ASSERT_EQ(recorder().dialogs.size(), 1u);
  EXPECT_EQ(recorder().dialogs[0].title, "Busrcar Archivos");
  EXPECT_EQ(recorder().dialogs[0].filter, "Archivos Texto|*.Txt|Todos|*.*");
  EXPECT_EQ(dict::globals().GLO_IMP_TXT.get(), path);
  EXPECT_EQ(stored("APE").size(), 1u);
}

// Read only for the import, locked against writers: a read-only file imports, one a writer holds
// does not, nor a missing one; an empty or shorter file divides nothing by zero.
TEST_P(AbsencesTest, TheFileIsOpenedReadOnlyAndLockedAgainstWriters) {
  const std::string readOnly = file("RO.TXT", {"000123VA2006031500850"});
  ::chmod(readOnly.c_str(), 0444);
  importAbsences(readOnly);
  EXPECT_EQ(stored("APE").size(), 1u);

  const std::string held = file("HELD.TXT", {"000123VA2006031500850"});
  std::unique_ptr<os::File> writer;
  ASSERT_TRUE(os::Env::current().open(held, {.write = true}, writer).ok());
  // The writer and the import live in one process, so this works only when the lock also conflicts
  // between two open handles of the same process.
  ASSERT_TRUE(writer->lock(os::LockKind::Exclusive, false).ok());
  importAbsences(held);
  EXPECT_EQ(shown(), std::vector<std::string>{"|Archivo " + held + " No encontrado"});
  EXPECT_EQ(driver().messages()[0].icon, ui::Icon::None);
  // Closing the handle gives up the lock before the next runs.
  writer.reset();

  importAbsences("NOEXISTE.TXT");
  EXPECT_EQ(shown(), std::vector<std::string>{"|Archivo NOEXISTE.TXT No encontrado"});

  work_.write("EMPTY.TXT", "");
  importAbsences((work_.path() / "EMPTY.TXT").string());
  work_.write("SHORT.TXT", "000123VA20060315");  // shorter than one line, without a line end
  importAbsences((work_.path() / "SHORT.TXT").string());
  EXPECT_TRUE(shown().empty());
  // One row comes from the read-only file and one from the short line; the held, missing and empty
  // files add none.
  EXPECT_EQ(stored("APE").size(), 2u);
}

// A row the database refuses is counted, its neighbours are written, and the end says how many.
TEST_P(AbsencesTest, RefusedRowsAreCountedAndToldOnce) {
  db().connection().exec("CREATE UNIQUE INDEX APE_ONE_A_DAY ON APE (EMPLEADO, F_INICIO)");
  importAbsences(file("AUS.TXT", {"000123VA2006031500800", "000123VA2006031500400", "000124VA2006031500400",
                                  "000123VA2006031500200", "000124VA2006031600400"}));
  auto rows = stored("APE");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].text("EMPLEADO"), "000124");
  EXPECT_EQ(rows[2].date("F_INICIO"), dayNumber(2006, 3, 16));
  ASSERT_EQ(driver().messages().size(), 1u);
  // Only the beginning is compared, which leaves room for further text after the table name.
  EXPECT_EQ(driver().messages()[0].text.rfind("2 registros no se pudieron grabar: NO SE PUDO AGREGAR EL REGISTRO EN APE", 0),
            0u)
      << driver().messages()[0].text;
}

// Shifts: the three columns, nothing else of the employee; unknown employees silently skipped.
TEST_P(AbsencesTest, ShiftsWriteThreeColumnsInPlace) {
  // Keeps the employee as it was before the import, to compare the untouched fields with later.
  dict::Table before(dict::tableDef("EMP"));
  before.rec().setText("EMPLEADO", "000123");
  ASSERT_TRUE(before.fetch("EMPLLAVE"));
  // Columns are employee 6, shift 2, cost centre 5 and area 16. In the last line ABCDE goes to the
  // cost centre and the 16 letters F to U to the area, so no blank separates them.
  const std::string path = file("TUR.TXT", {"000123T1CC01 PLANTA A        ", "000999T2CC02 OTRA           ",
                                            "000124T3ABCDEFGHIJKLMNOPQRSTU"});
  ASSERT_EQ(run(json::array({{{"window", kShifts}, {"set", {{"?GLO:IMP_TXT", path}}}}, {{"press", "Aceptar"}}}),
                Tvrn_WndGrbTur),
            0);
  EXPECT_TRUE(shown().empty());
  auto rows = stored("EMP");
  ASSERT_EQ(rows.size(), 2u);
  const dict::Record& e = rows[0];
  EXPECT_EQ(e.text("TURNO"), "T1");
  EXPECT_EQ(e.text("CCOSTO"), "CC01");
  EXPECT_EQ(e.text("AREA_TURNO"), "PLANTA A");
  // Walks the fields of the definition instead of a fixed list, so a column added to EMP later is
  // compared too.
  for (int i = 0; i < e.fieldCount(); ++i) {
    const std::string& name = e.def().fields[static_cast<std::size_t>(i)].name;
    if (name == "TURNO" || name == "CCOSTO" || name == "AREA_TURNO") continue;
    EXPECT_EQ(dict::fieldText(e, i), dict::fieldText(before.rec(), i)) << name;
  }
  // The cost centre takes 5 characters of the file.
  EXPECT_EQ(rows[1].text("TURNO"), "T3");
  EXPECT_EQ(rows[1].text("CCOSTO"), "ABCDE");
  EXPECT_EQ(rows[1].text("AREA_TURNO"), "FGHIJKLMNOPQRSTU");
}

// Repeats the tests for each backend, since refusals and stored values come from a real database.
INSTANTIATE_TEST_SUITE_P(Db, AbsencesTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
