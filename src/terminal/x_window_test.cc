#include "terminal/x_window.h"

#include <gtest/gtest.h>

#include <chrono>

#include "silent_x_server.h"

namespace mok {
namespace {

// Without an X server (Wayland, a console, ssh) nothing is measured and nothing waits.
TEST(XWindow, NoDisplayGivesNoSize) {
  for (const char* display : {"", ":9999", "unix:/nonexistent/X0", "garbage"}) {
    SCOPED_TRACE(display);
    const x_window_reply r = x_window_sizes(display, {0x200001, 0}, std::chrono::seconds(5));
    ASSERT_EQ(r.sizes.size(), 2u);
    EXPECT_FALSE(r.sizes[0]);
    EXPECT_FALSE(r.sizes[1]);
    EXPECT_FALSE(r.waited_out);
  }
}

// An X server that takes the connection and never answers is given up at the limit; the bound
// checked is a wide one around it, against a wait that hangs.
TEST(XWindow, AServerThatNeverAnswersIsGivenUp) {
  const testing::silent_x_server x;
  ASSERT_FALSE(x.display().empty());
  const auto start = std::chrono::steady_clock::now();
  const x_window_reply r = x_window_sizes(x.display(), {0x200001}, std::chrono::milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(r.waited_out);
  ASSERT_EQ(r.sizes.size(), 1u);
  EXPECT_FALSE(r.sizes[0]);
}

}  // namespace
}  // namespace mok
