// One kitty under Xvfb with its remote control on a socket, for the tests of the picture as
// kitty's window background: the session, what the terminal reports of its window, and the
// comparison of a screenshot with the picture scaled to the cells.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mok_process.h"
#include "x_terminal.h"

namespace mok::testing {

// Writing paper under an editor: solid rules under every row, guides every four columns and a
// marker at column 72, in dim colours that leave the text readable.
extern const char* const paper_options;

// What the terminal's window size says, written by the script at its start.
struct window_size {
  int columns = 0, rows = 0, x_pixels = 0, y_pixels = 0;
  int left = 0, top = 0;  // where the first cell lies in the OS window (kitty may centre them)
};

std::string window_size_command(const std::string& path);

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

  // Waits until the script has got as far as `ready` says, start_timeout at the most: an empty
  // string once it has; else the reason to end the test with, a skip where kitty ended (it does
  // not run under this Xvfb) and a failure, recorded here, where the wait ran out.
  std::string started(const std::function<bool()>& ready);
  // The same for a script that has got as far once it has written `path`.
  std::string started(const std::string& path) {
    return started([&] { return read_file(path).has_value(); });
  }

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
  // Of kitty's window `window` (the first, which runs the script, unless told).
  std::optional<screen_text> text(int window = 1) {
    const auto got =
        remote({"get-text", "--match", "id:" + std::to_string(window), "--add-cursor"});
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

  // Waits until kitty's window `window` holds `what` and the screen has stopped changing.
  bool shows(const std::string& what, int window = 1) {
    return wait_for_screen(x_, dir_,
                           [&](const screenshot&) {
                             const auto t = text(window);
                             if (!t) return false;
                             for (const std::string& line : t->lines) {
                               if (line.find(what) != std::string::npos) return true;
                             }
                             return false;
                           })
        .met;
  }

  // The size of kitty's window `window` as its terminal reports it to the program there (found
  // from the process kitty lists for it), or nothing where kitty lists no such window.
  std::optional<window_size> size_of(int window);

  // Makes kitty redraw window `window` without changing its text: a space typed there, which
  // the terminal echoes and so only moves the cursor. kitty shows a background taken away only
  // at its next redraw.
  void redraw(int window) { remote({"send-text", "--match", "id:" + std::to_string(window), " "}); }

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
// cells: within the 80x25 cells the plane's pixel under it, beyond them kitty's background.  The
// cells, and the picture's first cell with them, start at the window size's left and top.
comparison compare(const screenshot& shot, const display_image& display, const window_size& w,
                   const kitty_session::screen_text& text);

// The screen of kitty's OS window `window` compared with the display, again until every blank
// cell matches on a screen that has stopped changing, over `looks` screenshots (kitty redraws
// after a resize or a burst of output in its own time, later on a loaded machine), or
// render_timeout has gone; the last screenshot kept under `name`. With `redraw`, kitty is made
// to redraw the window after every look that does not match yet.
struct settled_screen {
  std::string failure;  // what could not be had (kitty's text or the screenshot), if anything
  comparison c;
  std::string kept;  // where the last screenshot is
};
settled_screen compare_settled(kitty_session& term, const x_server& x, const temp_dir& dir,
                               const display_image& display, const window_size& w,
                               const std::string& name, int window = 1, int looks = settled_looks,
                               bool redraw = false);

std::optional<window_size> read_window_size(const std::string& path);

// A display of the same size that shows nothing but kitty's own background: what the cells
// must show once the picture is gone.
display_image background_only(const display_image& display);

// The screenshot's part that kitty's window covers, kept where MOK_SCREENSHOTS names a folder
// (for the README), and always for a look after a failure.
std::string keep(const screenshot& shot, const window_size& w, const std::string& name);

// The steps the shell in kitty takes, each once the test says so.
std::string script_head(const temp_dir& dir);

}  // namespace mok::testing
