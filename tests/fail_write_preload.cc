// Preloaded into a test run of mok to play faults in the display file's temporary file:
// - MOK_TEST_FULL_AFTER=n: a full disk; write(2) fails with ENOSPC once n bytes have gone to it.
// - MOK_TEST_STALL_FD=fd: a slow disk caught in the act; the first write puts half its bytes in
//   the file, then writes one byte to fd (a pipe the test reads) and waits up to ten seconds for
//   the test's signal before it goes on.
// Everything else passes through.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using write_fn = ssize_t (*)(int, const void*, size_t);

bool is_temporary_display_file(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::strstr(target, "/.mok-display.") != nullptr;
}

size_t written_so_far = 0;
bool stalled = false;

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t n) {
  static write_fn real = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
  const char* limit = std::getenv("MOK_TEST_FULL_AFTER");
  const char* stall = std::getenv("MOK_TEST_STALL_FD");
  if ((limit == nullptr && stall == nullptr) || !is_temporary_display_file(fd)) {
    return real(fd, data, n);
  }
  if (stall != nullptr && !stalled) {
    stalled = true;
    const ssize_t w = real(fd, data, n / 2);
    const int notify = std::atoi(stall);
    real(notify, "w", 1);
    ::poll(nullptr, 0, 10000);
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
