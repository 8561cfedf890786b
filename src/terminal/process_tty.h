// Which terminal a process is seen on, from what Linux says of it under /proc: for telling
// whether the console is a window of the kitty whose variables it inherited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mok {

// The controlling terminal's device number of a process, or nothing (no such process, none).
std::optional<uint64_t> controlling_tty(long long pid);

// The controlling terminal field of a /proc/PID/stat line, as a device number like st_rdev's.
std::optional<uint64_t> tty_of_stat_line(const std::string& line);

// The parent of a process (for a kitty window's process, kitty), or nothing.
std::optional<long long> parent_process(long long pid);
// The parent field of a /proc/PID/stat line.
std::optional<long long> parent_of_stat_line(const std::string& line);

// The terminals that the tmux server named in a TMUX value ("socket,pid,session") has open:
// those of its clients, which it writes to.  Empty where it cannot be told.
std::vector<uint64_t> tmux_client_ttys(const std::string& tmux);

// The index N of a pseudo-terminal /dev/pts/N from its device number, or nothing for any other
// device.
std::optional<unsigned> pts_index(uint64_t device);

// Whether the process holds the master side of /dev/pts/N open: one of its descriptors under
// proc (normally "/proc") leads to /dev/ptmx or /dev/pts/ptmx and its fdinfo says
// `tty-index: N`.  False wherever that cannot be read (another user's process, an older kernel).
bool holds_pty_master(const std::string& proc, long long pid, unsigned index);

}  // namespace mok
