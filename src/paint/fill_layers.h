// The layers that colour areas: background colour, full-screen fill and row stripes.
#pragma once

#include <cstdint>

#include "graphics/graphics.h"

namespace mok {

// The program's own 8x8 fill pattern, used for fill style 12; top row first, MSB leftmost.
extern const uint8_t user_fill_pattern[8];

// Palette slot 0 becomes the background colour.
void paint_background(graphics& g);
// The whole screen in slot 1; style 12 tiles fill_pattern.
void paint_fill(graphics& g, int16_t style, const uint8_t* fill_pattern);
// Stripes over every even text row and the top pixel row below it, in slot 7.
void paint_stripes(graphics& g, int16_t style, const uint8_t* fill_pattern);

}  // namespace mok
