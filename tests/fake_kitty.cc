/*
 * Plays kitty's end of the remote-control socket in two ways, on a thread of the test and in a
 * forked child. On the thread, each accepted connection goes to a callback; the answering kind
 * reads one request, adds it to a text shared with the test under a mutex, and replies at most
 * once. The forked kind shares no memory with the test afterwards: one pipe says that it listens,
 * a second ends it by being closed, and a third brings back its totals. Listening starts before
 * either constructor returns successfully, so a client can connect at once.
 */
#include "fake_kitty.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace mok::testing {

// An abstract name has its '@' replaced by a zero byte, and its length must be exact because
// trailing zeros would count as part of the name: "@mok" gives the 2 bytes before sun_path plus 4,
// so 6.
fake_kitty::fake_kitty(const std::string& path, std::function<void(int)> serve) : path_(path) {
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sun{};
  sun.sun_family = AF_UNIX;
  std::strncpy(sun.sun_path, path.c_str(), sizeof sun.sun_path - 1);
  socklen_t length = sizeof sun;
  if (path[0] == '@') {
    sun.sun_path[0] = '\0';
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&sun), length), 0);
  EXPECT_EQ(::listen(listener_, 1), 0);
  thread_ = std::thread([this, serve] {
    // Descriptors are held until the loop ends, since closing one after serve would show its
    // client an end of file. Serve runs on this thread, so a second client waits in the backlog
    // meanwhile.
    std::vector<int> open;
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) break;  // the listener was shut down
      serve(fd);
      open.push_back(fd);
    }
    for (const int fd : open) ::close(fd);
  });
}

// The shutdown makes the blocked accept fail, which ends the thread; only after the join is the
// descriptor closed, so the thread never accepts on a reused number. A serve still running delays
// the join.
fake_kitty::~fake_kitty() {
  done_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
  if (path_[0] != '@') ::unlink(path_.c_str());
}

std::string fake_kitty::read_messages(int fd) {
  std::string in;
  char buffer[4096];
  // The whole text is searched after every read, so a marker split between two reads is still
  // found. A list request also needs its closing ESC \, as its command name can arrive before the
  // rest.
  while (
      in.find("\"data\":\"\"") == std::string::npos &&
      in.find("\"data\":\"-\"") == std::string::npos &&
      !(in.find("\"cmd\":\"ls\"") != std::string::npos && in.find("\x1b\\") != std::string::npos)) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    in.append(buffer, static_cast<std::size_t>(n));
  }
  return in;
}

std::string kitty_list_of_one(long long window, long long pid, long long window_pid) {
  if (pid < 0) pid = ::getpid();
  return "[{\"id\": 1, \"platform_window_id\": 0, \"tabs\": [{\"is_active_tab\": true, "
         "\"windows\": [{\"id\": " +
         std::to_string(window) + ", \"pid\": " + std::to_string(window_pid) +
         ", \"columns\": 80, \"lines\": 25, " +
         "\"foreground_processes\": [{\"pid\": " + std::to_string(pid) + "}]}]}]}]";
}

answering_kitty::answering_kitty(const std::string& path, const std::string& answer,
                                 const std::string& windows)
    : kitty_(path, [this, answer, windows](int fd) {
        const std::string in = fake_kitty::read_messages(fd);
        {
          // Held for the append alone, so received() never waits for the send.
          const std::lock_guard<std::mutex> lock(mutex_);
          received_ += in;
        }
        std::string reply = answer;
        if (in.find("\"cmd\":\"ls\"") != std::string::npos) {
          // The list goes as a JSON string.
          reply = "{\"ok\": true, \"data\": \"";
          for (const char c : windows) {
            // A quote becomes \" and a newline the two characters \n, which keeps the list one
            // valid JSON string.
            if (c == '"' || c == '\\') reply += '\\';
            reply += c == '\n' ? std::string("\\n") : std::string(1, c);
          }
          reply += "\"}";
        }
        if (!reply.empty()) {
          const std::string bytes = "\x1bP@kitty-cmd" + reply + "\x1b\\";
          // A client that has gone (one that sent nothing) is no failure of the test's.
          (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
      }) {}

std::string answering_kitty::received() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

}  // namespace mok::testing

namespace mok::testing {

namespace {

// The child's whole life: it allocates nothing, since the test's process may hold locks of
// threads that the child does not have.
[[noreturn]] void serve_as_user(const std::string& name, unsigned uid, unsigned gid,
                                const std::string& reply, int ready, int stop, int report) {
  const bool other = uid != ::geteuid();
  // Groups go first, because after setuid the process may no longer change them. With the test's
  // own uid nothing is switched and gid is ignored.
  if (other && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
    ::_exit(2);
  }
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sun{};
  sun.sun_family = AF_UNIX;
  std::memcpy(sun.sun_path, name.data(), name.size());
  sun.sun_path[0] = '\0';
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  if (::bind(listener, reinterpret_cast<sockaddr*>(&sun), length) != 0 ||
      ::listen(listener, 4) != 0) {
    ::_exit(3);
  }
  (void)!::write(ready, "r", 1);
  long long bytes = 0;
  bool asked_list = false, got_background = false;
  static char seen[1 << 16];
  for (;;) {
    pollfd p[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    // Closing the parent's end raises a hangup rather than input, hence the test for any event. It
    // is noticed only between connections.
    if (p[1].revents != 0) break;
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    // One connection: read until it ends or stays silent, answering the list once asked.
    std::size_t kept = 0;
    bool answered = false;
    for (;;) {
      pollfd c{fd, POLLIN, 0};
      // Silence of 300 ms ends the connection, so a client that stays connected cannot keep the
      // child from its stop pipe.
      if (::poll(&c, 1, 300) <= 0) break;
      char buffer[16384];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes += n;
      // Bytes past the 65536 that fit are counted but not searched: a connection of 70000 adds
      // 70000 to the total and keeps 65536.
      const std::size_t take = std::min(sizeof seen - kept, static_cast<std::size_t>(n));
      std::memcpy(seen + kept, buffer, take);
      kept += take;
      const std::string_view in(seen, kept);
      if (in.find("set-background-image") != std::string_view::npos) got_background = true;
      if (!answered && in.find("\"cmd\":\"ls\"") != std::string_view::npos &&
          in.find("\x1b\\") != std::string_view::npos) {
        asked_list = answered = true;
        (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      } else if (!answered && in.find("\x1b\\") != std::string_view::npos &&
                 in.find("\"no_response\":false") != std::string_view::npos) {
        answered = true;
        const char ok[] = "\x1bP@kitty-cmd{\"ok\": true}\x1b\\";
        (void)!::send(fd, ok, sizeof ok - 1, MSG_NOSIGNAL);
      }
    }
    ::close(fd);
  }
  char text[96];
  const int n = std::snprintf(text, sizeof text, "%lld %d %d", bytes, asked_list ? 1 : 0,
                              got_background ? 1 : 0);
  (void)!::write(report, text, static_cast<std::size_t>(n));
  ::_exit(0);
}

}  // namespace

forked_kitty::forked_kitty(const std::string& name, unsigned uid, unsigned gid,
                           const std::string& windows) {
  // The list as kitty sends it, made before the child starts.
  std::string reply = "\x1bP@kitty-cmd{\"ok\": true, \"data\": \"";
  for (const char c : windows) {
    if (c == '"' || c == '\\') reply += '\\';
    reply += c;
  }
  reply += "\"}\x1b\\";
  int ready[2], stop[2], report[2];
  // Close-on-exec matters for the stop pipe: a program started by the test that inherited its
  // write end would keep it from ending.
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0 ||
      ::pipe2(report, O_CLOEXEC) != 0) {
    failed_ = "no pipes";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    // The parent's ends go, so that the stop pipe ends when the parent closes its own.
    ::close(ready[0]);
    ::close(stop[1]);
    ::close(report[0]);
    serve_as_user(name, uid, gid, reply, ready[1], stop[0], report[1]);
  }
  ::close(ready[1]);
  ::close(stop[0]);
  ::close(report[1]);
  stop_ = stop[1];
  report_ = report[0];
  char r = 0;
  pollfd p{ready[0], POLLIN, 0};
  // A child that exits early closes the last write end, so poll returns at once and the read gives
  // 0, without waiting out the five seconds.
  if (pid_ < 0 || ::poll(&p, 1, 5000) != 1 || ::read(ready[0], &r, 1) != 1) {
    failed_ = "the forked kitty did not start listening";
  }
  ::close(ready[0]);
}

// Can be called again: the later call finds both descriptors at -1 and returns an empty report, as
// does a child silent for ten seconds.
forked_kitty::report forked_kitty::stop() {
  report got;
  if (stop_ >= 0) ::close(stop_);
  stop_ = -1;
  if (report_ < 0) return got;
  char text[96] = {};
  pollfd p{report_, POLLIN, 0};
  if (::poll(&p, 1, 10000) == 1 && ::read(report_, text, sizeof text - 1) > 0) {
    int list = 0, background = 0;
    std::sscanf(text, "%lld %d %d", &got.bytes, &list, &background);
    got.asked_list = list != 0;
    got.got_background = background != 0;
  }
  ::close(report_);
  report_ = -1;
  return got;
}

forked_kitty::~forked_kitty() {
  stop();
  // The child stays unreaped until waitpid, so its pid cannot have passed to another process when
  // the kill is sent.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace mok::testing
