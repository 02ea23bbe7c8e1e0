// `qxvrn serve`: the browser front end. Loads the module, INIT, serves web/ and the API on
// loopback (unless --listen says otherwise) until SIGINT or SIGTERM, then ends every session and
// calls KILL.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <thread>

#include "host/module_loader.h"
#include "host/subcommands.h"
#include "host/web/menu.h"
#include "host/web/server.h"
#include "host/web/web_driver.h"
#include "platform/db/database.h"
#include "platform/ui/driver.h"
#include "platform/ui/stop_window.h"
#include "suite/dictionary/database.h"

#ifndef QXVRN_WEB_DIR
#define QXVRN_WEB_DIR "web"
#endif

namespace qx::host {

namespace {

const char* kUsage =
    "Uso: qxvrn serve [--listen DIRECCION:PUERTO] [--web CARPETA] [--idle MINUTOS]\n"
    "                 [--folder CARPETA]... [--import CARPETA]\n";

bool parse(const std::vector<std::string>& args, web::ServerOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--listen") {
      if (!value(v)) return false;
      auto colon = v.rfind(':');
      if (colon == std::string::npos) return false;
      o.host = v.substr(0, colon);
      try {
        o.port = std::stoi(v.substr(colon + 1));
      } catch (const std::exception&) {
        return false;
      }
      if (o.host.empty() || o.port < 0 || o.port > 65535) return false;
    } else if (a == "--web") {
      if (!value(v)) return false;
      o.webFolder = v;
    } else if (a == "--idle") {
      if (!value(v)) return false;
      try {
        int m = std::stoi(v);
        if (m < 1) return false;
        o.idle = std::chrono::minutes(m);
      } catch (const std::exception&) {
        return false;
      }
    } else if (a == "--folder") {
      if (!value(v)) return false;
      o.folders.emplace_back(v);
    } else if (a == "--import") {
      if (!value(v)) return false;
      o.importFolder = v;
    } else {
      return false;
    }
  }
  return true;
}

int serve(const HostOptions& opts, const std::vector<std::string>& args) {
  web::ServerOptions o;
  if (const char* w = std::getenv("QXVRN_WEB")) o.webFolder = w;
  else o.webFolder = QXVRN_WEB_DIR;
  if (!parse(args, o)) {
    std::cerr << kUsage;
    return 2;
  }
  // SIGINT and SIGTERM go to one waiting thread, never into a worker mid-request.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    dict::useDatabase(db::open(opts.db));
    auto module = LoadedModule::load();
    for (const std::string& p : web::menuProcedures())
      if (!module->find(p)) throw std::runtime_error("El menú nombra " + p + ", que el módulo no exporta.");
    // "Terminar" in a stop window ends the run of that session, not the server of every user.
    ui::installStopWindow([] {
      if (auto* d = dynamic_cast<web::WebDriver*>(ui::currentDriver())) d->end();
      throw web::RunEnded();
    });
    module->init(nullptr, nullptr);
    {
      web::Server server(o, [&module](const std::string& name) { module->call(name); });
      if (!server.bind()) {
        std::cerr << "No se pudo escuchar en " << o.host << ":" << o.port << ".\n";
        module->kill();
        return 1;
      }
      std::thread waiter([&server, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        std::cout << "QXVRN: deteniendo el servidor...\n" << std::flush;
        server.stop();
      });
      std::cout << "QXVRN: atendiendo en http://" << o.host << ":" << server.port() << "/\n" << std::flush;
      server.serve();
      // serve() also returns when listening failed; the waiter must not outlive the server.
      pthread_kill(waiter.native_handle(), SIGTERM);
      waiter.join();
    }
    module->kill();
    dict::useDatabase(nullptr);
    std::cout << "QXVRN: servidor detenido.\n" << std::flush;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace

QXVRN_SUBCOMMAND("serve", "[--listen DIRECCION:PUERTO] [--web CARPETA] [--idle MINUTOS] [--folder CARPETA]... [--import CARPETA]",
                 "sirve el menú del módulo en el navegador (por omisión en 127.0.0.1:8080)", serve);

}  // namespace qx::host
