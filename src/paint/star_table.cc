// The star table's fixed grid: two wide columns, twenty tally cells and a last cell.
#include "paint/star_table.h"

#include "graphics/plane.h"
#include "paint/line_pattern.h"
#include "paint/text_cells.h"

namespace mok {

namespace {

// Every inner line lies three pixels into a text column, so the columns between stay clear.
constexpr int first_column_end = 35;    // text column 4
constexpr int second_column_end = 107;  // text column 13, where the tally cells begin
constexpr int tally_cell_width = 24;    // three text columns: one full-width character and air
constexpr int last_tally_line_limit = 600;

}  // namespace

void draw_star_table(graphics& g, int16_t style, int16_t slot) {
  g.setcolor(slot);
  g.setlinestyle(style, user_line_pattern, NORM_WIDTH);

  // A line under every text row from row 1 to row 23; none above row 1.
  for (int y = 2 * cell_height; y < screen_height - 1; y += cell_height) {
    g.line(0, y, screen_width - 1, y);
  }

  const int top = vertical_line_top;
  const int bottom = vertical_line_bottom;
  g.line(0, top, 0, bottom);
  g.line(first_column_end, top, first_column_end, bottom);
  g.line(screen_width - 1, top, screen_width - 1, bottom);
  for (int x = second_column_end; x < last_tally_line_limit; x += tally_cell_width) {
    g.line(x, top, x, bottom);
  }
}

}  // namespace mok
