/*
 * Runs programs on an X server without a monitor and judges them by their pixels. start_x brings
 * up Xvfb and records its display and the path of import; x_env then gives each program an
 * environment that leads to that display and to the test's folder. take_screenshot runs import and
 * reads back the PNG, and wait_for_screen repeats this until the picture holds still and meets a
 * condition. The command text_row_command builds draws white blocks, from which find_grid works
 * out the terminal's cells, and share_of counts colours within them. Every process started here is
 * held by a child, which ends it on destruction.
 */
#include "x_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "process.h"

namespace mok::testing {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// PATH is searched first, then the usual directories, so a program there is found even when PATH
// lacks them. Empty entries are skipped; a shell would read them as the current directory.
std::optional<std::string> find_program(const std::string& name) {
  std::string path = "/usr/bin:/bin:/usr/local/bin";
  if (const char* p = std::getenv("PATH")) path = std::string(p) + ":" + path;
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string tail_of(const std::string& path) {
  std::string text = read_file(path).value_or("");
  if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
  return text.empty() ? "(no output)" : text;
}

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero. A
// slow condition can overrun the limit, as it is not interrupted.
bool wait_until(const std::function<bool()>& condition, milliseconds limit) {
  const auto until = steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

child::child(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
             int fd_3) {
  child_setup setup;
  setup.argv = std::move(argv);
  setup.env = std::move(env);
  setup.out = log;
  // Appending lets several programs run one after another with the same log without wiping what
  // the earlier ones wrote.
  setup.append = true;
  setup.fd_3 = fd_3;
  pid_ = spawn_process(setup);
}

child::~child() {
  stop();
}

// Never blocks. waitpid can reap a process only once, so the result is kept for later calls. Death
// by a signal is told as a shell tells it: SIGKILL, 9, gives 137.
std::optional<int> child::status() {
  if (!status_ && pid_ > 0) {
    int w = 0;
    if (::waitpid(pid_, &w, WNOHANG) == pid_) {
      status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    }
  }
  return status_;
}

std::optional<int> child::wait_for(steady_clock::duration limit) {
  const auto until = steady_clock::now() + limit;
  while (!status() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
  return status();
}

// SIGTERM comes first, with three seconds to obey. Even if the child itself ends in time, its
// group still gets SIGKILL, for members that ignored SIGTERM. A child already reaped is left
// alone, since its pid may belong to another process by then.
void child::stop() {
  if (pid_ <= 0 || status()) return;
  // The whole session: a terminal's shell and what it started go with it.
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  if (wait_for(std::chrono::seconds(3))) {
    ::kill(-pid_, SIGKILL);
    return;
  }
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int w = 0;
  while (::waitpid(pid_, &w, 0) < 0 && errno == EINTR) {
  }
  status_ = 128 + SIGKILL;
}

// An empty result means the tool did not start or outlasted tool_timeout; in the latter case the
// destructor of the local child ends it.
std::optional<int> run_tool(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const std::string& log) {
  child tool(argv, env, log);
  if (!tool.started()) return std::nullopt;
  return tool.wait_for(tool_timeout);
}

// The bound is exclusive and holds for each channel alone: a tolerance of 3 accepts differences up
// to 2.
bool near(rgb a, rgb b, int tolerance) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
         std::abs(a.b - b.b) < tolerance;
}

std::string hex(rgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
  return s;
}

// This is the whole environment, not an addition to the test's own, so the user's display,
// configuration and caches stay out of the run. An empty display leaves DISPLAY unset, as Xvfb
// itself needs it.
std::vector<std::string> x_env(const temp_dir& dir, const std::string& display) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin:/usr/local/bin",
                                  "HOME=" + dir.path(),
                                  "XDG_RUNTIME_DIR=" + dir.path(),
                                  "XDG_CONFIG_HOME=" + dir.file("config"),
                                  "XDG_CACHE_HOME=" + dir.file("cache"),
                                  "XDG_DATA_HOME=" + dir.file("data"),
                                  "LANG=C.UTF-8",
                                  "LIBGL_ALWAYS_SOFTWARE=1",
                                  "GALLIUM_DRIVER=softpipe"};
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  // A sanitizer build of mok keeps the settings it runs under.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

void start_x(const temp_dir& dir, x_server& x, const std::string& screen) {
  const auto xvfb = find_program("Xvfb");
  const auto import = find_program("import");
  if (!xvfb || !import) {
    x.failure = "needs Xvfb and ImageMagick's import (Debian: xvfb imagemagick); not found:" +
                std::string(xvfb ? "" : " Xvfb") + (import ? "" : " import");
    return;
  }
  x.import = *import;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    x.failure = "no pipe";
    return;
  }
  const std::string log = dir.file("xvfb.log");
  x.process.emplace(std::vector<std::string>{*xvfb, "-displayfd", "3", "-screen", "0", screen,
                                             "-nolisten", "tcp", "-noreset"},
                    x_env(dir, ""), log, fds[1]);
  ::close(fds[1]);
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  const auto until = steady_clock::now() + start_timeout;
  // The number may arrive in pieces, so only the newline shows that it is complete; "1" alone
  // could be the start of "12".
  while (number.find('\n') == std::string::npos && steady_clock::now() < until) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // This process has closed its own write end, so an Xvfb that exits early brings end of file
    // here and the loop need not run out its time.
    if (n <= 0) break;
    number.append(buf, n);
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    // The pipe can close slightly before the process can be reaped; the short wait lets an exit be
    // told apart from a server that is merely slow.
    if (const auto status = x.process->wait_for(milliseconds(200))) {
      x.failure = "Xvfb ended with status " + std::to_string(*status) + ": " + tail_of(log);
      return;
    }
    x.failure = "Xvfb did not come up within " + std::to_string(start_timeout.count()) +
                " s: " + tail_of(log);
    return;
  }
  x.display = ":" + number.substr(0, number.find('\n'));
}

std::optional<screenshot> take_screenshot(const x_server& x, const temp_dir& dir) {
  // The last picture is removed first, so that an old file cannot pass for a new screenshot.
  const std::string path = dir.file("shot.png");
  ::unlink(path.c_str());
  const auto status = run_tool({x.import, "-window", "root", "png:" + path}, x_env(dir, x.display),
                               dir.file("import.log"));
  if (!status || *status != 0) return std::nullopt;
  return read_rgb_png(path);
}

// The condition is asked only once `looks` successive screenshots are identical, so a half-drawn
// window is not judged. With looks = 3, shots A, B, B, B count 1, 1, 2, 3, and the condition sees
// the last. On a still screen that fails it, each further look asks again and calls redraw. When
// time runs out, the result holds the latest shot taken, with met false.
screen_wait wait_for_screen(const x_server& x, const temp_dir& dir,
                            const std::function<bool(const screenshot&)>& condition, int looks,
                            milliseconds limit, const std::function<void()>& redraw) {
  screen_wait w;
  int alike = 0;
  wait_until(
      [&] {
        std::optional<screenshot> shot = take_screenshot(x, dir);
        if (!shot) {
          w.failure = "no screenshot: " + tail_of(dir.file("import.log"));
          alike = 0;
          return false;
        }
        w.failure.clear();
        const bool same = w.shot && w.shot->width == shot->width &&
                          w.shot->height == shot->height && w.shot->pixels == shot->pixels;
        alike = same ? alike + 1 : 1;
        w.shot = std::move(shot);
        if (alike < looks) return false;
        w.met = condition(*w.shot);
        if (!w.met && redraw) redraw();
        return w.met;
      },
      limit);
  return w;
}

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr rgb white{255, 255, 255};

}  // namespace

// Terminal rows count from 1 and text_row from 0, hence the + 1. The cursor is hidden so that it
// adds no white of its own. The doubled backslashes leave the octal escapes for the shell's printf
// to turn into bytes.
std::string text_row_command(int count) {
  std::string blocks;
  for (int i = 0; i < count; ++i) blocks += "\\342\\226\\210";  // U+2588 in UTF-8
  return "printf '\\033[?25l\\033[" + std::to_string(text_row + 1) + ";1H" + blocks + "'";
}

bool screenshot_with_grid(const x_server& x, const temp_dir& dir, std::optional<screenshot>& shot,
                          std::optional<cell_grid>& grid,
                          const std::function<bool(const screenshot&, const cell_grid&)>& expected,
                          int looks) {
  screen_wait w = wait_for_screen(
      x, dir,
      [&](const screenshot& s) {
        grid = find_grid(s);
        return grid && (!expected || expected(s, *grid));
      },
      looks);
  shot = std::move(w.shot);
  // The last shot may never have reached the condition, because the screen kept changing, so the
  // grid left by the callback could belong to an earlier one. It is measured again to match the
  // shot returned.
  if (!w.met && shot) grid = find_grid(*shot);
  return w.met;
}

// Takes the box around all white pixels as one row of blocks. White from x = 0 to 799 with 80
// blocks gives cells 10 wide; the box's height is the cell height, and going up text_row cells
// from it gives the top of the grid.
std::optional<cell_grid> find_grid(const screenshot& shot, int blocks) {
  int x0 = shot.width, x1 = -1, y0 = shot.height, y1 = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      // The blocks are the terminal's pure white foreground; a light grey tool bar is not.
      if (!near(shot.at(x, y), white, 3)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return std::nullopt;
  cell_grid g;
  g.cell_width = (x1 - x0 + 1) / blocks;
  g.cell_height = y1 - y0 + 1;
  g.left = x0;
  g.top = y0 - text_row * g.cell_height;
  // Other white on the screen stretches the box, and these checks catch much of that: 803 pixels
  // do not divide into 80 blocks, and a box too tall puts the grid's top or bottom off the screen.
  if (blocks <= 0 || g.cell_width < 4 || (x1 - x0 + 1) % blocks != 0 || g.top < 0 ||
      g.top + rows * g.cell_height > shot.height) {
    return std::nullopt;
  }
  return g;
}

// Counts either the text row alone or all the other rows, never both, so the white blocks do not
// dilute a measure of the background. The loops do not clip, so the grid must lie within the shot.
double share_of(const screenshot& shot, const cell_grid& g, rgb colour, bool text_row_only,
                int tolerance) {
  long hits = 0, all = 0;
  for (int row = 0; row < rows; ++row) {
    if ((row == text_row) != text_row_only) continue;
    for (int y = g.top + row * g.cell_height; y < g.top + (row + 1) * g.cell_height; ++y) {
      for (int x = g.left; x < g.left + columns * g.cell_width; ++x) {
        ++all;
        hits += near(shot.at(x, y), colour, tolerance);
      }
    }
  }
  return all == 0 ? 0 : static_cast<double>(hits) / all;
}

double screen_share(const screenshot& shot, rgb colour) {
  long hits = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) hits += near(shot.at(x, y), colour);
  }
  return shot.pixels.empty() ? 0 : static_cast<double>(hits) / (shot.width * shot.height);
}

std::vector<std::string> kitty_command(const std::string& kitty, int font_size,
                                       const std::vector<std::string>& options,
                                       const std::vector<std::string>& command) {
  std::vector<std::string> argv = {kitty, "--config", "NONE"};
  std::vector<std::string> all = {"linux_display_server=x11",
                                  "font_size=" + std::to_string(font_size),
                                  "background=" + hex(kitty_background),
                                  "foreground=#ffffff",
                                  "remember_window_size=no",
                                  "initial_window_width=80c",
                                  "initial_window_height=25c",
                                  "placement_strategy=top-left",
                                  "window_padding_width=0",
                                  "hide_window_decorations=yes",
                                  "cursor_blink_interval=0",
                                  "enable_audio_bell=no",
                                  "update_check_interval=0"};
  // The caller's options follow the defaults, so that one given for the same setting overrides it.
  // The command must come last, since kitty takes what follows its own options as the program to
  // run.
  all.insert(all.end(), options.begin(), options.end());
  for (const std::string& option : all) argv.insert(argv.end(), {"-o", option});
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// Loops until list-clients prints something, with no limit of its own. Quoting starts afresh
// inside $(...), so the single quotes around the socket work despite the double quotes outside.
std::string tmux_client_command(const std::string& socket) {
  return "while [ -z \"$(tmux -S " + quoted(socket) + " list-clients)\" ]; do sleep 0.05; done";
}

// The script sits in single quotes for the shell, so its Python uses only double quotes, and the
// path comes in as an argument. Raw mode delivers the answers without a newline and keeps them
// from being echoed. If the query gets no answer in time, the file holds what arrived plus a note
// saying so.
std::string pending_input_command(const std::string& path) {
  // The terminal answers the attributes query after all it was sent before, so the bytes before
  // that answer are all its answers to what came before. The file appears whole, by a rename,
  // so that a test waiting for it reads it complete.
  return "python3 -c 'import os, re, select, sys, termios, time, tty\n"
         "old = termios.tcgetattr(0)\n"
         "tty.setraw(0)\n"
         "os.write(0, b\"\\x1b[c\")\n"
         "answer = re.compile(rb\"\\x1b\\[\\?[0-9;]*c\\Z\")\n"
         "got = b\"\"\n"
         "end = time.monotonic() + " +
         std::to_string(render_timeout.count()) +
         "\n"
         "while not answer.search(got) and time.monotonic() < end:\n"
         "    if select.select([0], [], [], 0.1)[0]:\n"
         "        got += os.read(0, 4096)\n"
         "termios.tcsetattr(0, termios.TCSANOW, old)\n"
         "m = answer.search(got)\n"
         "with open(sys.argv[1] + \".part\", \"wb\") as f:\n"
         "    f.write(got[:m.start()] if m else got + b\"(no answer to ESC [ c)\")\n"
         "os.rename(sys.argv[1] + \".part\", sys.argv[1])' " +
         quoted(path);
}

}  // namespace mok::testing
