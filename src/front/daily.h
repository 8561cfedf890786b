// mok --daily: the one line in the shell's start file.  The first window of the day paints the
// day's picture from the settings file; every other window shows the display as it stands.
#pragma once

#include <ctime>
#include <string>

#include "display_format/display_png.h"

namespace mok {

// The local calendar date of when as the display file keeps it: "2026-12-20".
std::string calendar_date(const std::tm& when);

enum class daily_step {
  paint,  // as mok with no arguments, but leaving the window's text as it is
  show,   // as mok --show
};

// Paints when the display was not painted today and there is a settings file to paint it from.
// Any run that kept a picture today counts, /C and the parameter error among them: the display
// the user switched off today stays off until tomorrow.  A display file that keeps no date (one
// from an older mok, or none at all) was not painted today; nor was one that is no picture.
daily_step daily_choice(const display_reading& display, const std::tm& today,
                        bool settings_found);

}  // namespace mok
