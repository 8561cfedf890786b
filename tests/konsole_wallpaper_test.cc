// The picture as the wallpaper of Konsole's colour scheme: Konsole (and Yakuake) under Xvfb runs a
// shell script step by step, each step waited for by the test, and screenshots show the picture
// beneath the text under vim, after clear and a screenful of output, replaced by the next run,
// gone after /C, inside tmux, and the user's own colours everywhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mok_process.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using KonsoleWallpaperTerminal = terminal_test;

using std::chrono::milliseconds;

constexpr rgb blue{0, 0, 0x88};
constexpr rgb green{0, 0x66, 0};
constexpr rgb bright_blue{0, 0, 255};
constexpr rgb white{255, 255, 255};
constexpr rgb scheme_red{178, 24, 24};  // Color1 of Konsole's BlackOnWhite
// The user's own scheme in the wallpaper tests: a background no picture here is painted with.
constexpr rgb user_background = kitty_background;

// Konsole's cells: 90x28, more than mok's 80x25, so that the user's background shows beyond the
// picture; the default margin and strip for scrolled lines, so that the cells start a few pixels
// from the picture's corner; no scroll bar.
constexpr int columns = 90;
constexpr int rows = 28;

// A profile named mok, made the default in konsolerc, with the scheme named `scheme`; the
// scheme's text is written beside it where given (else one of Konsole's own).
void write_profile(const temp_dir& dir, const std::string& scheme, const std::string& text) {
  std::filesystem::create_directories(dir.file("data/konsole"));
  std::filesystem::create_directories(dir.file("config"));
  if (!text.empty()) write_file(dir.file("data/konsole/" + scheme + ".colorscheme"), text);
  write_file(
      dir.file("data/konsole/mok.profile"),
      "[Appearance]\nColorScheme=" + scheme +
          "\nFont=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0\n"
          "[General]\nName=mok\nParent=FALLBACK/\nShowTerminalSizeHint=false\nTerminalColumns=" +
          std::to_string(columns) + "\nTerminalRows=" + std::to_string(rows) +
          "\n[Scrolling]\nScrollBarPosition=2\n");
  write_file(dir.file("config/konsolerc"),
             "[Desktop Entry]\nDefaultProfile=mok.profile\n[KonsoleWindow]\n"
             "ShowMenuBarByDefault=false\n");
}

const std::string user_scheme =
    "[Background]\nColor=51,102,153\n[BackgroundIntense]\nColor=51,102,153\n"
    "[Foreground]\nColor=255,255,255\n[ForegroundIntense]\nColor=255,255,255\n"
    "[General]\nDescription=the user's\nOpacity=1\n";

// A row of full blocks, as text_row_command prints it, in the given SGR colour.
std::string block_row(const std::string& sgr) {
  std::string blocks;
  for (int i = 0; i < 80; ++i) blocks += "\\342\\226\\210";
  return "printf '\\033[?25l\\033[" + std::to_string(text_row + 1) + ";1H\\033[" + sgr + "m" +
         blocks + "\\033[0m'";
}

// Where the 80 blocks of the text row in `colour` lie: the rows of the screen that hold one
// unbroken run of that colour as wide as 80 cells, whatever text and cursor lie elsewhere; the
// window's cells (shown_columns x shown_rows) on the screen.
std::optional<cell_grid> grid_of(const screenshot& shot, rgb colour, int shown_columns = columns,
                                 int shown_rows = rows) {
  int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  for (int y = 0; y < shot.height; ++y) {
    int first = -1, last = -1, hits = 0;
    for (int x = 0; x < shot.width; ++x) {
      if (!near(shot.at(x, y), colour, 3)) continue;
      if (first < 0) first = x;
      last = x;
      ++hits;
    }
    const int width = last - first + 1;
    if (first < 0 || hits != width || width < 80 * 4 || width % 80 != 0) continue;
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
  if (g.top < 0 || g.top + shown_rows * g.cell_height > shot.height ||
      g.left + shown_columns * g.cell_width > shot.width) {
    return std::nullopt;
  }
  return g;
}

// The share of the pixels in a rectangle that are near the colour.
double share_in(const screenshot& shot, int x0, int y0, int x1, int y1, rgb colour,
                int tolerance = 48) {
  long hits = 0, all = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, shot.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, shot.width); ++x) {
      ++all;
      hits += near(shot.at(x, y), colour, tolerance);
    }
  }
  return all == 0 ? 0 : static_cast<double>(hits) / all;
}

// What a step's screen must show.
struct look {
  double picture_share = 0;  // of mok's 80x25 cells but the text row, in `picture`
  rgb picture{};
  rgb beyond = user_background;  // beyond the 80x25 cells and in the margin: the user's own
  double marks_share = 0;        // of mok's cells in `marks`, at least
  rgb marks{};
};

// The steps of a script: what each runs, then the row of blocks, then a word to the test and a
// wait for the test's word to go on.
std::string script_head(const temp_dir& dir) {
  return "export MOK_SCREEN=" + quoted(dir.file("screen.png")) + "\nawait() { while [ ! -e " +
         quoted(dir.path()) + "/\"$1\" ]; do sleep 0.05; done; }\n";
}

std::string shell_step(const temp_dir& dir, int n, const std::string& command,
                       const std::string& block_sgr) {
  const std::string i = std::to_string(n);
  return command + "\n" + block_row(block_sgr) + "\n: >" + quoted(dir.file("step" + i)) +
         "\nawait next" + i + "\n";
}

// vim showing a file whose row of blocks lies on the text row, which says it has started and
// quits once the test has looked (it looks for the word every tenth of a second).
std::string vim_step(const temp_dir& dir, int n) {
  const std::string i = std::to_string(n);
  std::string blocks;
  for (int c = 0; c < 80; ++c) blocks += "\\342\\226\\210";
  const std::string file = dir.file("vim.txt");
  return "printf 'Dear diary,\\n\\nToday I painted writing paper under my editor.\\n"
         "It stays there while vim runs.\\n" +
         std::string(text_row - 4, '\n') + blocks + "\\n' >" + quoted(file) +
         "\nvim -u NONE -i NONE -N -n -c " +
         quoted("call writefile([], '" + dir.file("step" + i) + "')") + " -c " +
         quoted("call timer_start(100, {-> filereadable('" + dir.file("next" + i) +
                "') ? execute('qa!') : 0}, {'repeat': -1})") +
         " " + quoted(file) + "\n";
}

std::string script_end(const temp_dir& dir) {
  return pending_input_command(dir.file("typed")) + "\n: >" + quoted(dir.file("done")) +
         "\nexec sleep 60\n";
}

// Konsole running `script`, from a shell that has nothing of the test's terminal, multiplexer or
// mok settings; the blocks of the text row are white (the user's foreground) or, with SGR 31,
// red.
class konsole_run {
 public:
  // One tab running the script, or a tab for each script given, in one Konsole process.
  // `options` go to Konsole before the command (a window size).
  konsole_run(const x_server& x, const temp_dir& dir, const std::vector<std::string>& scripts,
              const std::string& block_sgr, const std::vector<std::string>& options = {})
      : x_(x), dir_(dir), block_sgr_(block_sgr) {
    std::string tabs;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      const std::string name = "run" + std::to_string(i) + ".sh";
      write_file(dir.file(name),
                 "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS KITTY_WINDOW_ID "
                 "KITTY_LISTEN_ON\nenv >" +
                     quoted(dir.file("env" + std::to_string(i))) + "\n" + scripts[i]);
      tabs += "title: " + std::to_string(i) + ";; command: sh " + dir.file(name) + "\n";
    }
    write_file(dir.file("tabs"), tabs);
    const auto konsole = find_program("konsole");
    const auto dbus_launch = find_program("dbus-launch");
    std::vector<std::string> argv = {
        *dbus_launch,     "--exit-with-session", *konsole,    "--separate",
        "--hide-menubar", "--hide-tabbar",       "--profile", "mok"};
    argv.insert(argv.end(), options.begin(), options.end());
    if (scripts.size() == 1) {
      argv.insert(argv.end(), {"-e", "sh", dir.file("run0.sh")});
    } else {
      argv.insert(argv.end(), {"--tabs-from-file", dir.file("tabs")});
    }
    std::vector<std::string> env = x_env(dir, x.display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    term_.emplace(argv, env, log_);
  }

  struct in_yakuake {};
  // Yakuake running the script in its one tab, as the command of the default profile (which
  // write_profile has written), so that the script is the tab's own process as in Konsole rather
  // than a line typed into a shell. Its settings open the window at start, without animation or
  // the first-run dialog, keep it open, and make it 90 % of the screen each way: more cells than
  // Konsole's 90x28.
  konsole_run(const x_server& x, const temp_dir& dir, const std::string& script,
              const std::string& block_sgr, in_yakuake)
      : x_(x), dir_(dir), block_sgr_(block_sgr), log_(dir.file("yakuake.log")) {
    write_file(dir.file("run0.sh"),
               "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS KITTY_WINDOW_ID "
               "KITTY_LISTEN_ON\nenv >" +
                   quoted(dir.file("env0")) + "\n" + script);
    const std::string profile_path = dir.file("data/konsole/mok.profile");
    std::string profile = read_file(profile_path).value_or("");
    const std::string general = "[General]\n";
    const std::size_t at = profile.find(general);
    if (at != std::string::npos) {
      profile.insert(at + general.size(), "Command=sh " + dir.file("run0.sh") + "\n");
    }
    write_file(profile_path, profile);
    write_file(dir.file("config/yakuakerc"),
               "[Animation]\nFrames=0\n[Behavior]\nOpenAfterStart=true\nKeepOpen=true\n"
               "[Dialogs]\nFirstRun=false\n[Window]\nHeight=90\nWidth=90\n");
    std::vector<std::string> env = x_env(dir, x.display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    term_.emplace(std::vector<std::string>{*find_program("dbus-launch"), "--exit-with-session",
                                           *find_program("yakuake")},
                  env, log_);
  }

  // Brings the tab of the given script to the front, through Konsole's D-Bus interface on the
  // bus its shells were given: an empty string, or what went wrong.
  std::string show_tab(int tab) {
    const std::string shell_env = read_file(dir_.file("env0")).value_or("");
    const auto value = [&](const std::string& name) {
      const std::size_t at = shell_env.find("\n" + name + "=");
      if (at == std::string::npos) return std::string();
      const std::size_t from = at + name.size() + 2;
      return shell_env.substr(from, shell_env.find('\n', from) - from);
    };
    const auto dbus_send = find_program("dbus-send");
    if (!dbus_send) return "needs dbus-send";
    std::vector<std::string> env = x_env(dir_, x_.display);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + value("DBUS_SESSION_BUS_ADDRESS"));
    const std::optional<int> status =
        run_tool({*dbus_send, "--session", "--print-reply",
                  "--dest=" + value("KONSOLE_DBUS_SERVICE"), value("KONSOLE_DBUS_WINDOW"),
                  "org.kde.konsole.Window.setCurrentSession", "int32:" + std::to_string(tab + 1)},
                 env, dir_.file("dbus-send.log"));
    return status == 0 ? "" : "dbus-send: " + tail_of(dir_.file("dbus-send.log"));
  }

  // Waits for step n's row of blocks and then until the screen looks as it should, for
  // render_timeout at the most: an empty string, or what is wrong.
  std::string check(int n, const look& want, const std::string& keep_as = "") {
    const std::string step = dir_.file("step" + std::to_string(n));
    wait_until([&] { return read_file(step) || term_->status(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    if (!read_file(step)) {
      return "the script never reached step " + std::to_string(n) + ": " + tail_of(log_);
    }
    // A screen without the picture looks alike before Konsole has switched too: more looks.
    std::string wrong;
    const screen_wait seen = wait_for_screen(
        x_, dir_,
        [&](const screenshot& shot) {
          wrong = looks_wrong(shot, want);
          return wrong.empty();
        },
        want.picture == want.beyond ? absence_looks : settled_looks);
    const std::optional<screenshot>& shot = seen.shot;
    if (!shot) wrong = "no screenshot: " + seen.failure;
    if (!seen.met && wrong.empty()) wrong = "the screen did not stop changing";
    if (shot) {
      const char* folder = std::getenv("MOK_SCREENSHOTS");
      const std::string name =
          keep_as.empty() ? "konsole-step" + std::to_string(n) + ".png" : keep_as;
      const std::string path =
          (folder != nullptr && !keep_as.empty() ? std::string(folder) + "/"
                                                 : std::string(::testing::TempDir())) +
          name;
      const std::optional<cell_grid> g = grid_of(*shot, rgb_of_blocks());
      const int w = g ? g->left + columns * g->cell_width + 2 : shot->width;
      const int h = g ? g->top + rows * g->cell_height + 2 : shot->height;
      write_rgb_png(*shot, 0, 0, std::min(w, shot->width), std::min(h, shot->height), path);
      if (!wrong.empty()) wrong += "; screenshot kept as " + path;
    }
    write_file(dir_.file("next" + std::to_string(n)), "");
    return wrong;
  }

  // The end: what was left in the shell's input.
  std::optional<std::string> typed() {
    wait_until([&] { return read_file(dir_.file("done")) || term_->status(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    return read_file(dir_.file("typed"));
  }

  bool started() { return term_->started(); }

 private:
  rgb rgb_of_blocks() const { return block_sgr_ == "31" ? scheme_red : white; }

  std::string looks_wrong(const screenshot& shot, const look& want) const {
    const std::optional<cell_grid> found = grid_of(shot, rgb_of_blocks());
    if (!found) return "the row of blocks does not show";
    const cell_grid& g = *found;
    const std::string where = "cells " + std::to_string(g.cell_width) + "x" +
                              std::to_string(g.cell_height) + " at " + std::to_string(g.left) +
                              "," + std::to_string(g.top);
    const double in_picture = share_of(shot, g, want.picture, false);
    if (in_picture < want.picture_share) {
      return where + ": " + std::to_string(in_picture) + " of mok's cells are " + hex(want.picture);
    }
    const double in_marks = share_of(shot, g, want.marks, false);
    if (in_marks < want.marks_share) {
      return where + ": " + std::to_string(in_marks) + " of mok's cells are " + hex(want.marks);
    }
    // The picture's first cell on the first cell, its last column's on the last column.
    if (!(want.picture == want.beyond)) {
      for (const int x : {g.left, g.left + 80 * g.cell_width - 1}) {
        if (!near(shot.at(x, g.top), want.picture)) {
          return where + ": the pixel at " + std::to_string(x) + "," + std::to_string(g.top) +
                 " is " + hex(shot.at(x, g.top)) + ", not the picture's " + hex(want.picture);
        }
      }
    }
    // Beyond the 80x25 cells, in the margin above and left of the first cell, the user's own
    // background, as the user's scheme has it.
    const int right = g.left + 80 * g.cell_width, bottom = g.top + 25 * g.cell_height;
    const struct {
      const char* name;
      int x0, y0, x1, y1;
    } parts[] = {
        {"right of the picture", right, g.top, g.left + columns * g.cell_width, bottom},
        {"below the picture", g.left, bottom, right, g.top + rows * g.cell_height},
        {"the column left of the first cell", g.left - 1, g.top, g.left, bottom},
        {"the row above the first cell", g.left, g.top - 1, right, g.top},
    };
    for (const auto& p : parts) {
      const double share = share_in(shot, p.x0, p.y0, p.x1, p.y1, want.beyond, 2);
      // seq's numbers and vim's lines may lie beyond the picture; none above or left of it.
      if (share < 0.9) {
        return where + ": " + p.name + " is " + std::to_string(share) + " the user's background " +
               hex(want.beyond);
      }
    }
    return "";
  }

  const x_server& x_;
  const temp_dir& dir_;
  std::string block_sgr_;
  std::string log_ = dir_.file("konsole.log");
  std::optional<child> term_;
};

std::string mok_call(const temp_dir& dir, const std::string& args) {
  return quoted(MOK_BINARY) + " " + args + " 2>>" + quoted(dir.file("mok.err")) + "; echo $? >>" +
         quoted(dir.file("statuses"));
}

// Blue writing paper with dotted grey rules under each row, guides and a marker; then green
// paper.
const char blue_paper[] = "/S008 /X1aaa /Y4555 '/R72035f$mok'";
const char green_paper[] = "/S060 /X1aaa";

TEST_F(KonsoleWallpaperTerminal, ThePictureStaysBeneathEverythingUntilC) {
  if (const std::string why = start({"konsole", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  write_profile(dir, "Mine", user_scheme);

  const std::string script = script_head(dir) + shell_step(dir, 0, mok_call(dir, blue_paper), "0") +
                             vim_step(dir, 1) + shell_step(dir, 2, "clear; seq 1 300", "0") +
                             shell_step(dir, 3, mok_call(dir, green_paper), "0") +
                             shell_step(dir, 4, mok_call(dir, "/C"), "0") + script_end(dir);
  konsole_run konsole(x, dir, {script}, "0");
  ASSERT_TRUE(konsole.started());
  const std::string at_start = konsole.check(0, {0.8, blue});
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "after the first run";
  EXPECT_EQ(konsole.check(1, {0.8, blue}, "konsole-vim-over-writing-paper.png"), "") << "under vim";
  EXPECT_EQ(konsole.check(2, {0.8, blue}), "") << "after clear and seq 1 300";
  EXPECT_EQ(konsole.check(3, {0.8, green}), "") << "replaced by a second run";
  EXPECT_EQ(konsole.check(4, {0.95, user_background}), "") << "gone after /C";
  EXPECT_EQ(konsole.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  EXPECT_NE(read_file(dir.file("env0")).value_or("").find("KONSOLE_VERSION="), std::string::npos);
}

// Yakuake runs Konsole's terminal in a window of its own: mok's way in Konsole holds there, the
// picture on the cells past Konsole's margin and strip (the first cell 4 px right of and 1 px
// below the wallpaper's corner, as in Konsole), after clear and a screenful of output
// (where a cell placement would be gone), replaced by a second run, gone after /C. Yakuake draws
// under Xvfb without a window manager, at the screen's top, once its settings open it at start.
TEST_F(KonsoleWallpaperTerminal, InYakuakeAsInKonsole) {
  if (const std::string why = start({"yakuake", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  write_profile(dir, "Mine", user_scheme);

  const std::string script = script_head(dir) + shell_step(dir, 0, mok_call(dir, blue_paper), "0") +
                             shell_step(dir, 1, "clear; seq 1 300", "0") +
                             shell_step(dir, 2, mok_call(dir, green_paper), "0") +
                             shell_step(dir, 3, mok_call(dir, "/C"), "0") + script_end(dir);
  konsole_run yakuake(x, dir, script, "0", konsole_run::in_yakuake{});
  ASSERT_TRUE(yakuake.started());
  wait_until([&] { return read_file(dir.file("env0")).has_value(); },
             std::chrono::duration_cast<milliseconds>(start_timeout));
  if (!read_file(dir.file("env0"))) {
    GTEST_SKIP() << "Yakuake did not start its tab's command: " << tail_of(dir.file("yakuake.log"));
  }
  // Where Yakuake shows no window here, there is nothing to look at: the screen stays black.
  const screen_wait drawn = wait_for_screen(x, dir, [](const screenshot& shot) {
    return screen_share(shot, rgb{0, 0, 0}) < 0.99;
  });
  if (!drawn.met) {
    GTEST_SKIP() << "Yakuake drew no window under Xvfb: " << tail_of(dir.file("yakuake.log"));
  }
  EXPECT_EQ(yakuake.check(0, {0.8, blue}), "") << "after the first run";
  EXPECT_EQ(yakuake.check(1, {0.8, blue}), "") << "after clear and seq 1 300";
  EXPECT_EQ(yakuake.check(2, {0.8, green}), "") << "replaced by a second run";
  EXPECT_EQ(yakuake.check(3, {0.95, user_background}), "") << "gone after /C";
  EXPECT_EQ(yakuake.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const std::string env = read_file(dir.file("env0")).value_or("");
  EXPECT_NE(env.find("KONSOLE_VERSION="), std::string::npos) << env;
  EXPECT_NE(env.find("KONSOLE_DBUS_SESSION="), std::string::npos) << env;
}

TEST_F(KonsoleWallpaperTerminal, ThroughTmuxsPassthrough) {
  if (const std::string why = start({"konsole", "dbus-launch", "tmux"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string& tmux = program("tmux");
  write_profile(dir, "Mine", user_scheme);

  // First without the passthrough, which tmux then drops, and nothing shows as text; then with.
  write_file(dir.file("tmux.conf"), "set -g allow-passthrough off\nset -g status off\n");
  write_file(
      dir.file("inner.sh"),
      tmux_client_command(dir.file("tmux.sock")) + "\n" + script_head(dir) +
          shell_step(dir, 0, mok_call(dir, blue_paper), "0") +
          shell_step(dir, 1,
                     quoted(tmux) + " set -g allow-passthrough on; " + mok_call(dir, blue_paper),
                     "0") +
          shell_step(dir, 2, mok_call(dir, "/C"), "0") + script_end(dir));
  konsole_run konsole(
      x, dir,
      {quoted(tmux) + " -S " + quoted(dir.file("tmux.sock")) + " -f " +
       quoted(dir.file("tmux.conf")) + " new-session sh " + quoted(dir.file("inner.sh")) + "\n"},
      "0");
  ASSERT_TRUE(konsole.started());
  const std::string at_start = konsole.check(0, {0.95, user_background});
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "inside tmux without its passthrough";
  EXPECT_EQ(konsole.check(1, {0.8, blue}), "") << "inside tmux with its passthrough";
  EXPECT_EQ(konsole.check(2, {0.95, user_background}), "") << "gone after /C";
  EXPECT_EQ(konsole.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
}

// Konsole keeps a scheme read under a name for as long as any tab shows it: a run in a second
// tab must not take the name the first tab shows, and the first tab keeps its picture until a
// run there.
TEST_F(KonsoleWallpaperTerminal, EachTabGetsItsOwnRunsPicture) {
  if (const std::string why = start({"konsole", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  write_profile(dir, "Mine", user_scheme);

  const std::string first =
      script_head(dir) + shell_step(dir, 0, mok_call(dir, blue_paper), "0") + "exec sleep 60\n";
  const std::string second = script_head(dir) + "await next0\n" +
                             shell_step(dir, 1, mok_call(dir, green_paper), "0") +
                             shell_step(dir, 2, mok_call(dir, blue_paper), "0") + "exec sleep 60\n";
  konsole_run konsole(x, dir, {first, second}, "0");
  ASSERT_TRUE(konsole.started());
  wait_until([&] { return read_file(dir.file("step0")).has_value(); },
             std::chrono::duration_cast<milliseconds>(start_timeout));
  if (!read_file(dir.file("step0"))) GTEST_SKIP() << tail_of(dir.file("konsole.log"));
  ASSERT_EQ(konsole.show_tab(0), "");
  EXPECT_EQ(konsole.check(0, {0.8, blue}), "") << "the first tab";
  ASSERT_EQ(konsole.show_tab(1), "");
  EXPECT_EQ(konsole.check(1, {0.8, green}), "") << "the second tab, after a run there";
  ASSERT_EQ(konsole.show_tab(0), "");
  EXPECT_EQ(konsole.check(0, {0.8, blue}), "") << "the first tab keeps its own";
  ASSERT_EQ(konsole.show_tab(1), "");
  EXPECT_EQ(konsole.check(2, {0.8, blue}), "")
      << "the first tab's picture painted again in the second";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n0\n");
}

// On a light scheme black is the terminal's own background: mok with no settings paints a black
// plane, which puts nothing on the terminal and takes an earlier picture away; a picture's black
// lets the scheme's white through.
TEST_F(KonsoleWallpaperTerminal, BlackIsTheSchemesOwnBackground) {
  if (const std::string why = start({"konsole", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  write_profile(dir, "BlackOnWhite", "");

  const std::string script = script_head(dir) + shell_step(dir, 0, mok_call(dir, "/S00f"), "31") +
                             shell_step(dir, 1, mok_call(dir, ""), "31") +
                             shell_step(dir, 2, mok_call(dir, "/X0f00"), "31") +
                             shell_step(dir, 3, mok_call(dir, "/Sxyz"), "31") + script_end(dir);
  konsole_run konsole(x, dir, {script}, "31");
  ASSERT_TRUE(konsole.started());
  const std::string at_start = konsole.check(0, {0.95, bright_blue, white});
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "a blue picture";
  EXPECT_EQ(konsole.check(1, {0.99, white, white}), "") << "mok with no settings";
  EXPECT_EQ(konsole.check(2, {0.8, white, white, 0.04, {255, 0, 0}}), "") << "red rules on black";
  EXPECT_EQ(konsole.check(3, {0.99, white, white}), "") << "the parameter error";
  EXPECT_EQ(konsole.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n0\n1\n");
}

// A light scheme's dark text would be lost on a dark picture: over it the text is white, the
// colour the scheme copy gives it, readable there (the row of blocks is found by that white).
TEST_F(KonsoleWallpaperTerminal, DarkTextOfALightSchemeTurnsReadableOnADarkPicture) {
  if (const std::string why = start({"konsole", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  constexpr rgb paper{240, 240, 224};
  write_profile(dir, "Light",
                "[Background]\nColor=240,240,224\n[BackgroundIntense]\nColor=240,240,224\n"
                "[Foreground]\nColor=40,40,40\n[ForegroundIntense]\nColor=0,0,0\n"
                "[General]\nDescription=light\nOpacity=1\n");

  const std::string script = script_head(dir) + shell_step(dir, 0, mok_call(dir, "/S008"), "0") +
                             shell_step(dir, 1, mok_call(dir, "/S008 /X1aaa"), "0") +
                             script_end(dir);
  konsole_run konsole(x, dir, {script}, "0");
  ASSERT_TRUE(konsole.started());
  const std::string at_start = konsole.check(0, {0.9, blue, paper});
  if (at_start.find("never reached") != std::string::npos) GTEST_SKIP() << at_start;
  EXPECT_EQ(at_start, "") << "white text on dark blue";
  EXPECT_EQ(konsole.check(1, {0.8, blue, paper}), "") << "with rules too";
  EXPECT_EQ(konsole.typed().value_or("(not read)"), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n0\n");
}

// An xterm started from a Konsole shell inherits KONSOLE_VERSION, but its terminal is xterm's:
// mok sends it nothing of Konsole's (no scheme switch, which xterm with allowFontOps takes for a
// font, no graphics) and writes no scheme or picture for it; xterm's log holds what it got.
TEST_F(KonsoleWallpaperTerminal, AnXtermStartedFromKonsoleGetsNothingOfKonsoles) {
  if (const std::string why = start({"konsole", "dbus-launch", "xterm"}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  write_profile(dir, "Mine", user_scheme);
  write_file(dir.file("inner.sh"), "env >" + quoted(dir.file("xterm-env")) + "\n" +
                                       mok_call(dir, blue_paper) + "\n" + mok_call(dir, "/C") +
                                       "\n");
  const std::string script =
      "export MOK_SCREEN=" + quoted(dir.file("screen.png")) + "\n" + quoted(program("xterm")) +
      " -xrm 'XTerm*allowFontOps: true' -l -lf " + quoted(dir.file("xterm.log")) + " -e sh " +
      quoted(dir.file("inner.sh")) + "\n: >" + quoted(dir.file("step0")) + "\nexec sleep 60\n";
  konsole_run konsole(x, dir, {script}, "0");
  ASSERT_TRUE(konsole.started());
  wait_until([&] { return read_file(dir.file("step0")).has_value(); },
             std::chrono::duration_cast<milliseconds>(start_timeout) * 2);
  if (!read_file(dir.file("step0"))) GTEST_SKIP() << tail_of(dir.file("konsole.log"));
  const std::string xterm_env = read_file(dir.file("xterm-env")).value_or("");
  ASSERT_NE(xterm_env.find("KONSOLE_VERSION="), std::string::npos) << "inherited";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), "0\n1\n");
  const std::string got = read_file(dir.file("xterm.log")).value_or("(no log)");
  EXPECT_EQ(got.find("]50;"), std::string::npos) << got;
  EXPECT_EQ(got.find("\x1b_G"), std::string::npos) << got;
  EXPECT_NE(got.find("\x1b]11;rgb:00/00/88"), std::string::npos) << "the colour, xterm's own way";
  std::vector<std::string> written;
  for (const std::string& folder : {dir.file("data/konsole"), dir.file("state/mok/konsole")}) {
    if (!std::filesystem::exists(folder)) continue;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name.find("mok-") != std::string::npos) written.push_back(name);
    }
  }
  EXPECT_EQ(written, std::vector<std::string>{});
}

// Konsole counts the pixels below its last row in its window size: where they are a pixel a row
// or more, the size divided by the rows is a cell one pixel too tall, and by row 20 the
// picture's rows lay 20 pixels below the text's.  mok asks Konsole for its cell there.  Each
// case is a font and window where that happens (Konsole's zoom adds a point a step: 15 pt is
// DejaVu Sans Mono, the usual default, 10 pt zoomed in five steps, named outright: what
// "Monospace" means depends on the fonts installed); mok's red rules must lie at one height in
// every text row the window shows.
TEST_F(KonsoleWallpaperTerminal, ThePicturesRowsAreKonsolesAtLargeFonts) {
  // Wide enough for 80 columns of the larger font.
  if (const std::string why = start({"konsole", "dbus-launch"}, "1280x800x24"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char* name;
    const char* font;
    const char* window;
    int cell_height;  // Konsole's, as it answers
  } cases[] = {
      {"Hack 14 pt", "Hack,14,-1,5,50,0,0,0,0,0", "904x562", 23},
      {"the default font five steps larger", "DejaVu Sans Mono,15,-1,5,50,0,0,0,0,0", "1100x580",
       25},
  };
  constexpr rgb red{255, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir run_dir;
    std::filesystem::create_directories(run_dir.file("data/konsole"));
    std::filesystem::create_directories(run_dir.file("config"));
    write_file(run_dir.file("data/konsole/Mine.colorscheme"), user_scheme);
    write_file(run_dir.file("data/konsole/mok.profile"),
               std::string("[Appearance]\nColorScheme=Mine\nFont=") + c.font +
                   "\n[General]\nName=mok\nParent=FALLBACK/\nShowTerminalSizeHint=false\n"
                   "[Scrolling]\nScrollBarPosition=2\n");
    write_file(run_dir.file("config/konsolerc"),
               "[Desktop Entry]\nDefaultProfile=mok.profile\n[KonsoleWindow]\n"
               "ShowMenuBarByDefault=false\n");
    const std::string script =
        "export MOK_SCREEN=" + quoted(run_dir.file("screen.png")) + "\n" +
        // Konsole may start the shell before the window has its asked-for size: mok runs once
        // the terminal has it (more than 20 rows), or after 10 s.
        "for i in $(seq 100); do python3 -c 'import fcntl, struct, sys, termios; "
        "print(*struct.unpack(\"4H\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' >" +
        quoted(run_dir.file("size")) + "; [ \"$(cut -d' ' -f1 " + quoted(run_dir.file("size")) +
        ")\" -gt 20 ] && break; sleep 0.1; done\n" + mok_call(run_dir, "/S008 /X0f00") + "\n" +
        block_row("0") + "\n" + pending_input_command(run_dir.file("typed")) + "\n: >" +
        quoted(run_dir.file("done")) + "\nexec sleep 60\n";
    konsole_run konsole(x, run_dir, {script}, "0", {"-geometry", c.window});
    ASSERT_TRUE(konsole.started());
    wait_until([&] { return read_file(run_dir.file("done")).has_value(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    if (!read_file(run_dir.file("done"))) GTEST_SKIP() << tail_of(run_dir.file("konsole.log"));
    // The case holds what it stands for: the window size divided gives a cell too tall.
    std::istringstream size(read_file(run_dir.file("size")).value_or(""));
    int rows_shown = 0, columns_shown = 0, x_pixels = 0, y_pixels = 0;
    size >> rows_shown >> columns_shown >> x_pixels >> y_pixels;
    ASSERT_GT(rows_shown, 20);
    EXPECT_EQ(y_pixels / rows_shown, c.cell_height + 1)
        << "rows " << rows_shown << " in " << y_pixels
        << " px: the font (Hack is fonts-hack) "
           "does not give the cells this case stands for";

    std::string wrong;
    const screen_wait seen = wait_for_screen(x, run_dir, [&](const screenshot& shot) {
      const std::optional<cell_grid> g = grid_of(shot, white, columns_shown, rows_shown);
      if (!g) {
        wrong = "the row of blocks does not show";
        return false;
      }
      if (g->cell_height != c.cell_height) {
        wrong = "cells " + std::to_string(g->cell_height) + " px tall";
        return false;
      }
      // The rules lie in every text row at the same height, a row apart: the picture's rows
      // are the text's.  A cell a pixel too tall would move each rule a pixel further down.
      int rules = 0, phase = -1;
      bool in_rule = false;
      for (int y = g->top; y < g->top + rows_shown * g->cell_height; ++y) {
        int hits = 0;
        for (int x0 = g->left; x0 < g->left + 80 * g->cell_width; ++x0) {
          hits += near(shot.at(x0, y), red);
        }
        const bool rule = hits >= 40 * g->cell_width;
        if (rule && !in_rule) {
          const int at = (y - g->top) % g->cell_height;
          if (phase >= 0 && at != phase) {
            wrong = "a rule at y " + std::to_string(y) + ", " + std::to_string(at) +
                    " px into its row, the first " + std::to_string(phase);
            return false;
          }
          phase = at;
          ++rules;
        }
        in_rule = rule;
      }
      // The text row's blocks cover its rule, and the first rows may hold none.
      if (rules < rows_shown - 3) {
        wrong = std::to_string(rules) + " rules on " + std::to_string(rows_shown) + " rows";
        return false;
      }
      return true;
    });
    if (seen.shot) {
      write_rgb_png(*seen.shot, 0, 0, seen.shot->width, seen.shot->height,
                    std::string(::testing::TempDir()) + "konsole-large-font.png");
    }
    EXPECT_TRUE(seen.met) << wrong << "; screenshot kept as " << ::testing::TempDir()
                          << "konsole-large-font.png";
    EXPECT_EQ(read_file(run_dir.file("typed")).value_or("(not read)"), "")
        << "bytes left in the shell's input";
    EXPECT_EQ(read_file(run_dir.file("statuses")).value_or(""), "0\n");
    EXPECT_EQ(read_file(run_dir.file("mok.err")).value_or(""), "");
  }
}

// Twelve tabs opened at once, each painting its own colour at the same moment, looked at once all
// have painted: the runs prune mok's older schemes, but none that a tab may not have read yet,
// so each tab shows its own picture (the colours are dark enough for the white text to stay).
TEST_F(KonsoleWallpaperTerminal, TwelveTabsPaintedAtOnceEachShowItsOwn) {
  if (const std::string why = start({"konsole", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  write_profile(dir, "Mine", user_scheme);
  const char* const colours[] = {"007", "070", "700", "077", "707", "770",
                                 "00e", "e00", "00a", "a00", "70e", "70a"};
  std::vector<std::string> scripts;
  for (int i = 0; i < 12; ++i) {
    scripts.push_back(script_head(dir) + "await go\n" +
                      shell_step(dir, i, mok_call(dir, std::string("/S") + colours[i]), "0") +
                      "exec sleep 60\n");
  }
  konsole_run konsole(x, dir, scripts, "0");
  ASSERT_TRUE(konsole.started());
  // Every tab's shell is up before any paints.
  wait_until(
      [&] {
        for (int i = 0; i < 12; ++i) {
          if (!read_file(dir.file("env" + std::to_string(i)))) return false;
        }
        return true;
      },
      std::chrono::duration_cast<milliseconds>(start_timeout));
  if (!read_file(dir.file("env11"))) GTEST_SKIP() << tail_of(dir.file("konsole.log"));
  write_file(dir.file("go"), "");
  // Every run has ended before a tab is looked at: Konsole reads a scheme's picture only when
  // it draws the tab, and a hidden tab is not drawn.
  wait_until(
      [&] {
        for (int i = 0; i < 12; ++i) {
          if (!read_file(dir.file("step" + std::to_string(i)))) return false;
        }
        return true;
      },
      std::chrono::duration_cast<milliseconds>(start_timeout));
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(std::string("tab ") + std::to_string(i) + ", /S" + colours[i]);
    const auto level = [&](int k) {
      const char c = colours[i][k];
      return static_cast<uint8_t>(17 * (c <= '9' ? c - '0' : c - 'a' + 10));
    };
    ASSERT_EQ(konsole.show_tab(i), "");
    EXPECT_EQ(konsole.check(i, {0.8, rgb{level(0), level(1), level(2)}}), "");
  }
  std::string all_painted;
  for (int i = 0; i < 12; ++i) all_painted += "0\n";
  EXPECT_EQ(read_file(dir.file("statuses")).value_or(""), all_painted);
}

}  // namespace
}  // namespace mok::testing
