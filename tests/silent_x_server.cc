#include "silent_x_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace mok::testing {

silent_x_server::silent_x_server() {
  // Far above the numbers Xvfb and the terminal tests take, spread by process so that tests
  // running at once rarely meet; a number taken is passed over.
  for (int tries = 0, n = 7000 + static_cast<int>(::getpid() % 2000); tries < 100; ++tries, ++n) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    std::memcpy(sun.sun_path + 1, name.data(), name.size());  // the abstract namespace
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sun), length) == 0 && ::listen(fd, 8) == 0) {
      listener_ = fd;
      display_ = ":" + std::to_string(n);
      break;
    }
    ::close(fd);
  }
  if (listener_ < 0) return;
  thread_ = std::thread([this] {
    std::vector<int> open;
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) break;  // the listener was shut down
      open.push_back(fd);
      ++connections_;
    }
    for (const int fd : open) ::close(fd);
  });
}

silent_x_server::~silent_x_server() {
  if (listener_ < 0) return;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

}  // namespace mok::testing
