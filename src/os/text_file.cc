#include "os/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mok {

namespace {

std::optional<std::string> refused(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return std::nullopt;
}

// The reason for a file over the bound, in the units it was set in.
const char* too_large(std::size_t max_size) {
  static thread_local char text[48];
  if (max_size % (std::size_t{1} << 20) == 0) {
    std::snprintf(text, sizeof text, "it is larger than %zu MB", max_size >> 20);
  } else if (max_size % 1024 == 0) {
    std::snprintf(text, sizeof text, "it is larger than %zu KB", max_size >> 10);
  } else {
    std::snprintf(text, sizeof text, "it is larger than %zu bytes", max_size);
  }
  return text;
}

}  // namespace

bool file_exists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

const char* not_a_regular_file(unsigned mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISCHR(mode)) return "it is a character device";
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

std::optional<std::string> read_regular_file(const char* path, std::string* why) {
  return read_regular_file(path, max_text_file, why);
}

std::optional<std::string> read_regular_file(const char* path, std::size_t max_size,
                                             std::string* why) {
  return read_regular_file(path, max_size, why, nullptr);
}

std::optional<file_identity> identity_of(const char* path) {
  struct stat info {};
  if (path == nullptr || ::stat(path, &info) != 0) return std::nullopt;
  return file_identity{static_cast<unsigned long long>(info.st_dev),
                       static_cast<unsigned long long>(info.st_ino)};
}

bool writable_folder(const char* path) {
  struct stat info {};
  return path != nullptr && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(path, W_OK) == 0;
}

std::optional<std::string> read_regular_file(const char* path, std::size_t max_size,
                                             std::string* why, file_identity* identity) {
  if (path == nullptr) return refused(why, std::strerror(ENOENT));
  // Only a regular file is text that ends: a FIFO would wait for a writer, a device such as
  // /dev/zero would never end.  The path is looked at before it is opened, so no device is
  // opened at all, and the file opened is looked at again in case the path changed meanwhile.
  struct stat info {};
  if (::stat(path, &info) != 0) return refused(why, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return refused(why, not_a_regular_file(info.st_mode));
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refused(why, std::strerror(errno));
  std::optional<std::string> bytes;
  const char* reason = nullptr;
  if (::fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = not_a_regular_file(info.st_mode);
  } else if (static_cast<std::size_t>(info.st_size) > max_size) {
    reason = too_large(max_size);
  } else {
    if (identity != nullptr) {
      *identity = file_identity{static_cast<unsigned long long>(info.st_dev),
                                static_cast<unsigned long long>(info.st_ino)};
    }
    bytes.emplace();
    char buffer[65536];
    for (;;) {
      // No more than one byte past the bound is ever asked for.
      const std::size_t want = std::min(sizeof buffer, max_size - bytes->size() + 1);
      const ssize_t n = ::read(fd, buffer, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = std::strerror(errno);
        bytes.reset();
        break;
      }
      if (n == 0) break;
      bytes->append(buffer, static_cast<std::size_t>(n));
      // A file that grows as it is read stops at the limit too.
      if (bytes->size() > max_size) {
        reason = too_large(max_size);
        bytes.reset();
        break;
      }
    }
  }
  ::close(fd);
  if (!bytes) return refused(why, reason);
  return bytes;
}

}  // namespace mok
