#include "front/show_display.h"

#include <memory>

#include "display_format/display_png.h"
#include "front/escape_control.h"
#include "front/picture_inputs.h"
#include "front/wait_report.h"
#include "terminal/ways/terminal_display.h"

namespace mok {

namespace {

// The reason may carry bytes of the file, such as a chunk's name.
int not_a_picture(console& con, const std::string& screen_path, const std::string& reason) {
  con.print_error("mok: the display file " + escape_control_bytes(screen_path, con.charset()) +
                  " is not a picture of mok's: " + escape_control_bytes(reason, con.charset()) +
                  "\n");
  return 2;
}

}  // namespace

int show_display(const std::string& screen_path, console& con, const terminal_env& env) {
  return show_display(check_display_file(read_display_file(screen_path)), screen_path, con, env);
}

int show_display(const display_reading& r, const std::string& screen_path, console& con,
                 const terminal_env& env) {
  if (r.what == display_reading::result::not_a_picture)
    return not_a_picture(con, screen_path, r.reason);

  // Every picture sent is made anew from the plane: the file's own bytes may carry chunks of any
  // size besides, and a copy it keeps for the terminal's cells could only be trusted by decoding
  // and scaling it, which costs more than making it.  The plane is decoded only where a picture
  // is to be made: a terminal that is sent nothing or a colour needs the chunks alone, which
  // have been checked (and the image data with them, unless the file's record vouches for it).
  const bool display_on = r.what == display_reading::result::picture && r.chunks.display_on;
  std::unique_ptr<plane> screen;
  std::string reason;
  terminal_pictures pictures(
      console_cell(con),
      [&]() -> const plane* {
        if (!screen && reason.empty()) {
          screen = std::make_unique<plane>();
          if (!decode_display_png(r.bytes, *screen, reason)) screen.reset();
        }
        return screen.get();
      },
      [&r]() -> const std::vector<uint8_t>* {
        // A file whose record this version wrote was encoded as a painting run encodes it.
        return r.chunks.recorded && recorded_by_this_version(r.chunks.inputs) ? &r.bytes : nullptr;
      });
  // No picture was ever kept: whatever the terminal shows goes.
  const terminal_waits waits = show_on_terminal(con, display_on, pictures, env, terminal_wait::no,
                                                terminal_reach::own_window);
  report_waits(con, waits);
  // A file whose record vouched for pixels that do not decode is no picture of mok's after all;
  // nothing has gone to the terminal then.
  if (pictures.failed() && !reason.empty()) return not_a_picture(con, screen_path, reason);
  show_background_colour(con, display_on, r.chunks.palette[0], env, waits.kitty_text_colour,
                         waits.urxvt_console);
  return 0;
}

}  // namespace mok
