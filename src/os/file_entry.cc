/*
 * Each function makes one system call on a path and turns its outcome into a plain value, with no
 * state kept between calls. The lookups use lstat, so a link is judged as itself.
 */
#include "os/file_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mok {

std::optional<std::size_t> regular_file_size(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(st.st_size);
}

std::optional<std::time_t> last_change(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

bool entry_gone(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool date_now(const std::string& path) {
  return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

bool remove_entry(const std::string& path) {
  // ENOENT counts as success, so two processes removing the same entry both get true.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace mok
