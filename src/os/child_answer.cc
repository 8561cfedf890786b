#include "os/child_answer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace mok {

namespace {

using clock = std::chrono::steady_clock;

// The answer goes framed by its length, so that a child that died halfway through writing it is
// told from one that finished, even where the parent cannot see how the child ended (SIGCHLD
// ignored, as a process may inherit it, reaps children before waitpid sees them).
constexpr std::size_t frame_head = 4;

bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

[[noreturn]] void be_the_child(int out, const std::function<std::string()>& work) {
  std::string answer;
  try {
    answer = work();
  } catch (...) {
    ::_exit(1);
  }
  const auto n = static_cast<uint32_t>(answer.size());
  const char head[frame_head] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                 static_cast<char>(n >> 8), static_cast<char>(n)};
  ::_exit(write_all(out, head, sizeof head) && write_all(out, answer.data(), answer.size()) ? 0
                                                                                            : 1);
}

// Milliseconds left until the deadline, 0 once it has passed.
int remaining_ms(clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

enum class reading { whole, waited_out, failed };

// Reads the child's frame until the pipe's end, which comes once the child has ended: a pipe
// still open means a child still there.
reading read_until_end(int in, clock::time_point deadline, std::size_t max_frame,
                       std::string& frame) {
  for (;;) {
    pollfd p{in, POLLIN, 0};
    const int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && clock::now() < deadline) continue;
    if (ready == 0) return reading::waited_out;
    if (ready < 0) return reading::failed;
    char buffer[4096];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return reading::whole;
    if (n < 0) return reading::failed;
    frame.append(buffer, static_cast<std::size_t>(n));
    if (frame.size() > max_frame) return reading::failed;
  }
}

}  // namespace

child_answer answer_from_child(const std::function<std::string()>& work, std::size_t max_bytes,
                               std::chrono::milliseconds limit) {
  const clock::time_point deadline = clock::now() + limit;
  child_answer result;
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return result;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A parent killed while it waits takes the child with it, rather than leaving it blocked.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
    ::close(pipe_ends[0]);
    be_the_child(pipe_ends[1], work);
  }
  ::close(pipe_ends[1]);
  if (pid < 0) {
    ::close(pipe_ends[0]);
    return result;
  }

  std::string frame;
  const reading r = read_until_end(pipe_ends[0], deadline, frame_head + max_bytes, frame);
  // A child that has not closed the pipe is still there, so the kill reaches it and no other
  // process that took its number; one that has closed it has ended or is ending.
  if (r != reading::whole) ::kill(pid, SIGKILL);
  ::close(pipe_ends[0]);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (r == reading::waited_out) result.how = child_answer::end::waited_out;
  if (r != reading::whole || frame.size() < frame_head) return result;
  const auto byte = [&](std::size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(frame[i]));
  };
  const uint32_t n = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  if (frame.size() - frame_head != n) return result;
  result.how = child_answer::end::answered;
  result.bytes = frame.substr(frame_head);
  return result;
}

}  // namespace mok
