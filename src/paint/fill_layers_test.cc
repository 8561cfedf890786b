/*
 * Paints each layer on a test screen and compares the pixels with what the 8x8 pattern gives at
 * the same place. The screen is usually first filled with a marker colour that the layers do not
 * use, so that a pixel left alone can be told from one painted in colour 0. The expected pattern
 * is counted from the top left corner of the screen, not of a bar, which lets fill and stripes be
 * checked by the same formula.
 */
#include "paint/fill_layers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_screen.h"

namespace mok {
namespace {

// The pattern bit of a pixel, anchored to the screen.
bool bit(const uint8_t* rows, int x, int y) {
  // The high bit is the leftmost pixel: at (9, 10) this tests row 2 with the mask 0x40.
  return rows[y & 7] & (0x80 >> (x & 7));
}

// The program's own pattern has to be picked out here, as it is not taken from the table of
// predefined ones.
const uint8_t* rows_of(int16_t style) {
  return style == USER_FILL ? user_fill_pattern : predefined_fill_patterns[style];
}

// A stripe covers the 16 rows of an even text row and the top row of the odd one below it.
bool on_stripe(int y) {
  return y % 32 <= 16;
}

// Slot 9 marks pixels that no layer under test has painted.
constexpr uint8_t untouched = 9;

class FillLayers : public ::testing::Test {
 protected:
  // Counts the pixels that differ from what expected(x, y) gives, reporting the first.
  template <typename F>
  int mismatches(F expected, const std::string& what) {
    return plane_mismatches(s.screen(), expected, what);
  }

  test_screen s;
};

TEST_F(FillLayers, BackgroundDrawsNothingAndKeepsSlotZeroColour) {
  // Set before the layer is painted, so the last check shows that making slot 0 the background
  // keeps the colour it already has.
  s.g().setrgbpalette(0, 0, 0, 15);
  s.fill(untouched);
  paint_background(s.g());
  EXPECT_EQ(mismatches([](int, int) { return untouched; }, "background"), 0);
  EXPECT_EQ(s.screen().palette[0], (rgb4{0, 0, 15}));
}

TEST_F(FillLayers, FullScreenFillInEveryStyleIsOpaqueAndAnchored) {
  for (int16_t style = EMPTY_FILL; style <= USER_FILL; ++style) {
    s.fill(untouched);
    paint_fill(s.g(), style, user_fill_pattern);
    const uint8_t* rows = rows_of(style);
    // A clear bit must give 0 and not the marker colour 9: the fill paints its gaps too.
    EXPECT_EQ(mismatches([&](int x, int y) { return bit(rows, x, y) ? 1 : 0; },
                         "fill style " + std::to_string(style)),
              0);
  }
}

TEST_F(FillLayers, OwnPatternTilesFromTheTopLeftCorner) {
  paint_fill(s.g(), USER_FILL, user_fill_pattern);
  // The first row is 0x83 written out, 1000 0011, with dots for the clear bits.
  const char* corner[8] = {"1.....11", "1....1..", ".1..1...", "..111...",
                           "...111..", "...1..1.", "..1....1", "11.....1"};
  for (int y = 0; y < 16; ++y) {
    const std::string r = corner[y % 8];
    EXPECT_EQ(s.row(y, 0, 15), r + r) << "row " << y;
    // 632 and 392 are multiples of 8, so a whole tile begins there and ends at the right or bottom
    // edge.
    EXPECT_EQ(s.row(y, 632, 639), r) << "row " << y;
    EXPECT_EQ(s.row(392 + y % 8, 0, 7), r) << "row " << 392 + y % 8;
  }
}

TEST_F(FillLayers, StyleTwelveUsesThePatternItIsHanded) {
  const uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  paint_fill(s.g(), USER_FILL, checker);
  EXPECT_EQ(s.row(0, 0, 7), "1.1.1.1.");
  EXPECT_EQ(s.row(1, 0, 7), ".1.1.1.1");
  s.fill(untouched);
  paint_stripes(s.g(), USER_FILL, checker);
  EXPECT_EQ(s.row(0, 0, 7), "7.7.7.7.");
}

TEST_F(FillLayers, StripesCoverSeventeenRowsOfEveryOtherTextRow) {
  for (int16_t style : {SOLID_FILL, EMPTY_FILL, HATCH_FILL, USER_FILL}) {
    // Without a fresh fill, the stripes of the style before would still be there.
    s.fill(untouched);
    paint_stripes(s.g(), style, user_fill_pattern);
    const uint8_t* rows = rows_of(style);
    EXPECT_EQ(mismatches(
                  [&](int x, int y) { return !on_stripe(y)     ? untouched
                                             : bit(rows, x, y) ? 7
                                                               : 0; },
                  "stripe style " + std::to_string(style)),
              0);
  }
  // The rows at the edges of the stripes, named: the thirteenth is clipped to 16 rows.
  const struct {
    int y;
    bool striped;
  } rows[] = {{0, true},    {15, true},   {16, true},  {17, false}, {31, false},
              {32, true},   {48, true},   {49, false}, {352, true}, {368, true},
              {369, false}, {383, false}, {384, true}, {399, true}};
  // Solid stripes colour each pixel they cover, so a row is either all 7 or all 9.
  s.fill(untouched);
  paint_stripes(s.g(), SOLID_FILL, user_fill_pattern);
  for (const auto& r : rows) {
    EXPECT_EQ(s.row(r.y, 0, 639), std::string(640, r.striped ? '7' : '9')) << "row " << r.y;
  }
}

TEST_F(FillLayers, StripesContinueTheFillPatternWithoutASeam) {
  for (int16_t style : {SLASH_FILL, USER_FILL}) {
    paint_fill(s.g(), style, user_fill_pattern);
    // The stripes go on top of the fill. Where a bit is set they turn 1 into 7, and where it is
    // clear both layers leave 0; a pattern started afresh at each bar would break this from the
    // second stripe on, whose first row is 32, only if the bar were not anchored to the screen.
    paint_stripes(s.g(), style, user_fill_pattern);
    const uint8_t* rows = rows_of(style);
    EXPECT_EQ(mismatches([&](int x, int y) { return !bit(rows, x, y) ? 0
                                                    : on_stripe(y)   ? 7
                                                                     : 1; },
                         "fill and stripes in style " + std::to_string(style)),
              0);
  }
}

}  // namespace
}  // namespace mok
