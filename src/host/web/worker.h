// A signed-in browser session's own copy of the module: the worker process the host starts at
// sign-in (`qxvrn session-worker`). It holds the session's globals, record buffers, database
// connection and web driver, and answers the requests the host passes on over its channel.
// Nothing is shared with other sessions but the database and the files.
//
// Requests ({"id": n, "op": ...}) and their answers ({"id": n, "status": http status, "body": {}}):
//   {"op": "run", "procedure": P, "globals": [[name, value], ...]}  starts the menu item P
//   {"op": "state", "since": N, "wait": ms}     the driver's state plus "running", "notice"
//   {"op": "event", "lane", "window", "event", "seq"}  an event for the window on top of a lane
//   {"op": "answer", "lane", "dialog", "answer", "seq"} the answer to a lane's dialog
//                                               (refused: 409 with "seq", the number to go on from)
//   {"op": "dismiss", "result"}                 takes a run's result notice off the state
//   {"op": "shown", "lane", "window", "control"} or {"op": "shown", "lane", "dialog"}
//                                               -> {"file"}: what a window shows or a dialog prints
//   {"op": "unattended", "procedure", "argument", "run"}
//                                               runs P with no window, QSF:PROCESO_WEB "Tweb.exe"
//                                               and its RRU rows stamped run -> {"run", "rows"}
//   {"op": "end"}                               closes its windows as cancelled and ends
// The worker first sends {"ready": true} (or {"error": "..."} and ends).
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "host/web/web_driver.h"

namespace qx::host::web {

class SessionWorker {
 public:
  // call runs an exported procedure by name on the calling thread, with its argument.
  using ProcedureCall = std::function<void(const std::string& name, const std::string& argument)>;
  SessionWorker(ProcedureCall call, WebDriver::PathCheck check);
  ~SessionWorker();  // finish()

  // One request (without its id) -> {"status", "body"}. "state" may wait; the others do not.
  nlohmann::json handle(const nlohmann::json& request);
  WebDriver& driver() { return driver_; }
  // Ends every window (closing as cancelled) and waits for the session's threads.
  void finish();

 private:
  ProcedureCall call_;
  WebDriver driver_;
  std::atomic<bool> running_{false};
  std::mutex mu_;
  std::string notice_;

  nlohmann::json dispatch(const nlohmann::json& request);
  nlohmann::json run(const nlohmann::json& request);
  nlohmann::json unattended(const nlohmann::json& request);
  void setNotice(std::string n);
};

// The worker's whole life on the channel fd: takes its launch message from the host
// ({"database", "user", "folders": [...], "denied": file it may never open}), signs the user in,
// loads and starts the module, answers the host until the channel ends or an "end" arrives, then
// stops the module. Returns the exit status. The database's address (it may carry a password)
// never goes on a command line.
int runWorker(int fd);

}  // namespace qx::host::web
