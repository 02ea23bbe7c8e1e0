/*
 * Starts a session's process with one end of a socket pair and exchanges JSON messages with it
 * over the other. A single reader thread receives everything: the first message settles start,
 * later ones are matched by id to the callers waiting in call. When the channel ends, the same
 * thread collects the process and wakes everyone. mu_ guards this shared state and cv_ announces
 * its changes.
 */
#include "host/web/worker_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qx::host::web {

using nlohmann::json;

namespace {

// Must agree with the descriptor number the session-worker command passes to runWorker.
constexpr int kChannelFd = 3;
constexpr auto kStartTimeout = std::chrono::seconds(60);

std::string exitText(int status) {
  if (WIFSIGNALED(status))
    return std::string("el proceso de la sesión terminó por la señal ") + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "el proceso de la sesión terminó con el código " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::start(const WorkerLaunch& l, const std::string& user) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::runtime_error("No se pudo iniciar la sesión: sin canal para su proceso.");
  std::vector<std::string> args{l.program, "session-worker"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child gets its end of the channel as fd 3 and nothing else of the host's (clients'
  // sockets, other sessions' channels): every other descriptor above 2 is closed.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 lacks the close-on-exec flag, so it survives into the new program.
  // Output and error stay those of the host.
  posix_spawn_file_actions_adddup2(&fa, fds[1], kChannelFd);
  posix_spawn_file_actions_addclosefrom_np(&fa, kChannelFd + 1);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, l.program.c_str(), &fa, nullptr, argv.data(), environ);
  // The host's copy of the child's end is closed next; while it stayed open, the reader would not
  // see the channel end when the worker dies.
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    // posix_spawn returns the error number, hence strerror(rc) and not errno.
    throw std::runtime_error("No se pudo iniciar el proceso de la sesión (" + l.program + "): " + strerror(rc));
  }
  std::unique_ptr<WorkerProcess> w(new WorkerProcess(pid, fds[0]));
  w->channel_.send({{"database", l.database}, {"user", user}, {"folders", l.folders}, {"denied", l.denied}});
  std::unique_lock lock(w->mu_);
  // Testing alive_ too lets a worker that dies early fail at once instead of after the full 60
  // seconds.
  w->cv_.wait_for(lock, kStartTimeout, [&] { return w->hello_ || !w->alive_; });
  if (!w->hello_ || !w->hello_->value("ready", false)) {
    std::string why = w->hello_ ? w->hello_->value("error", "") : w->because_;
    // stop() locks mu_ itself, and the mutex is not recursive.
    lock.unlock();
    w->stop();
    throw std::runtime_error("No se pudo iniciar la sesión: " + (why.empty() ? "su proceso no respondió" : why));
  }
  return w;
}

WorkerProcess::WorkerProcess(pid_t pid, int fd) : pid_(pid), channel_(fd) {
  // Started in the body because reader_ is declared before mu_, cv_ and the flags, which the
  // thread uses at once.
  reader_ = std::thread([this] { readLoop(); });
}

WorkerProcess::~WorkerProcess() {
  stop();
  if (reader_.joinable()) reader_.join();
}

void WorkerProcess::readLoop() {
  while (auto m = channel_.receive()) {
    std::lock_guard lock(mu_);
    if (!hello_) {
      hello_ = std::move(*m);
    } else if (m->contains("id") && (*m)["id"].is_number_unsigned()) {
      auto it = answers_.find((*m)["id"].get<std::uint64_t>());
      // An id without an entry belongs to a call that has given up; its late answer is dropped.
      if (it != answers_.end()) it->second = std::move(*m);
    }
    cv_.notify_all();
  }
  // The line ended: the worker is gone, or going. Collect it so no zombie is left.
  int status = 0;
  // Waits without the lock, so callers can still time out while the process is ending.
  pid_t r = waitpid(pid_, &status, 0);
  std::lock_guard lock(mu_);
  alive_ = false;
  reaped_ = true;
  // After stop() the reason stays empty, and a failed waitpid leaves no status to describe.
  if (!stopping_ && r == pid_) because_ = exitText(status);
  cv_.notify_all();
}

std::optional<json> WorkerProcess::call(json request, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  if (!alive_) return std::nullopt;
  std::uint64_t id = nextId_++;
  // The slot exists before the request is sent, so even an immediate answer finds its place.
  answers_[id] = std::nullopt;
  request["id"] = id;
  lock.unlock();
  bool sent = channel_.send(request);
  lock.lock();
  if (sent) cv_.wait_for(lock, timeout, [&] { return answers_[id].has_value() || !alive_; });
  // After a timeout or a failed send the slot is still empty, which gives nullopt. An answer that
  // arrived before the worker died is still returned.
  std::optional<json> a = std::move(answers_[id]);
  answers_.erase(id);
  return a;
}

bool WorkerProcess::alive() const {
  std::lock_guard lock(mu_);
  return alive_;
}

std::string WorkerProcess::endedBecause() const {
  std::lock_guard lock(mu_);
  return because_;
}

void WorkerProcess::stop() {
  {
    std::lock_guard lock(mu_);
    // A second caller returns at once, without waiting for the first to finish.
    if (stopping_) return;
    stopping_ = true;
  }
  channel_.send({{"op", "end"}});
  std::unique_lock lock(mu_);
  // The reader sets reaped_ once waitpid returns. SIGKILL cannot be caught, so the wait after it
  // has no time limit.
  if (!cv_.wait_for(lock, std::chrono::seconds(5), [&] { return reaped_; })) {
    ::kill(pid_, SIGKILL);
    cv_.wait(lock, [&] { return reaped_; });
  }
}

}  // namespace qx::host::web
