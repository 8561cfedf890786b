// A stand-in for kitty's remote-control socket, for the tests of the code that talks to it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace mok::testing {

// kitty on a socket of its own (a path, or an abstract name after '@'): it takes connections one
// after another and does what `serve` says with each, then keeps them open, as kitty does after
// an image, until it is destroyed.
class fake_kitty {
 public:
  fake_kitty(const std::string& path, std::function<void(int)> serve);
  ~fake_kitty();
  fake_kitty(const fake_kitty&) = delete;
  fake_kitty& operator=(const fake_kitty&) = delete;

  // Reads until the message that ends an image (or a removal), or a request for the list of
  // windows, has come.
  static std::string read_messages(int fd);

 private:
  std::string path_;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

// kitty's list of one OS window (id 1, X window 0) with one window `window` whose foreground
// process is `pid` (the test's own by default).
std::string kitty_list_of_one(long long window = 7, long long pid = -1);

// kitty that reads one image's messages, keeps them, and then gives `answer` (as the body of
// its reply; nothing when empty).  Asked for its windows first, it lists `windows` (JSON text of
// kitty's list), by default one OS window whose window 7 has the test among its foreground
// processes.
class answering_kitty {
 public:
  answering_kitty(const std::string& path, const std::string& answer,
                  const std::string& windows = kitty_list_of_one());
  std::string received();

 private:
  std::mutex mutex_;
  std::string received_;
  fake_kitty kitty_;  // last, so that its thread has stopped before the members it writes go
};

}  // namespace mok::testing
