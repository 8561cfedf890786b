// The end of a painting run, after the painting: the picture kept in the display file and shown
// on the console's terminal, or what kept it from being kept said on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "os/console.h"
#include "os/display_file.h"
#include "terminal/terminal_graphics.h"

namespace mok {

// What the end of the run is handed from outside.
struct run_end {
  std::string screen_path;  // the display file
  terminal_env terminal;    // what chooses how the terminal shows the picture
  std::string painted_on;   // the run's local date, "2026-12-20", kept with the picture
  std::string inputs;       // what made the picture (picture_inputs), recorded with it
  // The display file's bytes, where they hold the run's picture already (the run painted none);
  // the terminal's copies are then made from the pixels they hold.
  const std::vector<uint8_t>* kept = nullptr;
};

// A run that started the graphics system keeps its picture in the display file, whole or not at
// all, and shows it on the console's terminal (or takes it away there when the display was
// switched off); where the file could not be written, one line on standard error says which
// and why, the folders made for it go again and a status of 0 becomes 2.  A run that looked at
// the display file (display holds what it found) but could not start the graphics system there
// says why.  Returns the run's status.
int finish_run(console& con, const graphics& gfx, int status, std::optional<display_check>& display,
               const run_end& end);

}  // namespace mok
