#include "terminal/tmux_clients.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tmux_sessions.h"

namespace mok {
namespace {

// Only the clients attached to the console's own session show it: a client of another session
// of the same server does not, and a session with none is shown nowhere.
TEST(TmuxClients, TheTerminalsOfTheClientsOfTheConsolesSession) {
  const testing::tmux_sessions tmux;
  if (!tmux.failed().empty()) GTEST_SKIP() << tmux.failed();
  const std::vector<uint64_t> client = {tmux.client_tty}, none;
  struct test_case {
    const char* name;
    std::string tmux, pane;
    std::vector<uint64_t> ttys;
  };
  const test_case cases[] = {
      {"the attached session's pane", tmux.shown.tmux, tmux.shown.pane, client},
      {"the attached session, no pane named", tmux.shown.tmux, "", client},
      {"a pane of the detached session", tmux.detached.tmux, tmux.detached.pane, none},
      {"the detached session, no pane named", tmux.detached.tmux, "", none},
      {"the pane over the session it started in", tmux.shown.tmux, tmux.detached.pane, none},
      {"no session", tmux.shown.tmux.substr(0, tmux.shown.tmux.rfind(',') + 1), "", none},
      {"a session that is none", tmux.shown.tmux + "x", "", none},
      {"no socket", "/nonexistent/tmux,1,0", "%0", none},
      {"nothing", "", "", none},
      {"no commas", "/tmp/tmux-0/default", "", none},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tmux_client_ttys(c.tmux, c.pane), c.ttys);
  }
}

}  // namespace
}  // namespace mok
