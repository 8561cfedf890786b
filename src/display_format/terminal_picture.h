// The copy of the plane that a terminal shows beneath its text: scaled to the terminal's own
// cell size, so that each of the 80x25 text cells of 8x16 plane pixels covers one cell of the
// terminal, and so that no colour is blended on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "display_format/png_encode.h"
#include "graphics/plane.h"

namespace mok {

// One text cell of a terminal, in screen pixels.
struct cell_size {
  int width = 8;
  int height = 16;
  bool operator==(const cell_size& o) const { return width == o.width && height == o.height; }
};

// The plane's own cell, which needs no scaling.
constexpr cell_size plane_cell{8, 16};

// The cell size from a terminal's window size: its pixel size divided by its columns and rows,
// rounded down (some terminals count a few pixels of padding in).  Nothing when the terminal
// gives no pixel size, or one no font has.
std::optional<cell_size> cell_size_of(int columns, int rows, int x_pixels, int y_pixels);

// Which plane pixel, across a cell of `plane_pixels`, the screen pixel at `offset` of a terminal
// cell of `screen_pixels` shows: the one under the centre of the screen pixel, so that a cell
// grown by a pixel doubles one of its middle rows rather than its first, where rules lie.
int plane_offset(int offset, int screen_pixels, int plane_pixels);

// A copy of the plane made for a terminal: its PNG and what it was made for.
struct terminal_copy {
  cell_size cell;
  bool transparent_margin = false;
  std::vector<uint8_t> png;
};

// The 16 palette slots as 8-bit colours: each 4-bit intensity v becomes 17 v.
std::vector<png_rgb> png_palette_of(const plane& p);

// Whether slot's colour is black, which the machine's screen showed as no light at all.
bool is_black(const plane& p, int slot);

// Whether any pixel of the plane is a colour other than black: a plane that is black all over
// shows nothing on a terminal, whose own background lies where black does.
bool shows_anything(const plane& p);

// The PNG of the plane that a terminal is sent, at the given cell size: 80 x cell.width by
// 25 x cell.height pixels, black transparent, so that the terminal's own background shows there
// and its text stays readable on a light theme.  With transparent_margin the image has one more
// column and row, transparent, at its right and bottom edges, for a terminal that stretches an
// image's edge over the rest of its window.
std::vector<uint8_t> encode_terminal_picture(const plane& p, cell_size cell,
                                             bool transparent_margin);

// The same picture after `left` transparent columns and below `top` transparent rows (each at
// most 256): for a terminal that puts a picture's corner that far from its first cell.  Without
// the margin unless asked.
std::vector<uint8_t> encode_terminal_picture_at(const plane& p, cell_size cell, int left, int top,
                                                bool transparent_margin = false);

// The display file's picture: the plane's 640x400 pixels as they are, black included, with one
// tEXt chunk key=value before the image data.
std::vector<uint8_t> encode_plane_picture(const plane& p, const char* text_key,
                                          const char* text_value);

}  // namespace mok
