/*
 * Drives one kitty through its script and its remote control, and judges screenshots of it pixel
 * by pixel. The shell text built here makes kitty's script write its process id and window size
 * into files in the test's folder, which the test reads back to reach the socket and to learn the
 * cell size. compare_settled then joins the parts: for each look it fetches the window's text, has
 * compare check the blank cells against the display, and keeps the last screenshot. Remote calls
 * share one output file, so its content belongs to the latest call.
 */
#include "kitty_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "terminal/terminal_picture.h"

namespace mok::testing {

const char* const paper_options = "/S012 /X0246 /Y4235 '/L72086f$mok'";

// The ioctl gives rows before columns; print swaps them into the order read_window_size scans.
// Standard input must still be the terminal, so only the output is redirected.
std::string window_size_command(const std::string& path) {
  return "python3 -c 'import fcntl, struct, sys, termios\n"
         "r, c, x, y = struct.unpack(\"HHHH\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8)))\n"
         "print(c, r, x, y)' >" +
         quoted(path);
}

comparison compare(const screenshot& shot, const display_image& display, const window_size& w,
                   const kitty_session::screen_text& text) {
  comparison c;
  const int cw = w.x_pixels / w.columns;
  const int ch = w.y_pixels / w.rows;
  const auto expected = [&](int x, int y) -> rgb {
    x -= w.left;
    y -= w.top;
    if (x < 0 || y < 0 || x >= 80 * cw || y >= 25 * ch) return kitty_background;
    // With cells 10 pixels wide, x = 25 is column 2, so px is 16 plus plane_offset(5, 10, 8).
    const int px = x / cw * 8 + plane_offset(x % cw, cw, 8);
    const int py = y / ch * 16 + plane_offset(y % ch, ch, 16);
    const rgb4 v = display.screen.palette[display.screen.at(px, py)];
    // Multiplying by 17 spreads 4 bits over 8: 0 stays 0 and 15 becomes 255.
    return {17 * v.r, 17 * v.g, 17 * v.b};
  };
  // The first rule lies on the first pixel row of text row 2, under every blank cell of it.
  const int rule_y = w.top + 2 * ch;
  for (int row = 0; row < w.rows; ++row) {
    for (int column = 0; column < w.columns; ++column) {
      // Glyphs and the cursor cover the background, so their cells are left out.
      if (!text.blank(column, row)) continue;
      const int x0 = w.left + column * cw, y0 = w.top + row * ch;
      for (int y = y0; y < y0 + ch && y < shot.height; ++y) {
        for (int x = x0; x < x0 + cw && x < shot.width; ++x) {
          const bool ok = near(shot.at(x, y), expected(x, y), 6);
          ++c.checked;
          if (y == rule_y && column < 80) {
            ++c.rule_pixels;
            // A wrong rule pixel is counted in c.wrong as well.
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

std::string kitty_session::started(const std::function<bool()>& ready) {
  const bool got = wait_until([&] { return ready() || !running(); },
                              std::chrono::duration_cast<std::chrono::milliseconds>(start_timeout));
  const std::string log = tail_of(dir_.file("kitty.log"));
  // Tested before `got`, because the wait also ends when kitty exits; a kitty that got ready and
  // then ended still gives a reason to stop.
  if (!running()) return "kitty did not run under Xvfb: " + log;
  if (got) return "";
  ADD_FAILURE() << "kitty's script did not get so far within " << start_timeout.count()
                << " s: " << log;
  return "the script never got so far";
}

std::optional<window_size> kitty_session::size_of(int window) {
  if (!remote({"ls"})) return std::nullopt;
  const std::string out = dir_.file("window-pid");
  // Reads the listing that remote() has just left in remote.out. An unknown window id prints
  // nothing, so the scan for a pid below fails and the result is empty.
  const auto status = run_tool({"python3", "-c",
                                "import json, sys\n"
                                "for o in json.load(open(sys.argv[1])):\n"
                                "  for t in o['tabs']:\n"
                                "    for w in t['windows']:\n"
                                "      if w['id'] == int(sys.argv[2]): print(w['pid'])",
                                dir_.file("remote.out"), std::to_string(window)},
                               x_env(dir_, x_.display), out);
  int pid = 0;
  if (!status || *status != 0 || std::sscanf(read_file(out).value_or("").c_str(), "%d", &pid) != 1)
    return std::nullopt;
  // The window's terminal is the standard input of the program kitty started there.
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(),
                        O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  winsize ws{};
  const bool ok = ::ioctl(fd, TIOCGWINSZ, &ws) == 0;
  ::close(fd);
  // Callers divide by columns and rows, so a zero in either counts as no size.
  if (!ok || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return window_size{ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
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

display_image background_only(const display_image& display) {
  display_image only = display;
  only.screen.pixels.fill(0);
  // Undoes the multiplication by 17 in compare: a channel of 34 is stored as 2 and expected as 34
  // again.
  only.screen.palette[0] = rgb4{static_cast<uint8_t>(kitty_background.r / 17),
                                static_cast<uint8_t>(kitty_background.g / 17),
                                static_cast<uint8_t>(kitty_background.b / 17)};
  return only;
}

settled_screen compare_settled(kitty_session& term, const x_server& x, const temp_dir& dir,
                               const display_image& display, const window_size& w,
                               const std::string& name, int window, int looks, bool redraw) {
  settled_screen s;
  const screen_wait seen = wait_for_screen(
      x, dir,
      [&](const screenshot& shot) {
        const auto text = term.text(window);
        if (!text) {
          s.failure = "kitty @ get-text: " + tail_of(dir.file("remote.out"));
          return false;
        }
        // Drops the failure of an earlier look, so that a passing hiccup of get-text does not
        // outlive it.
        s.failure.clear();
        s.c = compare(shot, display, w, *text);
        // Without checked > 0, a screen with no blank cell would pass as a match.
        return s.c.checked > 0 && s.c.wrong == 0 && s.c.rule_wrong == 0;
      },
      looks, render_timeout,
      [&] {
        if (redraw) term.redraw(window);
      });
  // Wrong pixels alone leave failure empty, so callers must test c.wrong too.
  if (!seen.failure.empty()) s.failure = seen.failure;
  if (s.failure.empty() && s.c.checked == 0) {
    s.failure =
        "the screen did not stop changing within " + std::to_string(render_timeout.count()) + " s";
  }
  if (seen.shot) s.kept = keep(*seen.shot, w, name);
  return s;
}

std::string keep(const screenshot& shot, const window_size& w, const std::string& name) {
  const char* folder = std::getenv("MOK_SCREENSHOTS");
  // TempDir() already ends in a slash; the folder from the environment gets one added.
  const std::string path =
      (folder != nullptr ? std::string(folder) + "/" : std::string(::testing::TempDir())) + name;
  write_rgb_png(shot, 0, 0, std::min(shot.width, w.left + w.x_pixels),
                std::min(shot.height, w.top + w.y_pixels), path);
  return path;
}

std::string script_head(const temp_dir& dir) {
  // The process id is written before the window size, so once window-size exists address() can
  // find the socket. `await` holds the script until the test creates the named file in its folder.
  return "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS\n"
         "echo $KITTY_PID >" +
         quoted(dir.file("kitty-pid")) + "\nexport MOK_SCREEN=" + quoted(dir.file("screen.png")) +
         "\n" + window_size_command(dir.file("window-size")) + "\nawait() { while [ ! -e " +
         quoted(dir.path()) + "/\"$1\" ]; do sleep 0.05; done; }\n";
}

}  // namespace mok::testing
