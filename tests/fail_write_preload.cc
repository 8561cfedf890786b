// Preloaded into a test run of mok to play a full disk: write(2) to the display file's temporary
// file fails with ENOSPC once MOK_TEST_FULL_AFTER bytes have gone to it.  Everything else
// passes through.
#include <dlfcn.h>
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
  return std::strstr(target, ".png.") != nullptr;
}

size_t written_so_far = 0;

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t n) {
  static write_fn real = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
  const char* limit = std::getenv("MOK_TEST_FULL_AFTER");
  if (limit != nullptr && is_temporary_display_file(fd)) {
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
