// Writing-paper rules and column guides, each set with its small solid ticks.
#include "paint/ruled_lines.h"

#include "graphics/plane.h"
#include "paint/line_pattern.h"
#include "paint/text_cells.h"

namespace mok {

namespace {

constexpr int ticks_every = 10;  // a tick on every tenth rule, and every ten text columns
constexpr int tick_length = 3;   // pixels from the wedge's base to its point

// A solid wedge from (0, y - 1), (0, y) and (0, y + 1) to its point (3, y).
void draw_rule_tick(graphics& g, int16_t style, int y) {
  g.setlinestyle(SOLID_LINE, user_line_pattern, NORM_WIDTH);
  g.line(0, y - 1, tick_length, y);
  g.line(0, y, tick_length, y);
  g.line(0, y + 1, tick_length, y);
  g.setlinestyle(style, user_line_pattern, NORM_WIDTH);
}

// A solid wedge from (x - 1, top), (x, top) and (x + 1, top) down to its point (x, top + 3).
void draw_guide_tick(graphics& g, int16_t style, int x) {
  const int top = vertical_line_top;
  g.setlinestyle(SOLID_LINE, user_line_pattern, NORM_WIDTH);
  g.line(x - 1, top, x, top + tick_length);
  g.line(x, top, x, top + tick_length);
  g.line(x + 1, top, x, top + tick_length);
  g.setlinestyle(style, user_line_pattern, NORM_WIDTH);
}

}  // namespace

void draw_horizontal_rules(graphics& g, int16_t style, int16_t rows, int16_t slot) {
  g.setcolor(slot);
  g.setlinestyle(style, user_line_pattern, NORM_WIDTH);
  if (rows < 1) return;
  const int step = screen_height / rows;
  // More rows than pixel rows leave no step to rule at.
  if (step < 1) return;

  // The first rule lies two steps down, and none is drawn on the bottom pixel row.
  int count = 0;
  for (int y = 2 * step; y < screen_height - 1; y += step) {
    g.line(0, y, screen_width - 1, y);
    ++count;
    if (count % ticks_every == 0) draw_rule_tick(g, style, y);
  }
}

void draw_vertical_rules(graphics& g, int16_t style, int16_t slot, int16_t spacing) {
  g.setcolor(slot);
  g.setlinestyle(style, user_line_pattern, NORM_WIDTH);

  // No guide at the left edge; the first stands one spacing in.
  const int guide_step = spacing * cell_width;
  if (guide_step > 0) {
    for (int x = guide_step; x < screen_width - 1; x += guide_step) {
      g.line(x, vertical_line_top, x, vertical_line_bottom);
    }
  }

  // The ticks count text columns whatever the spacing; the one at x = 0 is partly off screen.
  for (int x = 0; x < screen_width - 1; x += ticks_every * cell_width) {
    draw_guide_tick(g, style, x);
  }
}

}  // namespace mok
