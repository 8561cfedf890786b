// The graphics library with its PC-9801 driver, emulated on a plane in memory.
//
// The operations keep the names and arguments the programs of the machine know.  This object is
// the library's state (open or not, colours, styles, text settings), which the painter is handed
// by reference; the pixels are drawn by the raster core, which clips every primitive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/plane.h"
#include "graphics/raster.h"
#include "os/console.h"

namespace mok {

// Line styles.
constexpr int16_t SOLID_LINE = 0;
constexpr int16_t DOTTED_LINE = 1;
constexpr int16_t CENTER_LINE = 2;
constexpr int16_t DASHED_LINE = 3;
constexpr int16_t USERBIT_LINE = 4;
constexpr int16_t NORM_WIDTH = 1;

// Fill styles.
constexpr int16_t EMPTY_FILL = 0;
constexpr int16_t SOLID_FILL = 1;
constexpr int16_t LINE_FILL = 2;
constexpr int16_t LTSLASH_FILL = 3;
constexpr int16_t SLASH_FILL = 4;
constexpr int16_t BKSLASH_FILL = 5;
constexpr int16_t LTBKSLASH_FILL = 6;
constexpr int16_t HATCH_FILL = 7;
constexpr int16_t XHATCH_FILL = 8;
constexpr int16_t INTERLEAVE_FILL = 9;
constexpr int16_t WIDE_DOT_FILL = 10;
constexpr int16_t CLOSE_DOT_FILL = 11;
constexpr int16_t USER_FILL = 12;

// The patterns of EMPTY_FILL to CLOSE_DOT_FILL, as the graphics drivers publish them: eight
// rows, the top one first, bit 7 the leftmost pixel.
extern const uint8_t predefined_fill_patterns[USER_FILL][8];

// Text.
constexpr int16_t DEFAULT_FONT = 0;
constexpr int16_t HORIZ_DIR = 0;
constexpr int16_t VERT_DIR = 1;
constexpr int16_t LEFT_TEXT = 0;
constexpr int16_t CENTER_TEXT = 1;
constexpr int16_t RIGHT_TEXT = 2;
constexpr int16_t BOTTOM_TEXT = 0;
constexpr int16_t TOP_TEXT = 2;

// The driver for the PC-9801's normal-resolution display, held in the program.
constexpr int16_t PC98_DRIVER = 1;
constexpr int16_t PC98_640x400 = 1;
extern const unsigned char pc98_driver[];

// The message and status with which every operation but closegraph ends the run when the
// graphics system was not started.
extern const char bgi_not_initialized_message[];
constexpr int bgi_error_status = 255;

class graphics {
 public:
  // con receives the console control that starting and closing the system sends, and the
  // library's error message.  prepare_display answers whether the picture can be kept; when it
  // answers false, initgraph fails.
  graphics(console& con, std::function<bool()> prepare_display);

  // The library's operations.  All but registerbgidriver, initgraph and closegraph end the run
  // with the library's error when the system is not open; an argument out of range is refused
  // and changes nothing.
  int registerbgidriver(const void* driver);
  void initgraph(int16_t* driver, int16_t* mode, const char* path);
  void closegraph();
  void setrgbpalette(int16_t slot, int16_t red, int16_t green, int16_t blue);
  void setbkcolor(int16_t slot);
  void setcolor(int16_t slot);
  void setlinestyle(int16_t style, uint16_t pattern, int16_t thickness);
  // One pixel wide, both ends drawn; bit 15 of the pattern falls on (x1, y1).
  void line(int x1, int y1, int x2, int y2);
  void setfillstyle(int16_t style, int16_t slot);
  void setfillpattern(const uint8_t* rows, int16_t slot);
  // Opaque, corners included; the corners may be given in either order.
  void bar(int left, int top, int right, int bottom);
  void settextstyle(int16_t font, int16_t direction, int16_t size);
  void setusercharsize(int mult_x, int div_x, int mult_y, int div_y);
  void settextjustify(int16_t horizontal, int16_t vertical);
  void outtextxy(int x, int y, const char* text);

  // True once initgraph has succeeded (also after closegraph): the plane is to be kept.
  bool started() const { return started_; }
  const plane& screen() const { return *plane_; }
  plane& screen() { return *plane_; }

 private:
  // Ends the run with the library's error unless the system is open.
  void require_open();
  // The plane, its pixels' pages made (see make_pages_now) the first time something is drawn.
  plane& drawing_plane();
  // Draws one character whose cell is cell_w by cell_h pixels at (left, top), upright or turned,
  // or leaves it out unless the whole cell is on the screen.
  void draw_character(const bitmap_1bpp& glyph, bool turned, int64_t left, int64_t top,
                      int64_t cell_w, int64_t cell_h);

  console& con_;
  std::function<bool()> prepare_display_;
  // The plane's 256 KB come from calloc, which gives memory that large as fresh pages of the
  // system's, zero already: a page is touched only where something is drawn, and a run that
  // draws nothing (the picture kept already) touches none of them.
  struct plane_free {
    void operator()(plane* p) const;
  };
  std::unique_ptr<plane, plane_free> plane_;
  bool started_ = false;
  bool open_ = false;
  bool pixels_made_ = false;

  uint8_t color_ = 15;
  uint8_t bkcolor_ = 0;
  uint16_t line_pattern_ = 0xFFFF;
  uint8_t fill_rows_[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t fill_color_ = 15;
  int16_t text_direction_ = HORIZ_DIR;
  int16_t justify_h_ = LEFT_TEXT;
  int16_t justify_v_ = TOP_TEXT;
  int advance_ = 8;  // pixels a single byte moves the text along
};

}  // namespace mok
