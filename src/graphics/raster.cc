// The raster core: each public primitive clips once, then hands visible pixels to a loop.
#include "graphics/raster.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mok {

namespace {

// Every step painted: rules and grid lines take the fast paths.
constexpr uint16_t solid_pattern = 0xFFFF;

// 128-bit arithmetic for clipping lines whose end points lie anywhere in the int range.
__extension__ using wide = __int128;

// Smallest integer not below a / b, for b > 0.
wide ceil_div(wide a, wide b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The indices [lo, hi) of 0 to size - 1 whose position origin + k lies in [0, limit).
inline void visible_part(int64_t origin, int size, int limit, int& lo, int& hi) {
  lo = static_cast<int>(std::clamp<int64_t>(-origin, 0, size));
  hi = static_cast<int>(std::clamp<int64_t>(limit - origin, 0, size));
}

// Columns c0 to c1 - 1 (c0 < c1 <= 32) of the picture's row r as a word whose bit 31 - c is
// column c: the set pixels can then be visited without looking at the clear ones.
uint32_t row_word(const bitmap_1bpp& picture, int r, int c0, int c1) {
  const int bytes_per_row = (picture.width + 7) / 8;
  const uint8_t* bytes = picture.rows + static_cast<std::ptrdiff_t>(r) * bytes_per_row;
  uint32_t word = 0;
  for (int k = 0; k < std::min(bytes_per_row, 4); ++k) word |= uint32_t{bytes[k]} << (24 - 8 * k);
  const uint32_t from_c0 = ~0u >> c0;
  const uint32_t before_c1 = c1 == 32 ? ~0u : ~(~0u >> c1);
  return word & from_c0 & before_c1;
}

}  // namespace

// A line walked along its major axis a in `major` steps: step i (0 to major) is at a1 + sa * i
// and, on the minor axis b, at b1 + sb * off(i), where
//   off(i) = floor((2 * i * minor + major) / (2 * major)),
// the pixels Bresenham's stepping visits (a tie rounds towards the second point).
struct raster::line_walk {
  bool x_major;
  int64_t a1, b1, sa, sb, major, minor;

  line_walk(int x1, int y1, int x2, int y2) {
    const int64_t dx = int64_t{x2} - x1;
    const int64_t dy = int64_t{y2} - y1;
    x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    a1 = x_major ? x1 : y1;
    b1 = x_major ? y1 : x1;
    const int64_t da = x_major ? dx : dy;
    const int64_t db = x_major ? dy : dx;
    sa = da < 0 ? -1 : 1;
    sb = db < 0 ? -1 : 1;
    major = da * sa;
    minor = db * sb;
  }

  // The steps that land on a surface of width by height, as [first, last]; false when none do.
  bool visible_steps(int width, int height, int64_t& first, int64_t& last) const {
    const int64_t a_size = x_major ? width : height;
    const int64_t b_size = x_major ? height : width;
    first = std::max<int64_t>(sa > 0 ? -a1 : a1 - (a_size - 1), 0);
    last = std::min<int64_t>(sa > 0 ? a_size - 1 - a1 : a1, major);
    if (first > last) return false;

    // Offsets whose minor coordinate is on the surface, then the steps that reach them.
    const int64_t off_lo = std::max<int64_t>(sb > 0 ? -b1 : b1 - (b_size - 1), 0);
    const int64_t off_hi = std::min<int64_t>(sb > 0 ? b_size - 1 - b1 : b1, minor);
    if (off_lo > off_hi) return false;
    if (minor == 0) return true;
    // off(i) >= k  <=>  i >= ceil((2Dk - D) / 2d);  off(i) <= k  <=>  i < (2Dk + D) / 2d.
    const wide two_d = wide{2} * minor;
    if (off_lo > 0) {
      first =
          std::max(first, static_cast<int64_t>(ceil_div(wide{2} * major * off_lo - major, two_d)));
    }
    if (off_hi < minor) {
      last = std::min(last,
                      static_cast<int64_t>(ceil_div(wide{2} * major * off_hi + major, two_d) - 1));
    }
    return first <= last;
  }
};

void raster::span(int x0, int x1, int y, uint8_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y < 0 || y >= height_) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_ - 1);
  if (x0 > x1) return;
  fill_span(x0, x1, y, colour);
}

void raster::fill_span(int x0, int x1, int y, uint8_t colour) {
  std::memset(row(y) + x0, colour, static_cast<std::size_t>(x1 - x0 + 1));
}

void raster::line(int x1, int y1, int x2, int y2, uint8_t colour, uint16_t pattern) {
  // Clipping narrows the range of steps, never where a step falls, so the visible part of a line
  // keeps the pattern phase the whole line would give it.
  const line_walk w(x1, y1, x2, y2);
  int64_t first = 0;
  int64_t last = 0;
  if (!w.visible_steps(width_, height_, first, last)) return;
  if (w.minor == 0 && w.x_major) {
    row_run(w, first, last, colour, pattern);
  } else if (w.minor == 0 && pattern != solid_pattern) {
    sparse_column_run(w, first, last, colour, pattern);
  } else if (w.minor == 0) {
    // A solid column keeps the loop that looks at every step: a bare store loop down a column
    // measured no faster, at times slower.
    column_run(w, first, last, colour, pattern);
  } else {
    slanted_run(w, first, last, colour, pattern);
  }
}

void raster::row_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                     uint16_t pattern) {
  // Rules and grid lines, and a single point: along a row, laid from its leftmost visible pixel.
  const int y = static_cast<int>(w.b1);
  const int x0 = static_cast<int>(w.a1 + (w.sa > 0 ? first : -last));
  const int x1 = static_cast<int>(w.a1 + (w.sa > 0 ? last : -first));
  if (pattern == solid_pattern) {
    fill_span(x0, x1, y, colour);
    return;
  }
  // The pattern repeats every 16 pixels: one byte mask for each, then 16 pixels at a time, a loop
  // the compiler turns into vector blends.
  uint8_t mask[16];
  const int64_t step_at_x0 = w.sa > 0 ? first : last;
  for (int k = 0; k < 16; ++k) {
    const unsigned step = static_cast<unsigned>(step_at_x0 + w.sa * k) & 15u;
    mask[k] = (pattern >> (15 - step)) & 1u ? 0xFF : 0x00;
  }
  const auto blend = [&mask, colour](uint8_t* p, int n) {
    for (int k = 0; k < n; ++k) p[k] = static_cast<uint8_t>((p[k] & ~mask[k]) | (colour & mask[k]));
  };
  uint8_t* p = row(y) + x0;
  int n = x1 - x0 + 1;
  for (; n >= 16; n -= 16, p += 16) blend(p, 16);
  blend(p, n);
}

void raster::column_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                        uint16_t pattern) {
  // Guides, marker lines and grid lines: along a column, every step looked at.
  const std::ptrdiff_t stride = w.sa * pitch_;
  uint8_t* const pixels = pixels_;  // a local, so that the stores cannot change it
  std::ptrdiff_t at = offset(static_cast<int>(w.b1), static_cast<int>(w.a1 + w.sa * first));
  for (int64_t i = first; i <= last; ++i, at += stride) {
    const bool on = (pattern >> (15 - (i & 15))) & 1u;
    pixels[at] = on ? colour : pixels[at];
  }
}

void raster::sparse_column_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                               uint16_t pattern) {
  // Along a column, whole periods of 16 steps visiting only the set ones: their offsets within a
  // period, which starts in the first step's phase.
  const std::ptrdiff_t stride = w.sa * pitch_;
  std::ptrdiff_t painted[16];
  int count = 0;
  for (int k = 0; k < 16; ++k) {
    if (pattern & (0x8000u >> ((first + k) & 15))) painted[count++] = k * stride;
  }
  uint8_t* const pixels = pixels_;
  std::ptrdiff_t at = offset(static_cast<int>(w.b1), static_cast<int>(w.a1 + w.sa * first));
  int64_t left = last - first + 1;
  for (; left >= 16; left -= 16, at += 16 * stride) {
    for (int j = 0; j < count; ++j) pixels[at + painted[j]] = colour;
  }
  // The last, partial period is the start of a whole one.
  for (int64_t k = 0; k < left; ++k, at += stride) {
    if (pattern & (0x8000u >> ((first + k) & 15))) pixels[at] = colour;
  }
}

void raster::slanted_run(const line_walk& w, int64_t first, int64_t last, uint8_t colour,
                         uint16_t pattern) {
  // off(i) stepped incrementally from the first visible step: rem is the numerator's remainder.
  // Locals throughout, since a store through a byte pointer could otherwise change w or members.
  const bool x_major = w.x_major;
  const int64_t a1 = w.a1, sa = w.sa, b1 = w.b1, sb = w.sb;
  const int64_t two_major = 2 * w.major;
  const int64_t two_minor = 2 * w.minor;
  const wide start = wide{2} * first * w.minor + w.major;
  int64_t off = static_cast<int64_t>(start / two_major);
  int64_t rem = static_cast<int64_t>(start % two_major);
  uint8_t* const pixels = pixels_;
  const std::ptrdiff_t pitch = pitch_;
  for (int64_t i = first; i <= last; ++i) {
    if (pattern & (0x8000u >> (i & 15))) {
      const int64_t a = a1 + sa * i;
      const int64_t b = b1 + sb * off;
      pixels[x_major ? b * pitch + a : a * pitch + b] = colour;
    }
    rem += two_minor;
    if (rem >= two_major) {
      rem -= two_major;
      ++off;
    }
  }
}

void raster::pattern_bar(int left, int top, int right, int bottom, const uint8_t* rows,
                         uint8_t colour) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int x0 = std::max(left, 0);
  const int x1 = std::min(right, width_ - 1);
  const int y0 = std::max(top, 0);
  const int y1 = std::min(bottom, height_ - 1);
  if (x0 > x1 || y0 > y1) return;

  // The first eight rows are laid from the pattern; every later row repeats the one eight above.
  const std::size_t width = static_cast<std::size_t>(x1 - x0 + 1);
  for (int y = y0; y <= y1; ++y) {
    if (y - y0 < 8) {
      pattern_span(x0, x1, y, rows[y & 7], colour);
    } else {
      std::memcpy(row(y) + x0, row(y - 8) + x0, width);
    }
  }
}

void raster::pattern_span(int x0, int x1, int y, unsigned bits, uint8_t colour) {
  // One pattern row spread over 64 slots; whole blocks and tiles go at columns that are multiples
  // of 8, where the pattern's bit 7 falls.
  uint8_t block[64];
  for (int bit = 0; bit < 8; ++bit) block[bit] = (bits & (0x80u >> bit)) ? colour : 0;
  std::memcpy(block + 8, block, 8);
  std::memcpy(block + 16, block, 16);
  std::memcpy(block + 32, block, 32);
  uint8_t* p = row(y);
  int x = x0;
  for (; x <= x1 && (x & 7) != 0; ++x) p[x] = block[x & 7];
  for (; x1 - x >= 63; x += 64) std::memcpy(p + x, block, 64);
  for (; x1 - x >= 7; x += 8) std::memcpy(p + x, block, 8);
  for (; x <= x1; ++x) p[x] = block[x & 7];
}

void raster::blit(const bitmap_1bpp& picture, int left, int top, uint8_t colour) {
  int r0, r1, c0, c1;
  visible_part(top, picture.height, height_, r0, r1);
  visible_part(left, std::min(picture.width, max_bitmap_width), width_, c0, c1);
  if (r0 >= r1 || c0 >= c1) return;
  uint8_t* const pixels = pixels_;
  for (int r = r0; r < r1; ++r) {
    const std::ptrdiff_t column_0 = offset(left, top + r);  // column c is column_0 + c
    for (uint32_t word = row_word(picture, r, c0, c1); word != 0; word &= word - 1) {
      pixels[column_0 + (31 - __builtin_ctz(word))] = colour;
    }
  }
}

void raster::blit_turned(const bitmap_1bpp& picture, int left, int top, uint8_t colour) {
  // Picture row r becomes column left + r; picture column c becomes row top + width - 1 - c.
  int r0, r1, up0, up1;
  visible_part(left, picture.height, width_, r0, r1);
  visible_part(top, picture.width, height_, up0, up1);  // width - 1 - c, counted from the top
  const int c0 = picture.width - up1;
  const int c1 = std::min(picture.width - up0, max_bitmap_width);
  if (r0 >= r1 || c0 >= c1) return;
  uint8_t* const pixels = pixels_;
  const std::ptrdiff_t pitch = pitch_;
  for (int r = r0; r < r1; ++r) {
    // Column c lands at row_0 - c * pitch; row_0 itself may lie below the surface.
    const std::ptrdiff_t row_0 = (int64_t{top} + picture.width - 1) * pitch + left + r;
    for (uint32_t word = row_word(picture, r, c0, c1); word != 0; word &= word - 1) {
      pixels[row_0 - (31 - __builtin_ctz(word)) * pitch] = colour;
    }
  }
}

}  // namespace mok
