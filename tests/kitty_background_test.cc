// kitty's window background, set by mok over kitty's remote-control socket, in a real kitty
// under Xvfb at a font size whose cells are not 8x16: the picture must stay under a full-screen
// editor, survive `clear` and a screenful of output, stay on the top-left cells when the window
// grows, show every pixel 1:1 with no colour blended, and go with `mok /C`.  Inside tmux the
// same goes through the socket and nothing mok sends shows as text.
//
// What each blank cell must show is worked out from the display file mok wrote and the cell size
// the terminal reports; which cells are blank comes from kitty itself (`kitty @ get-text`).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kitty_session.h"
#include "mok_process.h"
#include "terminal/terminal_picture.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using KittyBackground = terminal_test;

using std::chrono::milliseconds;

TEST_F(KittyBackground, StaysBehindEditorsClearAndScrolling) {
  if (const std::string why = start({"kitty", "vim"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");
  const std::string& vim = program("vim");

  write_file(dir.file("note.txt"),
             "Dear diary,\n\nToday I painted writing paper under my editor.\n"
             "It stays there while vim runs.\n");
  const std::string vim_quits_on_file = "call timer_start(100, {-> filereadable('" +
                                        dir.file("quit-vim") +
                                        "') ? execute('qa!') : 0}, {'repeat': -1})";
  const std::string script =
      script_head(dir) + quoted(MOK_BINARY) + " " + paper_options + " 2>" +
      quoted(dir.file("mok.err")) + "\necho $? >" + quoted(dir.file("status")) + "\n" +
      pending_input_command(dir.file("typed")) + "\n" + quoted(vim) + " -u NONE -N -i NONE -n -c " +
      quoted(vim_quits_on_file) + " " + quoted(dir.file("note.txt")) +
      "\nclear\nseq 1 300\necho scrolled\nawait go-clear\n" + quoted(MOK_BINARY) +
      " /C\necho cleared\n" + stay_open;
  kitty_session term(x, dir, kitty, script);
  if (const std::string why = term.started(dir.file("status")); !why.empty()) GTEST_SKIP() << why;

  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  ASSERT_GT(w->x_pixels, 0) << "kitty gives no pixel size";
  const int cw = w->x_pixels / w->columns, ch = w->y_pixels / w->rows;
  ASSERT_FALSE(cell_size({cw, ch}) == plane_cell)
      << "the font size is to give cells other than 8x16";
  const auto display = read_display_image(dir.file("screen.png"));
  ASSERT_TRUE(display);
  EXPECT_TRUE(wait_until([&] { return read_file(dir.file("typed")).has_value(); },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("typed")).value_or(""), "") << "bytes left in the shell's input";

  const auto check = [&](const char* when, const window_size& size, const char* name) {
    SCOPED_TRACE(when);
    const settled_screen s = compare_settled(term, x, dir, *display, size, name);
    ASSERT_EQ(s.failure, "");
    EXPECT_GT(s.c.checked, 0);
    EXPECT_EQ(s.c.wrong, 0) << s.c.wrong << " of " << s.c.checked
                            << " pixels of blank cells differ (" << s.c.first
                            << "); screenshot kept as " << s.kept;
    EXPECT_GT(s.c.rule_pixels, 0);
    EXPECT_EQ(s.c.rule_wrong, 0) << "the 1-pixel rule is blended or moved; screenshot " << s.kept;
  };

  ASSERT_TRUE(term.shows("Dear diary")) << "vim never showed the note";
  check("vim on the alternate screen", *w, "kitty-vim-over-writing-paper.png");

  write_file(dir.file("quit-vim"), "");
  ASSERT_TRUE(term.shows("scrolled"));
  check("after clear and 300 lines of output", *w, "kitty-after-clear-and-scrolling.png");

  // A larger window: the picture stays on the top-left cells, kitty's background beyond.
  ASSERT_TRUE(term.remote({"resize-os-window", "--match", "id:1", "--width", "100", "--height",
                           "32", "--unit", "cells"}))
      << tail_of(dir.file("remote.out"));
  window_size larger = *w;
  larger.columns = 100;
  larger.rows = 32;
  larger.x_pixels = 100 * cw;
  larger.y_pixels = 32 * ch;
  check("after the window grew", larger, "kitty-larger-window.png");

  // Nothing but kitty's own background once the picture is gone, looked at only when the screen
  // has stayed the same over several screenshots.
  write_file(dir.file("go-clear"), "");
  ASSERT_TRUE(term.shows("cleared"));
  const settled_screen s = compare_settled(term, x, dir, background_only(*display), larger,
                                           "kitty-after-clear.png", 1, absence_looks);
  ASSERT_EQ(s.failure, "");
  EXPECT_EQ(s.c.wrong, 0) << "the picture is still there (" << s.c.first << "); screenshot kept as "
                          << s.kept;
}

// The machine had one plane, whatever ran where: a picture painted in one OS window lies in
// every OS window of that kitty, and /C in one takes it from all.
TEST_F(KittyBackground, APaintAndAClearInOneOSWindowReachTheOther) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  const std::string script = script_head(dir) + "await go\n" + quoted(MOK_BINARY) + " " +
                             paper_options + " 2>" + quoted(dir.file("mok.err")) + "\necho $? >" +
                             quoted(dir.file("status")) + "\nawait go-clear\n" +
                             quoted(MOK_BINARY) + " /C 2>>" + quoted(dir.file("mok.err")) +
                             "\necho $? >>" + quoted(dir.file("status")) + "\n" + stay_open;
  // The second window, over the first and the active one, says it is there and draws the row of
  // blocks once mok has painted: a picture kitty took by then lies beneath it.
  write_file(dir.file("second.sh"), "echo second\nwhile [ ! -e " + quoted(dir.file("status")) +
                                        " ]; do sleep 0.05; done\nprintf '\\033[2J'\n" +
                                        text_row_command() + "\n" + stay_open);
  kitty_session term(x, dir, kitty, script);
  if (const std::string why = term.started(dir.file("window-size")); !why.empty())
    GTEST_SKIP() << why;
  ASSERT_TRUE(term.remote({"launch", "--type=os-window", "sh", dir.file("second.sh")}))
      << tail_of(dir.file("remote.out"));
  ASSERT_TRUE(term.shows("second", 2)) << "the second window never showed";
  write_file(dir.file("go"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).has_value(); },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const auto display = read_display_image(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const settled_screen painted =
      compare_settled(term, x, dir, *display, *w, "kitty-second-window.png", 2);
  ASSERT_EQ(painted.failure, "");
  EXPECT_GT(painted.c.checked, 0);
  EXPECT_EQ(painted.c.wrong, 0) << "the other OS window does not show the picture ("
                                << painted.c.first << "); screenshot kept as " << painted.kept;

  write_file(dir.file("go-clear"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).value_or("").size() == 4; },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  // kitty shows a removal at its next redraw of the window.
  const settled_screen cleared =
      compare_settled(term, x, dir, background_only(*display), *w,
                      "kitty-second-window-cleared.png", 2, absence_looks, true);
  ASSERT_EQ(cleared.failure, "");
  EXPECT_EQ(cleared.c.wrong, 0) << "the other OS window keeps the picture (" << cleared.c.first
                                << "); screenshot kept as " << cleared.kept;
}

// With remote control allowed over the terminal itself, the user can have the background sent
// there: it outlives `clear`, as the cell placement does not, and kitty answers nothing.
TEST_F(KittyBackground, OverTheTerminalWhereTheUserChoseIt) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  const std::string script =
      script_head(dir) + "unset KITTY_LISTEN_ON\nMOK_TERMINAL_GRAPHICS=background " +
      quoted(MOK_BINARY) + " " + paper_options + " 2>" + quoted(dir.file("mok.err")) +
      "\necho $? >" + quoted(dir.file("status")) + "\n" + pending_input_command(dir.file("typed")) +
      "\nclear\necho cleared\n" + stay_open;
  // Remote control over the terminal; the socket is there for the test's own `kitty @`.
  kitty_session term(x, dir, kitty, script,
                     {"allow_remote_control=yes", "listen_on=unix:" + dir.file("kitty")});
  if (const std::string why = term.started(dir.file("typed")); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  EXPECT_EQ(read_file(dir.file("typed")).value_or(""), "") << "bytes left in the shell's input";
  ASSERT_TRUE(term.shows("cleared"));
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const auto display = read_display_image(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const settled_screen s = compare_settled(term, x, dir, *display, *w, "kitty-over-terminal.png");
  ASSERT_EQ(s.failure, "");
  const comparison& c = s.c;
  EXPECT_GT(c.checked, 0);
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << s.kept;
}

TEST_F(KittyBackground, InsideTmuxThroughTheSocketWithNothingShownAsText) {
  if (const std::string why = start({"kitty", "tmux"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");
  const std::string& tmux = program("tmux");

  // tmux fills the window without a status line; inside it, mok with the automatic choice and
  // then with the cell placement forced, which tmux (without allow-passthrough) must swallow.
  write_file(dir.file("tmux.conf"), "set -g status off\nset -g default-terminal screen\n");
  const std::string tmux_at = quoted(tmux) + " -S " + quoted(dir.file("tmux.sock"));
  // mok finds kitty's window through tmux's clients, so it runs once kitty's has attached.
  const std::string inner =
      tmux_client_command(dir.file("tmux.sock")) + "\n" + tmux_at +
      " display -p '#{pane_title}' >" + quoted(dir.file("title-before")) + "\n" +
      quoted(MOK_BINARY) + " " + paper_options + " 2>" + quoted(dir.file("mok.err")) +
      "\necho $? >>" + quoted(dir.file("status")) + "\nMOK_TERMINAL_GRAPHICS=cells " +
      quoted(MOK_BINARY) + " " + paper_options + " 2>>" + quoted(dir.file("mok.err")) +
      "\necho $? >>" + quoted(dir.file("status")) + "\n" + tmux_at +
      " display -p '#{pane_title}' >" + quoted(dir.file("title-after")) + "\n" +
      pending_input_command(dir.file("typed")) + "\necho inside-tmux\n" + stay_open;
  write_file(dir.file("inner.sh"), inner);
  const std::string script = script_head(dir) + tmux_at + " -f " + quoted(dir.file("tmux.conf")) +
                             " new-session -x 80 -y 25 sh " + quoted(dir.file("inner.sh")) + "\n" +
                             stay_open;
  kitty_session term(x, dir, kitty, script);
  if (const std::string why = term.started(dir.file("typed")); !why.empty()) GTEST_SKIP() << why;

  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  EXPECT_EQ(read_file(dir.file("typed")).value_or(""), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("title-after")), read_file(dir.file("title-before")))
      << "a placement became the pane's title";
  ASSERT_TRUE(term.shows("inside-tmux"));
  const auto pane = run_tool({tmux, "-S", dir.file("tmux.sock"), "capture-pane", "-p", "-J"},
                             x_env(dir, x.display), dir.file("pane.txt"));
  ASSERT_TRUE(pane && *pane == 0) << tail_of(dir.file("pane.txt"));
  std::string pane_text = read_file(dir.file("pane.txt")).value_or("");
  EXPECT_EQ(pane_text.find_first_not_of(" \n"), pane_text.find("inside-tmux"))
      << "text before the script's own line: " << pane_text;

  // tmux reports the pixel size it has from kitty, for 80 columns and 25 rows.
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const auto display = read_display_image(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const settled_screen s = compare_settled(term, x, dir, *display, *w, "kitty-tmux.png");
  ASSERT_EQ(s.failure, "");
  const comparison& c = s.c;
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << s.kept;
}

// Inside tmux a cell placement sent through its passthrough (MOK_TERMINAL_GRAPHICS=cells) stays,
// since tmux redraws the cells and never clears kitty's screen: /C in the automatic way must take
// it away too.
TEST_F(KittyBackground, InsideTmuxClearTakesAwayAPlacementSentThrough) {
  if (const std::string why = start({"kitty", "tmux"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");
  const std::string& tmux = program("tmux");
  // Dark enough that the machine's white text stays readable on it, as the test's row of white
  // blocks must.
  constexpr rgb red{0x88, 0, 0};

  write_file(dir.file("tmux.conf"),
             "set -g status off\nset -g default-terminal screen\nset -g allow-passthrough on\n");
  const std::string socket = dir.file("tmux.sock");
  const std::string inner =
      tmux_client_command(socket) + "\nMOK_TERMINAL_GRAPHICS=cells " + quoted(MOK_BINARY) +
      " /S800 2>" + quoted(dir.file("mok.err")) + "\necho $? >>" + quoted(dir.file("status")) +
      "\n" + text_row_command() + "\nawait go-clear\n" + quoted(MOK_BINARY) + " /C 2>>" +
      quoted(dir.file("mok.err")) + "\necho $? >>" + quoted(dir.file("status")) + "\n" +
      text_row_command() + "\n" + stay_open;
  // The pane keeps TMUX, as a shell in tmux has it.
  write_file(dir.file("inner.sh"), "export MOK_SCREEN=" + quoted(dir.file("screen.png")) +
                                       "\nawait() { while [ ! -e " + quoted(dir.path()) +
                                       "/\"$1\" ]; do sleep 0.05; done; }\n" + inner);
  // No remote control: the cell placement is what an earlier run left.
  const std::string script = "unset KITTY_LISTEN_ON\n" + quoted(tmux) + " -S " + quoted(socket) +
                             " -f " + quoted(dir.file("tmux.conf")) +
                             " new-session -x 80 -y 25 sh " + quoted(dir.file("inner.sh")) + "\n" +
                             stay_open;
  kitty_session term(x, dir, kitty, script, {"allow_remote_control=no"});
  if (const std::string why = term.started(dir.file("status")); !why.empty()) GTEST_SKIP() << why;
  std::optional<screenshot> shot;
  std::optional<cell_grid> grid;
  const bool placed = screenshot_with_grid(
      x, dir, shot, grid,
      [&](const screenshot& s, const cell_grid& g) { return share_of(s, g, red, false) > 0.95; });
  ASSERT_TRUE(shot);
  const window_size whole{80, 25, 1024, 768};
  ASSERT_TRUE(grid) << "the row of blocks never showed whole; screenshot kept as "
                    << keep(*shot, whole, "kitty-tmux-placement.png");
  ASSERT_TRUE(placed) << "the placement never showed through tmux ("
                      << share_of(*shot, *grid, red, false) << " red); screenshot kept as "
                      << keep(*shot, whole, "kitty-tmux-placement.png");

  write_file(dir.file("go-clear"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).value_or("").size() == 4; },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const bool gone = screenshot_with_grid(
      x, dir, shot, grid,
      [&](const screenshot& s, const cell_grid& g) {
        return share_of(s, g, kitty_background, false, 6) == 1;
      },
      absence_looks);
  ASSERT_TRUE(shot);
  ASSERT_TRUE(grid);
  EXPECT_TRUE(gone) << "the placement stayed after /C (" << share_of(*shot, *grid, red, false)
                    << " red); screenshot kept as " << keep(*shot, whole, "kitty-tmux-cleared.png");
}

// kitty centres its cells in the OS window by default and pins the background to the window's
// corner: in a window whose size is no whole number of cells the picture must still start on
// the first cell, found on the screen from the row of blocks.  At font size 9 (cells of 7x17)
// each of these windows holds the 80x25 cells and leaves pixels over across, down or both.
// --show finds its window's place without kitty's list, and must find the same.
TEST_F(KittyBackground, OnTheCellsInEveryWindowSize) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  struct window_case {
    int width, height;
    bool shown;  // painted where no terminal sees it, then shown by --show
  };
  for (const window_case c : {window_case{764, 484, false}, window_case{760, 476, false},
                              window_case{1000, 620, false}, window_case{1000, 620, true}}) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size + (c.shown ? " --show" : ""));
    const std::string name = "kitty-centred-" + size + (c.shown ? "-show" : "") + ".png";
    const temp_dir run;
    std::string command =
        quoted(MOK_BINARY) + " " + paper_options + " 2>" + quoted(run.file("mok.err"));
    if (c.shown) {
      command = "KITTY_LISTEN_ON= MOK_CONSOLE=/dev/null " + command + " && " + quoted(MOK_BINARY) +
                " --show 2>>" + quoted(run.file("mok.err"));
    }
    const std::string script = script_head(run) + command + "\necho $? >" +
                               quoted(run.file("status")) + "\n" + text_row_command() + "\n" +
                               stay_open;
    kitty_session term(x, run, kitty, script,
                       {"allow_remote_control=socket-only", "listen_on=unix:" + run.file("kitty"),
                        "placement_strategy=center", "font_size=9",
                        "initial_window_width=" + std::to_string(c.width),
                        "initial_window_height=" + std::to_string(c.height)});
    if (const std::string why = term.started(run.file("status")); !why.empty()) GTEST_SKIP() << why;
    EXPECT_EQ(read_file(run.file("status")).value_or(""), "0\n");
    EXPECT_EQ(read_file(run.file("mok.err")).value_or(""), "");
    auto w = read_window_size(run.file("window-size"));
    ASSERT_TRUE(w);
    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    screenshot_with_grid(x, run, shot, grid);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(grid) << "the row of blocks never showed whole; screenshot kept as "
                      << keep(*shot, *w, name);
    // The window leaves pixels over, and kitty puts half of them before the cells.
    EXPECT_TRUE(grid->left > 0 || grid->top > 0) << "the cells fill the window: nothing tested";
    // The 80x25 cells alone: what kitty shows beyond the picture is its background colour, and
    // which (its own, or the one a run set over the terminal) is not what is looked at here.
    w = window_size{80, 25, 80 * grid->cell_width, 25 * grid->cell_height, grid->left, grid->top};
    const auto display = read_display_image(run.file("screen.png"));
    ASSERT_TRUE(display);
    const settled_screen s = compare_settled(term, x, run, *display, *w, name);
    ASSERT_EQ(s.failure, "");
    EXPECT_GT(s.c.checked, 0);
    EXPECT_EQ(s.c.wrong, 0) << s.c.wrong << " of " << s.c.checked << " pixels differ (" << s.c.first
                            << ") with the cells at " << grid->left << "," << grid->top
                            << "; screenshot kept as " << s.kept;
    EXPECT_EQ(s.c.rule_wrong, 0) << "the rule is not on the cells' first pixel row";
  }
}

// With the tab bar at the top (tab_bar_edge top) and two tabs, kitty's cells start below the
// bar, a cell high: the picture must start there too, with the cells at the corner and centred.
TEST_F(KittyBackground, BelowATabBarAtTheTop) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  struct bar_case {
    const char* name;
    std::vector<std::string> options;
  };
  const bar_case cases[] = {
      {"top-left", {}},
      {"centred in 764x484",
       {"placement_strategy=center", "initial_window_width=764", "initial_window_height=484"}},
  };
  for (const bar_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name =
        std::string("kitty-tab-bar-top-") + (c.options.empty() ? "a" : "b") + ".png";
    const temp_dir run;
    // The second tab is opened before mok runs, keeping the first in front.
    const std::string script =
        script_head(run) + "await go\n" + window_size_command(run.file("size-with-bar")) + "\n" +
        quoted(MOK_BINARY) + " " + paper_options + " 2>" + quoted(run.file("mok.err")) +
        "\necho $? >" + quoted(run.file("status")) + "\n" + text_row_command() + "\n" + stay_open;
    std::vector<std::string> options = {"allow_remote_control=socket-only",
                                        "listen_on=unix:" + run.file("kitty"), "font_size=9",
                                        "tab_bar_edge=top"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    kitty_session term(x, run, kitty, script, options);
    if (const std::string why = term.started(run.file("window-size")); !why.empty())
      GTEST_SKIP() << why;
    ASSERT_TRUE(term.remote({"launch", "--type=tab", "--keep-focus", "sh", "-c", stay_open}))
        << tail_of(run.file("remote.out"));
    // The first window loses a row to the bar.
    const auto one_tab = read_window_size(run.file("window-size"));
    ASSERT_TRUE(one_tab);
    ASSERT_TRUE(wait_until(
        [&] {
          const auto now = term.size_of(1);
          return now && now->rows < one_tab->rows;
        },
        std::chrono::duration_cast<milliseconds>(render_timeout)))
        << "the tab bar took no row";
    write_file(run.file("go"), "");
    ASSERT_TRUE(wait_until([&] { return read_file(run.file("status")).has_value(); },
                           std::chrono::duration_cast<milliseconds>(start_timeout)));
    EXPECT_EQ(read_file(run.file("status")).value_or(""), "0\n");
    EXPECT_EQ(read_file(run.file("mok.err")).value_or(""), "");
    auto w = read_window_size(run.file("size-with-bar"));
    ASSERT_TRUE(w);
    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    screenshot_with_grid(x, run, shot, grid);
    ASSERT_TRUE(shot);
    ASSERT_TRUE(grid) << "the row of blocks never showed whole; screenshot kept as "
                      << keep(*shot, {80, 25, 1024, 768}, name);
    EXPECT_GE(grid->top, grid->cell_height) << "the cells are not below the bar: nothing tested";
    w = window_size{80,
                    std::min(25, w->rows),
                    80 * grid->cell_width,
                    std::min(25, w->rows) * grid->cell_height,
                    grid->left,
                    grid->top};
    const auto display = read_display_image(run.file("screen.png"));
    ASSERT_TRUE(display);
    const settled_screen s = compare_settled(term, x, run, *display, *w, name);
    ASSERT_EQ(s.failure, "");
    EXPECT_GT(s.c.checked, 0);
    EXPECT_EQ(s.c.wrong, 0) << s.c.wrong << " of " << s.c.checked << " pixels differ (" << s.c.first
                            << ") with the cells at " << grid->left << "," << grid->top
                            << "; screenshot kept as " << s.kept;
    EXPECT_EQ(s.c.rule_wrong, 0) << "the rule is not on the cells' first pixel row";
  }
}

// The README's trap puts the picture on the cells again after the OS window changed size, once
// bash gives its next prompt: in a window that is no whole number of cells, centred as kitty
// centres them, the picture must lie on the new cells and nothing of it past the last whole
// cell, where the window shows its background colour alone.  At font size 14 (cells of 11x23)
// the picture is painted for 80x25 cells filling the window; 801x599 holds 72x26 of them, with
// 9 px over across and 1 down.
TEST_F(KittyBackground, AfterAResizeTheTrapPutsItOnTheNewCells) {
  if (const std::string why = start({"kitty", "bash"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");
  const std::string& bash = program("bash");

  constexpr int blocks = 40;  // the row of blocks, shorter than the window
  // An empty prompt and a command that clears the screen leave the row of blocks the only
  // white on it.
  write_file(dir.file("bashrc"),
             script_head(dir) + "PS1=\ntrap " +
                 quoted(quoted(MOK_BINARY) + " --show 2>>" + quoted(dir.file("show.err"))) +
                 " WINCH\nb() { printf '\\033[2J'; " + text_row_command(blocks) + "; }\n" +
                 quoted(MOK_BINARY) + " " + paper_options + " 2>" + quoted(dir.file("mok.err")) +
                 "\necho $? >" + quoted(dir.file("status")) + "\n");
  const std::string script =
      "exec " + quoted(bash) + " --noprofile --rcfile " + quoted(dir.file("bashrc")) + " -i\n";
  kitty_session term(x, dir, kitty, script,
                     {"allow_remote_control=socket-only", "listen_on=unix:" + dir.file("kitty"),
                      "placement_strategy=center", "font_size=14"});
  if (const std::string why = term.started(dir.file("status")); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const auto painted = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(painted);
  ASSERT_EQ(painted->columns, 80) << "the picture is to be painted for 80x25 cells";

  constexpr int width = 801, height = 599;
  ASSERT_TRUE(term.remote({"resize-os-window", "--match", "id:1", "--width", std::to_string(width),
                           "--height", std::to_string(height), "--unit", "pixels"}))
      << tail_of(dir.file("remote.out"));
  std::optional<window_size> now;
  ASSERT_TRUE(wait_until(
      [&] {
        now = term.size_of(1);
        return now && now->columns < 80;
      },
      std::chrono::duration_cast<milliseconds>(render_timeout)))
      << "the window kept its cells";
  // Enter: a new prompt, at which bash runs the trap.
  ASSERT_TRUE(term.remote({"send-text", "--match", "id:1", "b\r"}))
      << tail_of(dir.file("remote.out"));

  std::optional<screenshot> shot;
  std::optional<cell_grid> grid;
  const window_size whole{80, 25, 1024, 768};
  const screen_wait seen = wait_for_screen(x, dir, [&](const screenshot& s) {
    grid = find_grid(s, blocks);
    return grid.has_value();
  });
  shot = seen.shot;
  ASSERT_TRUE(shot);
  ASSERT_TRUE(grid) << "the row of blocks never showed whole; screenshot kept as "
                    << keep(*shot, whole, "kitty-resized.png");
  const int cw = grid->cell_width, ch = grid->cell_height;
  const int columns = width / cw, rows = height / ch;
  ASSERT_EQ(columns, now->columns) << "the window is not " << width << "x" << height;
  ASSERT_NE(width % cw, 0) << "the window is a whole number of cells wide: nothing tested";
  EXPECT_GT(grid->left, 0) << "kitty did not centre the cells";

  // The cells of the plane's that the window holds; the cells beyond are the background colour's.
  const window_size cells{std::min(80, columns),   std::min(25, rows), std::min(80, columns) * cw,
                          std::min(25, rows) * ch, grid->left,         grid->top};
  const auto display = read_display_image(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const settled_screen s = compare_settled(term, x, dir, *display, cells, "kitty-resized.png");
  ASSERT_EQ(s.failure, "");
  EXPECT_GT(s.c.checked, 0);
  EXPECT_EQ(s.c.wrong, 0) << s.c.wrong << " of " << s.c.checked << " pixels differ (" << s.c.first
                          << ") with the cells at " << grid->left << "," << grid->top
                          << "; screenshot kept as " << s.kept;

  // Past the last whole cell, and before the first: the window's background colour, kitty's own
  // or the picture's (set beside it), and no pixel of a rule, guide or marker.
  const auto again = take_screenshot(x, dir);
  ASSERT_TRUE(again);
  const rgb4 slot0 = display->screen.palette[0];
  const rgb background{17 * slot0.r, 17 * slot0.g, 17 * slot0.b};
  long margin = 0, drawn = 0;
  std::string first;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x >= grid->left && x < grid->left + columns * cw && y >= grid->top &&
          y < grid->top + rows * ch) {
        continue;
      }
      ++margin;
      const rgb p = again->at(x, y);
      if (near(p, kitty_background, 6) || near(p, background, 6)) continue;
      if (drawn++ == 0) first = std::to_string(x) + "," + std::to_string(y) + " is " + hex(p);
    }
  }
  EXPECT_GT(margin, 0);
  EXPECT_EQ(drawn, 0) << drawn << " of " << margin << " pixels past the cells are drawn (" << first
                      << "); screenshot kept as "
                      << keep(*again, whole, "kitty-resized-margin.png");
  EXPECT_EQ(read_file(dir.file("show.err")).value_or(""), "");
}

// A light theme's dark text would vanish on the picture's dark background: a painting run makes
// the text of every OS window of that kitty readable there (the machine's white), and /C gives
// them kitty's own back.  The second OS window draws its row of blocks in its text colour.
TEST_F(KittyBackground, TheTextOfEveryOSWindowStaysReadable) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");
  constexpr rgb dark_text{0x22, 0x22, 0x22};
  constexpr rgb white{0xff, 0xff, 0xff};

  const std::string script = script_head(dir) + "await go\n" + quoted(MOK_BINARY) + " " +
                             paper_options + " 2>" + quoted(dir.file("mok.err")) + "\necho $? >" +
                             quoted(dir.file("status")) + "\nawait go-clear\n" +
                             quoted(MOK_BINARY) + " /C 2>>" + quoted(dir.file("mok.err")) +
                             "\necho $? >>" + quoted(dir.file("status")) + "\n" + stay_open;
  write_file(dir.file("second.sh"), "echo second\nwhile [ ! -e " + quoted(dir.file("status")) +
                                        " ]; do sleep 0.05; done\nprintf '\\033[2J'\n" +
                                        text_row_command() + "\n" + stay_open);
  kitty_session term(x, dir, kitty, script,
                     {"allow_remote_control=socket-only", "listen_on=unix:" + dir.file("kitty"),
                      "foreground=#222222", "background=#eeeeee"});
  if (const std::string why = term.started(dir.file("window-size")); !why.empty())
    GTEST_SKIP() << why;
  ASSERT_TRUE(term.remote({"launch", "--type=os-window", "sh", dir.file("second.sh")}))
      << tail_of(dir.file("remote.out"));
  ASSERT_TRUE(term.shows("second", 2)) << "the second window never showed";
  write_file(dir.file("go"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).has_value(); },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");

  // The blocks white: find_grid finds them only so.
  std::optional<screenshot> shot;
  std::optional<cell_grid> grid;
  const window_size whole{80, 25, 1024, 768};
  const bool white_text =
      screenshot_with_grid(x, dir, shot, grid, [&](const screenshot& s, const cell_grid& g) {
        return share_of(s, g, white, true, 6) > 0.95;
      });
  ASSERT_TRUE(shot);
  ASSERT_TRUE(grid) << "the second window's text is not white on the picture; screenshot kept as "
                    << keep(*shot, whole, "kitty-readable-text.png");
  EXPECT_TRUE(white_text);

  write_file(dir.file("go-clear"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).value_or("").size() == 4; },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n1\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const cell_grid painted = *grid;
  const screen_wait back = wait_for_screen(
      x, dir, [&](const screenshot& s) { return share_of(s, painted, dark_text, true, 6) > 0.95; },
      absence_looks, render_timeout, [&] { term.redraw(2); });
  ASSERT_TRUE(back.shot);
  EXPECT_TRUE(back.met) << share_of(*back.shot, painted, dark_text, true, 6)
                        << " of the row of blocks in kitty's own text colour after /C; screenshot "
                           "kept as "
                        << keep(*back.shot, whole, "kitty-readable-text-cleared.png");
}

// Black was no light on the machine's screen: `mok` with no settings (a black plane) shows
// nothing on a light theme and takes away the picture an earlier run left, over kitty's socket
// and in the cells alike.
TEST_F(KittyBackground, NoSettingsLeavesALightBackgroundAsItIs) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  constexpr rgb light{0xee, 0xee, 0xdd};
  for (const bool socket : {true, false}) {
    SCOPED_TRACE(socket ? "over kitty's socket" : "in the cells");
    const temp_dir run;
    const std::string script =
        script_head(run) + quoted(MOK_BINARY) + " " + paper_options + " 2>" +
        quoted(run.file("mok.err")) + "\necho $? >" + quoted(run.file("status")) + "\n" +
        quoted(MOK_BINARY) + " 2>>" + quoted(run.file("mok.err")) + "\necho $? >>" +
        quoted(run.file("status")) + "\n" + text_row_command() + "\n" + stay_open;
    // The row of blocks stays white, the foreground find_grid looks for.
    std::vector<std::string> options = {"background=#eeeedd"};
    if (socket) {
      options.insert(options.end(),
                     {"allow_remote_control=socket-only", "listen_on=unix:" + run.file("kitty")});
    }
    kitty_session term(x, run, kitty, script, options);
    if (const std::string why =
            term.started([&] { return read_file(run.file("status")).value_or("").size() == 4; });
        !why.empty())
      GTEST_SKIP() << why;
    EXPECT_EQ(read_file(run.file("status")).value_or(""), "0\n0\n");
    EXPECT_EQ(read_file(run.file("mok.err")).value_or(""), "");
    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    const bool light_everywhere = screenshot_with_grid(
        x, run, shot, grid,
        [&](const screenshot& s, const cell_grid& g) {
          return share_of(s, g, light, false, 6) == 1;
        },
        absence_looks);
    ASSERT_TRUE(shot);
    window_size w{80, 25, 0, 0};
    if (grid) w = {80, 25, 80 * grid->cell_width, 25 * grid->cell_height};
    ASSERT_TRUE(grid) << "the row of blocks never showed whole; screenshot kept as "
                      << keep(*shot, {80, 25, 1024, 768}, "kitty-light-no-settings.png");
    EXPECT_TRUE(light_everywhere)
        << share_of(*shot, *grid, light, false, 6)
        << " of the cells show kitty's own background; screenshot kept as "
        << keep(*shot, w, "kitty-light-no-settings.png");
  }
}

// kitty's variables are inherited by whatever a kitty shell starts: mok in an xterm started
// from kitty must leave kitty's windows as they are.
TEST_F(KittyBackground, AnXtermStartedFromKittyLeavesKittyAlone) {
  if (const std::string why = start({"kitty", "xterm"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");
  const std::string& xterm = program("xterm");

  // The xterm lies off the screen, so that its own text (which mok makes readable, white on the
  // picture) is not taken for kitty's; kitty draws the row of blocks once mok has ended
  // there: a picture kitty took by then lies beneath it.
  write_file(dir.file("in-xterm.sh"), "env | grep '^KITTY_' >" + quoted(dir.file("xterm-env")) +
                                          "\n" + quoted(MOK_BINARY) + " " + paper_options + " 2>" +
                                          quoted(dir.file("mok.err")) + "\necho $? >" +
                                          quoted(dir.file("status")) + "\n" + stay_open);
  const std::string script = script_head(dir) + quoted(xterm) +
                             " -geometry 40x10+4000+4000 -e sh " + quoted(dir.file("in-xterm.sh")) +
                             " &\nawait status\nprintf '\\033[2J'\n" + text_row_command() + "\n" +
                             stay_open;
  kitty_session term(x, dir, kitty, script);
  if (const std::string why = term.started(dir.file("status")); !why.empty()) GTEST_SKIP() << why;
  EXPECT_NE(read_file(dir.file("xterm-env")).value_or("").find("KITTY_LISTEN_ON=unix:"),
            std::string::npos)
      << "the xterm did not inherit kitty's socket: nothing tested";
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  std::optional<screenshot> shot;
  std::optional<cell_grid> grid;
  const bool untouched = screenshot_with_grid(
      x, dir, shot, grid,
      [](const screenshot& s, const cell_grid& g) {
        return share_of(s, g, kitty_background, false, 6) == 1;
      },
      absence_looks);
  ASSERT_TRUE(shot);
  ASSERT_TRUE(grid) << "kitty's row of blocks never showed whole; screenshot kept as "
                    << keep(*shot, *w, "kitty-beside-xterm.png");
  EXPECT_TRUE(untouched) << "the picture went to kitty ("
                         << share_of(*shot, *grid, kitty_background, false, 6)
                         << " of its cells show kitty's background); screenshot kept as "
                         << keep(*shot, *w, "kitty-beside-xterm.png");
}

}  // namespace
}  // namespace mok::testing
