// Preloaded into a test run of mok to play faults in the display file's temporary file:
// - MOK_TEST_FULL_AFTER=n: a full disk; write(2) fails with ENOSPC once n bytes have gone to it.
// - MOK_TEST_STALL_FD=fd: a slow disk caught in the act; the first write puts half its bytes in
//   the file, then writes one byte to fd (a pipe the test reads) and waits up to ten seconds for
//   the test's signal, which either ends the process or, held back by mok, stays pending, before
//   it goes on.
// The file is the display's temporary file, or the display file itself (MOK_SCREEN), should a
// run ever write that in place; where MOK_TEST_STALL_FILE is given, any file whose path holds
// that text instead.  Everything else passes through.
#include <dlfcn.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using write_fn = ssize_t (*)(int, const void*, size_t);

bool is_display_file(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  if (const char* file = std::getenv("MOK_TEST_STALL_FILE")) {
    return std::strstr(target, file) != nullptr;
  }
  if (std::strstr(target, "/.mok-display.") != nullptr) return true;
  const char* screen = std::getenv("MOK_SCREEN");
  char* display = screen != nullptr ? ::realpath(screen, nullptr) : nullptr;
  const bool same = display != nullptr && std::strcmp(display, target) == 0;
  std::free(display);
  return same;
}

// Waits until a signal is pending, for ten seconds at the most, in naps of a millisecond.  A
// signal that is not held back ends the process during a nap.
void wait_for_a_signal() {
  for (int waited_ms = 0; waited_ms < 10000; ++waited_ms) {
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) == 0 && !sigisemptyset(&pending)) return;
    const timespec nap{0, 1000000};
    ::nanosleep(&nap, nullptr);
  }
}

size_t written_so_far = 0;
bool stalled = false;

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t n) {
  static write_fn real = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
  const char* limit = std::getenv("MOK_TEST_FULL_AFTER");
  const char* stall = std::getenv("MOK_TEST_STALL_FD");
  if ((limit == nullptr && stall == nullptr) || !is_display_file(fd)) {
    return real(fd, data, n);
  }
  if (stall != nullptr && !stalled) {
    stalled = true;
    const ssize_t w = real(fd, data, n / 2);
    const int notify = std::atoi(stall);
    real(notify, "w", 1);
    wait_for_a_signal();
    return w;
  }
  if (limit != nullptr) {
    const size_t room = std::strtoul(limit, nullptr, 10);
    if (written_so_far >= room) {
      errno = ENOSPC;
      return -1;
    }
    if (n > room - written_so_far) n = room - written_so_far;
    const ssize_t w = real(fd, data, n);
    if (w > 0) written_so_far += static_cast<size_t>(w);
    return w;
  }
  return real(fd, data, n);
}
