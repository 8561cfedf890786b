#include "os/processes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "os/text_file.h"

namespace mok {

namespace {

// A /proc file named by what another program or /proc says, read only where it is a regular
// file within its bound, so that a name that leads elsewhere reads nothing.
std::string proc_file(const std::string& path, std::size_t max_size) {
  return read_regular_file(path.c_str(), max_size).value_or("");
}

// A stat line is some 300 bytes: 52 numbers of at most 20 digits and a name of at most 64
// bytes (a kernel thread's) stay far below this.
constexpr std::size_t max_stat_line = 4096;
// A pseudo-terminal master's fdinfo is five short lines (pos, flags, mnt_id, ino, tty-index).
constexpr std::size_t max_fdinfo = 4096;

// A terminal holds a few descriptors a pane or window; more than this is no process of a
// terminal's, and is looked at no further.
constexpr int max_descriptors = 4096;

}  // namespace

namespace {

// Field n (1 for the state, 2 the parent ...) after the name of a /proc/PID/stat line, as a
// number.  The name may hold blanks and parentheses (tmux calls its client "tmux: client"), so
// the fields are counted from its last closing one.
std::optional<long long> stat_field(const std::string& line, int n) {
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  const char* at = line.c_str() + close + 1;
  for (int field = 1; field <= n; ++field) {
    while (*at == ' ') ++at;
    if (field == n) break;
    while (*at != ' ' && *at != '\0') ++at;
  }
  char* end = nullptr;
  const long long v = std::strtoll(at, &end, 10);
  if (end == at) return std::nullopt;
  return v;
}

}  // namespace

std::optional<uint64_t> tty_of_stat_line(const std::string& line) {
  const std::optional<long long> nr = stat_field(line, 5);
  if (!nr || *nr <= 0) return std::nullopt;
  // The kernel's encoding: minor's low byte, major, then the minor's other bits.
  const auto n = static_cast<unsigned long long>(*nr);
  const unsigned major_number = static_cast<unsigned>((n >> 8) & 0xfff);
  const unsigned minor_number = static_cast<unsigned>((n & 0xff) | ((n >> 12) & 0xfff00));
  return static_cast<uint64_t>(makedev(major_number, minor_number));
}

std::optional<long long> parent_of_stat_line(const std::string& line) {
  const std::optional<long long> ppid = stat_field(line, 2);
  if (!ppid || *ppid <= 0) return std::nullopt;
  return ppid;
}

std::optional<long long> parent_process(long long pid) {
  if (pid <= 0) return std::nullopt;
  return parent_of_stat_line(proc_file("/proc/" + std::to_string(pid) + "/stat", max_stat_line));
}

std::optional<uint64_t> controlling_tty(long long pid) {
  if (pid <= 0) return std::nullopt;
  return tty_of_stat_line(proc_file("/proc/" + std::to_string(pid) + "/stat", max_stat_line));
}

std::optional<unsigned> pts_index(uint64_t device) {
  // The kernel numbers every pseudo-terminal's slave under one major, 136, with the index as
  // its minor (20 bits: /dev/pts/256 is 136,256).
  if (major(device) != 136) return std::nullopt;
  return static_cast<unsigned>(minor(device));
}

bool holds_pty_master(const std::string& proc, long long pid, unsigned index) {
  if (pid <= 0) return false;
  const std::string process = proc + "/" + std::to_string(pid);
  const std::string folder = process + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  const std::string wanted = "tty-index:\t" + std::to_string(index) + "\n";
  bool held = false;
  int seen = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (++seen > max_descriptors) break;
    char target[64];
    const std::string link = folder + "/" + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strcmp(target, "/dev/ptmx") != 0 && std::strcmp(target, "/dev/pts/ptmx") != 0) {
      continue;
    }
    const std::string info = proc_file(process + "/fdinfo/" + e->d_name, max_fdinfo);
    const std::size_t at = info.find(wanted);
    if (at != std::string::npos && (at == 0 || info[at - 1] == '\n')) {
      held = true;
      break;
    }
  }
  ::closedir(dir);
  return held;
}

namespace {

// A process's own name is at most 15 bytes and a line end.
constexpr std::size_t max_comm = 64;
// Processes looked at by a search of all, at most: far more than a desktop runs.
constexpr int max_processes = 100000;

// Whether the process is this user's, named one of `names`, and holds one of the masters.
bool named_holder(const std::vector<std::string>& names, const std::vector<unsigned>& indexes,
                  long long pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (::stat(process.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  std::string name = proc_file(process + "/comm", max_comm);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  bool named = false;
  for (const std::string& n : names) named = named || n == name;
  if (!named) return false;
  for (const unsigned index : indexes) {
    if (holds_pty_master("/proc", pid, index)) return true;
  }
  return false;
}

}  // namespace

bool named_process_holds_master(const std::vector<std::string>& names,
                                const std::vector<unsigned>& indexes, long long pid,
                                bool everywhere) {
  if (indexes.empty()) return false;
  std::optional<long long> at = pid;
  for (int i = 0; at && *at > 0 && i < max_ancestors; ++i, at = parent_process(*at)) {
    if (named_holder(names, indexes, *at)) return true;
  }
  if (!everywhere) return false;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return false;
  bool held = false;
  int seen = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    if (++seen > max_processes) break;
    char* end = nullptr;
    const long long other = std::strtoll(e->d_name, &end, 10);
    if (*end != '\0') continue;
    if (named_holder(names, indexes, other)) {
      held = true;
      break;
    }
  }
  ::closedir(dir);
  return held;
}

}  // namespace mok

namespace mok {

std::optional<unsigned> console_pts(std::optional<uint64_t> device) {
  if (device && *device == makedev(5, 0)) device = controlling_tty(::getpid());
  return device ? pts_index(*device) : std::nullopt;
}

std::optional<unsigned> process_owner(long long pid) {
  struct stat st {};
  if (pid <= 0 || ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::string process_name(long long pid) {
  if (pid <= 0) return "";
  std::string name = proc_file("/proc/" + std::to_string(pid) + "/comm", 64);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::optional<long long> terminal_ancestor(long long pid, unsigned index) {
  for (int up = 0; up < max_ancestors; ++up) {
    const std::optional<long long> parent = parent_process(pid);
    if (!parent || *parent <= 1) return std::nullopt;
    pid = *parent;
    if (process_owner(pid) == ::geteuid() && holds_pty_master("/proc", pid, index)) return pid;
  }
  return std::nullopt;
}

}  // namespace mok
