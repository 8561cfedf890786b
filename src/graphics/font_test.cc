/*
 * Checks the character generator's lookups against known glyphs and codes. Two glyphs are turned
 * into rows of text and compared pixel by pixel, so a wrong bit order, byte order or row offset
 * shows up as a readable picture. The later tests walk tables of codes, borders included, and
 * carry on after a mismatch, printing the bytes concerned in hex.
 */
#include "graphics/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mok {
namespace {

// A glyph `width` pixels wide as rows of characters, '#' for a set pixel.
std::vector<std::string> rows_of(const uint8_t* glyph, int width) {
  std::vector<std::string> rows;
  // Width must be a multiple of 8: 8 gives one byte a row, 16 gives two.
  const int bytes = width / 8;
  for (int r = 0; r < glyph_height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) {
      // Bit 7 is the leftmost pixel. In a 16-wide glyph, column 10 of row r is byte 2r + 1 under
      // mask 0x20.
      row.push_back(glyph[r * bytes + c / 8] & (0x80 >> (c % 8)) ? '#' : '.');
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Font, SingleByteGlyphSitsInItsCell) {
  const uint8_t* f = single_byte_glyph('F');
  // Stops the test here on a null pointer, which rows_of would read through.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(rows_of(f, 8),
            (std::vector<std::string>{"........", "#######.", "#.......", "#.......", "#.......",
                                      "#.......", "#.......", "######..", "#.......", "#.......",
                                      "#.......", "#.......", "#.......", "#.......", "........",
                                      "........"}));
}

// Two bytes a row, the left half first.
TEST(Font, DoubleByteGlyphSitsInItsCell) {
  // Lead 0x88 gives row 15, and trail 0x9F moves on to row 16, cell 1: table index 15 * 94 = 1410.
  const uint8_t* a = double_byte_glyph(0x88, 0x9F);  // 亜, JIS 0x3021
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(rows_of(a, 16),
            (std::vector<std::string>{
                "................", "..##############", "......#...#.....", "......#...#.....",
                "......#...#.....", "...###########..", "...#..#...#..#..", "...#..#...#..#..",
                "...#..#...#..#..", "...#..#...#..#..", "...###########..", "......#...#.....",
                "......#...#.....", "......#...#.....", ".###############", "................"}));
}

TEST(Font, WhichCodesHaveGlyphs) {
  struct single_case {
    uint8_t code;
    bool present;
  };
  for (const single_case& c : std::vector<single_case>{{'A', true},
                                                       {' ', true},
                                                       {0x5C, true},
                                                       {0xA1, true},
                                                       {0xB1, true},
                                                       {0xDF, true},
                                                       {0x00, false},
                                                       {0x7F, false},
                                                       {0x88, false},
                                                       {0xA0, false}}) {
    EXPECT_EQ(single_byte_glyph(c.code) != nullptr, c.present) << std::hex << int(c.code);
  }

  struct pair_case {
    uint8_t lead, trail;
    bool present;
  };
  // A pair is refused in two ways: 0xEA 0xA5 converts to row 84, cell 7, whose presence flag is
  // false, while 0x88 0x7F converts to 0 and must return before an index is worked out, as that
  // would be negative.
  for (const pair_case& c : std::vector<pair_case>{
           {0x82, 0xA0, true},   // あ
           {0x89, 0xCE, true},   // 火
           {0xEA, 0xA4, true},   // 熙, the last character of JIS X 0208
           {0xEA, 0xA5, false},  // the cell after it is empty
           {0x85, 0x40, false},  // row 9 holds no characters
           {0x88, 0x7F, false},  // no trail byte
           {0x88, 0x3F, false},
           {0x88, 0xFD, false},
           {0x80, 0x40, false},  // lead bytes that begin no JIS X 0208 row
           {0xA0, 0x40, false},
           {0xF0, 0x40, false},
           {0xFF, 0xFC, false},
       }) {
    EXPECT_EQ(double_byte_glyph(c.lead, c.trail) != nullptr, c.present)
        << std::hex << int(c.lead) << " " << int(c.trail);
  }
}

TEST(Font, ShiftJisToJis) {
  struct code_case {
    uint8_t lead, trail;
    uint16_t jis;
  };
  // The borders matter most: trail 0x7E is cell 63 and 0x80 is cell 64, so skipping 0x7F leaves no
  // gap, and lead 0x9F ends at row 62 where 0xE0 takes up row 63.
  for (const code_case& c : std::vector<code_case>{
           {0x81, 0x40, 0x2121},
           {0x81, 0x7E, 0x215F},
           {0x81, 0x80, 0x2160},
           {0x81, 0x9E, 0x217E},
           {0x81, 0x9F, 0x2221},
           {0x81, 0xFC, 0x227E},
           {0x88, 0x9F, 0x3021},
           {0x9F, 0xFC, 0x5E7E},
           {0xE0, 0x40, 0x5F21},
           {0xEA, 0xA4, 0x7426},
           {0xEF, 0xFC, 0x7E7E},
           {0x81, 0x7F, 0},
           {0x81, 0x3F, 0},
           {0x81, 0xFD, 0},
           {0x80, 0x40, 0},
           {0xA0, 0x40, 0},
           {0xF0, 0x40, 0},
           {0x41, 0x41, 0},
       }) {
    EXPECT_EQ(sjis_to_jis(c.lead, c.trail), c.jis)
        << std::hex << int(c.lead) << " " << int(c.trail);
  }
}

}  // namespace
}  // namespace mok
