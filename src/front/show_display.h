// mok --show: the display as it stands, shown on the console's terminal, as every program on
// the machine saw the graphics plane that was painted last.
#pragma once

#include <string>

#include "display_format/display_png.h"
#include "os/console.h"
#include "terminal/terminal_graphics.h"

namespace mok {

// Shows the display file at screen_path on the console's terminal the way a painting run shows
// its picture, at the terminal's cell size of now; a display that is off, or none at all, takes
// the picture away.  Paints nothing, clears nothing, writes no file and prints nothing.  Returns
// the exit status: 0, or 2 when the file is not a picture mok wrote (one line on standard error
// says why, and nothing goes to the terminal).
int show_display(const std::string& screen_path, console& con, const terminal_env& env);

// The same for the display file at screen_path as it has been read already.
int show_display(const display_reading& display, const std::string& screen_path, console& con,
                 const terminal_env& env);

}  // namespace mok
