#include "os/ready_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mok {
namespace {

using clock = std::chrono::steady_clock;

struct pipe_pair {
  int read_end = -1, write_end = -1;
  pipe_pair() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~pipe_pair() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
};

TEST(ReadyWait, ReadyAtOnceOrAtTheDeadline) {
  {
    pipe_pair p;
    EXPECT_TRUE(wait_ready(p.write_end, ready_for::writing, clock::now()));
    EXPECT_FALSE(wait_ready(p.read_end, ready_for::reading, clock::now()));
    ASSERT_EQ(::write(p.write_end, "x", 1), 1);
    EXPECT_TRUE(wait_ready(p.read_end, ready_for::reading, clock::now()));
  }
  {
    // A writer gone is a hang-up: the read that follows sees the end.
    pipe_pair p;
    ::close(p.write_end);
    p.write_end = -1;
    EXPECT_TRUE(wait_ready(p.read_end, ready_for::reading, clock::now() + std::chrono::seconds(5)));
  }
}

TEST(ReadyWait, NothingComingWaitsUntilTheDeadline) {
  pipe_pair p;
  const auto start = clock::now();
  EXPECT_FALSE(wait_ready(p.read_end, ready_for::reading, start + std::chrono::milliseconds(50)));
  // Never earlier than the deadline, as the rounding up of what is left keeps it.
  EXPECT_GE(clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace mok
