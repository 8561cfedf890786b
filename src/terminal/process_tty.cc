#include "terminal/process_tty.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace mok {

namespace {

// The digits of a process id, or nothing.
std::optional<long long> pid_of(const std::string& s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const long long pid = std::atoll(s.c_str());
  return pid > 0 ? std::optional<long long>(pid) : std::nullopt;
}

// A file's first bytes, at most n.
std::string head_of(const std::string& path, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out(n, '\0');
  const ssize_t got = ::read(fd, out.data(), n);
  ::close(fd);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

// A tmux server or a terminal holds a few descriptors a client, pane or window; more than this
// is no process of theirs, and is looked at no further.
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
  return parent_of_stat_line(head_of("/proc/" + std::to_string(pid) + "/stat", 1024));
}

std::optional<uint64_t> controlling_tty(long long pid) {
  if (pid <= 0) return std::nullopt;
  return tty_of_stat_line(head_of("/proc/" + std::to_string(pid) + "/stat", 1024));
}

std::vector<uint64_t> tmux_client_ttys(const std::string& tmux) {
  std::vector<uint64_t> ttys;
  const std::size_t first = tmux.find(',');
  if (first == std::string::npos) return ttys;
  const std::size_t second = tmux.find(',', first + 1);
  const std::optional<long long> server = pid_of(tmux.substr(first + 1, second - first - 1));
  if (!server) return ttys;
  const std::string folder = "/proc/" + std::to_string(*server) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return ttys;
  int seen = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (++seen > max_descriptors) break;
    char target[256];
    const std::string link = folder + "/" + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    // A pane's terminal is held by its master side, /dev/ptmx; a client's by its own name.
    if (std::strncmp(target, "/dev/pts/", 9) != 0 && std::strncmp(target, "/dev/tty", 8) != 0) {
      continue;
    }
    struct stat st {};
    if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
      ttys.push_back(static_cast<uint64_t>(st.st_rdev));
    }
  }
  ::closedir(dir);
  return ttys;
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
    // A few short lines: pos, flags, mnt_id, ino, tty-index.
    const std::string info = head_of(process + "/fdinfo/" + e->d_name, 512);
    const std::size_t at = info.find(wanted);
    if (at != std::string::npos && (at == 0 || info[at - 1] == '\n')) {
      held = true;
      break;
    }
  }
  ::closedir(dir);
  return held;
}

}  // namespace mok
