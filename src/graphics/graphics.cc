// The graphics library with its PC-9801 driver, emulated on the plane in memory.
//
// An argument out of range is refused: the call changes nothing.  Coordinates are taken as int so
// that a point just off the screen (x = -1, x = 640) or far away clips without fault; the raster
// core does the clipping and the pixels.
#include "graphics/graphics.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "graphics/font.h"
#include "os/fresh_pages.h"
#include "os/run_exit.h"

namespace mok {

// The driver is built into the program, so its image is only a tag that registerbgidriver takes.
const unsigned char pc98_driver[] = "PC-9801 normal-resolution BGI driver";

const char bgi_not_initialized_message[] =
    "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n";

const uint8_t predefined_fill_patterns[USER_FILL][8] = {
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

namespace {

// Line patterns of SOLID_LINE to DASHED_LINE.  Bit 15 falls on a line's first pixel.
constexpr uint16_t line_style_patterns[USERBIT_LINE] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

// Height of the character generator's cell in pixels, across the text whatever its direction.
constexpr int cell_across = glyph_height;

// The widest character spacing setusercharsize accepts, in pixels a byte.
constexpr int max_advance = 1024;

bool valid_slot(int slot) {
  return slot >= 0 && slot < palette_size;
}

}  // namespace

void graphics::plane_free::operator()(plane* p) const {
  std::free(p);
}

namespace {

// A plane of zero bytes: every slot 0, every register black, the display off, as a plane is
// made.  The plane is an aggregate of bytes, whose object the allocation holds.
plane* zero_plane() {
  void* memory = std::calloc(1, sizeof(plane));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<plane*>(memory);
}

}  // namespace

graphics::graphics(console& con, std::function<bool()> prepare_display)
    : con_(con), prepare_display_(std::move(prepare_display)), plane_(zero_plane()) {}

int graphics::registerbgidriver(const void*) {
  return PC98_DRIVER;
}

void graphics::initgraph(int16_t*, int16_t*, const char*) {
  // Only the built-in driver exists, so the requested driver and mode select nothing; the one
  // thing that can fail is keeping the picture.
  if (prepare_display_ && !prepare_display_()) return;

  // A plane is clear when it is made: only a second start clears it again, which spares the
  // usual run a pass over its 256 KB.
  if (started_) plane_->pixels.fill(0);
  plane_->palette = default_palette;
  plane_->display_on = true;
  started_ = open_ = true;

  color_ = 15;
  bkcolor_ = 0;
  line_pattern_ = line_style_patterns[SOLID_LINE];
  std::memcpy(fill_rows_, predefined_fill_patterns[SOLID_FILL], sizeof fill_rows_);
  fill_color_ = 15;
  text_direction_ = HORIZ_DIR;
  justify_h_ = LEFT_TEXT;
  justify_v_ = TOP_TEXT;
  advance_ = 8;

  con_.clrscr();
  con_._setcursortype(NOCURSOR);
  con_.function_key_line(false);
}

void graphics::closegraph() {
  if (!open_) return;
  // The plane stays as drawn; only the display goes dark.
  plane_->display_on = false;
  con_._setcursortype(NORMALCURSOR);
  con_.function_key_line(true);
  open_ = false;
}

plane& graphics::drawing_plane() {
  // The pixels' pages are fresh from calloc: made at once before the first pixel is drawn, they
  // cost half what a fault at the first touch of each costs.
  if (!pixels_made_) {
    make_pages_now(plane_->pixels.data(), plane_->pixels.size());
    pixels_made_ = true;
  }
  return *plane_;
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
  plane_->palette[slot] =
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
  raster(drawing_plane()).line(x1, y1, x2, y2, color_, line_pattern_);
}

void graphics::setfillstyle(int16_t style, int16_t slot) {
  require_open();
  // USER_FILL comes only through setfillpattern.
  if (style < EMPTY_FILL || style >= USER_FILL || !valid_slot(slot)) return;
  std::memcpy(fill_rows_, predefined_fill_patterns[style], sizeof fill_rows_);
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
  // The pattern's 0 bits paint slot 0: the bar is opaque.
  raster(drawing_plane()).pattern_bar(left, top, right, bottom, fill_rows_, fill_color_);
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
  const bool turned = text_direction_ == VERT_DIR;

  // Where the text's box begins: across it by the horizontal justification, along it by the
  // vertical one when the text is turned, and the other way round when it is upright.
  const auto place = [](int64_t point, int16_t justify, int64_t extent, int16_t low_end) {
    if (justify == CENTER_TEXT) return point - extent / 2;
    return justify == low_end ? point : point - extent;
  };
  const int64_t left = place(x, justify_h_, turned ? cell_across : length, LEFT_TEXT);
  const int64_t top = place(y, justify_v_, turned ? length : cell_across, TOP_TEXT);

  for (size_t j = 0; j < n;) {
    // A lead byte whose partner would be the terminator stands alone.
    const bool pair = is_lead_byte(bytes[j]) && bytes[j + 1] != '\0';
    const bitmap_1bpp glyph{
        pair ? double_byte_glyph(bytes[j], bytes[j + 1]) : single_byte_glyph(bytes[j]),
        pair ? 16 : 8, glyph_height};
    const int used = pair ? 2 : 1;
    const int64_t along = int64_t{advance_} * used;
    const int64_t before = int64_t{advance_} * static_cast<int64_t>(j);
    const int64_t cell_along = std::max<int64_t>(along, glyph.width);
    if (turned) {
      // The first character stands lowest; the text reads upward.
      draw_character(glyph, true, left, top + length - before - along, cell_across, cell_along);
    } else {
      draw_character(glyph, false, left + before, top, cell_along, cell_across);
    }
    j += used;
  }
}

void graphics::draw_character(const bitmap_1bpp& glyph, bool turned, int64_t left, int64_t top,
                              int64_t cell_w, int64_t cell_h) {
  // The driver draws a character whole or not at all; a blank has no glyph.
  raster core(drawing_plane());
  if (!core.contains(left, top, cell_w, cell_h) || glyph.rows == nullptr) return;
  const int x = static_cast<int>(left);
  const int y = static_cast<int>(top);
  if (turned) {
    core.blit_turned(glyph, x, y, color_);
  } else {
    core.blit(glyph, x, y, color_);
  }
}

}  // namespace mok
