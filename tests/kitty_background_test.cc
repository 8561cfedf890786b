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

#include "display_format/terminal_picture.h"
#include "kitty_session.h"
#include "mok_process.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using std::chrono::milliseconds;

TEST(KittyBackground, StaysBehindEditorsClearAndScrolling) {
  const auto kitty = find_program("kitty");
  const auto vim = find_program("vim");
  if (!kitty || !vim) GTEST_SKIP() << "needs kitty and vim (Debian: kitty vim)";
  const temp_dir dir;
  x_server x;
  start_x(dir, x);
  if (!x.failure.empty()) GTEST_SKIP() << x.failure;

  write_file(dir.file("note.txt"),
             "Dear diary,\n\nToday I painted writing paper under my editor.\n"
             "It stays there while vim runs.\n");
  const std::string vim_quits_on_file = "call timer_start(100, {-> filereadable('" +
                                        dir.file("quit-vim") +
                                        "') ? execute('qa!') : 0}, {'repeat': -1})";
  const std::string script =
      script_head(dir) + quoted(MOK_BINARY) + " " + paper_options + " 2>" +
      quoted(dir.file("mok.err")) + "\necho $? >" + quoted(dir.file("status")) + "\n" +
      pending_input_command(dir.file("typed")) + "\n" + quoted(*vim) +
      " -u NONE -N -i NONE -n -c " + quoted(vim_quits_on_file) + " " +
      quoted(dir.file("note.txt")) + "\nclear\nseq 1 300\necho scrolled\nawait go-clear\n" +
      quoted(MOK_BINARY) + " /C\necho cleared\n" + stay_open;
  kitty_session term(x, dir, *kitty, script);
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")) || !term.running(); },
                         std::chrono::duration_cast<milliseconds>(start_timeout)))
      << tail_of(dir.file("kitty.log"));
  if (!term.running())
    GTEST_SKIP() << "kitty did not run under Xvfb: " << tail_of(dir.file("kitty.log"));

  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  ASSERT_GT(w->x_pixels, 0) << "kitty gives no pixel size";
  const int cw = w->x_pixels / w->columns, ch = w->y_pixels / w->rows;
  ASSERT_FALSE(cell_size({cw, ch}) == plane_cell)
      << "the font size is to give cells other than 8x16";
  const auto display = read_display_file(dir.file("screen.png"));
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
TEST(KittyBackground, APaintAndAClearInOneOSWindowReachTheOther) {
  const auto kitty = find_program("kitty");
  if (!kitty) GTEST_SKIP() << "needs kitty (Debian: kitty)";
  const temp_dir dir;
  x_server x;
  start_x(dir, x);
  if (!x.failure.empty()) GTEST_SKIP() << x.failure;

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
  kitty_session term(x, dir, *kitty, script);
  ASSERT_TRUE(
      wait_until([&] { return read_file(dir.file("window-size")).has_value() || !term.running(); },
                 std::chrono::duration_cast<milliseconds>(start_timeout)));
  if (!term.running()) {
    GTEST_SKIP() << "kitty did not run under Xvfb: " << tail_of(dir.file("kitty.log"));
  }
  ASSERT_TRUE(term.remote({"launch", "--type=os-window", "sh", dir.file("second.sh")}))
      << tail_of(dir.file("remote.out"));
  ASSERT_TRUE(term.shows("second", 2)) << "the second window never showed";
  write_file(dir.file("go"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).has_value(); },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const auto display = read_display_file(dir.file("screen.png"));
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
TEST(KittyBackground, OverTheTerminalWhereTheUserChoseIt) {
  const auto kitty = find_program("kitty");
  if (!kitty) GTEST_SKIP() << "needs kitty (Debian: kitty)";
  const temp_dir dir;
  x_server x;
  start_x(dir, x);
  if (!x.failure.empty()) GTEST_SKIP() << x.failure;

  const std::string script =
      script_head(dir) + "unset KITTY_LISTEN_ON\nMOK_TERMINAL_GRAPHICS=background " +
      quoted(MOK_BINARY) + " " + paper_options + " 2>" + quoted(dir.file("mok.err")) +
      "\necho $? >" + quoted(dir.file("status")) + "\n" + pending_input_command(dir.file("typed")) +
      "\nclear\necho cleared\n" + stay_open;
  // Remote control over the terminal; the socket is there for the test's own `kitty @`.
  kitty_session term(x, dir, *kitty, script,
                     {"allow_remote_control=yes", "listen_on=unix:" + dir.file("kitty")});
  ASSERT_TRUE(
      wait_until([&] { return read_file(dir.file("typed")).has_value() || !term.running(); },
                 std::chrono::duration_cast<milliseconds>(start_timeout)))
      << tail_of(dir.file("kitty.log"));
  if (!term.running()) {
    GTEST_SKIP() << "kitty did not run under Xvfb: " << tail_of(dir.file("kitty.log"));
  }
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  EXPECT_EQ(read_file(dir.file("typed")).value_or(""), "") << "bytes left in the shell's input";
  ASSERT_TRUE(term.shows("cleared"));
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const auto display = read_display_file(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const settled_screen s = compare_settled(term, x, dir, *display, *w, "kitty-over-terminal.png");
  ASSERT_EQ(s.failure, "");
  const comparison& c = s.c;
  EXPECT_GT(c.checked, 0);
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << s.kept;
}

TEST(KittyBackground, InsideTmuxThroughTheSocketWithNothingShownAsText) {
  const auto kitty = find_program("kitty");
  const auto tmux = find_program("tmux");
  if (!kitty || !tmux) GTEST_SKIP() << "needs kitty and tmux (Debian: kitty tmux)";
  const temp_dir dir;
  x_server x;
  start_x(dir, x);
  if (!x.failure.empty()) GTEST_SKIP() << x.failure;

  // tmux fills the window without a status line; inside it, mok with the automatic choice and
  // then with the cell placement forced, which tmux (without allow-passthrough) must swallow.
  write_file(dir.file("tmux.conf"), "set -g status off\nset -g default-terminal screen\n");
  const std::string tmux_at = quoted(*tmux) + " -S " + quoted(dir.file("tmux.sock"));
  const std::string inner =
      tmux_at + " display -p '#{pane_title}' >" + quoted(dir.file("title-before")) + "\n" +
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
  kitty_session term(x, dir, *kitty, script);
  ASSERT_TRUE(
      wait_until([&] { return read_file(dir.file("typed")).has_value() || !term.running(); },
                 std::chrono::duration_cast<milliseconds>(start_timeout)))
      << tail_of(dir.file("kitty.log"));
  if (!term.running())
    GTEST_SKIP() << "kitty did not run under Xvfb: " << tail_of(dir.file("kitty.log"));

  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n0\n");
  EXPECT_EQ(read_file(dir.file("mok.err")).value_or(""), "");
  EXPECT_EQ(read_file(dir.file("typed")).value_or(""), "") << "bytes left in the shell's input";
  EXPECT_EQ(read_file(dir.file("title-after")), read_file(dir.file("title-before")))
      << "a placement became the pane's title";
  ASSERT_TRUE(term.shows("inside-tmux"));
  const auto pane = run_tool({*tmux, "-S", dir.file("tmux.sock"), "capture-pane", "-p", "-J"},
                             x_env(dir, x.display), dir.file("pane.txt"));
  ASSERT_TRUE(pane && *pane == 0) << tail_of(dir.file("pane.txt"));
  std::string pane_text = read_file(dir.file("pane.txt")).value_or("");
  EXPECT_EQ(pane_text.find_first_not_of(" \n"), pane_text.find("inside-tmux"))
      << "text before the script's own line: " << pane_text;

  // tmux reports the pixel size it has from kitty, for 80 columns and 25 rows.
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const auto display = read_display_file(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const settled_screen s = compare_settled(term, x, dir, *display, *w, "kitty-tmux.png");
  ASSERT_EQ(s.failure, "");
  const comparison& c = s.c;
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << s.kept;
}

}  // namespace
}  // namespace mok::testing
