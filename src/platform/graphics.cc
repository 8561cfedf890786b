// The graphics library with its PC-9801 driver, emulated on the plane in memory.
//
// An argument out of range is refused: the call changes nothing.  Coordinates are taken as int so
// that a point just off the screen (x = -1, x = 640) or far away clips without fault; every
// primitive clips first and then loops over visible pixels only.
#include "platform/graphics.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/font.h"
#include "platform/run_exit.h"

namespace mok {

// The driver is built into the program, so its image is only a tag that registerbgidriver takes.
const unsigned char pc98_driver[] = "PC-9801 normal-resolution BGI driver";

const char bgi_not_initialized_message[] =
    "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n";

namespace {

// 128-bit arithmetic for clipping lines whose end points lie anywhere in the int range.
__extension__ using wide = __int128;

// Line patterns of SOLID_LINE to DASHED_LINE.  Bit 15 falls on a line's first pixel.
constexpr uint16_t line_style_patterns[USERBIT_LINE] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

// EMPTY_FILL to CLOSE_DOT_FILL, top row first, bit 7 leftmost.
constexpr uint8_t fill_style_patterns[USER_FILL][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EMPTY_FILL
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SOLID_FILL
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LINE_FILL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LTSLASH_FILL
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // SLASH_FILL
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // BKSLASH_FILL
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // LTBKSLASH_FILL
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HATCH_FILL
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHATCH_FILL
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // INTERLEAVE_FILL
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CLOSE_DOT_FILL
};

// Height of the character generator's cell in pixels, across the text whatever its direction.
constexpr int cell_across = glyph_height;

// The widest character spacing setusercharsize accepts, in pixels a byte.
constexpr int max_advance = 1024;

bool valid_slot(int slot) {
  return slot >= 0 && slot < palette_size;
}

// Smallest integer not below a / b, for b > 0.
wide ceil_div(wide a, wide b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// True when the box of columns [left, left + width) and rows [top, top + height) lies wholly on
// the screen.
bool on_screen(int64_t left, int64_t top, int64_t width, int64_t height) {
  return left >= 0 && top >= 0 && left + width <= screen_width && top + height <= screen_height;
}

}  // namespace

graphics::graphics(console& con, std::function<bool()> prepare_display)
    : con_(con), prepare_display_(std::move(prepare_display)) {}

int graphics::registerbgidriver(const void*) {
  return PC98_DRIVER;
}

void graphics::initgraph(int16_t*, int16_t*, const char*) {
  // Only the built-in driver exists, so the requested driver and mode select nothing; the one
  // thing that can fail is keeping the picture.
  if (prepare_display_ && !prepare_display_()) return;

  plane_.pixels.fill(0);
  plane_.palette = default_palette;
  plane_.display_on = true;
  started_ = open_ = true;

  color_ = 15;
  bkcolor_ = 0;
  line_pattern_ = line_style_patterns[SOLID_LINE];
  std::memcpy(fill_rows_, fill_style_patterns[SOLID_FILL], sizeof fill_rows_);
  fill_color_ = 15;
  text_direction_ = HORIZ_DIR;
  justify_h_ = LEFT_TEXT;
  justify_v_ = TOP_TEXT;
  advance_ = 8;

  con_.clrscr();
  con_._setcursortype(_NOCURSOR);
  con_.function_key_line(false);
}

void graphics::closegraph() {
  if (!open_) return;
  // The plane stays as drawn; only the display goes dark.
  plane_.display_on = false;
  con_._setcursortype(_NORMALCURSOR);
  con_.function_key_line(true);
  open_ = false;
}

void graphics::require_open() {
  if (open_) return;
  con_.print(bgi_not_initialized_message);
  end_run(bgi_error_status);
}

void graphics::setrgbpalette(int16_t slot, int16_t red, int16_t green, int16_t blue) {
  require_open();
  const auto intensity = [](int16_t v) { return v >= 0 && v <= 15; };
  if (!valid_slot(slot) || !intensity(red) || !intensity(green) || !intensity(blue)) return;
  // The register changes at once, so pixels already drawn in this slot show the new colour.
  plane_.palette[slot] =
      rgb4{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}

void graphics::setbkcolor(int16_t slot) {
  require_open();
  // The PC-9801 driver keeps the background as an index only; slot 0's register keeps whatever
  // colour setrgbpalette gave it, and no pixel changes.
  if (valid_slot(slot)) bkcolor_ = static_cast<uint8_t>(slot);
}

void graphics::setcolor(int16_t slot) {
  require_open();
  if (valid_slot(slot)) color_ = static_cast<uint8_t>(slot);
}

void graphics::setlinestyle(int16_t style, uint16_t pattern, int16_t) {
  require_open();
  // Every line is one pixel wide, whatever the thickness asked for.
  if (style < SOLID_LINE || style > USERBIT_LINE) return;
  line_pattern_ = style == USERBIT_LINE ? pattern : line_style_patterns[style];
}

void graphics::line(int x1, int y1, int x2, int y2) {
  require_open();

  // The line runs along its major axis a in D = |a2 - a1| steps; at step i (0 to D) it is at
  // a1 + sa * i and, on the minor axis b with d = |b2 - b1| <= D, at b1 + sb * off(i) where
  //   off(i) = floor((2 * i * d + D) / (2 * D)),
  // the pixels Bresenham's stepping visits (a tie rounds towards the second point).  Step i takes
  // pattern bit 15 - i % 16.  Clipping narrows the range of i, so the visible part of a line keeps
  // the pattern phase the whole line would give it.
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t a1 = x_major ? x1 : y1;
  const int64_t b1 = x_major ? y1 : x1;
  const int64_t da = x_major ? dx : dy;
  const int64_t db = x_major ? dy : dx;
  const int64_t a_size = x_major ? screen_width : screen_height;
  const int64_t b_size = x_major ? screen_height : screen_width;
  const int64_t sa = da < 0 ? -1 : 1;
  const int64_t sb = db < 0 ? -1 : 1;
  const int64_t major = da * sa;  // D
  const int64_t minor = db * sb;  // d

  // Steps whose major coordinate is on the screen.
  int64_t first = sa > 0 ? -a1 : a1 - (a_size - 1);
  int64_t last = sa > 0 ? a_size - 1 - a1 : a1;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, major);
  if (first > last) return;

  // Offsets whose minor coordinate is on the screen, then the steps that reach them.
  int64_t off_lo = sb > 0 ? -b1 : b1 - (b_size - 1);
  int64_t off_hi = sb > 0 ? b_size - 1 - b1 : b1;
  off_lo = std::max<int64_t>(off_lo, 0);
  off_hi = std::min<int64_t>(off_hi, minor);
  if (off_lo > off_hi) return;
  if (minor > 0) {
    // off(i) >= k  <=>  i >= ceil((2Dk - D) / 2d);  off(i) <= k  <=>  i < (2Dk + D) / 2d.
    if (off_lo > 0) {
      first = std::max<int64_t>(
          first, static_cast<int64_t>(ceil_div(wide{2} * major * off_lo - major, wide{2} * minor)));
    }
    if (off_hi < minor) {
      last = std::min<int64_t>(
          last,
          static_cast<int64_t>(ceil_div(wide{2} * major * off_hi + major, wide{2} * minor) - 1));
    }
    if (first > last) return;
  }

  const uint8_t colour = color_;
  const uint16_t pattern = line_pattern_;
  if (major == 0) {
    if (pattern & 0x8000) plane_.at(x1, y1) = colour;  // a single point, already known visible
    return;
  }
  if (minor == 0) {
    // Rules, guides and grid lines: straight along a row or a column.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(sa) * (x_major ? 1 : screen_width);
    const int a = static_cast<int>(a1 + sa * first);
    uint8_t* pixel =
        x_major ? &plane_.at(a, static_cast<int>(b1)) : &plane_.at(static_cast<int>(b1), a);
    if (pattern == 0xFFFF && stride == 1) {
      std::memset(pixel, colour, static_cast<std::size_t>(last - first + 1));
      return;
    }
    for (int64_t i = first; i <= last; ++i, pixel += stride) {
      const bool on = (pattern >> (15 - (i & 15))) & 1u;
      *pixel = on ? colour : *pixel;
    }
    return;
  }
  const int64_t two_major = 2 * major;
  const int64_t two_minor = 2 * minor;
  const wide start = wide{2} * first * minor + major;
  int64_t off = static_cast<int64_t>(start / two_major);
  int64_t rem = static_cast<int64_t>(start % two_major);
  for (int64_t i = first; i <= last; ++i) {
    if (pattern & (0x8000u >> (i & 15))) {
      const int a = static_cast<int>(a1 + sa * i);
      const int b = static_cast<int>(b1 + sb * off);
      (x_major ? plane_.at(a, b) : plane_.at(b, a)) = colour;
    }
    rem += two_minor;
    if (rem >= two_major) {
      rem -= two_major;
      ++off;
    }
  }
}

void graphics::setfillstyle(int16_t style, int16_t slot) {
  require_open();
  // USER_FILL comes only through setfillpattern.
  if (style < EMPTY_FILL || style >= USER_FILL || !valid_slot(slot)) return;
  std::memcpy(fill_rows_, fill_style_patterns[style], sizeof fill_rows_);
  fill_color_ = static_cast<uint8_t>(slot);
}

void graphics::setfillpattern(const uint8_t* rows, int16_t slot) {
  require_open();
  if (rows == nullptr || !valid_slot(slot)) return;
  std::memcpy(fill_rows_, rows, sizeof fill_rows_);
  fill_color_ = static_cast<uint8_t>(slot);
}

void graphics::bar(int left, int top, int right, int bottom) {
  require_open();
  // Corners given the other way round name the same rectangle.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int x0 = std::max(left, 0);
  const int x1 = std::min(right, screen_width - 1);
  const int y0 = std::max(top, 0);
  const int y1 = std::min(bottom, screen_height - 1);
  if (x0 > x1 || y0 > y1) return;

  // The pattern is anchored to the screen, and its 0 bits paint slot 0: the bar is opaque.  Each
  // of its eight rows is spread once over the width of the screen, then copied into every
  // pixel row of the bar that uses it.
  const uint8_t colour = fill_color_;
  const int rows = std::min(y1 - y0 + 1, 8);
  uint8_t spread[8][screen_width];
  for (int k = 0; k < rows; ++k) {
    const unsigned row = fill_rows_[(y0 + k) & 7];
    uint8_t tile[8];
    for (int bit = 0; bit < 8; ++bit) tile[bit] = (row & (0x80u >> bit)) ? colour : 0;
    for (int x = x0 & ~7; x <= x1; x += 8) std::memcpy(&spread[k][x], tile, 8);
  }
  const std::size_t width = static_cast<std::size_t>(x1 - x0 + 1);
  for (int y = y0; y <= y1; ++y) {
    std::memcpy(&plane_.at(x0, y), &spread[(y - y0) & 7][x0], width);
  }
}

void graphics::settextstyle(int16_t font, int16_t direction, int16_t) {
  require_open();
  // Only the character generator's own font is in memory; its glyphs are never enlarged, so the
  // size leaves them as they are.
  if (font != DEFAULT_FONT || (direction != HORIZ_DIR && direction != VERT_DIR)) return;
  text_direction_ = direction;
  advance_ = 8;
}

void graphics::setusercharsize(int mult_x, int div_x, int, int) {
  require_open();
  // The factor along the text spreads the characters apart; the glyphs keep their size, so the
  // factor across the text has nothing to change.
  if (mult_x <= 0 || div_x <= 0) return;
  const int64_t advance = int64_t{8} * mult_x / div_x;
  if (advance < 1 || advance > max_advance) return;
  advance_ = static_cast<int>(advance);
}

void graphics::settextjustify(int16_t horizontal, int16_t vertical) {
  require_open();
  if (horizontal < LEFT_TEXT || horizontal > RIGHT_TEXT) return;
  if (vertical < BOTTOM_TEXT || vertical > TOP_TEXT) return;
  justify_h_ = horizontal;
  justify_v_ = vertical;
}

void graphics::outtextxy(int x, int y, const char* text) {
  require_open();
  if (text == nullptr) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t n = std::strlen(text);
  const int64_t length = int64_t{advance_} * static_cast<int64_t>(n);

  // Where the text's box begins: across it by the horizontal justification, along it by the
  // vertical one when the text is turned, and the other way round when it is upright.
  const auto place = [](int64_t point, int16_t justify, int64_t extent, int16_t low_end) {
    if (justify == CENTER_TEXT) return point - extent / 2;
    return justify == low_end ? point : point - extent;
  };

  for (size_t j = 0; j < n;) {
    // A lead byte whose partner would be the terminator stands alone.
    const bool pair = is_lead_byte(bytes[j]) && bytes[j + 1] != '\0';
    const uint8_t* glyph =
        pair ? double_byte_glyph(bytes[j], bytes[j + 1]) : single_byte_glyph(bytes[j]);
    const int width = pair ? 16 : 8;
    const int used = pair ? 2 : 1;
    const int64_t along = int64_t{advance_} * used;
    if (text_direction_ == VERT_DIR) {
      // The first character stands lowest; the text reads upward.
      const int64_t left = place(x, justify_h_, cell_across, LEFT_TEXT);
      const int64_t top = place(y, justify_v_, length, TOP_TEXT);
      const int64_t cell_top = top + length - int64_t{advance_} * static_cast<int64_t>(j + used);
      draw_turned_glyph(glyph, width, left, cell_top, along);
    } else {
      const int64_t left = place(x, justify_h_, length, LEFT_TEXT);
      const int64_t top = place(y, justify_v_, cell_across, TOP_TEXT);
      const int64_t cell_left = left + int64_t{advance_} * static_cast<int64_t>(j);
      draw_upright_glyph(glyph, width, cell_left, top, along);
    }
    j += used;
  }
}

void graphics::draw_turned_glyph(const uint8_t* glyph, int width, int64_t left, int64_t top,
                                 int64_t cell_rows) {
  // A character is drawn whole or not at all.
  if (!on_screen(left, top, cell_across, std::max<int64_t>(cell_rows, width))) return;
  if (glyph == nullptr) return;
  // Turned a quarter turn counter-clockwise: glyph row r becomes column left + r, glyph column c
  // becomes row top + width - 1 - c, so the glyph's top faces left.
  const int bytes_per_row = width / 8;
  const uint8_t colour = color_;
  const uint8_t* row = glyph;
  for (int r = 0; r < glyph_height; ++r, row += bytes_per_row) {
    const int column = static_cast<int>(left) + r;
    for (int c = 0; c < width; ++c) {
      if (row[c >> 3] & (0x80u >> (c & 7))) {
        plane_.at(column, static_cast<int>(top) + width - 1 - c) = colour;
      }
    }
  }
}

void graphics::draw_upright_glyph(const uint8_t* glyph, int width, int64_t left, int64_t top,
                                  int64_t cell_columns) {
  if (!on_screen(left, top, std::max<int64_t>(cell_columns, width), cell_across)) return;
  if (glyph == nullptr) return;
  const int bytes_per_row = width / 8;
  const uint8_t colour = color_;
  const uint8_t* row = glyph;
  for (int r = 0; r < glyph_height; ++r, row += bytes_per_row) {
    uint8_t* p = &plane_.at(static_cast<int>(left), static_cast<int>(top) + r);
    for (int c = 0; c < width; ++c) {
      if (row[c >> 3] & (0x80u >> (c & 7))) p[c] = colour;
    }
  }
}

}  // namespace mok
