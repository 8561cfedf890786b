// A run that asks kitty's socket or the X server and gets no answer ends within its bound, goes on
// without the answer and says so in one line: an X server that takes the connection and never
// answers, and a kitty that is stopped, cost a run its bound and no more.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_kitty.h"
#include "mok_process.h"
#include "pseudo_terminal.h"
#include "silent_x_server.h"

namespace mok::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr long long x_window = 0x600007;

// kitty that lists one OS window, X window x_window, whose window 7 has the process at the
// other end of the connection in its foreground, and takes every background it is sent.
void serve_as_kitty(int fd) {
  const std::string in = fake_kitty::read_messages(fd);
  ucred peer{};
  socklen_t length = sizeof peer;
  ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length);
  std::string reply = "{\"ok\": true}";
  if (in.find("\"cmd\":\"ls\"") != std::string::npos) {
    const std::string pid = std::to_string(peer.pid);
    reply = "{\"ok\": true, \"data\": \"[{\\\"id\\\": 1, \\\"platform_window_id\\\": " +
            std::to_string(x_window) +
            ", \\\"tabs\\\": [{\\\"is_active_tab\\\": true, \\\"windows\\\": [{\\\"id\\\": 7, "
            "\\\"pid\\\": " +
            pid + ", \\\"columns\\\": 80, \\\"lines\\\": 25, \\\"foreground_processes\\\": " +
            "[{\\\"pid\\\": " + pid + "}]}]}]}]\"}";
  }
  const std::string bytes = "\x1bP@kitty-cmd" + reply + "\x1b\\";
  // --show asks for no answer, and may have closed its end.
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A kitty that is stopped: its socket takes connections into the kernel's queue and nothing
// more.
class stopped_kitty {
 public:
  explicit stopped_kitty(const std::string& name) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    std::memcpy(sun.sun_path + 1, name.data() + 1, name.size() - 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sun), length), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
  }
  ~stopped_kitty() { ::close(fd_); }
  stopped_kitty(const stopped_kitty&) = delete;
  stopped_kitty& operator=(const stopped_kitty&) = delete;

 private:
  int fd_ = -1;
};

struct timed_result {
  process_result r;
  std::chrono::steady_clock::duration took;
  std::string terminal;  // what reached the console's terminal
};

// Runs mok in kitty as far as its variables tell (or in the terminal `extra` tells), on a
// terminal of 10x20 cells.
class TerminalWait : public ::testing::Test {
 protected:
  timed_result run(const std::vector<std::string>& args, const std::string& display,
                   std::optional<std::vector<std::string>> extra = std::nullopt) {
    pseudo_terminal tty(80, 25, 800, 500);
    const int terminal = tty.take_terminal();
    mok_env env = env_in(dir);
    env.console = ::ttyname(terminal);
    env.timeout_ms = 30000;
    env.extra = extra.value_or(std::vector<std::string>{"TERM=xterm-kitty", "KITTY_WINDOW_ID=7",
                                                        "KITTY_LISTEN_ON=unix:" + kitty_name,
                                                        "WINDOWID=" + std::to_string(x_window)});
    if (!display.empty()) env.extra.push_back("DISPLAY=" + display);
    const auto start = std::chrono::steady_clock::now();
    timed_result t{run_mok(args, env), {}, {}};
    t.took = std::chrono::steady_clock::now() - start;
    ::close(terminal);
    t.terminal = tty.received();
    return t;
  }

  temp_dir dir;
  const std::string kitty_name = "@mok-wait-test-" + std::to_string(::getpid());
};

// Each kind of run, with the bound of its own: a painting run waits as long as it waits for
// kitty's answer, --show and --daily after the day's picture (the run at every shell start)
// a second.  The slack is wide, for a loaded machine; a run that hangs is killed at 30 s.
TEST_F(TerminalWait, AnXServerThatNeverAnswers) {
  const silent_x_server x;
  ASSERT_FALSE(x.display().empty());
  const fake_kitty kitty(kitty_name, serve_as_kitty);
  struct test_case {
    std::vector<std::string> args;
    int bound_s;
  };
  const test_case cases[] = {{{"/S00f"}, 5}, {{"--show"}, 1}, {{"--daily"}, 1}};
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const int before = x.connections();
    const timed_result t = run(c.args, x.display());
    EXPECT_FALSE(t.r.timed_out);
    EXPECT_EQ(t.r.status, 0);
    EXPECT_EQ(t.r.err, "mok: the X server did not answer within " + std::to_string(c.bound_s) +
                           " s; the picture starts at the window's corner, not at kitty's cells\n");
    EXPECT_GE(t.took, seconds(c.bound_s));
    EXPECT_LT(t.took, seconds(3 * c.bound_s + 2));
    EXPECT_EQ(x.connections(), before + 1) << "one question to the X server, one wait";
  }
}

// rxvt-unicode's variables with an X server that never answers: the window cannot be told
// rxvt-unicode's, so it gets no picture, nor a colour its TERM says it would keep; the run ends
// within its bound and says so.
TEST_F(TerminalWait, AnXServerThatNeverAnswersRxvtUnicodesWindow) {
  const silent_x_server x;
  ASSERT_FALSE(x.display().empty());
  struct test_case {
    std::vector<std::string> args;
    int bound_s;
  };
  const test_case cases[] = {{{"/S00f"}, 5}, {{"--show"}, 1}};
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const int before = x.connections();
    const timed_result t =
        run(c.args, x.display(),
            {{"TERM=rxvt-unicode-256color", "WINDOWID=" + std::to_string(x_window)}});
    EXPECT_FALSE(t.r.timed_out);
    EXPECT_EQ(t.r.status, 0);
    EXPECT_EQ(t.r.err, "mok: the X server did not answer within " + std::to_string(c.bound_s) +
                           " s; the window could not be told rxvt-unicode's, and got no picture\n");
    EXPECT_GE(t.took, seconds(c.bound_s));
    EXPECT_LT(t.took, seconds(3 * c.bound_s + 2));
    EXPECT_EQ(x.connections(), before + 1) << "one question to the X server, one wait";
    EXPECT_EQ(t.terminal.find("\x1b]20;"), std::string::npos) << "a picture";
    EXPECT_EQ(t.terminal.find("\x1b]11;"), std::string::npos) << "a background colour";
  }
}

// A stopped kitty costs a painting run the bound of kitty's list; the picture then goes in the
// cells over the terminal.
TEST_F(TerminalWait, AStoppedKitty) {
  const stopped_kitty kitty(kitty_name);
  const timed_result t = run({"/S00f"}, "");
  EXPECT_FALSE(t.r.timed_out);
  EXPECT_EQ(t.r.status, 0);
  EXPECT_EQ(t.r.err,
            "mok: kitty did not answer on its socket within 5 s; the display went over the "
            "terminal instead\n");
  EXPECT_GE(t.took, seconds(5));
  EXPECT_LT(t.took, seconds(17));
  EXPECT_NE(t.terminal.find("a=T,f=100"), std::string::npos) << "no picture in the cells";
}

}  // namespace
}  // namespace mok::testing
