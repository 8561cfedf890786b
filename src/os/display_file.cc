// The display file.  Its bytes are made in memory, then written to a new file beside the old one
// and renamed over it, so a reader sees the old picture or the new one and never a torn one.
// Only a regular file, a link to one, or nothing yet is ever replaced.
#include "os/display_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/kernel_file_system.h"
#include "os/make_folders.h"
#include "os/user_dirs.h"
#include "os/whole_file.h"

namespace mok {

const char display_temporary_prefix[] = ".mok-display.";

namespace {

file_target find_target(const std::string& path) {
  if (path.empty()) {
    file_target t;
    t.reason = "no home folder is known";
    return t;
  }
  file_target t = find_file_target(path);
  // The kernel's file systems take no file of a program's, with a reason of their own (ENOENT
  // from /proc) that would name the wrong fault; this names the right one.
  if (t.state == display_state::ready) {
    if (const char* kernel = kernel_file_system(directory_of(t.file))) {
      t.state = display_state::unusable;
      t.reason = std::string("it is on ") + kernel +
                 ", a file system of the kernel's own, where no program can make a file";
      t.file.clear();
    }
  }
  return t;
}

save_result failure(const char* reason) {
  save_result r;
  r.ok = false;
  r.reason = reason;
  return r;
}

}  // namespace

std::string display_file_path(const display_env& env) {
  if (env.screen != nullptr && env.screen[0] != '\0') return env.screen;
  const std::string state =
      xdg_directory(env.state_home, ".local/state", env.home, env.passwd_home);
  return state.empty() ? state : state + "/mok/screen.png";
}

display_check prepare_display_file(const std::string& path) {
  display_check check;
  const file_target target = find_target(path);
  if (target.state != display_state::ready) {
    check.state = target.state;
    check.reason = target.reason;
    return check;
  }
  const std::string dir = directory_of(target.file);
  if (const int error = make_folders(dir, check.folders_made)) {
    check.state = state_after(error);
    check.reason = std::strerror(error);
    return check;
  }
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    check.state = display_state::unwritable;
    check.reason = std::strerror(errno);
    remove_folders_made(check);
    return check;
  }
  check.state = display_state::ready;
  return check;
}

void remove_folders_made(display_check& check) {
  remove_folders(check.folders_made);
}

display_file_bytes read_display_file(const std::string& path) {
  display_file_bytes r;
  if (path.empty()) return r;  // no place for a display: none yet
  r.what = display_file_bytes::result::unreadable;
  // Looked at before it is opened, as a painting run looks at the path: opening a device or a
  // FIFO can itself do something (a tape rewinds, a FIFO's writer is let go).
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) {
    if (errno == ENOENT) r.what = display_file_bytes::result::absent;
    r.reason = std::strerror(errno);
    return r;
  }
  if (!S_ISREG(seen.st_mode)) {
    r.reason = "it is not a regular file";
    return r;
  }
  if (static_cast<std::size_t>(seen.st_size) > max_display_file) {
    r.reason = "it is far larger than any picture of mok's";
    return r;
  }
  // O_NONBLOCK: should a FIFO have taken the file's place since, it does not hold the run up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    r.reason = std::strerror(errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.reason = std::strerror(errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode) || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev ||
      static_cast<std::size_t>(st.st_size) > max_display_file) {
    ::close(fd);
    r.reason = "it changed as it was read";
    return r;
  }
  // One byte more than the file holds: a file that grew since is read no further than that.
  r.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  int error = 0;
  while (got < r.bytes.size()) {
    const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  r.bytes.resize(got);
  if (error != 0 || got != static_cast<std::size_t>(st.st_size)) {
    r.reason = error != 0 ? std::strerror(error) : "it changed as it was read";
    return r;
  }
  r.what = display_file_bytes::result::read;
  return r;
}

save_result write_display_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return failure("the picture could not be encoded");
  if (path.empty()) return failure("no home folder is known");
  // What a killed run left holds the start of what every run writes there: a PNG's signature.
  constexpr std::size_t signature_size = 8;
  return write_whole_file(path, bytes, {display_temporary_prefix, signature_size, false});
}

}  // namespace mok
