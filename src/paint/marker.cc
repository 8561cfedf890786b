// A column marker line with its label written upward beside it.
#include "paint/marker.h"

#include "paint/text_cells.h"

namespace mok {

namespace {

constexpr int16_t left_marker_slot = 4;
constexpr int16_t right_marker_slot = 5;

// Characters follow one another every 9 pixels, not 8: a ninth row of air between glyphs,
// which the second drawing fills.
constexpr int advance_mult = 120;
constexpr int advance_div = 100;
constexpr int height_mult = 100;
constexpr int height_div = 100;
constexpr int16_t label_char_size = 1;  // the glyphs at their own size

// Where one side's label goes.  The left label hangs from near the top of the line on its left;
// the right one stands near the bottom, two pixels right of the line.
struct label_placement {
  int16_t slot;
  int16_t horizontal;
  int16_t vertical;
  int x_offset;
  int first_y;
  int second_y;  // one pixel along the text from the first, to thicken the strokes
};

constexpr label_placement left_placement = {left_marker_slot, RIGHT_TEXT, TOP_TEXT, 0, 24, 25};
constexpr label_placement right_placement = {
    right_marker_slot, LEFT_TEXT, BOTTOM_TEXT, 2, 363, 362};

}  // namespace

void draw_marker(graphics& g, marker_side side, int16_t column, int16_t style,
                 uint16_t line_pattern, char* label, const date_strings& dates) {
  const label_placement& place = side == marker_side::left ? left_placement : right_placement;
  g.setcolor(place.slot);
  g.setlinestyle(style, line_pattern, NORM_WIDTH);

  const int x = column * cell_width;
  g.line(x, vertical_line_top, x, vertical_line_bottom);
  if (label == nullptr) return;

  g.settextstyle(DEFAULT_FONT, VERT_DIR, label_char_size);
  g.settextjustify(place.horizontal, place.vertical);
  // After settextstyle, which puts the advance back to 8.
  g.setusercharsize(advance_mult, advance_div, height_mult, height_div);
  expand_date_token(label, dates);
  g.outtextxy(x + place.x_offset, place.first_y, label);
  g.outtextxy(x + place.x_offset, place.second_y, label);
}

}  // namespace mok
