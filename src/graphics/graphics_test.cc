#include "graphics/graphics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "os/run_exit.h"
#include "test_screen.h"

namespace mok {
namespace {

// Bytes that reached the console device: the write end of a pipe handed to a console, whose
// read end is drained on request.
class control_pipe {
 public:
  control_pipe() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK) == 0) {
      read_fd_ = fds[0];
      write_fd_ = fds[1];
    }
  }
  ~control_pipe() {
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  control_pipe(const control_pipe&) = delete;
  control_pipe& operator=(const control_pipe&) = delete;

  // The write end, which the console takes over and closes.
  int release_write_end() { return write_fd_; }

  std::string drain() {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(read_fd_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// A graphics system on a console whose text output and control bytes are both kept.
struct rig {
  explicit rig(bool display_ready = true)
      : con(control.release_write_end(), out, locale_charset::single_byte),
        g(con, [display_ready] { return display_ready; }) {}
  ~rig() { std::fclose(out); }

  void start() {
    int16_t driver = PC98_DRIVER;
    int16_t mode = PC98_640x400;
    g.registerbgidriver(pc98_driver);
    g.initgraph(&driver, &mode, "");
  }

  std::string text() {
    con.flush();
    std::string s;
    std::rewind(out);
    int c;
    while ((c = std::fgetc(out)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }

  std::FILE* out = std::tmpfile();
  control_pipe control;
  console con;
  graphics g;
};

// The window of columns [x, x + w) and rows [y, y + h) as rows of characters: '.' for slot 0,
// '#' for the slot `ink`, 'o' for any other.
std::vector<std::string> window(const plane& p, int x, int y, int w, int h, int ink) {
  std::vector<std::string> rows;
  for (int r = y; r < y + h; ++r) {
    std::string row;
    for (int c = x; c < x + w; ++c) {
      const int v = p.at(c, r);
      row.push_back(v == 0 ? '.' : v == ink ? '#' : 'o');
    }
    rows.push_back(row);
  }
  return rows;
}

int count_nonzero(const plane& p) {
  int n = 0;
  for (uint8_t v : p.pixels) n += v != 0;
  return n;
}

class Graphics : public ::testing::Test {
 protected:
  Graphics() { r.start(); }
  rig r;
  graphics& g = r.g;
  const plane& screen() { return g.screen(); }
};

// --- The system's life ---------------------------------------------------------------------

TEST(GraphicsLife, InitgraphBlanksShowsAndTakesTheConsole) {
  rig r;
  r.start();
  r.g.setcolor(3);
  r.g.line(0, 0, 10, 0);
  r.g.setrgbpalette(1, 1, 2, 3);
  r.control.drain();

  r.start();  // a second start blanks the plane and reloads the palette
  EXPECT_TRUE(r.g.started());
  EXPECT_TRUE(r.g.screen().display_on);
  EXPECT_EQ(count_nonzero(r.g.screen()), 0);
  EXPECT_EQ(r.g.screen().palette, default_palette);
  EXPECT_EQ(default_palette[0], (rgb4{0, 0, 0}));

  control_pipe expected_pipe;
  {
    console reference(expected_pipe.release_write_end(), r.out, locale_charset::single_byte);
    reference.clrscr();
    reference._setcursortype(NOCURSOR);
    reference.function_key_line(false);
  }
  EXPECT_EQ(r.control.drain(), expected_pipe.drain());
  EXPECT_EQ(r.text(), "");
}

TEST(GraphicsLife, DefaultsAfterInitgraph) {
  rig r;
  r.start();
  r.g.line(0, 0, 17, 0);  // colour 15, solid
  r.g.bar(0, 2, 7, 2);    // solid fill in colour 15
  EXPECT_EQ(
      window(r.g.screen(), 0, 0, 18, 3, 15),
      (std::vector<std::string>{"##################", "..................", "########.........."}));
}

TEST(GraphicsLife, ClosegraphHidesKeepsThePlaneAndGivesTheConsoleBack) {
  rig r;
  r.start();
  r.g.line(5, 5, 9, 5);
  r.control.drain();
  r.g.closegraph();

  EXPECT_TRUE(r.g.started());
  EXPECT_FALSE(r.g.screen().display_on);
  EXPECT_EQ(count_nonzero(r.g.screen()), 5);
  control_pipe expected_pipe;
  {
    console reference(expected_pipe.release_write_end(), r.out, locale_charset::single_byte);
    reference._setcursortype(NORMALCURSOR);
    reference.function_key_line(true);
  }
  EXPECT_EQ(r.control.drain(), expected_pipe.drain());

  r.g.closegraph();  // already closed: nothing more
  EXPECT_EQ(r.control.drain(), "");
  EXPECT_EQ(r.text(), "");
}

TEST(GraphicsLife, FailedInitgraphStartsNothing) {
  rig r(false);
  r.start();
  EXPECT_FALSE(r.g.started());
  EXPECT_FALSE(r.g.screen().display_on);
  r.g.closegraph();
  EXPECT_EQ(r.control.drain(), "");
  EXPECT_EQ(r.text(), "");
}

// Every operation but registerbgidriver, initgraph and closegraph ends the run when the system
// is not open: never started, failed to start, or closed.
TEST(GraphicsLife, OperationsWithoutAnOpenSystemEndTheRun) {
  const uint8_t rows[8] = {};
  const std::vector<std::pair<const char*, std::function<void(graphics&)>>> operations = {
      {"setrgbpalette", [](graphics& g) { g.setrgbpalette(1, 2, 3, 4); }},
      {"setbkcolor", [](graphics& g) { g.setbkcolor(0); }},
      {"setcolor", [](graphics& g) { g.setcolor(4); }},
      {"setlinestyle", [](graphics& g) { g.setlinestyle(USERBIT_LINE, 0x1111, NORM_WIDTH); }},
      {"line", [](graphics& g) { g.line(0, 0, 10, 10); }},
      {"setfillstyle", [](graphics& g) { g.setfillstyle(SOLID_FILL, 1); }},
      {"setfillpattern", [&rows](graphics& g) { g.setfillpattern(rows, 1); }},
      {"bar", [](graphics& g) { g.bar(0, 0, 10, 10); }},
      {"settextstyle", [](graphics& g) { g.settextstyle(DEFAULT_FONT, VERT_DIR, 1); }},
      {"setusercharsize", [](graphics& g) { g.setusercharsize(120, 100, 100, 100); }},
      {"settextjustify", [](graphics& g) { g.settextjustify(RIGHT_TEXT, TOP_TEXT); }},
      {"outtextxy", [](graphics& g) { g.outtextxy(100, 100, "F"); }},
  };
  enum class state { never_started, failed, closed };
  for (state s : {state::never_started, state::failed, state::closed}) {
    for (const auto& [name, op] : operations) {
      SCOPED_TRACE(std::string(name) + " in state " + std::to_string(static_cast<int>(s)));
      rig r(s != state::failed);
      if (s != state::never_started) r.start();
      if (s == state::closed) r.g.closegraph();
      int status = -1;
      try {
        op(r.g);
      } catch (const run_exit& e) {
        status = e.status;
      }
      EXPECT_EQ(status, 255);
      EXPECT_EQ(r.text(), "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
    }
  }
}

// --- Palette and colours -------------------------------------------------------------------

TEST_F(Graphics, SetrgbpaletteTakesSlotsAndIntensitiesInRangeOnly) {
  g.setcolor(4);
  g.line(0, 0, 3, 0);
  g.setrgbpalette(4, 1, 2, 3);
  g.setrgbpalette(15, 15, 15, 15);
  g.setrgbpalette(0, 0, 0, 0);
  EXPECT_EQ(screen().palette[4], (rgb4{1, 2, 3}));
  EXPECT_EQ(screen().at(0, 0), 4);  // the pixels keep their slot and show its new colour
  EXPECT_EQ(screen().palette[15], (rgb4{15, 15, 15}));

  const auto before = screen().palette;
  for (const auto& [slot, red, green, blue] : std::vector<std::array<int16_t, 4>>{
           {16, 1, 1, 1}, {-1, 1, 1, 1}, {3, 16, 0, 0}, {3, 0, -1, 0}, {3, 0, 0, 0x1F}}) {
    g.setrgbpalette(slot, red, green, blue);
  }
  EXPECT_EQ(screen().palette, before);
}

TEST_F(Graphics, SetbkcolorKeepsSlotZeroAndThePixels) {
  g.setrgbpalette(0, 0, 0, 15);
  g.bar(0, 0, 9, 9);
  const plane before = screen();
  g.setbkcolor(0);
  EXPECT_EQ(screen().palette, before.palette);
  EXPECT_EQ(screen().pixels, before.pixels);
}

TEST_F(Graphics, SetcolorRefusesSlotsOutOfRange) {
  g.setcolor(6);
  g.setcolor(16);
  g.setcolor(-1);
  g.line(0, 0, 0, 0);
  EXPECT_EQ(screen().at(0, 0), 6);
}

// --- Lines -----------------------------------------------------------------------------------

// Each style over 20 pixels of a slot-3 background: 1 bits paint, 0 bits leave the pixel.  The
// pattern's bit 15 falls on the first point.
TEST_F(Graphics, LineStylesRepeatTheirPatternFromTheFirstPoint) {
  struct style_case {
    int16_t style;
    uint16_t user;
    int x1, x2;
    const char* row;  // x = 0 to 19
  };
  const style_case cases[] = {
      {SOLID_LINE, 0x1111, 0, 19, "####################"},
      {DOTTED_LINE, 0x1111, 0, 19, "##..##..##..##..##.."},
      {CENTER_LINE, 0x1111, 0, 19, "######...####...####"},
      {DASHED_LINE, 0x1111, 0, 19, "#####...#####...####"},
      {USERBIT_LINE, 0x1111, 0, 19, "...#...#...#...#...#"},
      {USERBIT_LINE, 0x8001, 0, 19, "#..............##..."},
      {DOTTED_LINE, 0x1111, 19, 0, "..##..##..##..##..##"},  // drawn right to left
      {DASHED_LINE, 0x1111, 4, 15, "....#####...####...."},  // end points included
  };
  for (const style_case& c : cases) {
    SCOPED_TRACE(c.row);
    g.setfillstyle(SOLID_FILL, 3);
    g.bar(0, 0, 19, 0);
    g.setcolor(5);
    g.setlinestyle(c.style, c.user, NORM_WIDTH);
    g.line(c.x1, 0, c.x2, 0);
    std::string expected = c.row;
    for (char& ch : expected) ch = ch == '.' ? 'o' : '#';
    EXPECT_EQ(window(screen(), 0, 0, 20, 1, 5)[0], expected);
  }
}

TEST_F(Graphics, SetlinestyleRefusesUnknownStyles) {
  g.setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
  g.setlinestyle(5, 0, NORM_WIDTH);
  g.setlinestyle(-1, 0, NORM_WIDTH);
  g.line(0, 0, 7, 0);
  EXPECT_EQ(window(screen(), 0, 0, 8, 1, 15)[0], "##..##..");
}

// --- Bars ------------------------------------------------------------------------------------

// The eleven published patterns after EMPTY_FILL, anchored to the screen: the same eight rows
// at the screen's top-left corner and at its bottom-right one.
TEST_F(Graphics, FillStylesAreThePublishedPatterns) {
  struct fill_case {
    int16_t style;
    std::vector<std::string> rows;  // rows 0 to 7 of the pattern, the leftmost pixel first
  };
  const fill_case cases[] = {
      {EMPTY_FILL,
       {"........", "........", "........", "........", "........", "........", "........",
        "........"}},
      {SOLID_FILL,
       {"########", "########", "########", "########", "########", "########", "########",
        "########"}},
      {LINE_FILL,
       {"########", "########", "........", "........", "########", "########", "........",
        "........"}},
      {LTSLASH_FILL,
       {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......",
        "#......."}},
      {SLASH_FILL,
       {"###.....", "##.....#", "#.....##", ".....###", "....###.", "...###..", "..###...",
        ".###...."}},
      {BKSLASH_FILL,
       {"####....", ".####...", "..####..", "...####.", "....####", "#....###", "##....##",
        "###....#"}},
      {LTBKSLASH_FILL,
       {"#.#..#.#", "##.#..#.", ".##.#..#", "#.##.#..", ".#.##.#.", "..#.##.#", "#..#.##.",
        ".#..#.##"}},
      {HATCH_FILL,
       {"########", "#...#...", "#...#...", "#...#...", "########", "#...#...", "#...#...",
        "#...#..."}},
      {XHATCH_FILL,
       {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.",
        "#......#"}},
      {INTERLEAVE_FILL,
       {"##..##..", "..##..##", "##..##..", "..##..##", "##..##..", "..##..##", "##..##..",
        "..##..##"}},
      {WIDE_DOT_FILL,
       {"#.......", "........", "....#...", "........", "#.......", "........", "....#...",
        "........"}},
      {CLOSE_DOT_FILL,
       {"#...#...", "........", "..#...#.", "........", "#...#...", "........", "..#...#.",
        "........"}},
  };
  for (const fill_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style);
    g.setfillstyle(c.style, 9);
    g.bar(0, 0, 639, 399);
    EXPECT_EQ(window(screen(), 0, 0, 8, 8, 9), c.rows);
    EXPECT_EQ(window(screen(), 632, 392, 8, 8, 9), c.rows);
    // The predefined table the painter's tests take their expectations from.
    for (int row = 0; row < 8; ++row) {
      std::string bits;
      for (int b = 0; b < 8; ++b)
        bits += predefined_fill_patterns[c.style][row] & (0x80 >> b) ? '#' : '.';
      EXPECT_EQ(bits, c.rows[row]);
    }
  }
}

TEST_F(Graphics, SetfillpatternAndRefusedFillStyles) {
  const uint8_t rows[8] = {0x81, 0x42, 0x00, 0x00, 0x0F, 0x00, 0x00, 0xFF};
  g.setfillpattern(rows, 6);
  for (int16_t refused : {USER_FILL, int16_t{13}, int16_t{-1}}) g.setfillstyle(refused, 2);
  g.setfillstyle(SOLID_FILL, 16);  // a slot out of range
  g.setfillpattern(rows, -1);
  g.bar(0, 0, 15, 7);
  EXPECT_EQ(window(screen(), 0, 0, 16, 8, 6),
            (std::vector<std::string>{"#......##......#", ".#....#..#....#.", "................",
                                      "................", "....####....####", "................",
                                      "................", "################"}));
}

// --- Text ------------------------------------------------------------------------------------

struct text_draw {
  int16_t horizontal, vertical;
  int x, y;
  const char* text;
};

// A fresh screen with texts drawn in slot 4 in the given direction, at 9 pixels a byte unless
// `advance_calls` sets the size otherwise.
plane text_screen(const std::vector<text_draw>& draws, int16_t direction = VERT_DIR,
                  const std::function<void(graphics&)>& advance_calls = nullptr) {
  rig r;
  r.start();
  r.g.setcolor(4);
  r.g.settextstyle(DEFAULT_FONT, direction, 1);
  if (advance_calls) {
    advance_calls(r.g);
  } else if (direction == VERT_DIR) {
    r.g.setusercharsize(120, 100, 100, 100);
  }
  for (const text_draw& d : draws) {
    r.g.settextjustify(d.horizontal, d.vertical);
    r.g.outtextxy(d.x, d.y, d.text);
  }
  return r.g.screen();
}

// True when every pixel outside columns [x0, x1] and rows [y0, y1] is slot 0.
bool ink_only_within(const plane& p, int x0, int y0, int x1, int y1) {
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      if (p.at(x, y) != 0 && (x < x0 || x > x1 || y < y0 || y > y1)) return false;
    }
  }
  return true;
}

// The glyph's top faces left and its first column is at the bottom, so the text reads upward;
// the ninth row of the cell stays clear.
TEST(GraphicsText, VerticalGlyphIsTurnedCounterClockwise) {
  const plane p = text_screen({{RIGHT_TEXT, TOP_TEXT, 100, 50, "F"}});
  EXPECT_EQ(window(p, 84, 50, 16, 9, 4),
            (std::vector<std::string>{"................", ".#..............", ".#.....#........",
                                      ".#.....#........", ".#.....#........", ".#.....#........",
                                      ".#.....#........", ".#############..", "................"}));
  EXPECT_TRUE(ink_only_within(p, 84, 50, 99, 58));
}

TEST(GraphicsText, HorizontalGlyphIsUpright) {
  const plane p = text_screen({{LEFT_TEXT, TOP_TEXT, 10, 20, "F"}}, HORIZ_DIR);
  const std::vector<std::string> rows = window(p, 10, 20, 8, 16, 4);
  const uint8_t* f = single_byte_glyph('F');
  for (int r = 0; r < glyph_height; ++r) {
    std::string row;
    for (int c = 0; c < 8; ++c) row.push_back(f[r] & (0x80 >> c) ? '#' : '.');
    EXPECT_EQ(rows[r], row) << "row " << r;
  }
  EXPECT_TRUE(ink_only_within(p, 10, 20, 17, 35));
}

// The two labels of the column markers, each drawn twice one pixel apart along the text: every
// character lands where a lone character drawn at its cell would.
TEST(GraphicsText, MarkerLabelsLandInTheirRows) {
  const plane left =
      text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24, "XYZ"}, {RIGHT_TEXT, TOP_TEXT, 320, 25, "XYZ"}});
  const plane left_by_hand = text_screen({
      {RIGHT_TEXT, TOP_TEXT, 320, 42, "X"},
      {RIGHT_TEXT, TOP_TEXT, 320, 43, "X"},  // rows 42-50
      {RIGHT_TEXT, TOP_TEXT, 320, 33, "Y"},
      {RIGHT_TEXT, TOP_TEXT, 320, 34, "Y"},  // rows 33-41
      {RIGHT_TEXT, TOP_TEXT, 320, 24, "Z"},
      {RIGHT_TEXT, TOP_TEXT, 320, 25, "Z"},  // rows 24-32
  });
  EXPECT_EQ(first_difference(left, left_by_hand), "");
  EXPECT_TRUE(ink_only_within(left, 304, 24, 319, 50));

  const plane right = text_screen(
      {{LEFT_TEXT, BOTTOM_TEXT, 322, 363, "XYZ"}, {LEFT_TEXT, BOTTOM_TEXT, 322, 362, "XYZ"}});
  const plane right_by_hand = text_screen({
      {LEFT_TEXT, TOP_TEXT, 322, 354, "X"},
      {LEFT_TEXT, TOP_TEXT, 322, 353, "X"},  // rows 353-361
      {LEFT_TEXT, TOP_TEXT, 322, 345, "Y"},
      {LEFT_TEXT, TOP_TEXT, 322, 344, "Y"},  // rows 344-352
      {LEFT_TEXT, TOP_TEXT, 322, 336, "Z"},
      {LEFT_TEXT, TOP_TEXT, 322, 335, "Z"},  // rows 335-343
  });
  EXPECT_EQ(first_difference(right, right_by_hand), "");
  EXPECT_TRUE(ink_only_within(right, 322, 335, 337, 361));
}

// Every justification puts the text's box (16 columns across, 9 rows a byte along) about the
// point; compared with the same text anchored by its top-left corner.
TEST(GraphicsText, JustificationPlacesTheBoxAboutThePoint) {
  struct justify_case {
    int16_t direction, horizontal, vertical;
    int left, top;  // the box's corner for text "FF" at (200, 200)
  };
  const justify_case cases[] = {
      {VERT_DIR, LEFT_TEXT, TOP_TEXT, 200, 200},
      {VERT_DIR, CENTER_TEXT, TOP_TEXT, 192, 200},
      {VERT_DIR, RIGHT_TEXT, TOP_TEXT, 184, 200},
      {VERT_DIR, LEFT_TEXT, BOTTOM_TEXT, 200, 182},
      {VERT_DIR, LEFT_TEXT, CENTER_TEXT, 200, 191},
      {VERT_DIR, RIGHT_TEXT, BOTTOM_TEXT, 184, 182},
      {HORIZ_DIR, LEFT_TEXT, TOP_TEXT, 200, 200},
      {HORIZ_DIR, RIGHT_TEXT, TOP_TEXT, 184, 200},
      {HORIZ_DIR, CENTER_TEXT, CENTER_TEXT, 192, 192},
      {HORIZ_DIR, LEFT_TEXT, BOTTOM_TEXT, 200, 184},
  };
  for (const justify_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", justification "
                                    << c.horizontal << " " << c.vertical);
    const plane at_point = text_screen({{c.horizontal, c.vertical, 200, 200, "FF"}}, c.direction);
    const plane at_corner = text_screen({{LEFT_TEXT, TOP_TEXT, c.left, c.top, "FF"}}, c.direction);
    EXPECT_EQ(first_difference(at_point, at_corner), "");
    EXPECT_NE(count_nonzero(at_point), 0);
  }
}

// The spacing along the text: 8 after settextstyle, 8 * mult / div after setusercharsize; a size
// that divides by zero or gives no spacing is refused.
TEST(GraphicsText, CharacterSpacing) {
  struct spacing_case {
    const char* what;
    std::function<void(graphics&)> calls;
    int advance;
  };
  const spacing_case cases[] = {
      {"settextstyle alone", [](graphics&) {}, 8},
      {"120/100", [](graphics& g) { g.setusercharsize(120, 100, 100, 100); }, 9},
      {"2/1", [](graphics& g) { g.setusercharsize(2, 1, 1, 1); }, 16},
      {"settextstyle after it",
       [](graphics& g) {
         g.setusercharsize(2, 1, 1, 1);
         g.settextstyle(DEFAULT_FONT, VERT_DIR, 1);
       },
       8},
      {"division by zero refused",
       [](graphics& g) {
         g.setusercharsize(120, 100, 100, 100);
         g.setusercharsize(120, 0, 100, 100);
       },
       9},
      {"no spacing refused",
       [](graphics& g) {
         g.setusercharsize(120, 100, 100, 100);
         g.setusercharsize(1, 100, 100, 100);
         g.setusercharsize(-120, 100, 100, 100);
       },
       9},
  };
  for (const spacing_case& c : cases) {
    SCOPED_TRACE(c.what);
    const plane spaced = text_screen({{LEFT_TEXT, TOP_TEXT, 100, 100, "FF"}}, VERT_DIR, c.calls);
    const plane by_hand = text_screen(
        {{LEFT_TEXT, TOP_TEXT, 100, 100, "F"}, {LEFT_TEXT, TOP_TEXT, 100, 100 + c.advance, "F"}});
    EXPECT_EQ(first_difference(spaced, by_hand), "");
  }
}

TEST(GraphicsText, RefusedTextSettingsChangeNothing) {
  const plane refused =
      text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24, "FF"}}, VERT_DIR, [](graphics& g) {
        g.setusercharsize(120, 100, 100, 100);
        g.settextstyle(1, HORIZ_DIR, 1);  // a stroked font
        g.settextstyle(DEFAULT_FONT, 2, 1);
      });
  const plane plain = text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24, "FF"}});
  EXPECT_EQ(first_difference(refused, plain), "");

  rig r;
  r.start();
  r.g.settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  r.g.settextjustify(RIGHT_TEXT, TOP_TEXT);
  r.g.settextjustify(3, TOP_TEXT);
  r.g.settextjustify(LEFT_TEXT, -1);
  r.g.setcolor(4);
  r.g.outtextxy(320, 24, "F");
  EXPECT_TRUE(ink_only_within(r.g.screen(), 304, 24, 319, 31));
}

// A character whose cell is not wholly on the screen is left out; the others stay where they
// would be.
TEST(GraphicsText, CharactersCutByTheEdgeAreLeftOut) {
  struct edge_case {
    const char* what;
    std::vector<text_draw> drawn, expected;
  };
  const std::string long_label(45, 'F');
  const std::string fitting_label(41, 'F');
  const edge_case cases[] = {
      {"left of x = 0", {{RIGHT_TEXT, TOP_TEXT, 8, 24, "FFF"}}, {}},
      {"right of x = 639", {{LEFT_TEXT, BOTTOM_TEXT, 626, 363, "FFF"}}, {}},
      {"touching the bottom edge",
       {{RIGHT_TEXT, TOP_TEXT, 320, 391, "F"}},
       {{LEFT_TEXT, TOP_TEXT, 304, 391, "F"}}},
      {"one row below the bottom edge", {{RIGHT_TEXT, TOP_TEXT, 320, 392, "F"}}, {}},
      {"the first characters of a long label",
       {{RIGHT_TEXT, TOP_TEXT, 320, 24, long_label.c_str()}},
       {{RIGHT_TEXT, TOP_TEXT, 320, 24, fitting_label.c_str()}}},
      {"the last character above the top edge",
       {{LEFT_TEXT, BOTTOM_TEXT, 322, 26, "FFX"}},
       {{LEFT_TEXT, BOTTOM_TEXT, 322, 26, "FF"}}},
      {"horizontal, past the right edge",
       {{LEFT_TEXT, TOP_TEXT, 620, 0, "FFF"}},
       {{LEFT_TEXT, TOP_TEXT, 620, 0, "FF"}}},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.what);
    const int16_t direction =
        std::string(c.what).rfind("horizontal", 0) == 0 ? HORIZ_DIR : VERT_DIR;
    const plane drawn = text_screen(c.drawn, direction);
    const plane expected = text_screen(c.expected, direction);
    EXPECT_EQ(first_difference(drawn, expected), "");
  }
  // The two ends of the screen's columns still show a label.
  EXPECT_NE(count_nonzero(text_screen({{RIGHT_TEXT, TOP_TEXT, 16, 24, "F"}})), 0);
  EXPECT_NE(count_nonzero(text_screen({{RIGHT_TEXT, TOP_TEXT, 640, 24, "F"}})), 0);
  EXPECT_NE(count_nonzero(text_screen({{LEFT_TEXT, BOTTOM_TEXT, 624, 363, "F"}})), 0);
  // Far away, nothing and no fault.
  EXPECT_EQ(count_nonzero(text_screen({{LEFT_TEXT, BOTTOM_TEXT, INT_MIN, INT_MAX, "FF"},
                                       {RIGHT_TEXT, TOP_TEXT, INT_MAX, INT_MIN, "FF"}})),
            0);
}

// A Shift_JIS pair is one 16x16 glyph in a cell of two bytes (18 rows); a pair without a glyph, a
// byte without a glyph and a lead byte cut off by the text's end are blank cells of their size.
TEST(GraphicsText, DoubleByteCharactersAndBlankCells) {
  const plane p = text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24,
                                "\x88\x9F"
                                "F"}});  // 亜 then F
  const uint8_t* a = double_byte_glyph(0x88, 0x9F);
  ASSERT_NE(a, nullptr);
  int mismatches = 0;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const bool set = a[2 * r + c / 8] & (0x80 >> (c % 8));
      mismatches += (p.at(304 + r, 33 + 15 - c) == 4) != set;  // the cell's rows 33 to 50
    }
  }
  EXPECT_EQ(mismatches, 0);
  for (int x = 304; x < 320; ++x) {
    EXPECT_EQ(p.at(x, 49), 0);
    EXPECT_EQ(p.at(x, 50), 0);
  }
  const plane f_alone = text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24, "F"}});
  plane f_part = p;
  for (int y = 33; y <= 50; ++y) {
    for (int x = 304; x < 320; ++x) f_part.at(x, y) = 0;
  }
  EXPECT_EQ(first_difference(f_part, f_alone), "");

  // The blanks: F is the last of three bytes or the first of two.
  EXPECT_EQ(first_difference(text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24,
                                           "\x88\x7F"
                                           "F"}}),
                             f_alone),
            "");
  EXPECT_EQ(first_difference(text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24,
                                           "\x7F"
                                           "F"}}),
                             f_alone),
            "");
  // A lead byte at the very end of the buffer: nothing past the terminator is read.
  const std::vector<char> cut = {'F', '\x88', '\0'};
  EXPECT_EQ(first_difference(text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 24, cut.data()}}),
                             text_screen({{RIGHT_TEXT, TOP_TEXT, 320, 33, "F"}})),
            "");
}

TEST_F(Graphics, TextPaintsOnlyItsGlyphPixels) {
  g.setfillstyle(SOLID_FILL, 3);
  g.bar(0, 0, 639, 399);
  g.setcolor(4);
  g.settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  g.settextjustify(RIGHT_TEXT, TOP_TEXT);
  g.outtextxy(100, 50, "F");
  g.outtextxy(100, 100, nullptr);
  EXPECT_EQ(window(screen(), 84, 50, 16, 8, 4)[0], "oooooooooooooooo");
  EXPECT_EQ(window(screen(), 84, 50, 16, 8, 4)[7], "o#############oo");
  int ink = 0;
  for (uint8_t v : screen().pixels) ink += v == 4;
  EXPECT_EQ(ink, 13 + 7 + 6 - 2);  // the F's three strokes, the corners shared
}

}  // namespace
}  // namespace mok
