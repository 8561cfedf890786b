#include "terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display_format/display_png.h"
#include "png_reader.h"

namespace mok {
namespace {

using testing::indexed_picture;
using testing::read_indexed_png;

TEST(TerminalPicture, CellSizeFromTheWindowSize) {
  struct test_case {
    int columns, rows, x_pixels, y_pixels;
    std::optional<cell_size> cell;
  };
  const test_case cases[] = {
      {80, 25, 640, 400, cell_size{8, 16}},
      {80, 25, 640, 425, cell_size{8, 17}},   // kitty: an exact multiple
      {80, 25, 804, 525, cell_size{10, 21}},  // Konsole counts a few pixels of padding in
      {112, 35, 896, 595, cell_size{8, 17}},
      {80, 25, 0, 0, std::nullopt},  // no pixel size given
      {0, 0, 640, 400, std::nullopt},
      {80, 25, 40, 400, std::nullopt},     // less than a pixel a cell
      {1, 1, 65535, 65535, std::nullopt},  // no font is that large
      {80, 25, 5120, 3200, cell_size{64, 128}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " at " +
                 std::to_string(c.x_pixels) + "x" + std::to_string(c.y_pixels));
    EXPECT_EQ(cell_size_of(c.columns, c.rows, c.x_pixels, c.y_pixels), c.cell);
  }
}

// Konsole counts the pixels over beyond its cells in: measured in Konsole 22.12.3 (its window
// size against its answer to ESC [ 16 t).  Only where a single cell size gives those columns
// and rows in those pixels is the size certain without asking.
TEST(TerminalPicture, WhereTheWindowSizeTellsTheCell) {
  const struct {
    const char* name;
    int columns, rows, x_pixels, y_pixels;
    bool certain;
  } cases[] = {
      {"Hack 14 at 904x560: 11x23, 20 px below", 81, 22, 896, 526, true},
      {"Hack 14 at 904x562: 22 px below 22 rows, 24 would fit too", 81, 22, 896, 528, false},
      {"15 pt at 1100x580: 21 px below 21 rows of 25", 84, 21, 1092, 546, false},
      {"16 pt at 904x560: 13x27", 68, 19, 896, 526, true},
      {"exact multiples", 80, 25, 640, 400, true},
      {"10 rows of 20 or 21 in 215 px", 80, 10, 640, 215, false},
      {"no pixel size", 80, 25, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(certain_cell_size(c.columns, c.rows, c.x_pixels, c.y_pixels), c.certain);
  }
}

TEST(TerminalPicture, TheCellSizeAnswerIsTakenOut) {
  const struct {
    const char* name;
    std::string received;
    std::optional<cell_size> cell;
    std::string left;
  } cases[] = {
      {"Konsole's answer", "\x1b[6;23;11t", cell_size{11, 23}, ""},
      {"typing around it", "ab\x1b[6;25;13tc", cell_size{13, 25}, "abc"},
      {"another report first", "\x1b[6;x\x1b[6;17;8t", cell_size{8, 17}, "\x1b[6;x"},
      {"no answer", "ls\n", std::nullopt, "ls\n"},
      {"cut short", "\x1b[6;23;11", std::nullopt, "\x1b[6;23;11"},
      {"five digits", "\x1b[6;10000;11t", std::nullopt, "\x1b[6;10000;11t"},
      {"a cell no font has", "\x1b[6;0;11t", std::nullopt, ""},
      {"wider than any", "\x1b[6;20;999t", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string received = c.received;
    EXPECT_EQ(take_cell_size_answer(received), c.cell);
    EXPECT_EQ(received, c.left);
  }
}

// A plane whose pixels tell where they lie: slot x % 8 in the top half, y % 16 in the bottom.
plane position_plane() {
  plane p;
  p.palette = default_palette;
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      p.at(x, y) = static_cast<uint8_t>(y < 200 ? x % 8 : y % 16);
    }
  }
  return p;
}

indexed_picture decoded(const plane& p, cell_size cell, bool margin) {
  const std::optional<indexed_picture> picture =
      read_indexed_png(encode_terminal_picture(p, cell, margin));
  EXPECT_TRUE(picture.has_value());
  return picture.value_or(indexed_picture{});
}

// Which plane offset each screen offset of a cell shows, read off the picture along one axis.
std::vector<int> offsets_along(const indexed_picture& picture, cell_size cell, bool across) {
  std::vector<int> offsets;
  const int n = across ? cell.width : cell.height;
  for (int i = 0; i < n; ++i) {
    // Row 0 of the top half shows x % 8; column 0 of the bottom half's cells shows y % 16.
    offsets.push_back(across ? picture.at(i, 0) : picture.at(0, 13 * cell.height + i));
  }
  return offsets;
}

const cell_size cell_sizes[] = {{8, 16}, {8, 17},  {9, 18}, {10, 20}, {16, 32},
                                {7, 13}, {11, 23}, {5, 9},  {3, 31},  {20, 41}};

// Every screen pixel shows one plane pixel; a cell at least the plane's size loses no plane row
// or column, shows them in order, and grows them all by the same amount give or take one.
TEST(TerminalPicture, EachCellShowsItsPlaneCellPixelForPixel) {
  const plane p = position_plane();
  for (const cell_size cell : cell_sizes) {
    SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
    const indexed_picture picture = decoded(p, cell, false);
    ASSERT_EQ(picture.width, 80 * cell.width);
    ASSERT_EQ(picture.height, 25 * cell.height);
    EXPECT_EQ(picture.bit_depth, 4);
    for (const bool across : {true, false}) {
      const std::vector<int> offsets = offsets_along(picture, cell, across);
      const int plane_cell = across ? 8 : 16;
      const int screen_cell = across ? cell.width : cell.height;
      std::vector<int> count(plane_cell, 0);
      for (std::size_t i = 0; i < offsets.size(); ++i) {
        ASSERT_GE(offsets[i], 0);
        ASSERT_LT(offsets[i], plane_cell);
        if (i > 0) {
          EXPECT_GE(offsets[i], offsets[i - 1]) << "in order";
        }
        ++count[offsets[i]];
      }
      if (screen_cell >= plane_cell) {
        const int least = screen_cell / plane_cell;
        for (int n : count) {
          EXPECT_GE(n, least);
          EXPECT_LE(n, least + 1);
        }
        // A cell one pixel larger doubles a middle row or column, not the first, where rules and
        // guides lie.
        if (screen_cell == plane_cell + 1) {
          EXPECT_EQ(count[0], 1);
          EXPECT_EQ(count[plane_cell / 2], 2);
        }
      }
    }
    // Every other pixel follows the same mapping in every cell.
    std::mt19937 random(7);
    plane q;
    q.palette = default_palette;
    for (uint8_t& v : q.pixels) v = static_cast<uint8_t>(random() % 16);
    const indexed_picture noisy = decoded(q, cell, false);
    const std::vector<int> column = offsets_along(picture, cell, true);
    const std::vector<int> row = offsets_along(picture, cell, false);
    int wrong = 0;
    for (int y = 0; y < noisy.height; ++y) {
      for (int x = 0; x < noisy.width; ++x) {
        const int px = x / cell.width * 8 + column[x % cell.width];
        const int py = y / cell.height * 16 + row[y % cell.height];
        wrong += noisy.at(x, y) != q.at(px, py);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TerminalPicture, ThePaletteIsThePlanesAndTheMarginIsTransparent) {
  plane p = position_plane();    // slots 0 to 15: none is free
  p.palette[0] = rgb4{0, 0, 1};  // and none black
  p.palette[3] = rgb4{1, 2, 3};
  struct test_case {
    const char* name;
    bool all_slots_used;
    int black_slot;  // -1 for none
    int bit_depth;
    int transparent;
  };
  for (const test_case& c :
       {test_case{"slot 12 free", false, -1, 4, 12}, test_case{"every slot used", true, -1, 8, 16},
        test_case{"every slot used, slot 5 black", true, 5, 4, 5}}) {
    SCOPED_TRACE(c.name);
    plane q = p;
    if (!c.all_slots_used) {
      for (uint8_t& v : q.pixels) v = v == 12 ? 11 : v;
    }
    if (c.black_slot >= 0) q.palette[c.black_slot] = rgb4{0, 0, 0};
    const cell_size cell{9, 18};
    const indexed_picture picture = decoded(q, cell, true);
    ASSERT_EQ(picture.width, 80 * 9 + 1);
    ASSERT_EQ(picture.height, 25 * 18 + 1);
    EXPECT_EQ(picture.bit_depth, c.bit_depth);
    ASSERT_GE(picture.palette.size(), 16u);
    for (int slot = 0; slot < 16; ++slot) {
      const auto& e = picture.palette[slot];
      if (slot == c.transparent) continue;
      EXPECT_EQ(e.r, 17 * q.palette[slot].r);
      EXPECT_EQ(e.g, 17 * q.palette[slot].g);
      EXPECT_EQ(e.b, 17 * q.palette[slot].b);
      EXPECT_EQ(e.alpha, 255) << "slot " << slot;
    }
    ASSERT_GT(static_cast<int>(picture.palette.size()), c.transparent);
    EXPECT_EQ(picture.palette[c.transparent].alpha, 0);
    for (int y = 0; y < picture.height; ++y) {
      EXPECT_EQ(picture.at(picture.width - 1, y), c.transparent) << "row " << y;
    }
    for (int x = 0; x < picture.width; ++x) {
      EXPECT_EQ(picture.at(x, picture.height - 1), c.transparent) << "column " << x;
    }
    // Inside the margin, the picture.
    EXPECT_EQ(picture.at(0, 0), q.at(0, 0));
    EXPECT_EQ(picture.at(80 * 9 - 1, 25 * 18 - 1), q.at(639, 399));
  }
}

// Black was no light on the machine's screen: every slot of that colour is transparent in what a
// terminal is sent, whatever its number, and opaque in the display file, which is the plane.
TEST(TerminalPicture, BlackIsTransparentForTerminalsOnly) {
  plane p = position_plane();
  p.palette[9] = rgb4{0, 0, 0};
  p.palette[10] = rgb4{0x10, 0x20, 0x30};  // the high bits are no intensity: black too
  p.palette[11] = rgb4{0, 0, 1};
  for (const cell_size cell : {plane_cell, cell_size{10, 19}}) {
    SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
    const indexed_picture picture = decoded(p, cell, false);
    ASSERT_EQ(picture.palette.size(), 16u);
    for (int slot = 0; slot < 16; ++slot) {
      const bool black = slot == 0 || slot == 9 || slot == 10;
      EXPECT_EQ(picture.palette[slot].alpha, black ? 0 : 255) << "slot " << slot;
    }
  }
  const std::optional<indexed_picture> display = read_indexed_png(encode_display_png(p));
  ASSERT_TRUE(display);
  for (const auto& entry : display->palette) EXPECT_EQ(entry.alpha, 255);
}

TEST(TerminalPicture, APlaneBlackAllOverShowsNothing) {
  struct test_case {
    const char* name;
    int slot_made_black;  // -1 for none
    int last_pixel;       // the slot of the plane's last pixel, the others 0
    bool palette_all_black;
    bool shows;
  };
  const test_case cases[] = {
      {"slot 0 everywhere", -1, 0, false, false},
      {"slot 0 and a black slot 7", 7, 7, false, false},
      {"one blue pixel at the very end", -1, 1, false, true},
      {"every slot black", -1, 1, true, false},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    plane p;
    p.palette = default_palette;
    if (c.slot_made_black >= 0) p.palette[c.slot_made_black] = rgb4{};
    if (c.palette_all_black) p.palette.fill(rgb4{});
    p.pixels.back() = static_cast<uint8_t>(c.last_pixel);
    EXPECT_EQ(shows_anything(p), c.shows);
  }
  plane no_black;
  no_black.palette.fill(rgb4{1, 1, 1});
  EXPECT_TRUE(shows_anything(no_black)) << "a dark grey screen is a picture";
}

// A terminal whose first cell lies a few pixels from the picture's corner (Konsole's margin and
// its strip for scrolled lines): the same cells after that many transparent columns and rows,
// also where the offset splits the bytes of four-bit pixels and for every slot in use.
TEST(TerminalPicture, CellsAfterAnOffsetAreTheCellsShifted) {
  std::mt19937 random(5);
  plane p;
  p.palette = default_palette;
  p.palette[12] = rgb4{0, 0, 0};
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(random() % 16);
  struct test_case {
    cell_size cell;
    int left, top;
  };
  for (const test_case& c :
       {test_case{{8, 17}, 4, 1}, test_case{{8, 16}, 3, 0}, test_case{{10, 21}, 5, 5},
        test_case{{9, 18}, 0, 2}, test_case{{16, 32}, 7, 3}}) {
    SCOPED_TRACE(std::to_string(c.cell.width) + "x" + std::to_string(c.cell.height) + " at " +
                 std::to_string(c.left) + "," + std::to_string(c.top));
    const indexed_picture cells = decoded(p, c.cell, false);
    const std::optional<indexed_picture> shifted =
        read_indexed_png(encode_terminal_picture_at(p, c.cell, c.left, c.top));
    ASSERT_TRUE(shifted);
    ASSERT_EQ(shifted->width, c.left + cells.width);
    ASSERT_EQ(shifted->height, c.top + cells.height);
    int wrong = 0, opaque_outside = 0;
    for (int y = 0; y < shifted->height; ++y) {
      for (int x = 0; x < shifted->width; ++x) {
        const uint8_t v = shifted->at(x, y);
        if (x < c.left || y < c.top) {
          opaque_outside += shifted->palette.at(v).alpha != 0;
          continue;
        }
        const uint8_t want = cells.at(x - c.left, y - c.top);
        wrong +=
            v != want && !(shifted->palette.at(v).alpha == 0 && cells.palette[want].alpha == 0);
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(opaque_outside, 0);
    EXPECT_EQ(shifted->palette[12].alpha, 0) << "black stays transparent";
  }
}

// A window of fewer cells gets nothing past its last whole one; a window of more gets the
// background colour in the cells beyond the plane's, or nothing where it is black.
TEST(TerminalPicture, CutAtTheWindowsLastCellAndFilledBeyondThePlanes) {
  plane p = position_plane();
  p.palette[0] = rgb4{0, 0, 1};
  const cell_size cell{9, 18};
  struct test_case {
    int columns, rows;
    bool black_background;
  };
  for (const test_case& c :
       {test_case{60, 20, false}, test_case{100, 32, false}, test_case{100, 32, true},
        test_case{80, 30, false}, test_case{90, 25, false}, test_case{1, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                 (c.black_background ? " black" : ""));
    plane q = p;
    if (c.black_background) q.palette[0] = rgb4{};
    const indexed_picture cells = decoded(q, cell, false);
    const std::optional<indexed_picture> got =
        read_indexed_png(encode_terminal_picture_at(q, cell, 3, 2, true, c.columns, c.rows));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, 3 + c.columns * cell.width + 1);
    ASSERT_EQ(got->height, 2 + c.rows * cell.height + 1);
    int wrong = 0;
    for (int y = 0; y < got->height; ++y) {
      for (int x = 0; x < got->width; ++x) {
        const auto& e = got->palette.at(got->at(x, y));
        const int cx = x - 3, cy = y - 2;
        const bool in_cells =
            cx >= 0 && cy >= 0 && cx < c.columns * cell.width && cy < c.rows * cell.height;
        const bool in_plane = in_cells && cx < cells.width && cy < cells.height;
        if (!in_cells) {
          wrong += e.alpha != 0;
        } else if (in_plane) {
          const auto& want = cells.palette[cells.at(cx, cy)];
          wrong += e.alpha != want.alpha ||
                   (want.alpha != 0 && (e.r != want.r || e.g != want.g || e.b != want.b));
        } else if (c.black_background) {
          wrong += e.alpha != 0;
        } else {
          wrong += e.alpha != 255 || e.r != 0 || e.g != 0 || e.b != 17;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Every cell size up to the largest taken, with and without the margin, over a plane that uses
// all sixteen slots in the ways that make each kind of reference: noise (literals), rows that
// repeat (a row's copy), rows made of the cells beside them and of pieces of earlier rows.
// Each image is compared pixel for pixel with the plane scaled.
TEST(TerminalPicture, EveryCellSizeDecodesToThePlaneScaled) {
  std::mt19937 random(13);
  plane p;
  p.palette = default_palette;  // slot 0 black
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      uint8_t v;
      if (y < 100) {
        v = static_cast<uint8_t>(random() % 16);
      } else if (y < 200) {
        v = static_cast<uint8_t>((x % 8 + y / 4) % 16);
      } else if (y < 300) {
        v = static_cast<uint8_t>(y % 16 == 0 ? 15 : y / 16 % 16);
      } else {
        v = static_cast<uint8_t>(x / 8 % 16);
        if (x >= 320 && x < 344 && y % 5 != 0) v = static_cast<uint8_t>(random() % 16);
      }
      p.at(x, y) = v;
    }
  }
  plane no_black = p;
  for (rgb4& c : no_black.palette) c.b = static_cast<uint8_t>(c.b | 1);

  struct test_case {
    cell_size cell;
    bool margin;
    bool black;  // else no slot is black and a margin needs a seventeenth entry
  };
  const test_case cases[] = {
      {{1, 1}, false, true},    {{1, 1}, true, true},    {{2, 3}, true, false},
      {{7, 13}, true, true},    {{31, 63}, false, true}, {{32, 64}, false, true},
      {{32, 64}, true, true},   {{33, 65}, true, true},  {{48, 96}, true, false},
      {{64, 1}, true, true},    {{1, 128}, true, true},  {{63, 127}, false, false},
      {{64, 128}, false, true}, {{64, 128}, true, true}, {{64, 128}, true, false},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell.width) + "x" + std::to_string(c.cell.height) +
                 (c.margin ? ", margin" : "") + (c.black ? "" : ", no black"));
    const plane& q = c.black ? p : no_black;
    const indexed_picture picture = decoded(q, c.cell, c.margin);
    const int width = 80 * c.cell.width, height = 25 * c.cell.height;
    ASSERT_EQ(picture.width, width + c.margin);
    ASSERT_EQ(picture.height, height + c.margin);
    EXPECT_EQ(picture.bit_depth, c.margin && !c.black ? 8 : 4);
    const int clear = c.black ? 0 : 16;
    std::vector<int> column(width), row(height);
    for (int x = 0; x < width; ++x) {
      column[x] = x / c.cell.width * 8 + plane_offset(x % c.cell.width, c.cell.width, 8);
    }
    for (int y = 0; y < height; ++y) {
      row[y] = y / c.cell.height * 16 + plane_offset(y % c.cell.height, c.cell.height, 16);
    }
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const int want = x < width && y < height ? q.at(column[x], row[y]) : clear;
        wrong += picture.at(x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TerminalPicture, AtThePlanesOwnCellSizeItIsThePlane) {
  std::mt19937 random(3);
  plane p;
  p.palette = default_palette;
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(random() % 16);
  const indexed_picture picture = decoded(p, plane_cell, false);
  ASSERT_EQ(picture.width, screen_width);
  ASSERT_EQ(picture.height, screen_height);
  EXPECT_TRUE(std::equal(p.pixels.begin(), p.pixels.end(), picture.index.begin()));
  // A cell size no terminal has falls back to the plane's.
  EXPECT_EQ(encode_terminal_picture(p, cell_size{0, 16}, false),
            encode_terminal_picture(p, plane_cell, false));
}

// The copy at the plane's own cells made from the display file's image data is, byte for
// byte, the copy encoded anew: over planes of every kind of palette (black in one slot, in
// several, in none, in all) and of pixels (patterns, noise in all sixteen slots, one colour), the
// display off, with and without the painting day and record.
TEST(TerminalPicture, TheCopyFromTheDisplayFilesImageDataIsTheCopyEncoded) {
  std::mt19937 random(11);
  std::vector<std::pair<const char*, plane>> planes;
  planes.emplace_back("positions", position_plane());
  plane noise;
  noise.palette = default_palette;
  for (uint8_t& v : noise.pixels) v = static_cast<uint8_t>(random() % 16);
  planes.emplace_back("noise", noise);
  plane painted;
  for (int i = 0; i < palette_size; ++i) {
    painted.palette[i] = i % 3 == 0 ? rgb4{} : rgb4{static_cast<uint8_t>(i), 3, 9};
  }
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      uint8_t v = (x + 2 * y) % 8 == 0 ? 1 : 0;
      if (y % 20 == 0 && x % 2 == 0) v = 2;
      if (x % 32 == 0 && y % 8 < 5) v = 3;
      if (x / 8 % 11 == 3 && y / 16 % 3 == 1 && random() % 3 == 0) v = 4;
      painted.at(x, y) = v;
    }
  }
  planes.emplace_back("patterns, black in several slots", painted);
  plane no_black = painted;
  for (rgb4& c : no_black.palette) c.b = 15;
  no_black.display_on = true;
  planes.emplace_back("no black slot, display on", no_black);
  planes.emplace_back("black all over", plane{});
  plane one_colour;
  one_colour.palette[0] = rgb4{1, 2, 3};
  planes.emplace_back("one colour", one_colour);
  for (const auto& [name, p] : planes) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> encoded = encode_terminal_picture(p, plane_cell, false);
    EXPECT_EQ(terminal_picture_reusing(p, encode_display_png(p)), encoded);
    EXPECT_EQ(terminal_picture_reusing(p, encode_display_png(p, "2026-12-30", "mok x\nS 1 2 3\n")),
              encoded);
  }
  // Bytes that hold no such image data give nothing, and the copy is then encoded.
  const plane& p = planes.front().second;
  EXPECT_TRUE(terminal_picture_reusing(p, {}).empty());
  EXPECT_TRUE(terminal_picture_reusing(p, encode_terminal_picture(p, {16, 32}, false)).empty());
  std::vector<uint8_t> cut = encode_display_png(p);
  cut.resize(40);
  EXPECT_TRUE(terminal_picture_reusing(p, cut).empty());
}

}  // namespace
}  // namespace mok
