#include "front/show_display.h"

#include <cstdio>

#include "front/escape_control.h"
#include "platform/display_reading.h"
#include "platform/terminal_display.h"

namespace mok {

int show_display(const std::string& screen_path, console& con, const terminal_env& env) {
  const display_reading r = read_display_file(screen_path);
  switch (r.what) {
    case display_reading::result::absent: {
      // No picture was ever kept: whatever the terminal shows goes.
      const plane nothing;
      show_on_terminal(con, nothing, {}, env, kitty_wait::no);
      return 0;
    }
    case display_reading::result::not_a_picture:
      std::fprintf(stderr, "mok: the display file %s is not a picture of mok's: %s\n",
                   escape_control_bytes(screen_path).c_str(), r.reason.c_str());
      return 2;
    case display_reading::result::picture:
      show_on_terminal(con, r.screen, r.bytes, env, kitty_wait::no);
      return 0;
  }
  return 0;
}

}  // namespace mok
