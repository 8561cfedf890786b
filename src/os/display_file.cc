// The display file.  Its bytes are made in memory, then written to a new file beside the old one
// and renamed over it, so a reader sees the old picture or the new one and never a torn one.
// Only a regular file, a link to one, or nothing yet is ever replaced.
#include "os/display_file.h"

#include <fcntl.h>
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

void remove_folders_made(display_check& check) { remove_folders(check.folders_made); }

save_result write_display_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return failure("the picture could not be encoded");
  if (path.empty()) return failure("no home folder is known");
  // What a killed run left holds the start of what every run writes there: a PNG's signature.
  constexpr std::size_t signature_size = 8;
  return write_whole_file(path, bytes, {display_temporary_prefix, signature_size, false});
}

}  // namespace mok
