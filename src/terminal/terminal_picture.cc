/*
 * Finds a terminal's cell size and makes the PNG of the plane for it. The size comes from dividing
 * the window's pixels, or from the terminal's own answer where certain_cell_size finds the
 * division ambiguous; both routes apply the same limits. The encoding functions only fill in a
 * plane_png_layout, with black made clear, and hand it to the plane encoder. No state is kept
 * between calls.
 */
#include "terminal/terminal_picture.h"

#include <array>

namespace mok {

std::optional<cell_size> cell_size_of(int columns, int rows, int x_pixels, int y_pixels) {
  if (columns <= 0 || rows <= 0 || x_pixels <= 0 || y_pixels <= 0) return std::nullopt;
  const cell_size cell{x_pixels / columns, y_pixels / rows};
  // Fewer pixels than cells divide to 0: 40 pixels over 80 columns.
  if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
      cell.height > max_cell_height) {
    return std::nullopt;
  }
  return cell;
}

bool certain_cell_size(int columns, int rows, int x_pixels, int y_pixels) {
  if (columns <= 0 || rows <= 0 || x_pixels <= 0 || y_pixels <= 0) return false;
  // n cells of c pixels and fewer than c over in p pixels: p / (n + 1) < c <= p / n.
  const auto one_size = [](int n, int p) { return p / n == p / (n + 1) + 1; };
  // 528 pixels over 22 rows give 24, but over 23 they give 22, so 23 would fit as well as 24 and
  // the size is uncertain. With 526 the quotients are 23 and 22, which leaves only 23.
  return one_size(columns, x_pixels) && one_size(rows, y_pixels);
}

std::optional<cell_size> take_cell_size_answer(std::string& received) {
  for (std::size_t at = received.find("\x1b[6;"); at != std::string::npos;
       at = received.find("\x1b[6;", at + 1)) {
    // ESC [ 6 ; height ; width t, each a number of at most four digits.
    int numbers[2] = {0, 0};
    std::size_t i = at + 4;
    bool whole = true;
    for (int k = 0; k < 2 && whole; ++k) {
      const std::size_t first = i;
      // Stops after five digits, so the number cannot overflow; the fifth is read only for the
      // length check to refuse it.
      while (i < received.size() && i - first < 5 && received[i] >= '0' && received[i] <= '9') {
        numbers[k] = numbers[k] * 10 + (received[i++] - '0');
      }
      whole = i > first && i - first <= 4 && i < received.size() &&
              received[i] == (k == 0 ? ';' : 't');
      ++i;
    }
    if (!whole) continue;
    // Taken out before the limits are checked, so a refused answer does not stay behind as input.
    // An incomplete one is left in place.
    received.erase(at, i - at);
    // The answer gives the height first.
    const cell_size cell{numbers[1], numbers[0]};
    if (cell.width < 1 || cell.height < 1 || cell.width > max_cell_width ||
        cell.height > max_cell_height) {
      return std::nullopt;
    }
    return cell;
  }
  return std::nullopt;
}

bool shows_anything(const plane& p) {
  std::array<bool, 256> black{};
  bool any_black = false, all_black = true;
  for (int slot = 0; slot < palette_size; ++slot) {
    black[slot] = is_black(p, slot);
    any_black = any_black || black[slot];
    all_black = all_black && black[slot];
  }
  // With no black slot, or nothing but black ones, the palette settles it without reading the
  // pixels.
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

std::vector<uint8_t> terminal_picture_reusing(const plane& p,
                                              const std::vector<uint8_t>& display_png) {
  plane_png_layout layout;
  layout.black_clear = true;
  return encode_plane_png_reusing(p, layout, display_png);
}

std::vector<uint8_t> encode_terminal_picture(const plane& p, cell_size cell,
                                             bool transparent_margin) {
  return encode_terminal_picture_at(p, cell, 0, 0, transparent_margin);
}

}  // namespace mok
