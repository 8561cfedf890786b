// A real tmux server with two sessions, for the tests of what mok takes from tmux: `shown`,
// with a client attached on a pseudo-terminal of the test's, and `detached`, with none.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pseudo_terminal.h"
#include "temp_dir.h"

namespace mok::testing {

class tmux_sessions {
 public:
  tmux_sessions();
  ~tmux_sessions();
  tmux_sessions(const tmux_sessions&) = delete;
  tmux_sessions& operator=(const tmux_sessions&) = delete;

  // Why the server could not be had (no tmux), or empty.
  const std::string& failed() const { return failed_; }

  struct session {
    std::string tmux;  // the TMUX value of a pane of it
    std::string pane;  // TMUX_PANE of that pane
  };
  session shown, detached;
  pid_t client = -1;        // the attached client, whose controlling terminal is `client_tty`
  uint64_t client_tty = 0;  // its device number

 private:
  // tmux with these arguments, as a shell word list; its first line of output.
  std::vector<std::string> environment() const;
  std::optional<std::string> tmux(const std::string& arguments, const std::string& out_name);
  temp_dir dir_;
  std::string socket_;
  pseudo_terminal terminal_{80, 25, 800, 500};
  std::string failed_;
};

}  // namespace mok::testing
