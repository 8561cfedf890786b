// The graphics plane of the PC-9801: 640 by 400 palette slots, 16 palette registers and the
// display's on/off state.  One byte per pixel holds its slot; packing happens only when the plane
// is written out.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/colour.h"

namespace mok {

constexpr int screen_width = 640;
constexpr int screen_height = 400;
constexpr int palette_size = 16;

struct plane {
  std::array<uint8_t, screen_width * screen_height> pixels{};
  std::array<rgb4, palette_size> palette{};
  bool display_on = false;

  uint8_t at(int x, int y) const { return pixels[y * screen_width + x]; }
  uint8_t& at(int x, int y) { return pixels[y * screen_width + x]; }
};

// The palette that starting the graphics system loads, slot 0 black.
extern const std::array<rgb4, palette_size> default_palette;

}  // namespace mok
