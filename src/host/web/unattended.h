// The unattended calls of another system (the suite's web server): POST
// /api/unattended/TVRN:WNDIMPMPC with "Authorization: Bearer <token>" (api_tokens.h) runs the loan
// import as the token's user, in a worker process of its own (worker.h) that no session shares,
// with QSF:PROCESO_WEB = "Tweb.exe" for that run only. The body names a file already in the import
// folder ({"file": "NAME"}) or uploads it (multipart "file", stored in the import folder). The
// answer is the run's RRU rows: {"run": id, "rows": ["...", ...]}.
//
// Refused: no token or an unknown or revoked one (401), a token of other procedures (403), a name
// outside the import folder (403), no file (400).
#pragma once
#include <string>

#include "host/web/file_area.h"
#include "host/web/worker_process.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace qx::host::web {

struct UnattendedContext {
  FileArea& files;
  const WorkerLaunch& worker;
  std::uintmax_t uploadQuota;
};

// The procedures that may be called so.
inline constexpr const char* kUnattendedPath = "/api/unattended/";

void addUnattendedRoutes(httplib::Server& http, UnattendedContext context);
// True when the request carries a live API token (its body may then be an upload).
bool unattendedCaller(const httplib::Request& req);

}  // namespace qx::host::web
