#include "host/web/server.h"

#include <fstream>
#include <sstream>

#include <httplib.h>
#include <sodium.h>

#include "host/web/menu.h"
#include "platform/core/text.h"
#include "suite/dictionary/globals.h"
#include "suite/qsf55/signin.h"

namespace qx::host::web {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kCookie = "qxvrn_sid";
// What a request without a session may fetch.
const std::vector<std::string> kPublic{"login.html", "login.js", "style.css"};

void reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

void fail(httplib::Response& res, int status, const std::string& message) {
  reply(res, status, {{"error", message}});
}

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

bool plainName(const std::string& n) {
  if (n.empty() || n[0] == '.') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  return true;
}

std::optional<json> body(const httplib::Request& req, httplib::Response& res) {
  if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    fail(res, 415, "La petición debe venir en JSON.");
    return std::nullopt;
  }
  json j = json::parse(req.body, nullptr, false);
  if (!j.is_object()) {
    fail(res, 400, "La petición no es un objeto JSON válido.");
    return std::nullopt;
  }
  return j;
}

}  // namespace

Server::Server(ServerOptions options, ProcedureCall call)
    : opt_(std::move(options)),
      call_(std::move(call)),
      files_(opt_.folders.empty() ? std::vector<fs::path>{fs::current_path()} : opt_.folders, opt_.importFolder),
      sessions_(opt_.idle),
      http_(std::make_unique<httplib::Server>()) {
  for (const char* f : {"index.html", "login.html"})
    if (!fs::is_regular_file(opt_.webFolder / f))
      throw std::runtime_error("No se encuentra " + (opt_.webFolder / f).string() +
                               " (indique la carpeta del cliente web con --web).");
  http_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  http_->set_payload_max_length(64u << 20);
  routes();
}

Server::~Server() {
  stop();
  if (reaper_.joinable()) reaper_.join();
}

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
      reaperCv_.wait_for(lock, std::chrono::seconds(5));
      if (!stopping_) sessions_.expire();
    }
  });
  http_->listen_after_bind();
}

void Server::stop() {
  if (stopping_.exchange(true)) return;
  reaperCv_.notify_all();
  sessions_.finishAll();
  http_->stop();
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
    if (mutating && !sameToken(req.get_header_value("X-CSRF-Token"), s->csrf())) {
      fail(res, 403, "Petición rechazada: falta la ficha de seguridad de la sesión.");
      return nullptr;
    }
    return s;
  };

  auto sendFile = [this](const std::string& name, httplib::Response& res) {
    fs::path p = opt_.webFolder / name;
    std::ifstream in(p, std::ios::binary);
    if (!plainName(name) || !in) {
      res.status = 404;
      res.set_content("No encontrado", "text/plain; charset=utf-8");
      return;
    }
    std::ostringstream all;
    all << in.rdbuf();
    res.set_header("Cache-Control", "no-cache");
    res.set_content(all.str(), contentType(p));
  };

  h.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; style-src 'self'; frame-ancestors 'none'");
  });

  h.Get("/", [this, sendFile](const httplib::Request& req, httplib::Response& res) {
    if (!sessions_.find(cookieValue(req), true)) {
      res.set_redirect("/login.html");
      return;
    }
    sendFile("index.html", res);
  });

  h.Get(R"(/([A-Za-z0-9_.\-]+))", [this, sendFile](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    bool open = std::find(kPublic.begin(), kPublic.end(), name) != kPublic.end();
    if (!open && !sessions_.find(cookieValue(req), true)) {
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

  h.Post("/api/login", [this](const httplib::Request& req, httplib::Response& res) {
    auto j = body(req, res);
    if (!j) return;
    std::string user = (*j).value("user", "");
    std::string password = (*j).value("password", "");
    if (rtrimmed(user).empty() || password.empty()) {
      fail(res, 400, "Escriba el usuario y la clave.");
      return;
    }
    if (int wait = throttle_.wait(user)) {
      fail(res, 429, "Demasiados intentos fallidos. Espere " + std::to_string(wait) +
                         " segundos e intente de nuevo.");
      return;
    }
    std::optional<UserState> signed_;
    std::string message;
    {
      // The sign-in sets the process-wide framework state; other sessions get theirs back.
      std::lock_guard lock(signInMu_);
      UserState before = UserState::capture({});
      qsf55::SignInResult r;
      try {
        r = qsf55::signIn(user, password);
      } catch (const std::exception& e) {
        r.ok = false;
        r.message = std::string("No se pudo verificar el usuario: ") + e.what();
      }
      if (r.ok) signed_ = UserState::capture(rtrimmed(user));
      else message = r.message;
      before.apply();
    }
    if (!signed_) {
      throttle_.failed(user);
      fail(res, 401, message.empty() ? "Usuario o clave incorrectos." : message);
      return;
    }
    throttle_.succeeded(user);
    auto s = sessions_.create(std::move(*signed_), [this](const std::string& p) { return files_.check(p); });
    res.set_header("Set-Cookie", std::string(kCookie) + "=" + s->id() + "; Path=/; HttpOnly; SameSite=Strict");
    reply(res, 200, {{"user", s->user().user}, {"csrf", s->csrf()}});
  });

  h.Post("/api/logout", [this, session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    sessions_.remove(s->id());
    res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
    reply(res, 200, {{"ok", true}});
  });

  h.Get("/api/session", [this, session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, false);
    if (!s) return;
    reply(res, 200, {{"user", s->user().user}, {"csrf", s->csrf()}, {"title", moduleMenu().title},
                     {"idle", sessions_.idle().count()}});
  });

  h.Get("/api/menu", [session](const httplib::Request& req, httplib::Response& res) {
    if (!session(req, res, false)) return;
    reply(res, 200, menuJson());
  });

  h.Post("/api/run", [this, session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j) return;
    std::vector<int> path;
    if (j->contains("path") && (*j)["path"].is_array())
      for (const auto& i : (*j)["path"])
        if (i.is_number_integer()) path.push_back(i.get<int>());
    const MenuEntry* e = menuItem(path);
    if (!e) {
      fail(res, 404, "El menú no tiene esa opción.");
      return;
    }
    bool started = s->start([this, e] {
      auto& g = dict::globals();
      g.GLOBALREQUEST = 0;
      g.GLOBALRESPONSE = 0;
      for (const auto& [name, value] : e->globals)
        if (dict::Var* v = dict::findVar(name)) v->setText(value);
      call_(e->procedure);
    });
    if (!started) {
      fail(res, 409, "Hay un procedimiento abierto; ciérrelo antes de abrir otro.");
      return;
    }
    reply(res, 200, {{"ok", true}});
  });

  h.Get("/api/state", [session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, false, false);
    if (!s) return;
    std::uint64_t since = 0;
    try {
      if (req.has_param("since")) since = std::stoull(req.get_param_value("since"));
    } catch (const std::exception&) {
    }
    json st = s->driver().state(since, std::chrono::seconds(15));
    st["running"] = s->running();
    st["notice"] = s->notice();
    reply(res, 200, st);
  });

  h.Post("/api/event", [session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j) return;
    std::string why = s->driver().postEvent(j->value("lane", 0), j->value("window", std::uint64_t{0}),
                                            j->contains("event") ? (*j)["event"] : json());
    if (!why.empty()) {
      fail(res, 409, why);
      return;
    }
    reply(res, 200, {{"ok", true}});
  });

  h.Post("/api/answer", [session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    auto j = body(req, res);
    if (!j) return;
    std::string why = s->driver().answer(j->value("lane", 0), j->value("dialog", std::uint64_t{0}),
                                         j->contains("answer") ? (*j)["answer"] : json());
    if (!why.empty()) {
      fail(res, 409, why);
      return;
    }
    reply(res, 200, {{"ok", true}});
  });

  // A file a window of the session shows (a preview's page, its PDF) or its print dialog prints;
  // no other path can be asked for.
  h.Get("/api/shown", [session](const httplib::Request& req, httplib::Response& res) {
    auto s = session(req, res, false);
    if (!s) return;
    std::string file;
    try {
      int lane = std::stoi(req.get_param_value("lane"));
      if (req.has_param("dialog"))
        file = s->driver().printedFile(lane, std::stoull(req.get_param_value("dialog")));
      else
        file = s->driver().shownFile(lane, std::stoull(req.get_param_value("window")), req.get_param_value("control"));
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

  h.Get("/api/files", [this, session](const httplib::Request& req, httplib::Response& res) {
    if (!session(req, res, false)) return;
    try {
      reply(res, 200, files_.list(req.get_param_value("folder")));
    } catch (const std::invalid_argument& e) {
      fail(res, 403, e.what());
    }
  });

  h.Post("/api/upload", [this, session](const httplib::Request& req, httplib::Response& res) {
    if (!session(req, res, true)) return;
    if (!req.has_file("file")) {
      fail(res, 400, "No llegó ningún archivo.");
      return;
    }
    auto f = req.get_file_value("file");
    try {
      reply(res, 200, {{"path", files_.upload(fs::path(f.filename).filename().string(), f.content)}});
    } catch (const std::invalid_argument& e) {
      fail(res, 400, e.what());
    } catch (const std::exception& e) {
      fail(res, 500, e.what());
    }
  });
}

}  // namespace qx::host::web
