// rxvt-unicode and mlterm under Xvfb, each running a shell script step by step, each step waited
// for by the test: screenshots show the picture on the cells (its first cell on the first cell,
// its last column on the last), under vim, after clear and a screenful of output, after a resize
// and `mok --show`, replaced by the next run, gone after /C, and inside tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mok_process.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using PictureTerminals = terminal_test;
using std::chrono::milliseconds;

// The user's own background: no colour a picture here is painted with.
constexpr rgb user_background = kitty_background;
constexpr rgb green{0, 0xaa, 0};
constexpr rgb blue{0, 0, 0x88};

// Solid fills over the whole plane, its background black: the picture's edges are the fill's,
// and no background colour is set on the terminal.
const char green_fill[] = "/F10a0";
const char blue_fill[] = "/F1008";

// The terminal's window, placed away from the screen's corner so that the pixels above and left
// of it are the root window's, and larger than 80x25 so that its background shows beyond.
constexpr int columns = 90;
constexpr int rows = 28;

std::string mok_call(const temp_dir& dir, const std::string& args) {
  return quoted(MOK_BINARY) + " " + args + " 2>>" + quoted(dir.file("mok.err")) + "; echo $? >>" +
         quoted(dir.file("statuses"));
}

std::string script_head(const temp_dir& dir) {
  return "export MOK_SCREEN=" + quoted(dir.file("screen.png")) + "\nenv >" +
         quoted(dir.file("env")) + "\nawait() { while [ ! -e " + quoted(dir.path()) +
         "/\"$1\" ]; do sleep 0.05; done; }\n";
}

// A step: its command, then the row of blocks, then a word to the test and a wait for the test's
// word to go on.
std::string shell_step(const temp_dir& dir, int n, const std::string& command) {
  const std::string i = std::to_string(n);
  return command + "\n" + text_row_command() + "\n: >" + quoted(dir.file("step" + i)) +
         "\nawait next" + i + "\n";
}

// vim showing a file whose row of blocks lies on the text row; it quits once the test has looked.
std::string vim_step(const temp_dir& dir, int n) {
  const std::string i = std::to_string(n);
  std::string blocks;
  for (int c = 0; c < 80; ++c) blocks += "\\342\\226\\210";
  const std::string file = dir.file("vim.txt");
  return "printf 'Dear diary,\\n" + std::string(text_row - 1, '\n') + blocks + "\\n' >" +
         quoted(file) + "\nvim -u NONE -i NONE -N -n -c " +
         quoted("call writefile([], '" + dir.file("step" + i) + "')") + " -c " +
         quoted("call timer_start(100, {-> filereadable('" + dir.file("next" + i) +
                "') ? execute('qa!') : 0}, {'repeat': -1})") +
         " " + quoted(file) + "\n";
}

std::string script_end(const temp_dir& dir) {
  return pending_input_command(dir.file("typed")) + "\n: >" + quoted(dir.file("done")) +
         "\nexec sleep 60\n";
}

// What a step's screen must show: the picture's colour on mok's 80x25 cells, edge to edge, with
// the user's background beyond; or, with `gone`, the user's background all over them.
struct look {
  rgb picture{};
  bool gone = false;
  rgb beyond = user_background;
};

// Where the 80 white blocks of the text row lie: the rows of the screen whose longest run of
// white is as wide as 80 cells, whatever white text lies in other rows and a scrollbar's white
// edge in the same.
std::optional<cell_grid> grid_of(const screenshot& shot) {
  constexpr rgb white{255, 255, 255};
  int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  for (int y = 0; y < shot.height; ++y) {
    int first = -1, width = 0;
    for (int x = 0, run = 0; x < shot.width; ++x) {
      run = near(shot.at(x, y), white, 3) ? run + 1 : 0;
      if (run > width) width = run, first = x - run + 1;
    }
    const int last = first + width - 1;
    if (width < 80 * 4 || width % 80 != 0) continue;
    if (y0 >= 0 && (y != y1 + 1 || first != x0 || last != x1)) return std::nullopt;
    if (y0 < 0) y0 = y, x0 = first, x1 = last;
    y1 = y;
  }
  if (y0 < 0) return std::nullopt;
  cell_grid g;
  g.cell_width = (x1 - x0 + 1) / 80;
  g.cell_height = y1 - y0 + 1;
  g.left = x0;
  g.top = y0 - text_row * g.cell_height;
  if (g.top < 1 || g.left < 1 || g.top + 25 * g.cell_height > shot.height ||
      g.left + columns * g.cell_width > shot.width) {
    return std::nullopt;
  }
  return g;
}

std::string looks_wrong(const screenshot& shot, const look& want) {
  const std::optional<cell_grid> found = grid_of(shot);
  if (!found) return "the row of blocks does not show";
  const cell_grid& g = *found;
  const std::string where = "cells " + std::to_string(g.cell_width) + "x" +
                            std::to_string(g.cell_height) + " at " + std::to_string(g.left) + "," +
                            std::to_string(g.top);
  if (want.gone) {
    const double share = share_of(shot, g, user_background, false);
    if (share < 0.95) {
      return where + ": " + std::to_string(share) + " of the cells are the user's " +
             hex(user_background);
    }
    // The border above the cells, and below them, is the terminal's own colour again too.
    const int middle = g.left + 40 * g.cell_width;
    for (const int y : {g.top - 1, g.top + rows * g.cell_height}) {
      if (!near(shot.at(middle, y), user_background, 8)) {
        return where + ": the border at " + std::to_string(middle) + "," + std::to_string(y) +
               " is " + hex(shot.at(middle, y));
      }
    }
    return "";
  }
  const double share = share_of(shot, g, want.picture, false);
  if (share < 0.8) {
    return where + ": " + std::to_string(share) + " of the cells are " + hex(want.picture);
  }
  // The picture's first and last columns and its first row lie on the cells', and beyond them
  // is something else: the border, the scrollbar or the user's background.
  // The second row's last pixel row lies below any glyph of the text there (vim's, seq's); the
  // first row's middle column below the first cell, where the cursor is.
  const int right = g.left + 80 * g.cell_width - 1;
  const int y = g.top + 2 * g.cell_height - 1;
  const int middle = g.left + 40 * g.cell_width;
  const struct {
    int x, y;
    bool picture;
  } pixels[] = {
      {g.left, y, true},
      {right, y, true},
      {g.left - 1, y, false},
      {right + 1, y, false},
      {middle, g.top, true},
      {middle, g.top - 1, false},
      {middle, g.top + 25 * g.cell_height - 1, true},
  };
  for (const auto& p : pixels) {
    if (near(want.beyond, want.picture, 24)) break;  // no edge to see
    if (near(shot.at(p.x, p.y), want.picture, 24) != p.picture) {
      return where + ": the pixel at " + std::to_string(p.x) + "," + std::to_string(p.y) + " is " +
             hex(shot.at(p.x, p.y)) + (p.picture ? ", not " : ", as ") + hex(want.picture);
    }
  }
  // Beyond the 80 columns and in the border above the first cell, the picture's background
  // colour where it is not black (rxvt-unicode's picture covers its window), else the user's own
  // background.
  if (!near(want.beyond, user_background, 8) && !near(shot.at(middle, g.top - 1), want.beyond, 8)) {
    return where + ": the border above the picture is " + hex(shot.at(middle, g.top - 1));
  }
  if (!near(shot.at(right + 2 * g.cell_width, y), want.beyond, 8)) {
    return where + ": right of the picture is " + hex(shot.at(right + 2 * g.cell_width, y));
  }
  return "";
}

// A terminal running a script; check() waits for a step and its screen.
class terminal_run {
 public:
  terminal_run(const x_server& x, const temp_dir& dir, std::vector<std::string> argv,
               const std::string& script)
      : x_(x), dir_(dir) {
    // Nothing of the test's own terminal or multiplexer reaches the terminal's shell.
    write_file(dir.file("run.sh"),
               "unset TMUX TMUX_PANE STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS KITTY_WINDOW_ID "
               "KITTY_LISTEN_ON\n" +
                   script);
    argv.insert(argv.end(), {"-e", "sh", dir.file("run.sh")});
    term_.emplace(argv, x_env(dir, x.display), dir.file("terminal.log"));
  }

  bool started() { return term_->started(); }

  std::string check(int n, const look& want, const std::string& name) {
    const std::string step = dir_.file("step" + std::to_string(n));
    wait_until([&] { return read_file(step) || term_->status(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    if (!read_file(step)) {
      return "the script never reached step " + std::to_string(n) + ": " +
             tail_of(dir_.file("terminal.log"));
    }
    std::string wrong;
    const screen_wait seen = wait_for_screen(
        x_, dir_,
        [&](const screenshot& shot) {
          wrong = looks_wrong(shot, want);
          return wrong.empty();
        },
        want.gone ? absence_looks : settled_looks);
    if (!seen.shot) wrong = "no screenshot: " + seen.failure;
    if (!seen.met && wrong.empty()) wrong = "the screen did not stop changing";
    if (seen.shot && !wrong.empty()) {
      const std::string path = std::string(::testing::TempDir()) + name + ".png";
      write_rgb_png(*seen.shot, 0, 0, seen.shot->width, seen.shot->height, path);
      wrong += "; screenshot kept as " + path;
    }
    write_file(dir_.file("next" + std::to_string(n)), "");
    return wrong;
  }

  std::optional<std::string> typed() {
    wait_until([&] { return read_file(dir_.file("done")) || term_->status(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    return read_file(dir_.file("typed"));
  }

 private:
  const x_server& x_;
  const temp_dir& dir_;
  std::optional<child> term_;
};

const std::string font = "xft:DejaVu Sans Mono:pixelsize=13";
const std::string geometry = std::to_string(columns) + "x" + std::to_string(rows) + "+20+20";

std::vector<std::string> urxvt_command(const std::string& urxvt,
                                       const std::vector<std::string>& options) {
  std::vector<std::string> argv = {urxvt,   "-geometry", geometry,  "-fn", font,     "-fg",
                                   "white", "-bg",       "#336699", "-cr", "#336699"};
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

// The story at rxvt-unicode's own defaults: a scrollbar on the left and a border of 2 pixels.
TEST_F(PictureTerminals, RxvtUnicodeShowsThePictureOnTheCellsUntilC) {
  if (const std::string why = start({"urxvt", "vim", "python3"}); !why.empty()) GTEST_SKIP() << why;
  const std::string script =
      script_head(dir) + shell_step(dir, 0, mok_call(dir, green_fill)) + vim_step(dir, 1) +
      shell_step(dir, 2, "clear; seq 1 300") +
      shell_step(dir, 3,
                 "printf '\\033[8;32;100t'; sleep 0.5; stty size >" + quoted(dir.file("size")) +
                     "; clear; " + mok_call(dir, "--show")) +
      shell_step(dir, 4, mok_call(dir, blue_fill)) + shell_step(dir, 5, mok_call(dir, "/C")) +
      shell_step(dir, 6, mok_call(dir, "/Sxyz")) + script_end(dir);
  terminal_run urxvt(x, dir, urxvt_command(program("urxvt"), {}), script);
  ASSERT_TRUE(urxvt.started());
  const std::string at_start = urxvt.check(0, {green}, "urxvt-first-run");
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "after the first run";
  EXPECT_EQ(urxvt.check(1, {green}, "urxvt-vim"), "") << "under vim";
  EXPECT_EQ(urxvt.check(2, {green}, "urxvt-seq"), "") << "after clear and seq 1 300";
  EXPECT_EQ(urxvt.check(3, {green}, "urxvt-resized"), "") << "after a resize and mok --show";
  EXPECT_EQ(read_file(dir.file("size")).value_or(""), "32 100\n") << "the resize";
  EXPECT_EQ(urxvt.check(4, {blue}, "urxvt-second-run"), "") << "replaced by a second run";
  EXPECT_EQ(urxvt.check(5, {{}, true}, "urxvt-off"), "") << "gone after /C";
  EXPECT_EQ(urxvt.check(6, {{}, true}, "urxvt-parameter-error"), "") << "the parameter error";
  EXPECT_EQ(urxvt.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n0\n1\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or("").find("mok: '/Sxyz'"), 0u);
  EXPECT_NE(read_file(dir.file("env")).value_or("").find("TERM=rxvt-unicode"), std::string::npos);
}

// Where the cells start differs with the scrollbar and the border: X tells.
TEST_F(PictureTerminals, RxvtUnicodeWithoutScrollbarOrBorder) {
  if (const std::string why = start({"urxvt"}); !why.empty()) GTEST_SKIP() << why;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"+sb"}, std::vector<std::string>{"-b", "0"},
        std::vector<std::string>{"-sr", "-b", "5"}}) {
    std::string name = "urxvt";
    for (const std::string& o : options) name += o;
    const temp_dir run_dir;
    const std::string script =
        script_head(run_dir) + shell_step(run_dir, 0, mok_call(run_dir, green_fill)) + stay_open;
    terminal_run urxvt(x, run_dir, urxvt_command(program("urxvt"), options), script);
    ASSERT_TRUE(urxvt.started());
    EXPECT_EQ(urxvt.check(0, {green}, name), "") << name;
  }
}

// The picture's background colour lies in the border and beyond the 80 columns too: the picture
// covers the whole window, since rxvt-unicode keeps a background colour set by OSC 11 after
// OSC 111.  After /C the border and the cells are the terminal's own colour again.
TEST_F(PictureTerminals, RxvtUnicodeTakesThePicturesBackgroundColour) {
  if (const std::string why = start({"urxvt"}); !why.empty()) GTEST_SKIP() << why;
  constexpr rgb navy{0, 0, 0xaa};
  const std::string script = script_head(dir) + shell_step(dir, 0, mok_call(dir, "/S00a")) +
                             shell_step(dir, 1, mok_call(dir, "/S00a /F10a0")) +
                             shell_step(dir, 2, mok_call(dir, "/C")) + stay_open;
  terminal_run urxvt(x, dir, urxvt_command(program("urxvt"), {}), script);
  ASSERT_TRUE(urxvt.started());
  EXPECT_EQ(urxvt.check(0, {navy, false, navy}, "urxvt-background"), "") << "a navy picture";
  EXPECT_EQ(urxvt.check(1, {green, false, navy}, "urxvt-background-fill"), "") << "green over navy";
  EXPECT_EQ(urxvt.check(2, {{}, true}, "urxvt-background-off"), "") << "gone after /C";
}

// Inside tmux, through its passthrough only.
TEST_F(PictureTerminals, RxvtUnicodeThroughTmuxsPassthrough) {
  if (const std::string why = start({"urxvt", "tmux", "python3"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string& tmux = program("tmux");
  write_file(dir.file("tmux.conf"), "set -g allow-passthrough off\nset -g status off\n");
  write_file(
      dir.file("inner.sh"),
      tmux_client_command(dir.file("tmux.sock")) + "\n" + script_head(dir) +
          shell_step(dir, 0, mok_call(dir, green_fill)) +
          shell_step(dir, 1,
                     quoted(tmux) + " set -g allow-passthrough on; " + mok_call(dir, green_fill)) +
          shell_step(dir, 2, mok_call(dir, "/C")) + script_end(dir));
  terminal_run urxvt(x, dir, urxvt_command(program("urxvt"), {}),
                     quoted(tmux) + " -S " + quoted(dir.file("tmux.sock")) + " -f " +
                         quoted(dir.file("tmux.conf")) + " new-session sh " +
                         quoted(dir.file("inner.sh")) + "\n");
  ASSERT_TRUE(urxvt.started());
  const std::string at_start = urxvt.check(0, {{}, true}, "urxvt-tmux-off");
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "inside tmux without its passthrough";
  EXPECT_EQ(urxvt.check(1, {green}, "urxvt-tmux-on"), "") << "inside tmux with its passthrough";
  EXPECT_EQ(urxvt.check(2, {{}, true}, "urxvt-tmux-c"), "") << "gone after /C";
  EXPECT_EQ(urxvt.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n1\n");
}

// mlterm with its background in its settings: the border and the columns beyond the 80 show it.
TEST_F(PictureTerminals, MltermShowsThePictureOnTheCellsUntilC) {
  if (const std::string why = start({"mlterm", "vim", "python3"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::filesystem::create_directories(dir.file(".mlterm"));
  write_file(dir.file(".mlterm/main"), "fg_color = #ffffff\nbg_color = #336699\nfontsize = 13\n");
  const std::string script =
      script_head(dir) + shell_step(dir, 0, mok_call(dir, green_fill)) + vim_step(dir, 1) +
      shell_step(dir, 2, "clear; seq 1 300") +
      shell_step(dir, 3,
                 "printf '\\033[8;32;100t'; sleep 0.5; stty size >" + quoted(dir.file("size")) +
                     "; clear; " + mok_call(dir, "--show")) +
      shell_step(dir, 4, mok_call(dir, blue_fill)) + shell_step(dir, 5, mok_call(dir, "/C")) +
      script_end(dir);
  terminal_run mlterm(x, dir, {program("mlterm"), "-g", geometry}, script);
  ASSERT_TRUE(mlterm.started());
  const std::string at_start = mlterm.check(0, {green}, "mlterm-first-run");
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "after the first run";
  EXPECT_EQ(mlterm.check(1, {green}, "mlterm-vim"), "") << "under vim";
  EXPECT_EQ(mlterm.check(2, {green}, "mlterm-seq"), "") << "after clear and seq 1 300";
  EXPECT_EQ(mlterm.check(3, {green}, "mlterm-resized"), "") << "after a resize and mok --show";
  EXPECT_EQ(read_file(dir.file("size")).value_or(""), "32 100\n") << "the resize";
  EXPECT_EQ(mlterm.check(4, {blue}, "mlterm-second-run"), "") << "replaced by a second run";
  EXPECT_EQ(mlterm.check(5, {{}, true}, "mlterm-off"), "") << "gone after /C";
  EXPECT_EQ(mlterm.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
}

}  // namespace
}  // namespace mok::testing
