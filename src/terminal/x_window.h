// The pixel size of X windows, asked of the X server through libxcb where it is installed:
// loaded when it is first needed, so that mok neither depends on it nor loads it on a run that
// does not ask, and where there is no X (Wayland, a console, no libxcb) nothing is known.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mok {

struct pixel_size {
  int width = 0, height = 0;
};

struct x_window_reply {
  // Each window's size, in the order asked; nothing for one the server does not know.
  std::vector<std::optional<pixel_size>> sizes;
  // The server did not answer within the limit (one that accepts and never answers, or stopped).
  bool waited_out = false;
};

// The size of each window, all nothing where the display (a DISPLAY value) cannot be reached or
// does not answer within `limit`, connecting and answering together: libxcb has no deadline of
// its own, so it is asked in a child process that can be given up on.
x_window_reply x_window_sizes(const std::string& display, const std::vector<uint32_t>& windows,
                              std::chrono::milliseconds limit);

}  // namespace mok
