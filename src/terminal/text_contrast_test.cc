#include "terminal/text_contrast.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

constexpr rgb black{0, 0, 0}, white{255, 255, 255};

TEST(TextContrast, RatiosAsWcagDefinesThem) {
  // WCAG 2's own figures: 21 for black on white, 1 for a colour on itself, and #767676 the
  // lightest grey readable on white (4.54), #777777 just not (4.48).
  const struct {
    rgb a, b;
    double ratio;
  } cases[] = {
      {black, white, 21},
      {white, black, 21},
      {{0x33, 0x66, 0x99}, {0x33, 0x66, 0x99}, 1},
      {{0x76, 0x76, 0x76}, white, 4.54},
      {{0x77, 0x77, 0x77}, white, 4.48},
      {{255, 0, 0}, white, 4.0},
      {{0, 0, 255}, white, 8.59},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01)
        << int(c.a.r) << "," << int(c.a.g) << "," << int(c.a.b);
  }
}

TEST(TextContrast, ThePreferredColourWhereReadableElseBlackOrWhite) {
  const struct {
    rgb background, preferred, text;
  } cases[] = {
      {{0, 0, 0x88}, white, white},                     // light text on dark blue stays
      {{0, 0, 0x88}, black, white},                     // dark text on dark blue turns white
      {{0xff, 0xff, 0x88}, white, black},               // light text on light yellow turns black
      {white, {0x76, 0x76, 0x76}, {0x76, 0x76, 0x76}},  // just readable
      {white, {0x77, 0x77, 0x77}, black},               // just not
      {{0x77, 0x77, 0x77}, {0x70, 0x70, 0x70}, black},  // mid grey: black reads better
  };
  for (const auto& c : cases) {
    const rgb got = readable_text_colour(c.background, c.preferred);
    EXPECT_EQ(got, c.text) << int(got.r) << "," << int(got.g) << "," << int(got.b);
    EXPECT_GE(contrast_ratio(got, c.background), readable_contrast);
  }
  // Every background has a readable text colour.
  for (int v = 0; v < 16; ++v) {
    for (const rgb bg :
         {rgb{uint8_t(17 * v), uint8_t(17 * v), uint8_t(17 * v)}, rgb{uint8_t(17 * v), 0, 0},
          rgb{0, uint8_t(17 * v), 0}, rgb{0, 0, uint8_t(17 * v)}}) {
      EXPECT_GE(contrast_ratio(readable_text_colour(bg, bg), bg), readable_contrast);
    }
  }
}

}  // namespace
}  // namespace mok
