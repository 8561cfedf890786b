#include "os/terminal_query.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "os/held_signals.h"
#include "os/text_file.h"

namespace mok {

namespace {

constexpr const char* attributes_request = "\x1b[c";
// Bytes read at most: answers are a few dozen bytes, and a user types few in the while.
constexpr std::size_t max_received = 4096;

// Where the answer to the attributes request, ESC [ ? digits and semicolons c, lies in what
// came: its first byte and the byte after it, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> attributes_answer(const std::string& s) {
  for (std::size_t at = s.find("\x1b[?"); at != std::string::npos; at = s.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == ';')) {
      ++end;
    }
    if (end < s.size() && s[end] == 'c') return std::pair{at, end + 1};
  }
  return std::nullopt;
}

// Whether input may be handed back: Linux before 6.2 always lets a process do it on its
// controlling terminal; later ones only where dev.tty.legacy_tiocsti is 1.
bool input_can_be_handed_back() {
  const std::optional<std::string> setting =
      read_regular_file("/proc/sys/dev/tty/legacy_tiocsti", 16);
  return !setting || setting->compare(0, 1, "1") == 0;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> ask_terminal(uint64_t console_device, const std::string& query,
                                        const answer_taker& take, std::chrono::milliseconds limit) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // /dev/tty stands for the controlling terminal, whose own device TIOCGDEV tells.
  unsigned int device = 0;
  int waiting = -1;
  termios saved{};
  const bool askable =
      (console_device == static_cast<uint64_t>(makedev(5, 0)) ||
       (::ioctl(fd, TIOCGDEV, &device) == 0 && major(device) == major(console_device) &&
        minor(device) == minor(console_device))) &&
      ::tcgetpgrp(fd) == ::getpgrp() && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0 &&
      input_can_be_handed_back() && ::tcgetattr(fd, &saved) == 0;
  if (!askable) {
    ::close(fd);
    return std::nullopt;
  }

  const signals_held held;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  std::string received;
  bool ended = false;  // the attributes' answer came
  std::string typed_after;
  if (::tcsetattr(fd, TCSANOW, &raw) == 0) {
    if (write_all(fd, query + attributes_request)) {
      const auto until = std::chrono::steady_clock::now() + limit;
      while (!ended && received.size() < max_received) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
        if (const auto answer = attributes_answer(received)) {
          // What follows it was typed after it.
          typed_after = received.substr(answer->second);
          received.resize(answer->first);
          ended = true;
        }
      }
    }
    ::tcsetattr(fd, TCSANOW, &saved);
  }
  // An answer that came is taken even where the attributes' did not come in time.
  std::optional<std::string> answer = take(received);
  received += typed_after;
  // What the user typed meanwhile goes back into the input, now with the echo it would have had.
  for (const char c : received) {
    if (::ioctl(fd, TIOCSTI, &c) != 0) break;
  }
  ::close(fd);
  return answer;
}

}  // namespace mok
