// `qxvrn serve`: the browser front end. Serves web/ and the API on loopback (unless --listen says
// otherwise) until SIGINT or SIGTERM, then ends every session. Each session's module runs in a
// worker process of its own (worker.h), started at sign-in.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <set>
#include <thread>

#include "host/module_loader.h"
#include "host/subcommands.h"
#include "host/web/menu.h"
#include "host/web/server.h"
#include "platform/core/text.h"
#include "platform/db/database.h"
#include "suite/dictionary/database.h"

#ifndef QXVRN_WEB_DIR
// Used when neither QXVRN_WEB nor --web names a folder; this fallback is relative to the working
// directory.
#define QXVRN_WEB_DIR "web"
#endif

namespace qx::host {

namespace {

namespace fs = std::filesystem;

const char* kUsage =
    "Uso: qxvrn serve [--listen DIRECCION:PUERTO] [--web CARPETA] [--idle MINUTOS] [--lifetime HORAS]\n"
    "                 [--folder CARPETA]... [--import CARPETA] [--upload-quota MIB]\n"
    "                 [--tls-cert ARCHIVO --tls-key ARCHIVO | --insecure] [--name NOMBRE]...\n";

// stoi() stops at the first character it cannot use, so comparing used with the size refuses "10x"
// (2 of 3 read). It throws on text without a number or beyond int, which also gives false. out may
// have changed even when the result is false.
bool number(const std::string& v, int& out, int least) {
  try {
    std::size_t used = 0;
    out = std::stoi(v, &used);
    return used == v.size() && out >= least;
  } catch (const std::exception&) {
    return false;
  }
}

// On false, serve() prints the usage and returns 2. An option given twice keeps its last value,
// except --folder and --name, which add up.
bool parse(const std::vector<std::string>& args, web::ServerOptions& o, bool& insecure) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    int n = 0;
    if (a == "--insecure") {
      insecure = true;
      continue;
    }
    // Every option but --insecure takes a value, so it is fetched once here, which also moves i
    // past it.
    if (!value(v)) return false;
    if (a == "--listen") {
      // Split at the last colon, as an IPv6 address has colons of its own: "[::1]:8080" gives port
      // 8080 and, once the brackets are off, host "::1". Port 0 is accepted and makes bind() take
      // any free port.
      auto colon = v.rfind(':');
      if (colon == std::string::npos || !number(v.substr(colon + 1), o.port, 0) || o.port > 65535) return false;
      o.host = v.substr(0, colon);
      if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
      if (o.host.empty()) return false;
    } else if (a == "--web") {
      o.webFolder = v;
    } else if (a == "--idle") {
      if (!number(v, n, 1)) return false;
      o.sessions.idle = std::chrono::minutes(n);
    } else if (a == "--lifetime") {
      if (!number(v, n, 1)) return false;
      o.sessions.lifetime = std::chrono::hours(n);
    } else if (a == "--folder") {
      o.folders.emplace_back(v);
    } else if (a == "--import") {
      o.importFolder = v;
    } else if (a == "--upload-quota") {
      if (!number(v, n, 1)) return false;
      // MiB to bytes: 50 becomes 52,428,800.
      o.uploadQuota = static_cast<std::uintmax_t>(n) << 20;
    } else if (a == "--tls-cert") {
      o.tlsCert = v;
    } else if (a == "--tls-key") {
      o.tlsKey = v;
    } else if (a == "--name") {
      // Server::allowedHost() lowers the name it receives and compares exactly, so these must be
      // lower case too.
      o.names.push_back(lower(v));
    } else {
      return false;
    }
  }
  return o.tlsCert.empty() == o.tlsKey.empty();
}

bool loopbackListen(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// The SQLite file of the database, which no session may open as one of its files.
std::string databaseFile(const std::string& db) {
  // A database reached by such an address has no local file to deny to the sessions.
  if (db.rfind("postgresql:", 0) == 0 || db.rfind("postgres:", 0) == 0) return {};
  std::string path = db.rfind("sqlite:", 0) == 0 ? db.substr(7) : db;
  std::error_code ec;
  // Resolved, because allowedFolders() compares it with resolved paths.
  fs::path c = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? std::string() : c.string();
}

int serve(const HostOptions& opts, const std::vector<std::string>& args) {
  web::ServerOptions o;
  if (const char* w = std::getenv("QXVRN_WEB")) o.webFolder = w;
  else o.webFolder = QXVRN_WEB_DIR;
  bool insecure = false;
  if (!parse(args, o, insecure)) {
    std::cerr << kUsage;
    return 2;
  }
  if (o.tlsCert.empty() && !insecure && !loopbackListen(o.host)) {
    std::cerr << "Para atender en " << o.host
              << " más allá de este equipo use --tls-cert y --tls-key (HTTPS), o --insecure si la red es de confianza.\n";
    return 2;
  }
  // The workers are this same program.
  std::error_code ec;
  o.worker.program = fs::read_symlink("/proc/self/exe", ec).string();
  if (ec) {
    std::cerr << "No se encuentra el programa qxvrn para las sesiones.\n";
    return 1;
  }
  o.worker.database = opts.db;
  o.worker.denied = databaseFile(opts.db);
  // SIGINT and SIGTERM go to one waiting thread, never into a worker mid-request.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A thread inherits the mask of its creator, so this comes before the server's threads start. A
  // thread with these signals open would let their default action end the process without ending
  // the sessions.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    {
      // Fail at start-up, not at each sign-in, when the module does not fit the menu.
      auto module = LoadedModule::load();
      // The names are copied out, so that o.built works after module is gone at the end of this
      // block.
      std::set<std::string> built;
      for (const std::string& p : web::menuProcedures()) {
        // A name the module does not export stops the start, while one exported but not built
        // stays in the menu, marked as unavailable.
        if (!module->find(p)) throw std::runtime_error("El menú nombra " + p + ", que el módulo no exporta.");
        if (module->built(p)) built.insert(p);
      }
      o.built = [built](const std::string& p) { return built.count(p) > 0; };
    }
    // Set before the server exists and taken away only after the inner block has destroyed it,
    // since request handlers read tables through it.
    dict::useDatabase(db::open(opts.db, db::OpenMode::Existing));
    {
      web::Server server(o);
      // Done before the waiter exists: returning past a thread not yet joined would terminate the
      // program.
      if (!server.bind()) {
        std::cerr << "No se pudo escuchar en " << o.host << ":" << o.port << ".\n";
        return 1;
      }
      std::thread waiter([&server, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        std::cout << "QXVRN: deteniendo el servidor...\n" << std::flush;
        server.stop();
      });
      // Shows port() rather than o.port, which is 0 when any free port was asked for.
      std::cout << "QXVRN: atendiendo en " << (server.secure() ? "https" : "http") << "://" << o.host << ":"
                << server.port() << "/\n"
                << std::flush;
      server.serve();
      // serve() also returns when listening failed; the waiter must not outlive the server.
      pthread_kill(waiter.native_handle(), SIGTERM);
      waiter.join();
    }
    dict::useDatabase(nullptr);
    std::cout << "QXVRN: servidor detenido.\n" << std::flush;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace

QXVRN_SUBCOMMAND("serve",
                 "[--listen DIRECCION:PUERTO] [--web CARPETA] [--idle MINUTOS] [--lifetime HORAS] [--folder CARPETA]... "
                 "[--import CARPETA] [--upload-quota MIB] [--tls-cert ARCHIVO --tls-key ARCHIVO | --insecure] [--name NOMBRE]...",
                 "sirve el menú del módulo en el navegador (por omisión en 127.0.0.1:8080)", serve);

}  // namespace qx::host
