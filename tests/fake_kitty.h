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
// process is `pid` (the test's own by default), started as process `window_pid`.
std::string kitty_list_of_one(long long window = 7, long long pid = -1, long long window_pid = 1);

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

namespace mok::testing {

// kitty played by a process of its own running as user `uid` (a forked child that takes that
// user before it listens), on the abstract socket `name` (after '@'), as another user could take
// an address once kitty's is free.  It answers a request for the list with `windows` and
// anything else with {"ok": true}, and tells what reached it once it is stopped.
class forked_kitty {
 public:
  forked_kitty(const std::string& name, unsigned uid, unsigned gid, const std::string& windows);
  ~forked_kitty();
  forked_kitty(const forked_kitty&) = delete;
  forked_kitty& operator=(const forked_kitty&) = delete;

  // Empty once it listens, else why not.
  const std::string& failed() const { return failed_; }

  struct report {
    long long bytes = 0;  // received over every connection
    bool asked_list = false;
    bool got_background = false;
  };
  // Stops it and gives what reached it.
  report stop();

 private:
  int pid_ = -1;
  int stop_ = -1;    // closed to stop it
  int report_ = -1;  // its report
  std::string failed_;
};

}  // namespace mok::testing
