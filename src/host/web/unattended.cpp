/*
 * Serves the HTTP route by which a caller with a token runs an import without a browser session.
 * The handler checks the token and the procedure first, then settles the file, either uploaded or
 * named in a JSON body, and then starts a worker process, so a refused request costs no process.
 * The worker's reply carries the HTTP status and the body that are sent back.
 */
#include "host/web/unattended.h"

#include <httplib.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "host/api_tokens.h"
#include "host/web/session.h"
#include "platform/core/text.h"
#include "suite/qsf55/signin.h"

namespace qx::host::web {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A run of a big file takes its time; the answer waits for it.
constexpr auto kRunTimeout = std::chrono::minutes(30);

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}
void refuse(httplib::Response& res, int status, const std::string& why) { answer(res, status, {{"error", why}}); }

std::string bearer(const httplib::Request& req) {
  const std::string h = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  // A header with the scheme and nothing after it gives an empty token, like a missing header.
  if (h.size() <= kScheme.size() || !sameName(std::string_view(h).substr(0, kScheme.size()), kScheme)) return {};
  return trimmed(h.substr(kScheme.size()));
}

// The file of name in the import folder, as the worker will open it; empty when name is not a
// plain name of a file there (a symbolic link counts by where it leads).
std::string inImportFolder(const fs::path& folder, const std::string& name) {
  // A name with a folder in it differs from its own last part ("a/b.txt" against "b.txt") and is
  // refused before the disk is touched.
  if (name.empty() || fs::path(name).filename().string() != name || name == "." || name == "..") return {};
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return {};
  const fs::path file = fs::canonical(root / name, ec);
  // Both paths are canonical, so a link in the folder that leads elsewhere has another parent and
  // is refused, while an import folder that is itself reached through a link still matches.
  if (ec || file.parent_path() != root || !fs::is_regular_file(file, ec)) return {};
  return file.string();
}

}  // namespace

bool unattendedCaller(const httplib::Request& req) {
  try {
    // The path is compared first, so other requests cost no token lookup; a lookup that throws
    // counts as no token.
    return req.path.rfind(kUnattendedPath, 0) == 0 && findToken(bearer(req)).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

void addUnattendedRoutes(httplib::Server& http, UnattendedContext c) {
  // The context is copied into the handler, but its file area and worker settings are references:
  // both must outlive the server's routes.
  http.Post(R"(/api/unattended/([A-Za-z0-9_:]+))", [c](const httplib::Request& req, httplib::Response& res) {
    const std::string procedure = upper(req.matches[1].str());
    const std::optional<ApiToken> token = findToken(bearer(req));
    if (!token) return refuse(res, 401, "Falta una ficha válida (Authorization: Bearer).");
    if (!token->allows(procedure)) return refuse(res, 403, "La ficha no permite ejecutar " + procedure + ".");
    if (procedure != "TVRN:WNDIMPMPC") return refuse(res, 404, "El procedimiento " + procedure + " no se ejecuta desatendido.");

    std::string path;
    if (req.has_file("file")) {
      auto f = req.get_file_value("file");
      try {
        // Any folders in the name the client sent are cut off before the upload is stored.
        path = c.files.upload(qsf55::accountKey(token->user), fs::path(f.filename).filename().string(), f.content,
                              c.uploadQuota);
      } catch (const std::invalid_argument& e) {
        return refuse(res, 409, e.what());
      }
    } else {
      // Parsing without exceptions gives a discarded value for bad JSON, which is no object and so
      // ends in the 400 below.
      json j = json::parse(req.body, nullptr, false);
      if (!j.is_object() || !j.contains("file") || !j["file"].is_string())
        return refuse(res, 400, "Indique el archivo: {\"file\": \"NOMBRE\"} o súbalo como \"file\".");
      path = inImportFolder(c.files.importFolder(), j["file"].get<std::string>());
      if (path.empty()) return refuse(res, 403, "El archivo debe ser uno de la carpeta de importación.");
    }

    // A worker of its own: the run shares no session's globals or buffers.
    std::unique_ptr<WorkerProcess> worker;
    try {
      worker = WorkerProcess::start(c.worker, token->user);
    } catch (const std::exception& e) {
      return refuse(res, 503, e.what());
    }
    const std::string run = randomToken().substr(0, 32);
    auto a = worker->call({{"op", "unattended"}, {"procedure", procedure}, {"argument", path}, {"run", run}}, kRunTimeout);
    // Stopped before the answer is looked at, so a run that timed out does not leave its worker
    // behind.
    worker->stop();
    if (!a) return refuse(res, 500, "La ejecución desatendida no terminó.");
    // A reply that names no status is passed on as a 500.
    answer(res, a->value("status", 500), a->value("body", json::object()));
  });
}

}  // namespace qx::host::web
