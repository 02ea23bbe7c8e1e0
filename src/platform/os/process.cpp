/*
 * Spawns a program with both output streams on pipes, collects them until each reaches its end,
 * then reaps the child for its exit status.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace qx::os {

ProgramResult runProgram(const std::vector<std::string>& argv) {
  ProgramResult r;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return r;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // dup2 clears close-on-exec on descriptors 1 and 2, so the child keeps these copies while the
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  // An empty standard input keeps the program from waiting on the caller's terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends had to be closed before this point: while one stays open, read never
  // reports the end of the stream.
  if (rc == 0) {
    r.started = true;
    // Both pipes are read together, so a program that fills one never blocks on it.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.output, &r.errors};
    int open = 2;
    while (open > 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // poll skips negative descriptors, so a finished stream drops out while the other goes
          // on.
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; death by a signal gives -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  ::close(out[0]);
  ::close(err[0]);
  return r;
}

}  // namespace qx::os
