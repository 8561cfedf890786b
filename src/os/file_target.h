// The regular file a path leads to through its links, looked at before anything is made or
// replaced there.  The path is the user's and may name anything: a link, a chain of links, a
// device, a FIFO, a path of any length.
#pragma once

#include <string>

namespace mok {

enum class place_state {
  ready,       // a regular file can be kept there
  unusable,    // no place for a file: a folder, a device, a FIFO, a path too long ...
  unwritable,  // a place for it, but this process cannot make files there
};

// The regular file (or the name of one to make) that a path leads to.
struct file_target {
  place_state state = place_state::unusable;
  std::string file;    // when ready
  std::string reason;  // why not, for the user
};

// Follows the links of the path's last name one at a time (at most 40, as the kernel does), and
// checks the file reached against the kernel's own lookup of the whole path, which also sees
// through links such as /dev/stdout whose text leads nowhere.  Where the two differ because
// another process replaced the file meanwhile, the lookup is made again.  Only a regular file, a
// link to one, or nothing yet is ready.
file_target find_file_target(const std::string& path);

// A lookup that failed with ENOTDIR, ENAMETOOLONG or ELOOP found no place for a file at all; any
// other failure (EACCES, EROFS, EIO ...) is a place this process cannot use.
place_state state_after(int error);

// The folder part of a path ("." for a bare name, "/" at the root) and its last name.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);

}  // namespace mok
