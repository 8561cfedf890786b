#include "os/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace mok {

namespace {

using clock = std::chrono::steady_clock;

int remaining_ms(clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The program's exit status once it has ended by the deadline; otherwise it is killed and
// reaped, and nothing is given.
std::optional<int> reap_by(pid_t pid, clock::time_point deadline) {
  int status = 0;
  // It has closed its output and mostly ended already; one that lingers is looked at every few
  // milliseconds until the deadline.
  for (int pause_ms = 1;; pause_ms = pause_ms < 16 ? pause_ms * 2 : 16) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (remaining_ms(deadline) == 0) break;
    ::poll(nullptr, 0, pause_ms);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> run_program(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit, std::size_t max_output) {
  if (argv.empty()) return std::nullopt;
  const clock::time_point deadline = clock::now() + limit;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return std::nullopt;
  }

  std::string got;
  bool whole = false;
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    const int n = ::poll(&p, 1, remaining_ms(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the deadline
    char buffer[4096];
    const ssize_t r = ::read(out[0], buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      whole = true;
      break;
    }
    if (r < 0) break;
    got.append(buffer, static_cast<std::size_t>(r));
    if (got.size() > max_output) break;
  }
  ::close(out[0]);
  // Past the bound or the deadline the program is not waited for any more.
  const std::optional<int> status = reap_by(pid, whole ? deadline : clock::now());
  if (!whole || !status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return got;
}

}  // namespace mok
