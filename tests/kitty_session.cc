#include "kitty_session.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/terminal_picture.h"

namespace mok::testing {

const char* const paper_options = "/S012 /X0246 /Y4235 '/L72086f$mok'";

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

settled_screen compare_settled(kitty_session& term, const x_server& x, const temp_dir& dir,
                               const display_image& display, const window_size& w,
                               const std::string& name, int window) {
  settled_screen s;
  std::optional<screenshot> shot;
  wait_until(
      [&] {
        const auto text = term.text(window);
        if (!text) {
          s.failure = "kitty @ get-text: " + tail_of(dir.file("remote.out"));
          return false;
        }
        shot = take_screenshot(x, dir);
        if (!shot) {
          s.failure = "no screenshot: " + tail_of(dir.file("import.log"));
          return false;
        }
        s.failure.clear();
        s.c = compare(*shot, display, w, *text);
        return s.c.checked > 0 && s.c.wrong == 0 && s.c.rule_wrong == 0;
      },
      std::chrono::milliseconds(8000));
  if (shot) s.kept = keep(*shot, w, name);
  return s;
}

std::string keep(const screenshot& shot, const window_size& w, const std::string& name) {
  const char* folder = std::getenv("MOK_SCREENSHOTS");
  const std::string path =
      (folder != nullptr ? std::string(folder) + "/" : std::string(::testing::TempDir())) + name;
  write_rgb_png(shot, 0, 0, std::min(shot.width, w.x_pixels), std::min(shot.height, w.y_pixels),
                path);
  return path;
}

std::string script_head(const temp_dir& dir) {
  return "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS\n"
         "echo $KITTY_PID >" +
         quoted(dir.file("kitty-pid")) + "\nexport MOK_SCREEN=" + quoted(dir.file("screen.png")) +
         "\n" + window_size_command(dir.file("window-size")) + "\nawait() { while [ ! -e " +
         quoted(dir.path()) + "/\"$1\" ]; do sleep 0.05; done; }\n";
}

}  // namespace mok::testing
