/*
 * Opens a pseudo-terminal pair in raw mode, so bytes pass unchanged, and drains the master side on
 * a thread into received_. When the reader meets the end it sets ended_ under the mutex and wakes
 * received(), which otherwise waits out its deadline.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace mok::testing {

pseudo_terminal::pseudo_terminal(int columns, int rows, int x_pixels, int y_pixels) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master_, 0);
  ::grantpt(master_);
  ::unlockpt(master_);
  terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(terminal_, 0);
  termios raw{};
  ::tcgetattr(terminal_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(terminal_, TCSANOW, &raw);
  winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
             static_cast<unsigned short>(x_pixels), static_cast<unsigned short>(y_pixels)};
  ::ioctl(terminal_, TIOCSWINSZ, &ws);
  reader_ = std::thread([this] {
    char buffer[4096];
    // Polled, so that the destructor can end a reader whose terminal side never closes.
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) == 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      const std::lock_guard<std::mutex> lock(mutex_);
      // On Linux this read fails once the last terminal-side descriptor closes, so an error here
      // is the ordinary end.
      if (n <= 0) {
        // The terminal side has closed and all it was sent has been read.
        ended_ = true;
        seen_end_.notify_all();
        return;
      }
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  });
}

pseudo_terminal::~pseudo_terminal() {
  if (terminal_ >= 0) ::close(terminal_);
  // Set before the join, or a reader with an open terminal side would never leave its loop;
  // master_ closes only after the reader is done with it.
  stop_ = true;
  reader_.join();
  ::close(master_);
}

std::string pseudo_terminal::received() {
  std::unique_lock<std::mutex> lock(mutex_);
  seen_end_.wait_for(lock, std::chrono::seconds(10), [this] { return ended_; });
  return received_;
}

}  // namespace mok::testing
