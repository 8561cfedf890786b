/*
 * Runs the mok binary for tests and collects what the run leaves behind. The run functions share
 * one helper that builds the child's environment and argument list and hands them to
 * spawn_process; they differ in where standard output goes and in how they wait. A plain run sends
 * both streams to files and reads them after the wait, while a terminal run has to read its output
 * as the child produces it. The display file is decoded separately, from a path, once a run has
 * written it.
 */
#include "mok_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "png_reader.h"
#include "process.h"

namespace mok::testing {

mok_env env_in(const temp_dir& dir) {
  mok_env env;
  env.home = dir.path();
  env.screen = dir.file("screen.png");
  env.console = dir.file("console.log");
  return env;
}

namespace {

// The environment list starts from fixed values, not from the test's own environment, so a locale
// set on the machine doesn't reach mok unless env.extra names it.
int spawn(const std::vector<std::string>& args, const mok_env& env,
          const std::vector<std::string>& command_prefix, const std::string& out_path,
          const std::string& err_path) {
  std::vector<std::string> envs = {"PATH=/usr/local/bin:/usr/bin:/bin", "TZ=UTC"};
  if (!env.home.empty()) envs.push_back("HOME=" + env.home);
  if (!env.screen.empty()) envs.push_back("MOK_SCREEN=" + env.screen);
  if (!env.console.empty()) envs.push_back("MOK_CONSOLE=" + env.console);
  // A sanitizer build keeps its settings; faketime's preloaded library comes before its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Appended after the inherited options and set even when there are none, in which case the value
  // is just ":verify_asan_link_order=0".
  envs.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                 ":verify_asan_link_order=0");
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) envs.push_back(std::string(name) + "=" + v);
  }
  for (const std::string& e : env.extra) {
    const bool remove = e[0] == '-';
    // The name keeps its "=", so "LANG=C" replaces "LANG=..." but leaves "LANGUAGE=..." alone;
    // "-HOME" becomes "HOME=" and matches the same way.
    const std::string name = remove ? e.substr(1) + "=" : e.substr(0, e.find('=') + 1);
    for (auto it = envs.begin(); it != envs.end();) {
      it = it->compare(0, name.size(), name) == 0 ? envs.erase(it) : it + 1;
    }
    if (!remove) envs.push_back(e);
  }

  child_setup setup;
  // The prefix goes before the binary, so a wrapper command receives mok and its arguments as its
  // own arguments.
  setup.argv = command_prefix;
  setup.argv.push_back(MOK_BINARY);
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.env = envs;
  setup.out = out_path;
  setup.err = err_path;
  return spawn_process(setup);
}

}  // namespace

int spawn_mok(const std::vector<std::string>& args, const mok_env& env) {
  return spawn(args, env, {}, "/dev/null", "/dev/null");
}

int wait_mok(int pid) {
  return wait_process(pid);
}

int wait_mok_for(int pid, int timeout_ms) {
  return wait_process(pid, timeout_ms);
}

process_result run_mok(const std::vector<std::string>& args, const mok_env& env,
                       const std::vector<std::string>& command_prefix) {
  temp_dir io;
  const std::string out_path = io.file("out");
  const std::string err_path = io.file("err");
  process_result result;
  result.status =
      wait_mok_for(spawn(args, env, command_prefix, out_path, err_path), env.timeout_ms);
  // The status stays -2 after a timeout, and whatever was written before then is still read below.
  result.timed_out = result.status == -2;
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

process_result run_mok_on_terminal(const std::vector<std::string>& args, const mok_env& env) {
  process_result result;
  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return result;
  }
  const std::string terminal = ::ptsname(master);
  // Held open here too, so that the master reads nothing but data while mok starts and ends.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
    ::close(master);
    if (slave >= 0) ::close(slave);
    return result;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);

  temp_dir io;
  const std::string err_path = io.file("err");
  const int pid = spawn(args, env, {}, terminal, err_path);
  // Appends whatever is ready to result.out, and stops when a poll sees nothing within timeout_ms
  // or a read yields no data.
  auto drain = [&](int timeout_ms) {
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
  };
  // Output is drained between non-blocking waits, because a child that fills the terminal's buffer
  // would block in write and not exit.
  int wstatus = 0;
  while (pid > 0 && ::waitpid(pid, &wstatus, WNOHANG) == 0) drain(20);
  // Picks up bytes written between the last drain and the exit; this must come before the
  // descriptors are closed.
  drain(0);
  ::close(slave);
  ::close(master);
  // A failed spawn leaves the default -1; a child killed by signal 9 gives 137.
  if (pid > 0) result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.err = read_file(err_path).value_or("");
  return result;
}

// Yields nullopt when the file can't be read or decoded, or isn't exactly screen-sized; the size
// is checked before the pixels are copied into the plane.
std::optional<display_image> read_display_image(const std::string& path) {
  const std::optional<std::string> bytes = read_file(path);
  if (!bytes) return std::nullopt;
  const std::optional<indexed_picture> picture = read_indexed_png(*bytes);
  if (!picture || picture->width != screen_width || picture->height != screen_height) {
    return std::nullopt;
  }
  display_image image;
  image.bit_depth = picture->bit_depth;
  image.colour_type = picture->colour_type;
  image.palette_entries = static_cast<int>(picture->palette.size());
  std::copy(picture->index.begin(), picture->index.end(), image.screen.pixels.begin());
  // Entries past palette_size are dropped here, though palette_entries still reports the full
  // count.
  for (int i = 0; i < image.palette_entries && i < palette_size; ++i) {
    const indexed_picture::entry& e = picture->palette[i];
    // Scales 0 to 255 down to 0 to 15: 255 becomes 15 and 136 becomes 8.
    image.screen.palette[i] = {static_cast<uint8_t>(e.r / 17), static_cast<uint8_t>(e.g / 17),
                               static_cast<uint8_t>(e.b / 17)};
  }
  for (const auto& [key, value] : picture->texts) {
    if (key == "Display") image.display_text = value;
  }
  // Without a "Display" text the string is empty, so the display counts as off.
  image.screen.display_on = image.display_text == "on";
  return image;
}

}  // namespace mok::testing
