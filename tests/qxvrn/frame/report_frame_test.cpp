/*
 * Drives runReport end to end with a small made-up report, a scripted user interface and a real
 * database, then looks at what was written, mailed or shown. The path is the same in most tests:
 * the script fills the "Dispositivo de Salida" window and accepts it, the report prints its
 * records, and the preview is closed with one of its buttons. The fixture stores the user, the
 * process and the access right that the run needs, and resets the dictionary globals, which the
 * tests and the frame share. File names are relative, so the checks depend on the process running
 * inside the working folder.
 */
#include "qxvrn/frame/report_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ui/scripted_driver.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/migrations.h"
#include "suite/dictionary/table.h"
#include "suite/dictionary/windows/frame_hooks.h"
#include "support/smtp_sink.h"
#include "support/test_db.h"
#include "support/work_folder.h"

namespace qx::vrn {
namespace {

using nlohmann::json;

// The third and fourth AT values make the body 1000 high, and a DETAIL is 200 high, so 1000 / 200
// = 5 details fit. Measures are thousandths of an inch: a width of 8500 is 8.5 inches, or 612
// points, the figure the landscape test looks for.
constexpr const char* kLayout =
    "#REPORT,AT(250,1479,7740,1000),PAPER(PAPER:USER,8500,11000)#DETAIL,AT(,,,200)";

// Five details a page: 12 records make three pages.
ReportDefinition testReport(int records) {
  ReportDefinition d;
  d.procedure = "Tvrn:RptPrueba";
  d.layout = kLayout;
  d.describe = [](report::Report& r) {
    std::size_t n = r.field("N");
    r.pageHeader.text({0, 700, 3000, 200}, "Reporte de Prueba");
    r.detail.text({0, 0, 1000, 200}, "Linea");
    r.detail.field({1000, 0, 1000, 200}, n, "n4");
  };
  // The count is captured by value because the lambda is called after testReport has returned. A
  // false from progress or print ends the loop early, which is how a cancelled run stops. The
  // second argument of print is the text line for "Archivo"; its three trailing blanks are there
  // on purpose, since the written file is expected without them.
  d.records = [records](ReportOutput& out) {
    for (int i = 1; i <= records; ++i)
      if (!out.progress(i, records) || !out.print({std::to_string(i)}, "linea," + std::to_string(i) + "   "))
        return;
  };
  return d;
}

// Collects what a shell command writes to standard output; its exit status is dropped, so a
// failing tool shows up as text that a test fails to find. The command inherits the current
// directory, which is why callers can name the report simply as rep.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

class ReportFrameTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be tested again here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    folder_ = std::make_unique<test::WorkFolder>();
    dict::ensureSchema(db());
    dict::useDatabase(database());
    // These globals outlive a single test, and a run can change them. Setting them here keeps one
    // test's printer, font or orientation from reaching the next.
    auto& g = dict::globals();
    g.QSF_USUARIO = "prueba";
    g.QSF_APLICACION = "QXVRN";
    g.QSF_COMPANIA = "1";
    g.GLO_EMPRESA = "Vorn de Colombia S.A.";
    g.GLO_USUARIO = "prueba";
    g.QSF_LOGO.clear();
    g.QSF_SLCFONT = 0;
    g.QSF_LANDSCAPE = 0;
    g.printerName.clear();
    // An active USR row and a DER row for the same user, application and process let the report
    // run. RefusedAccess relies on this by switching to a user who has neither row.
    dict::Table usr(dict::tableDef("USR"));
    usr.rec().setText("USUARIO", "prueba");
    usr.rec().setFlag("ACTIVO", 1);
    ASSERT_TRUE(usr.add());
    put("PRC", {{"APLICACION", "QXVRN"}, {"PROCESO", "Tvrn:RptPrueba"}});
    dict::Table der(dict::tableDef("DER"));
    der.rec().setText("USUARIO", "prueba");
    der.rec().setText("APLICACION", "QXVRN");
    der.rec().setText("PROCESO", "Tvrn:RptPrueba");
    der.rec().setFlag("A_MOD", 1);
    ASSERT_TRUE(der.add());
  }
  void TearDown() override {
    // The dictionary must let go of the database before the base class tears it down. TearDown
    // also runs after a skipped SetUp, when folder_ is still null and reset does nothing.
    dict::useDatabase(nullptr);
    folder_.reset();
    BackendTest::TearDown();
  }

  // A failed ASSERT here leaves only this helper, so the calling test goes on with the failure
  // recorded.
  static void put(const char* table, const std::vector<std::pair<const char*, std::string>>& texts) {
    dict::Table t(dict::tableDef(table));
    for (const auto& [f, v] : texts) t.rec().setText(f, v);
    ASSERT_TRUE(t.add());
  }
  static void setting(const std::string& key, const std::string& value) {
    put("INS", {{"CLAVE", key}, {"VALOR", value}});
  }

  // What a test checks after a run, held by value because the driver is local to print and gone
  // when it returns.
  struct Outcome {
    int status;
    std::uint8_t response;
    std::vector<ui::ScriptedDriver::MessageSeen> messages;
    std::string error;
  };
  // The device window answered with set, then the preview closed with `finish`.
  Outcome print(const json& set, int records = 12, const std::string& finish = "Salir",
                const json& before = json::array()) {
    // Steps in before come first, so they act on the device window before its fields are set. It
    // must be a JSON array for push_back to append to it.
    json steps = before;
    steps.push_back({{"window", "Dispositivo de Salida"}, {"set", set}});
    steps.push_back({{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}});
    steps.push_back({{"window", "Vista Previa"}, {"press", finish}});
    std::ostringstream out;
    ui::ScriptedDriver d(steps, out);
    std::uint8_t response = 0;
    int status = d.run([&] { response = runReport(testReport(records)); });
    return {status, response, d.messages(), d.error()};
  }

  std::unique_ptr<test::WorkFolder> folder_;
};

TEST_P(ReportFrameTest, EmailSendsThePagesTheirListAndThePdf) {
  test::SmtpSink sink;
  setting("CORREO_SERVIDOR", sink.url());
  setting("CORREO_REMITENTE", "nomina@vorn.co");
  // This key ends in the report's procedure; the next two tests use the shorter CORREO:1 and find
  // recipients as well. The list is split at the semicolon and the blank after it dropped, giving
  // two RCPT lines.
  setting("CORREO:1:Tvrn:RptPrueba", "jefe@vorn.co; contador@vorn.co");
  Outcome o = print({{"?QSF:DESTINO", "Email"}, {"?QSF:TMPFILE", ".\\rep"}});
  ASSERT_EQ(o.status, 0) << o.error;
  EXPECT_EQ(o.response, dict::kCompleted);
  // The streamed part is evaluated only when the check fails, so messages[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(o.messages.empty()) << o.messages[0].text;
  // The pages carry the extension wmf but hold PNG data. A PNG starts with one non-text byte
  // followed by the letters PNG, hence the substr from 1.
  for (const char* f : {"rep001.wmf", "rep002.wmf", "rep003.wmf"})
    EXPECT_EQ(folder_->read(f).substr(1, 3), "PNG") << f;
  EXPECT_FALSE(folder_->exists("rep004.wmf"));
  EXPECT_EQ(folder_->read("rep.wsy"), std::string(kLayout) +
                                          "\r\n.\\rep001.wmf\r\n.\\rep002.wmf\r\n.\\rep003.wmf\r\n");
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, (std::vector<std::string>{"RCPT TO:<jefe@vorn.co>", "RCPT TO:<contador@vorn.co>"}));
  for (const char* name : {"filename=\"rep001.wmf\"", "filename=\"rep003.wmf\"", "filename=\"rep.pdf\""})
    EXPECT_NE(mails[0].data.find(name), std::string::npos) << name;
  EXPECT_NE(mails[0].data.find("Subject: Reporte Tvrn:RptPrueba"), std::string::npos);
}

TEST_P(ReportFrameTest, FailedSendShowsTheServersAnswer) {
  // Built with true, the sink refuses the mail. The run itself still ends with status 0, and the
  // server's 550 has to appear in the one message shown.
  test::SmtpSink sink(true);
  setting("CORREO_SERVIDOR", sink.url());
  setting("CORREO:1", "nadie@vorn.co");
  Outcome o = print({{"?QSF:DESTINO", "Email"}, {"?QSF:TMPFILE", ".\\rep"}});
  ASSERT_EQ(o.status, 0) << o.error;
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_NE(o.messages[0].text.find("No se pudo enviar el correo"), std::string::npos);
  EXPECT_NE(o.messages[0].text.find("550"), std::string::npos) << o.messages[0].text;
}

TEST_P(ReportFrameTest, WithoutAServerTheMailGoesToTheOutbox) {
  setting("CORREO:1", "jefe@vorn.co");
  setting("CORREO_BANDEJA", ".\\bandeja");
  Outcome o = print({{"?QSF:DESTINO", "Email"}, {"?QSF:TMPFILE", ".\\rep"}});
  ASSERT_EQ(o.status, 0) << o.error;
  ASSERT_EQ(o.messages.size(), 1u);
  std::string text = o.messages[0].text;
  // The message is expected to hold the resolved absolute path, so the folder is made canonical
  // before the search. The path must also be the last thing in the message, because everything
  // from there on is opened as the file name.
  auto at = text.find(std::filesystem::canonical(folder_->path()).string() + "/bandeja/");
  ASSERT_NE(at, std::string::npos) << text;
  std::ifstream in(text.substr(at), std::ios::binary);
  std::string eml((std::istreambuf_iterator<char>(in)), {});
  // rfind with position 0 tests for a prefix. No CORREO_REMITENTE is stored here, so the sender is
  // expected to be the default qxvrn@localhost.
  EXPECT_EQ(eml.rfind("From: qxvrn@localhost\r\nTo: jefe@vorn.co\r\n", 0), 0u) << eml.substr(0, 80);
  EXPECT_NE(eml.find("filename=\"rep002.wmf\""), std::string::npos);
}

// One run and the files that must and must not exist after it. An empty present list means the
// destination leaves nothing of its own behind.
struct FileCase {
  const char* destination;
  int records;
  const char* finish;
  std::vector<const char*> present, absent;
};

TEST_P(ReportFrameTest, EachDestinationWritesItsFiles) {
  const FileCase cases[] = {
      {"MetaFile", 12, "Salir", {"rep001.wmf", "rep003.wmf", "rep.wsy"}, {"rep.syt", "rep.pdf", "rep"}},
      {"Archivo", 12, "Salir", {"rep.syt"}, {"rep001.wmf", "rep.wsy", "rep"}},
      {"Disco", 12, "Imprimir", {"rep"}, {"rep001.wmf", "rep.wsy", "rep.syt"}},
      {"Disco", 12, "Salir", {}, {"rep"}},  // not printed: no file
      {"Impresora", 3, "Salir", {}, {"rep", "rep.syt", "rep.wsy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " " + c.finish);
    // The cases share one folder, so files of an earlier case would break the absent checks of a
    // later one. For example, rep.wsy from "MetaFile" must be gone before "Archivo" is checked.
    for (const char* f : {"rep", "rep.syt", "rep.wsy", "rep001.wmf", "rep003.wmf"}) std::remove(f);
    Outcome o = print({{"?QSF:DESTINO", c.destination}, {"?QSF:TMPFILE", ".\\rep"}}, c.records, c.finish);
    ASSERT_EQ(o.status, 0) << o.error;
    EXPECT_TRUE(o.messages.empty());
    for (const char* f : c.present) EXPECT_TRUE(folder_->exists(f)) << f;
    for (const char* f : c.absent) EXPECT_FALSE(folder_->exists(f)) << f;
  }
  // The last "Disco" run printed: the PDF of the whole report, at exactly QSF:TMPFILE.
  print({{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", "  .\\rep  "}}, 12, "Imprimir");
  std::string text;
  // The layout option pads columns with blanks, so runs of blanks are squeezed to one: "Linea" and
  // "12" set far apart become "Linea 12", which the searches below can match.
  for (char c : run("pdftotext -layout rep -"))
    if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
  EXPECT_NE(text.find("Linea 12"), std::string::npos) << text;
  EXPECT_NE(text.find("Pagina 3 de 3"), std::string::npos) << text;
  EXPECT_NE(text.find("Ref. Tvrn:RptPrueba"), std::string::npos) << text;
  EXPECT_EQ(dict::globals().QSF_SAVPRINTER.get(), "");
  EXPECT_EQ(dict::globals().printerName.get(), "");
}

TEST_P(ReportFrameTest, LandscapeAndTheFontOfTheDeviceWindow) {
  // The font fields open with the check box.
  json font = json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:SLCFONT", true}}}},
                           {{"window", "Dispositivo de Salida"}, {"accept", "?QSF:SLCFONT"}}});
  Outcome o = print({{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ".\\rep"}, {"?QSF:LANDSCAPE", true},
                     {"?QSF:TYPEFACE", "Liberation Serif"}, {"?QSF:FONTSIZE", "9"}},
                    3, "Imprimir", font);
  ASSERT_EQ(o.status, 0) << o.error;
  // The 8500 by 11000 page turned on its side: 11 inches are 792 points and 8.5 inches are 612.
  EXPECT_NE(run("pdfinfo rep").find("792 x 612 pts"), std::string::npos);
  std::string fonts = run("pdffonts rep");
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  // One text left in the default face would bring LiberationSans into the file, so its absence
  // shows that the chosen font reached header, details and footer alike.
  EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << fonts;
}

TEST_P(ReportFrameTest, ArchivoWritesOneLinePerDetailAndReplacesAnEarlierFile) {
  // Both files exist beforehand, so a run that appended would keep the old text in front.
  folder_->write("rep.syt", "de una corrida anterior\r\n");
  folder_->write("rep.wsy", "lista anterior\r\nmas\r\nmas\r\nmas\r\nmas\r\n");
  ASSERT_EQ(print({{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\rep"}}, 3).status, 0);
  EXPECT_EQ(folder_->read("rep.syt"), "linea,1\r\nlinea,2\r\nlinea,3\r\n");
  // With no records the three lines of the previous run must disappear too, not stay as they were.
  ASSERT_EQ(print({{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\rep"}}, 0).status, 0);
  EXPECT_EQ(folder_->read("rep.syt"), "");
  ASSERT_EQ(print({{"?QSF:DESTINO", "MetaFile"}, {"?QSF:TMPFILE", ".\\rep"}}, 2).status, 0);
  EXPECT_EQ(folder_->read("rep.wsy"), std::string(kLayout) + "\r\n.\\rep001.wmf\r\n");
}

TEST_P(ReportFrameTest, CancelInTheDeviceWindowWritesNothing) {
  // Written out by hand because print presses "Aceptar" and then waits for the preview, which must
  // not open here.
  json steps = json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\rep"}}}},
                            {{"window", "Dispositivo de Salida"}, {"press", "Cancelar"}}});
  std::ostringstream out;
  ui::ScriptedDriver d(steps, out);
  std::uint8_t response = 0;
  ASSERT_EQ(d.run([&] { response = runReport(testReport(12)); }), 0) << d.error();
  EXPECT_EQ(response, dict::kCancelled);
  EXPECT_EQ(dict::globals().QSF_PROCESO.get(), "");
  EXPECT_FALSE(d.window("Vista Previa"));
  EXPECT_TRUE(std::filesystem::is_empty(folder_->path()));
}

TEST_P(ReportFrameTest, CancelDuringTheRunShowsNoPreview) {
  json steps = json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\rep"}}}},
                            {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                            {{"window", "Generando Reporte..."}, {"press", "Cancel"}}});
  std::ostringstream out;
  ui::ScriptedDriver d(steps, out);
  std::uint8_t response = 0;
  ASSERT_EQ(d.run([&] { response = runReport(testReport(12)); }), 0) << d.error();
  EXPECT_EQ(response, dict::kCancelled);
  EXPECT_FALSE(d.window("Vista Previa"));
  EXPECT_FALSE(folder_->exists("rep.syt"));  // dropped, never cut
}

TEST_P(ReportFrameTest, TheDeviceWindowRemembersTheUsersChoices) {
  ASSERT_EQ(print({{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\otro"}, {"?QSF:NCOPIAS", "3"},
                   {"?QSF:LANDSCAPE", true}}, 1).status, 0);
  auto& g = dict::globals();
  // The first run left its choices in the globals. Overwriting them means that the values seen
  // after the second run can only come from what was stored for the user.
  g.QSF_DESTINO = "Impresora";
  g.QSF_TMPFILE.clear();
  g.QSF_NCOPIAS = 1;
  g.QSF_LANDSCAPE = 0;
  // An empty set changes no field, so the window is accepted just as it opened. The file otro.syt
  // then holds the two lines of this run, which shows that the recalled destination was really
  // used.
  ASSERT_EQ(print(json::object(), 2).status, 0);
  EXPECT_EQ(g.QSF_DESTINO.get(), "Archivo");
  EXPECT_EQ(g.QSF_TMPFILE.get(), ".\\otro");
  EXPECT_EQ(g.QSF_NCOPIAS.get(), 3);
  EXPECT_EQ(g.QSF_LANDSCAPE.get(), 1);
  EXPECT_EQ(folder_->read("otro.syt"), "linea,1\r\nlinea,2\r\n");
}

TEST_P(ReportFrameTest, AFileDestinationNeedsAFile) {
  // The refused "Aceptar" leaves the window open, so the script needs "Cancelar" to end it.
  json steps = json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Disco"}, {"?QSF:TMPFILE", ""}}}},
                            {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                            {{"window", "Dispositivo de Salida"}, {"press", "Cancelar"}}});
  std::ostringstream out;
  ui::ScriptedDriver d(steps, out);
  ASSERT_EQ(d.run([&] { runReport(testReport(1)); }), 0) << d.error();
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.messages()[0].text, "Indique el archivo de salida");
}

TEST_P(ReportFrameTest, RefusedAccessWritesNothing) {
  dict::globals().QSF_USUARIO = "otro";
  json steps = json::array({{{"window", "Dispositivo de Salida"}, {"set", {{"?QSF:DESTINO", "Archivo"}, {"?QSF:TMPFILE", ".\\rep"}}}},
                            {{"window", "Dispositivo de Salida"}, {"press", "Aceptar"}},
                            {{"answer", "OK"}, {"optional", true}}});
  std::ostringstream out;
  ui::ScriptedDriver d(steps, out);
  std::uint8_t response = 0;
  ASSERT_EQ(d.run([&] { response = runReport(testReport(3)); }), 0) << d.error();
  EXPECT_EQ(response, dict::kCancelled);
  EXPECT_FALSE(folder_->exists("rep.syt"));
  EXPECT_FALSE(d.window("Vista Previa"));
}

// Runs the whole set once for each database backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, ReportFrameTest, test::allBackends(), test::backendName);

}  // namespace
}  // namespace qx::vrn
