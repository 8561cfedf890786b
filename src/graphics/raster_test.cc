#include "graphics/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace mok {
namespace {

constexpr uint8_t ink = 5;
constexpr uint16_t solid = 0xFFFF;
constexpr uint8_t guard = 0xEE;
constexpr int margin = 3;

// A tiny plane of its own inside a border of guard bytes that no draw may touch, so a draw at the
// edge that writes one pixel too far shows.
class surface {
 public:
  surface(int width, int height, uint8_t fill = 0)
      : width_(width),
        height_(height),
        pitch_(width + 2 * margin),
        bytes_(static_cast<size_t>(pitch_) * (height + 2 * margin), guard) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) at(x, y) = fill;
    }
  }

  raster core() { return raster(&at(0, 0), width_, height_, pitch_); }
  uint8_t& at(int x, int y) { return bytes_[(y + margin) * pitch_ + x + margin]; }

  // '.' for slot 0, '#' for ink, 'o' for any other slot.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) {
        row.push_back(at(x, y) == 0 ? '.' : at(x, y) == ink ? '#' : 'o');
      }
      out.push_back(row);
    }
    return out;
  }
  // All rows one after the other: a one-pixel-wide surface read top to bottom.
  std::string flat() {
    std::string s;
    for (const std::string& row : rows()) s += row;
    return s;
  }

  bool border_untouched() {
    for (int y = -margin; y < height_ + margin; ++y) {
      for (int x = -margin; x < width_ + margin; ++x) {
        const bool inside = x >= 0 && x < width_ && y >= 0 && y < height_;
        if (!inside && at(x, y) != guard) return false;
      }
    }
    return true;
  }

 private:
  int width_, height_, pitch_;
  std::vector<uint8_t> bytes_;
};

using picture = std::vector<std::string>;

// --- Spans -----------------------------------------------------------------------------------

TEST(RasterSpan, ClipsToTheSurfaceAndTakesEitherOrder) {
  struct span_case {
    int x0, x1, y;
    picture expected;  // 6 by 2
  };
  const span_case cases[] = {
      {1, 3, 0, {".###..", "......"}},
      {4, 1, 1, {"......", ".####."}},
      {-3, 2, 0, {"###...", "......"}},
      {3, 9, 1, {"......", "...###"}},
      {-1, -1, 0, {"......", "......"}},
      {6, 6, 0, {"......", "......"}},
      {0, 5, -1, {"......", "......"}},
      {0, 5, 2, {"......", "......"}},
      {INT_MIN, INT_MAX, 1, {"......", "######"}},
      {INT_MAX, INT_MIN, INT_MIN, {"......", "......"}},
  };
  for (const span_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << " to " << c.x1 << " in row " << c.y);
    surface s(6, 2);
    s.core().span(c.x0, c.x1, c.y, ink);
    EXPECT_EQ(s.rows(), c.expected);
    EXPECT_TRUE(s.border_untouched());
  }
}

// --- Lines -----------------------------------------------------------------------------------

TEST(RasterLine, EveryDirectionReachesBothEnds) {
  struct line_case {
    int x1, y1, x2, y2;
    picture expected;  // 8 by 5
  };
  const line_case cases[] = {
      {1, 1, 6, 3, {"........", ".##.....", "...##...", ".....##.", "........"}},
      {6, 3, 1, 1, {"........", ".##.....", "...##...", ".....##.", "........"}},
      {2, 0, 3, 4, {"..#.....", "..#.....", "...#....", "...#....", "...#...."}},
      {7, 4, 3, 0, {"...#....", "....#...", ".....#..", "......#.", ".......#"}},
      {5, 2, 5, 2, {"........", "........", ".....#..", "........", "........"}},
      {0, 4, 0, 1, {"........", "#.......", "#.......", "#.......", "#......."}},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    surface s(8, 5);
    s.core().line(c.x1, c.y1, c.x2, c.y2, ink, solid);
    EXPECT_EQ(s.rows(), c.expected);
  }
}

// Bit 15 falls on the first point, whichever way the line runs and wherever it is cut; 24 pixels
// take a whole period of 16 and part of the next.  The same table runs along a row and down a
// column.
TEST(RasterLine, PatternPhaseFollowsTheFirstPoint) {
  const uint16_t pattern = 0xE100;  // "###....#........"
  struct phase_case {
    int from, to;
    const char* expected;  // positions 0 to 23
  };
  const phase_case cases[] = {
      {0, 23, "###....#........###....#"},
      {23, 0, "#....###........#....###"},
      {-5, 23, "..#........###....#....."},
      {30, -2, ".......#....###........#"},
  };
  for (const phase_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    surface along_row(24, 1);
    along_row.core().line(c.from, 0, c.to, 0, ink, pattern);
    EXPECT_EQ(along_row.flat(), c.expected);
    EXPECT_TRUE(along_row.border_untouched());

    surface down_column(1, 24);
    down_column.core().line(0, c.from, 0, c.to, ink, pattern);
    EXPECT_EQ(down_column.flat(), c.expected);
    EXPECT_TRUE(down_column.border_untouched());
  }
}

// Patterned lines leave the pixels of their 0 bits as they were.
TEST(RasterLine, ZeroBitsLeaveThePixels) {
  for (const auto& [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{
           {0, 0, 19, 0}, {0, 0, 0, 19}, {0, 0, 19, 19}, {19, 0, 0, 9}}) {
    SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " to " << x2 << "," << y2);
    surface s(20, 20, 3);
    s.core().line(x1, y1, x2, y2, ink, 0x0000);
    for (const std::string& row : s.rows()) EXPECT_EQ(row, std::string(20, 'o'));
  }
}

// Lines along, just outside and across the edges of a tiny surface.
TEST(RasterLine, EdgesOfATinySurface) {
  surface s(5, 4);
  raster r = s.core();
  r.line(0, -1, 4, -1, ink, solid);
  r.line(0, 4, 4, 4, ink, solid);
  r.line(-1, 0, -1, 3, ink, solid);
  r.line(5, 0, 5, 3, ink, solid);
  r.line(-3, 2, 2, -3, ink, solid);  // passes the corner (0, 0) a pixel off
  r.line(-1, -1, -1, -1, ink, solid);
  EXPECT_EQ(s.rows(), (picture{".....", ".....", ".....", "....."}));

  r.line(0, 0, 4, 0, ink, solid);
  r.line(4, 3, 0, 3, ink, solid);
  r.line(0, 1, 0, 2, ink, solid);
  r.line(4, 2, 4, 1, ink, solid);
  r.line(-3, -3, 10, 10, ink, solid);
  EXPECT_EQ(s.rows(), (picture{"#####", "##..#", "#.#.#", "#####"}));
  EXPECT_TRUE(s.border_untouched());
}

// A line cut by the screen's edge shows exactly the pixels of the whole line that lie on the
// screen, its pattern in the same phase: compared with the same line moved wholly onto the screen.
TEST(RasterLine, ClippedLinesKeepTheirPixelsAndPatternPhase) {
  struct clip_case {
    int x1, y1, x2, y2;
    int dx, dy;  // a shift that puts the whole line on the screen
  };
  const clip_case cases[] = {
      {-1, 10, 30, 17, 5, 0},
      {-37, 50, 20, 3, 40, 0},
      {640, 20, 600, 33, -5, 0},
      {630, 100, 660, 87, -30, 0},
      {100, -1, 113, 40, 0, 5},
      {200, -50, 170, 20, 0, 60},
      {300, 399, 280, 420, 0, -30},
      {-10, -10, 10, 10, 12, 12},
      {650, 410, 600, 350, -20, -20},
      {-3, 200, 25, 205, 10, 0},
      {-200, 210, 300, 190, 210, 0},
      {5, -300, 9, 99, 0, 300},
      // Leaving through the edges along the minor axis: x-major lines out of the bottom and the
      // top, y-major lines out of the right and the left.
      {100, 380, 300, 420, 0, -25},
      {100, 20, 300, -20, 0, 25},
      {630, 100, 650, 300, -15, 0},
      {10, 100, -10, 300, 15, 0},
      // Along a row or a column, into the screen from each side.
      {645, 300, 100, 300, -10, 0},
      {-20, 300, 500, 300, 30, 0},
      {320, 410, 320, 100, 0, -15},
      {320, -30, 320, 200, 0, 40},
  };
  const auto whole = std::make_unique<plane>();
  const auto clipped = std::make_unique<plane>();
  for (uint16_t pattern : {solid, uint16_t{0xFC78}, uint16_t{0x8421}}) {
    for (const clip_case& c : cases) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << ": " << c.x1 << "," << c.y1
                                      << " to " << c.x2 << "," << c.y2);
      whole->pixels.fill(0);
      clipped->pixels.fill(0);
      raster(*whole).line(c.x1 + c.dx, c.y1 + c.dy, c.x2 + c.dx, c.y2 + c.dy, ink, pattern);
      raster(*clipped).line(c.x1, c.y1, c.x2, c.y2, ink, pattern);
      int mismatches = 0;
      for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
          const int wx = x + c.dx, wy = y + c.dy;
          const bool inside = wx >= 0 && wx < screen_width && wy >= 0 && wy < screen_height;
          const uint8_t expected = inside ? whole->at(wx, wy) : 0;
          mismatches += clipped->at(x, y) != expected;
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST(RasterLine, EndsFarOffTheScreen) {
  const auto p = std::make_unique<plane>();
  const auto count_nonzero = [&p] {
    int n = 0;
    for (uint8_t v : p->pixels) n += v != 0;
    return n;
  };
  raster r(*p);
  // Wholly off the screen, just beyond each edge.
  r.line(-1, 0, -1, 399, ink, solid);
  r.line(640, 0, 640, 399, ink, solid);
  r.line(0, -1, 639, -1, ink, solid);
  r.line(0, 400, 639, 400, ink, solid);
  r.line(-5, -5, -1, 300, ink, solid);
  r.line(700, 0, 640, 399, ink, solid);
  r.line(INT_MIN, INT_MIN, INT_MIN, INT_MAX, ink, solid);
  r.line(INT_MAX, INT_MAX, INT_MAX, INT_MAX, ink, solid);
  EXPECT_EQ(count_nonzero(), 0);

  // Ends at the extremes of int: a 45-degree line crosses the screen's corner exactly.
  r.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, ink, solid);
  EXPECT_EQ(count_nonzero(), 400);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(p->at(i, i), ink) << i;

  // The pattern phase of a line that begins 100000 pixels to the left.
  const uint16_t dashed = 0xF8F8;
  r.line(-100000, 300, 100000, 300, 2, dashed);
  for (int x = 0; x < screen_width; ++x) {
    const int step = x + 100000;
    const bool on = dashed & (0x8000 >> (step % 16));
    EXPECT_EQ(p->at(x, 300), on ? 2 : 0) << x;
  }
}

// --- Pattern bars ----------------------------------------------------------------------------

const uint8_t ltslash_rows[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// The pattern belongs to the surface, not to the bar: its row 0 falls on y = 8, not on the bar's
// top.  The bar is opaque and includes its corners.
TEST(RasterBar, OpaqueAnchoredToTheSurfaceAndIncludesItsCorners) {
  const picture expected = {
      "oooooooooooooooo", "ooo.......#..ooo", "ooo......#...ooo", "ooo.....#....ooo",
      "ooo....#.....ooo", "ooo...#......ooo", "oooooooooooooooo",
  };
  const int corners[][4] = {{3, 5, 12, 9}, {12, 9, 3, 5}, {3, 9, 12, 5}};
  for (const auto& c : corners) {
    SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << "," << c[3]);
    surface s(16, 16, 3);
    s.core().pattern_bar(c[0], c[1], c[2], c[3], ltslash_rows, ink);
    const picture rows = s.rows();
    EXPECT_EQ(picture(rows.begin() + 4, rows.begin() + 11), expected);
  }
}

// Bars wider than the pattern's blocks and taller than its eight rows, cut by every edge: each
// pixel of the visible part follows the pattern at its own column and row, and nothing else moves.
TEST(RasterBar, ClipsToTheSurface) {
  const uint8_t rows[8] = {0x81, 0x42, 0x00, 0x3C, 0x0F, 0xF0, 0xAA, 0x01};
  const int width = 150, height = 20;
  const std::vector<std::array<int, 4>> bars = {
      {5, 3, 140, 17},
      {140, 17, 5, 3},
      {-10, -4, 150, 25},
      {149, 19, 149, 19},
      {0, 11, 149, 13},
      {150, 0, 200, 19},
      {0, 20, 149, 20},
      {-5, -5, -1, -1},
      {61, 0, 70, 0},
      {0, 6, 62, 9},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
  };
  for (const auto& [left, top, right, bottom] : bars) {
    SCOPED_TRACE(testing::Message() << left << "," << top << "," << right << "," << bottom);
    surface s(width, height, 3);
    s.core().pattern_bar(left, top, right, bottom, rows, ink);
    const int x0 = std::max(std::min(left, right), 0),
              x1 = std::min(std::max(left, right), width - 1);
    const int y0 = std::max(std::min(top, bottom), 0),
              y1 = std::min(std::max(top, bottom), height - 1);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool in_bar = x >= x0 && x <= x1 && y >= y0 && y <= y1;
        const bool set = (rows[y % 8] >> (7 - x % 8)) & 1;
        mismatches += s.at(x, y) != (in_bar ? (set ? ink : 0) : 3);
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(s.border_untouched());
  }
}

// --- Glyph blits -----------------------------------------------------------------------------

// An "F" 4 wide and 5 high: a wrong turn or a mirror shows at once.
const uint8_t f_rows[5] = {0xF0, 0x80, 0xE0, 0x80, 0x80};
const bitmap_1bpp f_glyph{f_rows, 4, 5};

// Set bits take the colour and clear ones leave the pixels (slot 3, 'o'); turned a quarter turn
// counter-clockwise, the F's top faces left and its stem lies along the bottom.
TEST(RasterBlit, UprightAndTurnedClipAtEveryEdge) {
  struct blit_case {
    const char* what;
    bool turned;
    int left, top;
    picture expected;  // 6 by 6
  };
  const blit_case cases[] = {
      {"upright", false, 1, 0, {"o####o", "o#oooo", "o###oo", "o#oooo", "o#oooo", "oooooo"}},
      {"turned", true, 1, 1, {"oooooo", "o#oooo", "o#o#oo", "o#o#oo", "o#####", "oooooo"}},
      {"upright, cut right and bottom",
       false,
       3,
       3,
       {"oooooo", "oooooo", "oooooo", "ooo###", "ooo#oo", "ooo###"}},
      {"upright, cut left",
       false,
       -2,
       1,
       {"oooooo", "##oooo", "oooooo", "#ooooo", "oooooo", "oooooo"}},
      {"turned, cut top and right",
       true,
       3,
       -1,
       {"ooo#o#", "ooo#o#", "ooo###", "oooooo", "oooooo", "oooooo"}},
      {"turned, cut left and bottom",
       true,
       -2,
       3,
       {"oooooo", "oooooo", "oooooo", "oooooo", "#ooooo", "#ooooo"}},
  };
  for (const blit_case& c : cases) {
    SCOPED_TRACE(c.what);
    surface s(6, 6, 3);
    if (c.turned) {
      s.core().blit_turned(f_glyph, c.left, c.top, ink);
    } else {
      s.core().blit(f_glyph, c.left, c.top, ink);
    }
    EXPECT_EQ(s.rows(), c.expected);
    EXPECT_TRUE(s.border_untouched());
  }
}

TEST(RasterBlit, FarAwayDrawsNothing) {
  const std::vector<std::array<int, 2>> places = {
      {INT_MIN, INT_MIN},
      {INT_MAX, INT_MAX},
      {INT_MAX - 2, 0},
      {0, INT_MAX - 2},
      {INT_MIN, 0},
      {0, INT_MIN},
      {-5, 0},
      {0, -5},
      {6, 0},
      {0, 6},
  };
  for (const auto& [left, top] : places) {
    SCOPED_TRACE(testing::Message() << left << "," << top);
    surface s(6, 6);
    s.core().blit(f_glyph, left, top, ink);
    s.core().blit_turned(f_glyph, left, top, ink);
    EXPECT_EQ(s.rows(), picture(6, "......"));
    EXPECT_TRUE(s.border_untouched());
  }
}

// Rows of two bytes, and the bits past the width are padding, never drawn.
TEST(RasterBlit, PaddingPastTheWidthIsIgnored) {
  const uint8_t rows[4] = {0xFF, 0xFF, 0x80, 0x7F};
  const bitmap_1bpp wide_glyph{rows, 10, 2};
  surface upright(12, 2);
  upright.core().blit(wide_glyph, 0, 0, ink);
  EXPECT_EQ(upright.rows(), (picture{"##########..", "#........#.."}));

  surface turned(2, 12);
  turned.core().blit_turned(wide_glyph, 0, 0, ink);
  EXPECT_EQ(turned.rows(),
            (picture{"##", "#.", "#.", "#.", "#.", "#.", "#.", "#.", "#.", "##", "..", ".."}));
  EXPECT_TRUE(upright.border_untouched());
  EXPECT_TRUE(turned.border_untouched());
}

}  // namespace
}  // namespace mok
