// The text screen's cells as the painter lays its layers out on them.
#pragma once

namespace mok {

constexpr int cell_width = 8;    // pixels across one text column
constexpr int cell_height = 16;  // pixels down one text row

// Every vertical line runs over text rows 1 to 23, leaving the top and bottom rows free.
constexpr int vertical_line_top = cell_height;
constexpr int vertical_line_bottom = 24 * cell_height - 1;

}  // namespace mok
