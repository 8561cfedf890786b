// Files the user names, such as the settings file, read whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mok {

// True when something is at path, also what cannot be opened: false only when no such file is
// there.
bool file_exists(const char* path);

// The largest file read whole: far beyond any settings file.
constexpr std::size_t max_text_file = std::size_t{64} * 1024 * 1024;

// The bytes of the regular file at path (a link to one counts), or nothing when it cannot be
// opened, is anything but a regular file (a folder, a FIFO, a device, a socket) or is larger
// than max_text_file, with the reason in *why where why is given.  Nothing is waited on: a FIFO
// is never opened for reading.
std::optional<std::string> read_regular_file(const char* path, std::string* why = nullptr);

// The same with a bound of its own: files read because of what another program says (a
// terminal's configuration, what /proc tells of a process) are far smaller than a settings file,
// and one larger than max_size is refused whole.  A /proc file, whose size says 0, is read to its
// end within the bound.
std::optional<std::string> read_regular_file(const char* path, std::size_t max_size,
                                             std::string* why = nullptr);

// What names one file however it is reached (links, two names of one file): its device and
// inode.
struct file_identity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator<(const file_identity& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
  bool operator==(const file_identity& o) const { return device == o.device && inode == o.inode; }
};

// The identity of what is at path (links followed), or nothing when nothing can be found there.
std::optional<file_identity> identity_of(const char* path);

// read_regular_file with a bound of its own that also gives the identity of the file read, taken
// from the file as opened, so that a caller reading files once each keys them by what was read.
std::optional<std::string> read_regular_file(const char* path, std::size_t max_size,
                                             std::string* why, file_identity* identity);

// Whether this process may write in the folder at path.
bool writable_folder(const char* path);

// What a file of this st_mode is, said of a path where a regular file was wanted: "it is a
// folder", "it is a character device" ...
const char* not_a_regular_file(unsigned mode);

}  // namespace mok
