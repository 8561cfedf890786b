/*
 * Draws the grid on a screen filled beforehand with a marker slot, then reads pixels back. One
 * test compares the whole plane with literal coordinates; the other looks for gaps and colour
 * where only one kind of line runs.
 */
#include "paint/star_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_screen.h"

namespace mok {
namespace {

// Differs from both slots drawn with, 6 and 13, so a 9 read back is a pixel no line set.
constexpr uint8_t untouched = 9;
constexpr int16_t star_slot = 6;

class StarTable : public ::testing::Test {
 protected:
  void SetUp() override { s.fill(untouched); }
  test_screen s;
};

TEST_F(StarTable, TwentyThreeRowLinesAndTwentyFourColumnLines) {
  draw_star_table(s.g(), SOLID_LINE, star_slot);
  std::vector<bool> row_line(screen_height, false), column_line(screen_width, false);
  for (int y = 32; y <= 384; y += 16) row_line[y] = true;
  for (int x : {0, 35, 639}) column_line[x] = true;
  // The 21 lines end at 107 + 20 * 24 = 587; the next, 611, would pass the limit of 600.
  for (int x = 107; x <= 587; x += 24) column_line[x] = true;

  EXPECT_EQ(plane_mismatches(
                s.screen(),
                [&](int x, int y) {
                  const bool on = row_line[y] || (column_line[x] && y >= 16 && y <= 383);
                  return on ? star_slot : untouched;
                },
                "the grid"),
            0);
  // The spaces the grid leaves for the table's text, across text row 5.
  EXPECT_EQ(s.row(90, 0, 39), "6999999999999999999999999999999999969999");
  EXPECT_EQ(s.row(90, 104, 135), "99969999999999999999999999969999");
  EXPECT_EQ(s.row(90, 584, 639), "99969999999999999999999999999999999999999999999999999996");
}

TEST_F(StarTable, StyleAndSlotAreTheCallers) {
  const int16_t slot = 13;
  draw_star_table(s.g(), DOTTED_LINE, slot);
  // Row 384 lies below every column line, so it shows the row lines' own style.
  const std::string row = s.row(384, 0, 639);
  EXPECT_NE(row.find('9'), std::string::npos);
  EXPECT_NE(row.find('d'), std::string::npos);
  // Rows 16 to 31 lie above the first row line, so a gap here is the column line's own.
  EXPECT_NE(s.column(35, 16, 31).find('9'), std::string::npos);
  EXPECT_EQ(s.row(32, 36, 106), row.substr(36, 71)) << "every row line starts its pattern afresh";
}

}  // namespace
}  // namespace mok
