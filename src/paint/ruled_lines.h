// Writing-paper rules across the screen and column guides down it, with their ticks.
#pragma once

#include <cstdint>

#include "graphics/graphics.h"

namespace mok {

void draw_horizontal_rules(graphics& g, int16_t style, int16_t rows, int16_t slot);
void draw_vertical_rules(graphics& g, int16_t style, int16_t slot, int16_t spacing);

}  // namespace mok
