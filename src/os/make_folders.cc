// Without recursion, on one copy of the path: each name is cut off by a NUL written into it.
#include "os/make_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mok {

namespace {

bool is_directory(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Where in s (n bytes, trailing slashes off) the deepest folder that exists ends, walking back
// name by name; 0 stands for the current or the root folder.
std::size_t existing_end(char* s, std::size_t n) {
  std::size_t end = n;
  for (;;) {
    const char saved = s[end];
    s[end] = '\0';
    const bool found = is_directory(s);
    s[end] = saved;
    if (found) return end;
    std::size_t k = end;
    while (k > 0 && s[k - 1] != '/') --k;
    while (k > 0 && s[k - 1] == '/') --k;
    end = k;
    if (end == 0) return 0;
  }
}

}  // namespace

int make_folders(const std::string& dir, std::vector<std::string>& made_paths) {
  if (is_directory(dir.c_str())) return 0;
  std::string copy = dir;
  char* s = copy.data();
  std::size_t n = copy.size();
  while (n > 1 && s[n - 1] == '/') --n;

  std::vector<std::size_t> made;  // the end of each folder made, outermost first
  int error = 0;
  std::size_t pos = existing_end(s, n);
  while (error == 0) {
    while (pos < n && s[pos] == '/') ++pos;
    if (pos >= n) break;
    while (pos < n && s[pos] != '/') ++pos;
    const char saved = s[pos];
    s[pos] = '\0';
    if (::mkdir(s, 0700) == 0) {
      made.push_back(pos);
    } else if (errno != EEXIST) {
      error = errno;
    } else if (!is_directory(s)) {
      error = ENOTDIR;
    }
    s[pos] = saved;
  }
  if (error != 0) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      s[*it] = '\0';
      ::rmdir(s);
    }
    return error;
  }
  for (const std::size_t end : made) made_paths.emplace_back(dir, 0, end);
  return 0;
}

void remove_folders(std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
  made.clear();
}

}  // namespace mok
