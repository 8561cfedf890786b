/*
 * Plays kitty's end of a remote-control socket on a background thread, so a test can see what a
 * client sends and choose what it gets back. The constructor binds and listens before the thread
 * starts, so clients can connect once it returns. answering_kitty supplies the work for each
 * connection: it collects the request with read_messages, appends it to text shared under a mutex,
 * then writes one framed reply or none.
 */
#include "fake_kitty.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

namespace mok::testing {

fake_kitty::fake_kitty(const std::string& path, std::function<void(int)> serve) : path_(path) {
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sun{};
  sun.sun_family = AF_UNIX;
  std::strncpy(sun.sun_path, path.c_str(), sizeof sun.sun_path - 1);
  socklen_t length = sizeof sun;
  if (path[0] == '@') {
    sun.sun_path[0] = '\0';
    // An abstract name's length counts exactly its bytes: "@abc" becomes a NUL and "abc", 4 bytes
    // past the offset. With the whole structure's size, the trailing zeros would belong to the
    // name.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&sun), length), 0);
  EXPECT_EQ(::listen(listener_, 1), 0);
  thread_ = std::thread([this, serve] {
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

fake_kitty::~fake_kitty() {
  done_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // The shutdown makes a blocked accept fail, ending the loop; closing waits for the join because
  // the thread uses the descriptor until then.
  thread_.join();
  ::close(listener_);
  if (path_[0] != '@') ::unlink(path_.c_str());
}

std::string fake_kitty::read_messages(int fd) {
  std::string in;
  char buffer[4096];
  // Searching all the text so far finds a marker split between two reads. End of input or a read
  // error returns what has come.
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

std::string kitty_list_of_one(long long window, long long pid) {
  if (pid < 0) pid = ::getpid();
  return "[{\"id\": 1, \"platform_window_id\": 0, \"tabs\": [{\"is_active_tab\": true, "
         "\"windows\": [{\"id\": " +
         std::to_string(window) + ", \"pid\": 1, \"columns\": 80, \"lines\": 25, " +
         "\"foreground_processes\": [{\"pid\": " + std::to_string(pid) + "}]}]}]}]";
}

answering_kitty::answering_kitty(const std::string& path, const std::string& answer,
                                 const std::string& windows)
    : kitty_(path, [this, answer, windows](int fd) {
        const std::string in = fake_kitty::read_messages(fd);
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          received_ += in;
        }
        std::string reply = answer;
        if (in.find("\"cmd\":\"ls\"") != std::string::npos) {
          // The list goes as a JSON string.
          reply = "{\"ok\": true, \"data\": \"";
          for (const char c : windows) {
            // Quotes and backslashes are escaped to nest the list in a string: {"id" goes out as
            // {\"id\".
            if (c == '"' || c == '\\') reply += '\\';
            reply += c;
          }
          reply += "\"}";
        }
        // An empty answer silences only other requests, since a list request has replaced it by
        // now.
        if (!reply.empty()) {
          const std::string bytes = "\x1bP@kitty-cmd" + reply + "\x1b\\";
          (void)!::write(fd, bytes.data(), bytes.size());
        }
      }) {}

std::string answering_kitty::received() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

}  // namespace mok::testing
