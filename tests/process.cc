#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace mok::testing {

pid_t spawn_process(const child_setup& setup) {
  std::vector<std::string> argv_s = setup.argv;
  std::vector<std::string> env_s = setup.env;
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int mode = O_WRONLY | O_CREAT | (setup.append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, setup.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, setup.out.c_str(), mode, 0600);
  if (setup.err.empty()) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, setup.err.c_str(), mode, 0600);
  }
  if (setup.fd_3 >= 0) posix_spawn_file_actions_adddup2(&actions, setup.fd_3, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  // posix_spawnp looks names up on this process's PATH; the tests give paths or their own PATH.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return spawned == 0 ? pid : -1;
}

int wait_process(pid_t pid, int timeout_ms) {
  if (pid <= 0) return -1;
  if (timeout_ms >= 0) {
    // A descriptor of the process becomes readable when it ends, so the wait is one poll with
    // a timeout rather than a loop of sleeps.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      int ready = 0;
      while ((ready = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
      }
      ::close(pidfd);
      if (ready == 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        wait_process(pid);
        return -2;
      }
    }
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace mok::testing
