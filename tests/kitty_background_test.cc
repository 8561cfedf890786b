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
#include <thread>
#include <vector>

#include "mok_process.h"
#include "platform/terminal_picture.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using std::chrono::milliseconds;

// Writing paper under an editor: solid rules under every row, guides every four columns and a
// marker at column 72, in dim colours that leave the text readable.
const char* const paper_options = "/S012 /X0246 /Y4235 '/L72086f$mok'";

// What the terminal's window size says, written by the script at its start.
struct window_size {
  int columns = 0, rows = 0, x_pixels = 0, y_pixels = 0;
};

std::string window_size_command(const std::string& path) {
  return "python3 -c 'import fcntl, struct, sys, termios\n"
         "r, c, x, y = struct.unpack(\"HHHH\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8)))\n"
         "print(c, r, x, y)' >" +
         quoted(path);
}

// One kitty with its remote control on a socket, and the means to look at what it shows.
class kitty_session {
 public:
  // By default kitty listens on a socket in the test's folder and takes remote control only
  // there; `options` replace that.
  kitty_session(const x_server& x, const temp_dir& dir, const std::string& kitty,
                const std::string& script, std::vector<std::string> options = {})
      : x_(x), dir_(dir), kitty_(kitty) {
    write_file(dir.file("run.sh"), script);
    if (options.empty()) {
      options = {"allow_remote_control=socket-only", "listen_on=unix:" + dir.file("kitty")};
    }
    process_.emplace(kitty_command(kitty, 12, options, {"sh", dir.file("run.sh")}),
                     x_env(dir, x.display), dir.file("kitty.log"));
  }

  bool running() { return process_->started() && !process_->status(); }

  // The address kitty listens on: the configured path and its process id (a kitty that takes
  // remote control over its terminal only still listens there for the test's own client).
  std::string address() {
    if (address_.empty()) {
      const std::string pid = read_file(dir_.file("kitty-pid")).value_or("");
      if (!pid.empty())
        address_ = "unix:" + dir_.file("kitty") + "-" + pid.substr(0, pid.find('\n'));
    }
    return address_;
  }

  // kitty's remote control through its own client.
  std::optional<std::string> remote(std::vector<std::string> args) {
    std::vector<std::string> argv = {kitty_, "@", "--to", address()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = dir_.file("remote.out");
    ::unlink(out.c_str());
    const auto status = run_tool(argv, x_env(dir_, x_.display), out);
    if (!status || *status != 0) return std::nullopt;
    return read_file(out);
  }

  // The text of the screen, a line a row, and the cursor's cell where it shows.
  struct screen_text {
    std::vector<std::string> lines;
    int cursor_column = -1, cursor_row = -1;
    bool blank(int column, int row) const {
      if (column == cursor_column && row == cursor_row) return false;
      if (row >= static_cast<int>(lines.size())) return true;
      const std::string& line = lines[row];
      return column >= static_cast<int>(line.size()) || line[column] == ' ';
    }
  };
  std::optional<screen_text> text() {
    const auto got = remote({"get-text", "--match", "id:1", "--add-cursor"});
    if (!got) return std::nullopt;
    screen_text t;
    std::string body = *got;
    // The cursor comes last: ESC [?25h (shown) or l, then ESC [row;columnH.
    const std::size_t cursor = body.rfind("\x1b[?25");
    if (cursor != std::string::npos) {
      const bool shown = body.compare(cursor, 6, "\x1b[?25h") == 0;
      int row = 0, column = 0;
      if (shown && std::sscanf(body.c_str() + cursor + 6, "\x1b[%d;%dH", &row, &column) == 2) {
        t.cursor_row = row - 1;
        t.cursor_column = column - 1;
      }
      body.resize(cursor);
    }
    std::stringstream lines(body);
    for (std::string line; std::getline(lines, line);) t.lines.push_back(line);
    return t;
  }

  // Waits until the screen shows `what`, and a frame more.
  bool shows(const std::string& what) {
    const bool ok = wait_until(
        [&] {
          const auto t = text();
          if (!t) return false;
          for (const std::string& line : t->lines) {
            if (line.find(what) != std::string::npos) return true;
          }
          return false;
        },
        std::chrono::duration_cast<milliseconds>(render_timeout));
    std::this_thread::sleep_for(milliseconds(400));
    return ok;
  }

 private:
  const x_server& x_;
  const temp_dir& dir_;
  std::string kitty_;
  std::optional<child> process_;
  std::string address_;
};

struct comparison {
  long checked = 0;      // pixels of blank cells compared
  long wrong = 0;        // those that were not the colour expected
  std::string first;     // the first wrong one, for the message
  long rule_pixels = 0;  // pixels of the first rule, compared on their own
  long rule_wrong = 0;
};

// Compares every pixel of the blank cells of the screenshot with the picture scaled to the
// cells: within the 80x25 cells the plane's pixel under it, beyond them kitty's background.
comparison compare(const screenshot& shot, const display_image& display, const window_size& w,
                   const kitty_session::screen_text& text) {
  comparison c;
  const int cw = w.x_pixels / w.columns;
  const int ch = w.y_pixels / w.rows;
  const auto expected = [&](int x, int y) -> rgb {
    if (x >= 80 * cw || y >= 25 * ch) return kitty_background;
    const int px = x / cw * 8 + plane_offset(x % cw, cw, 8);
    const int py = y / ch * 16 + plane_offset(y % ch, ch, 16);
    const rgb4 v = display.screen.palette[display.screen.at(px, py)];
    return {17 * v.r, 17 * v.g, 17 * v.b};
  };
  // The first rule lies on the first pixel row of text row 2, under every blank cell of it.
  const int rule_y = 2 * ch;
  for (int row = 0; row < w.rows; ++row) {
    for (int column = 0; column < w.columns; ++column) {
      if (!text.blank(column, row)) continue;
      for (int y = row * ch; y < (row + 1) * ch && y < shot.height; ++y) {
        for (int x = column * cw; x < (column + 1) * cw && x < shot.width; ++x) {
          const bool ok = near(shot.at(x, y), expected(x, y), 6);
          ++c.checked;
          if (y == rule_y && column < 80) {
            ++c.rule_pixels;
            c.rule_wrong += !ok;
          }
          if (ok) continue;
          if (c.wrong++ == 0) {
            c.first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                      hex(shot.at(x, y)) + ", not " + hex(expected(x, y));
          }
        }
      }
    }
  }
  return c;
}

std::optional<window_size> read_window_size(const std::string& path) {
  window_size w;
  const auto text = read_file(path);
  if (!text ||
      std::sscanf(text->c_str(), "%d %d %d %d", &w.columns, &w.rows, &w.x_pixels, &w.y_pixels) !=
          4 ||
      w.columns <= 0 || w.rows <= 0) {
    return std::nullopt;
  }
  return w;
}

// The screenshot's part that kitty's window covers, kept where MOK_SCREENSHOTS names a folder
// (for the README), and always for a look after a failure.
std::string keep(const screenshot& shot, const window_size& w, const std::string& name) {
  const char* folder = std::getenv("MOK_SCREENSHOTS");
  const std::string path =
      (folder != nullptr ? std::string(folder) + "/" : std::string(::testing::TempDir())) + name;
  write_rgb_png(shot, 0, 0, std::min(shot.width, w.x_pixels), std::min(shot.height, w.y_pixels),
                path);
  return path;
}

// The steps the shell in kitty takes, each once the test says so.
std::string script_head(const temp_dir& dir) {
  return "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS\n"
         "echo $KITTY_PID >" +
         quoted(dir.file("kitty-pid")) + "\nexport MOK_SCREEN=" + quoted(dir.file("screen.png")) +
         "\n" + window_size_command(dir.file("window-size")) + "\nawait() { while [ ! -e " +
         quoted(dir.path()) + "/\"$1\" ]; do sleep 0.05; done; }\n";
}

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
      quoted(MOK_BINARY) + " /C\necho cleared\nexec sleep 60\n";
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
    const auto text = term.text();
    ASSERT_TRUE(text) << "kitty @ get-text: " << tail_of(dir.file("remote.out"));
    const auto shot = take_screenshot(x, dir);
    ASSERT_TRUE(shot) << tail_of(dir.file("import.log"));
    const comparison c = compare(*shot, *display, size, *text);
    const std::string kept = keep(*shot, size, name);
    EXPECT_GT(c.checked, 0);
    EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels of blank cells differ ("
                          << c.first << "); screenshot kept as " << kept;
    EXPECT_GT(c.rule_pixels, 0);
    EXPECT_EQ(c.rule_wrong, 0) << "the 1-pixel rule is blended or moved; screenshot " << kept;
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
  std::this_thread::sleep_for(milliseconds(1500));
  check("after the window grew", larger, "kitty-larger-window.png");

  write_file(dir.file("go-clear"), "");
  ASSERT_TRUE(term.shows("cleared"));
  {
    SCOPED_TRACE("after mok /C");
    const auto text = term.text();
    ASSERT_TRUE(text);
    const auto shot = take_screenshot(x, dir);
    ASSERT_TRUE(shot);
    long checked = 0, wrong = 0;
    for (int row = 0; row < larger.rows; ++row) {
      for (int column = 0; column < larger.columns; ++column) {
        if (!text->blank(column, row)) continue;
        for (int y = row * ch; y < (row + 1) * ch; ++y) {
          for (int x0 = column * cw; x0 < (column + 1) * cw; ++x0) {
            ++checked;
            wrong += !near(shot->at(x0, y), kitty_background, 6);
          }
        }
      }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(wrong, 0) << "the picture is still there; screenshot kept as "
                        << keep(*shot, larger, "kitty-after-clear.png");
  }
}

// The background belongs to an OS window, and kitty's remote control acts on the active one
// unless told otherwise: the picture must reach the window that holds mok's console, not the
// one on top.
TEST(KittyBackground, ReachesTheConsolesOwnWindow) {
  const auto kitty = find_program("kitty");
  if (!kitty) GTEST_SKIP() << "needs kitty (Debian: kitty)";
  const temp_dir dir;
  x_server x;
  start_x(dir, x);
  if (!x.failure.empty()) GTEST_SKIP() << x.failure;

  const std::string script = script_head(dir) + "await go\n" + quoted(MOK_BINARY) + " " +
                             paper_options + " 2>" + quoted(dir.file("mok.err")) + "\necho $? >" +
                             quoted(dir.file("status")) + "\necho painted\nexec sleep 60\n";
  kitty_session term(x, dir, *kitty, script);
  ASSERT_TRUE(
      wait_until([&] { return read_file(dir.file("window-size")).has_value() || !term.running(); },
                 std::chrono::duration_cast<milliseconds>(start_timeout)));
  if (!term.running()) {
    GTEST_SKIP() << "kitty did not run under Xvfb: " << tail_of(dir.file("kitty.log"));
  }
  // A second OS window over the first, and the active one.
  ASSERT_TRUE(term.remote({"launch", "--type=os-window", "sh", "-c", "echo second; exec sleep 60"}))
      << tail_of(dir.file("remote.out"));
  std::this_thread::sleep_for(milliseconds(1500));
  write_file(dir.file("go"), "");
  ASSERT_TRUE(wait_until([&] { return read_file(dir.file("status")).has_value(); },
                         std::chrono::duration_cast<milliseconds>(start_timeout)));
  EXPECT_EQ(read_file(dir.file("status")).value_or(""), "0\n");
  std::this_thread::sleep_for(milliseconds(800));
  const auto w = read_window_size(dir.file("window-size"));
  ASSERT_TRUE(w);
  const int cw = w->x_pixels / w->columns, ch = w->y_pixels / w->rows;
  {
    const auto shot = take_screenshot(x, dir);
    ASSERT_TRUE(shot);
    // The second window shows "second" in its first row and its cursor in the next; the rows
    // below are blank.
    long wrong = 0;
    for (int y = 2 * ch; y < 25 * ch; ++y) {
      for (int x0 = 0; x0 < 80 * cw; ++x0) wrong += !near(shot->at(x0, y), kitty_background, 6);
    }
    EXPECT_EQ(wrong, 0) << "the picture went to the active window; screenshot kept as "
                        << keep(*shot, *w, "kitty-second-window.png");
  }
  ASSERT_TRUE(term.remote({"close-window", "--match", "id:2"})) << tail_of(dir.file("remote.out"));
  ASSERT_TRUE(term.shows("painted"));
  const auto text = term.text();
  ASSERT_TRUE(text);
  const auto shot = take_screenshot(x, dir);
  ASSERT_TRUE(shot);
  const auto display = read_display_file(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const comparison c = compare(*shot, *display, *w, *text);
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << keep(*shot, *w, "kitty-first-window.png");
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
      "\nclear\necho cleared\nexec sleep 60\n";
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
  const auto text = term.text();
  ASSERT_TRUE(text);
  const auto shot = take_screenshot(x, dir);
  ASSERT_TRUE(shot);
  const auto display = read_display_file(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const comparison c = compare(*shot, *display, *w, *text);
  EXPECT_GT(c.checked, 0);
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << keep(*shot, *w, "kitty-over-terminal.png");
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
      pending_input_command(dir.file("typed")) + "\necho inside-tmux\nexec sleep 60\n";
  write_file(dir.file("inner.sh"), inner);
  const std::string script = script_head(dir) + tmux_at + " -f " + quoted(dir.file("tmux.conf")) +
                             " new-session -x 80 -y 25 sh " + quoted(dir.file("inner.sh")) +
                             "\nexec sleep 60\n";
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
  const auto text = term.text();
  ASSERT_TRUE(text);
  const auto shot = take_screenshot(x, dir);
  ASSERT_TRUE(shot);
  const auto display = read_display_file(dir.file("screen.png"));
  ASSERT_TRUE(display);
  const comparison c = compare(*shot, *display, *w, *text);
  EXPECT_EQ(c.wrong, 0) << c.wrong << " of " << c.checked << " pixels differ (" << c.first
                        << "); screenshot kept as " << keep(*shot, *w, "kitty-tmux.png");
}

}  // namespace
}  // namespace mok::testing
