/*
 * Stores a file in a folder, then prunes older files whose names have the same prefix and suffix.
 * The new file is written or dated first; the folder is then listed newest first, and what lies
 * beyond the number to keep and past the grace time is unlinked. Pruning is best effort: a failure
 * there leaves the result as the write or dating made it.
 */
#include "os/kept_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace mok {

namespace {

bool named_by(const std::string& name, const kept_files_rule& rule) {
  const std::size_t p = std::strlen(rule.prefix), s = std::strlen(rule.suffix);
  // The size must exceed both lengths together, so prefix and suffix cannot overlap and something
  // stands between them: with "ab" and "bc", "abc" is refused, as 3 is not more than 4.
  return name.size() > p + s && name.compare(0, p, rule.prefix) == 0 &&
         name.compare(name.size() - s, s, rule.suffix) == 0 && name.find('/') == std::string::npos;
}

struct dated_file {
  struct timespec changed;
  std::string name;
};

// mok's regular files in the folder, the newest first.
std::vector<dated_file> kept_newest_first(int dir_fd, const kept_files_rule& rule) {
  std::vector<dated_file> found;
  // closedir also closes the descriptor given to fdopendir, so it gets a duplicate and the
  // caller's dir_fd stays open for the later calls.
  const int fd = ::dup(dir_fd);
  if (fd < 0) return found;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return found;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    struct stat st {};
    if (!named_by(name, rule) || ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    found.push_back({st.st_mtim, name});
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const dated_file& a, const dated_file& b) {
    if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec > b.changed.tv_sec;
    if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec > b.changed.tv_nsec;
    // Equal times fall back to the name, which gives the sort a definite order.
    return a.name < b.name;
  });
  return found;
}

}  // namespace

replace_result keep_file(const std::string& folder, const std::string& name,
                         const std::vector<uint8_t>& bytes, const kept_files_rule& rule) {
  replace_result result;
  if (!named_by(name, rule) || folder.empty()) {
    result.ok = false;
    result.reason = "not a name of mok's kept files";
    return result;
  }
  const std::string path = folder + "/" + name;
  // The name says what the file holds: one there at its size is only dated, for the order in
  // which old ones go.
  struct stat st {};
  const bool there = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                     static_cast<std::size_t>(st.st_size) == bytes.size() &&
                     ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there) {
    result = write_whole_file(path, bytes, rule.kind);
    if (!result.ok) return result;
  }
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return result;
  const std::time_t now = std::time(nullptr);
  // With keep at 3, the two newest others raise this to 3 and stay; every later one may go.
  std::size_t kept = 1;  // the one just written or dated
  for (const dated_file& old : kept_newest_first(dir_fd, rule)) {
    if (old.name == name) continue;
    if (kept < rule.keep) {
      ++kept;
      continue;
    }
    // Looked at again: another run may have dated it since the folder was read.
    struct stat now_st {};
    if (::fstatat(dir_fd, old.name.c_str(), &now_st, AT_SYMLINK_NOFOLLOW) != 0 ||
        now - now_st.st_mtime < rule.grace_seconds) {
      continue;
    }
    ::unlinkat(dir_fd, old.name.c_str(), 0);
  }
  ::close(dir_fd);
  return result;
}

}  // namespace mok
