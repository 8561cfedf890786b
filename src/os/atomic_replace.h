// Replacing a file whole or not at all: a reader sees the old bytes or the new ones, never a
// torn file, whenever the process is stopped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mok {

struct replace_result {
  bool ok = true;
  std::string reason;    // what went wrong, for the user
  bool written = false;  // a new file was renamed into place (not left as it was)
};

// The temporary file's name: a prefix of the caller's and this many letters or digits.
constexpr std::size_t temporary_random_length = 6;

// True when name is prefix followed by temporary_random_length letters and digits.
bool is_temporary_name(const char* name, const char* prefix);

// Replaces (or makes) the regular file name in the folder dir_fd with bytes: a temporary file
// named prefix and six letters or digits is made beside it, written, and renamed over it, with
// the replaced file's owner (where the process may give it) and permission bits (a new file gets
// 0666 less the umask).  A file that holds these bytes already is left as it is.  No signal but
// SIGKILL leaves the temporary file behind: those that would end the run arrive after the
// rename, and SIGXFSZ fails the write.  The temporary file is locked (flock) while it is open.
replace_result replace_file(int dir_fd, const std::string& name, const std::vector<uint8_t>& bytes,
                            const char* prefix);

}  // namespace mok
