// The copy of the plane that a terminal shows beneath its text, scaled to the terminal's own
// cell size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display_format/plane_png.h"
#include "graphics/plane.h"

namespace mok {

// The cell size from a terminal's window size: its pixel size divided by its columns and rows,
// rounded down (some terminals count a few pixels of padding in).  Nothing when the terminal
// gives no pixel size, or one no font has.
std::optional<cell_size> cell_size_of(int columns, int rows, int x_pixels, int y_pixels);

// The question that a terminal answers with its cell's size in pixels (xterm's window report 16,
// which Konsole answers ESC [ 6 ; height ; width t), where the window size leaves it open:
// Konsole counts the pixels left below the last row and right of the last column in, so that
// rounding down gives a cell one pixel too tall wherever that strip holds a pixel a row.
constexpr const char* cell_size_query = "\x1b[16t";

// Whether the window size tells the cell size for a terminal that counts in the pixels left
// over beyond its cells (fewer than a cell's each way): only one cell size gives those columns
// and rows in those pixels.  Where it does not, it is asked for (cell_size_query).
bool certain_cell_size(int columns, int rows, int x_pixels, int y_pixels);

// Takes the first answer to cell_size_query out of what a terminal sent, leaving the rest: the
// cell, or nothing (no answer, or one no font has).
std::optional<cell_size> take_cell_size_answer(std::string& received);

// A copy of the plane made for a terminal: its PNG and what it was made for.
struct terminal_copy {
  cell_size cell;
  bool transparent_margin = false;
  std::vector<uint8_t> png;
};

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

// The same picture at the plane's own cell size without the margin, made from display_png, a
// display file that encode_display_png made of p: its image data is the picture's, so only the
// chunks before it are made anew.  Empty where display_png holds no such image data.
std::vector<uint8_t> terminal_picture_reusing(const plane& p,
                                              const std::vector<uint8_t>& display_png);

// The same picture after `left` transparent columns and below `top` transparent rows (each at
// most 256): for a terminal that puts a picture's corner that far from its first cell.  Without
// the margin unless asked.  It covers `columns` x `rows` cells: a window of fewer than 80x25 gets
// nothing past its last whole cell, and one of more gets the background colour (slot 0,
// transparent where black) in the cells beyond the plane's.
std::vector<uint8_t> encode_terminal_picture_at(const plane& p, cell_size cell, int left, int top,
                                                bool transparent_margin = false, int columns = 80,
                                                int rows = 25);

}  // namespace mok
