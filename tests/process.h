// Processes a test starts: one way to start them, in a session of their own, and one way to
// wait for them with a bound.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mok::testing {

struct child_setup {
  std::vector<std::string> argv;  // argv[0] a path, or a name looked for on the PATH of env
  std::vector<std::string> env;   // "NAME=value" entries: the whole environment
  std::string in = "/dev/null";   // standard input
  std::string out = "/dev/null";  // standard output, made or emptied
  std::string err;                // standard error; empty: with standard output
  bool append = false;            // out and err appended to rather than emptied
  int fd_3 = -1;                  // when not -1, becomes the process's descriptor 3
};

// Starts the process in a session of its own, so that it finds no terminal of the test's as its
// own and can be ended with all it started.  The process id, or -1.
pid_t spawn_process(const child_setup& setup);

// Waits for the process: its exit status or 128 + the signal that ended it; -1 when there is
// none to wait for.  With a timeout (milliseconds, -1 for none) one poll bounds the wait, and a
// process still running then is killed with its whole session, giving -2.
int wait_process(pid_t pid, int timeout_ms = -1);

}  // namespace mok::testing
