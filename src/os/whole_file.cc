#include "os/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/file_target.h"
#include "os/make_folders.h"
#include "os/stale_temporaries.h"

namespace mok {

namespace {

replace_result failure(const char* reason) {
  replace_result r;
  r.ok = false;
  r.reason = reason;
  return r;
}

// False only where the last change to the folder was the rename that put the file there: the
// kernel dates both with one clock reading, so a folder touched since (a temporary file made, a
// file removed) differs.  A false true costs only a read of the folder.
bool folder_changed_since_file(int dir_fd, const std::string& name) {
  struct stat folder {};
  struct stat file {};
  if (::fstat(dir_fd, &folder) != 0 ||
      ::fstatat(dir_fd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
    return true;
  }
  return folder.st_mtim.tv_sec != file.st_ctim.tv_sec ||
         folder.st_mtim.tv_nsec != file.st_ctim.tv_nsec;
}

}  // namespace

replace_result write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                                const whole_file_kind& kind) {
  const file_target target = find_file_target(path);
  if (target.state != place_state::ready) return failure(target.reason.c_str());
  const std::string folder = directory_of(target.file);
  if (kind.make_folders) {
    std::vector<std::string> made;
    if (const int error = make_folders(folder, made)) return failure(std::strerror(error));
  }
  // The folder is held open, so the temporary file and the rename stay in it whatever its path.
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return failure(std::strerror(errno));
  const std::string name = name_of(target.file);
  const replace_result result = replace_file(dir_fd, name, bytes, kind.temporary_prefix);
  if (result.written || !result.ok || folder_changed_since_file(dir_fd, name)) {
    // One left for now (too young, or held by a run that may yet be killed outright) must be
    // looked at again by a later run, which the folder's mtime then tells.
    if (remove_stale_temporaries(dir_fd, kind.temporary_prefix, name, bytes.data(),
                                 std::min(bytes.size(), kind.start_size))) {
      ::futimens(dir_fd, nullptr);
    }
  }
  ::close(dir_fd);
  return result;
}

}  // namespace mok
