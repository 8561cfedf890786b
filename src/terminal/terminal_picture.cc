#include "terminal/terminal_picture.h"

#include <array>

namespace mok {

std::optional<cell_size> cell_size_of(int columns, int rows, int x_pixels, int y_pixels) {
  if (columns <= 0 || rows <= 0 || x_pixels <= 0 || y_pixels <= 0) return std::nullopt;
  const cell_size cell{x_pixels / columns, y_pixels / rows};
  if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
      cell.height > max_cell_height) {
    return std::nullopt;
  }
  return cell;
}

bool shows_anything(const plane& p) {
  std::array<bool, 256> black{};
  bool any_black = false, all_black = true;
  for (int slot = 0; slot < palette_size; ++slot) {
    black[slot] = is_black(p, slot);
    any_black = any_black || black[slot];
    all_black = all_black && black[slot];
  }
  if (!any_black) return true;
  if (all_black) return false;
  // A picture that shows something mostly does so at once: its background or its first rule.
  for (const uint8_t slot : p.pixels) {
    if (!black[slot]) return true;
  }
  return false;
}

std::vector<uint8_t> encode_terminal_picture_at(const plane& p, cell_size cell, int left, int top,
                                                bool transparent_margin, int columns, int rows) {
  plane_png_layout layout;
  layout.cell = cell;
  layout.transparent_margin = transparent_margin;
  layout.left = left;
  layout.top = top;
  layout.black_clear = true;
  layout.columns = columns;
  layout.rows = rows;
  return encode_plane_png(p, layout);
}

std::vector<uint8_t> encode_terminal_picture(const plane& p, cell_size cell,
                                             bool transparent_margin) {
  return encode_terminal_picture_at(p, cell, 0, 0, transparent_margin);
}

}  // namespace mok
