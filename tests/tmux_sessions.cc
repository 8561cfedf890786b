/*
 * Starts a tmux server on a socket in a temporary folder, asks it for what a pane of each session
 * would see, then attaches a client through a pseudo-terminal. Each tmux command is a process
 * whose output goes to a file there. If the server or client does not come up, the reason stays in
 * failed_.
 */
#include "tmux_sessions.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "process.h"

namespace mok::testing {

namespace {

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

std::vector<std::string> tmux_sessions::environment() const {
  const char* path = ::getenv("PATH");
  return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "TERM=xterm",
          "HOME=" + dir_.path()};
}

// Empty optional when tmux fails, an empty string when it succeeds and prints nothing. The shell
// parses the arguments, so a format such as #{pid} needs quotes, or # would begin a comment.
std::optional<std::string> tmux_sessions::tmux(const std::string& arguments,
                                               const std::string& out_name) {
  const std::string out = dir_.file(out_name);
  child_setup setup;
  setup.argv = {"sh", "-c", "exec tmux -S '" + socket_ + "' " + arguments};
  setup.env = environment();
  setup.out = out;
  const pid_t pid = spawn_process(setup);
  if (wait_process(pid, 10000) != 0) return std::nullopt;
  return first_line(read_file(out).value_or(""));
}

tmux_sessions::tmux_sessions() : socket_(dir_.file("tmux.sock")) {
  std::optional<std::string> server;
  if (!tmux("-f /dev/null new-session -d -s detached -x 80 -y 25 'sleep 600'", "start") ||
      !tmux("new-session -d -s shown -x 80 -y 25 'sleep 600'", "start-shown") ||
      !(server = tmux("display -p '#{pid}'", "pid"))) {
    failed_ = "no tmux server could be started";
    return;
  }
  for (auto [s, name] : {std::pair{&shown, "shown"}, std::pair{&detached, "detached"}}) {
    const std::string id =
        tmux(std::string("display -p -t ") + name + " '#{session_id}'", "id").value_or("$");
    // With session id $1 and server pid 4242, the value is "<socket>,4242,1": substr(1) drops the
    // dollar sign, and the fallback "$" leaves that field empty.
    s->pane = tmux(std::string("display -p -t ") + name + " '#{pane_id}'", "pane").value_or("");
    s->tmux = socket_ + "," + *server + "," + id.substr(1);
  }
  // The client's terminal becomes its controlling one: it starts in a session of its own.
  const int fd = terminal_.take_terminal();
  const std::string tty = ::ttyname(fd);
  struct stat st {};
  ::fstat(fd, &st);
  client_tty = st.st_rdev;
  child_setup setup;
  setup.argv = {"tmux", "-S", socket_, "attach", "-t", "shown"};
  setup.env = environment();
  setup.in = setup.out = tty;
  client = spawn_process(setup);
  ::close(fd);
  for (int i = 0; i < 200; ++i) {
    if (!tmux("list-clients -t shown -F '#{client_tty}'", "clients").value_or("").empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  failed_ = "no client attached to the tmux server";
}

// The server goes first, because its client ends with it. The guard keeps the initial -1 from
// kill, where it would mean every process.
tmux_sessions::~tmux_sessions() {
  tmux("kill-server", "killed");
  if (client > 0) {
    if (wait_process(client, 5000) == -2) ::kill(client, SIGKILL);
  }
}

}  // namespace mok::testing
