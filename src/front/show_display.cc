#include "front/show_display.h"

#include <cstdio>

#include "front/escape_control.h"
#include "platform/display_reading.h"
#include "platform/terminal_display.h"

namespace mok {

namespace {

int not_a_picture(const std::string& screen_path, const std::string& reason) {
  std::fprintf(stderr, "mok: the display file %s is not a picture of mok's: %s\n",
               escape_control_bytes(screen_path).c_str(), reason.c_str());
  return 2;
}

}  // namespace

int show_display(const std::string& screen_path, console& con, const terminal_env& env) {
  const display_reading r = read_display_file(screen_path);
  if (r.what == display_reading::result::not_a_picture) return not_a_picture(screen_path, r.reason);

  // The pixels are decoded only where the picture must be scaled and the display file keeps no
  // copy for this terminal's cells.
  plane screen;
  std::string reason;
  bool decoded = false;
  terminal_pictures pictures(console_cell(con), [&]() -> const plane* {
    if (!decoded) decoded = decode_display_png(r.bytes, screen, reason);
    return decoded ? &screen : nullptr;
  });
  if (r.chunks.copy) pictures.offer(*r.chunks.copy);
  // No picture was ever kept: whatever the terminal shows goes.
  const bool display_on = r.what == display_reading::result::picture && r.chunks.display_on;
  show_on_terminal(con, display_on, pictures, env, kitty_wait::no);
  if (pictures.failed()) return not_a_picture(screen_path, reason);
  return 0;
}

}  // namespace mok
