// A stand-in for an X server that takes connections and never answers them (hung, stopped, or
// not an X server at all), for the tests of the runs that ask X for window sizes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace mok::testing {

// Listens at the abstract name libxcb tries first for display :N, on a number no other display
// of this machine has, and holds every connection open without a byte.
class silent_x_server {
 public:
  silent_x_server();
  ~silent_x_server();
  silent_x_server(const silent_x_server&) = delete;
  silent_x_server& operator=(const silent_x_server&) = delete;

  // The DISPLAY value that reaches it; empty where no number could be had.
  const std::string& display() const { return display_; }
  // How many connections it has taken.
  int connections() const { return connections_; }

 private:
  std::string display_;
  int listener_ = -1;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace mok::testing
