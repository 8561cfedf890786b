#include "terminal/tmux_clients.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>

#include "os/run_program.h"
#include "os/whole_number.h"

namespace mok {

namespace {

// tmux answers list-clients in a few milliseconds; a server that does not answer within this
// counts as one with no client.
constexpr std::chrono::milliseconds tmux_answer_limit{1000};
// A client's line is its terminal's path, some 12 bytes: far more clients than anyone attaches
// to one session fit in this.
constexpr std::size_t max_tmux_answer = 64 * 1024;
constexpr std::size_t max_tmux_clients = 256;

}  // namespace

std::vector<uint64_t> tmux_client_ttys(const std::string& tmux, const std::string& pane) {
  std::vector<uint64_t> ttys;
  // The socket's path comes first and may itself hold commas.
  const std::size_t last = tmux.rfind(',');
  if (last == std::string::npos || last == 0) return ttys;
  const std::size_t socket_end = tmux.rfind(',', last - 1);
  if (socket_end == std::string::npos || socket_end == 0) return ttys;
  // The pane follows itself into another session (move-pane); where it is not named, the
  // session the pane's shell was started in.
  const auto number = [](const std::string& s) { return whole_number(s, 9).has_value(); };
  std::string target;
  if (pane.size() > 1 && pane[0] == '%' && number(pane.substr(1))) {
    target = pane;
  } else if (number(tmux.substr(last + 1))) {
    target = "$" + tmux.substr(last + 1);
  } else {
    return ttys;
  }
  const std::optional<std::string> listed =
      run_program({"tmux", "-S", tmux.substr(0, socket_end), "list-clients", "-t", target, "-F",
                   "#{client_tty}"},
                  tmux_answer_limit, max_tmux_answer);
  if (!listed) return ttys;
  std::size_t at = 0;
  while (at < listed->size() && ttys.size() < max_tmux_clients) {
    std::size_t end = listed->find('\n', at);
    if (end == std::string::npos) end = listed->size();
    const std::string name = listed->substr(at, end - at);
    at = end + 1;
    // tmux names a client's terminal by its path under /dev.
    if (name.compare(0, 5, "/dev/") != 0) continue;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
      ttys.push_back(static_cast<uint64_t>(st.st_rdev));
    }
  }
  return ttys;
}

}  // namespace mok
