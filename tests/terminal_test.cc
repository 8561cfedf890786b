/*
 * Looks up the programs a terminal test needs, starts an X server for it, and at the end clears
 * away every process left behind. The constructor makes this process the adopter of orphaned
 * descendants, so that the destructor can find them in /proc as its own children. Programs are
 * looked up by start before program can return their paths.
 */
#include "terminal_test.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>

namespace mok::testing {

namespace {

using std::chrono::steady_clock;

// The processes whose parent is this one, from /proc.
std::vector<pid_t> own_children() {
  std::vector<pid_t> found;
  std::error_code ec;
  const pid_t self = ::getpid();
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const std::string stat = read_file("/proc/" + name + "/stat").value_or("");
    // pid (comm) state ppid ...: the name may hold spaces and parentheses, the last ')' ends it.
    const std::size_t close = stat.rfind(')');
    // A process that ended since the listing gives an empty text here and is passed over.
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == self) found.push_back(std::stoi(name));
  }
  return found;
}

// The Debian package of each program the terminal tests look for.
const std::map<std::string, std::string> packages = {
    {"Xvfb", "xvfb"},        {"import", "imagemagick"}, {"kitty", "kitty"},
    {"konsole", "konsole"},  {"xterm", "xterm"},        {"gnome-terminal", "gnome-terminal"},
    {"vim", "vim"},          {"tmux", "tmux"},          {"dbus-launch", "dbus-x11"},
    {"dbus-daemon", "dbus"}, {"dbus-send", "dbus"},     {"urxvt", "rxvt-unicode"},
    {"mlterm", "mlterm"},    {"python3", "python3"},
};

}  // namespace

void end_adopted_processes() {
  // A tmux server ends its panes as it ends; they are adopted in turn, and ended next round.
  const auto kill_from = steady_clock::now() + std::chrono::seconds(3);
  // Rounds in the first three seconds send SIGTERM; a process still there after that gets SIGKILL
  // for up to three more.
  const auto give_up = kill_from + std::chrono::seconds(3);
  wait_until(
      [&] {
        // Ended children stay in /proc as zombies until reaped, and would keep the list from ever
        // being empty.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const std::vector<pid_t> left = own_children();
        if (left.empty()) return true;
        const int signal = steady_clock::now() < kill_from ? SIGTERM : SIGKILL;
        for (const pid_t pid : left) {
          // Signalling a leader's whole group also reaches members that are not yet children of
          // this process.
          if (::getpgid(pid) == pid) ::kill(-pid, signal);
          ::kill(pid, signal);
        }
        return false;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(give_up - steady_clock::now()));
}

terminal_stage::terminal_stage() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

terminal_stage::~terminal_stage() {
  // Goes first, since the sweep below reaps any child and could take this one's exit status.
  x.process.reset();
  end_adopted_processes();
}

std::string terminal_stage::start(const std::vector<std::string>& programs,
                                  const std::string& screen) {
  std::string missing, debian;
  std::vector<std::string> listed;
  for (const std::string& name : programs) {
    if (const auto path = find_program(name)) {
      programs_[name] = *path;
      continue;
    }
    missing += std::string(missing.empty() ? "" : " and ") + name;
    const auto known = packages.find(name);
    const std::string package = known == packages.end() ? name : known->second;
    // Two programs can share a package: without dbus-daemon and dbus-send the text is "needs
    // dbus-daemon and dbus-send (Debian: dbus)".
    if (std::find(listed.begin(), listed.end(), package) != listed.end()) continue;
    listed.push_back(package);
    debian += " " + package;
  }
  if (!missing.empty()) return "needs " + missing + " (Debian:" + debian + ")";
  start_x(dir, x, screen);
  return x.failure;
}

const std::string& terminal_stage::program(const std::string& name) const {
  // Throws std::out_of_range for a name that start was not given or did not find.
  return programs_.at(name);
}

}  // namespace mok::testing
