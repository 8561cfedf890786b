// One run of mok, from the command line to the picture left on the graphics plane.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace mok {

// Runs the whole sequence and returns the exit status; every way the run can end comes back
// here, also those that end it from deep inside.  argv holds the arguments as the parser reads
// them, in Shift_JIS; default_settings is the settings file read when MOK_INIT is unset and
// something is there (empty for none).
int run(int argc, const char* const* argv, console& con, graphics& gfx, clock_fn today,
        const std::string& default_settings = std::string());

}  // namespace mok
