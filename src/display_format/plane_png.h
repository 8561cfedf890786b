// The plane as an indexed-colour PNG, at its own cell size (the display file's picture) or scaled
// to a terminal's cells, so that each of the 80x25 text cells of 8x16 plane pixels covers one
// cell of the terminal, pixel for pixel, and no colour is blended on the way.
#pragma once

#include <cstdint>
#include <vector>

#include "display_format/common_length.h"
#include "display_format/png_encode.h"
#include "graphics/plane.h"

namespace mok {

// One text cell, in image pixels.
struct cell_size {
  int width = 8;
  int height = 16;
  bool operator==(const cell_size& o) const { return width == o.width && height == o.height; }
};

// The plane's own cell, which needs no scaling.
constexpr cell_size plane_cell{8, 16};

// The largest cell taken as a terminal's: far beyond any font on any screen, and it keeps the
// image within a few tens of megabytes.
constexpr int max_cell_width = 64;
constexpr int max_cell_height = 128;

// The largest offset of the first cell from a picture's corner: a terminal's margin is a few
// pixels.
constexpr int max_cell_offset = 256;

// The most cells an image covers across and down: more than any screen holds at a legible size.
constexpr int max_columns = 400;
constexpr int max_rows = 200;

// Which plane pixel, across a cell of `plane_pixels`, the screen pixel at `offset` of a terminal
// cell of `screen_pixels` shows: the one under the centre of the screen pixel, so that a cell
// grown by a pixel doubles one of its middle rows rather than its first, where rules lie.
int plane_offset(int offset, int screen_pixels, int plane_pixels);

// The 16 palette slots as 8-bit colours, as the screen shows them (rgb8_of).
std::vector<rgb8> png_palette_of(const plane& p);

// Whether slot's colour is black, which the machine's screen showed as no light at all.
bool is_black(const plane& p, int slot);

// How the plane lies in the image.
struct plane_png_layout {
  cell_size cell = plane_cell;  // one outside 1..max_cell_width x 1..max_cell_height is plane_cell
  // One more column and row, transparent, at the right and bottom edges.
  bool transparent_margin = false;
  // Transparent columns before the first cell and rows above it, each 0..max_cell_offset.
  int left = 0;
  int top = 0;
  bool black_clear = false;  // every black slot transparent
  // The cells the image covers, 1..max_columns by 1..max_rows: fewer than 80x25 cut the plane
  // after the last whole one, and those beyond it are filled with slot 0, the background colour.
  int columns = 80;
  int rows = 25;
  // The image at least this wide and tall, transparent beyond the cells (0: as the cells make it;
  // at most the cells and the margin and twice max_cell_offset).
  int width = 0;
  int height = 0;
  // Whether the columns and rows outside the cells (the offset's, those beyond them to width and
  // height) show slot 0, as the cells beyond the plane's do, rather than being transparent: for
  // a terminal whose picture covers its whole window, border and all.  The margin stays
  // transparent.
  bool outside_filled = false;
  // Where given, what would be transparent (black slots with black_clear, the columns and rows
  // beyond the cells) is opaque in this colour instead: for a terminal that draws transparent
  // pixels black rather than its own background.
  const rgb8* clear_as = nullptr;
  // Uncompressed tEXt chunks before the image data and after it, in order.
  std::vector<png_text> texts;
  std::vector<png_text> texts_after_image;
  // The end chunk is left for the caller to append (append_png_end), after chunks of its own made
  // from those before them.
  bool end_left_open = false;
};

// Appends the end chunk, IEND.
void append_png_end(std::vector<uint8_t>& out);

// The PNG of the plane laid out so: 4 bits a pixel, the palette the plane's, but where all
// sixteen slots are used and a transparent one is needed besides, which takes 8 bits.
std::vector<uint8_t> encode_plane_png(const plane& p, plane_png_layout layout);

// The same PNG for a layout at the plane's own cell, with neither margin nor offset and 80x25
// cells, taking its image data from same_image, a PNG that encode_plane_png made of the same
// plane in such a layout (the display file is one): the image data depends on the pixels alone,
// so only the chunks before it differ.  Empty for any other layout, or where same_image holds no
// image data.
std::vector<uint8_t> encode_plane_png_reusing(const plane& p, plane_png_layout layout,
                                              const std::vector<uint8_t>& same_image);

// The same, its match finder reading words in the given byte order rather than the machine's:
// the bytes are the same either way, which a test checks for both orders on one machine.
std::vector<uint8_t> encode_plane_png(const plane& p, plane_png_layout layout, byte_order words);

}  // namespace mok
