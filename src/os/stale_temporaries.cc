#include "os/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "os/atomic_replace.h"

namespace mok {

namespace {

// True when the open file holds the first bytes of start, or nothing yet.
bool holds_start_of(int fd, const uint8_t* start, std::size_t start_size) {
  std::vector<uint8_t> held(start_size);
  ssize_t n;
  do {
    n = ::pread(fd, held.data(), held.size(), 0);
  } while (n < 0 && errno == EINTR);
  // Nothing to compare (a kind with no start of its own, or an empty file) holds the start.
  if (n <= 0) return n == 0;
  return std::memcmp(held.data(), start, static_cast<std::size_t>(n)) == 0;
}

}  // namespace

bool remove_stale_temporaries(int dir_fd, const char* prefix, const std::string& keep_name,
                              const uint8_t* start, std::size_t start_size) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool left = false;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name, prefix) || keep_name == entry->d_name) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    // A run still writing holds a lock on its file, and its file is new, so it is never taken.
    const int file =
        ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat opened {};
    if (::fstat(file, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        holds_start_of(file, start, start_size)) {
      if (now - st.st_mtime < stale_after_seconds || ::flock(file, LOCK_EX | LOCK_NB) != 0) {
        left = true;
      } else {
        ::unlinkat(dir_fd, entry->d_name, 0);
      }
    }
    ::close(file);
  }
  ::closedir(dir);
  return left;
}

bool remove_stale_temporaries_in(const std::string& folder, const char* prefix,
                                 const std::string& keep_name, const uint8_t* start,
                                 std::size_t start_size) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool left = remove_stale_temporaries(fd, prefix, keep_name, start, start_size);
  ::close(fd);
  return left;
}

}  // namespace mok
