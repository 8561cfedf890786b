/*
 * Resolves a path to the regular file at the end of its links, or to the name where one could be
 * made. find_file_target turns away empty and overlong paths, then repeats look_up while that
 * reports through moved that its two views disagree. Each look_up stats the whole path once, then
 * walks the last name's links itself and accepts an existing file only when device and inode
 * match. Nothing is opened or created, so the answer holds only for the moment of the lookup.
 */
#include "os/file_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "os/text_file.h"

namespace mok {

namespace {

// True when the system would refuse the path for its length or one of its names.
bool too_long(const std::string& path) {
  // PATH_MAX counts the closing NUL, so a path of exactly that many bytes is already too long;
  // NAME_MAX below does not, hence > there.
  if (path.size() >= PATH_MAX) return true;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return true;
    start = end + 1;
  }
  return false;
}

// The kernel follows at most 40 links in one lookup; so does this.
constexpr int max_link_depth = 40;

file_target refused(place_state state, const char* reason) {
  file_target t;
  t.state = state;
  t.reason = reason;
  return t;
}

file_target ready(std::string file) {
  file_target t;
  t.state = place_state::ready;
  t.file = std::move(file);
  return t;
}

// One lookup of find_file_target's.  Sets moved when the file the links lead to is not the one
// the kernel found a moment before: another run renamed its picture over it meanwhile.
file_target look_up(const std::string& path, bool& moved) {
  moved = false;
  struct stat seen {};
  const bool exists = ::stat(path.c_str(), &seen) == 0;
  const int error = errno;
  // ENOENT goes on, since it may be a link whose target has yet to be made.
  if (!exists && error != ENOENT) return refused(state_after(error), std::strerror(error));
  if (exists && !S_ISREG(seen.st_mode)) {
    return refused(place_state::unusable, not_a_regular_file(seen.st_mode));
  }
  std::string file = path;
  // Depth 0 looks at the path itself, so 40 links still leave a turn for the file they reach; a
  // 41st link ends in ELOOP.
  for (int depth = 0; depth <= max_link_depth; ++depth) {
    const std::string name = name_of(file);
    if (name.empty() || name == "." || name == "..") {
      return refused(place_state::unusable, "it names a folder");
    }
    struct stat st {};
    const bool found = ::lstat(file.c_str(), &st) == 0;
    if (!found && errno != ENOENT) return refused(state_after(errno), std::strerror(errno));
    if (!found || S_ISREG(st.st_mode)) {
      if (!found && !exists) return ready(std::move(file));
      if (found && exists && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino) {
        return ready(std::move(file));
      }
      // One view found a file and the other none, or they found different ones. A link whose text
      // names no real file also lands here each time, so this refusal is what remains after the
      // last attempt.
      moved = true;
      return refused(place_state::unusable, "its link leads to no file");
    }
    if (!S_ISLNK(st.st_mode)) return refused(place_state::unusable, not_a_regular_file(st.st_mode));
    char link[PATH_MAX];
    const ssize_t n = ::readlink(file.c_str(), link, sizeof link);
    // readlink cuts long text silently, so a full buffer counts as unreadable.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) {
      return refused(place_state::unusable, "its link cannot be read");
    }
    std::string next(link, static_cast<std::size_t>(n));
    // Relative text starts from the link's own folder: out/a holding ../b becomes out/../b.
    if (next[0] != '/') next = directory_of(file) + "/" + next;
    if (too_long(next)) return refused(place_state::unusable, std::strerror(ENAMETOOLONG));
    file = std::move(next);
  }
  return refused(place_state::unusable, std::strerror(ELOOP));
}

}  // namespace

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

place_state state_after(int error) {
  return error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ? place_state::unusable
                                                                     : place_state::unwritable;
}

file_target find_file_target(const std::string& path) {
  if (path.empty()) return refused(place_state::unusable, std::strerror(ENOENT));
  if (too_long(path)) return refused(place_state::unusable, std::strerror(ENAMETOOLONG));
  bool moved = false;
  file_target target;
  for (int attempt = 0; attempt < 16; ++attempt) {
    target = look_up(path, moved);
    if (!moved) break;
  }
  return target;
}

}  // namespace mok
