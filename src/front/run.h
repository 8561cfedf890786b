// One run of mok, from the command line to the picture left on the graphics plane.
#pragma once

#include <string>

#include "front/picture_inputs.h"
#include "front/settings_file.h"
#include "graphics/graphics.h"
#include "os/clock.h"
#include "os/console.h"

namespace mok {

// Runs the whole sequence and returns the exit status; every way the run can end comes back
// here, also those that end it from deep inside.  argv holds the arguments as the parser reads
// them, in Shift_JIS; settings is the settings file as it was found before the run (none by
// default).  Everything the run needs from outside comes in here: it reads no environment.
// With a record, the run writes its picture's inputs there and, where record->kept says the
// display file holds that picture already, sets the palette but paints no pixel (the console
// gets the same bytes either way).
int run(int argc, const char* const* argv, console& con, graphics& gfx, const clock_fn& today,
        const settings_input& settings = settings_input(), picture_record* record = nullptr);

}  // namespace mok
