// The pixel size of X windows, asked of the X server through libxcb where it is installed:
// loaded when it is first needed, so that mok neither depends on it nor loads it on a run that
// does not ask, and where there is no X (Wayland, a console, no libxcb) nothing is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mok {

struct pixel_size {
  int width = 0, height = 0;
};

// The size of each window, in the order asked, nothing for one the server does not know; all
// nothing where the display (a DISPLAY value) cannot be reached.
std::vector<std::optional<pixel_size>> x_window_sizes(const std::string& display,
                                                      const std::vector<uint32_t>& windows);

}  // namespace mok
