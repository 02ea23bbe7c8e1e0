// The browser front end's HTTP server: the static files of web/ and the JSON API the front end
// speaks. Nothing but the sign-in page, its assets and the sign-in call is served to a request
// without a live session; every request that changes state must carry the session's CSRF token
// in the X-CSRF-Token header.
//
// API (JSON bodies; errors answer {"error": "..."} in Spanish with a 4xx status):
//   POST /api/login {"user", "password"}  -> {"user", "csrf"} and the session cookie
//   POST /api/logout                       ends the session
//   GET  /api/session                      -> {"user", "csrf", "title", "idle"}
//   GET  /api/menu                         -> menu.h's menuJson()
//   POST /api/run {"path": [g, i, ...]}    starts the menu item on a thread of the session
//   GET  /api/state?since=N                -> web_driver.h's state plus "running", "notice"
//                                             (waits up to 15 s for a version above N)
//   POST /api/event {"lane", "window", "event"}   an event for the window on top of a lane
//   POST /api/answer {"lane", "dialog", "answer"} the answer to a lane's dialog
//   GET  /api/files?folder=F               a folder of the file area (file_area.h)
//   POST /api/upload (multipart "file")    -> {"path"}: the file, now in the import folder
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/web/file_area.h"
#include "host/web/session.h"

namespace httplib {
class Server;
}

namespace qx::host::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::filesystem::path webFolder;
  std::chrono::seconds idle{30 * 60};
  std::vector<std::filesystem::path> folders;  // the file dialog's folders
  std::filesystem::path importFolder = "importar";
};

// Runs an exported procedure by name on the calling thread.
using ProcedureCall = std::function<void(const std::string& exportedName)>;

class Server {
 public:
  // Throws std::runtime_error (Spanish) when the web folder or a file folder is missing.
  Server(ServerOptions options, ProcedureCall call);
  ~Server();

  // Binds the address; false when it cannot. Then port() is the bound port.
  bool bind();
  int port() const { return port_; }
  // Serves until stop(). REQUIRES: bind() succeeded.
  void serve();
  // Ends every session (their windows close as cancelled, their threads end), then the server.
  void stop();

 private:
  ServerOptions opt_;
  ProcedureCall call_;
  FileArea files_;
  SessionStore sessions_;
  SignInThrottle throttle_;
  std::mutex signInMu_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread reaper_;
  std::mutex reaperMu_;
  std::condition_variable reaperCv_;

  void routes();
};

}  // namespace qx::host::web
