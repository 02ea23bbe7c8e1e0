/*
 * Serves one signed-in session from its own process. runWorker takes the launch message, prepares
 * database, user, module and file limits, then loops over the channel and passes requests to a
 * SessionWorker. A started procedure runs on a thread of the web driver, so run answers at once
 * and the browser follows it through state requests, which wait on threads of their own. running_
 * admits one procedure at a time, attended or not. Shutdown goes in order: windows, waiting
 * threads, module, database.
 */
#include "host/web/worker.h"

#include <unistd.h>

#include <cstdlib>
#include <list>
#include <thread>

#include "host/module_loader.h"
#include "host/web/channel.h"
#include "host/web/menu.h"
#include "platform/db/database.h"
#include "host/web/allowed_folders.h"
#include "platform/ui/stop_window.h"
#include "suite/dictionary/database.h"
#include "suite/dictionary/globals.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/signin.h"

namespace qx::host::web {

using nlohmann::json;

namespace {

json answer(int status, json body) { return {{"status", status}, {"body", std::move(body)}}; }
json refusal(int status, const std::string& why) { return answer(status, {{"error", why}}); }

}  // namespace

SessionWorker::SessionWorker(ProcedureCall call, WebDriver::PathCheck check)
    : call_(std::move(call)), driver_(std::move(check)) {
  driver_.onFailure([this](const std::string& why) { setNotice(why); });
}

SessionWorker::~SessionWorker() { finish(); }

void SessionWorker::finish() { driver_.finish(); }

void SessionWorker::setNotice(std::string n) {
  {
    // The lock is released before the driver is touched, so mu_ is not held during a call into the
    // driver.
    std::lock_guard lock(mu_);
    notice_ = std::move(n);
  }
  driver_.touch();
}

// The answer means only that the procedure was started, not that it has finished. Entries of
// globals that are not a pair of strings are skipped, and so are names the dictionary does not
// know.
json SessionWorker::run(const json& r) {
  std::string procedure = r.value("procedure", "");
  std::vector<std::pair<std::string, std::string>> globals;
  if (auto g = r.find("globals"); g != r.end() && g->is_array())
    for (const json& pair : *g)
      if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
        globals.emplace_back(pair[0], pair[1]);
  {
    // Test and set happen under one lock, so two callers cannot both find running_ false.
    std::lock_guard lock(mu_);
    if (running_) return refusal(409, "Hay un procedimiento abierto; ciérrelo antes de abrir otro.");
    running_ = true;
    notice_.clear();
  }
  // procedure and globals are captured by copy because the thread goes on after this method has
  // returned.
  driver_.startThread([this, procedure, globals] {
    struct Done {
      SessionWorker& w;
      // As a destructor this also runs when the call is left by an exception, such as the RunEnded
      // of the stop window. The flag is cleared before the touch, so a state answer built after it
      // reports running as false.
      ~Done() {
        w.running_ = false;
        w.driver_.touch();
      }
    } done{*this};
    auto& g = dict::globals();
    // Both start at 0 whatever an earlier run left, before the caller's values are applied.
    g.GLOBALREQUEST = 0;
    g.GLOBALRESPONSE = 0;
    for (const auto& [name, value] : globals)
      if (dict::Var* v = dict::findVar(name)) v->setText(value);
    call_(procedure, {});
  });
  return answer(200, {{"ok", true}});
}

// Blocks until the procedure has returned, so the request loop reads nothing else meanwhile. State
// requests already on their threads go on.
json SessionWorker::unattended(const json& r) {
  const std::string procedure = r.value("procedure", ""), argument = r.value("argument", ""), run = r.value("run", "");
  if (run.empty()) return refusal(400, "Falta la ejecución.");
  {
    std::lock_guard lock(mu_);
    if (running_) return refusal(409, "Hay un procedimiento abierto; ciérrelo antes de abrir otro.");
    running_ = true;
  }
  std::string error;
  // On a thread without a window driver: nothing may wait for a user.
  std::thread t([&] {
    auto& g = dict::globals();
    g.GLOBALREQUEST = 0;
    g.GLOBALRESPONSE = 0;
    g.QSF_PROCESO_WEB = "Tweb.exe";
    g.unattendedRun = run;
    // An exception leaving a thread function would terminate the process, so its text is carried
    // out in error, which is read only after the join.
    try {
      call_(procedure, argument);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Cleared after success and after a caught exception alike, so a later run does not start out
    // marked as unattended.
    g.QSF_PROCESO_WEB.clear();
    g.unattendedRun.clear();
  });
  t.join();
  // Cleared before the table is read, so a query that throws does not leave the worker marked as
  // busy.
  running_ = false;
  json rows = json::array();
  dict::Table rru(dict::tableDef("RRU"));
  rru.query(dict::Query().eq("CORRIDA", run).orderByKey("RRULLAVE1"));
  while (rru.next()) rows.push_back(rru.rec().text("MENSAJE"));
  // The rows written before the failure are returned along with the error.
  if (!error.empty()) return answer(500, {{"run", run}, {"rows", rows}, {"error", error}});
  return answer(200, {{"run", run}, {"rows", rows}});
}

json SessionWorker::handle(const json& r) {
  // json::value throws when a key is present with another type, as in "op": 5, and when the
  // request is not an object.
  try {
    return dispatch(r);
  } catch (const std::exception&) {
    // A request of the wrong shape is refused; the session's procedure goes on.
    return refusal(400, "La petición no es válida.");
  }
}

json SessionWorker::dispatch(const json& r) {
  const std::string op = r.value("op", "");
  if (op == "run") return run(r);
  if (op == "unattended") return unattended(r);
  if (op == "state") {
    // mu_ is not held here because the call may wait, and setNotice needs the lock meanwhile.
    // running and notice are read after the wait, so they are current when the answer leaves.
    json st = driver_.state(r.value("since", std::uint64_t{0}), std::chrono::milliseconds(r.value("wait", 0)));
    st["running"] = running_.load();
    std::lock_guard lock(mu_);
    st["notice"] = notice_;
    return answer(200, std::move(st));
  }
  if (op == "event" || op == "answer") {
    // A missing, negative or textual seq goes on as 0 instead of throwing.
    const std::uint64_t seq = r.contains("seq") && r["seq"].is_number_unsigned() ? r["seq"].get<std::uint64_t>() : 0;
    std::string why =
        op == "event"
            ? driver_.postEvent(r.value("lane", 0), r.value("window", std::uint64_t{0}), r.value("event", json()), seq)
            : driver_.answer(r.value("lane", 0), r.value("dialog", std::uint64_t{0}), r.value("answer", json()), seq);
    // A refused event: the browser goes on numbering from the session's next number.
    return why.empty() ? answer(200, {{"ok", true}}) : answer(409, {{"error", why}, {"seq", driver_.nextSeq()}});
  }
  if (op == "dismiss") {
    std::string why = driver_.dismiss(r.value("result", std::uint64_t{0}));
    return why.empty() ? answer(200, {{"ok", true}}) : refusal(409, why);
  }
  if (op == "shown") {
    int lane = r.value("lane", 0);
    // The mere presence of "dialog" decides; window and control are then ignored.
    std::string file = r.contains("dialog") ? driver_.printedFile(lane, r.value("dialog", std::uint64_t{0}))
                                            : driver_.shownFile(lane, r.value("window", std::uint64_t{0}), r.value("control", ""));
    return answer(200, {{"file", file}});
  }
  return refusal(400, "Petición desconocida.");
}

// Returns 2 when the channel ends before a launch message, 1 when the start fails and the reason
// was sent, 0 after an ordinary end.
int runWorker(int fd) {
  Channel channel(fd);
  auto fail = [&](const std::string& why) {
    channel.send({{"error", why}});
    return 1;
  };
  // Declared outside the try block because the worker's callback refers to it until the session
  // ends.
  std::unique_ptr<LoadedModule> module;
  std::vector<std::filesystem::path> folders, denied;
  try {
    auto launch = channel.receive();
    if (!launch) return 2;
    for (const auto& f : launch->value("folders", json::array())) folders.emplace_back(f.get<std::string>());
    if (std::string d = launch->value("denied", ""); !d.empty()) denied.emplace_back(d);
    // The scratch folder is added later and does not count here: the host must name at least one
    // folder.
    if (folders.empty()) return fail("El proceso de la sesión no recibió sus carpetas.");
    dict::useDatabase(db::open(launch->value("database", ""), db::OpenMode::Existing));
    qsf55::SignInResult r = qsf55::signInTrusted(launch->value("user", ""));
    if (!r.ok) return fail(r.message);
    module = LoadedModule::load();
    // Looking up every menu procedure now makes a missing export fail the sign-in instead of a
    // later menu choice.
    for (const std::string& p : menuProcedures())
      if (!module->find(p)) return fail("El menú nombra " + p + ", que el módulo no exporta.");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // The session's own scratch folder (report pages, temporary files), removed when it ends.
  std::string scratch = (std::filesystem::temp_directory_path() / "qxvrn-sesion-XXXXXX").string();
  // mkdtemp replaces the X's in place, so scratch then holds the real name. TMPDIR is set
  // afterwards, which makes later uses of temp_directory_path land inside this folder.
  if (!::mkdtemp(scratch.data())) return fail("No se pudo crear la carpeta temporal de la sesión.");
  ::setenv("TMPDIR", scratch.c_str(), 1);
  struct Scratch {
    std::string path;
    ~Scratch() {
      // The error_code overload reports failures without throwing, which a destructor must not do.
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } scratchGoes{scratch};
  folders.push_back(std::filesystem::canonical(scratch));
  // From here on every file the session opens must lie in the host's folders or its own.
  os::setPathPolicy(allowedFolders(folders, denied));
  // "Terminar" in a stop window ends the session's run, not its worker.
  ui::installStopWindow([] {
    // On a thread without a WebDriver, as in an unattended run, the cast gives null and only the
    // throw ends the procedure.
    if (auto* d = dynamic_cast<WebDriver*>(ui::currentDriver())) d->end();
    throw RunEnded();
  });
  // Comes after the path policy and the stop window, so both are in place for whatever the module
  // does at its start.
  module->init(nullptr, nullptr);
  {
    // The worker lives in an inner scope because its callback calls the module, which must outlast
    // it.
    SessionWorker worker([&module](const std::string& name, const std::string& argument) { module->call(name, argument); },
                         [](const std::string& path) {
                           std::string host;
                           if (os::resolvePath(path, os::Access::Read, host).ok()) return std::string();
                           return "La ruta " + path + " está fuera de las carpetas permitidas.";
                         });
    // The host takes the first message as the outcome of the start, so this must precede any
    // answer.
    channel.send({{"ready", true}});
    // Waiting state requests each get a thread (the host lets a session have only a few).
    struct Wait {
      std::thread thread;
      std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Wait> waits;
    // Joins the threads that have set their flag or, with all, every one, waiting for those still
    // busy.
    auto reap = [&waits](bool all) {
      for (auto it = waits.begin(); it != waits.end();) {
        if (all || it->done->load()) {
          it->thread.join();
          it = waits.erase(it);
        } else {
          ++it;
        }
      }
    };
    while (auto request = channel.receive()) {
      json id = request->value("id", json());
      if (request->value("op", "") == "end") break;
      if (request->value("op", "") == "state") {
        reap(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The id was copied out before the request is moved into the thread. The thread uses
        // worker and channel by reference, so it must be joined before either goes.
        std::thread t([&worker, &channel, id, done, r = std::move(*request)] {
          json a = worker.handle(r);
          a["id"] = id;
          channel.send(a);
          // Set after the send, so that reap(false) does not join a thread that is still sending.
          done->store(true);
        });
        waits.push_back({std::move(t), std::move(done)});
        continue;
      }
      json a = worker.handle(*request);
      a["id"] = id;
      channel.send(a);
    }
    // Waiting state threads still use the worker, so they are joined before this scope destroys
    // it.
    worker.driver().end();
    worker.finish();
    reap(true);
  }
  // The module is stopped while the database is still set, and the database is released last.
  module->kill();
  module.reset();
  dict::useDatabase(nullptr);
  return 0;
}

}  // namespace qx::host::web
