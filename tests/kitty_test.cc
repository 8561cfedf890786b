// The picture in a real terminal: kitty under Xvfb with Mesa's software renderer runs mok on its
// own tty, and a screenshot of the X screen shows what the terminal drew.  The byte-level tests
// of the escape sequences cannot tell whether kitty accepts them, where it lays the picture, or
// whether the text stays above it; only the pixels can.
//
// kitty draws an image beneath the text in several passes.  Debian 12's llvmpipe, the renderer
// that LIBGL_ALWAYS_SOFTWARE picks, garbles them: the default background bleeds into the image
// (only a black background hides that) and cells with a background colour of their own turn
// black.  softpipe draws cells with the default background right, and so the test uses it with
// a background that no picture here is painted with.  Cells with a background colour of their
// own are not looked at: softpipe shows the image through them whatever its z.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mok_process.h"

namespace mok::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Long enough for a loaded CI machine, short enough that a terminal that never comes up ends
// the test instead of hanging it.
constexpr auto start_timeout = std::chrono::seconds(20);
constexpr auto render_timeout = std::chrono::seconds(10);
constexpr auto tool_timeout = std::chrono::seconds(15);

// The row the shell fills with white full blocks after mok: once it shows, kitty has drawn all
// that came before it; it tells where the cells lie; and as text it must stay above the picture.
constexpr int text_row = 12;
constexpr int columns = 80;
constexpr int rows = 25;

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

// A process the test started, in a session of its own, with its output in a log file; it is
// ended and reaped whichever way the test leaves.
class child {
 public:
  // fd_3, when not -1, becomes the child's file descriptor 3.
  child(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
        int fd_3 = -1) {
    std::vector<char*> argv_p;
    for (std::string& a : argv) argv_p.push_back(a.data());
    argv_p.push_back(nullptr);
    std::vector<char*> env_p;
    for (std::string& e : env) env_p.push_back(e.data());
    env_p.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (fd_3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd_3, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    if (::posix_spawn(&pid_, argv_p[0], &actions, &attr, argv_p.data(), env_p.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  ~child() { stop(); }
  child(const child&) = delete;
  child& operator=(const child&) = delete;

  bool started() const { return pid_ > 0; }

  // The exit status (or 128 + signal) once the process has ended.
  std::optional<int> status() {
    if (!status_ && pid_ > 0) {
      int w = 0;
      if (::waitpid(pid_, &w, WNOHANG) == pid_) {
        status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
      }
    }
    return status_;
  }

  std::optional<int> wait_for(steady_clock::duration limit) {
    const auto until = steady_clock::now() + limit;
    while (!status() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(20));
    return status();
  }

  void stop() {
    if (pid_ <= 0 || status()) return;
    ::kill(pid_, SIGTERM);
    if (wait_for(std::chrono::seconds(3))) return;
    ::kill(pid_, SIGKILL);
    int w = 0;
    while (::waitpid(pid_, &w, 0) < 0 && errno == EINTR) {
    }
    status_ = 128 + SIGKILL;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct rgb {
  int r, g, b;
};

struct screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 8-bit RGB, row by row
  rgb at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Any PNG, turned into 8-bit RGB.
std::optional<screenshot> read_png(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  screenshot shot;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return std::nullopt;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  shot.width = static_cast<int>(png_get_image_width(png, info));
  shot.height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(shot.width) * 3) {
    png_error(png, "not RGB");
  }
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
  std::vector<png_bytep> row_pointers(shot.height);
  for (int y = 0; y < shot.height; ++y) {
    row_pointers[y] = &shot.pixels[static_cast<std::size_t>(y) * shot.width * 3];
  }
  png_read_image(png, row_pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return shot;
}

bool near(rgb a, rgb b) {
  return std::abs(a.r - b.r) < 48 && std::abs(a.g - b.g) < 48 && std::abs(a.b - b.b) < 48;
}

constexpr rgb black{0, 0, 0};
constexpr rgb red{255, 0, 0};
constexpr rgb green{0, 255, 0};
constexpr rgb white{255, 255, 255};
// kitty's own background: unlike black, no colour that a picture here is painted with.
constexpr rgb terminal_background{0x33, 0x66, 0x99};

std::string hex(rgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
  return s;
}

// Where kitty's 80x25 cells lie on the screen, found from the row of blocks.
struct cell_grid {
  int left = 0, top = 0, cell_width = 0, cell_height = 0;
};

std::optional<cell_grid> find_grid(const screenshot& shot) {
  int x0 = shot.width, x1 = -1, y0 = shot.height, y1 = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!near(shot.at(x, y), white)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return std::nullopt;
  cell_grid g;
  g.cell_width = (x1 - x0 + 1) / columns;
  g.cell_height = y1 - y0 + 1;
  g.left = x0;
  g.top = y0 - text_row * g.cell_height;
  if (g.cell_width < 4 || (x1 - x0 + 1) % columns != 0 || g.top < 0 ||
      g.top + rows * g.cell_height > shot.height) {
    return std::nullopt;
  }
  return g;
}

// The share of the pixels of the given rows of cells that are near the colour.
double share_of(const screenshot& shot, const cell_grid& g, rgb colour, bool text_row_only) {
  long hits = 0, all = 0;
  for (int row = 0; row < rows; ++row) {
    if ((row == text_row) != text_row_only) continue;
    for (int y = g.top + row * g.cell_height; y < g.top + (row + 1) * g.cell_height; ++y) {
      for (int x = g.left; x < g.left + columns * g.cell_width; ++x) {
        ++all;
        hits += near(shot.at(x, y), colour);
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

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The environment of the X server, the terminal and ImageMagick: nothing of the test's own
// terminal, multiplexer or mok settings, and caches and configuration inside the test's folder.
std::vector<std::string> x_env(const temp_dir& dir, const std::string& display) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin:/usr/local/bin",
                                  "HOME=" + dir.path(),
                                  "XDG_RUNTIME_DIR=" + dir.path(),
                                  "XDG_CONFIG_HOME=" + dir.file("config"),
                                  "XDG_CACHE_HOME=" + dir.file("cache"),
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

// One X server for the whole test, on a display number it picks itself.
struct x_server {
  std::optional<child> process;
  std::string display;
  std::string failure;  // why it did not come up
};

void start_x(const std::string& xvfb, const temp_dir& dir, x_server& x) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    x.failure = "no pipe";
    return;
  }
  const std::string log = dir.file("xvfb.log");
  x.process.emplace(std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24",
                                             "-nolisten", "tcp", "-noreset"},
                    x_env(dir, ""), log, fds[1]);
  ::close(fds[1]);
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  const auto until = steady_clock::now() + start_timeout;
  while (number.find('\n') == std::string::npos && steady_clock::now() < until) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, n);
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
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

struct mok_call {
  std::string env;  // assignments before the command, as the shell reads them
  std::string args;
  int status;
};

struct terminal_case {
  const char* name;
  std::vector<mok_call> calls;
  rgb default_cells;  // what the cells with the default background must show
};

// Every mok here runs on kitty's own tty, found as /dev/tty, with kitty's TERM and
// KITTY_WINDOW_ID: the automatic choice is what picks the protocol.
const terminal_case cases[] = {
    {"a red background shows in every cell with the default background", {{"", "/Sf00", 0}}, red},
    {"a later run replaces the picture", {{"", "/Sf00", 0}, {"", "/S0f0", 0}}, green},
    {"clearing the graphics takes the picture away",
     {{"", "/Sf00", 0}, {"", "/C", 1}},
     terminal_background},
    {"no picture where the terminal graphics are switched off",
     {{"MOK_TERMINAL_GRAPHICS=none", "/Sf00", 0}},
     terminal_background},
};

TEST(KittyTerminal, ShowsThePictureBeneathTheText) {
  const auto kitty = find_program("kitty");
  const auto xvfb = find_program("Xvfb");
  const auto import = find_program("import");
  if (!kitty || !xvfb || !import) {
    GTEST_SKIP() << "needs kitty, Xvfb and ImageMagick's import (Debian: kitty xvfb imagemagick "
                    "libgl1-mesa-dri); not found:"
                 << (kitty ? "" : " kitty") << (xvfb ? "" : " Xvfb") << (import ? "" : " import");
  }

  temp_dir dir;
  x_server x;
  start_x(*xvfb, dir, x);
  if (!x.failure.empty()) GTEST_SKIP() << x.failure;

  int case_number = 0;
  for (const terminal_case& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir run_dir;
    const std::string done = run_dir.file("done");
    const std::string statuses = run_dir.file("statuses");
    const std::string mok_errors = run_dir.file("mok.err");

    std::string script =
        "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS\n"
        "export MOK_SCREEN=" +
        quoted(run_dir.file("screen.png")) + "\n";
    for (const mok_call& call : c.calls) {
      script += call.env + " " + quoted(MOK_BINARY) + " " + call.args + " 2>>" +
                quoted(mok_errors) + "\necho $? >>" + quoted(statuses) + "\n";
    }
    // The cursor goes away so that it covers no cell; the row of blocks comes after mok.
    std::string blocks;
    for (int i = 0; i < columns; ++i) blocks += "\\342\\226\\210";  // U+2588 in UTF-8
    script += "printf '\\033[?25l\\033[" + std::to_string(text_row + 1) + ";1H" + blocks +
              "'\n: >" + quoted(done) + "\nexec sleep 60\n";
    write_file(run_dir.file("run.sh"), script);

    const std::string kitty_log = run_dir.file("kitty.log");
    std::vector<std::string> kitty_argv = {*kitty, "--config", "NONE"};
    for (const std::string& option : std::vector<std::string>{
             "linux_display_server=x11", "font_size=10", "background=" + hex(terminal_background),
             "foreground=#ffffff", "remember_window_size=no", "initial_window_width=80c",
             "initial_window_height=25c", "placement_strategy=top-left", "window_padding_width=0",
             "hide_window_decorations=yes", "cursor_blink_interval=0", "enable_audio_bell=no",
             "update_check_interval=0"}) {
      kitty_argv.insert(kitty_argv.end(), {"-o", option});
    }
    kitty_argv.insert(kitty_argv.end(), {"sh", run_dir.file("run.sh")});
    child term(kitty_argv, x_env(run_dir, x.display), kitty_log);
    ASSERT_TRUE(term.started()) << "cannot start " << *kitty;

    const auto until = steady_clock::now() + start_timeout;
    while (!read_file(done) && !term.status() && steady_clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    if (!read_file(done)) {
      if (const auto status = term.status()) {
        GTEST_SKIP() << "kitty ended with status " << *status << " before running mok under Xvfb "
                     << x.display << ": " << tail_of(kitty_log);
      }
      GTEST_SKIP() << "kitty did not run its command within " << start_timeout.count()
                   << " s under Xvfb " << x.display << ": " << tail_of(kitty_log);
    }
    std::string expected_statuses;
    for (const mok_call& call : c.calls) expected_statuses += std::to_string(call.status) + "\n";
    EXPECT_EQ(read_file(statuses).value_or(""), expected_statuses);
    EXPECT_EQ(read_file(mok_errors).value_or(""), "");

    // Screenshots until the row of blocks shows: kitty has then drawn all that mok sent.
    const std::string shot_path = run_dir.file("shot.png");
    const std::string import_log = run_dir.file("import.log");
    auto take_shot = [&]() -> std::optional<screenshot> {
      ::unlink(shot_path.c_str());
      child grab({*import, "-window", "root", "png:" + shot_path}, x_env(run_dir, x.display),
                 import_log);
      const auto status = grab.wait_for(tool_timeout);
      if (!status || *status != 0) return std::nullopt;
      return read_png(shot_path);
    };
    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    const auto render_until = steady_clock::now() + render_timeout;
    do {
      shot = take_shot();
      if (shot) grid = find_grid(*shot);
      if (!grid) std::this_thread::sleep_for(milliseconds(100));
    } while (!grid && steady_clock::now() < render_until);
    if (!shot) {
      GTEST_SKIP() << "import cannot take a screenshot of " << x.display << ": "
                   << tail_of(import_log);
    }
    if (!grid && screen_share(*shot, black) == 1) {
      GTEST_SKIP() << "kitty draws nothing under Xvfb with software GL: " << tail_of(kitty_log);
    }
    auto keep_shot = [&] {
      // Kept for a look at what the terminal showed.
      const std::string kept =
          std::string(::testing::TempDir()) + "kitty-shot-" + std::to_string(case_number) + ".png";
      write_file(kept, read_file(shot_path).value_or(""));
      return kept;
    };
    ASSERT_TRUE(grid) << "the row of white blocks never showed whole (red share of the screen "
                      << screen_share(*shot, red) << "); screenshot kept as " << keep_shot();
    // A frame more, so that nothing drawn late goes unseen.
    std::this_thread::sleep_for(milliseconds(200));
    shot = take_shot();
    ASSERT_TRUE(shot) << tail_of(import_log);

    // The messages, and so the kept screenshot, come only with a failure.
    EXPECT_GT(share_of(*shot, *grid, c.default_cells, false), 0.95)
        << "cells " << grid->cell_width << "x" << grid->cell_height << " at " << grid->left << ","
        << grid->top << "; red share " << share_of(*shot, *grid, red, false)
        << ", background share " << share_of(*shot, *grid, terminal_background, false)
        << "; screenshot kept as " << keep_shot();
    EXPECT_GT(share_of(*shot, *grid, white, true), 0.95)
        << "the text lies beneath the picture; screenshot kept as " << keep_shot();
    ++case_number;
  }
}

}  // namespace
}  // namespace mok::testing
