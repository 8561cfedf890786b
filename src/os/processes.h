// What Linux says of processes under /proc: the terminal a process is seen on, its parent, and
// which process holds the master side of a pseudo-terminal; the parsing of its lines apart, for
// tests and fuzzing.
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

// The index N of a pseudo-terminal /dev/pts/N from its device number, or nothing for any other
// device.
std::optional<unsigned> pts_index(uint64_t device);

// Whether the process holds the master side of /dev/pts/N open: one of its descriptors under
// proc (normally "/proc") leads to /dev/ptmx or /dev/pts/ptmx and its fdinfo says
// `tty-index: N`.  False wherever that cannot be read (another user's process, an older kernel).
bool holds_pty_master(const std::string& proc, long long pid, unsigned index);

// Whether a process of this user whose name (its /proc/PID/comm) is one of `names` holds the
// master side of one of the pseudo-terminals /dev/pts/N in `indexes` (see holds_pty_master):
// looked for among `pid` and its ancestors (a terminal mostly starts its tab's shell itself)
// and, where `everywhere`, among all the processes /proc lists (a tmux client's terminal is
// no ancestor of a pane's processes).
bool named_process_holds_master(const std::vector<std::string>& names,
                                const std::vector<unsigned>& indexes, long long pid,
                                bool everywhere);

}  // namespace mok

namespace mok {

// The index N of the console's terminal /dev/pts/N, from its device number (where it is
// /dev/tty, which stands for the controlling terminal, that of this process), or nothing.
std::optional<unsigned> console_pts(std::optional<uint64_t> device);

// The owner of a process (its /proc folder's), or nothing.
std::optional<unsigned> process_owner(long long pid);

// A process's name as the kernel keeps it (/proc/PID/comm, at most 15 bytes), or "".
std::string process_name(long long pid);

// The nearest of the process's ancestors (its parent first, at most max_ancestors up) of this
// user that holds the master side of /dev/pts/N: the terminal the process was started in,
// where nothing stood between (no ssh, no multiplexer).  Nothing where there is none.  A
// terminal's tab starts a shell, which starts mok, often through a few more (a script, sudo -u,
// an editor's shell): max_ancestors is far more.
constexpr int max_ancestors = 64;
std::optional<long long> terminal_ancestor(long long pid, unsigned index);

}  // namespace mok
