#include "os/ready_wait.h"

#include <poll.h>

#include <cerrno>

namespace mok {

namespace {

using clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, 0 once it has passed; rounded up, so that a poll that
// timed out ended at the deadline, not a fraction of a millisecond before it.
int remaining_ms(clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool wait_ready(int fd, ready_for what, clock::time_point deadline) {
  const short events = what == ready_for::reading ? POLLIN : POLLOUT;
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, remaining_ms(deadline));
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace mok
