// The raster core under the graphics library: spans, patterned lines, pattern bars and glyph
// blits on a rectangle of palette slots.  It knows nothing of the console, of starting or closing
// the graphics system, or of current colours and styles; each call says what to draw and in which
// slot.  Every public primitive clips to the surface in one place, then loops over the visible
// pixels only, so coordinates anywhere in the int range are safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/plane.h"

namespace mok {

// A 1-bit picture such as a glyph of the character generator: height rows of (width + 7) / 8
// bytes, bit 7 of each byte leftmost.  Columns from max_bitmap_width on are not drawn.
constexpr int max_bitmap_width = 32;
struct bitmap_1bpp {
  const uint8_t* rows;
  int width;
  int height;
};

class raster {
 public:
  // The whole graphics plane.
  explicit raster(plane& p) : raster(p.pixels.data(), screen_width, screen_height, screen_width) {}
  // Any rectangle of slots, pitch bytes from one row to the next (a window of the plane, or a
  // tiny plane of its own).
  raster(uint8_t* pixels, int width, int height, std::ptrdiff_t pitch)
      : pixels_(pixels), width_(width), height_(height), pitch_(pitch) {}

  // True when columns [left, left + w) and rows [top, top + h) lie wholly on the surface.
  bool contains(int64_t left, int64_t top, int64_t w, int64_t h) const {
    return left >= 0 && top >= 0 && left + w <= width_ && top + h <= height_;
  }

  // Columns x0 to x1 of row y, both ends included, in either order.
  void span(int x0, int x1, int y, uint8_t colour);
  // One pixel wide, both ends drawn.  Step i from (x1, y1) paints when bit 15 - i % 16 of the
  // pattern is set and leaves the pixel otherwise; a clipped line keeps the phase the whole line
  // gives it.
  void line(int x1, int y1, int x2, int y2, uint8_t colour, uint16_t pattern);
  // Opaque, corners included, in either order.  Pixel (x, y) takes colour where bit 7 - x % 8 of
  // rows[y % 8] is set and slot 0 elsewhere: the pattern is anchored to the surface, not the bar.
  void pattern_bar(int left, int top, int right, int bottom, const uint8_t* rows, uint8_t colour);
  // The set bits of the picture take colour, its top-left corner at (left, top); the others
  // leave their pixels.
  void blit(const bitmap_1bpp& picture, int left, int top, uint8_t colour);
  // The same turned a quarter turn counter-clockwise into the box of picture.height columns and
  // picture.width rows at (left, top): its top faces left and its first column is the lowest row.
  void blit_turned(const bitmap_1bpp& picture, int left, int top, uint8_t colour);

 private:
  // Callers must do clipping.
  std::ptrdiff_t offset(int x, int y) const { return static_cast<std::ptrdiff_t>(y) * pitch_ + x; }
  uint8_t* row(int y) { return pixels_ + offset(0, y); }
  void fill_span(int x0, int x1, int y, uint8_t colour);
  void pattern_span(int x0, int x1, int y, unsigned bits, uint8_t colour);
  struct line_walk;
  void row_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour, uint16_t pattern);
  void column_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                  uint16_t pattern);
  void sparse_column_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                         uint16_t pattern);
  void slanted_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                   uint16_t pattern);

  uint8_t* pixels_;
  int width_;
  int height_;
  std::ptrdiff_t pitch_;
};

}  // namespace mok
