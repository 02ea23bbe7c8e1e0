/*
 * Runs the windows that edit the link parameters and checks the stored ENL row, its change-log
 * images and the layout. A test puts rows in directly, run finds the form's function in the export
 * table and plays the JSON steps through a Probe wrapped around the scripted driver, and enlRows
 * and logEntries then read the tables back. Image builds the expected bytes by position, apart
 * from enlImage, so the two can be compared. The layout test opens the forms directly, and EnlTest
 * does without windows, checking what loadLinkParameters leaves in the shared ENL buffer.
 */
#include "qxvrn/config/link_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/ui/scripted_driver.h"
#include "qxvrn/frame/exports.h"
#include "qxvrn/tables/enl.h"
#include "suite/qsf55/log_block.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "support/test_db.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

// Expected record images, written out field by field: a text is its characters and zeros up to
// its terminator, a real 8 little-endian IEEE bytes, a date a 4-byte little-endian day number.
class Image {
 public:
  // Blanks are the ground: bytes that no field writer touches stay spaces, as the gaps between the
  // fields must.
  Image() : bytes_(kEnlRecordSize, ' ') {}
  // Every field of the link parameters empty, as an all-blank record saves it.
  static Image emptyRecord() {
    Image i;
    const std::pair<int, int> texts[] = {{17, 60},  {94, 20},  {115, 60}, {176, 4},  {181, 4},
                                         {186, 60}, {247, 4},  {410, 60}, {471, 4},  {476, 4},
                                         {481, 4},  {486, 60}, {547, 4},  {552, 60}, {613, 4},
                                         {618, 60}, {679, 4},  {750, 60}, {825, 4}};
    // An empty text is width + 1 zeros, not blanks: position 17 with width 60 covers 17 to 77,
    // right up to the real at 78. This sets a stored row with empty fields apart from the wholly
    // blank image logged when there was no row.
    for (auto [pos, width] : texts) i.text(pos, width, "");
    i.real(78, 0).real(86, 0).date(821, 0);
    return i;
  }
  // A longer value is cut so that the last byte stays zero: 65 characters at width 60 keep 60 and
  // end with a zero. The replacement has the length of what it replaces, so the field must lie
  // inside the record, or the image would grow.
  Image& text(int pos, int width, std::string_view v) {
    std::string f(width + 1, '\0');
    std::memcpy(f.data(), v.data(), std::min<std::size_t>(v.size(), width));
    bytes_.replace(pos, f.size(), f);
    return *this;
  }
  // The bits are copied rather than converted, then written low byte first: 52.5 is
  // 0x404A400000000000, so position 78 starts with five zeros and the value ends with 0x40, 0x4A,
  // 0x40 at 83 to 85.
  Image& real(int pos, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return le(pos, bits, 8);
  }
  Image& date(int pos, std::int32_t day) { return le(pos, static_cast<std::uint32_t>(day), 4); }
  // As the change log holds it: padded with blanks to 1500.
  std::string block() const { return pad(bytes_, 1500); }
  const std::string& bytes() const { return bytes_; }

 private:
  // Writes the n lowest bytes of v, lowest first: 0x0102 with n = 2 gives 02 01. The positions are
  // not checked, so pos + n must stay within the record.
  Image& le(int pos, std::uint64_t v, int n) {
    for (int k = 0; k < n; ++k) bytes_[pos + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

// Where two images differ, for a readable failure.
std::string firstDifference(const std::string& got, const std::string& want) {
  if (got.size() != want.size()) return "tamaño " + std::to_string(got.size()) + " en vez de " + std::to_string(want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return "posición " + std::to_string(i) + ": " + std::to_string(static_cast<unsigned char>(got[i])) +
             " en vez de " + std::to_string(static_cast<unsigned char>(want[i]));
  return {};
}

// Stands between the window layer and the scripted driver, remembering how each window was laid
// out (at its first event, after the frame's restrictions) and where the focus was at each event.
class Probe final : public ui::Driver {
 public:
  struct Control {
    std::string name, kind, text, picture, tip, parent;
    bool operator==(const Control&) const = default;
  };
  explicit Probe(ui::ScriptedDriver& d) : d_(d) {}

  std::map<std::string, std::vector<Control>> layout;  // by window title
  std::vector<std::pair<std::string, std::string>> focus;  // (title, focused control) per event

  void opened(ui::Window& w) override { d_.opened(w); }
  void changed(ui::Window& w) override { d_.changed(w); }
  void closed(ui::Window& w) override { d_.closed(w); }
  ui::Event nextEvent(ui::Window& w) override {
    // Taken once per title: later events, or a second window of the same title in this run, leave
    // the first layout as it is.
    if (!layout.count(w.title())) {
      auto& out = layout[w.title()];
      for (const auto& c : w.controls())
        out.push_back({c->name(), ui::kindName(c->kind()), c->text(), c->picture().pattern(), c->tip(), c->parent()});
    }
    // Noted before the event is fetched, so the entry shows where the focus was when the window
    // asked, not where the event moved it.
    focus.emplace_back(w.title(), w.focused());
    return d_.nextEvent(w);
  }
  // Pending events are passed on without a focus entry, so focus counts the waits in nextEvent
  // alone.
  std::optional<ui::Event> pendingEvent(ui::Window& w) override { return d_.pendingEvent(w); }
  ui::Button message(const ui::MessageBox& m) override { return d_.message(m); }
  std::string chooseFile(const ui::FileDialog& f) override { return d_.chooseFile(f); }
  StopChoice stop(const std::string& m) override { return d_.stop(m); }

 private:
  ui::ScriptedDriver& d_;
};

struct LogEntry {
  int action;
  // image holds the whole decoded block with its padding, so it is compared with Image::block()
  // and not with bytes().
  std::string logName, table, image;
};

constexpr const char* kUser = "PARAMS";
constexpr const char* kApp = "QXNOMINA";

// Each name is used as it stands both for the rights in SetUp and for findLinkForm, so the QXVRN:
// prefix belongs to it.
const char* const kAllForms[] = {"nen0059", "nen0060",       "nen00500", "nen0054", "nen0056",
                                 "QXVRN:nen0057", "nen0052", "nen0051",  "nen0055"};

class LinkFormTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dict::ensureSchema(db());
    dict::useDatabase(database());
    auto& g = dict::globals();
    g.QSF_USUARIO = kUser;
    g.QSF_APLICACION = kApp;
    g.QSF_GRUPO = "";
    row("USR", {{"USUARIO", kUser}, {"ACTIVO", std::int64_t{1}}});
    for (const char* p : kAllForms) {
      row("PRC", {{"APLICACION", kApp}, {"PROCESO", p}});
      row("DER", {{"USUARIO", kUser}, {"APLICACION", kApp}, {"PROCESO", p}, {"A_ADI", std::int64_t{1}},
                  {"A_MOD", std::int64_t{1}}, {"A_BOR", std::int64_t{1}}, {"A_VERONLY", std::int64_t{0}}});
    }
    row("SFL", {{"TABLA", "ENL"}, {"LOGNAME", "LOGPARAM"}});
    // These are the groupings the lookups can find; ZZZ, used further down, is left out so that it
    // opens the browse.
    for (const char* code : {"AJ", "MU", "PR", "VIV", "CES", "ESP"})
      row("AGC", {{"AGRUPACION", code}, {"DESCRIPCION", std::string("Agrupación ") + code}});
    row("RSI", {{"REL_SINDICAL", "RN"}, {"DESCRIPCION", "Renunciantes"}});
    // The shared buffer is not part of the database and would carry values over from an earlier
    // test.
    dict::table("ENL").rec().clear();
  }
  void TearDown() override {
    dict::useDatabase(nullptr);
    BackendTest::TearDown();
  }

  // Uses a Table of its own, so the shared buffer for that prefix keeps its contents. A failed add
  // leaves only this helper, as ASSERT does; the test goes on with the failure recorded.
  static void row(std::string_view prefix, const std::vector<std::pair<std::string, db::Value>>& values) {
    dict::Table t(dict::tableDef(prefix));
    t.rec().clear();
    for (const auto& [field, v] : values) t.rec().setValue(t.rec().index(field), v);
    ASSERT_TRUE(t.add()) << prefix;
  }

  // Runs the form as the host's menu does (through the export table, no request) with the steps.
  int run(std::string_view procedure, json steps) {
    const LinkForm* form = findLinkForm(procedure);
    EXPECT_NE(form, nullptr) << procedure;
    // The expectations record a failure but do not stop, so this return and the one for fn keep a
    // null from being used.
    if (!form) return -1;
    const ExportTable* t = qxvrn_exports();
    ProcedureFn fn = nullptr;
    // Names are compared in upper case, so the case in which the table lists them does not matter;
    // with two equal names the later one counts.
    for (std::size_t i = 0; i < t->count; ++i)
      if (upper(t->entries[i].name) == upper(form->exportedName)) fn = t->entries[i].procedureFn;
    EXPECT_TRUE(fn && isAvailable(form->exportedName)) << procedure;
    if (!fn) return -1;
    out_.str("");
    // Both are made anew for each run and kept afterwards, so that status() and probe_ still
    // answer once the form has closed.
    driver_ = std::make_unique<ui::ScriptedDriver>(std::move(steps), out_);
    probe_ = std::make_unique<Probe>(*driver_);
    dict::globals().GLOBALREQUEST = 0;
    int rc = driver_->run([&] {
      ui::DriverScope scope(*probe_);
      fn();
    });
    EXPECT_EQ(rc, 0) << driver_->error() << "\n" << out_.str();
    return rc;
  }

  static std::vector<dict::Record> enlRows() {
    std::vector<dict::Record> out;
    dict::Table t(dict::tableDef("ENL"));
    t.setNatural();
    while (t.next()) {
      out.emplace_back(t.def());
      // next() loads each row into the one buffer of t, so the values are copied out before it
      // moves on.
      out.back().assign(t.rec());
    }
    return out;
  }
  static std::vector<LogEntry> logEntries() {
    std::vector<LogEntry> out;
    dict::Table t(dict::tableDef("LOG"));
    // Natural order is relied on as writing order: the tests expect action 9 ahead of its 1 or 2.
    t.setNatural();
    while (t.next())
      out.push_back({t.rec().lng("ACCION"), t.rec().text("LOGNAME"), t.rec().text("TABLA"),
                     qsf55::decodeLogBlock(t.rec().text("IMAGEN"))});
    return out;
  }
  static void clearTable(std::string_view prefix) {
    dict::Table t(dict::tableDef(prefix));
    t.setNatural();
    while (t.next()) ASSERT_TRUE(t.del());
  }
  static std::vector<int> actions(const std::vector<LogEntry>& log) {
    std::vector<int> out;
    for (const auto& e : log) out.push_back(e.action);
    return out;
  }

  // A missing window or one with fewer than two status texts gives a marker instead of a bad
  // access, and the comparison then fails with readable text.
  std::string status(const std::string& title) const {
    const auto* w = driver_->window(title);
    return w && w->status.size() > 1 ? w->status[1] : std::string("(sin estado)");
  }

  // Declaration order matters: destruction runs backwards, so probe_ goes before the driver it
  // refers to, and the driver before the stream it was given.
  std::ostringstream out_;
  std::unique_ptr<ui::ScriptedDriver> driver_;
  std::unique_ptr<Probe> probe_;
};

// The first field of every form: typing it on an empty table inserts the row, the next time the
// same form changes that row.
TEST_P(LinkFormTest, EveryFormInsertsTheRowIntoAnEmptyTableAndThenChangesIt) {
  struct Case {
    const char* procedure;
    const char* field;
    const char* first;
    const char* second;
  };
  const std::vector<Case> cases = {
      {"nen0059", "ARH_EMP", "C:\\ENL\\EMP.TXT", "D:\\EMP2.TXT"},
      {"nen0060", "AGRUP_AJUSTE", "AJ", "MU"},
      {"nen00500", "ARH_CONT", "C:\\ENL\\CONT.TXT", "D:\\CONT2.TXT"},
      {"nen0054", "ARH_VIV", "C:\\ENL\\VIV.TXT", "D:\\VIV2.TXT"},
      {"nen0056", "ARH_SAL", "C:\\ENL\\SAL.TXT", "D:\\SAL2.TXT"},
      {"QXVRN:nen0057", "ARH_COOP", "C:\\ENL\\COOP.TXT", "D:\\COOP2.TXT"},
      {"nen0052", "ARH_MUTRA", "C:\\ENL\\MUTRA.TXT", "D:\\MUTRA2.TXT"},
      {"nen0051", "ARH_MTO", "C:\\ENL\\MTO.TXT", "D:\\MTO2.TXT"},
      {"nen0055", "ARH_PRE", "C:\\ENL\\PRE.TXT", "D:\\PRE2.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    // An empty ENL is what makes the form insert, and an empty LOG is what makes the action lists
    // below exact; without this the second case would start with the row of the first.
    clearTable("ENL");
    clearTable("LOG");
    dict::table("ENL").rec().clear();
    const std::string title = findLinkForm(c.procedure)->title;
    const std::string entry = std::string("?ENL:") + c.field;

    run(c.procedure, json::array({{{"window", title}, {"set", {{entry, c.first}}}}, {{"press", "Aceptar"}}}));
    EXPECT_EQ(status(title), "Record Will Be Added");
    auto rows = enlRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(c.field), c.first);
    auto log = logEntries();
    // An insert logs 9 and then 1. There was no row to read, so the first image is 1500 blanks
    // rather than a record of empty fields.
    ASSERT_EQ(actions(log), (std::vector<int>{9, 1}));
    EXPECT_EQ(log[0].image, std::string(1500, ' '));
    EXPECT_EQ(log[0].table, "ENL");
    EXPECT_EQ(log[0].logName, "LOGPARAM");

    run(c.procedure, json::array({{{"window", title}, {"set", {{entry, c.second}}}}, {{"press", "Aceptar"}}}));
    EXPECT_EQ(status(title), "Record Will Be Changed");
    rows = enlRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(c.field), c.second);
    // The log was not cleared between the runs: 9, 1 are from the insert and 9, 2 from the change.
    EXPECT_EQ(actions(logEntries()), (std::vector<int>{9, 1, 9, 2}));
  }
}

TEST_P(LinkFormTest, ChangingAFieldLogsTheRowAsReadThenAsSavedAndAnUnchangedSaveLogsNothing) {
  const std::int32_t law50 = dayNumber(1990, 12, 28);
  // The row also holds MUTRA, date and adjustment values that this form does not show, so the
  // images prove that the log takes in the whole row.
  row("ENL", {{"ARH_CONT", "C:\\CONT\\CNT.TXT"},
              {"FACTOR", 52.5},
              {"FACTOR_SI", 30.0},
              {"REL_SINDICAL", "RN"},
              {"ARH_MUTRA", "\\\\SRV\\MUTRA.TXT"},
              {"AGRUP_MUTRA", "MU"},
              {"F_CAMB_REG", isoDate(law50)},
              {"AGRUP_AJUSTE", "AJ"}});
  Image before = Image::emptyRecord();
  before.text(17, 60, "C:\\CONT\\CNT.TXT")
      .real(78, 52.5)
      .real(86, 30.0)
      .text(94, 20, "RN")
      .text(186, 60, "\\\\SRV\\MUTRA.TXT")
      .text(247, 4, "MU")
      .date(821, law50)
      .text(825, 4, "AJ");
  // Only the eight bytes from 78 differ; 48.25 and 52.5 are exact in binary, so a byte comparison
  // holds.
  Image after = before;
  after.real(78, 48.25);

  // This has to come before the change, while the log is still empty, so that an entry from a save
  // without edits would show.
  run("nen00500", json::array({{{"window", "Registro Parametros Contables"}, {"press", "Aceptar"}}}));
  EXPECT_TRUE(logEntries().empty());

  run("nen00500", json::array({{{"window", "Registro Parametros Contables"}, {"set", {{"?ENL:FACTOR", "48.25"}}}},
                               {{"press", "Aceptar"}}}));
  auto log = logEntries();
  ASSERT_EQ(actions(log), (std::vector<int>{9, 2}));
  EXPECT_EQ(firstDifference(log[0].image, before.block()), "");
  EXPECT_EQ(firstDifference(log[1].image, after.block()), "");
  EXPECT_EQ(enlImage().of(enlRows().at(0)), after.bytes());
}

TEST_P(LinkFormTest, TwoFormsSavingIntoTheRowKeepEachOthersFields) {
  // FACTOR and ARH_EMP are touched by neither script, so they show whether a save rewrites more
  // than the fields that were typed.
  row("ENL", {{"FACTOR", 12.5}, {"ARH_EMP", "EMP.TXT"}});
  run("nen0052", json::array({{{"window", "Registro Parametros de MUTRA"},
                               {"set", {{"?ENL:ARH_MUTRA", "MUTRA.TXT"}, {"?ENL:AGRUP_MUTRA", "MU"}}}},
                              {{"accept", "?ENL:AGRUP_MUTRA"}},
                              {{"press", "Aceptar"}}}));
  // The second form must start from the row as the first one left it; a stale copy would blank the
  // MUTRA fields.
  run("nen0055", json::array({{{"window", "Registro Parametros de Prestamos"},
                               {"set", {{"?ENL:ARH_PRE", "PRE.TXT"}, {"?ENL:AGRUP_PRE", "PR"}}}},
                              {{"accept", "?ENL:AGRUP_PRE"}},
                              {{"press", "Aceptar"}}}));
  auto rows = enlRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("ARH_MUTRA"), "MUTRA.TXT");
  EXPECT_EQ(rows[0].text("AGRUP_MUTRA"), "MU");
  EXPECT_EQ(rows[0].text("ARH_PRE"), "PRE.TXT");
  EXPECT_EQ(rows[0].text("AGRUP_PRE"), "PR");
  EXPECT_EQ(rows[0].real("FACTOR"), 12.5);
  EXPECT_EQ(rows[0].text("ARH_EMP"), "EMP.TXT");
}

TEST_P(LinkFormTest, AcceptedLawFiftyDateOpensTheCalendarThereAndKeepsItsAnswer) {
  // The calendar must open on the typed date: pressing day 15 keeps its month and year, so
  // 01.01.91 ends as 15 January 1991. Opened in another month, the same press would store another
  // date.
  run("nen0059", json::array({{{"window", "Registro Parametros de Empleados"},
                               {"set", {{"?ENL:F_CAMB_REG", "01.01.91"}}}},
                              {{"accept", "?ENL:F_CAMB_REG"}},
                              {{"window", "Calendario"}, {"press", "?Dia15"}},
                              {{"window", "Calendario"}, {"press", "Aceptar"}},
                              {{"window", "Registro Parametros de Empleados"}, {"press", "Aceptar"}}}));
  auto rows = enlRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].date("F_CAMB_REG"), dayNumber(1991, 1, 15));
}

TEST_P(LinkFormTest, HousingGroupingsAreLookedUpEachOnItsOwn) {
  const std::string form = "Registro Parametros de Vivienda";
  const std::string browse = "Agrupaciones de Conceptos";
  run("nen0054", json::array({
                     {{"window", form}, {"set", {{"?ENL:AGRUP_VIV", "VIV"}}}},
                     {{"accept", "?ENL:AGRUP_VIV"}},  // exists: no browse
                     {{"window", form}, {"set", {{"?ENL:AGRUP_VIV_CE", "ZZZ"}}}},
                     {{"accept", "?ENL:AGRUP_VIV_CE"}},  // missing: the browse to choose from
                     {{"window", browse}, {"select", {{"Agrupación", "CES"}}}},
                     {{"window", browse}, {"press", "?Select"}},
                     {{"window", form}, {"set", {{"?ENL:AGRUP_VIV_ES", "ESP"}}}},
                     {{"accept", "?ENL:AGRUP_VIV_ES"}},
                     {{"window", form}, {"press", "?CallLookup:3"}},  // the third "..." at once
                     {{"window", browse}, {"select", {{"Agrupación", "VIV"}}}},
                     {{"window", browse}, {"press", "?Select"}},
                     {{"window", form}, {"press", "Aceptar"}},
                 }));
  auto rows = enlRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("AGRUP_VIV"), "VIV");
  EXPECT_EQ(rows[0].text("AGRUP_VIV_CE"), "CES");
  // ESP was accepted first and the third lookup then replaced it with VIV, which shows that the
  // button works even when the code is a known one and that its answer goes to its own field.
  EXPECT_EQ(rows[0].text("AGRUP_VIV_ES"), "VIV");
}

TEST_P(LinkFormTest, CancellingTheLookupOfAMissingGroupingKeepsTheFocusOnTheField) {
  const std::string form = "Registro Parametros de Vivienda";
  run("nen0054", json::array({
                     {{"window", form}, {"set", {{"?ENL:AGRUP_VIV", "ZZZ"}, {"?ENL:ARH_VIV", "VIV.TXT"}}}},
                     {{"accept", "?ENL:AGRUP_VIV"}},
                     {{"window", "Agrupaciones de Conceptos"}, {"press", "Salir"}},
                     {{"window", form}, {"press", "Cancelar"}},
                 }));
  // The form asks for two events: the accepted grouping, then (after the browse) "Cancelar".
  // Typing the path moved the focus away; the cancelled lookup brings it back to the grouping.
  std::vector<std::string> formFocus;
  // Events of the browse are filtered out by title, and upper() makes the comparison independent
  // of the case in which the control name is written.
  for (const auto& [title, focus] : probe_->focus)
    if (title == form) formFocus.push_back(upper(focus));
  ASSERT_EQ(formFocus.size(), 2u);
  EXPECT_EQ(formFocus[1], "?ENL:AGRUP_VIV");
  EXPECT_TRUE(enlRows().empty());
  EXPECT_TRUE(logEntries().empty());
}

// The date of nen0059 is in neither list of the frame: restrictions on it reach nothing, while
// the same restrictions on the union relation and its "..." button apply.
TEST_P(LinkFormTest, RestrictionsReachEveryListedControlButNotTheLawFiftyDate) {
  {
    // SetUp already stored the row for ENL, so it is fetched by key and updated; fetch needs TABLA
    // filled in beforehand.
    dict::Table sfl(dict::tableDef("SFL"));
    sfl.rec().setText("TABLA", "ENL");
    ASSERT_TRUE(sfl.fetch("SFLLLAVE"));
    sfl.rec().setText("SEGC", "1");
    sfl.rec().setText("SEGU", "0");
    ASSERT_TRUE(sfl.put());
  }
  for (const char* field : {"?ENL:REL_SINDICAL", "?ENL:F_CAMB_REG"})
    row("SFC", {{"TABLA", "ENL"}, {"CAMPO", field}, {"GRUPO", ""}, {"NV", "1"}});
  row("SFC", {{"TABLA", "ENL"}, {"CAMPO", "?ENL:ARH_EMP"}, {"GRUPO", ""}, {"PROMPT", "Ruta :"}});
  row("SPR", {{"APLICACION", kApp}, {"PROCESO", "nen0059"}, {"ACTIVO", "1"}});
  for (const char* control : {"?CallLookup", "?ENL:F_CAMB_REG"})
    row("SCC", {{"APLICACION", kApp}, {"PROCESO", "nen0059"}, {"CONTROL", control}, {"GRUPO", ""},
                {"NOEJEC", "1"}, {"VER", "D"}});

  run("nen0059", json::array({{{"window", "Registro Parametros de Empleados"}, {"press", "Cancelar"}}}));
  const auto* w = driver_->window("Registro Parametros de Empleados");
  ASSERT_NE(w, nullptr);
  // Whole lists are compared, so the date showing up as hidden or disabled would fail the test,
  // although both SFC and SCC name it.
  EXPECT_EQ(w->hidden, (std::vector<std::string>{"?ENL:REL_SINDICAL"}));
  EXPECT_EQ(w->disabled, (std::vector<std::string>{"?CallLookup"}));
  // The probe reads the controls at the first event, so the prompt already carries the text from
  // SFC in place of the form's own "Archivo :".
  const auto& layout = probe_->layout.at("Registro Parametros de Empleados");
  auto prompt = std::find_if(layout.begin(), layout.end(),
                             [](const Probe::Control& c) { return c.name == "?ENL:ARH_EMP:Prompt"; });
  ASSERT_NE(prompt, layout.end());
  EXPECT_EQ(prompt->text, "Ruta :");
}

INSTANTIATE_TEST_SUITE_P(Db, LinkFormTest, test::allBackends(), test::backendName);

// The windows as laid out: one tab "General" holding prompts and entries in order with their
// pictures and tips, a "..." after each code field, then the form's buttons.
TEST(LinkFormLayoutTest, FormsAreLaidOutAsTheirDefinitionsSay) {
  using C = Probe::Control;
  // These close the expected list of every case: the buttons come after the fields, and sheet and
  // tab last although they are the parents.
  const C sheet{"?CurrentTab", "sheet", "", "", "", ""};
  const C tab{"?Tab:1", "tab", "General", "", "", "?CurrentTab"};
  const C ok{"?OK", "button", "Aceptar", "", "", ""};
  const C cancel{"?Cancel", "button", "Cancelar", "", "", ""};
  const C help{"?Help", "button", "Ayuda", "", "", ""};
  auto prompt = [](std::string field, std::string text) {
    return C{"?ENL:" + field + ":Prompt", "prompt", std::move(text), "", "", "?Tab:1"};
  };
  auto entry = [](std::string field, std::string picture, std::string tip = "") {
    return C{"?ENL:" + field, "entry", "", std::move(picture), std::move(tip), "?Tab:1"};
  };
  // Buttons are named in the order they appear: the first is plain ?CallLookup, the next
  // ?CallLookup:2, then ?CallLookup:3.
  auto dots = [](std::string name) { return C{std::move(name), "button", "...", "", "", "?Tab:1"}; };
  struct Case {
    const char* procedure;
    std::vector<C> controls;
  };
  const std::vector<Case> cases = {
      {"nen0059",
       {prompt("ARH_EMP", "Archivo :"), entry("ARH_EMP", "s60"),
        prompt("REL_SINDICAL", "Relación Sindical Renunciantes :"), entry("REL_SINDICAL", "s2", "Relación Sindical"),
        dots("?CallLookup"), prompt("F_CAMB_REG", "Fecha Vigencia Ley 50 :"), entry("F_CAMB_REG", "d6."), ok,
        cancel, help, sheet, tab}},
      {"nen00500",
       {prompt("ARH_CONT", "Archivo :"), entry("ARH_CONT", "s60"), prompt("FACTOR", "Factor Prestacional :"),
        entry("FACTOR", "n7.2", "Factor"), prompt("FACTOR_SI", "Factor Prestacional Salario Integral :"),
        entry("FACTOR_SI", "n7.2"), prompt("REL_SINDICAL", "Relación Sindical Renunciantes :"),
        entry("REL_SINDICAL", "s2", "Relación Sindical"), dots("?CallLookup"), ok, cancel, help, sheet, tab}},
      {"nen0054",
       {prompt("ARH_VIV", "Archivo :"), entry("ARH_VIV", "s60", "ARCHIVO DE DAVIVIENDA"),
        prompt("AGRUP_VIV", "Vivienda :"), entry("AGRUP_VIV", "s4"), dots("?CallLookup"),
        prompt("AGRUP_VIV_CE", "Cesantias :"), entry("AGRUP_VIV_CE", "s4"), dots("?CallLookup:2"),
        prompt("AGRUP_VIV_ES", "Especiales :"), entry("AGRUP_VIV_ES", "s4"), dots("?CallLookup:3"), ok, cancel,
        help, sheet, tab}},
      {"nen0051",
       {prompt("ARH_MTO", "Archivo :"), entry("ARH_MTO", "s60"), prompt("AGRUP_MTO", "Agrupacion de Conceptos :"),
        entry("AGRUP_MTO", "s4"), dots("?CallLookup"), prompt("AGRUP_MTO_AJ", "Ajuste Horas :"),
        entry("AGRUP_MTO_AJ", "s4"), dots("?CallLookup:2"), ok, cancel, help, sheet, tab}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    // Each case gets a fresh database, so the user row can be added again and no rights from
    // another case remain.
    auto tdb = test::openTestDatabase(test::Backend::SQLite);
    dict::ensureSchema(tdb->db());
    dict::useDatabase(tdb->shared());
    auto& g = dict::globals();
    g.QSF_USUARIO = kUser;
    g.QSF_APLICACION = kApp;
    const LinkForm* form = findLinkForm(c.procedure);
    ASSERT_NE(form, nullptr);
    {
      dict::Table usr(dict::tableDef("USR"));
      usr.rec().setText("USUARIO", kUser);
      usr.rec().setFlag("ACTIVO", 1);
      ASSERT_TRUE(usr.add());
      dict::Table prc(dict::tableDef("PRC"));
      prc.rec().setText("APLICACION", kApp);
      prc.rec().setText("PROCESO", form->procedure);
      ASSERT_TRUE(prc.add());
      dict::Table der(dict::tableDef("DER"));
      der.rec().setText("USUARIO", kUser);
      der.rec().setText("APLICACION", kApp);
      der.rec().setText("PROCESO", form->procedure);
      der.rec().setFlag("A_MOD", 1);
      ASSERT_TRUE(der.add());
    }
    std::ostringstream out;
    ui::ScriptedDriver d(json::array({{{"window", form->title}, {"press", "Cancelar"}}}), out);
    Probe probe(d);
    EXPECT_EQ(d.run([&] {
                ui::DriverScope scope(probe);
                runLinkForm(*form);
              }),
              0)
        << d.error();
    ASSERT_EQ(probe.layout.count(form->title), 1u);
    EXPECT_EQ(probe.layout.at(form->title), c.controls);
    // tdb is destroyed at the end of the loop body, so the dictionary is detached from it first.
    dict::useDatabase(nullptr);
  }
}

// The link parameters every reader uses: the first row, or a blank record.
class EnlTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dict::ensureSchema(db());
    dict::useDatabase(database());
  }
  void TearDown() override {
    dict::useDatabase(nullptr);
    BackendTest::TearDown();
  }
  static void addRow(std::string_view mutraPath) {
    auto& enl = dict::table("ENL");
    enl.rec().clear();
    enl.rec().setText("ARH_MUTRA", mutraPath);
    ASSERT_TRUE(enl.add());
  }
};

TEST_P(EnlTest, EmptyTableLeavesABlankBuffer) {
  auto& enl = dict::table("ENL");
  // Leftovers and a false id go in first, so the blank buffer below is the work of
  // loadLinkParameters.
  enl.rec().setText("ARH_MUTRA", "restos de otro uso");
  enl.rec().setId(77);
  EXPECT_FALSE(loadLinkParameters());
  EXPECT_EQ(enl.rec().text("ARH_MUTRA"), "");
  EXPECT_EQ(enl.rec().id(), 0);
}

TEST_P(EnlTest, OnlyTheFirstRowIsRead) {
  addRow("C:\\primero.txt");
  addRow("C:\\segundo.txt");
  auto& enl = dict::table("ENL");
  // Without this the buffer would still hold segundo.txt from addRow, and the checks would start
  // from leftovers.
  enl.rec().clear();
  ASSERT_TRUE(loadLinkParameters());
  EXPECT_EQ(enl.rec().text("ARH_MUTRA"), "C:\\primero.txt");
  EXPECT_NE(enl.rec().id(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, EnlTest, test::allBackends(), test::backendName);

TEST(EnlImageTest, EveryFieldSitsAtItsPositionAndTheRestIsBlank) {
  dict::Record r(dict::tableDef("ENL"));
  struct TextCase {
    const char* field;
    int position, width;
    std::string value;
  };
  // The ranges follow from position and width + 1: AGRUP_MUTRA takes 247 to 251 and the next
  // listed text begins at 410, so the bytes between must come out blank.
  const std::vector<TextCase> texts = {
      {"ARH_CONT", 17, 60, std::string(65, 'c')},  // cut to its width
      {"REL_SINDICAL", 94, 20, "RN"},
      {"ARH_MTO", 115, 60, "\\\\srv\\mto.txt"},
      {"AGRUP_MTO", 176, 4, "MT01"},
      {"AGRUP_MTO_AJ", 181, 4, "MTAJ"},
      {"ARH_MUTRA", 186, 60, "mutra.txt"},
      {"AGRUP_MUTRA", 247, 4, "MU"},
      {"ARH_VIV", 410, 60, "vivienda.txt"},
      {"AGRUP_VIV", 471, 4, "VIV"},
      {"AGRUP_VIV_CE", 476, 4, "CES"},
      {"AGRUP_VIV_ES", 481, 4, "ESP"},
      {"ARH_PRE", 486, 60, "prestamos.txt"},
      {"AGRUP_PRE", 547, 4, "PRE"},
      {"ARH_SAL", 552, 60, "saldos.txt"},
      {"AGRUP_SAL", 613, 4, "SAL"},
      {"ARH_COOP", 618, 60, "coop.txt"},
      {"AGRUP_COOP", 679, 4, "COOP"},
      {"ARH_EMP", 750, 60, "empleados.txt"},
      {"AGRUP_AJUSTE", 825, 4, "AJ"},
  };
  Image expected;
  for (const auto& t : texts) {
    r.setText(t.field, t.value);
    expected.text(t.position, t.width, t.value);
  }
  r.setReal("FACTOR", 52.75);
  r.setReal("FACTOR_SI", -30.5);
  r.setDate("F_CAMB_REG", dayNumber(1991, 1, 1));
  // Set in the record but not in the expected image: enlImage must leave out this field's value.
  r.setText("RESERVA2", "no es del modulo");
  // The negative value checks the sign, which lands in the highest byte, 93.
  expected.real(78, 52.75).real(86, -30.5).date(821, dayNumber(1991, 1, 1));
  EXPECT_EQ(firstDifference(enlImage().of(r), expected.bytes()), "");
}

}  // namespace
}  // namespace qx::vrn
