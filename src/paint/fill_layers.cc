// The layers that colour areas rather than draw lines.
#include "paint/fill_layers.h"

#include "graphics/plane.h"
#include "paint/text_cells.h"

namespace mok {

const uint8_t user_fill_pattern[8] = {0x83, 0x84, 0x48, 0x38, 0x1C, 0x12, 0x21, 0xC1};

namespace {

constexpr int16_t background_slot = 0;
constexpr int16_t fill_slot = 1;
constexpr int16_t stripe_slot = 7;

// Style 12 is the program's own pattern, which only setfillpattern can select.
void select_fill(graphics& g, int16_t style, const uint8_t* fill_pattern, int16_t slot) {
  if (style == USER_FILL) {
    g.setfillpattern(fill_pattern ? fill_pattern : user_fill_pattern, slot);
  } else {
    g.setfillstyle(style, slot);
  }
}

}  // namespace

void paint_background(graphics& g) {
  // Nothing is drawn: every pixel of colour 0 shows the colour just given to slot 0.
  g.setbkcolor(background_slot);
}

void paint_fill(graphics& g, int16_t style, const uint8_t* fill_pattern) {
  select_fill(g, style, fill_pattern, fill_slot);
  g.bar(0, 0, screen_width - 1, screen_height - 1);
}

void paint_stripes(graphics& g, int16_t style, const uint8_t* fill_pattern) {
  select_fill(g, style, fill_pattern, stripe_slot);
  // Each bar reaches one column past the right edge and one pixel row into the odd text row
  // below, as the picture has always looked; the graphics clip what falls off the screen.
  for (int y = 0; y < screen_height; y += 2 * cell_height) {
    g.bar(0, y, screen_width, y + cell_height);
  }
}

}  // namespace mok
