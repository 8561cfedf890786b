// The terminal tests' stage ends what a terminal left running outside its session.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>

#include "terminal_test.h"

namespace mok::testing {
namespace {

// A shell in a session of its own starts a sleep and ends at once, as tmux's client leaves its
// server: the sleep is no child of the terminal's, and ending the shell's session misses it.
TEST(TerminalStage, EndsWhatOutlivedTheProcessThatStartedIt) {
  pid_t left = 0;
  {
    const terminal_stage stage;
    const std::string pid_file = stage.dir.file("pid");
    ASSERT_EQ(
        run_tool({"/bin/sh", "-c", "sleep 600 >/dev/null 2>&1 & echo $! >" + quoted(pid_file)},
                 {"PATH=/usr/bin:/bin"}, stage.dir.file("sh.log")),
        0);
    left = std::stoi(read_file(pid_file).value_or("0"));
    ASSERT_GT(left, 0);
    ASSERT_EQ(::kill(left, 0), 0) << "the sleep should run until the stage ends";
  }
  const bool gone = ::kill(left, 0) != 0 && errno == ESRCH;
  if (!gone) ::kill(left, SIGKILL);
  EXPECT_TRUE(gone) << "the sleep outlived the stage";
}

}  // namespace
}  // namespace mok::testing
