/*
 * Runs small window procedures under ScriptedDriver, which plays the user from a JSON script, and
 * checks what the procedure saw and how the run ended. When a window asks for an event or a
 * message box opens, the driver answers from the next step. Nested windows share that one list, so
 * the steps must follow the order in which the windows wait. Status 0 means the run went through,
 * 2 that a step could not be carried out, and 3 that a step was meant for a window that is not
 * waiting. The last tests check the window model's own rules.
 */
#include "platform/ui/scripted_driver.h"

#include <gtest/gtest.h>

#include <thread>

#include <sstream>

#include "platform/core/date.h"
#include "platform/core/fatal.h"
#include "platform/ui/stop_window.h"

namespace qx::ui {
namespace {

using nlohmann::json;

// A small hub window and the process window it starts, with what the procedure saw.
struct Demo {
  std::string tipo, ano = "2005";
  std::int32_t fecha = 0;
  bool borrar = false;
  std::string orden = "1";
  std::vector<std::string> log;
  int rowsDone = 0;
  int timerTicks = 0;
  Button lastAnswer = Button::None;

  // Builds one log entry from the event's kind, control and key, leaving out the parts it lacks,
  // so tests can compare entries such as "accepted ?OK".
  void record(const Event& ev) {
    std::string s = eventName(ev.kind);
    if (!ev.control.empty()) s += " " + ev.control;
    if (ev.key) s += " " + keyName(ev.key);
    log.push_back(s);
  }

  // The process: one row per step, pending events looked at between rows.
  void process() {
    Window win("Consolidacion de Novedades");
    win.button("?OK", "Aceptar");
    win.button("?Cancel", "Cancelar");
    win.open();
    // accept() gives nothing once the window is closed, either by win.close() or by the driver at
    // the end of the script; that is what ends the loop.
    while (auto ev = win.accept()) {
      record(*ev);
      if (ev->accepted("?Cancel")) win.close();
      if (ev->accepted("?OK")) {
        win.setTimer(1);
        bool cancelled = false;
        for (int row = 0; row < 10 && !cancelled; ++row) {
          // Counted before pending() is read, so a cancel found at the first look still leaves one
          // row done.
          ++rowsDone;
          for (const auto& p : win.pending())
            cancelled |= p.accepted("?Cancel") || p.is(EventKind::CloseRequest);
        }
        win.setTimer(0);
        win.close();
      }
    }
  }

  // A window that works on its timer and closes itself after five ticks.
  void timed() {
    Window win("Generando Reporte...");
    win.button("?Progress:Cancel", "Cancel");
    win.setTimer(10);
    win.open();
    while (auto ev = win.accept()) {
      record(*ev);
      // The test on the kind comes first, so other events do not raise the count.
      if (ev->is(EventKind::Timer) && ++timerTicks == 5) win.close();
      if (ev->accepted("?Progress:Cancel")) win.close();
    }
  }

  void hub() {
    Window win("Enlaces Especiales");
    win.sheet("?Sheet1");
    win.tab("?Tab1", "Parámetros", "?Sheet1");
    win.tab("?Tab2", "Por Grupo", "?Sheet1");
    win.prompt("?Prompt1", "Nómina :").in("?Tab1");
    win.entry("?GLO:TIPO_NOM", "s2", bindText(tipo)).in("?Tab1");
    win.entry("?GLO:ANO", "n4", bindText(ano)).in("?Tab1");
    win.entry("?GLO:F_PERIODO", "d6.", bindInt(fecha));
    win.check("?LOC:BRRFIL", "Borrar Anterior", bindBool(borrar));
    win.option("?Option1", "Orden", bindText(orden));
    win.radio("?Option1:Radio1", "Por Código", "?Option1").radioValue("1");
    win.radio("?Option1:Radio2", "Por &Nombre", "?Option1").radioValue("2");
    // Cells hold stored values, but a step names them as shown: the day number in the third row is
    // found as 31.01.05 through d6.
    win.list("?List", {{"Tipo", "s4", ""}, {"Clase", "s4", ""}, {"Fecha", "d6.", "Periodo"}})
        .setRows({{"01  ", "01  ", "0"},
                  {"01  ", "02  ", "0"},
                  {"02  ", "01  ", std::to_string(qx::dayNumber(2005, 1, 31))}});
    win.button("?Button5", "&Consolidacion");
    win.button("?Button6", "Enlace de &MUTRA").hide();
    win.button("?Button7", "Enlace &Contable").disable();
    win.button("?Button8", "Reporte");
    win.button("?OK", "&Aceptar").setDefault();
    win.button("?Close", "Salir");
    win.setStatus(1, "Record Will Be Changed");
    // Without this the key makes no event, as the test that sends Alt+F11 shows.
    win.alert(keys::AltF12);
    win.open();
    while (auto ev = win.accept()) {
      record(*ev);
      // Runs the inner window to its end inside this loop, so the hub asks for its next event only
      // after that window has closed.
      if (ev->accepted("?Button5")) process();
      if (ev->accepted("?Button8")) timed();
      if (ev->is(EventKind::AlertKey) && ev->key == keys::AltF12)
        lastAnswer = message("Define Seguridad en QXVRN| para el Procedimiento :| ? Tvrn:MnuWinSpe",
                             "QXVRN VERSION 1", Icon::Information, Button::Yes | Button::Cancel,
                             Button::Cancel);
      if (ev->accepted("?OK")) {
        // Takes the screens into the bound variables before the window goes.
        win.update();
        win.close();
      }
      if (ev->accepted("?Close")) win.close();
    }
  }
};

// Runs the whole script in its constructor, so a test just reads the results. The driver writes to
// out and the procedure to demo; both are declared before the driver and so outlive it.
struct HubRun {
  Demo demo;
  std::ostringstream out;
  std::unique_ptr<ScriptedDriver> driver;
  int status = -1;
  explicit HubRun(const char* script) {
    driver = std::make_unique<ScriptedDriver>(json::parse(script), out);
    status = driver->run([this] { demo.hub(); });
  }
};

// The set step fills five controls without an event, so the log shows just the two accepts. Names
// match without regard to case, an option is chosen by its radio's text and stores the radio's
// value ("Por Nombre" gives "2"), and the date goes through d6. into a day number.
TEST(ScriptedDriver, TypesAcceptsAndPresses) {
  HubRun r(R"([
    {"window": "Enlaces Especiales", "set": {"?GLO:TIPO_NOM": "01", "?glo:ano": "2006",
                                            "?LOC:BRRFIL": true, "?Option1": "Por Nombre",
                                            "?GLO:F_PERIODO": "31.01.05"}},
    {"window": "Enlaces Especiales", "accept": "?GLO:TIPO_NOM"},
    {"window": "Enlaces Especiales", "press": "Aceptar"}
  ])");
  EXPECT_EQ(r.status, 0) << r.driver->error();
  EXPECT_EQ(r.demo.tipo, "01");
  EXPECT_EQ(r.demo.ano, "2006");
  EXPECT_TRUE(r.demo.borrar);
  EXPECT_EQ(r.demo.orden, "2");
  EXPECT_EQ(r.demo.fecha, qx::dayNumber(2005, 1, 31));
  EXPECT_EQ(r.demo.log, (std::vector<std::string>{"accepted ?GLO:TIPO_NOM", "accepted ?OK"}));
}

// With two columns both must match: Tipo 02 and Clase 01 leave only the third row. The blanks that
// pad the cells do not count. Choosing a tab is reported on its sheet, not on the tab.
TEST(ScriptedDriver, SelectsListRowsByNumberAndByColumns) {
  HubRun r(R"([
    {"window": "Enlaces Especiales", "select": 1},
    {"window": "Enlaces Especiales", "select": {"Tipo": "02", "Clase": "01"}},
    {"window": "Enlaces Especiales", "select": {"Fecha": "31.01.05"}},
    {"window": "Enlaces Especiales", "tab": "Por Grupo"},
    {"window": "Enlaces Especiales", "press": "?Close"}
  ])");
  EXPECT_EQ(r.status, 0) << r.driver->error();
  EXPECT_EQ(r.demo.log, (std::vector<std::string>{"newselection ?List", "newselection ?List",
                                                  "newselection ?List", "tab ?Sheet1",
                                                  "accepted ?Close"}));
}

TEST(ScriptedDriver, ListRowThatIsNotThereStopsTheRun) {
  HubRun r(R"([{"window": "Enlaces Especiales", "select": {"Tipo": "09"}}])");
  // The window was the right one but the step could not be done, hence 2 and not 3; the error
  // names the list.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.driver->error().find("?List"), std::string::npos) << r.driver->error();
}

TEST(ScriptedDriver, OptionalStepOfAnotherWindowIsSkipped) {
  // The first step names a window that is not the one waiting; optional lets the driver pass over
  // it instead of stopping.
  HubRun r(R"([
    {"window": "Registro Parametros de MUTRA", "press": "Aceptar", "optional": true},
    {"window": "Enlaces Especiales", "press": "Salir"}
  ])");
  EXPECT_EQ(r.status, 0) << r.driver->error();
  EXPECT_EQ(r.demo.log, (std::vector<std::string>{"accepted ?Close"}));
}

TEST(ScriptedDriver, StepForAnotherWindowStopsWithStatus3) {
  HubRun r(R"([{"window": "Registro Parametros de MUTRA", "press": "Aceptar"}])");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.driver->error().find("\"Registro Parametros de MUTRA\""), std::string::npos);
  EXPECT_NE(r.driver->error().find("\"Enlaces Especiales\""), std::string::npos);
  // The run stops before the hub gets any event, not even a close.
  EXPECT_TRUE(r.demo.log.empty());
}

// A box with no answer step takes its default, here Cancel, and so does one whose only answer is
// optional and meant for another window. Yes may also be given as Sí. After the box the script is
// at its end, which closes the hub and still counts as status 0.
TEST(ScriptedDriver, UnansweredMessageTakesItsDefaultButton) {
  struct Case {
    const char* script;
    Button answer;
  };
  for (const Case& c : std::vector<Case>{
           {R"([{"key": "Alt+F12"}])", Button::Cancel},
           {R"([{"key": "Alt+F12"}, {"answer": "Yes"}])", Button::Yes},
           {R"([{"key": "Alt+F12"}, {"window": "QXVRN VERSION 1", "answer": "Sí"}])", Button::Yes},
           {R"([{"key": "Alt+F12"}, {"answer": "No", "optional": true, "window": "Otro"}])", Button::Cancel}}) {
    HubRun r(c.script);
    EXPECT_EQ(r.status, 0) << c.script << " " << r.driver->error();
    EXPECT_EQ(r.demo.lastAnswer, c.answer) << c.script;
    EXPECT_EQ(r.out.str(),
              "MESSAGE QXVRN VERSION 1 | Define Seguridad en QXVRN| para el Procedimiento :| ? "
              "Tvrn:MnuWinSpe\n");
    ASSERT_EQ(r.driver->messages().size(), 1u);
    EXPECT_EQ(r.driver->messages()[0].icon, Icon::Information);
  }
}

TEST(ScriptedDriver, AnswerWithAButtonTheBoxDoesNotOfferStops) {
  // The box offers Yes and Cancel, so No is a step that cannot be done rather than a reason to
  // take the default.
  HubRun r(R"([{"key": "Alt+F12"}, {"answer": "No"}])");
  EXPECT_EQ(r.status, 2);
}

TEST(ScriptedDriver, KeyTheWindowDoesNotAlertDoesNothing) {
  // Both keys use up their step and leave no trace in the log.
  HubRun r(R"([{"key": "Alt+F11"}, {"key": "Ctrl+'"}, {"press": "Salir"}])");
  EXPECT_EQ(r.status, 0) << r.driver->error();
  EXPECT_EQ(r.demo.log, (std::vector<std::string>{"accepted ?Close"}));
}

// The cancel or the close is found by pending() at its first look, so one row is done. In the last
// script the next step names the hub, so pending() finds no cancel for this window and all ten
// rows run.
TEST(ScriptedDriver, PendingEventsNoticeCancelOrClose) {
  struct Case {
    const char* script;
    int rows;
  };
  for (const Case& c : std::vector<Case>{
           {R"([{"press": "?Button5"},
                {"window": "Consolidacion de Novedades", "press": "Aceptar"},
                {"window": "Consolidacion de Novedades", "press": "Cancelar"},
                {"window": "Enlaces Especiales", "press": "Salir"}])", 1},
           {R"([{"press": "?Button5"},
                {"window": "Consolidacion de Novedades", "press": "Aceptar"},
                {"window": "Consolidacion de Novedades", "close": true},
                {"window": "Enlaces Especiales", "press": "Salir"}])", 1},
           {R"([{"press": "?Button5"},
                {"window": "Consolidacion de Novedades", "press": "Aceptar"},
                {"window": "Enlaces Especiales", "press": "Salir"}])", 10}}) {
    HubRun r(c.script);
    EXPECT_EQ(r.status, 0) << r.driver->error();
    EXPECT_EQ(r.demo.rowsDone, c.rows) << c.script;
    EXPECT_EQ(r.demo.log.back(), "accepted ?Close");
  }
}

// The step left belongs to the hub, which would stop a plain window with status 3; one with its
// timer on gets timer events instead, until the fifth tick closes it and the hub takes the step.
TEST(ScriptedDriver, TimedWindowGetsTimerEventsUntilItCloses) {
  HubRun r(R"([{"press": "Reporte"}, {"window": "Enlaces Especiales", "press": "Salir"}])");
  EXPECT_EQ(r.status, 0) << r.driver->error();
  EXPECT_EQ(r.demo.timerTicks, 5);
}

// The inner window gets its close first, then the hub. Neither procedure calls win.close() on that
// event, so it is the driver that ends both loops.
TEST(ScriptedDriver, ScriptEndingWithWindowsOpenClosesThemAsCancelled) {
  HubRun r(R"([{"press": "?Button5"}])");
  EXPECT_EQ(r.status, 0) << r.driver->error();
  EXPECT_EQ(r.demo.log, (std::vector<std::string>{"accepted ?Button5", "close", "close"}));
  // The driver's record outlives the Window object, which was gone when process() returned.
  ASSERT_NE(r.driver->window("Consolidacion de Novedades"), nullptr);
  EXPECT_TRUE(r.driver->window("Consolidacion de Novedades")->closedByScript);
  EXPECT_TRUE(Window::stack().empty());
}

TEST(ScriptedDriver, RecordsHiddenAndDisabledControlsAndRefusesThem) {
  HubRun shown(R"([{"press": "Salir"}])");
  const auto* w = shown.driver->window("Enlaces Especiales");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->hidden, std::vector<std::string>{"?Button6"});
  EXPECT_EQ(w->disabled, std::vector<std::string>{"?Button7"});
  // The hub sets only section 1; section 0 is there as an empty text.
  EXPECT_EQ(w->status, (std::vector<std::string>{"", "Record Will Be Changed"}));

  // In order: a hidden button, a disabled one, an unknown one, a press on an entry, a date that
  // does not exist, text in a numeric entry, and a step of no known kind.
  for (const char* script : {R"([{"press": "Enlace de MUTRA"}])", R"([{"press": "?Button7"}])",
                             R"([{"press": "?NoSuchButton"}])", R"([{"press": "?GLO:ANO"}])",
                             R"([{"set": {"?GLO:F_PERIODO": "31.02.05"}}])",
                             R"([{"set": {"?GLO:ANO": "dos mil"}}])", R"([{"jump": 1}])"}) {
    HubRun r(script);
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_FALSE(r.driver->error().empty());
  }
}

// The first press closes the hub, so the second step waits for a window that does not come back.
// Steps left over are a failure, unlike windows left open.
TEST(ScriptedDriver, StepsNeverReachedAreAFailure) {
  HubRun r(R"([{"press": "Salir"}, {"window": "Enlaces Especiales", "press": "Salir"}])");
  EXPECT_EQ(r.status, 3);
}

TEST(ScriptedDriver, FileDialogAnswer) {
  for (auto [script, path] : std::vector<std::pair<const char*, std::string>>{
           {R"([{"file": "/tmp/prestamos.txt"}])", "/tmp/prestamos.txt"}, {R"([])", ""}}) {
    std::ostringstream out;
    ScriptedDriver d(json::parse(script), out);
    // Starts as x so that an empty result shows the dialog did answer, with no file chosen.
    std::string got = "x";
    EXPECT_EQ(d.run([&] { got = chooseFile({"Archivo de Préstamos", "Texto|*.txt", ""}); }), 0);
    EXPECT_EQ(got, path);
    EXPECT_EQ(d.fileDialogs(), std::vector<std::string>{"Archivo de Préstamos"});
  }
}

TEST(StopWindow, ShowsTheMessageAndHonoursTheChoice) {
  struct Case {
    const char* script;
    StopChoice choice;
    bool ended;
  };
  bool ended = false;
  // The handler is global and the one installed below refers to the local ended, so the previous
  // one is kept and put back at the end.
  auto previous = setFatalStopHandler(nullptr);
  installStopWindow([&] { ended = true; });
  // Without an answer the stop ends the host; the callback runs for that choice and not for GoOn.
  for (const Case& c : std::vector<Case>{{R"([{"answer": "Continuar"}])", StopChoice::GoOn, false},
                                         {R"([{"answer": "Terminar"}])", StopChoice::EndHost, true},
                                         {R"([])", StopChoice::EndHost, true}}) {
    ended = false;
    std::ostringstream out;
    ScriptedDriver d(json::parse(c.script), out);
    StopChoice got = StopChoice::GoOn;
    EXPECT_EQ(d.run([&] { got = fatalStop("ERROR ABRIENDO MEK No existe 2"); }), 0);
    EXPECT_EQ(got, c.choice) << c.script;
    EXPECT_EQ(ended, c.ended) << c.script;
    EXPECT_EQ(out.str(), "STOP ERROR ABRIENDO MEK No existe 2\n");
  }
  setFatalStopHandler(previous);
}

TEST(WindowModel, NeedsADriverToOpen) {
  Window w("Sin controlador");
  EXPECT_THROW(w.open(), std::logic_error);
  EXPECT_THROW(message("hola"), std::logic_error);
}

// A thread the procedure starts runs on a thread of its own, served by the script, and ends
// before the caller goes on; its windows take the next steps and what it throws reaches the caller.
TEST(ScriptedDriver, RunsAStartedThreadToItsEndBeforeTheCallerGoesOn) {
  std::ostringstream out;
  // The step for Reporte comes first although Saldos opens first: Saldos does not ask for events
  // until the started thread has ended.
  ScriptedDriver d(json::array({{{"window", "Reporte"}, {"press", "OK"}}, {{"window", "Saldos"}, {"press", "OK"}}}), out);
  std::vector<std::string> seen;
  std::thread::id caller, started;
  std::string why;
  EXPECT_EQ(d.run([&] {
    caller = std::this_thread::get_id();
    Window w("Saldos");
    w.button("?OK", "OK");
    w.open();
    // Returns only after the thread has ended, so the locals captured by reference are still there
    // and need no lock.
    startThread([&] {
      started = std::this_thread::get_id();
      Window r("Reporte");
      r.button("?OK", "OK");
      r.open();
      while (auto ev = r.accept())
        if (ev->accepted("?OK")) r.close();
      seen.push_back("Reporte");
    });
    while (auto ev = w.accept())
      if (ev->accepted("?OK")) w.close();
    seen.push_back("Saldos");
    try {
      startThread([] { throw std::runtime_error("sin datos"); });
    } catch (const std::runtime_error& e) {
      why = e.what();
    }
  }), 0) << d.error();
  EXPECT_EQ(seen, (std::vector<std::string>{"Reporte", "Saldos"}));
  EXPECT_NE(caller, started);
  EXPECT_EQ(why, "sin datos");
  EXPECT_THROW(startThread([] {}), std::logic_error);  // no driver at all
}

TEST(WindowModel, AccessLetterAndPlainText) {
  Window w("x");
  auto& b = w.button("?Button5", "Enlace de &MUTRA");
  EXPECT_EQ(b.plainText(), "Enlace de MUTRA");
  EXPECT_EQ(b.accessLetter(), 'm');
  // A doubled & stands for the character itself, so this text has no access letter and gives 0; a
  // single one marks the next letter, returned in lower case.
  auto& c = w.button("?B2", "A && B");
  EXPECT_EQ(c.plainText(), "A & B");
  EXPECT_EQ(c.accessLetter(), 0);
  EXPECT_EQ(w.findByNameOrText("Enlace de MUTRA"), &b);
  EXPECT_EQ(w.findByNameOrText("?button5"), &b);
  // Names differing only in case are the same name, so a second such control is refused.
  EXPECT_THROW(w.button("?BUTTON5", "otro"), std::invalid_argument);
}

TEST(WindowModel, DisplayAndUpdateGoThroughThePicture) {
  std::ostringstream out;
  ScriptedDriver d(json::array(), out);
  double valor = -1234.5;
  std::int32_t dia = qx::dayNumber(2005, 12, 31);
  d.run([&] {
    Window w("Valores");
    w.entry("?MPC:VALOR", "n-12", bindDouble(valor));
    w.entry("?MPC:F_PRESTAMO", "D6.", bindInt(dia));
    w.open();
    // open() has already displayed the variables: -1234.5 rounds away from zero and fills the
    // twelve places.
    EXPECT_EQ(w.at("?MPC:VALOR").screen(), "      -1,235");
    EXPECT_EQ(w.at("?MPC:F_PRESTAMO").screen(), "31.12.2005");
    w.at("?MPC:VALOR").setScreen("2,000");
    w.at("?MPC:F_PRESTAMO").setScreen("no es fecha");
    w.update();
    EXPECT_EQ(valor, 2000);
    EXPECT_EQ(dia, qx::dayNumber(2005, 12, 31));  // unreadable screen leaves the variable
    valor = 7;
    w.display();
    EXPECT_EQ(w.at("?MPC:VALOR").screen(), "           7");
  });
}

}  // namespace
}  // namespace qx::ui
