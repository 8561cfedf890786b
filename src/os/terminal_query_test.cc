#include "os/terminal_query.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace mok {
namespace {

// What the terminal (the test, at the master side) sends when asked, and what the child, whose
// controlling terminal the pseudo-terminal is, must then get.
struct exchange {
  const char* name;
  std::string typed_before;  // typed before mok asks: nothing is asked
  std::string sent;          // the terminal's bytes once asked: answers and typing mixed
  bool asked;
  std::string answer;  // what the taker found, "-" for none
  std::string line;    // the line the child reads afterwards
};

// Bytes read from the master until `wanted` came or a second passed.
std::string read_master(int master, const std::string& wanted) {
  std::string got;
  while (got.find(wanted) == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// A child on its own session with the pseudo-terminal as its controlling terminal asks it,
// then reads a line of input; it writes both, after a NUL, to `report`.
void run_child(const std::string& slave, const std::string& report) {
  ::setsid();
  const int fd = ::open(slave.c_str(), O_RDWR);
  if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(3);
  struct stat st {};
  ::fstat(fd, &st);
  std::string answer = "-";
  ask_terminal(
      st.st_rdev, "\x1b[16t",
      [&answer](std::string& received) -> std::optional<std::string> {
        const std::size_t at = received.find("\x1b[6;23;11t");
        if (at == std::string::npos) return std::nullopt;
        received.erase(at, 10);
        answer = "cell";
        return answer;
      },
      std::chrono::milliseconds(3000));
  // Within a deadline, so that input never handed back fails the test rather than hangs it.
  char line[256];
  pollfd p{fd, POLLIN, 0};
  const ssize_t n = ::poll(&p, 1, 2000) == 1 ? ::read(fd, line, sizeof line) : 0;
  std::ofstream(report) << answer << '\0' << std::string(line, n > 0 ? n : 0);
  ::_exit(0);
}

TEST(TerminalQuery, TheAnswerIsTakenAndEveryTypedByteHandedBack) {
  if (std::ifstream("/proc/sys/dev/tty/legacy_tiocsti").get() == '0') {
    GTEST_SKIP() << "the kernel does not let input be handed back (dev.tty.legacy_tiocsti 0)";
  }
  const exchange cases[] = {
      {"the answer alone", "",
       "\x1b[6;23;11t\x1b[?62;1;4c"
       "done\n",
       true, "cell", "done\n"},
      {"typing around the answer", "", "ab\x1b[6;23;11tc\x1b[A\n\x1b[?62;1;4c", true, "cell",
       "abc\x1b[A\n"},
      {"no cell size answered", "", "x\n\x1b[?62;1;4c", true, "-", "x\n"},
      {"typed ahead: nothing asked", "ls\n", "", false, "-", "ls\n"},
  };
  for (const exchange& c : cases) {
    SCOPED_TRACE(c.name);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    const std::string slave = ::ptsname(master);
    const std::string report =
        std::string(::testing::TempDir()) + "terminal-query-" + std::to_string(::getpid());
    ::unlink(report.c_str());
    // Opened here too, so that what was typed ahead stays while the child opens it.
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!c.typed_before.empty()) {
      ASSERT_EQ(::write(master, c.typed_before.data(), c.typed_before.size()),
                static_cast<ssize_t>(c.typed_before.size()));
      // The kernel moves bytes from the master to the slave's input queue a moment later; the
      // child must find them waiting, as typing done before a run is.
      int waiting = 0;
      for (int tries = 0; tries < 2000; ++tries) {
        if (::ioctl(held, FIONREAD, &waiting) == 0 &&
            waiting >= static_cast<int>(c.typed_before.size())) {
          break;
        }
        ::usleep(1000);
      }
      ASSERT_GE(waiting, static_cast<int>(c.typed_before.size()));
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) run_child(slave, report);
    std::string got = read_master(master, c.asked ? "\x1b[c" : "never");
    EXPECT_EQ(got.find("\x1b[16t\x1b[c") != std::string::npos, c.asked) << got;
    if (!c.sent.empty()) {
      ASSERT_EQ(::write(master, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(report, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t nul = text.find('\0');
    ASSERT_NE(nul, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, nul), c.answer);
    EXPECT_EQ(text.substr(nul + 1), c.line);
    ::unlink(report.c_str());
    ::close(held);
    ::close(master);
  }
}

}  // namespace
}  // namespace mok
