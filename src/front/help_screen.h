// The help screen, in Shift_JIS.
#pragma once

#include "os/console.h"

namespace mok {

// Clears the text screen and writes the help; show_star_option adds the line for /M.
void show_help(console& con, bool show_star_option);

}  // namespace mok
