/*
 * Answers browsers over HTTP and hands what their users do to the worker process of each session.
 * A request first meets the pre-routing handler, which judges its Host header and declared length.
 * A session route then finds the session by its cookie, asks for the CSRF token where something
 * may change, and answers from the server's own data or goes through pass() to the worker. The
 * calls come in the order constructor, bind(), serve(); stop(), from another thread, ends serve().
 * Meanwhile a reaper thread expires sessions.
 */
#include "host/web/server.h"
#include "host/web/unattended.h"

#include <arpa/inet.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include <httplib.h>
#include <sodium.h>

#include "host/web/allowed_folders.h"
#include "host/web/menu.h"
#include "host/web/thread_pool.h"
#include "platform/core/text.h"
#include "suite/dictionary/table.h"
#include "suite/qsf55/signin.h"

namespace qx::host::web {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCookie = "qxvrn_sid";
// What a request without a session may fetch.
const std::vector<std::string> kPublic{"login.html", "login.js", "style.css"};
// The procedures whose files a user may upload: the imports and the import parameters.
const std::vector<std::string> kImporters{"TVRN:WNDIMPAUS", "TVRN:WNDGRBTUR", "TVRN:WNDIMPMPC", "TVRN:FRMNIP"};

constexpr std::size_t kAnonymousBody = 8u << 10;  // the sign-in body is a few hundred bytes
constexpr std::size_t kSessionBody = 1u << 20;    // events and answers
constexpr int kJsonDepth = 32;
constexpr auto kPollWait = std::chrono::seconds(15);
// Further polls of the same session are answered without waiting, so one session holds at most two
// request threads for the long wait.
constexpr int kPollsPerSession = 2;
constexpr auto kWorkerAnswer = std::chrono::seconds(10);

// Invalid UTF-8 in body is replaced instead of making dump() throw, so a file name in another
// encoding cannot turn an answer into a 500. no-store keeps session data out of the browser's
// cache.
void reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

void fail(httplib::Response& res, int status, const std::string& message) {
  reply(res, status, {{"error", message}});
}

// Splits the header at semicolons: "a=1; qxvrn_sid=abc" gives "a=1" and, trimmed of its space,
// "qxvrn_sid=abc", whose value is "abc". The first match counts; without one the result is empty.
std::string cookieValue(const httplib::Request& req) {
  std::string all = req.get_header_value("Cookie");
  std::string key = std::string(kCookie) + "=";
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    std::string part = trimmed(std::string_view(all).substr(pos, end - pos));
    if (part.rfind(key, 0) == 0) return part.substr(key.size());
    pos = end + 1;
  }
  return {};
}

// sodium_memcmp() takes the same time wherever the two differ, so timing tells nothing of the
// token. It compares one given length, hence the size test first. Two empty tokens do not match.
bool sameToken(const std::string& a, const std::string& b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

const char* contentType(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".pdf") return "application/pdf";
  return "application/octet-stream";
}

// With no slash and no leading dot, a name can be neither a path nor ".." nor a hidden file. The
// cast matters, as isalnum() is undefined for the negative values a plain char may hold.
bool plainName(const std::string& n) {
  if (n.empty() || n[0] == '.') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  return true;
}

// How deeply arrays and objects nest in a JSON text (strings skipped).
int nesting(const std::string& text) {
  // most is the deepest point reached: {"a":[1,{"b":"]"}]} gives 3, as the bracket inside the
  // string is not counted.
  int depth = 0, most = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

// On nullopt the error answer is already in res, so callers just return.
std::optional<json> body(const httplib::Request& req, httplib::Response& res) {
  if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    fail(res, 415, "La petición debe venir en JSON.");
    return std::nullopt;
  }
  // Text nested too deep never reaches the parser; it becomes a null value and fails the object
  // test like text that does not parse.
  json j = nesting(req.body) > kJsonDepth ? json() : json::parse(req.body, nullptr, false);
  if (!j.is_object()) {
    fail(res, 400, "La petición no es un objeto JSON válido.");
    return std::nullopt;
  }
  return j;
}

// The members a request must have, of the types it must have; else a 400.
bool typed(const json& j, std::initializer_list<std::pair<const char*, json::value_t>> members,
           httplib::Response& res) {
  for (auto [name, type] : members) {
    auto it = j.find(name);
    bool ok = it != j.end();
    // The parser stores 5 as unsigned and -5 as signed. Comparing types exactly would refuse a
    // lane of 5, so number_integer takes both, while number_unsigned refuses negatives.
    if (ok && type == json::value_t::number_unsigned) ok = it->is_number_unsigned();
    else if (ok && type == json::value_t::number_integer) ok = it->is_number_integer();
    else if (ok) ok = it->type() == type;
    if (!ok) {
      fail(res, 400, std::string("La petición no trae \"") + name + "\" como corresponde.");
      return false;
    }
  }
  return true;
}

bool loopback(const std::string& host) {
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
  return host == "localhost";
}

bool ipLiteral(const std::string& host) {
  in_addr a4{};
  in6_addr a6{};
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

// True when user holds a right to one of the import procedures.
bool mayUpload(const std::string& user) {
  // The user's DER rows are searched only under the application this INS record names. Without the
  // record nobody may upload.
  dict::Table ins(dict::tableDef("INS"));
  ins.rec().setText("CLAVE", "APLICACION");
  if (!ins.fetch("INSLLAVE")) return false;
  // Procedure names are registered in any case ("Tvrn:WndImpAus").
  dict::Table der(dict::tableDef("DER"));
  der.query(dict::Query().eq("USUARIO", user).eq("APLICACION", ins.rec().text("VALOR")).orderByKey("DERLLAVE"));
  while (der.next())
    if (std::find(kImporters.begin(), kImporters.end(), upper(rtrimmed(der.rec().text("PROCESO")))) != kImporters.end())
      return true;
  return false;
}

}  // namespace

// files_ and sessions_ read opt_, since options has been moved from. With no folder given, the
// working directory is allowed beside the import folder.
Server::Server(ServerOptions options)
    : opt_(std::move(options)),
      files_(opt_.folders.empty() ? std::vector<fs::path>{fs::current_path()} : opt_.folders, opt_.importFolder),
      sessions_(opt_.sessions) {
  for (const char* f : {"index.html", "login.html"})
    if (!fs::is_regular_file(opt_.webFolder / f))
      throw std::runtime_error("No se encuentra " + (opt_.webFolder / f).string() +
                               " (indique la carpeta del cliente web con --web).");
  if (secure()) {
    auto tls = std::make_unique<httplib::SSLServer>(opt_.tlsCert.c_str(), opt_.tlsKey.c_str());
    if (!tls->is_valid())
      throw std::runtime_error("No se pudo usar el certificado " + opt_.tlsCert + " con la clave " + opt_.tlsKey + ".");
    http_ = std::move(tls);
  } else {
    http_ = std::make_unique<httplib::Server>();
  }
  // Workers get the canonical roots of files_ in place of the folders as typed, so the file dialog
  // and the workers go by the same list. This must precede routes(), which passes opt_.worker on.
  opt_.worker.folders.clear();
  for (const fs::path& r : files_.roots()) opt_.worker.folders.push_back(r.string());
  http_->new_task_queue = [] { return new ElasticPool(8, 512); };
  // A client must send each part of its request within this time, and may keep an idle
  // connection only briefly.
  http_->set_read_timeout(std::chrono::seconds(5));
  http_->set_write_timeout(std::chrono::seconds(5));
  http_->set_keep_alive_timeout(5);
  http_->set_keep_alive_max_count(100);
  http_->set_tcp_nodelay(true);
  // The bound for all requests: the larger of an upload and a session's JSON, with 64 KiB of room
  // for the multipart wrapping. The pre-routing handler sets narrower limits by kind of request.
  http_->set_payload_max_length(std::max<std::uintmax_t>(opt_.uploadQuota, kSessionBody) + (64u << 10));
  routes();
}

// The reaper uses sessions_ and its lock, so it is joined before they are destroyed. It is
// joinable only if serve() ran.
Server::~Server() {
  stop();
  if (reaper_.joinable()) reaper_.join();
}

// allowedHost() compares with port_, so it must hold the port really bound, also when 0 asked for
// any free one.
bool Server::bind() {
  if (opt_.port == 0) {
    port_ = http_->bind_to_any_port(opt_.host);
    return port_ > 0;
  }
  if (!http_->bind_to_port(opt_.host, opt_.port)) return false;
  port_ = opt_.port;
  return true;
}

void Server::serve() {
  reaper_ = std::thread([this] {
    std::unique_lock lock(reaperMu_);
    while (!stopping_) {
      // Wakes after 5 seconds, or sooner when stop() notifies; the second look at stopping_ keeps
      // that wake from starting another round of expiry.
      reaperCv_.wait_for(lock, std::chrono::seconds(5));
      if (!stopping_) sessions_.expire();
    }
  });
  http_->listen_after_bind();
}

void Server::stop() {
  // exchange() lets one caller through. The signal thread and the destructor may both come here,
  // and the later one returns at once.
  if (stopping_.exchange(true)) return;
  reaperCv_.notify_all();
  sessions_.finishAll();
  http_->stop();
}

// Takes "Localhost:8080" apart into "Localhost" and ":8080", and "[::1]:8080" into "::1" and
// ":8080"; the colon stays with the port. A page elsewhere can have its own name resolve to this
// machine, and the Host header is where that shows.
bool Server::allowedHost(const std::string& header) const {
  std::string name = header, port;
  if (!name.empty() && name.front() == '[') {
    auto close = name.find(']');
    if (close == std::string::npos) return false;
    port = name.substr(close + 1);
    name = name.substr(1, close - 1);
  } else if (auto colon = name.rfind(':'); colon != std::string::npos) {
    port = name.substr(colon);
    name = name.substr(0, colon);
  }
  // Browsers leave the port out when it is the scheme's default, so a header without one is
  // accepted.
  if (!port.empty() && port != ":" + std::to_string(port_)) return false;
  name = lower(name);
  if (name.empty()) return false;
  if (std::find(opt_.names.begin(), opt_.names.end(), name) != opt_.names.end()) return true;
  if (name == lower(opt_.host)) return true;
  if (loopback(opt_.host)) return loopback(name);
  // On every address of the machine: its addresses as such; a name only when configured.
  return (opt_.host == "0.0.0.0" || opt_.host == "::") && ipLiteral(name);
}

// Secure is added only under HTTPS, as browsers generally withhold such a cookie from plain HTTP.
// HttpOnly hides the id from scripts, which get the CSRF token in JSON answers instead. Max-Age=0
// makes the browser drop the cookie.
std::string Server::cookie(const std::string& value, bool expire) const {
  return std::string(kCookie) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" + (secure() ? "; Secure" : "") +
         (expire ? "; Max-Age=0" : "");
}

void Server::routes() {
  auto& h = *http_;

  // A session for the request, or a 401 (403 for a missing or wrong CSRF token when mutating).
  auto session = [this](const httplib::Request& req, httplib::Response& res, bool mutating,
                        bool touch = true) -> std::shared_ptr<Session> {
    auto s = sessions_.find(cookieValue(req), touch);
    if (!s) {
      fail(res, 401, "La sesión terminó. Ingrese de nuevo.");
      return nullptr;
    }
    // The browser attaches the cookie by itself, but this header has to be set by a script that
    // was given the token, so the cookie alone is not enough.
    if (mutating && !sameToken(req.get_header_value("X-CSRF-Token"), s->csrf())) {
      fail(res, 403, "Petición rechazada: falta la ficha de seguridad de la sesión.");
      return nullptr;
    }
    return s;
  };

  // Passes a request to the session's worker and its answer to the browser. A worker that died
  // took the session along: the page's next look at the state shows why, with no window left;
  // after that the session is gone.
  auto pass = [this](Session& s, json request, httplib::Response& res, std::chrono::milliseconds timeout) {
    // Read before the request is moved into the call below.
    const bool state = request.value("op", "") == "state";
    const std::uint64_t since = request.value("since", std::uint64_t{0});
    if (auto a = s.worker().call(std::move(request), timeout)) {
      json body = a->value("body", json::object());
      if (state && body.contains("version") && body["version"].is_number_unsigned()) s.version = body["version"];
      reply(res, a->value("status", 500), body);
      return;
    }
    std::string why = s.worker().endedBecause();
    std::string text = why.empty() ? "La sesión no respondió y terminó. Ingrese de nuevo."
                                   : "La sesión terminó por una falla grave (" + why + "). Ingrese de nuevo.";
    // With s.version at 7, a page asking since 7 gets a version 8 made here, with the notice and
    // no lanes. s.version stays 7, so the next request, since 8, fails this test and goes on to
    // the 401.
    if (state && since <= s.version) {
      reply(res, 200, {{"version", s.version + 1}, {"lanes", json::array()}, {"running", false}, {"notice", text}});
      return;
    }
    // Time to read the notice before the page leaves for the sign-in.
    if (state) std::this_thread::sleep_for(timeout - kWorkerAnswer);
    // The sleep above lasts as long as the poll was allowed to wait: 25 - 10 = 15 seconds, or none
    // for one over the limit. The handler's shared_ptr keeps s alive after its removal.
    sessions_.remove(s.id());
    fail(res, 401, text);
  };

  // name: a path below the web folder, each part a plain name.
  auto sendFile = [this](const fs::path& name, httplib::Response& res) {
    fs::path p = opt_.webFolder / name;
    std::ifstream in(p, std::ios::binary);
    bool plain = !name.empty();
    // Tested part by part, so the icon path of four names passes while ".." or a hidden name
    // anywhere in it fails. A refused name and a missing file get the same 404.
    for (const fs::path& part : name) plain = plain && plainName(part.string());
    if (!plain || !in) {
      res.status = 404;
      res.set_content("No encontrado", "text/plain; charset=utf-8");
      return;
    }
    std::ostringstream all;
    all << in.rdbuf();
    res.set_header("Cache-Control", "no-cache");
    res.set_content(all.str(), contentType(p));
  };

  // Before a body is read: the Host header, and how much body this request may bring.
  h.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!allowedHost(req.get_header_value("Host"))) {
      fail(res, 421, "Este servidor no atiende ese nombre.");
      return httplib::Server::HandlerResponse::Handled;
    }
    // A chunked body announces no length, and the limit below is judged by the announced one.
    if (req.has_header("Transfer-Encoding")) {
      fail(res, 411, "La petición debe indicar su longitud.");
      return httplib::Server::HandlerResponse::Handled;
    }
    std::size_t length = 0;
    try {
      if (req.has_header("Content-Length")) length = std::stoull(req.get_header_value("Content-Length"));
    } catch (const std::exception&) {
      fail(res, 400, "La longitud de la petición no es válida.");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Without a session a body may have 8 KiB, with one 1 MiB; a session's upload or an unattended
    // caller may bring the quota plus 64 KiB.
    std::uintmax_t limit = kAnonymousBody;
    if (sessions_.find(cookieValue(req), false))
      limit = req.path == "/api/upload" ? opt_.uploadQuota + (64u << 10) : kSessionBody;
    else if (unattendedCaller(req))
      limit = opt_.uploadQuota + (64u << 10);
    if (length > limit) {
      fail(res, 413, limit == kAnonymousBody ? "La petición es demasiado grande." : "El archivo es demasiado grande.");
      // The refused body is left unread, and on a kept connection its bytes would be taken for the
      // next request.
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  h.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    // Scripts and styles load only from this server, and inline ones are refused, so the pages
    // must keep theirs in separate files.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; style-src 'self'; frame-ancestors 'none'");
  });

  // A fault of the server is told in general terms; its details stay out of the answer.
  h.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    fail(res, 500, "Error interno del servidor.");
  });

  h.Get("/", [this, sendFile](const httplib::Request& req, httplib::Response& res) {
    if (!sessions_.find(cookieValue(req), true)) {
      res.set_redirect("/login.html");
      return;
    }
    sendFile("index.html", res);
  });

  // The button pictures: the icon set installed beside the front end (scripts/bootstrap).
  h.Get(R"(/icons/([a-z0-9\-]+\.svg))", [this, sendFile](const httplib::Request& req, httplib::Response& res) {
    if (!sessions_.find(cookieValue(req), true)) {
      res.status = 401;
      res.set_content("Ingrese primero", "text/plain; charset=utf-8");
      return;
    }
    sendFile(fs::path("node_modules") / "bootstrap-icons" / "icons" / std::string(req.matches[1]), res);
  });

  h.Get(R"(/([A-Za-z0-9_.\-]+))", [this, sendFile](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    // The pattern takes no slash, so paths under /api/ do not match this route. Names outside
    // kPublic need a session.
    bool open = std::find(kPublic.begin(), kPublic.end(), name) != kPublic.end();
    if (!open && !sessions_.find(cookieValue(req), true)) {
      // A page request is led to the sign-in. A script or style gets a 401, since a redirect would
      // hand it the sign-in page's HTML.
      if (name.size() > 5 && name.substr(name.size() - 5) == ".html") {
        res.set_redirect("/login.html");
      } else {
        res.status = 401;
        res.set_content("Ingrese primero", "text/plain; charset=utf-8");
      }
      return;
    }
    sendFile(name, res);
  });

  addUnattendedRoutes(h, {files_, opt_.worker, opt_.uploadQuota});

  // The order matters: the throttle is asked before the password is checked, each check then
  // reports failed() or succeeded(), and a session is created only once its worker has started.
  h.Post("/api/login", [this](const httplib::Request& req, httplib::Response& res) {
    auto j = body(req, res);
    if (!j) return;
    if (!typed(*j, {{"user", json::value_t::string}, {"password", json::value_t::string}}, res)) return;
    std::string user = (*j)["user"], password = (*j)["password"];
    if (rtrimmed(user).empty() || password.empty()) {
      fail(res, 400, "Escriba el usuario y la clave.");
      return;
    }
    // account is the key for the throttle and for the ownership of uploads; the worker and the
    // rights lookup get lookupName(user) instead.
    const std::string account = qsf55::accountKey(user);
    if (int wait = throttle_.begin(account, req.remote_addr)) {
      fail(res, 429, "Demasiados intentos fallidos. Espere " + std::to_string(wait) +
                         (wait == 1 ? " segundo" : " segundos") + " e intente de nuevo.");
      return;
    }
    qsf55::SignInResult r;
    try {
      r = qsf55::checkPassword(user, password);
    } catch (const std::exception& e) {
      // A check that throws becomes a refusal, so begin() is still followed by failed().
      r = {false, std::string("No se pudo verificar el usuario: ") + e.what()};
    }
    if (!r.ok) {
      throttle_.failed(account, req.remote_addr);
      fail(res, 401, r.message);
      return;
    }
    throttle_.succeeded(account, req.remote_addr);
    // A sign-in always gets a new id: the session the browser came with, if any, ends.
    if (std::string old = cookieValue(req); !old.empty()) sessions_.remove(old);
    std::unique_ptr<WorkerProcess> worker;
    try {
      // The browser's older session is gone by now. If the worker does not start, no new one is
      // made and no cookie is set, so the user must sign in again.
      worker = WorkerProcess::start(opt_.worker, qsf55::lookupName(user));
    } catch (const std::exception& e) {
      fail(res, 503, e.what());
      return;
    }
    auto s = sessions_.create(account, qsf55::lookupName(user), std::move(worker));
    res.set_header("Set-Cookie", cookie(s->id()));
    reply(res, 200, {{"user", s->user()}, {"csrf", s->csrf()}});
  });

  h.Post("/api/logout", [this, session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    sessions_.remove(s->id());
    res.set_header("Set-Cookie", cookie("", true));
    reply(res, 200, {{"ok", true}});
  });

  // Gives a page loaded anew the CSRF token again, which a script's memory loses on a reload.
  h.Get("/api/session", [this, session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, false);
    if (!s) return;
    reply(res, 200, {{"user", s->user()}, {"csrf", s->csrf()}, {"title", moduleMenu().title},
                     {"idle", std::chrono::duration_cast<std::chrono::minutes>(sessions_.limits().idle).count()}});
  });

  h.Get("/api/menu", [this, session](const httplib::Request& req, httplib::Response& res) {
    if (!session(req, res, false)) return;
    reply(res, 200, menuJson(opt_.built));
  });

  // The browser names a place in the menu, not a procedure: [3, 1] becomes TVRN:BRWCCM with
  // GLO:STRING99 set to VT. What this route can run is thus bounded by moduleMenu().
  h.Post("/api/run", [session, pass](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j || !typed(*j, {{"path", json::value_t::array}}, res)) return;
    std::vector<int> path;
    for (const auto& i : (*j)["path"]) {
      if (!i.is_number_integer()) {
        fail(res, 400, "La petición no trae \"path\" como corresponde.");
        return;
      }
      path.push_back(i.get<int>());
    }
    const MenuEntry* e = menuItem(path);
    if (!e) {
      fail(res, 404, "El menú no tiene esa opción.");
      return;
    }
    // Pairs in an array, such as ["GLO:STRING99", "VT"], because a json object sorts its keys and
    // would lose the order in which they are to be set.
    json globals = json::array();
    for (const auto& [name, value] : e->globals) globals.push_back({name, value});
    pass(*s, {{"op", "run"}, {"procedure", e->procedure}, {"globals", globals}}, res, kWorkerAnswer);
  });

  h.Get("/api/state", [session, pass](const httplib::Request& req, httplib::Response& res) {
    // Looked up with touch off: a page polls without its user doing anything, and that should not
    // count as use of the session.
    auto s = session(req, res, false, false);
    if (!s) return;
    std::uint64_t since = 0;
    if (req.has_param("since")) {
      const std::string v = req.get_param_value("since");
      if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos) {
        fail(res, 400, "El parámetro since no es un número.");
        return;
      }
      since = std::stoull(v);
    }
    // A page may wait for a change; a session gets only a few waiting at once.
    struct Waiting {
      Session& s;
      bool counted;
      // The count includes this poll, so the first two get true and a third gets false, with a
      // wait of 0.
      explicit Waiting(Session& x) : s(x), counted(++x.polls <= kPollsPerSession) {}
      // Runs however the handler ends, so a poll that throws gives its place back.
      ~Waiting() { --s.polls; }
    } waiting(*s);
    auto wait = waiting.counted ? std::chrono::milliseconds(kPollWait) : std::chrono::milliseconds(0);
    // waiting lives until this returns, so the poll counts for its whole duration. The worker is
    // told to wait at most 15 seconds and has 10 more to answer, 25 in all.
    pass(*s, {{"op", "state"}, {"since", since}, {"wait", wait.count()}}, res, wait + kWorkerAnswer);
  });

  h.Post("/api/event", [session, pass](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j || !typed(*j, {{"lane", json::value_t::number_integer}, {"window", json::value_t::number_unsigned},
                          {"event", json::value_t::object}}, res))
      return;
    (*j)["op"] = "event";
    // op is set after the check and replaces whatever the body brought under that name, so the
    // worker sees an event. The other members go on unchanged.
    pass(*s, std::move(*j), res, kWorkerAnswer);
  });

  h.Post("/api/answer", [session, pass](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j || !typed(*j, {{"lane", json::value_t::number_integer}, {"dialog", json::value_t::number_unsigned}}, res))
      return;
    // Built anew from the members named here, so others in the body are dropped. A missing answer
    // goes on as null and a missing seq as 0.
    json a = {{"op", "answer"}, {"lane", (*j)["lane"]}, {"dialog", (*j)["dialog"]},
              {"answer", j->contains("answer") ? (*j)["answer"] : json()}, {"seq", j->value("seq", json(0))}};
    pass(*s, std::move(a), res, kWorkerAnswer);
  });

  // A file a window of the session shows (a preview's page, its PDF) or its print dialog prints;
  // no other path can be asked for.
  h.Get("/api/shown", [session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, false);
    if (!s) return;
    std::string file;
    try {
      json ask = {{"op", "shown"}, {"lane", std::stoi(req.get_param_value("lane"))}};
      if (req.has_param("dialog")) ask["dialog"] = std::stoull(req.get_param_value("dialog"));
      else ask.update({{"window", std::stoull(req.get_param_value("window"))}, {"control", req.get_param_value("control")}});
      // The path comes from the worker, not from the request. A missing or non-numeric parameter
      // makes stoi() or stoull() throw, which leaves file empty and ends in the 404 below, as does
      // a worker that gives no answer.
      if (auto a = s->worker().call(std::move(ask), kWorkerAnswer)) file = a->value("body", json::object()).value("file", "");
    } catch (const std::exception&) {
    }
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) {
      fail(res, 404, "El archivo ya no se muestra.");
      return;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (req.has_param("download"))
      res.set_header("Content-Disposition", "attachment; filename=\"" + fs::path(file).filename().string() + "\"");
    res.set_header("Cache-Control", "no-store");
    res.set_content(all.str(), contentType(fs::path(file)));
  });

  h.Post("/api/dismiss", [session, pass](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j || !typed(*j, {{"id", json::value_t::number_unsigned}}, res)) return;
    pass(*s, {{"op", "dismiss"}, {"result", (*j)["id"]}}, res, kWorkerAnswer);
  });

  // A run's result file (web_driver.h), when it lies in the allowed folders.
  std::vector<fs::path> denied;
  if (!opt_.worker.denied.empty()) denied.push_back(fs::weakly_canonical(opt_.worker.denied));
  h.Get("/api/download", [this, session, allowed = allowedFolders(files_.roots(), std::move(denied))](
                             const httplib::Request& req, httplib::Response& res) {
    if (!session(req, res, false)) return;
    std::string path = req.get_param_value("path");
    // allowed() rewrites path to the file it resolves to, so the lines below open what was judged,
    // not the text that was asked for.
    if (Status why = allowed(path, os::Access::Read); !why.ok()) {
      fail(res, 403, why.text);
      return;
    }
    std::ifstream in(path, std::ios::binary);
    // An allowed folder passes the policy too, and opening a folder for reading can succeed on
    // Linux, hence the test for a regular file.
    if (path.empty() || !fs::is_regular_file(path) || !in) {
      fail(res, 404, "El archivo " + path + " no existe.");
      return;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string name;
    // These characters would end or break the quoted header value, so a"b.txt is sent as a_b.txt.
    for (char c : fs::path(path).filename().string())
      name += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_content(all.str(), "application/octet-stream");
  });

  h.Get("/api/files", [this, session](const httplib::Request& req, httplib::Response& res) {
    if (!session(req, res, false)) return;
    try {
      reply(res, 200, files_.list(req.get_param_value("folder")));
    } catch (const std::invalid_argument& e) {
      fail(res, 404, e.what());
    }
  });

  h.Post("/api/upload", [this, session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    // Read from the database at each upload, so a right granted during the session counts without
    // a new sign-in.
    if (!mayUpload(s->user())) {
      fail(res, 403, "No tiene derecho a ninguna importación; no puede subir archivos.");
      return;
    }
    if (!req.has_file("file")) {
      fail(res, 400, "No llegó ningún archivo.");
      return;
    }
    auto f = req.get_file_value("file");
    try {
      // The client may send a path as the file name. Only its last part is kept, "datos/mayo.txt"
      // becoming "mayo.txt", and upload() judges that.
      reply(res, 200, {{"path", files_.upload(s->account(), fs::path(f.filename).filename().string(), f.content,
                                              opt_.uploadQuota)}});
    } catch (const std::invalid_argument& e) {
      fail(res, 409, e.what());
    } catch (const std::exception& e) {
      fail(res, 500, e.what());
    }
  });
}

}  // namespace qx::host::web
