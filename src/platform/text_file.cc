#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mok {

bool file_exists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::optional<std::string> read_regular_file(const char* path) {
  if (path == nullptr) return std::nullopt;
  // Only a regular file is text that ends: a FIFO would wait for a writer, a device such as
  // /dev/zero would never end.  The path is looked at before it is opened, so no device is
  // opened at all, and the file opened is looked at again in case the path changed meanwhile.
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::size_t>(info.st_size) <= max_text_file) {
    bytes.emplace();
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        bytes.reset();
        break;
      }
      if (n == 0) break;
      bytes->append(buffer, static_cast<std::size_t>(n));
      // A file that grows as it is read stops at the limit too.
      if (bytes->size() > max_text_file) {
        bytes.reset();
        break;
      }
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace mok
