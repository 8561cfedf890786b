// A pseudo-terminal standing for the console's terminal in unit tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace mok::testing {

// A pseudo-terminal of a given window size standing for the console's terminal; what is sent to
// it is collected from the other side as it comes, so that no write waits.
class pseudo_terminal {
 public:
  pseudo_terminal(int columns, int rows, int x_pixels, int y_pixels);
  ~pseudo_terminal();
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  // The console takes the terminal side and closes it when it goes.
  int take_terminal() {
    const int fd = terminal_;
    terminal_ = -1;
    return fd;
  }
  // What arrived, once the console has gone and the reader has seen the end, or what arrived
  // within a deadline for a terminal side that is still open.
  std::string received();

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable seen_end_;
  bool ended_ = false;
  std::string received_;
};

}  // namespace mok::testing
