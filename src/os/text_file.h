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

// What a file of this st_mode is, said of a path where a regular file was wanted: "it is a
// folder", "it is a character device" ...
const char* not_a_regular_file(unsigned mode);

}  // namespace mok
