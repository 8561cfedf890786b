// The star table: the fixed grid of a score table.
#pragma once

#include <cstdint>

#include "graphics/graphics.h"

namespace mok {

void draw_star_table(graphics& g, int16_t style, int16_t slot);

}  // namespace mok
