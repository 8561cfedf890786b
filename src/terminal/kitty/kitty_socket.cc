// A small client of kitty's remote-control socket: connect, send, read one answer, all without
// ever blocking past the deadline.
#include "terminal/kitty/kitty_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "os/ready_wait.h"
#include "terminal/kitty/kitty_message.h"

namespace mok {

namespace {

using clock = std::chrono::steady_clock;

const char answer_end[] = "\x1b\\";

// An answer to a command that changes something is short; one longer than this is no answer of
// kitty's to it.
constexpr std::size_t max_short_answer = std::size_t{64} * 1024;

// Whether the process listening at the other end runs as this user, as the kernel noted it
// when the connection was made.  The address is named by a variable and may be one another user
// took (an abstract name once free, a path in /tmp after kitty ended): such a listener is sent
// nothing, neither a request for the list nor a picture, and is no kitty of ours.
bool same_user(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
         cred.uid == ::geteuid();
}

// A connected socket to a listener of this user, or -1.  A unix socket connects at once or not at
// all, so a listener whose queue is full counts as none.
int connect_to(const std::string& address) {
  const std::string prefix = "unix:";
  if (address.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string name = address.substr(prefix.size());
  sockaddr_un sun{};
  sun.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof sun.sun_path) return -1;
  std::memcpy(sun.sun_path, name.data(), name.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  if (name[0] == '@') {
    sun.sun_path[0] = '\0';  // Linux's abstract namespace
  } else {
    ++length;  // the path's NUL
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r = 0;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(&sun), length);
  } while (r != 0 && errno == EINTR);
  if (r != 0 || !same_user(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string& bytes, clock::time_point deadline) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_ready(fd, ready_for::writing, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The JSON of the first whole answer, or nothing within the deadline.
bool receive_answer(int fd, clock::time_point deadline, std::size_t max_answer, std::string& json) {
  std::string in;
  // Where the search for the start and the end goes on: a long answer (a list of windows) comes
  // in many reads, and the bytes already looked at are not looked at again.
  std::size_t start = std::string::npos, looked = 0;
  for (;;) {
    if (start == std::string::npos) {
      start = in.find(kitty_message_start, looked);
      looked = in.size() >= sizeof kitty_message_start
                   ? in.size() - (sizeof kitty_message_start - 1)
                   : 0;
      if (start != std::string::npos) looked = start + sizeof kitty_message_start - 1;
    }
    if (start != std::string::npos) {
      const std::size_t body = start + sizeof kitty_message_start - 1;
      const std::size_t end = in.find(answer_end, std::max(looked, body));
      if (end != std::string::npos) {
        // The answer may be a long list: it is cut out of what came rather than copied.
        in.resize(end);
        in.erase(0, body);
        json = std::move(in);
        return true;
      }
      looked = std::max(body, in.size() > 0 ? in.size() - 1 : 0);
    }
    if (in.size() > max_answer || !wait_ready(fd, ready_for::reading, deadline)) return false;
    char buffer[16384];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      in.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return false;
    }
  }
}

}  // namespace

kitty_answer read_kitty_answer(const std::string& answer) {
  // {"ok": true, ...}: the key, a colon, the value, with any blanks between.
  std::size_t at = answer.find("\"ok\"");
  if (at == std::string::npos) return kitty_answer::refused;
  at += 4;
  const auto skip_blanks = [&] {
    while (at < answer.size() &&
           (answer[at] == ' ' || answer[at] == '\t' || answer[at] == '\n' || answer[at] == '\r')) {
      ++at;
    }
  };
  skip_blanks();
  if (at >= answer.size() || answer[at] != ':') return kitty_answer::refused;
  ++at;
  skip_blanks();
  return answer.compare(at, 4, "true") == 0 ? kitty_answer::accepted : kitty_answer::refused;
}

kitty_connection::kitty_connection(const std::string& address) : fd_(connect_to(address)) {}

kitty_connection::~kitty_connection() {
  close();
}

void kitty_connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<kitty_connection::peer> kitty_connection::listener() const {
  if (fd_ < 0) return std::nullopt;
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred ||
      cred.pid <= 0) {
    return std::nullopt;
  }
  return peer{cred.pid, cred.uid};
}

kitty_answer kitty_connection::request(const std::string& messages, std::chrono::milliseconds limit,
                                       bool read_answer) {
  const clock::time_point deadline = clock::now() + limit;
  if (fd_ < 0) return kitty_answer::none;
  kitty_answer result = kitty_answer::none;
  std::string json;
  if (!send_all(fd_, messages, deadline)) {
    result = kitty_answer::none;
  } else if (!read_answer) {
    result = kitty_answer::accepted;
  } else if (receive_answer(fd_, deadline, max_short_answer, json)) {
    result = read_kitty_answer(json);
  }
  waited_out_ = result == kitty_answer::none && clock::now() >= deadline;
  close();
  return result;
}

std::optional<std::string> kitty_connection::answer(const std::string& messages,
                                                    std::chrono::milliseconds limit,
                                                    std::size_t max_answer) {
  const clock::time_point deadline = clock::now() + limit;
  if (fd_ < 0) return std::nullopt;
  std::string json;
  const bool got =
      send_all(fd_, messages, deadline) && receive_answer(fd_, deadline, max_answer, json);
  waited_out_ = !got && clock::now() >= deadline;
  close();
  if (!got) return std::nullopt;
  return json;
}

kitty_answer kitty_remote_request(const std::string& address, const std::string& messages,
                                  std::chrono::milliseconds limit, bool read_answer) {
  return kitty_connection(address).request(messages, limit, read_answer);
}

}  // namespace mok
