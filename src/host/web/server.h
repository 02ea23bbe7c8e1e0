// The browser front end's HTTP(S) server: the static files of web/ and the JSON API the front end
// speaks. Nothing but the sign-in page, its assets and the sign-in call is served to a request
// without a live session; every request that changes state must carry the session's CSRF token
// in the X-CSRF-Token header. Each session's procedures run in a worker process of its own
// (worker.h): the server checks the request and passes it on.
//
// API (JSON bodies; errors answer {"error": "..."} in Spanish with a 4xx status):
//   POST /api/login {"user", "password"}  -> {"user", "csrf"} and the session cookie
//   POST /api/logout                       ends the session
//   GET  /api/session                      -> {"user", "csrf", "title", "idle"}
//   GET  /api/menu                         -> menu.h's menuJson()
//   POST /api/run {"path": [g, i, ...]}    starts the menu item in the session's worker
//   GET  /api/state?since=N                -> web_driver.h's state plus "running", "notice"
//                                             (waits up to 15 s for a version above N)
//   POST /api/event {"lane", "window", "event", "seq"}   an event for the window on top of a lane
//   POST /api/answer {"lane", "dialog", "answer", "seq"} the answer to a lane's dialog
//                                          (seq: the session's next number, web_driver.h; a
//                                          refusal answers 409 with the number to go on from)
//   POST /api/dismiss {"id"}               takes a run's result notice off the state
//   GET  /api/download?path=P              a file of the allowed folders (a result's file)
//   GET  /icons/NAME.svg                   a button picture
//   GET  /api/files?folder=F               a folder of the file area (file_area.h)
//   POST /api/upload (multipart "file")    -> {"path"}: the file, now in the import folder
//
// What a client can make the server hold is bounded: request heads by the HTTP library, bodies by
// route (a few KiB before sign-in), JSON nesting, the sign-in throttle's table, the threads.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/web/file_area.h"
#include "host/web/menu.h"
#include "host/web/session.h"
#include "host/web/signin_throttle.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qx::host::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::filesystem::path webFolder;
  SessionLimits sessions;
  std::vector<std::filesystem::path> folders;  // the file dialog's folders
  std::filesystem::path importFolder = "importar";
  std::uintmax_t uploadQuota = 64u << 20;  // bytes of uploads kept per user
  std::string tlsCert, tlsKey;             // both set: HTTPS
  std::vector<std::string> names;          // host names the Host header may carry besides the address
  WorkerLaunch worker;                     // how a session's worker starts (folders filled in here)
  BuiltCheck built;                        // which menu procedures are built; empty: all of them
};

class Server {
 public:
  // Throws std::runtime_error (Spanish) when the web folder, a file folder, the certificate or
  // its key is missing or unusable.
  explicit Server(ServerOptions options);
  ~Server();

  // Binds the address; false when it cannot. Then port() is the bound port.
  bool bind();
  int port() const { return port_; }
  bool secure() const { return !opt_.tlsCert.empty(); }
  // Serves until stop(). REQUIRES: bind() succeeded.
  void serve();
  // Ends every session (their windows close as cancelled, their workers end), then the server.
  void stop();

 private:
  ServerOptions opt_;
  FileArea files_;
  SessionStore sessions_;
  SignInThrottle throttle_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread reaper_;
  std::mutex reaperMu_;
  std::condition_variable reaperCv_;

  void routes();
  bool allowedHost(const std::string& hostHeader) const;
  std::string cookie(const std::string& value, bool expire = false) const;
};

}  // namespace qx::host::web
